// Typing of expressions: operator result types, storing compatibility of values and the check
// of call arguments.
#include "engine/compiler/expression_types.h"

#include "engine/compiler/codegen.h"

namespace ps {

namespace {

bool IsVariant(const TPSType* t) { return IsVariantCode(t->BaseType); }
bool IsInteger(const TPSType* t) { return IsIntegerCode(t->BaseType); }
bool IsReal(const TPSType* t) { return IsRealCode(t->BaseType); }
bool IsNumeric(const TPSType* t) { return IsNumericCode(t->BaseType); }
bool IsSet(const TPSType* t) { return t->BaseType == tcSet; }
// PChar counts as string-like here, so it can take part in + and in Variant operations, but
// IsOrderedString below keeps it out of ordering comparisons.
bool IsStringLike(const TPSType* t) {
    switch (t->BaseType) {
        case tcAnsiString: case tcChar: case tcPChar: case tcWideString: case tcWideChar: case tcUnicodeString:
            return true;
        default:
            return false;
    }
}
// AnsiString, PChar or Char.
bool IsAnsiStringLike(const TPSType* t) {
    return t->BaseType == tcAnsiString || t->BaseType == tcPChar || t->BaseType == tcChar;
}
// The string types that compare by order: AnsiString, Char, WideString, WideChar, UnicodeString.
bool IsOrderedString(const TPSType* t) { return IsStringLike(t) && t->BaseType != tcPChar; }

// The referenced type of a type value (the right operand of "as" and "is"), or nullptr.
TPSType* TypeValueOf(const TPSValue& value) {
    // A type name used as a value is a constant whose own type is tcTypeRef, and ttype holds the
    // named type. Any other value, including a variable, gives nullptr, which BinaryResultType
    // turns into a mismatch for as and is.
    auto* data = As<TPSValueData>(&value);
    if (!data) return nullptr;
    TPSType* type = ResolveTypeLink(data->FData->FType);
    return type && type->BaseType == tcTypeRef ? data->FData->ttype : nullptr;
}

// The first matching rule decides. Two integers give the left type (Byte + LongInt is Byte), mixed
// numbers the real side (Integer + Double is Double), two of AnsiString, PChar, Char an anonymous
// AnsiString, and any other string-like pair (Char + WideChar) an anonymous WideString.
TPSType* AdditionType(TPSPascalCompiler& c, TPSType* l, TPSType* r, TPSType* variantArray) {
    if (IsVariant(l) && (IsVariant(r) || IsStringLike(r) || IsNumeric(r))) return l;
    if (IsVariant(r) && (IsVariant(l) || IsStringLike(l) || IsNumeric(l))) return r;
    if (IsSet(l) && l == r) return l;
    if (IsInteger(l) && IsInteger(r)) return l;
    if (IsNumeric(l) && IsNumeric(r)) return IsReal(l) ? l : r;
    if (IsSet(l) && r == variantArray) return l;
    if (IsSet(r) && l == variantArray) return r;
    if (IsAnsiStringLike(l) && IsAnsiStringLike(r)) return c.AnonymousBaseType(tcAnsiString);
    if (IsStringLike(l) && IsStringLike(r)) return c.AnonymousBaseType(tcWideString);
    return nullptr;
}

// Only - and * act on sets (difference and intersection), so sets under / or div fall through to
// nullptr. Two integers keep the left type for every operator here, / included. A real on either
// side gives the real type, and strings take no part.
TPSType* ArithmeticType(TPSBinOperatorType op, TPSType* l, TPSType* r, TPSType* variantArray) {
    const bool setOperator = op == otSub || op == otMul;
    if (IsVariant(l) && (IsVariant(r) || IsNumeric(r))) return l;
    if (setOperator && IsSet(l) && l == r) return l;
    if (setOperator && IsSet(l) && r == variantArray) return l;
    if (setOperator && IsSet(r) && l == variantArray) return r;
    if (IsVariant(r) && (IsVariant(l) || IsNumeric(l))) return r;
    if (IsInteger(l) && IsInteger(r)) return l;
    if (IsNumeric(l) && IsNumeric(r)) return IsReal(l) ? l : r;
    return nullptr;
}

// Used for mod, shl, shr and the integer form of and, or, xor. Two integers keep the left type,
// and a Variant beside a Variant or an integer gives the Variant.
TPSType* IntegerOperatorType(TPSType* l, TPSType* r) {
    if (IsVariant(l) && (IsVariant(r) || IsInteger(r))) return l;
    if (IsVariant(r) && (IsVariant(l) || IsInteger(l))) return r;
    if (IsInteger(l) && IsInteger(r)) return l;
    return nullptr;
}

// Only >= and <= accept two operands of one set type. The last line accepts any pair with a
// Variant on one side, whatever the other type is.
bool OrderingAllowed(TPSBinOperatorType op, TPSType* l, TPSType* r) {
    const bool subset = op == otGreaterEqual || op == otLessEqual;
    if (IsVariant(l) && (IsVariant(r) || IsAnsiStringLike(r) || IsNumeric(r))) return true;
    if (subset && IsSet(l) && l == r) return true;
    if (IsVariant(r) && (IsVariant(l) || IsAnsiStringLike(l) || IsNumeric(l))) return true;
    if ((IsInteger(l) && IsInteger(r)) || (IsNumeric(l) && IsNumeric(r))) return true;
    if (IsOrderedString(l) && IsOrderedString(r)) return true;
    return IsVariant(l) || IsVariant(r);
}

// Through otGreaterEqual, sets of one type compare for equality too. It also accepts a set against
// an array constructor, two values of one enumeration and any two classes; otherwise the two type
// objects must be identical.
bool EqualityAllowed(TPSType* l, TPSType* r, TPSType* variantArray) {
    if (OrderingAllowed(otGreaterEqual, l, r)) return true;
    if ((IsSet(l) && r == variantArray) || (IsSet(r) && l == variantArray)) return true;
    if (l->BaseType == tcEnum && l == r) return true;
    if (l->BaseType == tcClass && r->BaseType == tcClass) return true;
    return l == r;
}

bool IsNilComparable(const TPSType* t) {
    switch (t->BaseType) {
        case tcAnsiString: case tcPChar: case tcClass: case tcInterface: case tcProcPtr:
            return true;
        default:
            return false;
    }
}

// The declaration of the procedure a procedure address names.
const TPSParametersDecl* ProcedureDeclaration(TPSPascalCompiler& c, std::uint32_t procNo) {
    // An out-of-range number gives nullptr, and so does an external procedure without a registered
    // declaration; ValueAssignable then refuses the address.
    if (procNo >= c.FProcs.size()) return nullptr;
    TPSProcedure* proc = c.FProcs[procNo].get();
    if (auto* internal = AsInternal(proc)) return &internal->Decl;
    auto* external = static_cast<TPSExternalProcedure*>(proc);
    return external->RegProc ? &external->RegProc->Decl : nullptr;
}

bool IsOpenArrayOfConst(const TPSType* t) { return t->Name == "!OPENARRAYOFCONST"; }

// Unlike IsStringLike this excludes PChar, so a PChar variable cannot be passed to a var AnyString
// parameter.
bool IsAnyStringVariableType(const TPSType* t) {
    switch (t->BaseType) {
        case tcAnsiString: case tcChar: case tcWideString: case tcWideChar: case tcUnicodeString:
            return true;
        default:
            return false;
    }
}

// The variable passed to a var or out parameter has the parameter's own type (with the
// exceptions for untyped, AnyString and open-array parameters).
bool ByReferenceTypeMatches(TPSPascalCompiler& c, TPSType* paramType, TPSType* varType) {
    // A null parameter type is an untyped parameter and takes any variable, while a variable with
    // no type matches no typed parameter. Arrays match when their element types resolve to one
    // type, so a static array of Integer can be passed for a dynamic array of Integer; any other
    // case needs the identical type object.
    if (!paramType) return true;
    if (!varType) return false;
    if (paramType == ResolveTypeLink(c.FAnyString)) return IsAnyStringVariableType(varType);
    const bool paramArray = paramType->BaseType == tcArray || paramType->BaseType == tcStaticArray;
    const bool varArray = varType->BaseType == tcArray || varType->BaseType == tcStaticArray;
    if (paramArray && IsOpenArrayOfConst(paramType)) return varType->BaseType == tcArray;
    if (paramArray && varArray) {
        return ResolveTypeLink(static_cast<TPSArrayType*>(paramType)->ArrayTypeNo) ==
               ResolveTypeLink(static_cast<TPSArrayType*>(varType)->ArrayTypeNo);
    }
    return paramType == varType;
}

bool FailAt(TPSPascalCompiler& c, const TPSValue& at, TPSPascalCompilerErrorType kind) {
    // Errors are placed at the argument's own position, not at the parser's current token.
    c.MakeError("", kind, "")->SetCustomPos(at.Pos, at.Row, at.Col);
    return false;
}

}  // namespace

TPSType* OperandType(TPSPascalCompiler& compiler, const TPSValue& value) {
    // An array constructor has no type of its own, so it is typed as the shared Variant-array
    // type, the pointer that the set and in rules compare against.
    if (As<TPSValueArray>(&value)) return VariantArrayType(compiler);
    return ValueType(value);
}

TPSType* BinaryResultType(TPSPascalCompiler& compiler, TPSBinOperatorType op, const TPSValue& left,
                          const TPSValue& right) {
    // A nil is handled before anything else, whatever the operator. Beside a nil-comparable type
    // it gives Boolean (Obj = nil, S <> nil), and nil with nil gives nullptr.
    const bool leftNil = As<TPSValueNil>(&left) != nullptr;
    const bool rightNil = As<TPSValueNil>(&right) != nullptr;
    TPSType* l = OperandType(compiler, left);
    TPSType* r = OperandType(compiler, right);
    if (leftNil || rightNil) {
        TPSType* other = leftNil ? r : l;
        if (leftNil && rightNil) return nullptr;
        return other && IsNilComparable(other) ? compiler.FDefaultBoolType : nullptr;
    }
    // For as the result is the named type; for is it is Boolean. Neither checks the left operand's
    // type.
    if (op == otAs) return TypeValueOf(right);
    if (op == otIs) return TypeValueOf(right) ? compiler.FDefaultBoolType : nullptr;
    if (!l || !r) return nullptr;
    TPSType* variantArray = VariantArrayType(compiler);
    switch (op) {
        case otAdd:
            return AdditionType(compiler, l, r, variantArray);
        case otSub:
        case otMul:
        case otDiv:
        case otIntDiv:
            return ArithmeticType(op, l, r, variantArray);
        case otMod:
        case otShl:
        case otShr:
            return IntegerOperatorType(l, r);
        case otAnd:
        case otOr:
        case otXor:
            if (TPSType* type = IntegerOperatorType(l, r)) return type;
            // Boolean operands of and, or, xor must share one Boolean type, or have a Variant on
            // the right.
            if (IsBooleanType(compiler, l) && (l == r || IsVariant(r))) return l;
            return nullptr;
        case otGreaterEqual:
        case otLessEqual:
        case otGreater:
        case otLess:
            return OrderingAllowed(op, l, r) ? compiler.FDefaultBoolType : nullptr;
        case otEqual:
        case otNotEqual:
            return EqualityAllowed(l, r, variantArray) ? compiler.FDefaultBoolType : nullptr;
        case otIn:
            // in accepts any left operand against an array constructor. Against a set, the left
            // type must be the set's element type after link resolution.
            if (r == variantArray) return compiler.FDefaultBoolType;
            if (IsSet(r) && ResolveTypeLink(static_cast<TPSSetType*>(r)->SetType) == l) return compiler.FDefaultBoolType;
            return nullptr;
        default:
            return nullptr;
    }
}

bool ValueAssignable(TPSPascalCompiler& compiler, TPSType* dest, const TPSValue& value) {
    dest = ResolveTypeLink(dest);
    if (!dest) return false;
    if (As<TPSValueNil>(&value)) {
        return dest->BaseType == tcClass || dest->BaseType == tcInterface || dest->BaseType == tcExtClass ||
               dest->BaseType == tcProcPtr;
    }
    if (auto* address = As<TPSValueProcPtr>(&value)) {
        if (dest->BaseType != tcProcPtr) return false;
        const TPSParametersDecl* decl = ProcedureDeclaration(compiler, address->FProcNo);
        // A procedure address matches only when the procedural type's declaration is Same as the
        // procedure's.
        return decl && static_cast<TPSProceduralType*>(dest)->ProcDef.Same(*decl);
    }
    if (As<TPSValueArray>(&value)) {
        // An array constructor may fill any set, or any destination that accepts the Variant-array
        // type.
        return dest->BaseType == tcSet || compiler.TypesAssignable(dest, VariantArrayType(compiler));
    }
    return compiler.TypesAssignable(dest, ValueType(value));
}

bool CheckArguments(TPSPascalCompiler& compiler, const TPSParametersDecl& decl, std::vector<TPSValuePtr>& arguments,
                    TPSParameters& parameters) {
    if (arguments.size() != decl.Params.size()) {
        compiler.MakeError("", ecInvalidnumberOfParameters, "");
        return false;
    }
    TPSType* anyString = ResolveTypeLink(compiler.FAnyString);
    // Parameters are appended, so entries already in the list stay in front.
    parameters.reserve(parameters.size() + arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const TPSParameterDecl& declared = decl.Params[i];
        TPSType* paramType = ResolveTypeLink(declared.aType);
        TPSValuePtr& argument = arguments[i];
        TPSParameter parameter;
        parameter.FParamMode = declared.Mode;
        parameter.FExpectedType = paramType;
        // var and out arguments must be variables of a matching type. When one fails, the earlier
        // arguments have already been moved into parameters.
        if (declared.Mode != pmIn) {
            if (!As<TPSValueVar>(argument.get())) return FailAt(compiler, *argument, ecVariableExpected);
            if (!ByReferenceTypeMatches(compiler, paramType, ValueType(*argument))) {
                return FailAt(compiler, *argument, ecTypeMismatch);
            }
        } else if (!paramType || paramType == anyString) {
            parameter.FOwnType = true;
        } else if (!ValueAssignable(compiler, paramType, *argument)) {
            return FailAt(compiler, *argument, ecTypeMismatch);
        }
        parameter.FValue = std::move(argument);
        parameters.push_back(std::move(parameter));
    }
    return true;
}

TPSType* CallResultType(TPSPascalCompiler& compiler, const TPSParametersDecl& decl, const TPSParameters& parameters) {
    TPSType* result = ResolveTypeLink(decl.Result);
    TPSType* anyString = ResolveTypeLink(compiler.FAnyString);
    if (!result || result != anyString) return result;
    // The scan runs from the last parameter down, so the last AnyString parameter that is not out
    // decides. For F(a, b: AnyString): AnyString called with a WideString and an AnsiString, the
    // result is AnsiString. If no parameter qualifies, the declared AnyString type is the result.
    for (std::size_t i = decl.Params.size(); i-- > 0;) {
        const TPSParameterDecl& declared = decl.Params[i];
        if (ResolveTypeLink(declared.aType) == anyString && declared.Mode != pmOut && i < parameters.size()) {
            TPSType* argumentType = ResolveTypeLink(ValueType(*parameters[i].FValue));
            // A single character gives a string of its kind: the result (Padz('7', 3),
            // Trim(' ')) need not be one character long.
            if (argumentType && argumentType->BaseType == tcChar) return compiler.AnonymousBaseType(tcAnsiString);
            if (argumentType && argumentType->BaseType == tcWideChar) return compiler.AnonymousBaseType(tcUnicodeString);
            return argumentType;
        }
    }
    return result;
}

}  // namespace ps
