// TStringList: the string list that stores its lines and their objects, keeps itself sorted on
// request, and announces changes through OnChanging / OnChange.
#include "platform/classes/strings.h"

#include <algorithm>
#include <utility>

#include "platform/classes/locale_compare.h"
#include "platform/exceptions.h"

namespace rtl {

namespace {

constexpr const char* kSortedListError = "Operation not allowed on sorted list";
constexpr const char* kDuplicateError = "String list does not allow duplicates";
constexpr const char* kCapacityError = "List capacity out of bounds (%d)";

}  // namespace

TClass TStringList::StaticClass() {
    static const TClassInfo info = TClassInfo("TStringList", TStrings::StaticClass())
                                       .Creates([](TObject*) -> TObject* { return new TStringList(); });
    return &info;
}

TStringList::~TStringList() {
    // No events while the list goes away.
    onChange_ = {};
    onChanging_ = {};
    // Objects are freed only when ownsObjects_ is set; otherwise they stay with whoever created
    // them.
    for (Item& item : items_) releaseObject(item.object);
}

void TStringList::releaseObject(TObject* object) noexcept {
    if (ownsObjects_) TObject::Free(object);
}

// Placing a line at a chosen index is refused while the list is sorted, since the line could land
// out of order.
void TStringList::checkUnsorted() const {
    if (sorted_) Error(kSortedListError, 0);
}

// ---- Storage ----

UnicodeString TStringList::Get(int index) const {
    CheckIndex(index, Count());
    return items_[static_cast<std::size_t>(index)].text;
}

// Changing a line's text is refused on a sorted list, while PutObject below is allowed because
// objects do not take part in ordering.
void TStringList::Put(int index, const UnicodeString& s) {
    checkUnsorted();
    CheckIndex(index, Count());
    Changing();
    items_[static_cast<std::size_t>(index)].text = s;
    Changed();
}

TObject* TStringList::GetObject(int index) const {
    CheckIndex(index, Count());
    return items_[static_cast<std::size_t>(index)].object;
}

void TStringList::PutObject(int index, TObject* object) {
    CheckIndex(index, Count());
    Changing();
    items_[static_cast<std::size_t>(index)].object = object;
    Changed();
}

// An empty list announces nothing. The items are swapped out before their objects are freed, so
// the list is already empty if a freed object's destructor reads it, and one change pair covers
// the whole clear.
void TStringList::Clear() {
    if (items_.empty()) return;
    Changing();
    ItemList removed;
    removed.swap(items_);
    for (Item& item : removed) releaseObject(item.object);
    Changed();
}

// Deleting is allowed on a sorted list; the object is taken before erase and freed after it, so
// the list no longer holds the pointer when it goes.
void TStringList::Delete(int index) {
    CheckIndex(index, Count());
    Changing();
    const auto at = items_.begin() + index;
    TObject* object = at->object;
    items_.erase(at);
    releaseObject(object);
    Changed();
}

void TStringList::Insert(int index, const UnicodeString& s) {
    checkUnsorted();
    // An index equal to Count() is accepted here and appends, which CheckIndex would refuse.
    if (index < 0 || index > Count()) Error("List index out of bounds (%d)", index);
    insertItem(index, s, nullptr);
}

// Shared by Insert and AddObject; the callers check the index.
void TStringList::insertItem(int index, const UnicodeString& s, TObject* object) {
    Changing();
    items_.insert(items_.begin() + index, Item{s, object});
    Changed();
}

void TStringList::SetCapacity(int capacity) {
    if (capacity < Count()) Error(kCapacityError, capacity);
    // Asking for less than the current capacity first requests that the vector release spare room;
    // shrink_to_fit is only a request, so the capacity may stay larger.
    if (static_cast<std::size_t>(capacity) < items_.capacity()) items_.shrink_to_fit();
    items_.reserve(static_cast<std::size_t>(capacity));
}

// ---- Adding, moving, searching ----

int TStringList::Add(const UnicodeString& s) { return AddObject(s, nullptr); }

// On an unsorted list index stays Count() and the line is appended. On a sorted one Find sets
// index to the insertion point, so the line lands in order, and a line already present is
// returned, refused or inserted beside its equal according to duplicates_.
int TStringList::AddObject(const UnicodeString& s, TObject* object) {
    int index = Count();
    if (sorted_ && Find(s, index)) {
        switch (duplicates_) {
            case dupIgnore: return index;
            case dupError: Error(kDuplicateError, 0);
            case dupAccept: break;
        }
    }
    insertItem(index, s, object);
    return index;
}

// Whole items are swapped, so each line keeps its object; equal indexes announce nothing.
void TStringList::Exchange(int index1, int index2) {
    CheckIndex(index1, Count());
    CheckIndex(index2, Count());
    if (index1 == index2) return;
    Changing();
    std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
    Changed();
}

// Equal indexes return before any check. The item is moved out, erased, then inserted at newIndex
// in the shortened list: moving index 0 to 2 in [a,b,c] gives [b,c,a].
void TStringList::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    checkUnsorted();
    CheckIndex(curIndex, Count());
    CheckIndex(newIndex, Count());
    Changing();
    Item item = std::move(items_[static_cast<std::size_t>(curIndex)]);
    items_.erase(items_.begin() + curIndex);
    items_.insert(items_.begin() + newIndex, std::move(item));
    Changed();
}

