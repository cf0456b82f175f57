// TPerlRegEx: one Perl-compatible pattern applied to one subject text: match, iterate,
// replace, split. The pattern, the subject and the replacement template are held as UTF-8;
// every offset and length counts bytes of the UTF-8 subject, from 1. Script strings are
// converted when written and read. Errors are rtl::ERegExError with the texts given below.
//
// Files of this folder:
//   perl_regex.h/.cpp            this class: texts, options, matching and the match's groups
//   perl_regex_replace.cpp       Replace, ReplaceAll, ComputeReplacement
//   perl_regex_split.cpp         Split
//   perl_regex_list.h/.cpp       TPerlRegExList: several TPerlRegEx searched together
//   compiled_pattern.h/.cpp      the PCRE2 pattern, its JIT ("study") and its search limits
//   replacement_template.h/.cpp  the replacement template language
//   regex_event.h/.cpp           OnMatch / OnReplace: script method pointers or C++ callbacks
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/component/regex/compiled_pattern.h"
#include "engine/component/regex/regex_event.h"
#include "platform/method_pointer.h"
#include "platform/object.h"
#include "platform/unicode_string.h"

namespace rtl {
class TStrings;
}

namespace ps {

class TPerlRegExList;

// The script's option set, bit k standing for option k. Bits 5 to 7 do not do what their names
// say: preDollarEndOnly selects ungreedy quantifiers, preExtra turns automatic capture by plain
// parentheses off, and preUnGreedy is not read.
enum TPerlRegExOption : std::uint8_t {
    preCaseLess,
    preMultiLine,
    preSingleLine,
    preExtended,
    preAnchored,
    preDollarEndOnly,
    preExtra,
    preUnGreedy,
};
using TPerlRegExOptions = std::uint8_t;

// The state bits of a search.
enum TPerlRegExSingleState : std::uint8_t { preNotBOL, preNotEOL, preNotEmpty };
using TPerlRegExState = std::uint8_t;

template <typename E>
constexpr std::uint8_t BitOf(E element) noexcept {
    return static_cast<std::uint8_t>(1u << element);
}

inline constexpr int MAX_SUBEXPRESSIONS = regex::kMaxSubExpressions;

class TPerlRegEx : public rtl::TObject {
    RTL_CLASS(TPerlRegEx, rtl::TObject)

public:
    // The C++ forms of the two events (see regex_event.h).
    using TNotifyCallback = std::function<void(rtl::TObject* sender)>;
    using TReplaceCallback = std::function<void(rtl::TObject* sender, rtl::UnicodeString& replaceWith)>;

    TPerlRegEx();
    ~TPerlRegEx() override;

    // S with a backslash before every character that has a meaning in a pattern; a character
    // with code 0 becomes "\0".
    rtl::UnicodeString EscapeRegExChars(const rtl::UnicodeString& S) const;

    // Compiles RegEx with the current options: "A regular expression specified in RegEx is
    // required" for an empty one, "Error in regular expression at offset %d: %s" for an error.
    void Compile();
    // Compiles if needed, then JIT-compiles: "Error studying the regex: %s".
    void Study();
    // Compile if needed and search from the subject's first byte (Match) or from Start
    // (MatchAgain, nothing when Stop lies before Start - 1) up to Stop. A match moves Start to
    // its end (one byte further, in UTF-8 mode one character, when it is empty) and fires
    // OnMatch. A search that runs away: "Error matching the regex: %s" (so does one started
    // inside a UTF-8 character).
    bool Match();
    bool MatchAgain();
    // Puts ComputeReplacement (as OnReplace leaves it) over the current match and returns it;
    // "Successful match required" without a match in the present subject.
    rtl::UnicodeString Replace();
    // Match, then Replace and MatchAgain until no match is left; true when anything was replaced.
    bool ReplaceAll();
    // The Replacement template expanded for the current match (replacement_template.h).
    rtl::UnicodeString ComputeReplacement();
    // Keeps the current match's texts readable after the subject changes (until the next
    // search or a new pattern or option set).
    void StoreSubExpressions();
    // The number of the named group; negative when the pattern has none of that name.
    int NamedSubExpression(const rtl::UnicodeString& SEName);
    // Appends the parts of the subject between matches; "Strings parameter cannot be nil".
    void Split(rtl::TStrings* Strings, int Limit);

    // ---- Properties ----
    bool Compiled() const noexcept { return pattern_ != nullptr; }
    bool FoundMatch() const noexcept { return foundMatch_; }
    bool Studied() const noexcept { return pattern_ && pattern_->Studied(); }

