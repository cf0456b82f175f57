// Components (ownership, names, published Name and Tag, free notifications), TPersistent's
// assign protocol, TBits and the collections.
#include "platform/classes/component.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <memory>
#include <string>
#include <vector>

#include "platform/classes/bits.h"
#include "platform/classes/collection.h"
#include "platform/exceptions.h"

namespace rtl {
namespace {

// A component that records its destruction in a shared log.
class Logged : public TComponent {
public:
    Logged(TComponent* owner, std::vector<std::string>& log, std::string tag)
        : TComponent(owner), log_(log), tag_(std::move(tag)) {}
    // The push runs in the derived destructor's body, which C++ runs before the TComponent base
    // destructor, so a component's tag is logged before anything it owns is freed.
    ~Logged() override { log_.push_back(tag_); }

    // Notifications in the order they arrived, as (operation, component). After an opRemove the
    // pointer may refer to a freed object, so it is only compared by address.
    std::vector<std::pair<TOperation, const TComponent*>> heard;

protected:
    // Calls the base handler first so TComponent's own handling still runs, then records the call.
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        heard.emplace_back(operation, component);
    }

private:
    // A reference to the caller's log: the log must outlive every Logged that writes to it.
    std::vector<std::string>& log_;
    std::string tag_;
};

// The owner directly owns only a and b; a1 is owned by a. That is why ComponentCount is 2 and a1
// is freed while a is being destroyed.
TEST(Component, OwnerFreesItsComponentsLastFirst) {
    std::vector<std::string> log;
    auto* owner = new Logged(nullptr, log, "owner");
    auto* a = new Logged(owner, log, "a");
    auto* b = new Logged(owner, log, "b");
    new Logged(a, log, "a1");
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->Components(0), a);
    EXPECT_EQ(a->Owner(), owner);
    using Heard = std::vector<std::pair<TOperation, const TComponent*>>;
    // Only insertions into the owner's own list reach it, in insertion order. a1's insertion goes
    // to a.
    EXPECT_EQ(owner->heard, (Heard{{opInsert, a}, {opInsert, b}}));
    // Trace: "owner" is logged first, then b (inserted last) is freed, then a, which logs "a" and
    // then frees a1.
    delete owner;
    // Each component's own destructor runs before it frees what it owns, the last one first.
    EXPECT_EQ(log, (std::vector<std::string>{"owner", "b", "a", "a1"}));
}

TEST(Component, AComponentFreedAloneLeavesItsOwner) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    // Deleting an owned component takes it out of its owner's list. b shifts from index 1 to 0.
    delete a;
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0), b);
    EXPECT_EQ(b->ComponentIndex(), 0);
    // Frees every remaining owned component but leaves the owner alive, so the stack object can
    // still be destroyed normally.
    owner.DestroyComponents();
    EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST(Component, NamesAreFoundIgnoringCaseAndMustBeUniqueIdentifiers) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->SetName(u"Button1");
    EXPECT_EQ(owner.FindComponent(u"BUTTON1"), a);
    // b's name is still empty here, yet an empty search finds nothing: an empty name is never
    // matched.
    EXPECT_EQ(owner.FindComponent(u""), nullptr);
    EXPECT_EQ(owner.FindComponent(u"Other"), nullptr);

    // Each name is refused with EComponentError. The duplicate check ignores letter case
    // ("button1" against "Button1"). A leading digit and an embedded blank are refused, while a
    // leading underscore is accepted further down.
    const std::pair<const char16_t*, const char*> refused[] = {
        {u"button1", "A component named button1 already exists"},
        {u"1abc", "'1abc' is not a valid component name"},
        {u"a b", "'a b' is not a valid component name"},
    };
    for (const auto& [name, message] : refused) {
        try {
            b->SetName(name);
            ADD_FAILURE() << "accepted " << UnicodeString(name);
        } catch (const EComponentError& e) {
            EXPECT_EQ(e.Message().str(), message);
        }
    }
    // A refused SetName leaves the old name in place.
    EXPECT_TRUE(b->Name().empty());
    a->SetName(u"BUTTON1");  // renaming itself in another letter case is fine
    b->SetName(u"_x2");
    EXPECT_EQ(owner.FindComponent(u"_X2"), b);
}

