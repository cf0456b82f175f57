// TPerlRegEx: building the replacement for the current match and putting it into the subject.
#include <algorithm>
#include <string_view>

#include "engine/component/regex/perl_regex.h"
#include "engine/component/regex/replacement_template.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace ps {

namespace {

[[noreturn]] void RaiseMatchRequired() { throw rtl::ERegExError("Successful match required"); }

// Where a position of the subject lands when the bytes [start, end) become `length` bytes:
// positions after them move with the text, positions inside them go to the replacement's end.
std::size_t ShiftedPosition(std::size_t position, std::size_t start, std::size_t end, std::size_t length) {
    if (position >= end) return position - (end - start) + length;
    if (position > start) return start + length;
    return position;
}

}  // namespace

rtl::UnicodeString TPerlRegEx::ComputeReplacement() {
    if (!foundMatch_) RaiseMatchRequired();
    regex::ReplacementSource source;
    source.Subject = MatchedText();
    source.Groups = groups_;
    source.PatternGroupCount = pattern_ ? pattern_->CaptureCount() : static_cast<int>(groups_.size()) - 1;
    source.GroupNumber = [this](std::string_view name) {
        EnsureCompiled();
        return pattern_->GroupNumber(name);
    };
    return rtl::Utf8ToUtf16(regex::ExpandReplacement(replacement_, source));
}

rtl::UnicodeString TPerlRegEx::Replace() {
    if (!HasLiveMatch()) RaiseMatchRequired();
    rtl::UnicodeString replaceWith = ComputeReplacement();
    onReplace_.Fire(static_cast<rtl::TObject*>(this), replaceWith);
    // The handler may have changed the subject: the match must still be the subject's.
    if (!HasLiveMatch()) RaiseMatchRequired();
    ReplaceMatchedText(rtl::Utf16ToUtf8(replaceWith.view()));
    return replaceWith;
}

// Puts the replacement over the whole match. Start and Stop keep their places in the text
// around it, so that MatchAgain goes on after the replacement. The subject has changed: the
// match stays readable only through stored group texts.
void TPerlRegEx::ReplaceMatchedText(const std::string& replacement) {
    const regex::GroupSpan whole = groups_[0];
    subject_.replace(whole.Start, whole.Length(), replacement);
    const auto shift = [&](std::size_t position) {
        return ShiftedPosition(position, whole.Start, whole.End, replacement.size());
    };
    start_ = static_cast<int>(shift(static_cast<std::size_t>(start_ - 1)) + 1);
    stop_ = static_cast<int>(shift(static_cast<std::size_t>(stop_)));
    matchIsLive_ = false;
    if (!hasStoredSubject_) ForgetMatch();
}

bool TPerlRegEx::ReplaceAll() {
    if (!Match()) return false;
    do {
        Replace();
    } while (MatchAgain());
    return true;
}

}  // namespace ps
