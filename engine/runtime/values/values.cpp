/*
 * Finalizes, copies and heap-allocates script values according to their type records, switching on
 * the base type and recursing through record fields and static array elements. Strings, Variants,
 * interfaces and dynamic arrays are released or shared through their reference counts, while
 * by-reference items free or duplicate a target only when an Owned word is nonzero. Heap values
 * and cells come from the memory budget and are set up by InitializeValue.
 */
#include "engine/runtime/values/values.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/interfaces.h"
#include "platform/memory_budget.h"

namespace ps {

namespace {

void ReleaseInterface(void* p) noexcept {
    if (auto* intf = static_cast<rtl::IUnknown*>(LoadRef(p))) {
        // The slot is cleared before Release so the value never holds a released reference.
        StoreRef(p, nullptr);
        intf->Release();
    }
}

void FinalizePointer(void* p) noexcept {
    PointerValue v = LoadPointer(p);
    // Only an owned target is destroyed; the target type is kept while address and owned flag are
    // reset.
    if (v.Owned != 0 && v.Target) DestroyHeapValue(v.Target, v.TargetType);
    v.Target = nullptr;
    v.Owned = 0;
    StorePointer(p, v);
}

void FinalizeRecord(void* p, const TPSTypeRec_Record* rec) noexcept {
    auto* bytes = static_cast<std::uint8_t*>(p);
    for (std::size_t i = 0; i < rec->FFieldTypes.size(); ++i) {
        const TPSTypeRec* field = rec->FFieldTypes[i];
        // Fields whose type needs no finalization are skipped; offsets come from the record's
        // CalcSize.
        if (ValueNeedsFinalization(field->FBaseType)) FinalizeValue(bytes + rec->FRealFieldOffsets[i], field);
    }
}

void FinalizeStaticArray(void* p, const TPSTypeRec_StaticArray* arr) noexcept {
    const TPSTypeRec* element = arr->FArrayType;
    if (!ValueNeedsFinalization(element->FBaseType)) return;
    auto* bytes = static_cast<std::uint8_t*>(p);
    for (std::uint32_t i = 0; i < arr->FSize; ++i) FinalizeValue(bytes + std::size_t{i} * element->FRealSize, element);
}

// Copies one by-reference item over another, following the ownership rules: unowned targets
// are shared, owned targets are duplicated.
bool CopyPointer(void* dest, const void* src) {
    const PointerValue from = LoadPointer(src);
    PointerValue to = LoadPointer(dest);
    // When neither side owns its target the item is copied as it is, sharing the target.
    if (to.Owned == 0 && from.Owned == 0) {
        StorePointer(dest, from);
        return true;
    }
    if (to.Owned != 0 && to.Target) DestroyHeapValue(to.Target, to.TargetType);
    // The destination's owned target is destroyed and the item cleared first, so a source without
    // a target or a failed copy leaves it empty.
    StorePointer(dest, PointerValue{});
    if (!from.Target) return true;
    if (from.Owned == 0) {
        StorePointer(dest, from);
        return true;
    }
    // An owned source target is duplicated into a fresh heap value marked PointerOwnedByCopy, so
    // the two items never share one owned target.
    void* copy = CreateHeapValue(from.TargetType);
    if (!CopyValues(copy, from.Target, 1, from.TargetType)) {
        DestroyHeapValue(copy, from.TargetType);
        return false;
    }
    StorePointer(dest, PointerValue{copy, from.TargetType, PointerOwnedByCopy});
    return true;
}

// One value of a type that owns something.
bool CopyOwningValue(std::uint8_t* d, const std::uint8_t* s, const TPSTypeRec* aType) {
    switch (aType->FBaseType) {
        case tcAnsiString:
        case tcPChar:
            StoreAnsi(d, *BorrowedAnsi(s));
            return true;
        case tcUnicodeString:
            StoreUnicode(d, *BorrowedUnicode(s));
            return true;
        case tcWideString:
            StoreWide(d, rtl::WideString::copyRaw(LoadRef(s)));
            return true;
        case tcVariant: {
            // The source Variant is copied out through its own aligned view before the destination
            // view opens, then moved in, replacing the destination's old content.
            VariantAt from(const_cast<std::uint8_t*>(s));
            rtl::Variant copy(*from);
            VariantAt to(d);
            *to = std::move(copy);
            return true;
        }
        case tcInterface: {
            auto* intf = static_cast<rtl::IUnknown*>(LoadRef(s));
            // AddRef comes before the destination's release, so an item already holding the same
            // interface never drops it to zero in between.
            if (intf) intf->AddRef();
            ReleaseInterface(d);
            StoreRef(d, intf);
            return true;
        }
        case tcArray: {
            void* block = LoadRef(s);
            // Blocks with a negative count are shared without counting; the destination's old
            // block is released before the new one is stored.
            if (block && DynArrayHeaderOf(block)->RefCount >= 0) ++DynArrayHeaderOf(block)->RefCount;
            DynArrayRelease(d, static_cast<const TPSTypeRec_Array*>(aType)->FArrayType);
            StoreRef(d, block);
            return true;
        }
        case tcPointer:
            return CopyPointer(d, s);
        case tcRecord: {
            const auto* rec = static_cast<const TPSTypeRec_Record*>(aType);
            for (std::size_t i = 0; i < rec->FFieldTypes.size(); ++i) {
                const std::uint32_t offset = rec->FRealFieldOffsets[i];
                if (!CopyValues(d + offset, s + offset, 1, rec->FFieldTypes[i])) return false;
            }
            return true;
        }
        case tcStaticArray: {
            const auto* arr = static_cast<const TPSTypeRec_StaticArray*>(aType);
            return CopyValues(d, s, arr->FSize, arr->FArrayType);
        }
        default:
            return false;
    }
}

}  // namespace

void FinalizeValue(void* p, const TPSTypeRec* aType) noexcept {
    switch (aType->FBaseType) {
        case tcAnsiString:
        case tcPChar:
            StoreAnsi(p, rtl::AnsiString());
            break;
        case tcUnicodeString:
            StoreUnicode(p, rtl::UnicodeString());
            break;
        case tcWideString:
            StoreWide(p, rtl::WideString());
            break;
        case tcInterface:
            ReleaseInterface(p);
            break;
        case tcVariant: {
            VariantAt v(p);
            v->Clear();
            break;
        }
        case tcArray:
            DynArrayRelease(p, static_cast<const TPSTypeRec_Array*>(aType)->FArrayType);
            break;
        case tcPointer:
            FinalizePointer(p);
            break;
        case tcRecord:
            FinalizeRecord(p, static_cast<const TPSTypeRec_Record*>(aType));
            break;
        case tcStaticArray:
            FinalizeStaticArray(p, static_cast<const TPSTypeRec_StaticArray*>(aType));
            break;
        default:
            break;
    }
}

bool CopyValues(void* dest, const void* src, std::uint32_t count, const TPSTypeRec* aType) {
    // A copy onto itself or of no elements does nothing.
    if (dest == src || count == 0) return true;
    const std::uint32_t size = aType->FRealSize;
    // Types owning nothing are copied as bytes; memmove handles several elements, even overlapping
    // ranges.
    if (!ValueNeedsFinalization(aType->FBaseType)) {
        if (!HasNoValue(aType->FBaseType)) {
            if (count == 1) CopyBytes(dest, src, size);
            else std::memmove(dest, src, std::size_t{size} * count);
        }
        return true;
    }
    try {
        auto* d = static_cast<std::uint8_t*>(dest);
        const auto* s = static_cast<const std::uint8_t*>(src);
        for (std::uint32_t i = 0; i < count; ++i, d += size, s += size)
            if (!CopyOwningValue(d, s, aType)) return false;
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return false;
    }
}

void* CreateHeapValue(const TPSTypeRec* aType) {
    // A size-0 type still gets a one-byte block so the result is a real allocation.
    void* p = rtl::BudgetMalloc(aType->FRealSize == 0 ? 1 : aType->FRealSize);
    InitializeValue(p, aType);
    return p;
}

void DestroyHeapValue(void* p, const TPSTypeRec* aType) noexcept {
    if (!p) return;
    if (aType && ValueNeedsFinalization(aType->FBaseType)) FinalizeValue(p, aType);
    rtl::BudgetFree(p);
}

TPSVariant* CreateHeapCell(TPSTypeRec* aType) {
    // A cell is the type reference header followed directly by the value, which Data() addresses.
    void* p = rtl::BudgetMalloc(CellHeaderSize + aType->FRealSize);
    auto* cell = static_cast<TPSVariant*>(p);
    cell->FType = aType;
    InitializeValue(cell->Data(), aType);
    return cell;
}

void DestroyHeapCell(TPSVariant* cell) noexcept {
    if (!cell) return;
    if (cell->FType && ValueNeedsFinalization(cell->FType->FBaseType)) FinalizeValue(cell->Data(), cell->FType);
    rtl::BudgetFree(cell);
}

}  // namespace ps
