// TCollection, TCollectionItem and TOwnedCollection: item lifetime, IDs, positions and the
// change announcements.
#include "platform/classes/collection.h"

#include <algorithm>
#include <string>

#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace rtl {

namespace {

// The valid range is 0 to count - 1. Index 5 in a collection of 3 raises "List index out of bounds
// (5)".
void checkIndex(int index, int count) {
    if (index < 0 || index >= count)
        throw EListError(AnsiString("List index out of bounds (" + std::to_string(index) + ")"));
}

}  // namespace

// ---- TCollectionItem ----

TClass TCollectionItem::StaticClass() {
    static const TClassInfo info =
        TClassInfo("TCollectionItem", TPersistent::StaticClass()).Creates(&CreateOwned<TCollectionItem, TCollection>);
    return &info;
}

TCollectionItem::TCollectionItem(TCollection* collection) {
    // insertItem appends the item, gives it the next ID and announces the change.
    if (collection) collection->insertItem(this);
}

TCollectionItem::~TCollectionItem() {
    // Unlinking here keeps a destroyed item out of items_, and Clear and Delete rely on that: they
    // only delete.
    if (collection_) collection_->removeItem(this);
}

void TCollectionItem::SetCollection(TCollection* collection) {
    // Setting the same collection again keeps the item's position and ID. Joining another
    // collection draws a new ID from that collection's counter.
    if (collection == collection_) return;
    if (collection_) collection_->removeItem(this);
    if (collection) collection->insertItem(this);
}

int TCollectionItem::Index() const {
    if (!collection_) return -1;
    const auto& items = collection_->items_;
    return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

// Does nothing outside a collection or when the item is already at index. Moving B to 2 in [A, B,
// C] erases it and inserts it again, giving [A, C, B]. The whole collection is announced because
// other items shift too.
void TCollectionItem::SetIndex(int index) {
    const int current = Index();
    if (current < 0 || current == index) return;
    auto& items = collection_->items_;
    checkIndex(index, static_cast<int>(items.size()));
    items.erase(items.begin() + current);
    items.insert(items.begin() + index, this);
    Changed(true);
}

UnicodeString TCollectionItem::DisplayName() const { return Utf8ToUtf16(ClassName().view()); }

void TCollectionItem::SetDisplayName(const UnicodeString&) { Changed(false); }

void TCollectionItem::Changed(bool allItems) {
    if (collection_) collection_->itemChanged(allItems ? nullptr : this);
}

// ---- TCollection ----

TClass TCollection::StaticClass() {
    static const TClassInfo info =
        TClassInfo("TCollection", TPersistent::StaticClass()).Creates([](TObject*) -> TObject* {
            return new TCollection(TCollectionItem::StaticClass());
        });
    return &info;
}

TCollection::TCollection(TClass itemClass) : itemClass_(itemClass) {
    // Rejects any item class that is not TCollectionItem or one of its descendants.
    if (!itemClass || !itemClass->InheritsFrom(TCollectionItem::StaticClass())) RaiseInvalidCast();
}

TCollection::~TCollection() {
    // No announcements while the items go.
    updateCount_ = 1;
    Clear();
}

TCollectionItem* TCollection::createItem() {
    // An object that is not a TCollectionItem is freed before EInvalidCast is raised.
    // SetCollection then does nothing if the constructor already joined this collection.
    TObject* object = itemClass_->Create(this);
    auto* item = dynamic_cast<TCollectionItem*>(object);
    if (!item) {
        delete object;
        RaiseInvalidCast();
    }
    item->SetCollection(this);
    return item;
}

TCollectionItem* TCollection::Add() { return createItem(); }

TCollectionItem* TCollection::Insert(int index) {
    // Checked first: a refused position adds nothing.
    if (index != Count()) checkIndex(index, Count());
    TCollectionItem* item = createItem();
    item->SetIndex(index);
    return item;
}

void TCollection::Clear() {
    if (items_.empty()) return;
    BeginUpdate();
    while (!items_.empty()) delete items_.back();
    EndUpdate();
}

void TCollection::Delete(int index) {
    checkIndex(index, Count());
    delete items_[static_cast<std::size_t>(index)];
}

TCollectionItem* TCollection::FindItemID(int id) const {
    // IDs come from a counter that only grows, so a freed item's ID is never reused in this
    // collection; nullptr when no item has it.
    const auto at = std::find_if(items_.begin(), items_.end(), [id](const TCollectionItem* i) { return i->id_ == id; });
    return at == items_.end() ? nullptr : *at;
}

TCollectionItem* TCollection::Items(int index) const {
    checkIndex(index, Count());
    return items_[static_cast<std::size_t>(index)];
}

void TCollection::SetItems(int index, TCollectionItem* value) { Items(index)->Assign(value); }

void TCollection::BeginUpdate() { ++updateCount_; }

void TCollection::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored.
    if (updateCount_ == 0) return;
    if (--updateCount_ == 0) Changed();
}

void TCollection::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TCollection*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Assigning a collection to itself returns early, since Clear would free the source's items.
    if (other == this) return;
    BeginUpdate();
    try {
        Clear();
        for (TCollectionItem* item : other->items_) Add()->Assign(item);
    } catch (...) {
        // On failure, the items copied so far stay, and the update count is restored before the
        // error goes on.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Changed() {
    if (updateCount_ == 0) Update(nullptr);
}

void TCollection::itemChanged(TCollectionItem* item) {
    if (updateCount_ == 0) Update(item);
}

void TCollection::insertItem(TCollectionItem* item) {
    items_.push_back(item);
    item->collection_ = this;
    // The post-increment numbers items 0, 1, 2 and so on in order of joining.
    item->id_ = nextId_++;
    Changed();
}

void TCollection::removeItem(TCollectionItem* item) {
    std::erase(items_, item);
    item->collection_ = nullptr;
    Changed();
}

// ---- TOwnedCollection ----

TClass TOwnedCollection::StaticClass() {
    static const TClassInfo info =
        TClassInfo("TOwnedCollection", TCollection::StaticClass()).Creates([](TObject* owner) -> TObject* {
            return new TOwnedCollection(CheckedCast<TPersistent>(owner), TCollectionItem::StaticClass());
        });
    return &info;
}

}  // namespace rtl
