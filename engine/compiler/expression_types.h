// Typing of expressions: the result type of a binary operator, whether a value may be stored
// into a destination of a type, and the check of call arguments against a declaration.
#pragma once

#include "engine/compiler/compiler.h"
#include "engine/compiler/values.h"

namespace ps {

// The type an operand takes part in operator typing with: its value type, or TVariantArray for
// an array constructor.
TPSType* OperandType(TPSPascalCompiler& compiler, const TPSValue& value);

// The result type of `left op right`; nullptr when the operator cannot take the operands.
TPSType* BinaryResultType(TPSPascalCompiler& compiler, TPSBinOperatorType op, const TPSValue& left,
                          const TPSValue& right);

// Whether `value` may be stored into a destination of type `dest`: TypesAssignable, plus an
// array constructor into a set, nil into a class, interface, hook class or procedural type, and
// a procedure address into a procedural type of the same declaration.
bool ValueAssignable(TPSPascalCompiler& compiler, TPSType* dest, const TPSValue& value);

// Checks the arguments against the declaration and turns them into call parameters. Reports
// ecInvalidnumberOfParameters at the parser's position, ecVariableExpected and ecTypeMismatch
// at the argument.
bool CheckArguments(TPSPascalCompiler& compiler, const TPSParametersDecl& decl, std::vector<TPSValuePtr>& arguments,
                    TPSParameters& parameters);

// The result type of a call: the declared result, or for a result declared AnyString the type
// of the argument of the last AnyString parameter that is not an out parameter.
TPSType* CallResultType(TPSPascalCompiler& compiler, const TPSParametersDecl& decl, const TPSParameters& parameters);

}  // namespace ps
