// The script's arithmetic and logical operators on Variants.
//
// Operands fall into kinds (variant_values.h). Null makes the result Null (except where "and"
// and "or" are decided by the other operand alone); Empty counts as 0, or as an empty text next
// to a text in "+". Two texts joined by "+" concatenate; otherwise texts take part as numbers.
// "+" and "-" give a date when a date takes part (the other operand read as a date; date minus
// date gives a double) and "*" with a date gives a double; otherwise "+", "-" and "*" give a
// currency when a currency takes part, else a double when a float or a text takes part, else
// an integer: Integer while the result fits in 32 bits, Int64 when an Int64 or LongWord takes
// part or the result needs it, and a double when even 64 bits overflow. "/" gives a double (a
// currency when the dividend is a currency and the divisor is no date). "div", "mod", "shl",
// "shr" and the bitwise "and", "or", "xor" work on integers (Integer, or Int64 as above);
// "and", "or", "xor" of two Booleans, or of a Boolean and a text, are logical and give a
// Boolean. Division by zero raises EZeroDivide for "/" (EInvalidOp for 0 / 0) and EDivByZero
// for "div" and "mod".
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/exceptions.h"
#include "platform/variant.h"
#include "platform/variant_errors.h"
#include "platform/variant_values.h"

namespace rtl {

using namespace variant_values;

namespace {

// 128-bit intermediates for products of scaled currency amounts.
__extension__ typedef __int128 Int128;

const char* opSymbol(TVarOp op) {
    switch (op) {
        case TVarOp::Add: return "+";
        case TVarOp::Subtract: return "-";
        case TVarOp::Multiply: return "*";
        case TVarOp::Divide: return "/";
        case TVarOp::IntDivide: return "div";
        case TVarOp::Modulus: return "mod";
        case TVarOp::ShiftLeft: return "shl";
        case TVarOp::ShiftRight: return "shr";
        case TVarOp::And: return "and";
        case TVarOp::Or: return "or";
        case TVarOp::Xor: return "xor";
    }
    return "?";
}

bool isNumeric(VarKind k) {
    return k == VarKind::Boolean || k == VarKind::Integer || k == VarKind::Int64 || k == VarKind::Float ||
           k == VarKind::Currency || k == VarKind::Date;
}

bool fitsInt32(std::int64_t n) {
    return n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max();
}

Variant integerResult(std::int64_t n, bool wide) {
    if (wide || !fitsInt32(n)) return Variant(static_cast<long long>(n));
    return Variant(static_cast<int>(n));
}

[[noreturn]] void raiseFloatOverflow() { throw EOverflow("Floating point overflow"); }

double checkedFloat(double result, double a, double b) {
    if (std::isinf(result) && std::isfinite(a) && std::isfinite(b)) raiseFloatOverflow();
    return result;
}

Variant dateResult(double value) {
    if (!(value >= kMinDateTime && value < kMaxDateTime)) variant_errors::RaiseInvalidCast();
    return Variant::FromDate(value);
}

// ---- Null and Empty ----

// "and" with a false or zero operand is that operand, "or" with a true or non-zero one is that
// operand, whatever the other side; everything else with Null is Null.
Variant nullResult(const Variant& left, const Variant& right, TVarOp op) {
    const Variant& other = left.IsNull() ? right : left;
    VarKind kind = KindOf(other.VType);
    if ((op == TVarOp::And || op == TVarOp::Or) && isNumeric(kind)) {
        bool zero = ReadDouble(other, varDouble) == 0;
        if (op == TVarOp::And ? zero : !zero) return other;
    }
    return Variant::Null();
}

// Empty stands for an empty text of the other side's kind in a concatenation, else for 0.
Variant emptyStandIn(const Variant& other, TVarOp op) {
    if (op == TVarOp::Add && IsString(other.VType)) {
        Variant text;
        text.VType = other.VType;  // a null string pointer is the empty text of every string code
        return text;
    }
    return Variant(0);
}

// ---- Texts and Booleans ----

Variant concatenate(const Variant& left, const Variant& right) {
    if (left.VType == varString && right.VType == varString) return Variant(left.AsAnsiString() + right.AsAnsiString());
    UnicodeString joined = StringText(left) + StringText(right);
    if (left.VType == varOleStr || right.VType == varOleStr) return Variant(WideString(joined.view()));
    return Variant(joined);
}

bool isLogical(VarKind left, VarKind right) {
    return (left == VarKind::Boolean && (right == VarKind::Boolean || right == VarKind::String)) ||
           (right == VarKind::Boolean && left == VarKind::String);
}

Variant logicalOp(bool a, bool b, TVarOp op) {
    switch (op) {
        case TVarOp::And: return Variant(a && b);
        case TVarOp::Or: return Variant(a || b);
        default: return Variant(a != b);
    }
}

// ---- Integer operators ----

[[noreturn]] void raiseDivByZero() { throw EDivByZero("Division by zero"); }

template <typename Int>
Int integerOp(Int a, Int b, TVarOp op) {
    using Unsigned = std::make_unsigned_t<Int>;
    constexpr unsigned kShiftMask = sizeof(Int) * 8 - 1;
    switch (op) {
        case TVarOp::IntDivide:
        case TVarOp::Modulus:
            if (b == 0) raiseDivByZero();
            // The lowest value divided by -1 wraps around instead of trapping.
            if (b == -1) return op == TVarOp::IntDivide ? static_cast<Int>(Unsigned(0) - static_cast<Unsigned>(a)) : 0;
            return op == TVarOp::IntDivide ? a / b : a % b;
        case TVarOp::ShiftLeft: return static_cast<Int>(static_cast<Unsigned>(a) << (static_cast<unsigned>(b) & kShiftMask));
        case TVarOp::ShiftRight: return static_cast<Int>(static_cast<Unsigned>(a) >> (static_cast<unsigned>(b) & kShiftMask));
        case TVarOp::And: return a & b;
        case TVarOp::Or: return a | b;
        default: return a ^ b;
    }
}

Variant integerOperator(const Variant& left, const Variant& right, TVarOp op) {
    std::int64_t a = ReadInt64(left, varInt64);
    std::int64_t b = ReadInt64(right, varInt64);
    bool wide = KindOf(left.VType) == VarKind::Int64 || KindOf(right.VType) == VarKind::Int64 || !fitsInt32(a) ||
                !fitsInt32(b);
    if (wide) return Variant(static_cast<long long>(integerOp<std::int64_t>(a, b, op)));
    return Variant(static_cast<int>(integerOp<std::int32_t>(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b), op)));
}

// ---- + - * ----

double floatOp(double a, double b, TVarOp op) {
    switch (op) {
        case TVarOp::Add: return checkedFloat(a + b, a, b);
        case TVarOp::Subtract: return checkedFloat(a - b, a, b);
        default: return checkedFloat(a * b, a, b);
    }
}

// Rounds a quotient of scaled amounts to the nearest unit, halves to even.
std::int64_t roundedQuotient(Int128 numerator, std::int64_t denominator) {
    Int128 q = numerator / denominator, r = numerator % denominator;
    Int128 twice = 2 * (r < 0 ? -r : r);
    int direction = (r < 0) != (denominator < 0) ? -1 : 1;
    if (twice > denominator || (twice == denominator && q % 2 != 0)) q += direction;
    if (q > std::numeric_limits<std::int64_t>::max() || q < std::numeric_limits<std::int64_t>::min()) raiseFloatOverflow();
    return static_cast<std::int64_t>(q);
}

Variant currencyArithmetic(const Variant& left, const Variant& right, TVarOp op) {
    std::int64_t result = 0;
    if (op == TVarOp::Multiply && (left.VType != varCurrency || right.VType != varCurrency)) {
        // An amount times a number keeps the amount's scale.
        const Variant& amount = left.VType == varCurrency ? left : right;
        const Variant& factor = left.VType == varCurrency ? right : left;
        Currency product;
        if (!Currency::TryFromLongDouble(static_cast<long double>(amount.VCurrency) / Currency::kScale *
                                             ReadDouble(factor, varCurrency),
                                         product))
            raiseFloatOverflow();
        return Variant(product);
    }
    std::int64_t a = ReadCurrency(left).Scaled, b = ReadCurrency(right).Scaled;
    bool overflow = false;
    switch (op) {
        case TVarOp::Add: overflow = __builtin_add_overflow(a, b, &result); break;
        case TVarOp::Subtract: overflow = __builtin_sub_overflow(a, b, &result); break;
        default: result = roundedQuotient(static_cast<Int128>(a) * b, Currency::kScale); break;
    }
    if (overflow) raiseFloatOverflow();
    return Variant(Currency::FromScaled(result));
}

Variant integerArithmetic(const Variant& left, const Variant& right, TVarOp op) {
    std::int64_t a = ReadInt64(left, varInt64), b = ReadInt64(right, varInt64), result = 0;
    bool overflow = false;
    switch (op) {
        case TVarOp::Add: overflow = __builtin_add_overflow(a, b, &result); break;
        case TVarOp::Subtract: overflow = __builtin_sub_overflow(a, b, &result); break;
        default: overflow = __builtin_mul_overflow(a, b, &result); break;
    }
    if (overflow) return Variant(floatOp(static_cast<double>(a), static_cast<double>(b), op));
    bool wide = KindOf(left.VType) == VarKind::Int64 || KindOf(right.VType) == VarKind::Int64;
    return integerResult(result, wide);
}

Variant arithmetic(const Variant& left, const Variant& right, TVarOp op) {
    VarKind l = KindOf(left.VType), r = KindOf(right.VType);
    auto either = [&](VarKind k) { return l == k || r == k; };
    if (either(VarKind::Date)) {
        if (op == TVarOp::Multiply) return Variant(floatOp(ReadDouble(left, varDouble), ReadDouble(right, varDouble), op));
        double value = floatOp(ReadDate(left), ReadDate(right), op);
        if (op == TVarOp::Subtract && l == VarKind::Date && r == VarKind::Date) return Variant(value);
        return dateResult(value);
    }
    if (either(VarKind::Currency)) return currencyArithmetic(left, right, op);
    if (either(VarKind::Float) || either(VarKind::String))
        return Variant(floatOp(ReadDouble(left, varDouble), ReadDouble(right, varDouble), op));
    return integerArithmetic(left, right, op);
}

// ---- / ----

[[noreturn]] void raiseFloatDivisionByZero(double dividend) {
    if (dividend == 0 || std::isnan(dividend)) throw EInvalidOp("Invalid floating point operation");
    throw EZeroDivide("Floating point division by zero");
}

Variant divide(const Variant& left, const Variant& right) {
    VarKind r = KindOf(right.VType);
    if (left.VType == varCurrency && r != VarKind::Date) {
        long double divisor = ReadDouble(right, varCurrency);
        long double amount = static_cast<long double>(left.VCurrency) / Currency::kScale;
        if (divisor == 0) raiseFloatDivisionByZero(static_cast<double>(amount));
        Currency quotient;
        if (!Currency::TryFromLongDouble(amount / divisor, quotient)) raiseFloatOverflow();
        return Variant(quotient);
    }
    double a = ReadDouble(left, varDouble), b = ReadDouble(right, varDouble);
    if (b == 0) raiseFloatDivisionByZero(a);
    return Variant(checkedFloat(a / b, a, b));
}

}  // namespace

