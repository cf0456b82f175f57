// The arithmetic of opCalculate on Integer, Int64 and Double, inline: the executor's most
// frequent calculations.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "engine/common/image_format.h"
#include "engine/runtime/values/number_variants.h"
#include "engine/runtime/values/values.h"
#include "platform/exceptions.h"

namespace ps {

[[noreturn]] inline void RaiseIntegerDivideByZero() { throw rtl::EDivByZero("Division by zero"); }

// Integer arithmetic in T (uint32_t or int32_t for destinations of up to 32 bits, int64_t for
// Int64) with wrap-around. Shift counts use the low 5 bits (6 for 64-bit values); a right
// shift fills with zeros.
template <typename T>
inline bool CalculateInteger(T& a, T b, std::uint8_t op) {
    using U = std::make_unsigned_t<T>;
    constexpr U shiftMask = sizeof(T) == 8 ? 63 : 31;
    const U ua = static_cast<U>(a);
    const U ub = static_cast<U>(b);
    switch (op) {
        case coAdd: a = static_cast<T>(ua + ub); return true;
        case coSubtract: a = static_cast<T>(ua - ub); return true;
        case coMultiply: a = static_cast<T>(ua * ub); return true;
        case coDivide:
            if (b == 0) RaiseIntegerDivideByZero();
            // The one quotient that does not fit wraps (the lowest value divided by -1).
            if constexpr (std::is_signed_v<T>) {
                if (b == -1) {
                    a = static_cast<T>(U{0} - ua);
                    return true;
                }
            }
            a = a / b;
            return true;
        case coModulo:
            if (b == 0) RaiseIntegerDivideByZero();
            if constexpr (std::is_signed_v<T>) {
                if (b == -1) {
                    a = 0;
                    return true;
                }
            }
            a = a % b;
            return true;
        case coShiftLeft: a = static_cast<T>(ua << (ub & shiftMask)); return true;
        case coShiftRight: a = static_cast<T>(ua >> (ub & shiftMask)); return true;
        case coAnd: a = static_cast<T>(ua & ub); return true;
        case coOr: a = static_cast<T>(ua | ub); return true;
        case coXor: a = static_cast<T>(ua ^ ub); return true;
        default: return false;
    }
}

// The most frequent cases, Integer and Int64 destinations with an Integer or Int64 source,
// computed without the general readers. False when the case is not one of them.
inline bool CalculateCommonIntegers(std::uint8_t* dest, std::uint8_t code, const void* src, std::uint8_t srcCode,
                             std::uint8_t op) {
    if (code == tcS32 && srcCode == tcS32) {
        std::int32_t a = Load<std::int32_t>(dest);
        if (!CalculateInteger(a, Load<std::int32_t>(src), op)) return false;
        Store<std::int32_t>(dest, a);
        return true;
    }
    if (code == tcS64 && (srcCode == tcS64 || srcCode == tcS32)) {
        std::int64_t a = Load<std::int64_t>(dest);
        const std::int64_t b = srcCode == tcS64 ? Load<std::int64_t>(src) : Load<std::int32_t>(src);
        if (!CalculateInteger(a, b, op)) return false;
        Store<std::int64_t>(dest, a);
        return true;
    }
    return false;
}

// a + b, a - b or a * b of two Doubles as the general rules compute it: in the extended format.
[[gnu::always_inline]] inline long double ExtendedArithmetic(std::uint8_t op, double a, double b) noexcept {
    const long double x = a;
    const long double y = b;
    return op == coAdd ? x + y : op == coSubtract ? x - y : x * y;
}

// Stores an extended result into a Double cell; false, with nothing stored, when it is not
// finite or beyond the Double range (the general rules then decide and report). Tested in the
// extended format, so that the result goes to the cell straight from the floating-point unit
// instead of through a Double read back for the test. A result just above the largest Double
// that would round down to it takes the general rules too, which store it.
[[gnu::always_inline]] inline bool StoreDoubleInRange(std::uint8_t* dest, long double result) noexcept {
    if (!(std::fabs(result) <= static_cast<long double>(std::numeric_limits<double>::max()))) return false;
    Store<double>(dest, static_cast<double>(result));
    return true;
}

// Double with Double for + - *, computed as the general rules compute it. False when the case
// is not this one or the result is out of range.
inline bool CalculateCommonDoubles(std::uint8_t* dest, std::uint8_t code, const void* src, std::uint8_t srcCode,
                                   std::uint8_t op) {
    if (code != tcDouble || srcCode != tcDouble || op > coMultiply) return false;
    return StoreDoubleInRange(dest, ExtendedArithmetic(op, Load<double>(dest), Load<double>(src)));
}

// dest := first + second for 16-bit strings (UnicodeString or WideString cells, given by their
// codes): the characters are joined into a string of the destination's kind. A destination
// that is also the first operand grows in place (s := s + t copies s only when its block
// cannot grow where it is).
void ConcatenateUtf16(std::uint8_t* dest, std::uint8_t destCode, const void* first, std::uint8_t firstCode,
                      const void* second, std::uint8_t secondCode);

// dest := src for two different 16-bit string cells when src's cell goes right after: src's
// block is handed to dest as it stands (changing kind when the two differ), src's cell is left
// empty and dest's old string released. False, with nothing changed, when the block cannot
// change hands (a UnicodeString with other holders going into a WideString, which needs a
// block of its own).
bool MoveUtf16String(std::uint8_t* dest, std::uint8_t destCode, std::uint8_t* src, std::uint8_t srcCode);

// A Double operand of a Variant integer operator, rounded as the Variant rules round it (to
// the nearest, halves to even); false when the result would not fit in 32 bits, where the
// rules work in 64 bits or report.
inline bool RoundedToInt32(double value, std::int32_t& out) noexcept {
    const double rounded = std::nearbyint(value);
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() && rounded <= std::numeric_limits<std::int32_t>::max())) {
        return false;
    }
    out = static_cast<std::int32_t>(rounded);
    return true;
}

