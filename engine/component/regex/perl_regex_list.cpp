// TPerlRegExList: the member list, the common subject, and the search over all members.
#include "engine/component/regex/perl_regex_list.h"

#include <algorithm>
#include <string>

#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace ps {

rtl::TClass TPerlRegExList::StaticClass() {
    // The class record is built once, on the first call, and registers a factory that makes an
    // empty list, so the runtime can create instances of this class by name.
    static const rtl::TClassInfo info =
        rtl::TClassInfo("TPerlRegExList", rtl::TObject::StaticClass()).Creates([](rtl::TObject*) -> rtl::TObject* {
            return new TPerlRegExList();
        });
    return &info;
}

// Clear removes this list from each member's lists_, so no member keeps a pointer to the freed
// list.
TPerlRegExList::~TPerlRegExList() { Clear(); }

// ---- Members ----

void TPerlRegExList::CheckIndex(int index, int limit) const {
    // limit is the highest index allowed. Insert passes Count(), so it may append at the end;
    // Delete, RegEx and SetRegEx pass Count() - 1, so on an empty list they reject every index, 0
    // included.
    if (index < 0 || index > limit) {
        throw rtl::EListError(rtl::AnsiString("List index out of bounds (" + std::to_string(index) + ")"));
    }
}

void TPerlRegExList::Share(TPerlRegEx& member) const {
    member.SetSubject(subject_);
    member.SetStart(start_);
    member.SetStop(stop_);
}

void TPerlRegExList::Attach(TPerlRegEx* member) {
    // A null member still takes a slot in members_ through Insert, but it is never attached; the
    // loops skip null slots.
    if (!member) return;
    // A member inserted twice gets this list twice in lists_, one entry per slot, and Detach
    // removes one entry at a time.
    member->lists_.push_back(this);
    Share(*member);
}

void TPerlRegExList::Detach(TPerlRegEx* member) noexcept {
    if (!member) return;
    auto& lists = member->lists_;
    const auto entry = std::find(lists.begin(), lists.end(), this);
    if (entry != lists.end()) lists.erase(entry);
    // The matched member is forgotten only when no other slot still holds it.
    if (matchedRegEx_ == member && IndexOf(member) < 0) matchedRegEx_ = nullptr;
}

void TPerlRegExList::DropMember(TPerlRegEx* member) noexcept {
    // Removes every slot of the member at once, unlike Delete, which removes one.
    std::erase(members_, member);
    if (matchedRegEx_ == member) matchedRegEx_ = nullptr;
}

int TPerlRegExList::Add(TPerlRegEx* ARegEx) {
    // The new member's index is its place at the end: 2 in a list that held 2 members.
    Insert(Count(), ARegEx);
    return Count() - 1;
}

void TPerlRegExList::Insert(int Index, TPerlRegEx* ARegEx) {
    CheckIndex(Index, Count());
    members_.insert(members_.begin() + Index, ARegEx);
    Attach(ARegEx);
}

void TPerlRegExList::Delete(int Index) {
    CheckIndex(Index, Count() - 1);
    TPerlRegEx* member = members_[static_cast<std::size_t>(Index)];
    members_.erase(members_.begin() + Index);
    Detach(member);
}

void TPerlRegExList::Clear() {
    // Taking the members out first leaves members_ empty while Detach runs, so Detach's IndexOf
    // check finds no remaining slot.
    const std::vector<TPerlRegEx*> members = std::move(members_);
    // A moved-from vector is only valid, not sure to be empty; clear makes it so.
    members_.clear();
    for (TPerlRegEx* member : members) Detach(member);
    matchedRegEx_ = nullptr;
}

int TPerlRegExList::IndexOf(TPerlRegEx* ARegEx) const {
    const auto entry = std::find(members_.begin(), members_.end(), ARegEx);
    return entry == members_.end() ? -1 : static_cast<int>(entry - members_.begin());
}

TPerlRegEx* TPerlRegExList::RegEx(int Index) const {
    CheckIndex(Index, Count() - 1);
    return members_[static_cast<std::size_t>(Index)];
}

