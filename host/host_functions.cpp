// The host function library.
#include "host/host_functions.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfenv>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/float_text.h"
#include "platform/format.h"
#include "platform/number_conversion.h"
#include "platform/string_utils.h"

// Passed to posix_spawnp in ShellOpen so that the opener inherits this process's environment.
extern char** environ;

namespace tav {

// Indexed by the numeric value of TRoundingMode, so the rows must stay in the enum's order, None
// at 0 through RndUp at 9.
const TRoundingModeText kRoundingModes[10] = {
    {"None", "No rounding."},
    {"HalfEven", "Round to nearest or to even whole number (a.k.a Bankers) "},
    {"HalfPos", "Round to nearest or toward positive"},
    {"HalfNeg", "Round to nearest or toward negative"},
    {"HalfDown", "Round to nearest or toward zero"},
    {"HalfUp", "Round to nearest or away from zero"},
    {"RndNeg", "Round toward negative. (a.k.a. Floor) "},
    {"RndPos", "Round toward positive. (a.k.a. Ceil ) "},
    {"RndDown", "Round toward zero. (a.k.a. Trunc) "},
    {"RndUp", "Round away from zero."},
};

namespace {

// Rounds to the nearest integer, ties to even, as a signed 64-bit integer.
std::int64_t RoundHalfEven(long double x) {
    // This is the largest signed 64-bit value, as a long double. The check is written negated so
    // that NaN and infinities fail it too, before the cast below could overflow.
    constexpr long double kLimit = 9223372036854775807.0L;
    if (!(x > -kLimit && x < kLimit)) throw rtl::EMathError("Decimal rounding overflow");
    // std::nearbyint follows the current floating-point rounding mode. The mode is forced to
    // nearest (ties to even) for this call and then restored, so the caller's mode is unchanged.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double r = std::nearbyint(x);
    std::fesetround(saved);
    return static_cast<std::int64_t>(r);
}

}  // namespace

long double DecimalRound(long double value, int digits, TRoundingMode mode, long double tolerance) {
    // NaN, infinities and mode None come back unchanged, with no scaling.
    if (!std::isfinite(value) || mode == TRoundingMode::None) return value;
    long double power = 1;
    // The power is 10 to the |digits|. For negative digits the value is divided by it, so digits
    // -2 rounds to hundreds.
    for (int i = 0; i < std::abs(digits); ++i) power *= 10;
    const bool scaleUp = digits >= 0;
    const long double x = scaleUp ? value * power : value / power;
    // The tolerance is relative to value and scaled like x. Example: value 2.345, digits 2,
    // HalfUp, tolerance 1e-10 gives x ≈ 234.5 and t ≈ 2.3e-8. Then |x|+t rounds to 235, even if
    // 2.345 is stored slightly below the half.
    const long double t = scaleUp ? std::fabs(value * tolerance) * power : std::fabs(value * tolerance) / power;
    std::int64_t r = 0;
    bool onMagnitude = false;
    switch (mode) {
        case TRoundingMode::HalfEven: {
            // Ties to even with tolerance: round x-t and keep it if even, otherwise round x+t.
            // With a tiny t, 2.5 gives 2 at once, and 3.5 gives 3 (odd) then 4.
            const std::int64_t a = RoundHalfEven(x - t);
            r = a % 2 == 0 ? a : RoundHalfEven(x + t);
            break;
        }
        case TRoundingMode::HalfPos: r = RoundHalfEven(x + t); break;
        case TRoundingMode::HalfNeg: r = RoundHalfEven(x - t); break;
        // The Half/Rnd Down and Up modes work on the magnitude; the sign is put back after scaling
        // back. Example: -2.5 with HalfUp rounds |x|+t to 3, which becomes -3.
        case TRoundingMode::HalfDown: r = RoundHalfEven(std::fabs(x) - t); onMagnitude = true; break;
        case TRoundingMode::HalfUp: r = RoundHalfEven(std::fabs(x) + t); onMagnitude = true; break;
        // Subtracting 0.5 turns nearest into floor, with a tolerance band. Example: 2.7 gives
        // 2.2+t, which rounds to 2. A value within t below an integer counts as that integer.
        case TRoundingMode::RndNeg: r = RoundHalfEven(x + (t - 0.5L)); break;
        case TRoundingMode::RndPos: r = RoundHalfEven(x - (t - 0.5L)); break;
        case TRoundingMode::RndDown: r = RoundHalfEven(std::fabs(x) + (t - 0.5L)); onMagnitude = true; break;
        case TRoundingMode::RndUp: r = RoundHalfEven(std::fabs(x) - (t - 0.5L)); onMagnitude = true; break;
        // Reached by any mode value outside the enum; that is plain ties-to-even rounding.
        default: r = RoundHalfEven(x); break;
    }
    long double result = scaleUp ? static_cast<long double>(r) / power : static_cast<long double>(r) * power;
    if (onMagnitude && value < 0) result = -result;
    return result;
}

double RoundToEx(double Value, std::int32_t Znamenke) {
    // HalfUp with a relative tolerance of 1e-10, so decimal halves stored just below in binary
    // still round away from zero.
    return static_cast<double>(DecimalRound(Value, Znamenke, TRoundingMode::HalfUp, 1e-10L));
}

rtl::UnicodeString ScriptFormat(const rtl::UnicodeString& Format, std::span<const rtl::TVarRec> Args) {
    return rtl::Format(Format, Args);
}

double StrToFloatEx(const rtl::UnicodeString& s) { return static_cast<double>(rtl::StrToFloat(s.view())); }

double StrToFloatDefEx(const rtl::UnicodeString& s, double Default) {
    return static_cast<double>(rtl::StrToFloatDef(s.view(), Default));
}

rtl::UnicodeString ReplaceStr(const rtl::UnicodeString& AText, const rtl::UnicodeString& AFromText,
                              const rtl::UnicodeString& AToText) {
    return rtl::ReplaceStr(AText, AFromText.view(), AToText.view());
}

rtl::UnicodeString ScriptFormatFloat(const rtl::UnicodeString& Format, long double Value) {
    return rtl::FormatFloat(Format.view(), Value);
}

namespace {

// The 8-bit copy rule: a start below 1 counts as 1, a start beyond the end or a count of 0 or
// less gives nothing, a count beyond the end is cut there.
rtl::AnsiString CopyBytes(const rtl::AnsiString& text, std::int64_t start, std::int64_t count) {
    // Positions are 1-based. Example: "abcde" with start 2 and count 10 gives available 4 and so
    // "bcde".
    const std::int64_t length = static_cast<std::int64_t>(text.size());
    if (start < 1) start = 1;
    if (start > length || count <= 0) return rtl::AnsiString();
    const std::int64_t available = length - start + 1;
    return rtl::AnsiString(text.view().substr(static_cast<std::size_t>(start - 1),
                                              static_cast<std::size_t>(std::min(count, available))));
}

std::string ExecutablePath() {
    std::vector<char> buffer(4096);
    // readlink does not add a terminator and returns -1 on failure. The length it returns bounds
    // the string, and failure or zero gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

rtl::AnsiString LeftStr(const rtl::AnsiString& AText, std::int32_t ACount) { return CopyBytes(AText, 1, ACount); }

rtl::AnsiString RightStr(const rtl::AnsiString& AText, std::int32_t ACount) {
    // The start is counted from the end. "abcde" with 2 starts at 4, giving "de". A count above
    // the length gives a start below 1, clamped to 1, so "abc" with 5 gives "abc".
    return CopyBytes(AText, static_cast<std::int64_t>(AText.size()) - ACount + 1, ACount);
}

rtl::AnsiString MidStr(const rtl::AnsiString& AText, std::int32_t AStart, std::int32_t ACount) {
    return CopyBytes(AText, AStart, ACount);
}

rtl::UnicodeString ApplicationDir() {
    const std::string path = ExecutablePath();
    // Everything before the last '/', without the slash: "/opt/t/app" gives "/opt/t".
    return rtl::Utf8ToUtf16(path.substr(0, path.rfind('/')));
}

rtl::UnicodeString ApplicationName() {
    const std::string path = ExecutablePath();
    return rtl::Utf8ToUtf16(path.substr(path.rfind('/') + 1));
}

void ShellOpen(const rtl::UnicodeString& ADocumentName, const rtl::UnicodeString& AParameter) {
    std::string document = rtl::Utf16ToUtf8(ADocumentName.view());
    std::string parameter = rtl::Utf16ToUtf8(AParameter.view());
    std::string program = "xdg-open";
    // argv points into the local strings, which must outlive the posix_spawnp call. An empty
    // parameter is left out, so the opener then gets only the document.
    std::vector<char*> argv{program.data(), document.data()};
    if (!parameter.empty()) argv.push_back(parameter.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH for the opener. A failed start returns silently and no child is
    // left to collect.
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return;
    // The opener is not waited for; a thread of its own collects it when it ends.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

}  // namespace tav
