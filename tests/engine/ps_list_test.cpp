/*
 * Exercises the pointer list and the string list through their public calls only: each test builds
 * a fresh list, changes it with Add, AddBlock, Delete, Remove, SetItem or Clear, and then checks
 * Count, Capacity and the items read back. The capacity tests depend on the exact sequence of
 * changes. The list counts every add and delete, and on the 513th change since construction, the
 * last Clear or the last compaction, it compacts its storage to the item count rounded up to a
 * multiple of 32, never below 64. The helpers give each item a distinct fake address derived from
 * an index, so an expected item can be rebuilt from its position.
 */
#include "engine/common/ps_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using ps::TPSList;
using ps::TPSStringList;

// Distinct fake pointers; the list never dereferences what it holds.
void* Item(std::uintptr_t n) { return reinterpret_cast<void*>(n * 16 + 16); }

// Copies the list into a vector so a whole content check fits in one EXPECT_EQ, and a mismatch
// prints every item.
std::vector<void*> Items(const TPSList& list) {
    std::vector<void*> items;
    for (std::uint32_t i = 0; i < list.Count(); ++i) items.push_back(list.GetItem(i));
    return items;
}

void AddItems(TPSList& list, std::uint32_t count) {
    // Passing the current Count as the index makes the item stored at position i equal Item(i),
    // which the loops in the tests rely on when they compare GetItem(i) with Item(i).
    for (std::uint32_t i = 0; i < count; ++i) list.Add(Item(list.Count()));
}

void DeleteLastItems(TPSList& list, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) list.DeleteLast();
}

// `pairs` times an add followed by a delete: 2 * pairs changes, count unchanged.
void Churn(TPSList& list, std::uint32_t pairs) {
    for (std::uint32_t i = 0; i < pairs; ++i) {
        // The added item is deleted at once, so count and contents are as before while the change
        // counter advances by two.
        list.Add(Item(999));
        list.DeleteLast();
    }
}

// Growth is in fixed steps of 32 slots. 16 items fit the initial 16 slots, the 17th grows them to
// 48, and 49 items need one more step, to 80.
TEST(PSListTest, GrowsFrom16By32Slots) {
    TPSList list;
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Capacity(), 16u);
    AddItems(list, 16);
    EXPECT_EQ(list.Capacity(), 16u);
    AddItems(list, 1);
    EXPECT_EQ(list.Capacity(), 48u);
    AddItems(list, 32);
    EXPECT_EQ(list.Count(), 49u);
    EXPECT_EQ(list.Capacity(), 80u);
    for (std::uint32_t i = 0; i < list.Count(); ++i) ASSERT_EQ(list.GetItem(i), Item(i));
}

// Add returns the new item's index. AddBlock of 20 items onto 2 makes 22, which exceeds 16 slots,
// and the capacity grows by a single step to 48.
TEST(PSListTest, AddReturnsIndexAndAddBlockAppendsInOrder) {
    TPSList list;
    EXPECT_EQ(list.Add(Item(0)), 0u);
    EXPECT_EQ(list.Add(Item(1)), 1u);
    std::vector<void*> block;
    for (std::uintptr_t i = 2; i < 22; ++i) block.push_back(Item(i));
    list.AddBlock(block.data(), static_cast<std::uint32_t>(block.size()));
    ASSERT_EQ(list.Count(), 22u);
    EXPECT_EQ(list.Capacity(), 48u);
    for (std::uint32_t i = 0; i < 22; ++i) EXPECT_EQ(list.GetItem(i), Item(i));
    EXPECT_EQ(list.Add(Item(22)), 22u);
}

// Indexes are unsigned, so UINT32_MAX is only a far out-of-range index. Reads there give nullptr,
// and writes neither store nor extend the list.
TEST(PSListTest, IndexAtOrPastCountReadsNothingAndIgnoresWrites) {
    TPSList list;
    AddItems(list, 3);
    EXPECT_EQ(list.GetItem(3), nullptr);
    EXPECT_EQ(list.GetItem(100), nullptr);
    EXPECT_EQ(list.GetItem(UINT32_MAX), nullptr);
    list.SetItem(3, Item(7));
    list.SetItem(UINT32_MAX, Item(7));
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.GetItem(3), nullptr);
    list.SetItem(1, Item(7));
    EXPECT_EQ(Items(list), (std::vector<void*>{Item(0), Item(7), Item(2)}));
}

