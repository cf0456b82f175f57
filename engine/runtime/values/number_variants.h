// Variants that hold plain numbers (an Integer or a Double), read and written in their cells
// directly: the executor's fast paths for Variant arithmetic, comparison and assignment use
// them where the general Variant rules would give exactly the same result. Such a Variant owns
// nothing, so it can be overwritten without releasing anything.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <new>

#include "engine/common/image_format.h"
#include "engine/runtime/values/value_layout.h"
#include "platform/variant.h"

namespace ps {

// The Variant at p when it is aligned in place and holds an Integer or a Double; nullptr
// otherwise.
inline rtl::Variant* NumberVariantAt(void* p) noexcept {
    if (reinterpret_cast<std::uintptr_t>(p) % alignof(rtl::Variant) != 0) return nullptr;
    auto* v = std::launder(static_cast<rtl::Variant*>(p));
    return v->VType == rtl::varInteger || v->VType == rtl::varDouble ? v : nullptr;
}

// A Variant cell at p that owns nothing (empty, Null, a number or a date): it can be
// overwritten without releasing anything. Nullptr when unaligned or owning something.
inline rtl::Variant* PlainVariantAt(void* p) noexcept {
    if (reinterpret_cast<std::uintptr_t>(p) % alignof(rtl::Variant) != 0) return nullptr;
    auto* v = std::launder(static_cast<rtl::Variant*>(p));
    return v->VType < rtl::varOleStr ? v : nullptr;
}

// An operand of Variant arithmetic as the Variant rules see it: an Integer, or a Double.
struct NumberOperand {
    bool IsInteger = true;
    std::int32_t Integer = 0;
    double Real = 0;
};

// Integer values, Extended values (a Variant takes them as Doubles) and Variants holding an
// Integer or a Double; false for anything else.
[[gnu::always_inline]] inline bool ReadNumberOperand(const void* p, std::uint8_t code, NumberOperand& out) noexcept {
    switch (code) {
        case tcS32: out = {true, Load<std::int32_t>(p), 0}; return true;
        case tcExtended: out = {false, 0, static_cast<double>(LoadExtended(p))}; return true;
        case tcVariant: {
            const rtl::Variant* v = NumberVariantAt(const_cast<void*>(p));
            if (!v) return false;
            if (v->VType == rtl::varInteger) out = {true, v->VInteger, 0};
            else out = {false, 0, v->VDouble};
            return true;
        }
        default: return false;
    }
}

// Writes what a Variant made from the value holds, as assigning that Variant leaves the cell:
// the type code, zeroed padding and the payload.
inline void StoreVariantPayload(rtl::Variant& v, rtl::TVarType type, std::int64_t payload) noexcept {
    v.VType = type;
    v.Reserved1 = v.Reserved2 = v.Reserved3 = 0;
    v.VInt64 = payload;
}

inline void StoreIntegerVariant(rtl::Variant& v, std::int32_t value) noexcept {
    // An Integer Variant's payload is its 32 bits with the upper half zero.
    StoreVariantPayload(v, rtl::varInteger, static_cast<std::int64_t>(static_cast<std::uint32_t>(value)));
}

// An integer result: an Integer Variant when it fits in 32 bits, an Int64 one otherwise.
inline void StoreIntegerResult(rtl::Variant& v, std::int64_t value) noexcept {
    if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max()) {
        StoreIntegerVariant(v, static_cast<std::int32_t>(value));
    } else {
        StoreVariantPayload(v, rtl::varInt64, value);
    }
}

// A Double Variant's payload is the Double's 64 bits.
inline void StoreDoubleResult(rtl::Variant& v, double value) noexcept {
    StoreVariantPayload(v, rtl::varDouble, std::bit_cast<std::int64_t>(value));
}

}  // namespace ps
