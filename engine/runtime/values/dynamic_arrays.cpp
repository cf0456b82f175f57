// Dynamic arrays: reference-counted element blocks with an 8-byte header (reference count,
// length). Assignment shares a block; resizing a shared block copies it first. Blocks come from
// the memory budget: an array that grows past the memory ceiling fails with std::bad_alloc
// (the runtime error "Out Of Memory") and keeps its elements; one that grows in place gets room
// to grow into, so an array grown element by element is not copied every time.
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/runtime/values/values.h"
#include "platform/exceptions.h"
#include "platform/memory_budget.h"

namespace ps {

namespace {

const TPSTypeRec* CheckedElementType(const TPSTypeRec* aType) {
    if (aType->FBaseType != tcArray) throw rtl::Exception("Invalid array");
    return static_cast<const TPSTypeRec_Array*>(aType)->FArrayType;
}

std::size_t BlockBytes(std::int64_t length, std::uint32_t elementSize) {
    const std::uint64_t bytes = DynArrayHeaderSize + static_cast<std::uint64_t>(length) * elementSize;
    if (length > 0x7FFFFFFF || bytes > TPSTypeRec::SizeLimit) throw std::bad_alloc();
    return static_cast<std::size_t>(bytes);
}

std::uint8_t* ElementAt(void* elements, std::int64_t index, std::uint32_t elementSize) {
    return static_cast<std::uint8_t*>(elements) + static_cast<std::size_t>(index) * elementSize;
}

void FinalizeElements(void* elements, std::int64_t from, std::int64_t to, const TPSTypeRec* element) {
    if (!ValueNeedsFinalization(element->FBaseType)) return;
    for (std::int64_t i = from; i < to; ++i) FinalizeValue(ElementAt(elements, i, element->FRealSize), element);
}

// Initialised elements are all zero bytes, whatever their type.
void ZeroElements(void* elements, std::int64_t from, std::int64_t to, std::uint32_t elementSize) {
    if (to > from)
        std::memset(ElementAt(elements, from, elementSize), 0, static_cast<std::size_t>(to - from) * elementSize);
}

// A new block with one reference and `length` elements left for the caller to initialise;
// returns the elements.
void* AllocateBlock(std::int64_t length, const TPSTypeRec* element) {
    void* block = rtl::BudgetMalloc(BlockBytes(length, element->FRealSize));
    auto* header = static_cast<DynArrayHeader*>(block);
    header->RefCount = 1;
    header->Length = static_cast<std::int32_t>(length);
    return static_cast<std::uint8_t*>(block) + DynArrayHeaderSize;
}

// Resizes a block that has only this holder, in place.
void ResizeOwnBlock(void* value, void* elements, std::int64_t newLength, const TPSTypeRec* element) {
    const std::int64_t oldLength = DynArrayHeaderOf(elements)->Length;
    if (newLength < oldLength) FinalizeElements(elements, newLength, oldLength, element);
    if (newLength <= 0) {
        rtl::BudgetFree(DynArrayHeaderOf(elements));
        StoreRef(value, nullptr);
        return;
    }
    void* block = rtl::BudgetResize(DynArrayHeaderOf(elements), BlockBytes(newLength, element->FRealSize));
    elements = static_cast<std::uint8_t*>(block) + DynArrayHeaderSize;
    DynArrayHeaderOf(elements)->Length = static_cast<std::int32_t>(newLength);
    ZeroElements(elements, oldLength, newLength, element->FRealSize);
    StoreRef(value, elements);
}

}  // namespace

std::int32_t DynArrayGetLength(const void* value, const TPSTypeRec* aType) {
    CheckedElementType(aType);
    void* elements = LoadRef(value);
    return elements ? DynArrayHeaderOf(elements)->Length : 0;
}

void DynArraySetLength(void* value, const TPSTypeRec* aType, std::int64_t newLength) {
    const TPSTypeRec* element = CheckedElementType(aType);
    void* elements = LoadRef(value);
    const std::int64_t oldLength = elements ? DynArrayHeaderOf(elements)->Length : 0;
    if (oldLength == 0 && newLength <= 0) return;
    if (elements && DynArrayHeaderOf(elements)->RefCount == 1) {
        ResizeOwnBlock(value, elements, newLength, element);
        return;
    }
    if (newLength <= 0) {
        DynArrayRelease(value, element);
        return;
    }
    void* fresh = AllocateBlock(newLength, element);
    const std::int64_t kept = oldLength < newLength ? oldLength : newLength;
    ZeroElements(fresh, kept, newLength, element->FRealSize);
    if (kept > 0 && !ValueNeedsFinalization(element->FBaseType)) {
        // Values that own nothing are copied bit for bit, straight into the new block.
        std::memcpy(fresh, elements, static_cast<std::size_t>(kept) * element->FRealSize);
    } else if (kept > 0) {
        ZeroElements(fresh, 0, kept, element->FRealSize);
        const auto discardFresh = [&] {
            FinalizeElements(fresh, 0, newLength, element);
            rtl::BudgetFree(DynArrayHeaderOf(fresh));
        };
        bool copied = false;
        try {
            copied = CopyValues(fresh, elements, static_cast<std::uint32_t>(kept), element);
        } catch (...) {
            discardFresh();  // out of memory goes on as such
            throw;
        }
        if (!copied) {
            discardFresh();
            throw rtl::Exception("Type Mismatch");
        }
    }
    DynArrayRelease(value, element);
    StoreRef(value, fresh);
}

void DynArrayRelease(void* value, const TPSTypeRec* elementType) noexcept {
    void* elements = LoadRef(value);
    StoreRef(value, nullptr);
    if (!elements) return;
    DynArrayHeader* header = DynArrayHeaderOf(elements);
    if (header->RefCount < 0) return;
    if (--header->RefCount > 0) return;
    FinalizeElements(elements, 0, header->Length, elementType);
    rtl::BudgetFree(header);
}

}  // namespace ps