TEST(PSListTest, DeleteMovesLaterItemsDown) {
    TPSList list;
    AddItems(list, 5);
    list.Delete(1);
    EXPECT_EQ(Items(list), (std::vector<void*>{Item(0), Item(2), Item(3), Item(4)}));
    list.Delete(4);  // past the end: ignored
    list.DeleteLast();
    EXPECT_EQ(Items(list), (std::vector<void*>{Item(0), Item(2), Item(3)}));
    list.Delete(0);
    EXPECT_EQ(Items(list), (std::vector<void*>{Item(2), Item(3)}));
    DeleteLastItems(list, 3);  // the last call finds the list empty
    EXPECT_EQ(list.Count(), 0u);
}

// The list holds Item(1) at 0 and 2. IndexOf scans from the end and finds 2, while Remove drops
// the first occurrence at 0. nullptr is an ordinary storable item, and a missing item gives -1 or
// no change.
TEST(PSListTest, RemoveTakesFirstOccurrenceAndIndexOfSearchesFromTheEnd) {
    TPSList list;
    list.Add(Item(1));
    list.Add(Item(2));
    list.Add(Item(1));
    list.Add(nullptr);
    EXPECT_EQ(list.IndexOf(Item(1)), 2);
    EXPECT_EQ(list.IndexOf(nullptr), 3);
    EXPECT_EQ(list.IndexOf(Item(9)), -1);

    list.Remove(Item(1));
    EXPECT_EQ(Items(list), (std::vector<void*>{Item(2), Item(1), nullptr}));
    list.Remove(Item(9));
    EXPECT_EQ(list.Count(), 3u);
}

// 40 items grew the storage to 48 slots. Clear goes back to the initial 16, and indexes restart at
// 0.
TEST(PSListTest, ClearReturnsToInitialStorage) {
    TPSList list;
    AddItems(list, 40);
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Capacity(), 16u);
    EXPECT_EQ(list.GetItem(0), nullptr);
    EXPECT_EQ(list.Add(Item(5)), 0u);
    EXPECT_EQ(list.GetItem(0), Item(5));
}

TEST(PSListTest, ClearRestartsTheChangeCount) {
    TPSList list;
    AddItems(list, 300);
    list.Clear();
    AddItems(list, 213);  // 513 changes in all, but only 213 since the clear
    // 213 adds from 16 slots need 16 + 32 * 7 = 240. A compaction would have given 213 rounded up
    // to 224, so none happened.
    EXPECT_EQ(list.Capacity(), 240u);  // grown step by step, not compacted to 224
}

TEST(PSListTest, CompactsToItemCountRoundedUpOnThe513thChange) {
    TPSList list;
    AddItems(list, 300);  // 300 changes
    // 300 items need 16 + 32 * 9 = 304 slots.
    EXPECT_EQ(list.Capacity(), 304u);
    DeleteLastItems(list, 212);  // 512 changes: not yet
    EXPECT_EQ(list.Count(), 88u);
    EXPECT_EQ(list.Capacity(), 304u);
    list.DeleteLast();  // the 513th change
    EXPECT_EQ(list.Count(), 87u);
    // 87 items rounded up to a multiple of 32 is 96. The contents keep their order.
    EXPECT_EQ(list.Capacity(), 96u);
    for (std::uint32_t i = 0; i < list.Count(); ++i) ASSERT_EQ(list.GetItem(i), Item(i));
}

TEST(PSListTest, CompactionNeverGoesBelow64EvenFromTheInitial16) {
    TPSList list;
    Churn(list, 256);  // 512 changes
    EXPECT_EQ(list.Capacity(), 16u);
    // 256 pairs are 512 changes with at most one item, so 16 slots always suffice. The 513th
    // change leaves 1 item, which rounds up to 32 and is then raised to the minimum of 64.
    list.Add(Item(1));  // the 513th change, one item: 32 is raised to 64
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Capacity(), 64u);
    EXPECT_EQ(list.GetItem(0), Item(1));
}

