// TPerlRegEx: texts and options, compiling, searching, and reading the current match.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "engine/component/regex/perl_regex.h"

#include <pcre2.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/component/regex/perl_regex_list.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace ps {

namespace {

// PCRE2's compile option for each option bit, in bit order; bit 7 is not read.
constexpr std::array<std::uint32_t, 7> kCompileOptionOfBit{
    PCRE2_CASELESS, PCRE2_MULTILINE, PCRE2_DOTALL,         PCRE2_EXTENDED,
    PCRE2_ANCHORED, PCRE2_UNGREEDY,  PCRE2_NO_AUTO_CAPTURE,
};

// PCRE2's match option for each state bit, in bit order.
constexpr std::array<std::uint32_t, 3> kMatchOptionOfBit{PCRE2_NOTBOL, PCRE2_NOTEOL, PCRE2_NOTEMPTY};

// ORs table[k] for each set bit k below N and ignores higher bits. For example, bits 0b101 with
// the compile table give PCRE2_CASELESS | PCRE2_DOTALL.
template <std::size_t N>
std::uint32_t PcreOptions(std::uint8_t bits, const std::array<std::uint32_t, N>& table) {
    std::uint32_t result = 0;
    for (std::size_t bit = 0; bit < N; ++bit)
        if (bits & (1u << bit)) result |= table[bit];
    return result;
}

[[noreturn]] void RaiseRegExError(const std::string& message) { throw rtl::ERegExError(rtl::AnsiString(message)); }

std::string ToUtf8(const rtl::UnicodeString& text) { return rtl::Utf16ToUtf8(text.view()); }
rtl::UnicodeString FromUtf8(std::string_view text) { return rtl::Utf8ToUtf16(text); }

// Saturates at the int maximum, so a byte count beyond it becomes 0x7FFFFFFF instead of wrapping
// to a negative value.
int AsOffset(std::size_t value) { return static_cast<int>(std::min<std::size_t>(value, 0x7FFFFFFF)); }

// UTF-8 continuation bytes have the form 10xxxxxx.
bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

rtl::TClass TPerlRegEx::StaticClass() {
    // The info is built once. Its factory ignores its argument and returns a fresh TPerlRegEx.
    static const rtl::TClassInfo info = rtl::TClassInfo("TPerlRegEx", rtl::TObject::StaticClass())
                                            .Creates([](rtl::TObject*) -> rtl::TObject* { return new TPerlRegEx(); });
    return &info;
}

TPerlRegEx::TPerlRegEx() = default;

TPerlRegEx::~TPerlRegEx() {
    // lists_ is moved into a local vector first, so the loop walks a copy that DropMember cannot
    // change.
    const std::vector<TPerlRegExList*> lists = std::move(lists_);
    for (TPerlRegExList* list : lists) list->DropMember(this);
}

// Works on UTF-16 units. For example, "a.b" becomes "a\.b", and a code-0 unit becomes the two
// characters backslash and "0".
rtl::UnicodeString TPerlRegEx::EscapeRegExChars(const rtl::UnicodeString& S) const {
    static constexpr std::u16string_view kSpecial = u"$()*+.?[]\\^{}|";
    std::u16string result;
    result.reserve(S.size());
    for (char16_t c : S.view()) {
        if (c == 0) {
            result += u"\\0";
            continue;
        }
        if (kSpecial.find(c) != std::u16string_view::npos) result += u'\\';
        result += c;
    }
    return rtl::UnicodeString(result);
}

// ---- Texts and options ----

rtl::UnicodeString TPerlRegEx::Subject() const { return FromUtf8(subject_); }

void TPerlRegEx::SetSubject(const rtl::UnicodeString& value) {
    subject_ = ToUtf8(value);
    // Start, Stop and the match refer to the old text, so they are reset. A match whose texts were
    // stored survives; because matchIsLive_ is now false, it can still be read but no longer
    // counts as a live match.
    start_ = 1;
    stop_ = AsOffset(subject_.size());
    matchIsLive_ = false;
    if (!hasStoredSubject_) ForgetMatch();
}

rtl::UnicodeString TPerlRegEx::RegEx() const { return FromUtf8(regEx_); }

void TPerlRegEx::SetRegEx(const rtl::UnicodeString& value) {
    std::string pattern = ToUtf8(value);
    // An identical pattern keeps the compiled code and any stored group texts.
    if (pattern == regEx_) return;
    regEx_ = std::move(pattern);
    DiscardPattern();
}

void TPerlRegEx::SetOptions(TPerlRegExOptions value) {
    if (value == options_) return;
    options_ = value;
    // Only a set that differs from the current one gets here.
    utfMode_ = true;
    DiscardPattern();
}

rtl::UnicodeString TPerlRegEx::Replacement() const { return FromUtf8(replacement_); }
void TPerlRegEx::SetReplacement(const rtl::UnicodeString& value) { replacement_ = ToUtf8(value); }

void TPerlRegEx::SetStart(int value) { start_ = std::max(value, 1); }

// For example, with a 5-byte subject, Stop 9 is stored as 5 and Stop -2 as 0.
void TPerlRegEx::SetStop(int value) { stop_ = std::clamp(value, 0, AsOffset(subject_.size())); }

// A changed pattern or option set: the next use compiles again. Stored group texts go; a match
// that only they kept readable goes with them.
void TPerlRegEx::DiscardPattern() {
    pattern_.reset();
    if (hasStoredSubject_) {
        hasStoredSubject_ = false;
        storedSubject_.clear();
        if (!matchIsLive_) ForgetMatch();
    }
}

// ---- Compiling ----

void TPerlRegEx::Compile() {
    // The check comes before the reset, so an empty RegEx leaves any earlier compiled pattern in
    // place.
    if (regEx_.empty()) RaiseRegExError("A regular expression specified in RegEx is required");
    // The old pattern is released first, so a compile error leaves pattern_ null; Compiled is then
    // false and the next use tries again.
    pattern_.reset();
    const regex::CompileSettings settings{PcreOptions(options_, kCompileOptionOfBit), utfMode_};
    pattern_ = std::make_unique<regex::CompiledPattern>(regEx_, settings);
}

void TPerlRegEx::EnsureCompiled() {
    if (!pattern_) Compile();
}

void TPerlRegEx::Study() {
    EnsureCompiled();
    pattern_->Study();
}

int TPerlRegEx::NamedSubExpression(const rtl::UnicodeString& SEName) {
    EnsureCompiled();
    return pattern_->GroupNumber(ToUtf8(SEName));
}

// ---- Searching ----

void TPerlRegEx::ForgetMatch() noexcept {
    foundMatch_ = false;
    matchIsLive_ = false;
    groups_.clear();
    hasStoredSubject_ = false;
    storedSubject_.clear();
}

bool TPerlRegEx::Match() {
    EnsureCompiled();
    return SearchFrom(0);
}

bool TPerlRegEx::MatchAgain() {
    EnsureCompiled();
    // Start is 1-based and Stop is a byte count. For example, with Stop 3, Start 4 still searches
    // at offset 3 (the empty end), while Start 5 gives no match.
    if (start_ - 1 > stop_) {
        ForgetMatch();
        return false;
    }
    return SearchFrom(static_cast<std::size_t>(start_ - 1));
}

bool TPerlRegEx::SearchFrom(std::size_t offset) {
    // Clearing first means a failed search leaves FoundMatch false and drops any stored texts.
    ForgetMatch();
    // The view ends at Stop, so no match runs past it and an end-of-subject assertion sees Stop as
    // the end.
    const std::string_view searched(subject_.data(), static_cast<std::size_t>(stop_));
    std::vector<regex::GroupSpan> groups;
    if (!pattern_->Match(searched, offset, PcreOptions(state_, kMatchOptionOfBit), groups)) return false;
    groups_ = std::move(groups);
    foundMatch_ = true;
    matchIsLive_ = true;
    // For example, a match over bytes 2 to 5 (0-based, end exclusive) sets Start to 6, and an
    // empty match at byte 3 sets Start to 5.
    start_ = AsOffset(NextSearchOffset(groups_[0].Start, groups_[0].End) + 1);
    // OnMatch fires after the groups and Start are updated, so a handler sees the new match.
    onMatch_.Fire(static_cast<rtl::TObject*>(this));
    return true;
}

std::size_t TPerlRegEx::NextSearchOffset(std::size_t matchStart, std::size_t end) const {
    if (end != matchStart) return end;
    std::size_t next = end + 1;
    // In UTF-8 mode a search may only start at a character: skip the rest of this one.
    if (pattern_ && pattern_->Utf()) {
        while (next < subject_.size() && IsUtf8Continuation(subject_[next])) ++next;
    }
    return next;
}

// ---- The current match ----

const regex::GroupSpan& TPerlRegEx::Group(int index) const {
    if (!foundMatch_) RaiseRegExError("Successful match required");
    if (index < 0 || static_cast<std::size_t>(index) >= groups_.size()) {
        RaiseRegExError("Index out of bounds (" + std::to_string(index) + ")");
    }
    return groups_[static_cast<std::size_t>(index)];
}

int TPerlRegEx::SubExpressionCount() const {
    if (!foundMatch_) RaiseRegExError("Successful match required");
    // Counts the groups up to the last one that took part. This can be fewer than the pattern's
    // CaptureCount.
    return static_cast<int>(groups_.size()) - 1;
}

rtl::UnicodeString TPerlRegEx::SubExpressions(int index) const {
    const regex::GroupSpan& group = Group(index);
    if (!group.IsSet()) return {};
    // Offsets are read against MatchedText, so stored texts stay readable after the subject
    // changes.
    return FromUtf8(std::string_view(MatchedText()).substr(group.Start, group.Length()));
}

int TPerlRegEx::SubExpressionLengths(int index) const { return AsOffset(Group(index).Length()); }

// A group that took no part in the match has offset 0.
int TPerlRegEx::SubExpressionOffsets(int index) const {
    const regex::GroupSpan& group = Group(index);
    // Adds 1 to make the offset 1-based. A group that took part therefore always reports at least
    // 1, which keeps it apart from an unset group's 0.
    return group.IsSet() ? AsOffset(group.Start + 1) : 0;
}

void TPerlRegEx::StoreSubExpressions() {
    // Only a live match is copied. A search that failed, or a match whose subject has since
    // changed, stores nothing.
    if (!HasLiveMatch()) return;
    storedSubject_ = subject_;
    hasStoredSubject_ = true;
}

}  // namespace ps
