#include "engine/runtime/values/stack.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/runtime/values/assignment.h"
#include "engine/runtime/values/standard_types.h"
#include "engine/runtime/values/value_readers.h"
#include "engine/runtime/values/values.h"
#include "platform/exceptions.h"
#include "platform/memory_budget.h"

namespace ps {

TPSStack::TPSStack() { SetCapacity(BlockSize); }

TPSStack::~TPSStack() { Clear(); }

TPSVariant* TPSStack::Item(std::int64_t itemNo) const noexcept {
    if (itemNo < 0) itemNo += Count();
    if (itemNo < 0 || itemNo >= Count()) return nullptr;
    return Items(static_cast<std::uint32_t>(itemNo));
}

void TPSStack::Grow(std::uint64_t newLength) {
    const std::uint64_t needed = CapacityFor(newLength);
    if (needed > FMaxCapacity) throw std::bad_alloc();
    // Doubling keeps the cost of all moves linear in the size the stack reaches: every byte
    // is copied and every item rebased a bounded number of times on average.
    const std::uint64_t doubled = std::uint64_t{FCapacity} * 2;
    const std::uint64_t wholeBlocksBelowLimit = FMaxCapacity / BlockSize * BlockSize;
    const std::uint64_t capacity = std::min(std::max(needed, doubled), wholeBlocksBelowLimit);
    SetCapacity(static_cast<std::uint32_t>(capacity));
}

void TPSStack::Shrink() {
    SetCapacity(static_cast<std::uint32_t>(std::max<std::uint64_t>(CapacityFor(std::uint64_t{FLength} * 2), KeptCapacity)));
}

void TPSStack::CompactItems() {
    FRemovals = 0;
    const std::size_t fit = std::max(MinCompactedItems, (FItems.size() + 31) / 32 * 32);
    // Like the buffer, the list gives room back only when it is large and most of it is
    // unused, and keeps room to grow: a deep stack that unwinds then does not copy its list
    // every 512 pops.
    if (FItems.capacity() <= KeptItems || FItems.capacity() / 4 <= fit) return;
    FItems.Cut(fit * 2);
}

void TPSStack::Clear() {
    for (std::uint32_t i = 0; i < Count(); ++i) {
        TPSVariant* item = Items(i);
        if (item->FType && ValueNeedsFinalization(item->FType->FBaseType)) FinalizeValue(item->Data(), item->FType);
    }
    FItems.Release();
    FLength = 0;
    std::free(FDataPtr);
    FDataPtr = nullptr;
    FCapacity = 0;
    FReserved = 0;
}

void TPSStack::SetCapacity(std::uint32_t Value) {
    if (Value < FLength) throw rtl::Exception("Capacity < Length");
    if (FDataPtr && Value <= FReserved) {
        // The block keeps its size and place: pages beyond the new capacity go back to the
        // system lazily (it takes them when it needs memory), so that a recursion that goes
        // deep again reuses them instead of faulting in fresh zeroed pages, and nothing moves.
        if (Value < FCapacity) rtl::ReleasePagesLazily(FDataPtr + Value, FDataPtr + FCapacity);
        FCapacity = Value;
        return;
    }
    // Reallocation keeps the used bytes; a large buffer usually changes size in place or has
    // its pages moved by the system rather than copied. The old address is kept only as a
    // number, to rebase the items by the distance the buffer moved.
    const auto oldStart = reinterpret_cast<std::uintptr_t>(FDataPtr);
    auto* fresh = static_cast<std::uint8_t*>(std::realloc(FDataPtr, Value == 0 ? 1 : Value));
    if (!fresh) throw std::bad_alloc();
    FDataPtr = fresh;
    FCapacity = Value;
    FReserved = Value;
    const std::uintptr_t distance = reinterpret_cast<std::uintptr_t>(fresh) - oldStart;
    if (distance != 0) RebaseItems(oldStart, distance);
}

void TPSStack::RebaseItems(std::uintptr_t oldStart, std::uintptr_t distance) noexcept {
    const auto oldEnd = oldStart + FLength;
    for (std::uint32_t i = 0; i < Count(); ++i) {
        auto* item = reinterpret_cast<TPSVariant*>(reinterpret_cast<std::uintptr_t>(Items(i)) + distance);
        FItems[i] = item;
        // A by-reference item that points at another item of this stack moves along with it.
        if (item->FType && item->FType->FBaseType == tcPointer) {
            PointerValue v = LoadPointer(item->Data());
            const auto target = reinterpret_cast<std::uintptr_t>(v.Target);
            if (target >= oldStart && target < oldEnd) {
                v.Target = reinterpret_cast<void*>(target + distance);
                StorePointer(item->Data(), v);
            }
        }
    }
}

void* TPSStack::MovedAlong(void* p, const std::uint8_t* oldData, std::uint32_t oldLength) const noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto start = reinterpret_cast<std::uintptr_t>(oldData);
    if (at < start || at >= start + oldLength) return p;
    return FDataPtr + (at - start);
}