TEST(Component, NameAndTagArePublished) {
    TComponent c(nullptr);
    // Property lookup ignores letter case ("name", "TAG"). Writes through the property info land
    // in Name() and Tag(), and reads through it see them.
    const TPropInfo* name = c.ClassType()->FindProperty("name");
    const TPropInfo* tag = c.ClassType()->FindProperty("TAG");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(tag, nullptr);
    name->SetStr(c, u"Edit1");
    tag->SetOrd(c, -42);
    EXPECT_EQ(c.Name().str(), u"Edit1");
    EXPECT_EQ(c.Tag(), -42);
    EXPECT_EQ(tag->GetOrd(c), -42);
    EXPECT_EQ(name->GetStr(c).str(), u"Edit1");
    // Subclasses see them too, and the class can be built by reference with its owner.
    std::unique_ptr<TComponent> owner(new TComponent(nullptr));
    // Building by class reference passes the argument as the owner. made is not deleted here
    // because owner frees it when the unique_ptr deletes owner.
    TObject* made = TComponent::StaticClass()->Create(owner.get());
    EXPECT_EQ(owner->Components(0), made);
    TObject notAComponent;
    // A TObject that is not a TComponent cannot be an owner, so the cast inside Create raises
    // EInvalidCast.
    EXPECT_THROW(TComponent::StaticClass()->Create(&notAComponent), EInvalidCast);
}

TEST(Component, IndexesAndInsertion) {
    TComponent owner(nullptr), other(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    auto* c = new TComponent(&owner);
    // Trace: a,b,c becomes c,a,b. Then moving a to 99 clamps to the last index 2, giving c,b,a, so
    // b sits at 1.
    c->SetComponentIndex(0);
    EXPECT_EQ(owner.Components(0), c);
    a->SetComponentIndex(99);  // clamped to the end
    EXPECT_EQ(owner.Components(2), a);
    EXPECT_EQ(b->ComponentIndex(), 1);
    try {
        // With 3 components, index 3 is past the end, and the error names the index.
        owner.Components(3);
        FAIL() << "read past the components";
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message().str(), "List index out of bounds (3)");
    }
    // Inserting into another owner first takes b out of its current owner's list.
    other.InsertComponent(b);  // moves it
    EXPECT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(b->Owner(), &other);
    // Refused because b would own its own owner, or itself.
    EXPECT_THROW(b->InsertComponent(&other), EComponentError);  // its own owner
    EXPECT_THROW(b->InsertComponent(b), EComponentError);
    // After removal b has no owner, so nothing frees it and it must be deleted by hand.
    other.RemoveComponent(b);
    EXPECT_EQ(b->Owner(), nullptr);
    delete b;
    EXPECT_EQ(TComponent(nullptr).ComponentIndex(), -1);
}

TEST(Component, FreeNotificationTellsThePartner) {
    std::vector<std::string> log;
    // log is declared first, so it outlives watcher, whose destructor still writes to it.
    Logged watcher(nullptr, log, "watcher");
    auto* watched = new Logged(nullptr, log, "watched");
    // Links watcher and watched so that freeing watched sends watcher an opRemove naming it.
    watcher.FreeNotification(watched);
    EXPECT_TRUE(watcher.HasState(csFreeNotification));
    // The address is kept as a number: a pointer must not be used once its object is freed.
    const auto gone = reinterpret_cast<std::uintptr_t>(static_cast<const TComponent*>(watched));
    delete watched;
    ASSERT_EQ(watcher.heard.size(), 1u);
    EXPECT_EQ(watcher.heard[0].first, opRemove);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(watcher.heard[0].second), gone);
    // Once gone, nothing more arrives (the partner forgot it).
    auto* second = new Logged(nullptr, log, "second");
    watcher.FreeNotification(second);
    // Undoes the link before second is freed, so deleting it sends nothing and heard keeps its
    // single entry.
    watcher.RemoveFreeNotification(second);
    delete second;
    EXPECT_EQ(watcher.heard.size(), 1u);
}

TEST(Component, StateFlagsAndDesignInfo) {
    TComponent c(nullptr);
    EXPECT_EQ(c.ComponentState(), 0);
    c.Destroying();
    EXPECT_TRUE(c.HasState(csDestroying));
    // ComponentState is a bit set with one bit per flag position, so a lone csDestroying flag
    // reads as 1 << csDestroying.
    EXPECT_EQ(c.ComponentState(), 1u << csDestroying);
    c.SetDesignInfo(0x10002);
    EXPECT_EQ(c.DesignInfo(), 0x10002);
}

// ---- TPersistent ----

class Point : public TPersistent {
public:
    int x = 0;
    // Copies only from another Point. Any other source goes to TPersistent::Assign, which raises
    // EConvertError naming both classes.
    void Assign(TPersistent* source) override {
        if (auto* p = dynamic_cast<Point*>(source)) {
            x = p->x;
            return;
        }
        TPersistent::Assign(source);
    }
    // The class info is a function-local static, so every call returns the same address. Its name
    // "TPoint" is what the assign error messages show.
    static TClass StaticClass() {
        static const TClassInfo info = TClassInfo("TPoint", TPersistent::StaticClass());
        return &info;
    }
    // Without this override, errors would report the base class's name instead of TPoint.
    TClass ClassType() const override { return StaticClass(); }
};

