// One pattern compiled by PCRE2 (the 8-bit library) and searched over UTF-8 or plain byte
// subjects. It owns the compiled code, the match data with room for the whole match and 99
// groups, and a match context whose limits end a runaway search (catastrophic backtracking)
// with an error instead of a hang. "Studying" is PCRE2's JIT compilation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;
struct pcre2_real_compile_context_8;
struct pcre2_real_jit_stack_8;

namespace ps::regex {

// Room for this many groups besides the whole match.
inline constexpr int kMaxSubExpressions = 99;

// How far a search may go before it is given up: the number of internal match steps of one
// search (backtracking included), the nesting depth of backtracking, and the memory for the
// backtracking frames (KiB). A legitimate search stays far below them.
inline constexpr std::uint32_t kMatchLimit = 5'000'000;
inline constexpr std::uint32_t kDepthLimit = 200'000;
inline constexpr std::uint32_t kHeapLimitKiB = 128 * 1024;

// One group of a match: byte offsets (from 0) into the subject, end exclusive. A group that
// took no part in the match is unset.
struct GroupSpan {
    static constexpr std::size_t kUnset = static_cast<std::size_t>(-1);
    std::size_t Start = kUnset;
    std::size_t End = kUnset;

    bool IsSet() const noexcept { return Start != kUnset; }
    std::size_t Length() const noexcept { return IsSet() ? End - Start : 0; }
};

// What the pattern is compiled with.
struct CompileSettings {
    std::uint32_t Options = 0;  // PCRE2 compile option bits
    bool Utf = false;           // UTF-8 mode, any line-break sequence counting as a line break
};

class CompiledPattern {
public:
    // Raises ERegExError "Error in regular expression at offset %d: %s" for a pattern error.
    CompiledPattern(std::string_view pattern, const CompileSettings& settings);
    ~CompiledPattern();
    CompiledPattern(const CompiledPattern&) = delete;
    CompiledPattern& operator=(const CompiledPattern&) = delete;

    // JIT-compiles the pattern (nothing to do where PCRE2 has no JIT); raises ERegExError
    // "Error studying the regex: %s" when that fails.
    void Study();
    bool Studied() const noexcept { return studied_; }
    bool Utf() const noexcept { return utf_; }

    // Searches subject from startOffset with the PCRE2 match option bits. On a match, fills
    // `groups` with the whole match and every group up to the last one that took part (at most
    // 99) and returns true; false when there is no match. Any other outcome (a limit reached,
    // an offset inside a UTF-8 character, ...) raises ERegExError "Error matching the regex: %s".
    bool Match(std::string_view subject, std::size_t startOffset, std::uint32_t matchOptions,
               std::vector<GroupSpan>& groups);

    // The number of capturing groups of the pattern.
    int CaptureCount() const noexcept { return captureCount_; }
    // The number of the group of that name; negative when the pattern has none.
    int GroupNumber(std::string_view name) const;

private:
    pcre2_real_code_8* code_ = nullptr;
    pcre2_real_match_data_8* matchData_ = nullptr;
    pcre2_real_match_context_8* matchContext_ = nullptr;
    pcre2_real_jit_stack_8* jitStack_ = nullptr;
    int captureCount_ = 0;
    bool utf_ = false;
    bool studied_ = false;
};

}  // namespace ps::regex
