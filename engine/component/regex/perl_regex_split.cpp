// TPerlRegEx::Split: the parts of the subject between matches, appended to a string list.
#include <algorithm>
#include <string_view>

#include "engine/component/regex/perl_regex.h"
#include "platform/classes/strings.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace ps {

namespace {

// The bytes [from, to) of the text; positions past its end are taken as its end.
rtl::UnicodeString Slice(std::string_view text, std::size_t from, std::size_t to) {
    from = std::min(from, text.size());
    to = std::clamp(to, from, text.size());
    return rtl::Utf8ToUtf16(text.substr(from, to - from));
}

}  // namespace

// With Limit 1 or no match the whole subject is one line. Otherwise the text before each match
// (possibly empty) and at the end the text after the last match used; a Limit above 1 allows
// at most Limit lines, the last holding the rest of the subject. Limit 0 or below: no limit.
void TPerlRegEx::Split(rtl::TStrings* Strings, int Limit) {
    if (!Strings) throw rtl::ERegExError("Strings parameter cannot be nil");
    // HasLiveMatch: an OnMatch handler may have changed the subject.
    if (Limit == 1 || !Match() || !HasLiveMatch()) {
        Strings->Add(Subject());
        return;
    }
    std::size_t rest = 0;  // where the text after the last match used begins
    int added = 0;
    do {
        Strings->Add(Slice(subject_, rest, groups_[0].Start));
        rest = groups_[0].End;
        ++added;
    } while ((Limit <= 0 || added < Limit - 1) && MatchAgain() && HasLiveMatch());
    Strings->Add(Slice(subject_, rest, subject_.size()));
}

}  // namespace ps
