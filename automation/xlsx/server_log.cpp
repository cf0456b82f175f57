// The server's log (see server_log.h).
#include "automation/xlsx/server_log.h"

#include <cstdio>

namespace rtl::xlsx {

namespace {

// Kept messages beyond this many drop the oldest: a long run must not grow without end.
constexpr std::size_t kKeptMessages = 1000;

std::vector<std::string>& Messages() {
    static std::vector<std::string> messages;
    return messages;
}

}  // namespace

void LogServerMessage(const std::string& utf8) {
    std::fprintf(stderr, "spreadsheet server: %s\n", utf8.c_str());
    auto& messages = Messages();
    if (messages.size() >= kKeptMessages) messages.erase(messages.begin());
    messages.push_back(utf8);
}

std::vector<std::string> TakeServerLog() {
    std::vector<std::string> taken;
    taken.swap(Messages());
    return taken;
}

}  // namespace rtl::xlsx
