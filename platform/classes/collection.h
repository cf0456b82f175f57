// Collections: TCollection holds items of one item class (TCollectionItem or a descendant),
// creates them through the class's virtual constructor, numbers each with an ID unique within
// the collection, and frees them with itself. TOwnedCollection adds an owner. An item moves
// between collections through SetCollection and within one through SetIndex.
#pragma once

#include <vector>

#include "platform/classes/persistent.h"

namespace rtl {

class TCollection;

class TCollectionItem : public TPersistent {
    RTL_CLASS(TCollectionItem, TPersistent)

public:
    // Joins `collection` (the last item) when one is given.
    explicit TCollectionItem(TCollection* collection);
    // Leaves its collection.
    ~TCollectionItem() override;

    TCollection* Collection() const noexcept { return collection_; }
    // Leaves the current collection and joins `collection` at its end with a new ID.
    void SetCollection(TCollection* collection);
    int ID() const noexcept { return id_; }
    // The position in its collection, -1 without one.
    int Index() const;
    // Moves the item to another position; EListError "List index out of bounds (%d)".
    void SetIndex(int index);
    // The class name unless a descendant says otherwise; writing only announces a change,
    // as the platform's items do.
    virtual UnicodeString DisplayName() const;
    virtual void SetDisplayName(const UnicodeString& name);

protected:
    // Announces a change of this item (or of all items) to the collection.
    void Changed(bool allItems);

private:
    friend class TCollection;
    TCollection* collection_ = nullptr;
    int id_ = 0;
};

class TCollection : public TPersistent {
    RTL_CLASS(TCollection, TPersistent)

public:
    // `itemClass`: TCollectionItem or a descendant (anything else raises EInvalidCast).
    explicit TCollection(TClass itemClass);
    ~TCollection() override;

    // The owner (none for a plain collection).
    virtual TPersistent* Owner() const { return nullptr; }
    TClass ItemClass() const noexcept { return itemClass_; }

    // A new item of the item class at the end.
    TCollectionItem* Add();
    // A new item at `index` (0 to Count).
    TCollectionItem* Insert(int index);
    void Clear();
    void Delete(int index);
    TCollectionItem* FindItemID(int id) const;
    int Count() const noexcept { return static_cast<int>(items_.size()); }
    TCollectionItem* Items(int index) const;
    // Copies `value`'s content into the item at `index` (the item's Assign).
    void SetItems(int index, TCollectionItem* value);

    // Nested: the change is announced once at the outermost EndUpdate.
    virtual void BeginUpdate();
    virtual void EndUpdate();
    int UpdateCount() const noexcept { return updateCount_; }

    // Replaces the items by copies of another collection's (each new item Assigns the
    // source's).
    void Assign(TPersistent* source) override;

protected:
    // Called after a change of `item`, or of the whole collection for nullptr (outside
    // BeginUpdate / EndUpdate).
    virtual void Update(TCollectionItem* item);
    void Changed();

private:
    friend class TCollectionItem;
    void insertItem(TCollectionItem* item);
    void removeItem(TCollectionItem* item);
    TCollectionItem* createItem();
    void itemChanged(TCollectionItem* item);

    TClass itemClass_;
    std::vector<TCollectionItem*> items_;
    int nextId_ = 0;
    int updateCount_ = 0;
};

class TOwnedCollection : public TCollection {
    RTL_CLASS(TOwnedCollection, TCollection)

public:
    TOwnedCollection(TPersistent* owner, TClass itemClass) : TCollection(itemClass), owner_(owner) {}
    TPersistent* Owner() const override { return owner_; }

private:
    TPersistent* owner_;
};

}  // namespace rtl
