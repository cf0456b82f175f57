// Compile-time evaluation of operators on constant values with the executor's arithmetic.
#include "engine/compiler/constant_folding.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "engine/compiler/compiler.h"
#include "platform/codepage.h"

namespace ps {

namespace {

// Only division by zero, invalid operations and overflow count as failures; underflow and inexact
// results are not in this mask, so a fold never fails on them.
constexpr int kFloatFailures = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
constexpr const char* kInvalidFloatOperation = "Invalid floating point operation";
constexpr const char* kFloatOverflow = "Floating point overflow";
constexpr const char* kIntegerOverflow = "Integer overflow";
// Currency values hold an integer count of ten-thousandths, so 1.5 is stored as 15000.
constexpr long double kCurrencyScale = 10000.0L;

// ---- failures ----

bool Fail(TPSFoldError& error, TPSPascalCompilerErrorType kind, const AnsiString& param = AnsiString()) {
    // Fail always returns false, so callers can write `return Fail(...)` to stop a fold and record
    // the reason in one step.
    error.Kind = kind;
    error.Param = param;
    return false;
}

// Every operand pair or operator a fold cannot handle ends here with ecTypeMismatch and an empty
// parameter.
bool Mismatch(TPSFoldError& error) { return Fail(error, ecTypeMismatch); }

// Turns the floating-point exception flags raised since they were last cleared into a failure.
bool RaisedFloatFailure(TPSFoldError& error) {
    // The flags are only meaningful after the caller has cleared them just before the operation
    // being checked, as FoldReals and FoldCurrency do.
    int raised = std::fetestexcept(kFloatFailures);
    if (raised == 0) return false;
    // Division by zero takes precedence over the other flags. Because Fail returns false, negating
    // it makes this function return true ("a failure was raised").
    if (raised & FE_DIVBYZERO) return !Fail(error, ecDivideByZero);
    // When overflow and invalid are both raised, the overflow text is reported.
    return !Fail(error, ecMathError, (raised & FE_OVERFLOW) ? kFloatOverflow : kInvalidFloatOperation);
}

// ---- type classes of values ----

TPSType* TypeOf(const TKrRVariant& value) { return ResolveTypeLink(value.FType); }

// Gives 0 when the type link does not resolve to a type, so such values fall through to the
// default branches of every switch below.
std::uint8_t CodeOf(const TKrRVariant& value) {
    const TPSType* type = TypeOf(value);
    return type ? type->BaseType : 0;
}

// Integers, characters and enumerations share OrdinalValue and StoreOrdinal, which makes them
// interconvertible in FoldCast.
bool IsOrdinalCode(std::uint8_t c) { return IsIntegerCode(c) || IsCharCode(c) || c == tcEnum; }
// This relies on the six comparison operators being contiguous in the enumeration, otGreaterEqual
// (12) through otNotEqual (17).
bool IsComparison(TPSBinOperatorType op) { return op >= otGreaterEqual && op <= otNotEqual; }

// ---- reading and writing values ----

// The value of an integer, character or enumeration, widened by the signedness of its type.
std::int64_t OrdinalValue(const TKrRVariant& value) {
    // Unsigned codes widen with zero fill and signed codes with sign extension, so a ShortInt -1
    // reads as -1 and a Byte 255 reads as 255.
    switch (CodeOf(value)) {
        case tcU8: return value.tu8;
        case tcS8: return value.tS8;
        case tcU16: return value.tu16;
        case tcS16: return value.ts16;
        case tcU32: return value.tu32;
        case tcS32: return value.ts32;
        case tcS64: return value.ts64;
        // The detour through unsigned char makes a byte such as 0xE9 read as 233 rather than a
        // negative number.
        case tcChar: return static_cast<unsigned char>(value.tchar);
        case tcWideChar: return value.twidechar;
        case tcEnum: return value.tu32;
        default: return 0;
    }
}

// Stores the low bits of `bits` that the value's type holds.
void StoreOrdinal(TKrRVariant& value, std::uint64_t bits) {
    // Truncation makes this the single place where results wrap. For example, 300 stored into a
    // Byte keeps 300 mod 256 = 44, and 128 stored into a ShortInt becomes -128.
    switch (CodeOf(value)) {
        case tcU8: value.tu8 = static_cast<std::uint8_t>(bits); break;
        case tcS8: value.tS8 = static_cast<std::int8_t>(bits); break;
        case tcU16: value.tu16 = static_cast<std::uint16_t>(bits); break;
        case tcS16: value.ts16 = static_cast<std::int16_t>(bits); break;
        case tcU32: value.tu32 = static_cast<std::uint32_t>(bits); break;
        case tcS32: value.ts32 = static_cast<std::int32_t>(bits); break;
        case tcS64: value.ts64 = static_cast<std::int64_t>(bits); break;
        case tcChar: value.tchar = static_cast<char>(bits); break;
        case tcWideChar: value.twidechar = static_cast<char16_t>(bits); break;
        case tcEnum: value.tu32 = static_cast<std::uint32_t>(bits); break;
        default: break;
    }
}

// The value of a number as a real; currency amounts are unscaled.
long double RealValue(const TKrRVariant& value) {
    // Integers, characters and enumerations fall to the default and convert through their ordinal;
    // for example, currency 15000 reads as 1.5.
    switch (CodeOf(value)) {
        case tcSingle: return value.tsingle;
        case tcDouble: return value.tdouble;
        case tcExtended: return value.textended;
        case tcCurrency: return static_cast<long double>(value.tcurrency) / kCurrencyScale;
        default: return static_cast<long double>(OrdinalValue(value));
    }
}

// Stores a real into the value's floating type; a finite result too large for a narrower type
// fails with an overflow.
bool StoreReal(TKrRVariant& value, long double real, TPSFoldError& error) {
    // Infinities and NaN skip the range check and are stored as they are; only finite values
    // beyond the target's maximum fail.
    const bool finite = std::isfinite(real);
    switch (CodeOf(value)) {
        case tcSingle:
            if (finite && std::fabs(real) > std::numeric_limits<float>::max()) {
                return Fail(error, ecMathError, kFloatOverflow);
            }
            value.tsingle = static_cast<float>(real);
            return true;
        case tcDouble:
            if (finite && std::fabs(real) > std::numeric_limits<double>::max()) {
                return Fail(error, ecMathError, kFloatOverflow);
            }
            value.tdouble = static_cast<double>(real);
            return true;
        default:
            // Extended, and any other code, receives the full long double.
            value.textended = real;
            return true;
    }
}

// Rounds a scaled currency amount to the nearest unit (halves to even, as the processor does).
bool StoreCurrencyAmount(TKrRVariant& value, long double amount, TPSFoldError& error) {
    // nearbyintl follows the current rounding mode and raises no inexact flag; under the default
    // mode, 2.5 rounds to 2 and 3.5 to 4.
    long double rounded = std::nearbyintl(amount);
    constexpr long double kLimit = 9223372036854775807.0L;
    // The negated form also rejects NaN, because every comparison with NaN is false. Amounts
    // outside the Int64 range fail instead of being converted.
    if (!(rounded >= -kLimit - 1 && rounded <= kLimit)) return Fail(error, ecMathError, kInvalidFloatOperation);
    value.tcurrency = static_cast<std::int64_t>(rounded);
    return true;
}

AnsiString WideToAnsiText(const std::u16string& text) { return rtl::UnicodeToAnsi(text); }

std::u16string AnsiToWideText(const AnsiString& text) { return rtl::AnsiToUnicode(text.view()).str(); }

// The 8-bit text of a string or character value (wide text converted by the system code page).
AnsiString AnsiText(const TKrRVariant& value) {
    switch (CodeOf(value)) {
        case tcAnsiString:
        case tcPChar: return value.tstring;
        // A character becomes a one-byte string, so it can be concatenated or compared like text.
        case tcChar: return AnsiString(1, value.tchar);
        case tcWideString: return WideToAnsiText(value.twidestring);
        case tcUnicodeString: return WideToAnsiText(value.tunistring);
        // A wide character becomes a one-unit wide string and then goes through the code-page
        // conversion, like the wide strings above.
        case tcWideChar: return WideToAnsiText(std::u16string(1, value.twidechar));
        default: return AnsiString();
    }
}

// The 16-bit text of a string or character value (8-bit text converted by the system code page).
std::u16string WideText(const TKrRVariant& value) {
    switch (CodeOf(value)) {
        case tcWideString: return value.twidestring;
        case tcUnicodeString: return value.tunistring;
        case tcWideChar: return std::u16string(1, value.twidechar);
        // Ansi strings, PChar and Char take this branch; values of any other type give an empty
        // string.
        default: return AnsiToWideText(AnsiText(value));
    }
}

void StoreBoolean(TPSPascalCompiler& compiler, TKrRVariant& value, bool flag) {
    // Resetting to the default Boolean type replaces whatever type left had, so a comparison of
    // two strings yields a Boolean. True is stored as 1 and false as 0.
    InitializeVariant(value, compiler.FDefaultBoolType);
    value.tu32 = flag ? 1 : 0;
}

bool SameType(const TKrRVariant& left, const TKrRVariant& right) {
    // The null check keeps two values with unresolved types from counting as the same type.
    return TypeOf(left) != nullptr && TypeOf(left) == TypeOf(right);
}

// ---- arithmetic ----

// One integer operator in the type T, wrapping around; shift counts use the low bits that fit
// the width (5 for 32-bit, 6 for 64-bit arithmetic).
template <typename T>
bool IntegerArithmetic(TPSBinOperatorType op, T a, T b, T& result, TPSFoldError& error) {
    using U = std::make_unsigned_t<T>;
    // The mask is the width minus one, 31 or 63. A 32-bit shift by 33 therefore shifts by 33 & 31
    // = 1.
    constexpr U kShiftMask = sizeof(T) * 8 - 1;
    // Addition, subtraction, multiplication and the bit operations run on the unsigned form, so
    // overflow wraps modulo 2^width instead of being signed overflow.
    const U ua = static_cast<U>(a);
    const U ub = static_cast<U>(b);
    switch (op) {
        case otAdd: result = static_cast<T>(ua + ub); return true;
        case otSub: result = static_cast<T>(ua - ub); return true;
        case otMul: result = static_cast<T>(ua * ub); return true;
        case otAnd: result = static_cast<T>(ua & ub); return true;
        case otOr: result = static_cast<T>(ua | ub); return true;
        case otXor: result = static_cast<T>(ua ^ ub); return true;
        case otShl: result = static_cast<T>(ua << (ub & kShiftMask)); return true;
        case otShr: result = static_cast<T>(ua >> (ub & kShiftMask)); return true;
        case otDiv:
        case otIntDiv:
        case otMod:
            // The zero test comes first, so both x div 0 and x mod 0 report ecDivideByZero.
            if (b == 0) return Fail(error, ecDivideByZero);
            if constexpr (std::is_signed_v<T>) {
                // The minimum divided by -1 has no representable result in T (for 32 bits,
                // -2147483648 / -1), so it is rejected before the division runs.
                if (a == std::numeric_limits<T>::min() && b == T(-1))
                    return Fail(error, ecInternalError, kIntegerOverflow);
            }
            // Both / and div divide as integers and truncate toward zero: -7 / 2 gives -3, and -7
            // mod 2 gives -1 because mod takes the sign of the left operand.
            result = op == otMod ? static_cast<T>(a % b) : static_cast<T>(a / b);
            return true;
        default:
            // This catches every operator without an integer meaning here, the comparisons
            // included, although FoldBinary handles those first.
            return Mismatch(error);
    }
}

// Integer operands: Int64 computes in 64 bits; Byte, Word and LongWord in unsigned 32 bits;
// ShortInt, SmallInt and LongInt in signed 32 bits (the right operand taken in the same form).
// The result is cut to the left operand's width.
bool FoldIntegers(TPSBinOperatorType op, TKrRVariant& left, const TKrRVariant& right, TPSFoldError& error) {
    const std::uint8_t code = CodeOf(left);
    // The right operand is read once, sign- or zero-extended by its own type, and then narrowed to
    // the width each branch computes in.
    const std::int64_t b = OrdinalValue(right);
    if (code == tcS64) {
        std::int64_t result = 0;
        if (!IntegerArithmetic<std::int64_t>(op, left.ts64, b, result, error)) return false;
        left.ts64 = result;
        return true;
    }
    if (code == tcU8 || code == tcU16 || code == tcU32) {
        std::uint32_t result = 0;
        // For example, Byte 200 + 100 computes 300 in 32 bits, and StoreOrdinal keeps 44 in the
        // Byte.
        if (!IntegerArithmetic<std::uint32_t>(op, static_cast<std::uint32_t>(OrdinalValue(left)),
                                              static_cast<std::uint32_t>(b), result, error)) {
            return false;
        }
        StoreOrdinal(left, result);
        return true;
    }
    std::int32_t result = 0;
    // For example, ShortInt 127 + 1 computes 128 in 32 bits, and the store into an 8-bit type
    // yields -128.
    if (!IntegerArithmetic<std::int32_t>(op, static_cast<std::int32_t>(OrdinalValue(left)),
                                         static_cast<std::int32_t>(b), result, error)) {
        return false;
    }
    // Sign-extending to 64 bits before the cast keeps the two's-complement low bits that
    // StoreOrdinal truncates to.
    StoreOrdinal(left, static_cast<std::uint64_t>(static_cast<std::int64_t>(result)));
    return true;
}

bool FoldReals(TPSBinOperatorType op, TKrRVariant& left, const TKrRVariant& right, TPSFoldError& error) {
    const long double a = RealValue(left);
    const long double b = RealValue(right);
    // Testing for a zero divisor before the floating-point division makes 0 / 0 report
    // ecDivideByZero rather than an invalid operation. On reals, div divides the same way as /.
    if ((op == otDiv || op == otIntDiv) && b == 0) return Fail(error, ecDivideByZero);
    // Clearing first means RaisedFloatFailure sees only flags raised by this one operation.
    std::feclearexcept(kFloatFailures);
    // volatile stops the compiler from moving or folding away the arithmetic, so the flags tested
    // after the switch belong to this computation.
    volatile long double result = 0;
    switch (op) {
        case otAdd: result = a + b; break;
        case otSub: result = a - b; break;
        case otMul: result = a * b; break;
        case otDiv:
        case otIntDiv: result = a / b; break;
        default: return Mismatch(error);
    }
    if (RaisedFloatFailure(error)) return false;
    // The result goes back into the left operand's own floating type. For example, Single + Double
    // stores into a Single and fails if the value exceeds the Single range.
    return StoreReal(left, result, error);
}

// Currency keeps its scaled amount: integer and real right operands are scaled for + and -,
// a currency right operand is unscaled for * and /; results round to the nearest unit.
bool FoldCurrency(TPSBinOperatorType op, TKrRVariant& left, const TKrRVariant& right, TPSFoldError& error) {
    const bool currencyRight = CodeOf(right) == tcCurrency;
    // Both amount and a currency right operand stay in scaled units. Only non-currency right
    // operands are read as plain reals.
    const long double amount = static_cast<long double>(left.tcurrency);
    const long double b = currencyRight ? static_cast<long double>(right.tcurrency) : RealValue(right);
    if ((op == otDiv || op == otIntDiv) && b == 0) return Fail(error, ecDivideByZero);
    std::feclearexcept(kFloatFailures);
    volatile long double result = 0;
    switch (op) {
        // For example, currency 1.5 (15000) + integer 2 gives 15000 + 2 * 10000 = 35000, which is
        // 3.5.
        case otAdd: result = amount + (currencyRight ? b : b * kCurrencyScale); break;
        case otSub: result = amount - (currencyRight ? b : b * kCurrencyScale); break;
        // Currency times currency removes one scale factor: 15000 * 20000 / 10000 = 30000, so 1.5
        // * 2 = 3.
        case otMul: result = currencyRight ? amount * b / kCurrencyScale : amount * b; break;
        case otDiv:
        // Currency divided by currency restores the scale: 15000 * 10000 / 20000 = 7500, so 1.5 /
        // 2 = 0.75. Dividing by a real divides the scaled amount directly.
        case otIntDiv: result = currencyRight ? amount * kCurrencyScale / b : amount / b; break;
        default: return Mismatch(error);
    }
    if (RaisedFloatFailure(error)) return false;
    return StoreCurrencyAmount(left, result, error);
}

// An integer left operand of a real operation takes the right operand's real type first.
bool ConvertIntegerToReal(TKrRVariant& value, TPSType* realType, TPSFoldError& error) {
    // The ordinal is read before InitializeVariant re-types the value, because after that the old
    // field no longer has its meaning.
    const long double real = static_cast<long double>(OrdinalValue(value));
    InitializeVariant(value, realType);
    // With a currency right operand, integer 2 becomes the scaled amount 20000.
    if (CodeOf(value) == tcCurrency) return StoreCurrencyAmount(value, real * kCurrencyScale, error);
    return StoreReal(value, real, error);
}

bool FoldNumbers(TPSBinOperatorType op, TKrRVariant& left, const TKrRVariant& right, TPSFoldError& error) {
    // Only the left operand is converted; the right keeps its type and is read through RealValue
    // or as currency. For example, Integer 2 + Single 1.5 turns left into Single 2.0 first.
    if (IsIntegerCode(CodeOf(left)) && !ConvertIntegerToReal(left, TypeOf(right), error)) return false;
    // Currency is tested after the conversion, so an integer left operand paired with a currency
    // right operand also takes the scaled path.
    if (CodeOf(left) == tcCurrency) return FoldCurrency(op, left, right, error);
    return FoldReals(op, left, right, error);
}

// String and character operands of "+": 8-bit operands give an AnsiString, any wide operand a
// WideString.
void Concatenate(TPSPascalCompiler& compiler, TKrRVariant& left, const TKrRVariant& right) {
    // For example, Char 'a' + AnsiString 'b' gives the AnsiString "ab", while Char + WideChar goes
    // to the wide branch.
    if (IsAnsiTextCode(CodeOf(left)) && IsAnsiTextCode(CodeOf(right))) {
        // The text is built before InitializeVariant re-types left, because left is one of the
        // sources.
        AnsiString text = AnsiText(left) + AnsiText(right);
        InitializeVariant(left, compiler.AnonymousBaseType(tcAnsiString));
        left.tstring = text;
        return;
    }
    // Ansi operands are widened through the system code page before joining.
    std::u16string text = WideText(left) + WideText(right);
    InitializeVariant(left, compiler.AnonymousBaseType(tcWideString));
    left.twidestring = std::move(text);
}

// Sets of one type: + is the union, - the difference, * the intersection.
bool FoldSets(TPSBinOperatorType op, TKrRVariant& left, const TKrRVariant& right, TPSFoldError& error) {
    if (op != otAdd && op != otSub && op != otMul) return Mismatch(error);
    // All writes go through the pointer that unique() returns, not through left.tstring's element
    // access.
    char* bytes = left.tstring.unique();
    // Only the common prefix of the two bitmaps is combined; bytes of left beyond right's length
    // keep their value.
    const std::size_t count = std::min(left.tstring.size(), right.tstring.size());
    for (std::size_t i = 0; i < count; ++i) {
        const char r = right.tstring[i];
        switch (op) {
            case otAdd: bytes[i] = static_cast<char>(bytes[i] | r); break;
            // Difference clears in left every bit that is set in right.
            case otSub: bytes[i] = static_cast<char>(bytes[i] & ~r); break;
            default: bytes[i] = static_cast<char>(bytes[i] & r); break;
        }
    }
    return true;
}

// ---- comparisons ----

template <typename T>
int ThreeWay(const T& a, const T& b) {
    // The ThreeWay template uses only operator<, so it serves integers, reals and both string
    // types. For reals, NaN against anything gives 0.
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool OrderingHolds(TPSBinOperatorType op, int order) {
    switch (op) {
        case otGreaterEqual: return order >= 0;
        case otLessEqual: return order <= 0;
        case otGreater: return order > 0;
        case otLess: return order < 0;
        case otEqual: return order == 0;
        // The default arm is reached only by otNotEqual, since FoldBinary calls this only for the
        // six comparison operators.
        default: return order != 0;
    }
}

// Every element of `part` is in `whole` (set bitmaps of one type).
bool IsSubset(const AnsiString& part, const AnsiString& whole) {
    // Only bytes present in both bitmaps are checked, so extra bytes in either one are ignored.
    for (std::size_t i = 0; i < part.size() && i < whole.size(); ++i) {
        // A bit set in part but clear in whole means an element missing from whole.
        if ((part[i] & ~whole[i]) != 0) return false;
    }
    return true;
}

bool CompareSets(TPSBinOperatorType op, const TKrRVariant& left, const TKrRVariant& right, bool& result,
                 TPSFoldError& error) {
    switch (op) {
        // Equality compares the whole bitmaps byte for byte, so bitmaps of different lengths are
        // unequal.
        case otEqual: result = left.tstring == right.tstring; return true;
        case otNotEqual: result = !(left.tstring == right.tstring); return true;
        // left >= right holds when right is a subset of left, and left <= right the other way
        // round. Strict < and > on sets are mismatches.
        case otGreaterEqual: result = IsSubset(right.tstring, left.tstring); return true;
        case otLessEqual: result = IsSubset(left.tstring, right.tstring); return true;
        default: return Mismatch(error);
    }
}

// Numbers compare numerically, strings and characters by ordinal character codes (in the width
// of the left operand), sets by their bitmaps, values of one enumeration type by ordinal (only
// for = and <>).
bool CompareValues(TPSBinOperatorType op, const TKrRVariant& left, const TKrRVariant& right, bool& result,
                   TPSFoldError& error) {
    // The branch order matters. Integer pairs compare as Int64 and currency pairs as scaled
    // integers, both exactly; only mixed numbers go through long double.
    const std::uint8_t l = CodeOf(left);
    const std::uint8_t r = CodeOf(right);
    int order = 0;
    if (IsIntegerCode(l) && IsIntegerCode(r)) {
        order = ThreeWay(OrdinalValue(left), OrdinalValue(right));
    } else if (l == tcCurrency && r == tcCurrency) {
        order = ThreeWay(left.tcurrency, right.tcurrency);
    } else if (IsNumericCode(l) && IsNumericCode(r)) {
        order = ThreeWay(RealValue(left), RealValue(right));
    } else if (IsTextCode(l) && IsTextCode(r)) {
        // When the left operand is 8-bit text, a wide right operand is narrowed through the code
        // page before comparing. Otherwise both sides are widened.
        order =
            IsAnsiTextCode(l) ? ThreeWay(AnsiText(left), AnsiText(right)) : ThreeWay(WideText(left), WideText(right));
    } else if (l == tcSet && SameType(left, right)) {
        // Sets take their own path because subset order is not a total order that ThreeWay could
        // express.
        return CompareSets(op, left, right, result, error);
    } else if (l == tcEnum && SameType(left, right) && (op == otEqual || op == otNotEqual)) {
        // Two enumeration values compare only for = and <>; ordering comparisons on them fall to
        // the mismatch below.
        order = ThreeWay(left.tu32, right.tu32);
    } else {
        return Mismatch(error);
    }
    result = OrderingHolds(op, order);
    return true;
}

// "in": the left operand's ordinal is an element of the right set, whose element type is the
// left operand's type.
bool FoldMembership(TPSPascalCompiler& compiler, TKrRVariant& left, const TKrRVariant& right, TPSFoldError& error) {
    // The set's element type must resolve to exactly the left operand's type; otherwise the result
    // is a mismatch.
    const TPSType* setType = TypeOf(right);
    if (!setType || setType->BaseType != tcSet ||
        ResolveTypeLink(static_cast<const TPSSetType*>(setType)->SetType) != TypeOf(left)) {
        return Mismatch(error);
    }
    const std::int64_t element = OrdinalValue(left);
    const std::uint32_t bitCount = static_cast<const TPSSetType*>(setType)->BitSize();
    bool member = false;
    // A negative element, one at or beyond the set's bit size, or one beyond the stored bitmap is
    // simply not a member, with no failure.
    if (element >= 0 && element < static_cast<std::int64_t>(bitCount) &&
        static_cast<std::size_t>(element / 8) < right.tstring.size()) {
        // Element n lives in byte n / 8 at bit n % 8. For example, element 10 is bit 2 of byte 1.
        member =
            (static_cast<unsigned char>(right.tstring[static_cast<std::size_t>(element / 8)]) >> (element % 8)) & 1;
    }
    // The Boolean overwrites the left operand, whose type it replaces.
    StoreBoolean(compiler, left, member);
    return true;
}

// ---- conversions ----

bool CastToText(TKrRVariant& value, TPSType* target, TPSFoldError& error) {
    // Each branch reads the text before InitializeVariant re-types the value, since the source
    // fields lose their meaning after that.
    switch (target->BaseType) {
        case tcAnsiString:
        case tcPChar: {
            AnsiString text = AnsiText(value);
            InitializeVariant(value, target);
            value.tstring = text;
            return true;
        }
        case tcChar: {
            AnsiString text = AnsiText(value);
            // Only a text of exactly one character converts to Char; an empty or longer string is
            // a mismatch.
            if (text.size() != 1) return Mismatch(error);
            InitializeVariant(value, target);
            value.tchar = text[0];
            return true;
        }
        case tcWideString:
        case tcUnicodeString: {
            std::u16string text = WideText(value);
            InitializeVariant(value, target);
            (target->BaseType == tcWideString ? value.twidestring : value.tunistring) = std::move(text);
            return true;
        }
        case tcWideChar: {
            std::u16string text = WideText(value);
            // The length is counted in 16-bit units, so a character that takes two units does not
            // convert to WideChar.
            if (text.size() != 1) return Mismatch(error);
            InitializeVariant(value, target);
            value.twidechar = text[0];
            return true;
        }
        default:
            return Mismatch(error);
    }
}

}  // namespace

bool IsBooleanType(const TPSPascalCompiler& compiler, const TPSType* type) {
    // Exactly one level of type link is followed before the identity and name checks.
    if (type && type->BaseType == tcTypeLink) type = static_cast<const TPSTypeLink*>(type)->LinkTypeNo;
    if (!type) return false;
    // The three names are matched exactly, in upper case.
    return type == compiler.FDefaultBoolType || type->Name == "LONGBOOL" || type->Name == "WORDBOOL" ||
           type->Name == "BYTEBOOL";
}

bool FoldBinary(TPSPascalCompiler& compiler, TPSBinOperatorType op, TKrRVariant& left, const TKrRVariant& right,
                TPSFoldError& error) {
    // Comparisons are tried before any arithmetic; their outcome replaces left with a Boolean.
    if (IsComparison(op)) {
        bool result = false;
        if (!CompareValues(op, left, right, result, error)) return false;
        StoreBoolean(compiler, left, result);
        return true;
    }
    if (op == otIn) return FoldMembership(compiler, left, right, error);
    // as and is never fold to a constant.
    if (op == otAs || op == otIs) return Mismatch(error);

    const std::uint8_t l = CodeOf(left);
    const std::uint8_t r = CodeOf(right);
    // Text concatenation is checked before the numeric branches, so "+" on two strings or
    // characters always concatenates.
    if (op == otAdd && IsTextCode(l) && IsTextCode(r)) {
        Concatenate(compiler, left, right);
        return true;
    }
    // Integer pairs stay integer, so 7 / 2 gives 3 here rather than 3.5.
    if (IsIntegerCode(l) && IsIntegerCode(r)) return FoldIntegers(op, left, right, error);
    if (IsNumericCode(l) && IsNumericCode(r)) return FoldNumbers(op, left, right, error);
    if (l == tcSet && SameType(left, right)) return FoldSets(op, left, right, error);
    // For Boolean operands, and, or and xor work on the stored 0 or 1 through the unsigned 32-bit
    // arithmetic.
    if (l == tcEnum && SameType(left, right) && IsBooleanType(compiler, TypeOf(left)) &&
        (op == otAnd || op == otOr || op == otXor)) {
        std::uint32_t result = 0;
        if (!IntegerArithmetic<std::uint32_t>(op, left.tu32, right.tu32, result, error)) return false;
        left.tu32 = result;
        return true;
    }
    return Mismatch(error);
}

bool FoldUnary(TPSUnOperatorType op, TKrRVariant& value, TPSFoldError& error) {
    const std::uint8_t code = CodeOf(value);
    // not flips every bit and then keeps the type's width: not Byte 0 is 255, and not ShortInt 0
    // is -1.
    if (op == otNot) {
        if (!IsIntegerCode(code)) return Mismatch(error);
        StoreOrdinal(value, ~static_cast<std::uint64_t>(OrdinalValue(value)));
        return true;
    }
    if (op != otMinus) return Mismatch(error);
    if (IsIntegerCode(code)) {
        // Negation subtracts from zero in 64 unsigned bits and then truncates to the type.
        // ShortInt -128 becomes 128, which stores back as -128.
        StoreOrdinal(value, std::uint64_t{0} - static_cast<std::uint64_t>(OrdinalValue(value)));
        return true;
    }
    switch (code) {
        // Floating negation only flips the sign and raises no flags, so no failure can occur.
        case tcSingle: value.tsingle = -value.tsingle; return true;
        case tcDouble: value.tdouble = -value.tdouble; return true;
        case tcExtended: value.textended = -value.textended; return true;
        case tcCurrency:
            // The scaled amount is negated with the same unsigned wrap as the integers.
            value.tcurrency = static_cast<std::int64_t>(std::uint64_t{0} - static_cast<std::uint64_t>(value.tcurrency));
            return true;
        default: return Mismatch(error);
    }
}

bool FoldCast(TKrRVariant& value, TPSType* target, TPSFoldError& error) {
    // The target is resolved through its type link first, so the identity check compares resolved
    // types.
    target = ResolveTypeLink(target);
    if (!target) return Mismatch(error);
    // A value already of the target type returns untouched, including its strings.
    if (TypeOf(value) == target) return true;
    const std::uint8_t from = CodeOf(value);
    const std::uint8_t to = target->BaseType;
    if (IsOrdinalCode(from) && IsOrdinalCode(to)) {
        // Ordinal casts keep the low bits: LongInt 300 cast to Byte gives 44, and Byte 65 cast to
        // Char gives 'A'.
        const std::int64_t ordinal = OrdinalValue(value);
        InitializeVariant(value, target);
        StoreOrdinal(value, static_cast<std::uint64_t>(ordinal));
        return true;
    }
    // A currency source is unscaled by RealValue; a currency target is scaled again, so Integer 3
    // becomes 30000.
    if ((IsIntegerCode(from) || IsRealCode(from)) && IsRealCode(to)) {
        const long double real = RealValue(value);
        InitializeVariant(value, target);
        if (to == tcCurrency) return StoreCurrencyAmount(value, real * kCurrencyScale, error);
        return StoreReal(value, real, error);
    }
    // Between text types, the width changes through the system code page, and a Char or WideChar
    // target needs exactly one character.
    if (IsTextCode(from) && IsTextCode(to)) return CastToText(value, target, error);
    return Mismatch(error);
}

}  // namespace ps