Variant VarBinaryOp(const Variant& left, const Variant& right, TVarOp op) {
    // Two Integers, the most frequent case: + - * cannot overflow 64 bits, and the integer
    // operators work in 32 bits, exactly as the general path below decides for them.
    if (left.VType == varInteger && right.VType == varInteger && op != TVarOp::Divide) {
        const std::int64_t a = left.VInteger;
        const std::int64_t b = right.VInteger;
        switch (op) {
            case TVarOp::Add: return integerResult(a + b, false);
            case TVarOp::Subtract: return integerResult(a - b, false);
            case TVarOp::Multiply: return integerResult(a * b, false);
            default: return Variant(static_cast<int>(integerOp<std::int32_t>(left.VInteger, right.VInteger, op)));
        }
    }
    // Doubles mixed with Integers for + - *: computed in double precision, as the general path
    // below does for any Float operand.
    const auto plainNumber = [](const Variant& v) { return v.VType == varDouble || v.VType == varInteger; };
    if (plainNumber(left) && plainNumber(right) &&
        (op == TVarOp::Add || op == TVarOp::Subtract || op == TVarOp::Multiply)) {
        const double a = left.VType == varDouble ? left.VDouble : left.VInteger;
        const double b = right.VType == varDouble ? right.VDouble : right.VInteger;
        return Variant(floatOp(a, b, op));
    }
    VarKind l = KindOf(left.VType), r = KindOf(right.VType);
    if (l == VarKind::Other || r == VarKind::Other) variant_errors::RaiseInvalidOp(left.VType, opSymbol(op), right.VType);
    if (l == VarKind::Empty || r == VarKind::Empty) {
        Variant a = l == VarKind::Empty ? emptyStandIn(right, op) : left;
        Variant b = r == VarKind::Empty ? emptyStandIn(left, op) : right;
        return VarBinaryOp(a, b, op);
    }
    if (l == VarKind::Null || r == VarKind::Null) return nullResult(left, right, op);
    switch (op) {
        case TVarOp::Add:
            if (l == VarKind::String && r == VarKind::String) return concatenate(left, right);
            return arithmetic(left, right, op);
        case TVarOp::Subtract:
        case TVarOp::Multiply: return arithmetic(left, right, op);
        case TVarOp::Divide: return divide(left, right);
        case TVarOp::And:
        case TVarOp::Or:
        case TVarOp::Xor:
            if (isLogical(l, r)) return logicalOp(ReadBoolean(left), ReadBoolean(right), op);
            return integerOperator(left, right, op);
        default: return integerOperator(left, right, op);
    }
}

