// The three steps of reaching a value through an operand, shared by the instructions read from
// the bytes and the decoded ones: following a by-reference item to its target, reading an index
// variable, and addressing an element of a record or array. Each reports what went wrong and
// leaves the reporting to its caller (the byte-reading path records an error, the decoded path
// runs the instruction from its bytes instead).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/common/image_format.h"
#include "engine/runtime/values/type_records.h"
#include "engine/runtime/values/value_layout.h"

namespace ps {

// A by-reference item (tcPointer) becomes its target; other values stay. False for an empty
// reference.
[[gnu::always_inline]] inline bool FollowReference(std::uint8_t*& p, TPSTypeRec*& type) noexcept {
    if (type->FBaseType != tcPointer) return true;
    const PointerValue target = LoadPointer(p);
    if (!target.Target || !target.TargetType) return false;
    p = static_cast<std::uint8_t*>(target.Target);
    type = target.TargetType;
    return true;
}

// The value of an index variable: an integer of 32 bits or fewer. False for other codes.
[[gnu::always_inline]] inline bool LoadIndex(const void* p, std::uint8_t code, std::int64_t& index) noexcept {
    switch (code) {
        case tcU8: index = Load<std::uint8_t>(p); return true;
        case tcS8: index = Load<std::int8_t>(p); return true;
        case tcU16: index = Load<std::uint16_t>(p); return true;
        case tcS16: index = Load<std::int16_t>(p); return true;
        case tcU32: index = Load<std::uint32_t>(p); return true;
        case tcS32: index = Load<std::int32_t>(p); return true;
        default: return false;
    }
}

enum class ElementFound : std::uint8_t { Yes, OutOfRange, NotIndexable };

// Moves (p, type) from a record or array to its field or element `index`.
[[gnu::always_inline]] inline ElementFound LocateElement(std::uint8_t*& p, TPSTypeRec*& type,
                                                         std::int64_t index) noexcept {
    switch (type->FBaseType) {
        case tcRecord: {
            const auto* rec = static_cast<const TPSTypeRec_Record*>(type);
            if (index < 0 || index >= rec->FieldCount()) return ElementFound::OutOfRange;
            p += rec->FRealFieldOffsets[static_cast<std::size_t>(index)];
            type = rec->FFieldTypes[static_cast<std::size_t>(index)];
            return ElementFound::Yes;
        }
        case tcStaticArray: {
            const auto* arr = static_cast<const TPSTypeRec_StaticArray*>(type);
            if (index < 0 || index >= arr->FSize) return ElementFound::OutOfRange;
            p += static_cast<std::size_t>(index) * arr->FArrayType->FRealSize;
            type = arr->FArrayType;
            return ElementFound::Yes;
        }
        case tcArray: {
            TPSTypeRec* element = static_cast<const TPSTypeRec_Array*>(type)->FArrayType;
            auto* elements = static_cast<std::uint8_t*>(LoadRef(p));
            const std::int64_t length = elements ? DynArrayHeaderOf(elements)->Length : 0;
            if (index < 0 || index >= length) return ElementFound::OutOfRange;
            p = elements + static_cast<std::size_t>(index) * element->FRealSize;
            type = element;
            return ElementFound::Yes;
        }
        default: return ElementFound::NotIndexable;
    }
}

}  // namespace ps
