// TPSStack: the one container in which the executor keeps values - global variables, the
// call stack, constant temporaries and attribute values. Items are value cells (a type record
// reference followed by the value) laid out one after the other in one contiguous buffer of
// whole 4096-byte blocks. The buffer doubles when it runs full and, above 1 MiB, halves once
// three quarters of it stand free, so a stack that grows to n bytes and back costs time linear
// in n however deep it gets; the pages a smaller capacity no longer covers go back to the
// system lazily while the block keeps its place. An ordered list holds the address of every
// item and is cut after 512 removals when most of its room is unused, in the same way. Pushing and
// popping do not allocate per item; only values that own memory do.
#pragma once

#include <cstdint>

#include "engine/runtime/values/item_list.h"
#include "engine/runtime/values/number_variants.h"
#include "engine/runtime/values/type_records.h"
#include "engine/runtime/values/value_layout.h"
#include "engine/runtime/values/values.h"
#include "platform/ansi_string.h"
#include "platform/currency.h"
#include "platform/unicode_string.h"
#include "platform/wide_string.h"

namespace ps {

class TPSStack {
public:
    static constexpr std::uint32_t BlockSize = 4096;
    // A buffer this large or smaller is never given back by pops: a stack keeps what a
    // recursion of moderate depth needs, so repeating it does not allocate and free (and fault
    // in fresh pages) on every pass.
    static constexpr std::uint32_t KeptCapacity = 1u << 20;
    // The default for MaxCapacity: a buffer never grows beyond this; a push that would need
    // more raises std::bad_alloc.
    static constexpr std::uint32_t DefaultMaxCapacity = 0x7FFFF000u;

    TPSStack();
    ~TPSStack();
    TPSStack(const TPSStack&) = delete;
    TPSStack& operator=(const TPSStack&) = delete;

    std::uint32_t Count() const noexcept { return static_cast<std::uint32_t>(FItems.size()); }
    // The item's address, or nullptr when the index is not below the count.
    TPSVariant* Items(std::uint32_t index) const noexcept { return index < FItems.size() ? FItems[index] : nullptr; }
    // The item's address; the index must be below the count.
    TPSVariant* ItemAt(std::uint32_t index) const noexcept { return FItems[index]; }
    // An item number that may be negative (-1 is the top item); nullptr when out of range.
    TPSVariant* Item(std::int64_t itemNo) const noexcept;

    // Reserves TotalSize bytes (rounded up to the item alignment) at the end of the buffer and
    // appends the item; returns its address. The type word is left for the caller.
    TPSVariant* Push(std::uint32_t TotalSize);
    // Pushes an initialized item of the type.
    TPSVariant* PushType(TPSTypeRec* aType);
    // Removes the top item (finalizing its value); nothing happens on an empty stack.
    void Pop();
    // Removes the top item, which the caller knows to own nothing (a frame's return address).
    void PopUnowned() noexcept;
    // Pops until Count() is `count`.
    void PopTo(std::uint32_t count);
    // Finalizes every item, empties the list and releases the buffer.
    void Clear();
    // Makes the capacity Value bytes: beyond the block's size the items move into a block of
    // that size; within it the block stays and the pages beyond the capacity go back to the
    // system lazily. Below the used length raises "Capacity < Length".
    void SetCapacity(std::uint32_t Value);

    // After a push moved the buffer, a pointer that pointed into the used part of the old
    // buffer (given as it was before the push) is moved along; any other pointer is kept.
    void* Rebased(void* p, const std::uint8_t* oldData, std::uint32_t oldLength) const noexcept {
        return oldData == FDataPtr ? p : MovedAlong(p, oldData, oldLength);
    }

    std::uint32_t MaxCapacity() const noexcept { return FMaxCapacity; }
    void SetMaxCapacity(std::uint32_t bytes) noexcept { FMaxCapacity = bytes; }

    // ---- Typed access by item number (negative numbers count from the top) ----
    // Readers convert with the executor's value readers; writers with its assignment rules.
    // An item that cannot give or take the requested kind raises "Type Mismatch".
    std::int32_t GetInt(std::int64_t ItemNo) const;
    std::uint32_t GetUInt(std::int64_t ItemNo) const;
    std::int64_t GetInt64(std::int64_t ItemNo) const;
    long double GetReal(std::int64_t ItemNo) const;
    rtl::Currency GetCurrency(std::int64_t ItemNo) const;
    bool GetBool(std::int64_t ItemNo) const { return GetUInt(ItemNo) != 0; }
    void* GetClass(std::int64_t ItemNo) const;
    rtl::UnicodeString GetString(std::int64_t ItemNo) const { return GetUnicodeString(ItemNo); }
    rtl::AnsiString GetAnsiString(std::int64_t ItemNo) const;
    rtl::WideString GetWideString(std::int64_t ItemNo) const;
    rtl::UnicodeString GetUnicodeString(std::int64_t ItemNo) const;

    void SetInt(std::int64_t ItemNo, std::int32_t Data);
    void SetUInt(std::int64_t ItemNo, std::uint32_t Data);
    void SetInt64(std::int64_t ItemNo, std::int64_t Data);
    void SetReal(std::int64_t ItemNo, long double Data);
    void SetCurrency(std::int64_t ItemNo, rtl::Currency Data);
    void SetBool(std::int64_t ItemNo, bool Data) { SetUInt(ItemNo, Data ? 1 : 0); }
    void SetClass(std::int64_t ItemNo, void* Data);
    void SetString(std::int64_t ItemNo, const rtl::UnicodeString& Data) { SetUnicodeString(ItemNo, Data); }
    void SetAnsiString(std::int64_t ItemNo, const rtl::AnsiString& Data);
    void SetWideString(std::int64_t ItemNo, const rtl::WideString& Data);
    void SetUnicodeString(std::int64_t ItemNo, const rtl::UnicodeString& Data);