Variant VarNegate(const Variant& v) {
    switch (v.VType) {
        case varEmpty: return Variant(static_cast<short>(0));
        case varNull: return Variant::Null();
        // The platform negates the Boolean's ordinal (True is 1 here), giving -1 for True.
        case varBoolean: return Variant(static_cast<short>(v.VBoolean != 0 ? -1 : 0));
        case varShortInt: return Variant(static_cast<signed char>(-v.VShortInt));
        case varByte: return Variant(static_cast<short>(-v.VByte));
        case varSmallInt: return Variant(static_cast<short>(-v.VSmallInt));
        case varWord: return Variant(-static_cast<int>(v.VWord));
        case varInteger: return Variant(static_cast<int>(0u - static_cast<std::uint32_t>(v.VInteger)));
        case varLongWord: return Variant(-static_cast<long long>(v.VLongWord));
        case varInt64: return Variant(static_cast<long long>(0ull - static_cast<std::uint64_t>(v.VInt64)));
        case varSingle: return Variant(-static_cast<double>(v.VSingle));
        case varDouble: return Variant(-v.VDouble);
        case varCurrency: return Variant(Currency::FromScaled(static_cast<std::int64_t>(0ull - static_cast<std::uint64_t>(v.VCurrency))));
        case varDate: return dateResult(-v.VDate);
        default:
            if (IsString(v.VType)) return Variant(-ReadDouble(v, varDouble));
            variant_errors::RaiseInvalidUnaryOp("-", v.VType);
    }
}