void TPerlRegExList::SetRegEx(int Index, TPerlRegEx* value) {
    CheckIndex(Index, Count() - 1);
    TPerlRegEx* old = members_[static_cast<std::size_t>(Index)];
    members_[static_cast<std::size_t>(Index)] = value;
    // Detach comes before Attach, so with value equal to old, lists_ loses one entry and gains it
    // back.
    Detach(old);
    Attach(value);
}

// ---- Subject, start and stop ----

rtl::UnicodeString TPerlRegExList::Subject() const { return subject_; }

void TPerlRegExList::SetSubject(const rtl::UnicodeString& value) {
    subject_ = value;
    // The length counts UTF-8 bytes and is capped at the largest int. "héllo" is 5 UTF-16 units
    // but 6 bytes, so stop_ becomes 6.
    subjectLength_ = static_cast<int>(std::min<std::size_t>(rtl::Utf16ToUtf8(value.view()).size(), 0x7FFFFFFF));
    start_ = 1;
    stop_ = subjectLength_;
    matchedRegEx_ = nullptr;
    for (TPerlRegEx* member : members_)
        if (member) member->SetSubject(subject_);
}

void TPerlRegExList::SetStart(int value) {
    // Start counts from 1; values below 1 become 1.
    start_ = std::max(value, 1);
    for (TPerlRegEx* member : members_)
        if (member) member->SetStart(start_);
}

void TPerlRegExList::SetStop(int value) {
    // With a 6-byte subject, SetStop(10) gives 6 and SetStop(-3) gives 0. Before any subject is
    // set, the length is 0, so stop is always 0.
    stop_ = std::clamp(value, 0, subjectLength_);
    for (TPerlRegEx* member : members_)
        if (member) member->SetStop(stop_);
}

// ---- Searching ----

bool TPerlRegExList::Match() {
    // SetStart(1) also moves every member's start back to 1.
    SetStart(1);
    matchedRegEx_ = nullptr;
    // A match a member found earlier may lie beyond an earlier one it has not reported yet.
    for (TPerlRegEx* member : members_)
        if (member) member->ForgetMatch();
    return MatchAgain();
}

// Members whose match lies before the search point (or that have none) search again from
// there. The member that matched last always searches again, from its own Start when its match
// was empty, so that an empty match is not found over and over.
bool TPerlRegExList::MatchAgain() {
    TPerlRegEx* last = matchedRegEx_;
    // The search point is the end of the last match: offset plus length, e.g. 4 + 3 = 7. With no
    // last match it is the list's start.
    const int searchPoint = last && last->HasLiveMatch()
                                ? last->MatchedExpressionOffset() + last->MatchedExpressionLength()
                                : start_;
    TPerlRegEx* first = nullptr;
    int firstOffset = 0;
    bool lastSearched = false;  // a member listed twice searches once for its last match
    for (TPerlRegEx* member : members_) {
        if (!member) continue;
        // Only the first slot of the last matched member counts as moving on; any later slot of it
        // is judged stale or not like the others.
        const bool moveOn = member == last && !lastSearched;
        // A member whose match begins at or after the search point keeps that match without
        // searching again.
        const bool stale = !member->HasLiveMatch() || member->MatchedExpressionOffset() < searchPoint;
        if (moveOn) {
            lastSearched = true;
            // Takes the later of the search point and the member's own Start.
            member->SetStart(std::max(searchPoint, member->Start()));
            member->MatchAgain();
        } else if (stale) {
            member->SetStart(searchPoint);
            member->MatchAgain();
        }
        if (!member->HasLiveMatch()) continue;
        const int offset = member->MatchedExpressionOffset();
        // The comparison is strict, so on equal offsets the earlier member wins.
        if (!first || offset < firstOffset) {
            first = member;
            firstOffset = offset;
        }
        // A match right at the search point cannot be beaten. Later members could at most tie, and
        // ties go to the earlier member, so the loop stops.
        if (offset == searchPoint) break;
    }
    matchedRegEx_ = first;
    return first != nullptr;
}

}  // namespace ps