TEST(PSListTest, ChangeCounterRestartsAfterCompaction) {
    TPSList list;
    AddItems(list, 300);
    // 300 adds plus 213 deletes is the same 513-change trace as above, ending at 87 items in 96
    // slots.
    DeleteLastItems(list, 213);  // compacted to 96 with 87 items
    ASSERT_EQ(list.Capacity(), 96u);
    // 287 items exceed 96 slots, and 96 + 32 * 6 = 288.
    AddItems(list, 200);         // 200 changes, 287 items
    EXPECT_EQ(list.Capacity(), 288u);
    DeleteLastItems(list, 223);  // 423 changes, 64 items
    Churn(list, 44);             // 511 changes
    list.Add(Item(64));          // 512 changes
    EXPECT_EQ(list.Capacity(), 288u);
    list.DeleteLast();  // the 513th change since the last compaction
    EXPECT_EQ(list.Count(), 64u);
    EXPECT_EQ(list.Capacity(), 64u);  // a multiple of 32 is not rounded further
}

// The fake-pointer tests cannot show that items are never freed. Real stack addresses make any
// free or delete of them visible to a memory checker.
TEST(PSListTest, NeverOwnsItsItems) {
    // A list of addresses of stack objects: destroying the list must not touch them
    // (AddressSanitizer reports any attempt to free them).
    int a = 1;
    int b = 2;
    {
        TPSList list;
        list.Add(&a);
        list.Add(&b);
        list.Remove(&a);
        list.Clear();
    }
    EXPECT_EQ(a + b, 3);
}

// An empty string is stored as an item like any other. Reads past the end, even after Clear,
// return an empty string rather than failing.
TEST(PSStringListTest, AddReadWriteDelete) {
    TPSStringList list;
    EXPECT_EQ(list.Add("one"), 0u);
    EXPECT_EQ(list.Add(""), 1u);
    EXPECT_EQ(list.Add("three"), 2u);
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.GetItem(0), "one");
    EXPECT_TRUE(list.GetItem(1).empty());
    EXPECT_EQ(list.GetItem(2), "three");

    list.SetItem(1, "two");
    EXPECT_EQ(list.GetItem(1), "two");
    list.Delete(0);
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.GetItem(0), "two");
    EXPECT_EQ(list.GetItem(1), "three");
    list.Delete(5);  // past the end: ignored
    EXPECT_EQ(list.Count(), 2u);
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_TRUE(list.GetItem(0).empty());
}

TEST(PSStringListTest, IndexPastTheEndReadsEmptyAndIgnoresWrites) {
    TPSStringList list;
    list.Add("a");
    EXPECT_TRUE(list.GetItem(1).empty());
    EXPECT_TRUE(list.GetItem(UINT32_MAX).empty());
    list.SetItem(1, "b");
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_TRUE(list.GetItem(1).empty());
}

// text holds one reference itself, and each list slot holding it adds one. Delete, overwrite and
// destruction each give one back.
TEST(PSStringListTest, OwnsItsReferences) {
    rtl::AnsiString text("shared text");
    {
        TPSStringList list;
        list.Add(text);
        list.Add(text);
        EXPECT_EQ(text.refCount(), 3);
        list.Delete(0);
        EXPECT_EQ(text.refCount(), 2);
        list.SetItem(0, "other");
        EXPECT_EQ(text.refCount(), 1);
        list.SetItem(0, text);
        list.Add(text);
        EXPECT_EQ(text.refCount(), 3);

        // Writing through another holder leaves the list's copy alone.
        rtl::AnsiString written("abc");
        list.Add(written);
        written.unique()[0] = 'X';
        EXPECT_EQ(list.GetItem(2), "abc");
    }
    EXPECT_EQ(text.refCount(), 1);  // the list released its references when destroyed
}

// The value written comes from the very slot being overwritten, so releasing the old value before
// taking the new one must not lose it.
TEST(PSStringListTest, SetItemToItsOwnValueKeepsIt) {
    TPSStringList list;
    list.Add("self");
    list.SetItem(0, list.GetItem(0));
    EXPECT_EQ(list.GetItem(0), "self");
}

}  // namespace