TEST(Persistent, AssignCopiesWhatItKnowsAndRefusesTheRest) {
    Point a, b;
    b.x = 7;
    a.Assign(&b);
    EXPECT_EQ(a.x, 7);
    TComponent c(nullptr);
    try {
        a.Assign(&c);
        FAIL() << "assigned a component to a point";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message().str(), "Cannot assign a TComponent to a TPoint");
    }
    try {
        // The refusal also holds the other way: a TComponent does not know how to take a Point.
        c.Assign(&a);
        FAIL() << "assigned a point to a component";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message().str(), "Cannot assign a TPoint to a TComponent");
    }
}

// ---- TBits ----

TEST(Bits, SizeBitsAndOpenBit) {
    TBits bits;
    // OpenBit is the index of the first false bit. With no bits it returns 0, which equals Size.
    EXPECT_EQ(bits.OpenBit(), 0);
    bits.SetSize(10);
    EXPECT_EQ(bits.Size(), 10);
    bits.SetBits(0, true);
    bits.SetBits(1, true);
    EXPECT_EQ(bits.OpenBit(), 2);
    // Writing past the end grows the size to index + 1: 20 gives 21.
    bits.SetBits(20, true);  // writing beyond the size grows it
    EXPECT_EQ(bits.Size(), 21);
    EXPECT_TRUE(bits.Bits(20));
    EXPECT_FALSE(bits.Bits(19));
    for (int i = 0; i < 21; ++i) bits.SetBits(i, true);
    EXPECT_EQ(bits.OpenBit(), 21);  // all set: Size
    bits.SetSize(5);
    EXPECT_EQ(bits.Size(), 5);
    // Shrinking to 5 drops bits 5..20, so growing back to 8 yields false for bits 5..7 even though
    // they were set before.
    bits.SetSize(8);
    EXPECT_FALSE(bits.Bits(7));  // regrown bits are false
}

TEST(Bits, IndexesOutOfRangeRaise) {
    TBits bits;
    bits.SetSize(3);
    // Each call raises EBitsError with the same text. Setting bit 0x7FFFFFFF would need a size of
    // index + 1, which no longer fits in an int, so it is refused rather than grown.
    for (const auto& action : std::vector<std::function<void()>>{
             [&] { bits.Bits(3); }, [&] { bits.Bits(-1); }, [&] { bits.SetBits(-1, true); },
             [&] { bits.SetSize(-2); }, [&] { bits.SetBits(0x7FFFFFFF, true); }}) {
        try {
            action();
            ADD_FAILURE() << "no error";
        } catch (const EBitsError& e) {
            EXPECT_EQ(e.Message().str(), "Bits index out of range");
        }
    }
    // The failed calls left the size as it was.
    EXPECT_EQ(bits.Size(), 3);
}

// ---- Collections ----

class NamedItem : public TCollectionItem {
    RTL_CLASS(NamedItem, TCollectionItem)

public:
    explicit NamedItem(TCollection* collection) : TCollectionItem(collection) {}
    UnicodeString label;
    // Copies the label only from another NamedItem. Any other source falls to
    // TCollectionItem::Assign, which raises EConvertError when a plain item is given.
    void Assign(TPersistent* source) override {
        if (auto* other = dynamic_cast<NamedItem*>(source)) {
            label = other->label;
            return;
        }
        TCollectionItem::Assign(source);
    }
};

// Creates registers the factory the collection uses to build its items. That is why Add returns a
// NamedItem whose ClassName is "TNamedItem". CheckedCast requires the argument to be a
// TCollection.
TClass NamedItem::StaticClass() {
    static const TClassInfo info =
        TClassInfo("TNamedItem", TCollectionItem::StaticClass()).Creates([](TObject* c) -> TObject* {
            return new NamedItem(CheckedCast<TCollection>(c));
        });
    return &info;
}

class CountingCollection : public TCollection {
public:
    CountingCollection() : TCollection(NamedItem::StaticClass()) {}
    // Every item passed to Update, in order. A nullptr entry stands for an update of the whole
    // collection.
    std::vector<const TCollectionItem*> updates;

protected:
    // Replaces the base Update entirely, so only recording happens here.
    void Update(TCollectionItem* item) override { updates.push_back(item); }
};