int TStringList::IndexOf(const UnicodeString& s) const {
    if (!sorted_) return TStrings::IndexOf(s);
    int index = 0;
    return Find(s, index) ? index : -1;
}

bool TStringList::Find(const UnicodeString& s, int& index) const {
    // Unsorted lists search line by line and report Count() as the index when the line is absent.
    if (!sorted_) {
        const int found = TStrings::IndexOf(s);
        index = found < 0 ? Count() : found;
        return found >= 0;
    }
    // The first line not ordered before s.
    int low = 0;
    int high = Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        // For lines [a,c,e] and s = "d", the loop ends with low = 2, so index 2 is where "d" would
        // go and the result is false.
        if (CompareStrings(items_[static_cast<std::size_t>(middle)].text, s) < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    index = low;
    return low < Count() && CompareStrings(items_[static_cast<std::size_t>(low)].text, s) == 0;
}

void TStringList::Assign(TPersistent* source) {
    auto* list = dynamic_cast<TStringList*>(source);
    // Only another TStringList takes the path below; other sources, and this list itself, use the
    // generic copy.
    if (!list || list == this) {
        TStrings::Assign(source);
        return;
    }
    // Change events of the copy and the re-sort wait for the update to end; EndUpdate runs on both
    // the normal and the failing path.
    BeginUpdate();
    try {
        // The lines go in unsorted, as they are: the source may hold duplicates that its
        // Duplicates setting would refuse now.
        sorted_ = false;
        TStrings::Assign(source);
        // The comparison settings are copied before SetSorted, so the re-sort uses the source's
        // case rule.
        caseSensitive_ = list->caseSensitive_;
        duplicates_ = list->duplicates_;
        SetSorted(list->sorted_);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// ---- Sorting ----

void TStringList::sortBy(const std::function<bool(const Item&, const Item&)>& less) {
    // Lists of fewer than two lines announce no change.
    if (items_.size() < 2) return;
    Changing();
    std::stable_sort(items_.begin(), items_.end(), less);
    Changed();
}

void TStringList::Sort() {
    sortBy([this](const Item& a, const Item& b) { return CompareStrings(a.text, b.text) < 0; });
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare) {
    // Lists of fewer than two lines are left as they are and announce no change.
    if (items_.size() < 2) return;
    // The comparison reads lines by index, so sort a permutation and apply it afterwards.
    std::vector<int> order(items_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // compare sees the list and two indexes into its current order; stable sorting keeps lines
    // that compare equal in their old order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    Changing();
    ItemList sorted;
    sorted.reserve(items_.size());
    for (int i : order) sorted.push_back(std::move(items_[static_cast<std::size_t>(i)]));
    items_ = std::move(sorted);
    Changed();
}

void TStringList::SetSorted(bool sorted) {
    // Turning sorting on sorts first; turning it off keeps the current order.
    if (sorted == sorted_) return;
    if (sorted) Sort();
    sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
    if (caseSensitive == caseSensitive_) return;
    // A sorted list is re-sorted under the new rule, since lines that differ only in case may now
    // order differently.
    caseSensitive_ = caseSensitive;
    if (sorted_) Sort();
}

int TStringList::CompareStrings(const UnicodeString& a, const UnicodeString& b) const {
    return caseSensitive_ ? AnsiCompareStr(a.view(), b.view()) : AnsiCompareText(a.view(), b.view());
}

// ---- Change notifications ----

void TStringList::SetUpdateState(bool updating) {
    // Beginning an update sends OnChanging and ending one sends OnChange.
    if (updating) {
        Changing();
    } else {
        Changed();
    }
}

void TStringList::Changed() {
    // Both events fire only while UpdateCount() is 0.
    if (UpdateCount() == 0) CallNotifyEvent(onChange_, this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0) CallNotifyEvent(onChanging_, this);
}

}  // namespace rtl