Variant VarNot(const Variant& v) {
    switch (v.VType) {
        case varEmpty: return Variant(static_cast<signed char>(-1));
        case varNull: return Variant::Null();
        case varBoolean: return Variant(v.VBoolean == 0);
        case varShortInt: return Variant(static_cast<signed char>(~v.VShortInt));
        case varByte: return Variant(static_cast<unsigned char>(~v.VByte));
        case varSmallInt: return Variant(static_cast<short>(~v.VSmallInt));
        case varWord: return Variant(static_cast<unsigned short>(~v.VWord));
        case varInteger: return Variant(~v.VInteger);
        case varLongWord: return Variant(~v.VLongWord);
        case varInt64: return Variant(static_cast<long long>(~v.VInt64));
        case varSingle:
        case varDouble:
        case varCurrency:
        case varDate: return integerResult(~ReadInt64(v, varInt64), false);
        default: break;
    }
    if (!IsString(v.VType)) variant_errors::RaiseInvalidUnaryOp("not", v.VType);
    // A text is negated bitwise when it is an integer, logically when it is a Boolean.
    std::int64_t n = 0;
    if (TryTextToInteger(StringText(v), n)) return integerResult(~n, false);
    try {
        return Variant(!ReadBoolean(v));
    } catch (const EVariantError&) {
        variant_errors::RaiseInvalidUnaryOp("not", v.VType);
    }
}

}  // namespace rtl
