// PCRE2 behind CompiledPattern: compile, JIT, search with limits, and the error texts.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "engine/component/regex/compiled_pattern.h"

#include <pcre2.h>

#include <string>

#include "platform/exceptions.h"

namespace ps::regex {

namespace {

// The JIT's own stack for backtracking: starts small, may grow to this size.
constexpr std::size_t kJitStackStart = 32 * 1024;
// Both JIT stack sizes are in bytes: 32 KiB at first, growing to at most 8 MiB. Study passes them
// to pcre2_jit_stack_create.
constexpr std::size_t kJitStackMax = 8 * 1024 * 1024;

// Turns a PCRE2 error code into its text. pcre2_get_error_message returns the number of code units
// written, or a negative value when the code is unknown or the text does not fit the 256-unit
// buffer; in that case the caller gets "error " followed by the code, so the code is still
// visible.
std::string ErrorMessage(int errorCode) {
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(errorCode, buffer, sizeof buffer);
    if (length < 0) return "error " + std::to_string(errorCode);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

[[noreturn]] void RaiseRegExError(const std::string& message) { throw rtl::ERegExError(rtl::AnsiString(message)); }

bool HasJit() {
    std::uint32_t available = 0;
    pcre2_config(PCRE2_CONFIG_JIT, &available);
    return available != 0;
}

}  // namespace

// The compile context exists only to carry the any-newline setting in UTF mode. It is freed before
// the result is checked, so a pattern error throws with nothing else allocated; code_ stays null
// and the destructor does not run.
CompiledPattern::CompiledPattern(std::string_view pattern, const CompileSettings& settings) : utf_(settings.Utf) {
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    std::uint32_t options = settings.Options;
    if (settings.Utf) {
        options |= PCRE2_UTF;
        pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
    }
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &errorCode,
                          &errorOffset, context);
    pcre2_compile_context_free(context);
    if (!code_) {
        RaiseRegExError("Error in regular expression at offset " + std::to_string(errorOffset) + ": " +
                        ErrorMessage(errorCode));
    }
    std::uint32_t captures = 0;
    // The capture count comes from the pattern itself. A pattern with more than 99 groups still
    // compiles, but Match can report at most 99 of them.
    pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &captures);
    captureCount_ = static_cast<int>(captures);
    // The match data is sized for group 0 plus kMaxSubExpressions groups rather than for the
    // pattern. This is why Match has to handle a result of 0.
    matchData_ = pcre2_match_data_create(kMaxSubExpressions + 1, nullptr);
    matchContext_ = pcre2_match_context_create(nullptr);
    // These limits go into the one match context that every Match passes to pcre2_match. A runaway
    // search then ends in a negative result, which Match raises as an error.
    pcre2_set_match_limit(matchContext_, kMatchLimit);
    pcre2_set_depth_limit(matchContext_, kDepthLimit);
    pcre2_set_heap_limit(matchContext_, kHeapLimitKiB);
}

CompiledPattern::~CompiledPattern() {
    pcre2_match_context_free(matchContext_);
    pcre2_jit_stack_free(jitStack_);
    pcre2_match_data_free(matchData_);
    pcre2_code_free(code_);
}

// Runs once: studied_ short-circuits later calls. Where the library has no JIT, only the flag is
// set, so Studied reports true while matching stays interpreted. The JIT stack is created once and
// attached to the match context, so later matches use it.
void CompiledPattern::Study() {
    if (studied_) return;
    if (HasJit()) {
        const int result = pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
        if (result != 0) RaiseRegExError("Error studying the regex: " + ErrorMessage(result));
        if (!jitStack_) {
            jitStack_ = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
            pcre2_jit_stack_assign(matchContext_, nullptr, jitStack_);
        }
    }
    studied_ = true;
}

bool CompiledPattern::Match(std::string_view subject, std::size_t startOffset, std::uint32_t matchOptions,
                            std::vector<GroupSpan>& groups) {
    const int result = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), startOffset,
                                   matchOptions, matchData_, matchContext_);
    // "No match" is the only negative result treated as an ordinary outcome.
    if (result == PCRE2_ERROR_NOMATCH) return false;
    if (result < 0) RaiseRegExError("Error matching the regex: " + ErrorMessage(result));
    // 0: more groups took part than there is room for; every slot is filled.
    const int pairs = result == 0 ? kMaxSubExpressions + 1 : result;
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(matchData_);
    groups.assign(static_cast<std::size_t>(pairs), GroupSpan{});
    for (int i = 0; i < pairs; ++i) {
        const PCRE2_SIZE start = vector[2 * i];
        // A group that took no part keeps the default GroupSpan, whose Start is kUnset.
        if (start == PCRE2_UNSET) continue;
        // \K inside a lookahead can report an end before the start; such a group is empty.
        const PCRE2_SIZE end = vector[2 * i + 1];
        groups[static_cast<std::size_t>(i)] = GroupSpan{start, end < start ? start : end};
    }
    return true;
}

int CompiledPattern::GroupNumber(std::string_view name) const {
    // The copy supplies the terminating zero that pcre2_substring_number_from_name needs. Its
    // negative error result for an unknown name is returned unchanged.
    const std::string terminated(name);
    return pcre2_substring_number_from_name(code_, reinterpret_cast<PCRE2_SPTR>(terminated.c_str()));
}

}  // namespace ps::regex