    rtl::UnicodeString MatchedExpression() const { return SubExpressions(0); }
    int MatchedExpressionLength() const { return SubExpressionLengths(0); }
    int MatchedExpressionOffset() const { return SubExpressionOffsets(0); }

    // Start below 1 is stored as 1; Stop is kept between 0 and the subject's length.
    int Start() const noexcept { return start_; }
    void SetStart(int value);
    int Stop() const noexcept { return stop_; }
    void SetStop(int value);
    TPerlRegExState State() const noexcept { return state_; }
    void SetState(TPerlRegExState value) { state_ = value; }

    // The current match (group 0 the whole match, then the groups up to the last one that took
    // part): "Successful match required" after a failed search, "Index out of bounds (%d)" for a
    // group outside 0 to SubExpressionCount. A group that took no part is empty at offset 0.
    int SubExpressionCount() const;
    rtl::UnicodeString SubExpressions(int index) const;
    int SubExpressionLengths(int index) const;
    int SubExpressionOffsets(int index) const;

    // Writing sets Start to 1 and Stop to the subject's length and forgets the current match
    // unless its texts are stored.
    rtl::UnicodeString Subject() const;
    void SetSubject(const rtl::UnicodeString& value);
    // A different pattern or option set is compiled on next use.
    TPerlRegExOptions Options() const noexcept { return options_; }
    void SetOptions(TPerlRegExOptions value);
    rtl::UnicodeString RegEx() const;
    void SetRegEx(const rtl::UnicodeString& value);
    rtl::UnicodeString Replacement() const;
    void SetReplacement(const rtl::UnicodeString& value);

    rtl::TMethod OnMatch() const noexcept { return onMatch_.Method(); }
    void SetOnMatch(const rtl::TMethod& value) { onMatch_.SetMethod(value); }
    rtl::TMethod OnReplace() const noexcept { return onReplace_.Method(); }
    void SetOnReplace(const rtl::TMethod& value) { onReplace_.SetMethod(value); }
    void SetOnMatchCallback(TNotifyCallback callback) { onMatch_.SetCallback(std::move(callback)); }
    void SetOnReplaceCallback(TReplaceCallback callback) { onReplace_.SetCallback(std::move(callback)); }

    // The UTF-8 subject itself, for C++ callers.
    const std::string& SubjectUtf8() const noexcept { return subject_; }

private:
    friend class TPerlRegExList;

    void EnsureCompiled();
    void DiscardPattern();
    // Searches from the 0-based byte offset; on a match stores the groups, moves Start past it
    // and fires OnMatch.
    bool SearchFrom(std::size_t offset);
    // Where the next search starts after a match ending at `end` (0-based): the end, or one
    // byte (one character in UTF-8 mode) further after an empty match.
    std::size_t NextSearchOffset(std::size_t matchStart, std::size_t end) const;
    void ForgetMatch() noexcept;
    // The current match's groups, after the check that there is one.
    const regex::GroupSpan& Group(int index) const;
    // The text the current match's offsets refer to: the subject, or its copy kept by
    // StoreSubExpressions after the subject changed.
    const std::string& MatchedText() const noexcept { return hasStoredSubject_ ? storedSubject_ : subject_; }
    // True when the current match's offsets refer to the present subject.
    bool HasLiveMatch() const noexcept { return foundMatch_ && matchIsLive_; }
    void ReplaceMatchedText(const std::string& replacement);

    std::string regEx_;
    std::string subject_;
    std::string replacement_;
    TPerlRegExOptions options_ = 0;
    // Set by the first change of Options: from then on the pattern is compiled in UTF-8 mode
    // with any line-break sequence counting as a line break.
    bool utfMode_ = false;
    TPerlRegExState state_ = 0;
    int start_ = 1;
    int stop_ = 0;

    std::unique_ptr<regex::CompiledPattern> pattern_;
    bool foundMatch_ = false;
    bool matchIsLive_ = false;
    std::vector<regex::GroupSpan> groups_;
    bool hasStoredSubject_ = false;
    std::string storedSubject_;

    regex::RegExEvent<rtl::TObject*> onMatch_;
    regex::RegExEvent<rtl::TObject*, rtl::UnicodeString&> onReplace_;

    // The lists that hold this object (once per entry): a freed member leaves them.
    std::vector<TPerlRegExList*> lists_;
};

}  // namespace ps
