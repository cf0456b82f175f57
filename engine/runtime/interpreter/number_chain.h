// The arithmetic of a number temporary computed outside the stack (see NumberChain): an
// Integer or a Double in a cell of its own, a Variant as the number it holds. Every function
// here returns false, having changed nothing, where the instruction it stands for would report
// an error or its case is not one of the common ones; the chain's instructions then run one by
// one and the general rules decide, so what a script sees does not depend on the chain.
#pragma once

#include <cstdint>

#include "engine/runtime/interpreter/common_arithmetic.h"
#include "engine/runtime/interpreter/common_comparisons.h"
#include "engine/runtime/interpreter/instruction_work.h"

namespace ps {

// ---- Integer and Double temporaries ----

// opAssign T, X into the fresh temporary T: X of T's own type, or an Integer into a Double
// (which holds every Integer exactly).
template <std::uint8_t Code>
[[gnu::always_inline]] inline bool StartNumberCell(std::uint8_t* cell, const std::uint8_t* src,
                                                   std::uint8_t srcCode) noexcept {
    static_assert(Code == tcS32 || Code == tcDouble);
    if constexpr (Code == tcS32) {
        if (srcCode != tcS32) return false;
        Store<std::int32_t>(cell, Load<std::int32_t>(src));
    } else {
        if (srcCode == tcDouble) Store<double>(cell, Load<double>(src));
        else if (srcCode == tcS32) Store<double>(cell, Load<std::int32_t>(src));
        else return false;
    }
    return true;
}

// dest := dest op src for Integers, Int64 and Doubles (a Double with an Integer as with two
// Doubles, the Integer held exactly); an integer div or mod by zero, which reports, is left to
// the general rules.
[[gnu::always_inline]] inline bool CalculateNumberCells(std::uint8_t* dest, std::uint8_t code, const std::uint8_t* src,
                                                        std::uint8_t srcCode, std::uint8_t op) noexcept {
    if (code == tcS32 || code == tcS64) {
        const bool zeroDivisor =
            (srcCode == tcS32 && Load<std::int32_t>(src) == 0) || (srcCode == tcS64 && Load<std::int64_t>(src) == 0);
        if ((op == coDivide || op == coModulo) && zeroDivisor) return false;
        return CalculateCommonIntegers(dest, code, src, srcCode, op);
    }
    if (code == tcDouble && srcCode == tcS32) {
        return op <= coMultiply &&
               StoreDoubleInRange(dest, ExtendedArithmetic(op, Load<double>(dest), Load<std::int32_t>(src)));
    }
    return CalculateCommonDoubles(dest, code, src, srcCode, op);
}

// opAssign Z, T into a variable of T's own type, an Integer T into a LongWord (which takes its
// 32 bits as they are) or into a Double (which holds it exactly).
[[gnu::always_inline]] inline bool StoreNumberCell(std::uint8_t* dest, std::uint8_t destCode, std::uint32_t destSize,
                                                   const std::uint8_t* cell, std::uint8_t code) noexcept {
    if (code == tcS32 && destCode == tcU32) {
        Store<std::uint32_t>(dest, Load<std::uint32_t>(cell));
        return true;
    }
    if (code == tcS32 && destCode == tcDouble) {
        Store<double>(dest, Load<std::int32_t>(cell));
        return true;
    }
    if (!IsWordCopy(destCode, code, destSize)) return false;
    CopyWord(dest, cell, destSize);
    return true;
}

// ---- Variant temporaries ----

// opAssign T, X into a fresh Variant T: an Integer, or a Variant holding an Integer or a Double.
[[gnu::always_inline]] inline bool StartVariantNumber(NumberOperand& value, const std::uint8_t* src,
                                                      std::uint8_t srcCode) noexcept {
    return (srcCode == tcS32 || srcCode == tcVariant) && ReadNumberOperand(src, srcCode, value);
}

// T := T op src as the Variant rules compute it, while T stays an Integer or a Double.
[[gnu::always_inline]] inline bool CalculateVariantNumber(NumberOperand& value, const std::uint8_t* src,
                                                          std::uint8_t srcCode, std::uint8_t op) noexcept {
    NumberOperand right;
    NumberResult result;
    if (!ReadNumberOperand(src, srcCode, right) || !CombineNumbers(value, right, op, result)) return false;
    if (!result.IsInteger) {
        value = {false, 0, result.Real};
        return true;
    }
    if (result.Integer < std::numeric_limits<std::int32_t>::min() ||
        result.Integer > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    value = {true, static_cast<std::int32_t>(result.Integer), 0};
    return true;
}

// opCalculate Z, T on a Variant Z holding an Integer or a Double.
[[gnu::always_inline]] inline bool CalculateWithVariantNumber(std::uint8_t* dest, std::uint8_t destCode,
                                                              const NumberOperand& value, std::uint8_t op) noexcept {
    rtl::Variant* left = destCode == tcVariant ? NumberVariantAt(dest) : nullptr;
    NumberResult result;
    if (!left || !CombineNumbers(HeldNumber(*left), value, op, result)) return false;
    StoreNumberResult(*left, result);
    return true;
}

// opAssign Z, T on a Variant Z that owns nothing.
[[gnu::always_inline]] inline bool StoreVariantNumber(std::uint8_t* dest, std::uint8_t destCode,
                                                      const NumberOperand& value) noexcept {
    rtl::Variant* target = destCode == tcVariant ? PlainVariantAt(dest) : nullptr;
    if (!target) return false;
    if (value.IsInteger) StoreIntegerVariant(*target, value.Integer);
    else StoreDoubleResult(*target, value.Real);
    return true;
}

// T compared with Z (T on the left when `temporaryOnLeft`), as two Integers: the comparison
// the common comparisons make of a Variant on the left (see CompareCommonValues).
[[gnu::always_inline]] inline bool CompareVariantNumber(std::uint8_t op, const NumberOperand& value,
                                                        bool temporaryOnLeft, const std::uint8_t* other,
                                                        std::uint8_t otherCode, bool& result) noexcept {
    NumberOperand operand;
    if (!value.IsInteger || (otherCode != tcVariant && (otherCode != tcS32 || !temporaryOnLeft)) ||
        !ReadNumberOperand(other, otherCode, operand) || !operand.IsInteger) {
        return false;
    }
    result = temporaryOnLeft ? Holds(op, value.Integer, operand.Integer) : Holds(op, operand.Integer, value.Integer);
    return true;
}

// ---- The temporary of a chain, one kind per type ----
// Each kind starts from X, takes the steps, and is used: pushed into a fresh item, combined into
// Z, stored into Z or compared with Z (see NumberChain). Every operation returns false, having
// changed nothing, outside the common cases.

// An Integer (Code tcS32) or a Double (tcDouble) in a cell.
template <std::uint8_t Code>
class CellTemporary {
public:
    bool Start(const std::uint8_t* src, std::uint8_t srcCode) noexcept {
        return StartNumberCell<Code>(cell_, src, srcCode);
    }
    bool Step(const std::uint8_t* src, std::uint8_t srcCode, std::uint8_t op) noexcept {
        return CalculateNumberCells(cell_, Code, src, srcCode, op);
    }
    bool WriteFresh(std::uint8_t* item) noexcept {
        CopyWord(item, cell_, Code == tcS32 ? 4 : 8);
        return true;
    }
    bool CalculateInto(std::uint8_t* dest, std::uint8_t destCode, std::uint8_t op) noexcept {
        return CalculateNumberCells(dest, destCode, cell_, Code, op);
    }
    bool StoreInto(std::uint8_t* dest, std::uint8_t destCode, std::uint32_t destSize) noexcept {
        return StoreNumberCell(dest, destCode, destSize, cell_, Code);
    }
    bool Compare(std::uint8_t op, bool onLeft, const std::uint8_t* other, std::uint8_t otherCode,
                 bool& result) noexcept {
        return onLeft ? CompareCommonValues(op, cell_, Code, other, otherCode, result)
                      : CompareCommonValues(op, other, otherCode, cell_, Code, result);
    }

private:
    alignas(8) std::uint8_t cell_[8] = {};
};

// A Variant, as the number it holds.
class VariantTemporary {
public:
    bool Start(const std::uint8_t* src, std::uint8_t srcCode) noexcept {
        return StartVariantNumber(value_, src, srcCode);
    }
    bool Step(const std::uint8_t* src, std::uint8_t srcCode, std::uint8_t op) noexcept {
        return CalculateVariantNumber(value_, src, srcCode, op);
    }
    // A fresh item is an empty Variant, which owns nothing.
    bool WriteFresh(std::uint8_t* item) noexcept { return StoreVariantNumber(item, tcVariant, value_); }
    bool CalculateInto(std::uint8_t* dest, std::uint8_t destCode, std::uint8_t op) noexcept {
        return CalculateWithVariantNumber(dest, destCode, value_, op);
    }
    bool StoreInto(std::uint8_t* dest, std::uint8_t destCode, std::uint32_t) noexcept {
        return StoreVariantNumber(dest, destCode, value_);
    }
    bool Compare(std::uint8_t op, bool onLeft, const std::uint8_t* other, std::uint8_t otherCode,
                 bool& result) noexcept {
        return CompareVariantNumber(op, value_, onLeft, other, otherCode, result);
    }

private:
    NumberOperand value_;
};

}  // namespace ps
