// Expressions: the grammar (loosest first, every binary level left-associative)
//   relational     = additive {("=" | "<>" | ">" | ">=" | "<" | "<=" | "in" | "is") additive}
//   additive       = multiplicative {("+" | "-" | "or" | "xor") multiplicative}
//   multiplicative = factor {("*" | "/" | "div" | "mod" | "and" | "shl" | "shr" | "as") factor}
//   factor         = "(" relational ")" | "-" multiplicative | "+" multiplicative | "not" factor
//                  | "[" [relational {"," relational}] "]" | literal | "nil" | "@" name
//                  | "Chr" "(" relational ")" | "Ord" "(" relational ")"
//                  | Succ/Pred/Assigned "(" ... ")" | name with its postfix operations
// After the whole expression the postfix operations are applied again, then constants fold.
#include "engine/compiler/expressions.h"

#include <optional>
#include <utility>

#include "engine/compiler/expression_types.h"
#include "engine/compiler/host_classes.h"
#include "engine/compiler/literals.h"
#include "engine/compiler/operator_tokens.h"

namespace ps {

namespace {

// The type a type value (a type name used as a value) refers to, or nullptr.
TPSType* ReferencedType(const TPSValue& value) {
    // A constant whose type is tcTypeRef; its ttype holds the named type.
    auto* data = As<TPSValueData>(&value);
    if (!data) return nullptr;
    TPSType* type = ResolveTypeLink(data->FData->FType);
    return type && type->BaseType == tcTypeRef ? data->FData->ttype : nullptr;
}

// A procedure (no result) called where a value is needed.
bool IsCallWithoutResult(const TPSValue& value) {
    // Only a procedure call node with a null result type counts; a function call or any other
    // value does not.
    auto* call = As<TPSValueProc>(&value);
    return call && !call->FResultType;
}

bool IsIntegerType(const TPSType* type) { return type && IsIntegerCode(type->BaseType); }
bool HasCode(const TPSType* type, std::uint8_t code) { return type && type->BaseType == code; }
// Constant conversions are folded only between integer, real, Char and WideChar types. Any other
// conversion stays a run-time cast.
bool IsCastFoldable(std::uint8_t code) {
    return IsIntegerCode(code) || IsRealCode(code) || code == tcChar || code == tcWideChar;
}

}  // namespace

// ---- helpers ----

TPSValuePtr TPSExpressionReader::Error(TPSPascalCompilerErrorType kind, const AnsiString& param) {
    // Returns nullptr so that a reader can report an error and give up in one statement: return
    // Error(...).
    c_.MakeError("", kind, param);
    return nullptr;
}

bool TPSExpressionReader::Failed(TPSPascalCompilerErrorType kind, const AnsiString& param) {
    c_.MakeError("", kind, param);
    return false;
}

bool TPSExpressionReader::Expect(TPSPasToken kind, TPSPascalCompilerErrorType error) {
    // The token is consumed only when it matches; on a mismatch the error is reported and the
    // parser stays where it is.
    if (!At(kind)) return Failed(error);
    Next();
    return true;
}

TPSValuePtr TPSExpressionReader::NewConstant(TPSType* type) {
    auto data = Here<TPSValueData>();
    // The compiler supplies a fresh variant of the given type. Callers then fill the field that
    // suits the type (ts32, tstring, tu32, ttype).
    data->FData = c_.NewVariant(type);
    return data;
}

TPSValuePtr TPSExpressionReader::LongIntConstant(std::int32_t value) {
    TPSValuePtr data = NewConstant(c_.AnonymousBaseType(tcS32));
    static_cast<TPSValueData&>(*data).FData->ts32 = value;
    return data;
}

const TPSParametersDecl* TPSExpressionReader::DeclarationOf(std::uint32_t procNo) const {
    TPSProcedure* proc = c_.FProcs[procNo].get();
    if (auto* internal = AsInternal(proc)) return &internal->Decl;
    // Internal procedures carry their declaration directly; external ones carry it through their
    // registration record.
    return &static_cast<TPSExternalProcedure*>(proc)->RegProc->Decl;
}

std::unique_ptr<TPSValueProcNo> TPSExpressionReader::NewHelperCall(std::int32_t procNo, const TPSValue& at) {
    auto call = std::make_unique<TPSValueProcNo>();
    call->CopyPosition(at);
    call->FProcNo = static_cast<std::uint32_t>(procNo);
    // The declared result becomes the call's result type; ReadAssigned and ReadDynamicInvoke
    // replace it afterwards.
    call->FResultType = DeclarationOf(call->FProcNo)->Result;
    return call;
}

void TPSExpressionReader::UseVariable(TPSVariableType kind, std::uint32_t number, const TPSValue& at) {
    // Reports a use of a parameter, local or global to the compiler's OnUseVariable hook, if one
    // is set, with the current procedure number and the source position.
    if (c_.OnUseVariable) c_.OnUseVariable(c_, kind, static_cast<std::int32_t>(number), ctx_.ProcNo, at.Pos, "");
}

// ---- entry points ----

TPSValuePtr TPSExpressionReader::ReadExpression() {
    // Assignment through postfix operations is off inside an expression, so a ':=' after v.Name or
    // s[i] is not consumed here. Every nested ReadExpression, such as an argument or a
    // parenthesised operand, clears the permission again.
    allowAssign_ = false;
    TPSValuePtr value = ReadRelational();
    // Postfix operations run again on the whole result, so a parenthesised operand can continue,
    // as in (x).Name or (x)[i]. Folding then replaces constant subtrees.
    if (!value || !ApplyPostfix(value, false) || !Fold(value)) return nullptr;
    // A procedure without a result is refused as a value here. ReadStatementValue accepts it,
    // because there it is a call statement.
    if (IsCallWithoutResult(*value)) return Error(ecNoResult);
    return value;
}

TPSValuePtr TPSExpressionReader::ReadStatementValue() {
    // In a statement the first value may be the target of a ':=' that a postfix operation handles
    // (s[i] := c, v.Name := x, a notification variant), so assignment is allowed here;
    // TakeAllowAssign hands the permission on.
    allowAssign_ = true;
    TPSValuePtr value = ReadRelational();
    if (!value || !ApplyPostfix(value, TakeAllowAssign()) || !Fold(value)) return nullptr;
    return value;
}

TPSValuePtr TPSExpressionReader::ReadForVariable() {
    // With variableRequired, with-subject fields are skipped, and types, procedures and constants
    // give ecVariableExpected. Postfix operations may still select a field or element, but the
    // final value must be a variable.
    if (!At(CSTI_Identifier)) return Error(ecIdentifierExpected);
    TPSValuePtr value = ReadIdentifierValue(true);
    if (!value || !ApplyPostfix(value, false)) return nullptr;
    if (!As<TPSValueVar>(value.get())) return Error(ecVariableExpected);
    return value;
}

// ---- grammar ----

TPSValuePtr TPSExpressionReader::ReadRelational() {
    return ReadBinaryLevel(&TPSExpressionReader::ReadAdditive, RelationalOperator);
}

TPSValuePtr TPSExpressionReader::ReadAdditive() {
    return ReadBinaryLevel(&TPSExpressionReader::ReadMultiplicative, AdditiveOperator);
}

TPSValuePtr TPSExpressionReader::ReadMultiplicative() {
    return ReadBinaryLevel(&TPSExpressionReader::ReadFactor, MultiplicativeOperator);
}

// Each level is left-associative: a - b - c becomes (a - b) - c, because each new right operand
// joins the tree built so far. operatorOf gives this level's operator for the current token, or
// nothing, which ends the loop; a failed MakeBinary leaves left null and also ends it.
TPSValuePtr TPSExpressionReader::ReadBinaryLevel(OperandReader readOperand,
                                                 std::optional<TPSBinOperatorType> (*operatorOf)(TPSPasToken)) {
    TPSValuePtr left = (this->*readOperand)();
    while (left) {
        const std::optional<TPSBinOperatorType> op = operatorOf(p_.CurrTokenID());
        if (!op) break;
        Next();
        TPSValuePtr right = (this->*readOperand)();
        if (!right) return nullptr;
        left = MakeBinary(*op, std::move(left), std::move(right));
    }
    return left;
}

TPSValuePtr TPSExpressionReader::MakeBinary(TPSBinOperatorType op, TPSValuePtr left, TPSValuePtr right) {
    // A procedure without a result on either side has no value to combine, so it is refused before
    // typing.
    if (IsCallWithoutResult(*left) || IsCallWithoutResult(*right)) return Error(ecNoResult);
    // x as T with a type name on the right is a conversion of x to T, without further check.
    if (op == otAs) {
        // If the right side of as is not a type name, BinaryResultType makes the same test for
        // otAs and gives nullptr, so the result is ecTypeMismatch.
        if (TPSType* target = ReferencedType(*right)) {
            auto cast = std::make_unique<TPSUnValueOp>();
            cast->CopyPosition(*left);
            cast->FOperator = otCast;
            cast->FType = target;
            cast->FVal1 = std::move(left);
            return cast;
        }
    }
    TPSType* type = BinaryResultType(c_, op, *left, *right);
    if (!type) return Error(ecTypeMismatch);
    // Warnings are issued only after the operation is known to be well typed.
    WarnConstantOperand(op, *left, *right);
    auto node = std::make_unique<TPSBinValueOp>();
    node->CopyPosition(*left);
    node->FOperator = op;
    node->FType = type;
    node->FVal1 = std::move(left);
    node->FVal2 = std::move(right);
    return node;
}

// "and" and "or" with a Boolean constant operand: the warnings at the left operand.
void TPSExpressionReader::WarnConstantOperand(TPSBinOperatorType op, const TPSValue& left, const TPSValue& right) {
    if (op != otAnd && op != otOr) return;
    // A constant counts as Boolean by its variant's type. Its value is read from tu32, and
    // non-zero means True.
    auto booleanConstant = [this](const TPSValue& v) -> const TKrRVariant* {
        auto* data = As<TPSValueData>(&v);
        return data && IsBooleanType(c_, data->FData->FType) ? data->FData.get() : nullptr;
    };
    const TKrRVariant* constant = booleanConstant(right);
    // The right operand is tested first, so when both are constants the right one is reported.
    const bool onRight = constant != nullptr;
    if (!constant) constant = booleanConstant(left);
    if (!constant) return;
    const bool value = constant->tu32 != 0;
    const char* opName = op == otAnd ? "and" : "or";
    const char* valueName = value ? "True" : "False";
    TPSPascalCompilerMessage* warning = nullptr;
    // When the constant is the operator's neutral value it can be dropped: x and True gives
    // ewIsNotNeeded with "and True", and False or x gives "False or". Otherwise the result is
    // fixed: x or True and False and x give ewCalculationAlwaysEvaluatesTo with True and False.
    if (value == (op == otAnd)) {
        const AnsiString text = onRight ? AnsiString("\"") + opName + " " + valueName + "\""
                                        : AnsiString("\"") + valueName + " " + opName + "\"";
        warning = c_.MakeWarning("", ewIsNotNeeded, text);
    } else {
        warning = c_.MakeWarning("", ewCalculationAlwaysEvaluatesTo, valueName);
    }
    // Both warnings point at the left operand, even when the constant is on the right.
    warning->SetCustomPos(left.Pos, left.Row, left.Col);
}

TPSValuePtr TPSExpressionReader::ReadFactor() {
    switch (p_.CurrTokenID()) {
        case CSTI_OpenRound: {
            // The inner expression is read with ReadExpression, so it is folded on its own and
            // assignment is off inside it. Postfix operations after ')' are left to the caller.
            Next();
            TPSValuePtr inner = ReadExpression();
            if (!inner || !Expect(CSTI_CloseRound, ecCloseRoundExpected)) return nullptr;
            return inner;
        }
        case CSTI_Minus:
            // Unary minus binds looser than * and /: -a * b reads a * b and negates the product.
            // not takes a single factor, so not a = b compares (not a) with b.
            return ReadUnary(otMinus, &TPSExpressionReader::ReadMultiplicative);
        case CSTI_Plus:
            // A leading + is dropped without a type check, and the operand is returned as read.
            Next();
            return ReadMultiplicative();
        case CSTII_not:
            return ReadUnary(otNot, &TPSExpressionReader::ReadFactor);
        case CSTI_OpenBlock:
            return ReadArrayConstructor();
        case CSTII_nil: {
            TPSValuePtr nil = Here<TPSValueNil>();
            Next();
            return nil;
        }
        case CSTI_AddressOf:
            return ReadProcedureAddress();
        case CSTII_Chr:
            return ReadChrOrOrd(true);
        case CSTII_Ord:
            return ReadChrOrOrd(false);
        case CSTI_Identifier: {
            const AnsiString& name = p_.GetToken();
            // The token is compared with upper-case spellings, so Succ, Pred and Assigned are
            // recognised before any user name of the same spelling.
            if (name == "SUCC" || name == "PRED") return ReadSuccOrPred(name == "SUCC");
            if (name == "ASSIGNED") return ReadAssigned();
            TPSValuePtr value = ReadIdentifierValue(false);
            if (!value || !ApplyPostfix(value, TakeAllowAssign())) return nullptr;
            return value;
        }
        default:
            // Literal tokens go to ReadLiteralValue; no other token can start a factor.
            if (IsLiteralToken(p_.CurrTokenID())) return ReadLiteralValue();
            return Error(ecSyntaxError);
    }
}

// Negation of a number or Variant, not of an integer, Boolean or Variant.
TPSValuePtr TPSExpressionReader::ReadUnary(TPSUnOperatorType op, OperandReader readOperand) {
    auto node = Here<TPSUnValueOp>();
    Next();
    TPSValuePtr operand = (this->*readOperand)();
    if (!operand) return nullptr;
    TPSType* type = ValueType(*operand);
    // Both operators accept a Variant or an integer; minus also accepts a real and not a Boolean.
    // The node keeps the operand's type, so -b on a Byte stays Byte.
    const bool accepted =
        type && (IsVariantCode(type->BaseType) || IsIntegerCode(type->BaseType) ||
                 (op == otMinus ? IsRealCode(type->BaseType) : IsBooleanType(c_, type)));
    if (!accepted) return Error(ecTypeMismatch);
    node->FOperator = op;
    node->FType = type;
    node->FVal1 = std::move(operand);
    return node;
}

TPSValuePtr TPSExpressionReader::ReadLiteralValue() {
    auto data = Here<TPSValueData>();
    data->FData = ReadLiteral(c_, p_);
    if (!data->FData) return Error(ecSyntaxError);  // two string tokens in a row
    return data;
}

// "[" [expression {"," expression}] "]"; ranges are not allowed.
TPSValuePtr TPSExpressionReader::ReadArrayConstructor() {
    auto array = Here<TPSValueArray>();
    Next();
    // [] gives an empty constructor with no items.
    if (At(CSTI_CloseBlock)) {
        Next();
        return array;
    }
    for (;;) {
        TPSValuePtr item = ReadExpression();
        if (!item) return nullptr;
        array->FItems.push_back(std::move(item));
        if (At(CSTI_CloseBlock)) {
            Next();
            return array;
        }
        // After an item only ',' or ']' may follow; anything else reports ecCloseBlockExpected.
        if (!Expect(CSTI_Comma, ecCloseBlockExpected)) return nullptr;
    }
}

// "@" name of a script procedure.
TPSValuePtr TPSExpressionReader::ReadProcedureAddress() {
    auto address = Here<TPSValueProcPtr>();
    Next();
    if (!At(CSTI_Identifier)) return Error(ecIdentifierExpected);
    const TPSNameIndex& names = c_.ProcNames();
    // Procedures of this name are visited from the newest declaration to older ones. External
    // procedures are passed over, so only a script procedure's address is taken, and the first one
    // found is marked as used.
    for (std::uint32_t i = names.Newest(p_.GetToken().view()); i != TPSNameIndex::kNone; i = names.Older(i)) {
        auto* internal = AsInternal(c_.FProcs[i].get());
        if (internal) {
            address->FProcNo = i;
            internal->Used = true;
            Next();
            return address;
        }
    }
    return Error(ecUnknownIdentifier, p_.OriginalToken());
}

bool TPSExpressionReader::ReadParenthesised(TPSValuePtr& value) {
    if (!Expect(CSTI_OpenRound, ecOpenRoundExpected)) return false;
    value = ReadExpression();
    // The closing parenthesis is expected only after the expression succeeds, so a failed
    // expression reports just its own error.
    return value && Expect(CSTI_CloseRound, ecCloseRoundExpected);
}

// Chr(integer) converts to Char; Ord(Char, WideChar, enumeration or integer) to LongWord.
TPSValuePtr TPSExpressionReader::ReadChrOrOrd(bool isChr) {
    auto cast = Here<TPSUnValueOp>();
    Next();
    TPSValuePtr operand;
    if (!ReadParenthesised(operand)) return nullptr;
    TPSType* type = ValueType(*operand);
    // Chr takes only integers; Ord also takes Char, WideChar and enumerations. Either way the
    // result is an otCast node, which Fold turns into a constant when the operand is an integer or
    // character constant.
    const bool accepted = isChr ? IsIntegerType(type)
                                : IsIntegerType(type) || HasCode(type, tcChar) || HasCode(type, tcWideChar) ||
                                      HasCode(type, tcEnum);
    if (!accepted) return Error(ecTypeMismatch);
    cast->FOperator = otCast;
    cast->FType = c_.AnonymousBaseType(isChr ? tcChar : tcU32);
    cast->FVal1 = std::move(operand);
    return cast;
}

// Succ(x) and Pred(x): x plus (minus) the LongInt 1, typed as x.
TPSValuePtr TPSExpressionReader::ReadSuccOrPred(bool isSucc) {
    auto node = Here<TPSBinValueOp>();
    Next();
    TPSValuePtr operand;
    if (!ReadParenthesised(operand)) return nullptr;
    TPSType* type = ValueType(*operand);
    if (!IsIntegerType(type) && !HasCode(type, tcEnum)) return Error(ecTypeMismatch);
    // The executor's arithmetic on an enumeration constant: its ordinal moves by one.
    if (auto* data = As<TPSValueData>(operand.get()); data && type->BaseType == tcEnum) {
        data->FData->tu32 += isSucc ? 1u : 0xFFFFFFFFu;
        return operand;
    }
    // Other operands become x + 1 or x - 1, typed as x directly rather than through
    // BinaryResultType, which accepts no enumeration operand for + or -.
    node->FOperator = isSucc ? otAdd : otSub;
    node->FType = type;
    node->FVal1 = std::move(operand);
    node->FVal2 = LongIntConstant(1);
    return node;
}

// Assigned(value): a call of the host procedure !ASSIGNED with the value, which must be of a
// class, PChar or AnsiString type. The value is passed in its own type.
TPSValuePtr TPSExpressionReader::ReadAssigned() {
    auto start = Here<TPSValueNil>();
    Next();
    if (!Expect(CSTI_OpenRound, ecOpenRoundExpected)) return nullptr;
    // The argument must begin with an identifier, so a literal or a parenthesised argument is
    // rejected before it is read.
    if (!At(CSTI_Identifier)) return Error(ecIdentifierExpected);
    TPSValuePtr operand = ReadExpression();
    if (!operand || !Expect(CSTI_CloseRound, ecCloseRoundExpected)) return nullptr;
    TPSType* type = ValueType(*operand);
    if (!HasCode(type, tcClass) && !HasCode(type, tcPChar) && !HasCode(type, tcAnsiString)) {
        return Error(ecTypeMismatch);
    }
    // The call goes to the procedure registered as !ASSIGNED; without it, Assigned is reported as
    // unknown.
    const std::int32_t procNo = c_.FindProc("!ASSIGNED");
    if (procNo < 0) return Error(ecUnknownIdentifier, "Assigned");
    auto call = NewHelperCall(procNo, *start);
    // The result is set to the default Boolean type, whatever the helper declares.
    call->FResultType = c_.FDefaultBoolType;
    TPSParameter param;
    param.FValue = std::move(operand);
    param.FOwnType = true;
    call->FParameters.push_back(std::move(param));
    return call;
}

// ---- names ----

TPSValuePtr TPSExpressionReader::ReadIdentifierValue(bool variableRequired) {
    const AnsiString name = p_.GetToken();
    const AnsiString originalName = p_.OriginalToken();
    // chain_ is reset for each identifier; StartPropertyChain fills it when a class member follows
    // a variable.
    chain_ = PropertyChain();
    if (!variableRequired) {
        // withFailed_ tells two cases apart: a name that no with subject has (keep searching), and
        // a with member that was found but could not be read (give up, the error already
        // reported).
        withFailed_ = false;
        if (TPSValuePtr field = ReadWithField(name)) return field;
        if (withFailed_) return nullptr;
    }
    if (name == "RESULT") return ReadResult(originalName);

    // Inside a function, parameter slot 0 holds Result, so declared parameters are numbered from
    // 1: in function F(a, b), b is slot 2.
    const std::uint32_t firstParam = ctx_.Proc.Decl.Result ? 1 : 0;
    // Lookup order is with fields, Result, parameters, locals, globals, types, procedures,
    // constants. The first hit wins, so a local hides a global of the same name.
    for (std::size_t i = 0; i < ctx_.Proc.Decl.Params.size(); ++i) {
        const TPSParameterDecl& param = ctx_.Proc.Decl.Params[i];
        if (param.Name != name) continue;
        auto var = Here<TPSValueParamVar>();
        var->FParamNo = firstParam + static_cast<std::uint32_t>(i);
        var->FVarType = param.aType;
        UseVariable(ivtParam, var->FParamNo, *var);
        Next();
        return var;
    }
    for (std::size_t i = 0; i < ctx_.Proc.ProcVars.size(); ++i) {
        TPSProcVar& local = *ctx_.Proc.ProcVars[i];
        if (local.Name.empty() || local.Name != name) continue;
        local.Used = true;
        auto var = Here<TPSValueLocalVar>();
        var->FLocalVarNo = static_cast<std::uint32_t>(i);
        var->FVarType = local.AType;
        UseVariable(ivtVariable, var->FLocalVarNo, *var);
        Next();
        return var;
    }
    // Globals and constants use the oldest declaration of the name.
    if (const std::uint32_t global = c_.VarNames().Oldest(name.view()); global != TPSNameIndex::kNone) {
        // A notification-variant global is not read directly but through helper calls, so it
        // cannot be passed where a variable is required.
        if (HasCode(ResolveTypeLink(c_.FVars[global]->aType), tcNotificationVariant)) {
            if (variableRequired) return Error(ecVariableExpected);
            return ReadNotificationVariant(global, TakeAllowAssign());
        }
        return ReadGlobal(global);
    }
    if (TPSType* type = c_.FindType(name)) {
        if (variableRequired) return Error(ecVariableExpected);
        return ReadTypeUse(type);
    }
    const std::int32_t procNo = c_.FindProc(name);
    if (procNo >= 0) {
        if (variableRequired) return Error(ecVariableExpected);
        return ReadProcedureCall(static_cast<std::uint32_t>(procNo));
    }
    if (const std::uint32_t constant = c_.ConstNames().Oldest(name.view()); constant != TPSNameIndex::kNone) {
        if (variableRequired) return Error(ecVariableExpected);
        return ReadConstantValue(*c_.FConstants[constant]);
    }
    return Error(ecUnknownIdentifier, originalName);
}

// A field of a record subject or a member of a class subject of an enclosing with statement,
// innermost first and, within one statement, the last subject first.
TPSValuePtr TPSExpressionReader::ReadWithField(const AnsiString& name) {
    // Subjects are searched from the last one pushed, so an inner with statement's fields hide an
    // outer one's. A class subject without the member is passed over; one whose member fails to
    // read sets withFailed_ and ends the search.
    for (auto it = ctx_.WithSubjects.rbegin(); it != ctx_.WithSubjects.rend(); ++it) {
        TPSType* type = ResolveTypeLink(it->FType);
        if (HasCode(type, tcClass)) {
            TPSValuePtr member = ReadWithClassMember(*it, static_cast<TPSClassType&>(*type), name);
            if (member || withFailed_) return member;
            continue;
        }
        if (!HasCode(type, tcRecord)) continue;
        auto& record = static_cast<TPSRecordType&>(*type);
        for (std::size_t i = 0; i < record.Fields.size(); ++i) {
            if (record.Fields[i].FieldName != name) continue;
            auto var = Here<TPSValueLocalVar>();
            // The field is read from the local slot that holds the with subject, selected by the
            // field's index.
            var->FLocalVarNo = it->FLocalVarNo;
            var->FVarType = type;
            auto field = std::make_unique<TPSSubNumber>();
            field->FSubNo = static_cast<std::uint32_t>(i);
            field->FType = record.Fields[i].aType;
            var->FRecItems.push_back(std::move(field));
            Next();
            return var;
        }
    }
    return nullptr;
}

TPSValuePtr TPSExpressionReader::ReadResult(const AnsiString& originalName) {
    // Result exists only in functions; in a procedure the name is unknown and is reported as
    // written.
    if (!ctx_.Proc.Decl.Result) return Error(ecUnknownIdentifier, originalName);
    auto var = Here<TPSValueParamVar>();
    // Slot 0 is the result, and ResultUsed records that the function refers to it.
    var->FParamNo = 0;
    var->FVarType = ctx_.Proc.Decl.Result;
    ctx_.Proc.ResultUsed = true;
    UseVariable(ivtParam, 0, *var);
    Next();
    return var;
}

TPSValuePtr TPSExpressionReader::ReadGlobal(std::uint32_t index) {
    TPSVar& global = *c_.FVars[index];
    global.Used = true;
    auto var = Here<TPSValueGlobalVar>();
    var->FAddress = index;
    var->FVarType = global.aType;
    UseVariable(ivtGlobal, index, *var);
    Next();
    return var;
}

// A global of the notification-variant type is read through !NOTIFICATIONVARIANTGET with its
// name and written through !NOTIFICATIONVARIANTSET with its name and the value.
TPSValuePtr TPSExpressionReader::ReadNotificationVariant(std::uint32_t index, bool allowAssign) {
    TPSVar& global = *c_.FVars[index];
    global.Used = true;
    auto start = Here<TPSValueNil>();
    UseVariable(ivtGlobal, index, *start);
    Next();
    // The global's name is passed as a string constant, so the helpers receive the variable by
    // name.
    TPSValuePtr name = NewConstant(c_.FindType("tbtString"));
    static_cast<TPSValueData&>(*name).FData->tstring = global.Name;
    // The write form is chosen only where assignment is allowed and ':=' follows the name;
    // anywhere else the value is read.
    const bool write = allowAssign && At(CSTI_Assignment);
    const std::int32_t procNo = c_.FindProc(write ? "!NOTIFICATIONVARIANTSET" : "!NOTIFICATIONVARIANTGET");
    if (procNo < 0) return Error(ecUnknownIdentifier, global.OrgName);
    auto call = NewHelperCall(procNo, *start);
    const TPSParametersDecl& decl = *DeclarationOf(call->FProcNo);
    std::vector<TPSValuePtr> arguments;
    arguments.push_back(std::move(name));
    if (write) {
        Next();
        TPSValuePtr value = ReadExpression();
        if (!value) return nullptr;
        arguments.push_back(std::move(value));
        // FIsAssignment marks that the ':=' and its value were consumed here.
        call->FIsAssignment = true;
    }
    // The arguments are checked against the helper's declaration, so the assigned value must suit
    // the helper's second parameter.
    if (!CheckArguments(c_, decl, arguments, call->FParameters)) return nullptr;
    return call;
}

// A type name: a conversion T(x), a constructor or class function T.Name, or a type value.
TPSValuePtr TPSExpressionReader::ReadTypeUse(TPSType* type) {
    auto start = Here<TPSValueNil>();
    Next();
    if (At(CSTI_OpenRound)) {
        Next();
        TPSValuePtr operand = ReadExpression();
        if (!operand || !Expect(CSTI_CloseRound, ecCloseRoundExpected)) return nullptr;
        // For T(x) an object cast is tried first, then a conversion between two different hook
        // classes, then any conversion the target accepts; anything else is ecTypeMismatch.
        if (IsObjectCast(type, *operand)) return MakeObjectCast(type, std::move(operand), *start);
        TPSType* source = ResolveTypeLink(ValueType(*operand));
        if (type->BaseType == tcExtClass && HasCode(source, tcExtClass) && source != type) {
            return MakeHookCast(type, std::move(operand), *start);
        }
        // Conversions the target type accepts compile to a plain conversion.
        if (!c_.TypesAssignable(type, ValueType(*operand), true)) return Error(ecTypeMismatch);
        auto cast = std::make_unique<TPSUnValueOp>();
        cast->CopyPosition(*start);
        cast->FOperator = otCast;
        cast->FType = type;
        cast->FVal1 = std::move(operand);
        return cast;
    }
    if (At(CSTI_Period)) {
        // T.Name goes to the hook-class reader or the constructor reader; a period after any other
        // type is ecClassTypeExpected.
        if (type->BaseType == tcExtClass) return ReadHookClassFunction(type);
        if (type->BaseType != tcClass) return Error(ecClassTypeExpected);
        return ReadConstructor(type);
    }
    // A bare type name becomes a tcTypeRef constant that holds the type, the form the right
    // operand of as and is takes.
    TPSValuePtr value = NewConstant(c_.AnonymousBaseType(tcTypeRef));
    value->CopyPosition(*start);
    static_cast<TPSValueData&>(*value).FData->ttype = type;
    return value;
}

// A procedure call; the arguments in parentheses follow when the procedure has parameters
// (an empty pair is accepted for one without).
TPSValuePtr TPSExpressionReader::ReadProcedureCall(std::uint32_t procNo) {
    auto call = Here<TPSValueProcNo>();
    call->FProcNo = procNo;
    Next();
    if (auto* internal = AsInternal(c_.FProcs[procNo].get())) internal->Used = true;
    const TPSParametersDecl& decl = *DeclarationOf(procNo);
    std::vector<TPSValuePtr> arguments;
    // Without parentheses the argument list is empty, so a procedure with parameters fails in
    // CheckArguments with ecInvalidnumberOfParameters.
    if (At(CSTI_OpenRound) && !ReadArguments(CSTI_CloseRound, arguments)) return nullptr;
    if (!CheckArguments(c_, decl, arguments, call->FParameters)) return nullptr;
    // CallResultType turns an AnyString result into the type of the matching argument.
    call->FResultType = CallResultType(c_, decl, call->FParameters);
    return call;
}

TPSValuePtr TPSExpressionReader::ReadConstantValue(const TPSConstant& constant) {
    auto data = Here<TPSValueData>();
    // The constant's value is copied, so folding, or Succ and Pred on the copy, leave the declared
    // constant unchanged.
    data->FData = std::make_unique<TKrRVariant>(*constant.Value);
    Next();
    return data;
}

// ---- postfix operations ----

bool TPSExpressionReader::ApplyPostfix(TPSValuePtr& value, bool allowAssign) {
    for (;;) {
        // Each pass looks at the current token and the value's type, then wraps or extends the
        // value and loops. The chain ends at the first token that is not '.', '[', '(' or '^', so
        // a.b[1].c is read in three steps.
        TPSType* type = ValueType(*value);
        if (At(CSTI_Period)) {
            if (HasCode(type, tcRecord)) {
                if (!ReadRecordField(value, static_cast<TPSRecordType&>(*type))) return false;
            } else if (HasCode(type, tcInterface)) {
                if (!ReadInterfaceMember(value, static_cast<TPSInterfaceType&>(*type))) return false;
            } else if (HasCode(type, tcVariant)) {
                if (!ReadDynamicInvoke(value, static_cast<TPSVariantType&>(*type), allowAssign)) return false;
            } else if (HasCode(type, tcClass)) {
                // A property chain starts only when the class value is a variable, not when it is
                // a call result.
                if (As<TPSValueVar>(value.get())) StartPropertyChain(*value);
                if (!ReadClassMember(value, static_cast<TPSClassType&>(*type), allowAssign)) return false;
            } else if (HasCode(type, tcExtClass)) {
                if (!ReadHookMember(value, static_cast<TPSUndefinedClassType&>(*type))) return false;
            } else {
                // A period after a value that has no members is reported as ecSemicolonExpected.
                return Failed(ecSemicolonExpected);
            }
        } else if (At(CSTI_OpenBlock)) {
            auto* var = As<TPSValueVar>(value.get());
            // An array is indexed in place only when the value is a variable, because the index is
            // appended to the variable's selector list. Strings and Variants are indexed through
            // helper calls and may be any value.
            if (var && (HasCode(type, tcArray) || HasCode(type, tcStaticArray))) {
                if (!ReadArrayIndex(*var, static_cast<TPSArrayType&>(*type))) return false;
            } else if (HasCode(type, tcAnsiString) || HasCode(type, tcWideString) || HasCode(type, tcUnicodeString) ||
                       HasCode(type, tcVariant)) {
                if (!ReadStringIndex(value, *type, allowAssign)) return false;
            } else if (HasCode(type, tcClass)) {
                if (As<TPSValueVar>(value.get())) StartPropertyChain(*value);
                if (!ReadDefaultProperty(value, static_cast<TPSClassType&>(*type), allowAssign)) return false;
            } else {
                return Failed(ecSemicolonExpected);
            }
        } else if (At(CSTI_OpenRound) || At(CSTI_Dereference)) {
            if (HasCode(type, tcProcPtr)) {
                if (!ReadProceduralCall(value, static_cast<TPSProceduralType&>(*type))) return false;
            } else if (At(CSTI_OpenRound)) {
                // A '(' after a non-procedural value is a type mismatch, but a '^' is left unread
                // for the caller.
                return Failed(ecTypeMismatch);
            } else {
                return true;
            }
        } else {
            return true;
        }
    }
}

// "." field of a record variable, or of a call result stored in a temporary first.
bool TPSExpressionReader::ReadRecordField(TPSValuePtr& value, TPSRecordType& record) {
    Next();
    if (!At(CSTI_Identifier)) return Failed(ecIdentifierExpected);
    const AnsiString& name = p_.GetToken();
    std::size_t index = 0;
    while (index < record.Fields.size() && record.Fields[index].FieldName != name) ++index;
    if (index == record.Fields.size()) return Failed(ecUnknownIdentifier, name);
    auto field = std::make_unique<TPSSubNumber>();
    field->FSubNo = static_cast<std::uint32_t>(index);
    field->FType = record.Fields[index].aType;
    // A call's record result is moved into a TPSValueResultVar, so the field selector has a
    // variable to attach to; any other non-variable gives ecSemicolonExpected.
    if (!As<TPSValueVar>(value.get())) {
        if (!As<TPSValueProc>(value.get())) return Failed(ecSemicolonExpected);
        auto result = std::make_unique<TPSValueResultVar>();
        result->CopyPosition(*value);
        result->FVarType = &record;
        result->FSource = std::move(value);
        value = std::move(result);
    }
    static_cast<TPSValueVar&>(*value).FRecItems.push_back(std::move(field));
    Next();
    return true;
}

// "[" index "]" after an array, string or Variant: an integer expression and the closing bracket.
bool TPSExpressionReader::ReadIndexExpression(TPSValuePtr& index) {
    Next();
    index = ReadExpression();
    if (!index) return false;
    // The index must be an integer; a Char or enumeration index is a mismatch.
    if (!IsIntegerType(ValueType(*index))) return Failed(ecTypeMismatch);
    return Expect(CSTI_CloseBlock, ecCloseBlockExpected);
}

// A constant index selects an element directly (minus the low bound of a static array); any
// other index is computed at run time.
bool TPSExpressionReader::ReadArrayIndex(TPSValueVar& var, TPSArrayType& array) {
    TPSValuePtr index;
    if (!ReadIndexExpression(index)) return false;
    // Elements are numbered from 0, so the declared low bound is subtracted. For array[5..9] the
    // constant index 7 selects element 2, and a variable index i becomes i - 5, computed at run
    // time.
    const std::int32_t low = array.BaseType == tcStaticArray ? static_cast<TPSStaticArrayType&>(array).StartOffset : 0;
    if (auto* data = As<TPSValueData>(index.get())) {
        TKrRVariant ordinal = *data->FData;
        TPSFoldError error;
        // The constant is first converted to Int64, so any integer constant type works; a
        // conversion the folder refuses is reported.
        if (!FoldCast(ordinal, c_.AnonymousBaseType(tcS64), error)) return Failed(error.Kind, error.Param);
        auto element = std::make_unique<TPSSubNumber>();
        element->FSubNo = static_cast<std::uint32_t>(ordinal.ts64 - low);
        element->FType = array.ArrayTypeNo;
        var.FRecItems.push_back(std::move(element));
        return true;
    }
    auto element = std::make_unique<TPSSubValue>();
    element->FType = array.ArrayTypeNo;
    if (low != 0) {
        auto shifted = std::make_unique<TPSBinValueOp>();
        shifted->CopyPosition(*index);
        shifted->FOperator = otSub;
        shifted->FType = ValueType(*index);
        shifted->FVal2 = LongIntConstant(low);
        shifted->FVal1 = std::move(index);
        index = std::move(shifted);
    }
    element->FSubNo = std::move(index);
    var.FRecItems.push_back(std::move(element));
    return true;
}

// A character of a string, or an element of a Variant array, read through STRGET, WSTRGET or
// VARARRAYGET and written (":=" after the bracket in a statement) through STRSET, WSTRSET or
// VARARRAYSET. The string goes by reference when it is a variable.
bool TPSExpressionReader::ReadStringIndex(TPSValuePtr& value, TPSType& type, bool allowAssign) {
    TPSValuePtr index;
    if (!ReadIndexExpression(index)) return false;
    const bool isVariant = IsVariantCode(type.BaseType);
    const bool isWide = type.BaseType == tcWideString || type.BaseType == tcUnicodeString;
    const bool write = allowAssign && At(CSTI_Assignment);
    const bool isVar = As<TPSValueVar>(value.get()) != nullptr;

    TPSParameter subject;
    // A variable subject is passed in-out, so a write reaches the variable; any other value is
    // passed in, in its own type.
    subject.FParamMode = isVar ? pmInOut : pmIn;
    subject.FOwnType = true;
    subject.FValue = std::move(value);
    TPSParameter position;
    position.FExpectedType = c_.AnonymousBaseType(tcS32);
    position.FValue = std::move(index);

    // A read call takes (subject, position). The helper depends on the subject's type: VARARRAYGET
    // for a Variant, WSTRGET for WideString and UnicodeString, STRGET otherwise.
    if (!write) {
        const std::int32_t procNo = c_.FindProc(isVariant ? "VARARRAYGET" : isWide ? "WSTRGET" : "STRGET");
        if (procNo < 0) return Failed(ecUnknownIdentifier, "StrGet");
        auto call = NewHelperCall(procNo, *subject.FValue);
        call->FParameters.push_back(std::move(subject));
        call->FParameters.push_back(std::move(position));
        value = std::move(call);
        return true;
    }
    if (!isVar) return Failed(ecVariableExpected);
    Next();
    TPSValuePtr assigned = ReadExpression();
    if (!assigned) return false;
    TPSType* assignedType = ValueType(*assigned);
    // A string accepts only a Char or WideChar on the right; a Variant element accepts any value.
    if (!isVariant && !HasCode(assignedType, tcChar) && !HasCode(assignedType, tcWideChar)) {
        return Failed(ecTypeMismatch);
    }
    const std::int32_t procNo = c_.FindProc(isVariant ? "VARARRAYSET" : isWide ? "WSTRSET" : "STRSET");
    if (procNo < 0) return Failed(ecUnknownIdentifier, "StrSet");
    auto call = NewHelperCall(procNo, *subject.FValue);
    TPSParameter newValue;
    // The new value's expected type is the setter's first declared parameter; when that is
    // AnyString, the value keeps its own type.
    TPSType* declared = ResolveTypeLink(DeclarationOf(call->FProcNo)->Params[0].aType);
    newValue.FExpectedType = declared;
    newValue.FOwnType = declared == ResolveTypeLink(c_.FAnyString);
    newValue.FValue = std::move(assigned);
    // The write call's parameters are ordered (new value, position, subject), unlike the read
    // call's.
    call->FParameters.push_back(std::move(newValue));
    call->FParameters.push_back(std::move(position));
    call->FParameters.push_back(std::move(subject));
    call->FIsAssignment = true;
    value = std::move(call);
    return true;
}

// "(" arguments ")" after a value of procedural type, optionally written with "^" first.
bool TPSExpressionReader::ReadProceduralCall(TPSValuePtr& value, TPSProceduralType& type) {
    // p^(args) and p(args) are the same call, but a '^' not followed by '(' is an error.
    if (At(CSTI_Dereference)) {
        Next();
        if (!At(CSTI_OpenRound)) return Failed(ecOpenRoundExpected);
    }
    auto call = std::make_unique<TPSValueProcVal>();
    call->CopyPosition(*value);
    std::vector<TPSValuePtr> arguments;
    if (!ReadArguments(CSTI_CloseRound, arguments)) return false;
    if (!CheckArguments(c_, type.ProcDef, arguments, call->FParameters)) return false;
    call->FResultType = CallResultType(c_, type.ProcDef, call->FParameters);
    // The procedural value becomes the callee of the TPSValueProcVal node, in place of a procedure
    // number.
    call->FProcNo = std::move(value);
    value = std::move(call);
    return true;
}

// intf.Name(...): a call of the method's import with the interface value as first argument.
bool TPSExpressionReader::ReadInterfaceMember(TPSValuePtr& value, TPSInterfaceType& type) {
    Next();
    if (!At(CSTI_Identifier)) return Failed(ecIdentifierExpected);
    const AnsiString name = p_.GetToken();
    // A method without a declaration is treated as unknown.
    TPSInterfaceMethod* method = type.Intf ? type.Intf->Func_Find(name) : nullptr;
    if (!method || !method->FDecl) return Failed(ecUnknownIdentifier, name);
    Next();
    std::vector<TPSValuePtr> arguments;
    if (At(CSTI_OpenRound) && !ReadArguments(CSTI_CloseRound, arguments)) return false;
    auto call = std::make_unique<TPSValueProcNo>();
    call->CopyPosition(*value);
    // The arguments are checked against the method's declaration before self is added, so the
    // count covers only declared parameters. Self is then inserted at the front, typed as the
    // interface.
    if (!CheckArguments(c_, *method->FDecl, arguments, call->FParameters)) return false;
    call->FResultType = CallResultType(c_, *method->FDecl, call->FParameters);
    call->FProcNo = c_.InterfaceMethodImport(*method);
    TPSParameter self;
    self.FExpectedType = &type;
    self.FValue = std::move(value);
    call->FParameters.insert(call->FParameters.begin(), std::move(self));
    value = std::move(call);
    return true;
}

// v.Name(...), v.Name[...] and v.Name := x on a Variant: a call of IDispatchInvoke with the
// Variant, whether a value is set, the member name as written and the arguments as an array
// (the assigned value last).
bool TPSExpressionReader::ReadDynamicInvoke(TPSValuePtr& value, TPSVariantType& type, bool allowAssign) {
    Next();
    if (!At(CSTI_Identifier)) return Failed(ecIdentifierExpected);
    // The member name is kept as written, not in the parser's normalised form, because it is sent
    // as a string to the dispatch call.
    const AnsiString memberName = p_.OriginalToken();
    auto arguments = std::make_unique<TPSValueArray>();
    arguments->SetPosition(p_.CurrTokenPos(), p_.Row(), p_.Col());
    Next();
    // A '(' list and a '[' list may both follow, and their values join one array: v.Items[0] := 5
    // gives the items [0, 5] and the set flag True.
    if (At(CSTI_OpenRound) && !ReadArguments(CSTI_CloseRound, arguments->FItems)) return false;
    if (At(CSTI_OpenBlock) && !ReadArguments(CSTI_CloseBlock, arguments->FItems)) return false;
    const bool propertySet = allowAssign && At(CSTI_Assignment);
    if (propertySet) {
        Next();
        TPSValuePtr assigned = ReadExpression();
        if (!assigned) return false;
        arguments->FItems.push_back(std::move(assigned));
    }
    const int procNo = type.GetDynInvokeProcNo(c_, memberName, nullptr);
    if (procNo < 0) return Failed(ecUnknownIdentifier, "IDispatchInvoke");
    auto call = NewHelperCall(procNo, *value);
    const TPSParametersDecl& decl = *DeclarationOf(call->FProcNo);
    TPSValuePtr setFlag = NewConstant(c_.FDefaultBoolType);
    static_cast<TPSValueData&>(*setFlag).FData->tu32 = propertySet ? 1 : 0;
    TPSValuePtr name = NewConstant(c_.AnonymousBaseType(tcAnsiString));
    static_cast<TPSValueData&>(*name).FData->tstring = memberName;

    TPSValuePtr values[] = {std::move(value), std::move(setFlag), std::move(name), std::move(arguments)};
    // The expected types are the Variant self type, Boolean, the declared third parameter type
    // when there is one, and the dispatch array type. A null expected type sets FOwnType, so that
    // argument goes in its own type.
    TPSType* expected[] = {type.GetDynIvokeSelfType(c_), c_.FDefaultBoolType,
                           decl.Params.size() > 2 ? decl.Params[2].aType : nullptr, type.GetDynInvokeParamType(c_)};
    for (std::size_t i = 0; i < 4; ++i) {
        TPSParameter param;
        param.FExpectedType = expected[i];
        param.FOwnType = expected[i] == nullptr;
        param.FValue = std::move(values[i]);
        call->FParameters.push_back(std::move(param));
    }
    call->FResultType = type.GetDynIvokeResulType(c_);
    call->FIsAssignment = propertySet;
    value = std::move(call);
    return true;
}

// "(" or "[" [expression {"," expression}] then the closing token; any other separator is
// ecCommaExpected.
bool TPSExpressionReader::ReadArguments(TPSPasToken closing, std::vector<TPSValuePtr>& arguments) {
    Next();
    // An empty pair gives no arguments.
    if (At(closing)) {
        Next();
        return true;
    }
    arguments.reserve(4);  // room for most calls' arguments at once
    for (;;) {
        TPSValuePtr argument = ReadExpression();
        if (!argument) return false;
        arguments.push_back(std::move(argument));
        if (At(closing)) {
            Next();
            return true;
        }
        // Each argument is a full expression, folded on its own; a missing separator reports
        // ecCommaExpected.
        if (!Expect(CSTI_Comma, ecCommaExpected)) return false;
    }
}

// ---- constant folding ----

bool TPSExpressionReader::Fold(TPSValuePtr& value) {
    // Only unary and binary operation nodes are folded here. A call, variable or constant is kept
    // as it is, though its argument expressions were folded when they were read.
    if (As<TPSUnValueOp>(value.get())) return FoldUnaryNode(value);
    if (As<TPSBinValueOp>(value.get())) return FoldBinaryNode(value);
    return true;
}

// Negation and not of constants with the executor's arithmetic (not of a Boolean inverts it);
// conversions of constants between integer, character and real types.
bool TPSExpressionReader::FoldUnaryNode(TPSValuePtr& value) {
    auto& node = static_cast<TPSUnValueOp&>(*value);
    // The operand is folded first, so nested operations collapse from the bottom up.
    if (!Fold(node.FVal1)) return false;
    auto* operand = As<TPSValueData>(node.FVal1.get());
    // A non-constant operand leaves the node for run time.
    if (!operand) return true;
    auto folded = std::make_unique<TPSValueData>();
    folded->CopyPosition(node);
    // The result is built on a copy of the operand's data, so the operand is unchanged if folding
    // fails.
    folded->FData = std::make_unique<TKrRVariant>(*operand->FData);
    TPSFoldError error;
    bool ok = true;
    if (node.FOperator == otCast) {
        TPSType* from = ResolveTypeLink(operand->FData->FType);
        TPSType* to = ResolveTypeLink(node.FType);
        // A conversion that involves any other type, such as a string or a class, is left for run
        // time.
        if (!from || !to || !IsCastFoldable(from->BaseType) || !IsCastFoldable(to->BaseType)) return true;
        ok = FoldCast(*folded->FData, to, error);
    } else if (node.FOperator == otNot && IsBooleanType(c_, operand->FData->FType)) {
        // not on a Boolean constant flips it between 0 and 1; not on an integer goes through
        // FoldUnary.
        folded->FData->tu32 = folded->FData->tu32 == 0 ? 1 : 0;
    } else {
        ok = FoldUnary(node.FOperator, *folded->FData, error);
    }
    // A folding error reports its kind and parameter and fails the whole expression.
    if (!ok) return Failed(error.Kind, error.Param);
    value = std::move(folded);
    return true;
}

bool TPSExpressionReader::FoldBinaryNode(TPSValuePtr& value) {
    auto& node = static_cast<TPSBinValueOp&>(*value);
    if (!Fold(node.FVal1) || !Fold(node.FVal2)) return false;
    auto* left = As<TPSValueData>(node.FVal1.get());
    auto* right = As<TPSValueData>(node.FVal2.get());
    // Only two constant operands fold, and is and as never do.
    if (!left || !right || node.FOperator == otIs || node.FOperator == otAs) return true;
    auto folded = std::make_unique<TPSValueData>();
    folded->CopyPosition(node);
    // The result starts as a copy of the left constant, and FoldBinary combines the right one into
    // it.
    folded->FData = std::make_unique<TKrRVariant>(*left->FData);
    TPSFoldError error;
    if (!FoldBinary(c_, node.FOperator, *folded->FData, *right->FData, error)) return Failed(error.Kind, error.Param);
    value = std::move(folded);
    return true;
}

}  // namespace ps