// ---------------------------------------------------------------------------------------------
// Typed access

TPSVariant* TPSStack::CheckedItem(std::int64_t ItemNo) const {
    TPSVariant* item = Item(ItemNo);
    if (!item) throw rtl::Exception("Out Of Range");
    return item;
}

std::int32_t TPSStack::GetInt(std::int64_t ItemNo) const {
    TPSVariant* item = CheckedItem(ItemNo);
    return ReadInt(item->Data(), item->FType);
}

std::uint32_t TPSStack::GetUInt(std::int64_t ItemNo) const {
    TPSVariant* item = CheckedItem(ItemNo);
    return ReadUInt(item->Data(), item->FType);
}

std::int64_t TPSStack::GetInt64(std::int64_t ItemNo) const {
    TPSVariant* item = CheckedItem(ItemNo);
    return ReadInt64(item->Data(), item->FType);
}

long double TPSStack::GetReal(std::int64_t ItemNo) const {
    TPSVariant* item = CheckedItem(ItemNo);
    return ReadReal(item->Data(), item->FType);
}

rtl::Currency TPSStack::GetCurrency(std::int64_t ItemNo) const {
    TPSVariant* item = CheckedItem(ItemNo);
    return rtl::Currency::FromScaled(ReadCurrency(item->Data(), item->FType));
}

void* TPSStack::GetClass(std::int64_t ItemNo) const {
    TPSVariant* item = CheckedItem(ItemNo);
    return ReadObject(item->Data(), item->FType);
}

rtl::AnsiString TPSStack::GetAnsiString(std::int64_t ItemNo) const {
    TPSVariant* item = CheckedItem(ItemNo);
    return ReadAnsiString(item->Data(), item->FType);
}

rtl::WideString TPSStack::GetWideString(std::int64_t ItemNo) const {
    TPSVariant* item = CheckedItem(ItemNo);
    return ReadWideString(item->Data(), item->FType);
}

rtl::UnicodeString TPSStack::GetUnicodeString(std::int64_t ItemNo) const {
    TPSVariant* item = CheckedItem(ItemNo);
    return ReadUnicodeString(item->Data(), item->FType);
}

void* TPSStack::AssignTarget(std::int64_t ItemNo, const TPSTypeRec*& destType) const {
    TPSVariant* item = CheckedItem(ItemNo);
    void* dest = item->Data();
    destType = item->FType;
    if (destType->FBaseType == tcPointer) {
        const PointerValue target = LoadPointer(dest);
        if (!target.Target || !target.TargetType) RaiseTypeMismatch();
        dest = target.Target;
        destType = target.TargetType;
    }
    return dest;
}

void TPSStack::Assign(std::int64_t ItemNo, const void* src, TPSTypeRec* srcType) {
    const TPSTypeRec* destType = nullptr;
    void* dest = AssignTarget(ItemNo, destType);
    if (AssignValue(dest, destType, src, srcType) != AssignStatus::Ok) RaiseTypeMismatch();
}

void TPSStack::SetInt(std::int64_t ItemNo, std::int32_t Data) { Assign(ItemNo, &Data, StandardType(tcS32)); }

void TPSStack::SetUInt(std::int64_t ItemNo, std::uint32_t Data) { Assign(ItemNo, &Data, StandardType(tcU32)); }

void TPSStack::SetInt64(std::int64_t ItemNo, std::int64_t Data) { Assign(ItemNo, &Data, StandardType(tcS64)); }

void TPSStack::SetReal(std::int64_t ItemNo, long double Data) {
    unsigned char value[ExtendedSize];
    StoreExtended(value, Data);
    Assign(ItemNo, value, StandardType(tcExtended));
}

void TPSStack::SetCurrency(std::int64_t ItemNo, rtl::Currency Data) {
    Assign(ItemNo, &Data.Scaled, StandardType(tcCurrency));
}

void TPSStack::SetClass(std::int64_t ItemNo, void* Data) { Assign(ItemNo, &Data, StandardType(tcClass)); }

void TPSStack::SetAnsiString(std::int64_t ItemNo, const rtl::AnsiString& Data) {
    Assign(ItemNo, &Data, StandardType(tcAnsiString));
}

void TPSStack::SetWideString(std::int64_t ItemNo, const rtl::WideString& Data) {
    Assign(ItemNo, &Data, StandardType(tcWideString));
}

void TPSStack::SetUnicodeString(std::int64_t ItemNo, const rtl::UnicodeString& Data) {
    // The usual case, a string function's result into a UnicodeString, shares the text.
    const TPSTypeRec* destType = nullptr;
    void* dest = AssignTarget(ItemNo, destType);
    if (destType->FBaseType == tcUnicodeString) StoreUnicode(dest, Data);
    else if (AssignValue(dest, destType, &Data, StandardType(tcUnicodeString)) != AssignStatus::Ok) RaiseTypeMismatch();
}

}  // namespace ps