TEST(Collection, AddInsertDeleteAndIds) {
    TCollection collection(NamedItem::StaticClass());
    TCollectionItem* first = collection.Add();
    TCollectionItem* second = collection.Add();
    EXPECT_EQ(first->ClassName().str(), "TNamedItem");
    EXPECT_EQ(first->DisplayName().str(), u"TNamedItem");
    // IDs come from a per-collection counter: 0 and 1 for the two adds, then 2 for the insert.
    EXPECT_EQ(first->ID(), 0);
    EXPECT_EQ(second->ID(), 1);
    TCollectionItem* front = collection.Insert(0);
    EXPECT_EQ(front->Index(), 0);
    EXPECT_EQ(front->ID(), 2);
    EXPECT_EQ(collection.Items(1), first);
    EXPECT_EQ(collection.FindItemID(1), second);
    EXPECT_EQ(collection.FindItemID(9), nullptr);
    // Items are front, first, second, so index 1 removes first, whose ID was 0.
    collection.Delete(1);
    EXPECT_EQ(collection.Count(), 2);
    EXPECT_EQ(collection.FindItemID(0), nullptr);
    // The counter had reached 3 and does not go back to the freed ID 0.
    EXPECT_EQ(collection.Add()->ID(), 3);  // IDs are never reused

    // Each index is outside the 3 items (Insert allows at most Count), so each raises EListError
    // naming the index and the count stays 3.
    for (const auto& action : std::vector<std::function<void()>>{
             [&] { collection.Items(3); }, [&] { collection.Delete(-1); }, [&] { collection.Insert(5); },
             [&] { front->SetIndex(3); }}) {
        try {
            action();
            ADD_FAILURE() << "no error";
        } catch (const EListError& e) {
            EXPECT_NE(e.Message().view().find("List index out of bounds ("), std::string_view::npos);
        }
    }
    EXPECT_EQ(collection.Count(), 3);
    collection.Clear();
    EXPECT_EQ(collection.Count(), 0);
}

TEST(Collection, ItemsMoveBetweenCollectionsAndLeaveWhenFreed) {
    TCollection a(TCollectionItem::StaticClass());
    TOwnedCollection b(&a, TCollectionItem::StaticClass());
    EXPECT_EQ(b.Owner(), &a);
    EXPECT_EQ(a.Owner(), nullptr);
    TCollectionItem* item = a.Add();
    a.Add();
    b.Add();
    // Moving appends the item to b at index 1 and gives it b's next ID, 1, since b already issued
    // 0.
    item->SetCollection(&b);
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(b.Count(), 2);
    EXPECT_EQ(item->Collection(), &b);
    EXPECT_EQ(item->Index(), 1);
    EXPECT_EQ(item->ID(), 1);  // a new ID in the new collection
    item->SetIndex(0);
    EXPECT_EQ(b.Items(0), item);
    // Deleting an item removes it from its collection.
    delete item;
    EXPECT_EQ(b.Count(), 1);
    // An item made with no collection has index -1 until it joins one.
    auto* loose = new TCollectionItem(nullptr);
    EXPECT_EQ(loose->Index(), -1);
    loose->SetCollection(&a);
    EXPECT_EQ(a.Count(), 2);  // freed with the collection
}

// Both collections make NamedItems, so the labels can be copied between them.
TEST(Collection, AssignCopiesItemsAndUpdatesAreAnnouncedOnce) {
    CountingCollection source;
    static_cast<NamedItem*>(source.Add())->label = u"one";
    static_cast<NamedItem*>(source.Add())->label = u"two";
    CountingCollection target;
    target.Add();
    // Discards the Update recorded by the Add, so only what Assign announces is checked.
    target.updates.clear();
    target.Assign(&source);
    ASSERT_EQ(target.Count(), 2);
    EXPECT_EQ(static_cast<NamedItem*>(target.Items(1))->label.str(), u"two");
    // Assign replaced the old item with copies of both source items and announced one
    // whole-collection Update (nullptr), not one per item.
    EXPECT_EQ(target.updates, (std::vector<const TCollectionItem*>{nullptr}));

    target.updates.clear();
    target.Items(0)->SetDisplayName(u"x");
    EXPECT_EQ(target.updates, (std::vector<const TCollectionItem*>{target.Items(0)}));
    // SetItems copies the source item's contents through Assign; the item object at index 0 stays.
    target.SetItems(0, source.Items(1));
    EXPECT_EQ(static_cast<NamedItem*>(target.Items(0))->label.str(), u"two");

    TCollection plain(TCollectionItem::StaticClass());
    plain.Add();
    // A NamedItem cannot take its contents from a plain TCollectionItem.
    EXPECT_THROW(target.SetItems(0, plain.Items(0)), EConvertError);  // a plain item cannot be copied
    // The item class must descend from TCollectionItem, so a TComponent class is refused with
    // EInvalidCast.
    EXPECT_THROW(TCollection{TComponent::StaticClass()}, EInvalidCast);
}

}  // namespace
}  // namespace rtl
