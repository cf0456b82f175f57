// Comparisons of opCompare that need no conversion, inline: the executor's most frequent ones.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/common/image_format.h"
#include "engine/runtime/values/number_variants.h"
#include "engine/runtime/values/values.h"

namespace ps {

// For integers: which of less (bit 0), equal (bit 1) and greater (bit 2) make each operator
// hold, indexed by the operator.
inline constexpr std::uint8_t kOrderingMasks[] = {0b110, 0b011, 0b100, 0b001, 0b101, 0b010};
static_assert(cmpGreaterEqual == 0 && cmpLessEqual == 1 && cmpGreater == 2 && cmpLess == 3 && cmpNotEqual == 4 &&
              cmpEqual == 5);

// Whether `a op b` holds for the ordering operators and = / <>. Integers are compared without
// a branch on the operator (one comparison site serves every operator of a loop); floating-point
// values, which may be unordered, take the operator's own comparison.
template <typename T>
[[gnu::always_inline]] inline bool Holds(std::uint8_t op, const T& a, const T& b) {
    if constexpr (std::is_integral_v<T>) {
        const unsigned order = (a > b ? 4u : 0u) | (a == b ? 2u : 0u) | (a < b ? 1u : 0u);
        const unsigned mask = op <= cmpEqual ? kOrderingMasks[op] : kOrderingMasks[cmpEqual];
        return (mask & order) != 0;
    }
    switch (op) {
        case cmpGreaterEqual: return a >= b;
        case cmpLessEqual: return a <= b;
        case cmpGreater: return a > b;
        case cmpLess: return a < b;
        case cmpNotEqual: return a != b;
        default: return a == b;
    }
}

// The most frequent cases, integers of one code, Integer against Int64 and Double against
// Double, compared without the general readers (the general rules give the same results).
// False when the case is not one of them.
[[gnu::always_inline]] inline bool CompareCommonValues(std::uint8_t op, const void* left, std::uint8_t leftCode,
                                                       const void* right, std::uint8_t rightCode, bool& result) {
    if (leftCode == tcS32 && rightCode == tcS32) {
        result = Holds(op, Load<std::int32_t>(left), Load<std::int32_t>(right));
        return true;
    }
    if (leftCode == tcS64 && (rightCode == tcS64 || rightCode == tcS32)) {
        const std::int64_t b = rightCode == tcS64 ? Load<std::int64_t>(right) : Load<std::int32_t>(right);
        result = Holds(op, Load<std::int64_t>(left), b);
        return true;
    }
    if (leftCode == tcU8 && rightCode == tcU8) {
        result = Holds(op, Load<std::uint8_t>(left), Load<std::uint8_t>(right));
        return true;
    }
    // A Byte against an Integer: both as 32-bit unsigned numbers, as the general rules read them.
    if (leftCode == tcU8 && rightCode == tcS32) {
        result = Holds(op, std::uint32_t{Load<std::uint8_t>(left)}, Load<std::uint32_t>(right));
        return true;
    }
    if (leftCode == tcDouble && rightCode == tcDouble) {
        result = Holds(op, Load<double>(left), Load<double>(right));
        return true;
    }
    // A Variant holding an Integer against an Integer or another such Variant: as two numbers,
    // as the Variant rules compare two Integers.
    if (leftCode == tcVariant && (rightCode == tcS32 || rightCode == tcVariant) && op <= cmpEqual) {
        const rtl::Variant* a = NumberVariantAt(const_cast<void*>(left));
        NumberOperand b;
        if (!a || a->VType != rtl::varInteger || !ReadNumberOperand(right, rightCode, b) || !b.IsInteger) return false;
        result = Holds(op, a->VInteger, b.Integer);
        return true;
    }
    return false;
}

}  // namespace ps
