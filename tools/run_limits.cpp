#include "tools/run_limits.h"

#include <csignal>
#include <cstdint>
#include <limits>

#include "engine/runtime/exec/exec.h"

namespace tav {

bool ParseMemorySize(std::string_view text, std::size_t& bytes) {
    unsigned shift = 0;
    if (!text.empty()) {
        switch (text.back()) {
            case 'K': case 'k': shift = 10; break;
            case 'M': case 'm': shift = 20; break;
            case 'G': case 'g': shift = 30; break;
            default: break;
        }
    }
    if (shift != 0) text.remove_suffix(1);
    if (text.empty()) return false;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
        value = value * 10 + digit;
    }
    if (value == 0 || value > (std::numeric_limits<std::size_t>::max() >> shift)) return false;
    bytes = static_cast<std::size_t>(value) << shift;
    return true;
}

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM};

void SetHandler(int signal, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Async-signal-safe: the stop request is a flag (and a status word) that the executor reads
// after every instruction, and sigaction may be called from a handler. The signals get their
// default action back, so the next one ends the process.
void OnStopSignal(int) {
    ps::TPSExec::RequestStop();
    for (const int signal : kStopSignals) SetHandler(signal, SIG_DFL);
}

}  // namespace

void InstallStopSignals() {
    for (const int signal : kStopSignals) SetHandler(signal, OnStopSignal);
}

}  // namespace tav
