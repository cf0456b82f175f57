// The life cycle of script values: initializing, finalizing, copying, and values on the heap.
//
// The values folder: what a script value is and where it lives.
//   type_records.h/.cpp     runtime type records, the layout of each type's values
//   standard_types.h/.cpp   type records of the base types that belong to no executor
//   value_layout.h          reading and writing values in place, any alignment
//   values.h/.cpp           this file: initialize, finalize, copy, heap values
//   dynamic_arrays.cpp      reference-counted element blocks of dynamic arrays
//   value_readers.h/.cpp    a value of any type read as one kind; values as Variants
//   assignment.h/.cpp       the assignment rules between types
//   constant_values.h/.cpp  constant values read from the image
//   attributes.h/.cpp       runtime attributes of types and procedures
//   stack.h/.cpp            TPSStack, the container of every value cell
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/common/image_format.h"
#include "engine/runtime/values/type_records.h"
#include "engine/runtime/values/value_layout.h"

namespace ps {

// Codes whose values own memory or references. This is the image format's finalization set
// plus tcPChar: a PChar value here holds a counted reference to the 8-bit string whose
// characters it designates, so that it never points at a string that has been freed.
constexpr bool ValueNeedsFinalization(std::uint8_t code) {
    return NeedsFinalization(code) || code == tcPChar;
}

// Codes that hold no value of their own (0, 15, 27 and above 28).
constexpr bool HasNoValue(std::uint8_t code) {
    return code == tcReturnAddress || code == tcReserved15 || code == tcNotificationVariant || code > LastBaseType;
}

// Zero bytes; the small sizes of scalar values without a library call.
inline void ZeroBytes(void* p, std::uint32_t size) noexcept {
    switch (size) {
        case 1: Store<std::uint8_t>(p, 0); return;
        case 2: Store<std::uint16_t>(p, 0); return;
        case 4: Store<std::uint32_t>(p, 0); return;
        case 8: Store<std::uint64_t>(p, 0); return;
        case 16:  // a Variant
            Store<std::uint64_t>(p, 0);
            Store<std::uint64_t>(static_cast<std::uint8_t*>(p) + 8, 0);
            return;
        default: std::memset(p, 0, size); return;
    }
}

// Copies the bytes of a value that owns nothing; the scalar sizes without a library call.
inline void CopyBytes(void* dest, const void* src, std::uint32_t size) noexcept {
    switch (size) {
        case 1: Store<std::uint8_t>(dest, Load<std::uint8_t>(src)); return;
        case 2: Store<std::uint16_t>(dest, Load<std::uint16_t>(src)); return;
        case 4: Store<std::uint32_t>(dest, Load<std::uint32_t>(src)); return;
        case 8: Store<std::uint64_t>(dest, Load<std::uint64_t>(src)); return;
        case 10: {  // an Extended
            const auto low = Load<std::uint64_t>(src);
            const auto high = Load<std::uint16_t>(static_cast<const std::uint8_t*>(src) + 8);
            Store<std::uint64_t>(dest, low);
            Store<std::uint16_t>(static_cast<std::uint8_t*>(dest) + 8, high);
            return;
        }
        default: std::memmove(dest, src, size); return;
    }
}

// Sets a fresh value to its empty state (zero, empty string, empty Variant, ...): every
// layout's empty state is all zero bytes. Codes without values are left as they are.
inline void InitializeValue(void* p, const TPSTypeRec* aType) noexcept {
    if (!HasNoValue(aType->FBaseType)) ZeroBytes(p, aType->FRealSize);
}
// Releases what the value owns; the bytes are left in an empty but unspecified state.
void FinalizeValue(void* p, const TPSTypeRec* aType) noexcept;
// Copies `count` consecutive values of one type over what dest held. False when a copy fails;
// running out of memory (std::bad_alloc, the memory ceiling) is not a failed copy but goes on
// to the caller, so that it is reported as "Out Of Memory", not as a type mismatch.
bool CopyValues(void* dest, const void* src, std::uint32_t count, const TPSTypeRec* aType);

// A value of the type on the heap, initialized; freed with DestroyHeapValue.
void* CreateHeapValue(const TPSTypeRec* aType);
void DestroyHeapValue(void* p, const TPSTypeRec* aType) noexcept;

// A value cell (type word and value) on the heap, initialized; freed with DestroyHeapCell.
TPSVariant* CreateHeapCell(TPSTypeRec* aType);
void DestroyHeapCell(TPSVariant* cell) noexcept;

// ---- Dynamic arrays (dynamic_arrays.cpp) ----

// The length of the array value; "Invalid array" is raised for a type that is not tcArray.
std::int32_t DynArrayGetLength(const void* value, const TPSTypeRec* aType);
// Resizes the array value, keeping the leading elements; a shared block is copied first.
void DynArraySetLength(void* value, const TPSTypeRec* aType, std::int64_t newLength);
// Drops one reference to the array the value holds and clears the value.
void DynArrayRelease(void* value, const TPSTypeRec* elementType) noexcept;

}  // namespace ps
