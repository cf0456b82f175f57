// Compile-time evaluation of operators on constant values: binary operators, negation, not and
// conversions. Constant expressions of declarations fold with it, and so does the expression
// compiler for operators whose operands are constants. The arithmetic is the executor's: the
// result of an arithmetic operator has the left operand's type (an integer left operand is first
// converted to a real right operand's type), integers wrap in the width of their type, "/"
// between integers divides as integers, comparisons give the Boolean type, "+" on strings
// concatenates.
#pragma once

#include <cstdint>

#include "engine/compiler/compile_types.h"
#include "engine/compiler/messages.h"

namespace ps {

class TPSPascalCompiler;

enum TPSBinOperatorType : std::uint8_t {
    otAdd = 0,
    otSub = 1,
    otMul = 2,
    otDiv = 3,
    otMod = 4,
    otShl = 5,
    otShr = 6,
    otAnd = 7,
    otOr = 8,
    otXor = 9,
    otAs = 10,
    otIntDiv = 11,
    otGreaterEqual = 12,
    otLessEqual = 13,
    otGreater = 14,
    otLess = 15,
    otEqual = 16,
    otNotEqual = 17,
    otIs = 18,
    otIn = 19,
};

enum TPSUnOperatorType : std::uint8_t { otNot = 0, otMinus = 1, otCast = 2 };

// Why a fold failed: the compiler error to report and its parameter.
struct TPSFoldError {
    TPSPascalCompilerErrorType Kind = ecTypeMismatch;
    AnsiString Param;
};

// The Boolean types: the compiler's default Boolean type and the types named LONGBOOL,
// WORDBOOL and BYTEBOOL.
bool IsBooleanType(const TPSPascalCompiler& compiler, const TPSType* type);

// Computes `left op right` and stores the result (value and type) in `left`. False, with the
// reason in `error`, for operands the operator cannot take (ecTypeMismatch), a division by zero
// (ecDivideByZero), a floating-point failure (ecMathError with its text) or an integer failure
// (ecInternalError with its text).
bool FoldBinary(TPSPascalCompiler& compiler, TPSBinOperatorType op, TKrRVariant& left, const TKrRVariant& right,
                TPSFoldError& error);

// Negation (otMinus: integers in the width of their type, reals, currency) and not (otNot:
// the bits of integer values), in place. Any other operand is ecTypeMismatch.
bool FoldUnary(TPSUnOperatorType op, TKrRVariant& value, TPSFoldError& error);

// Converts the value in place to `target` between integer, character, enumeration and real
// types and between the string types (a string becomes a character only when it holds exactly
// one). Any other pair is ecTypeMismatch; a value already of the target type stays as it is.
bool FoldCast(TKrRVariant& value, TPSType* target, TPSFoldError& error);

}  // namespace ps