// What Variant arithmetic on two numbers gives: an integer (an Integer Variant, or an Int64
// one beyond 32 bits) or a Double.
struct NumberResult {
    bool IsInteger = true;
    std::int64_t Integer = 0;
    double Real = 0;
};

// `mod` with a Double on either side (an Integer on the other or a Double too): both rounded to
// integers, then as for two Integers. False where the general rules decide (beyond 32 bits,
// division by zero).
inline bool ModuloOfRoundedNumbers(const NumberOperand& left, const NumberOperand& right,
                                   NumberResult& result) noexcept {
    std::int32_t a = left.Integer;
    std::int32_t b = right.Integer;
    if (!left.IsInteger && !RoundedToInt32(left.Real, a)) return false;
    if (!right.IsInteger && !RoundedToInt32(right.Real, b)) return false;
    if (b == 0) return false;
    result = {true, b == -1 ? 0 : a % b, 0};
    return true;
}

// What the Variant rules make of two numbers as Variants hold them (Integers or Doubles):
// Integers with + - * give an integer (beyond 32 bits an Int64), mod works in 32 bits (on
// Doubles rounded to integers), / and anything else with a Double work in double precision.
// False for every other case and for every result the rules report on (division by zero, an
// overflowing real): the general rules then decide and report.
[[gnu::always_inline]] inline bool CombineNumbers(const NumberOperand& left, const NumberOperand& right,
                                                  std::uint8_t op, NumberResult& result) noexcept {
    if (left.IsInteger && right.IsInteger && op != coDivide) {
        const std::int64_t a = left.Integer;
        const std::int64_t b = right.Integer;
        switch (op) {
            case coAdd: result = {true, a + b, 0}; return true;
            case coSubtract: result = {true, a - b, 0}; return true;
            case coMultiply: result = {true, a * b, 0}; return true;
            case coModulo:
                if (b == 0) return false;
                result = {true, b == -1 ? 0 : a % b, 0};
                return true;
            default: return false;
        }
    }
    if (op == coModulo) return ModuloOfRoundedNumbers(left, right, result);
    if (op > coDivide) return false;
    const double a = left.IsInteger ? left.Integer : left.Real;
    const double b = right.IsInteger ? right.Integer : right.Real;
    double value = 0;
    switch (op) {
        case coAdd: value = a + b; break;
        case coSubtract: value = a - b; break;
        case coMultiply: value = a * b; break;
        default:
            if (b == 0) return false;
            value = a / b;
            break;
    }
    if (std::isinf(value) && std::isfinite(a) && std::isfinite(b)) return false;
    result = {false, 0, value};
    return true;
}

// The number a Variant holding an Integer or a Double holds.
[[gnu::always_inline]] inline NumberOperand HeldNumber(const rtl::Variant& v) noexcept {
    return v.VType == rtl::varInteger ? NumberOperand{true, v.VInteger, 0} : NumberOperand{false, 0, v.VDouble};
}

// Stores a result of CombineNumbers into a Variant cell that owns nothing.
[[gnu::always_inline]] inline void StoreNumberResult(rtl::Variant& v, const NumberResult& result) noexcept {
    if (result.IsInteger) StoreIntegerResult(v, result.Integer);
    else StoreDoubleResult(v, result.Real);
}

// A Variant holding an Integer or a Double, combined with an Integer, a Double or another such
// Variant, computed in place as the Variant rules compute it (see CombineNumbers). False for
// every other case.
inline bool CalculateCommonVariant(std::uint8_t* dest, std::uint8_t code, const void* src, std::uint8_t srcCode,
                                   std::uint8_t op) {
    if (code != tcVariant) return false;
    rtl::Variant* left = NumberVariantAt(dest);
    NumberOperand right;
    if (!left || !ReadNumberOperand(src, srcCode, right)) return false;
    NumberResult result;
    if (!CombineNumbers(HeldNumber(*left), right, op, result)) return false;
    StoreNumberResult(*left, result);
    return true;
}

}  // namespace ps