    std::uint8_t* FDataPtr = nullptr;
    std::uint32_t FCapacity = 0;
    std::uint32_t FLength = 0;

private:
    // The smallest whole number of blocks that is greater than the used length.
    static std::uint64_t CapacityFor(std::uint64_t length) noexcept {
        return (length / BlockSize + 1) * BlockSize;
    }
    // Whether a pop that left the used length at FLength should give room back: the buffer is
    // larger than KeptCapacity and more than three quarters of it stand free.
    bool ShouldShrink() const noexcept { return FCapacity > KeptCapacity && FLength < FCapacity / 4; }
    // Gives room back after a pop: the buffer keeps twice the used length (at least
    // KeptCapacity), so the next change of capacity needs the stack to double or halve again.
    void Shrink();
    // After the buffer moved from oldStart by distance bytes: every item address, and every
    // by-reference item's target inside the used part, moves along.
    void RebaseItems(std::uintptr_t oldStart, std::uintptr_t distance) noexcept;
    TPSVariant* CheckedItem(std::int64_t ItemNo) const;
    void* MovedAlong(void* p, const std::uint8_t* oldData, std::uint32_t oldLength) const noexcept;
    // The cell a value assigned to item ItemNo goes to (through a by-reference item) and its type.
    void* AssignTarget(std::int64_t ItemNo, const TPSTypeRec*& destType) const;
    // Stores a value of the given source type into the item with the assignment rules.
    void Assign(std::int64_t ItemNo, const void* src, TPSTypeRec* srcType);
    // Makes room for a used length beyond the capacity: at least doubles the buffer, never
    // beyond MaxCapacity (raises std::bad_alloc when the length does not fit under it).
    void Grow(std::uint64_t newLength);
    // After a pop from a large stack: the list is compacted on every 513th such pop, and the
    // buffer shrinks when most of it stands free.
    void GiveBackRoom();
    // When the address list has room for more than KeptItems and less than a quarter of it is
    // in use, the list is cut to twice what it holds.
    void CompactItems();

    static constexpr std::uint32_t RemovalsBeforeCompaction = 512;
    static constexpr std::size_t MinCompactedItems = 64;
    static constexpr std::size_t KeptItems = KeptCapacity / sizeof(TPSVariant*);

    ItemList FItems;
    // The bytes the buffer's block really holds: a capacity that shrinks keeps the block (see
    // SetCapacity), so it may be more than FCapacity.
    std::uint32_t FReserved = 0;
    std::uint32_t FRemovals = 0;
    std::uint32_t FMaxCapacity = DefaultMaxCapacity;
};

// ---- The push and pop paths, inline: they run for every constant and every call ----

inline TPSVariant* TPSStack::Push(std::uint32_t TotalSize) {
    const std::uint64_t newLength = std::uint64_t{FLength} + AlignToStackItem(TotalSize);
    if (newLength > FCapacity) Grow(newLength);
    auto* item = reinterpret_cast<TPSVariant*>(FDataPtr + FLength);
    item->FType = nullptr;
    FItems.push_back(item);
    FLength = static_cast<std::uint32_t>(newLength);
    return item;
}

inline TPSVariant* TPSStack::PushType(TPSTypeRec* aType) {
    TPSVariant* item = Push(CellHeaderSize + aType->FRealSize);
    item->FType = aType;
    InitializeValue(item->Data(), aType);
    return item;
}

// A by-reference item that owns nothing: popping it has nothing to release.
inline bool IsUnownedPointer(const TPSVariant* item) noexcept {
    return item->FType->FBaseType == tcPointer && LoadPointer(item->Data()).Owned == 0;
}

// A Variant item that owns nothing (a number, empty): popping it has nothing to release.
inline bool IsPlainVariantItem(TPSVariant* item) noexcept {
    return item->FType->FBaseType == tcVariant && PlainVariantAt(item->Data());
}

inline void TPSStack::Pop() {
    if (FItems.empty()) return;
    TPSVariant* item = FItems.back();
    FItems.pop_back();
    FLength = static_cast<std::uint32_t>(reinterpret_cast<std::uint8_t*>(item) - FDataPtr);
    if (item->FType && ValueNeedsFinalization(item->FType->FBaseType) && !IsUnownedPointer(item) &&
        !IsPlainVariantItem(item)) {
        FinalizeValue(item->Data(), item->FType);
    }
    // Only a large buffer or list may give room back: a stack of moderate depth decides that
    // with two comparisons per pop.
    if (FCapacity > KeptCapacity || FItems.capacity() > KeptItems) [[unlikely]] GiveBackRoom();
}

inline void TPSStack::PopUnowned() noexcept {
    TPSVariant* item = FItems.back();
    FItems.pop_back();
    FLength = static_cast<std::uint32_t>(reinterpret_cast<std::uint8_t*>(item) - FDataPtr);
    if (FCapacity > KeptCapacity || FItems.capacity() > KeptItems) [[unlikely]] GiveBackRoom();
}

inline void TPSStack::GiveBackRoom() {
    if (FItems.capacity() > KeptItems && ++FRemovals > RemovalsBeforeCompaction) CompactItems();
    if (ShouldShrink()) Shrink();
}

inline void TPSStack::PopTo(std::uint32_t count) {
    while (FItems.size() > count) Pop();
}

}  // namespace ps
