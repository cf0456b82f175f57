// Members of host classes in expressions: methods and properties of class values (also through
// with subjects and default properties), constructors, casts between class and interface
// types, and the members of hook classes. Each use becomes a call of the member's import with
// the object first:
//   method       import(object, arguments...)             result: the declared result
//   read         import(object, index arguments...)       result: the property type
//   write        import(object, index arguments..., value) (an assignment)
//   constructor  import(type number of the class, arguments...)  result: the class type
//   cast         import(value, type number of the target) result: the target type
#include "engine/compiler/expression_types.h"
#include "engine/compiler/expressions.h"
#include "engine/compiler/host_classes.h"

namespace ps {

namespace {

bool IsObjectCode(const TPSType* type) {
    return type && (type->BaseType == tcClass || type->BaseType == tcInterface);
}

TPSParameter SelfParameter(TPSValuePtr value, TPSType* expected) {
    TPSParameter self;
    self.FExpectedType = expected;
    self.FValue = std::move(value);
    return self;
}

}  // namespace

TPSValuePtr TPSExpressionReader::TypeNumberConstant(TPSType* type) {
    TPSValuePtr data = NewConstant(c_.AnonymousBaseType(tcU32));
    static_cast<TPSValueData&>(*data).FData->tu32 = c_.UseType(type)->FinalTypeNo;
    return data;
}

// A by-value u32 argument holding a type's number.
TPSParameter TPSExpressionReader::TypeNumberParameter(TPSType* type) {
    TPSParameter number;
    number.FExpectedType = c_.AnonymousBaseType(tcU32);
    number.FValue = TypeNumberConstant(type);
    return number;
}

// ---- property-use notices ----

void TPSExpressionReader::StartPropertyChain(const TPSValue& value) {
    chain_ = PropertyChain();
    if (const auto* global = As<TPSValueGlobalVar>(&value); global && global->FRecItems.empty()) {
        chain_ = {true, ivtGlobal, global->FAddress, AnsiString()};
    } else if (const auto* param = As<TPSValueParamVar>(&value); param && param->FRecItems.empty()) {
        chain_ = {true, ivtParam, param->FParamNo, AnsiString()};
    } else if (const auto* local = As<TPSValueLocalVar>(&value);
               local && local->FRecItems.empty() && !As<TPSValueAllocatedStackVar>(&value)) {
        chain_ = {true, ivtVariable, local->FLocalVarNo, AnsiString()};
    }
}

// Reading or writing a property of a class-typed variable is announced once more with the
// property names so far.
void TPSExpressionReader::NotePropertyUse(const AnsiString& name, std::uint32_t pos) {
    if (!chain_.Active) return;
    chain_.Text = chain_.Text.empty() ? name : chain_.Text + "." + name;
    if (c_.OnUseVariable) {
        c_.OnUseVariable(c_, chain_.Kind, static_cast<std::int32_t>(chain_.Number), ctx_.ProcNo, pos, chain_.Text);
    }
}

// ---- class values ----

// object "." Name: a method call, or a property read or write.
bool TPSExpressionReader::ReadClassMember(TPSValuePtr& value, TPSClassType& type, bool allowAssign) {
    Next();
    if (!At(CSTI_Identifier)) return Failed(ecIdentifierExpected);
    return ReadNamedClassMember(value, type, allowAssign);
}

// The member at the current name token of a class value.
bool TPSExpressionReader::ReadNamedClassMember(TPSValuePtr& value, TPSClassType& type, bool allowAssign) {
    const AnsiString name = p_.GetToken();
    const AnsiString originalName = p_.OriginalToken();
    const std::uint32_t namePos = p_.CurrTokenPos();
    TPSCompileTimeClass* cls = type.Cl;
    if (!cls) return Failed(ecUnknownIdentifier, name);
    if (TPSDelphiClassItemMethod* method = cls->Func_Find(name)) {
        chain_ = PropertyChain();
        Next();
        std::vector<TPSValuePtr> arguments;
        if (At(CSTI_OpenRound) && !ReadArguments(CSTI_CloseRound, arguments)) return false;
        auto call = std::make_unique<TPSValueProcNo>();
        call->CopyPosition(*value);
        if (!CheckArguments(c_, method->FDecl, arguments, call->FParameters)) return false;
        call->FResultType = CallResultType(c_, method->FDecl, call->FParameters);
        call->FProcNo = c_.ClassMethodImport(*method);
        call->FParameters.insert(call->FParameters.begin(), SelfParameter(std::move(value), method->FOwner->FType));
        value = std::move(call);
        return true;
    }
    TPSDelphiClassItemProperty* property = cls->Property_Find(name);
    if (!property) return Failed(ecUnknownIdentifier, name);
    Next();
    return ReadPropertyAccess(value, *property, allowAssign, originalName, namePos);
}

// object "[" arguments "]": the nearest default property.
bool TPSExpressionReader::ReadDefaultProperty(TPSValuePtr& value, TPSClassType& type, bool allowAssign) {
    TPSDelphiClassItemProperty* property = type.Cl ? type.Cl->DefaultProperty() : nullptr;
    if (!property) return Failed(ecPeriodExpected);
    return ReadPropertyAccess(value, *property, allowAssign, "[Default]", p_.CurrTokenPos());
}

// The index arguments of a property in brackets, then a write when ":=" follows (in a
// statement), otherwise a read.
bool TPSExpressionReader::ReadPropertyAccess(TPSValuePtr& value, TPSDelphiClassItemProperty& property,
                                             bool allowAssign, const AnsiString& useText, std::uint32_t usePos) {
    const PropertyChain chain = chain_;  // the arguments are expressions of their own
    std::vector<TPSValuePtr> arguments;
    if (!property.FDecl.Params.empty()) {
        if (!At(CSTI_OpenBlock)) return Failed(ecOpenBlockExpected);
        if (!ReadArguments(CSTI_CloseBlock, arguments)) return false;
    }
    TPSParametersDecl indexes;
    indexes.Params = property.FDecl.Params;
    auto call = std::make_unique<TPSValueProcNo>();
    call->CopyPosition(*value);
    if (!CheckArguments(c_, indexes, arguments, call->FParameters)) return false;
    const bool write = allowAssign && At(CSTI_Assignment);
    if (write) {
        if (property.FAccessType == iptR) return Failed(ecReadOnlyProperty);
        Next();
        TPSValuePtr assigned = ReadExpression();
        if (!assigned) return false;
        if (!ValueAssignable(c_, property.FDecl.Result, *assigned)) return Failed(ecTypeMismatch);
        TPSParameter newValue;
        newValue.FExpectedType = ResolveTypeLink(property.FDecl.Result);
        newValue.FValue = std::move(assigned);
        call->FParameters.push_back(std::move(newValue));
        call->FProcNo = c_.PropertyWriteImport(property);
        call->FIsAssignment = true;
    } else {
        if (property.FAccessType == iptW) return Failed(ecWriteOnlyProperty);
        call->FProcNo = c_.PropertyReadImport(property);
        call->FResultType = property.FDecl.Result;
    }
    chain_ = chain;
    NotePropertyUse(useText, usePos);
    call->FParameters.insert(call->FParameters.begin(), SelfParameter(std::move(value), property.FOwner->FType));
    value = std::move(call);
    return true;
}

// A member of a class subject of an enclosing with statement, through the subject's item.
TPSValuePtr TPSExpressionReader::ReadWithClassMember(const TPSWithSubject& subject, TPSClassType& type,
                                                     const AnsiString& name) {
    if (!type.Cl || (!type.Cl->Func_Find(name) && !type.Cl->Property_Find(name))) return nullptr;
    auto var = Here<TPSValueLocalVar>();
    var->FLocalVarNo = subject.FLocalVarNo;
    var->FVarType = &type;
    TPSValuePtr value = std::move(var);
    chain_ = PropertyChain();
    if (!ReadNamedClassMember(value, type, TakeAllowAssign())) {
        withFailed_ = true;
        return nullptr;
    }
    return value;
}

// ---- type names ----

// ClassName "." Name: a constructor call with the class's type number first.
TPSValuePtr TPSExpressionReader::ReadConstructor(TPSType* type) {
    Next();
    if (!At(CSTI_Identifier)) return Error(ecIdentifierExpected);
    const AnsiString name = p_.GetToken();
    auto& classType = static_cast<TPSClassType&>(*type);
    TPSDelphiClassItemConstructor* constructor = classType.Cl ? classType.Cl->ClassFunc_Find(name) : nullptr;
    if (!constructor) return Error(ecUnknownIdentifier, name);
    auto call = Here<TPSValueProcNo>();
    Next();
    std::vector<TPSValuePtr> arguments;
    if (At(CSTI_OpenRound) && !ReadArguments(CSTI_CloseRound, arguments)) return nullptr;
    if (!CheckArguments(c_, constructor->FDecl, arguments, call->FParameters)) return nullptr;
    if (classType.Cl->FIsAbstract) c_.MakeWarning("", ewAbstractClass, "");
    call->FProcNo = c_.ClassMethodImport(*constructor);
    call->FResultType = type;
    call->FParameters.insert(call->FParameters.begin(), TypeNumberParameter(type));
    return call;
}

// Whether TypeName "(" value ")" is a cast between two different class or interface types.
bool TPSExpressionReader::IsObjectCast(TPSType* target, const TPSValue& operand) const {
    TPSType* source = ResolveTypeLink(ValueType(operand));
    target = ResolveTypeLink(target);
    return IsObjectCode(source) && IsObjectCode(target) && source != target;
}

// The cast of a value to another class or interface type: a call of the source type's cast
// import. A class casts to a class or interface type, an interface only to an interface type.
TPSValuePtr TPSExpressionReader::MakeObjectCast(TPSType* target, TPSValuePtr operand, const TPSValue& at) {
    TPSType* source = ResolveTypeLink(ValueType(*operand));
    target = ResolveTypeLink(target);
    const bool allowed = source->BaseType == tcClass || target->BaseType == tcInterface;
    if (!allowed) return Error(ecTypeMismatch);
    return CastCall(c_.CastImport(*source, *target), source, target, std::move(operand), at);
}

// A cast call: procNo(value, type number of the target), of the target type.
TPSValuePtr TPSExpressionReader::CastCall(std::uint32_t procNo, TPSType* source, TPSType* target, TPSValuePtr operand,
                                          const TPSValue& at) {
    auto call = std::make_unique<TPSValueProcNo>();
    call->CopyPosition(at);
    call->FProcNo = procNo;
    call->FResultType = target;
    TPSParameter value;
    value.FExpectedType = source;
    value.FValue = std::move(operand);
    call->FParameters.push_back(std::move(value));
    call->FParameters.push_back(TypeNumberParameter(target));
    return call;
}

// ---- hook classes ----

// T "." Name of a hook class: the procedure the hook names, with T's type number first.
TPSValuePtr TPSExpressionReader::ReadHookClassFunction(TPSType* type) {
    Next();
    if (!At(CSTI_Identifier)) return Error(ecIdentifierExpected);
    const AnsiString name = p_.GetToken();
    TPSExternalClass* hook = static_cast<TPSUndefinedClassType&>(*type).ExtClass;
    std::uint32_t index = 0;
    std::uint32_t procNo = 0;
    if (!hook || !hook->ClassFunc_Find(name, index) || !hook->ClassFunc_Call(index, procNo)) {
        return Error(ecUnknownIdentifier, name);
    }
    auto call = Here<TPSValueProcNo>();
    Next();
    const TPSParametersDecl& decl = *DeclarationOf(procNo);
    std::vector<TPSValuePtr> arguments;
    if (At(CSTI_OpenRound) && !ReadArguments(CSTI_CloseRound, arguments)) return nullptr;
    if (!CheckArguments(c_, decl, arguments, call->FParameters)) return nullptr;
    call->FProcNo = procNo;
    call->FResultType = type;
    call->FParameters.insert(call->FParameters.begin(), TypeNumberParameter(type));
    return call;
}

// object "." Name of a hook class: the procedure the hook names, with the object first.
bool TPSExpressionReader::ReadHookMember(TPSValuePtr& value, TPSUndefinedClassType& type) {
    Next();
    if (!At(CSTI_Identifier)) return Failed(ecIdentifierExpected);
    const AnsiString name = p_.GetToken();
    std::uint32_t index = 0;
    std::uint32_t procNo = 0;
    if (!type.ExtClass || !type.ExtClass->Func_Find(name, index) || !type.ExtClass->Func_Call(index, procNo)) {
        return Failed(ecUnknownIdentifier, name);
    }
    Next();
    const TPSParametersDecl& decl = *DeclarationOf(procNo);
    std::vector<TPSValuePtr> arguments;
    if (At(CSTI_OpenRound) && !ReadArguments(CSTI_CloseRound, arguments)) return false;
    auto call = std::make_unique<TPSValueProcNo>();
    call->CopyPosition(*value);
    if (!CheckArguments(c_, decl, arguments, call->FParameters)) return false;
    call->FProcNo = procNo;
    call->FResultType = CallResultType(c_, decl, call->FParameters);
    call->FParameters.insert(call->FParameters.begin(), SelfParameter(std::move(value), &type));
    value = std::move(call);
    return true;
}

// T "(" value ")" between two different hook class types: the procedure the source's hook
// names for the target, with the value and the target's type number.
TPSValuePtr TPSExpressionReader::MakeHookCast(TPSType* target, TPSValuePtr operand, const TPSValue& at) {
    auto* source = static_cast<TPSUndefinedClassType*>(ResolveTypeLink(ValueType(*operand)));
    std::uint32_t procNo = 0;
    if (!source->ExtClass || !source->ExtClass->CastToType(target, procNo)) return Error(ecTypeMismatch);
    return CastCall(procNo, source, target, std::move(operand), at);
}

}  // namespace ps
