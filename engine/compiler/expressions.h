// Reading expressions into value trees: the grammar with its precedence, name resolution,
// postfix operations (fields, indexes, calls), built-in forms (Chr, Ord, Succ, Pred, Assigned,
// "@", array constructors) and constant folding.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/compiler/codegen.h"
#include "engine/compiler/values.h"

namespace ps {

// A with subject: a by-reference item on the stack standing for a record or object.
struct TPSWithSubject {
    TPSType* FType = nullptr;
    std::uint32_t FLocalVarNo = 0;
};

// The procedure being compiled, as the expression and statement compilers see it.
struct TPSProcContext {
    TPSProcContext(TPSPascalCompiler& compiler, TPSInternalProcedure& proc, std::uint32_t procNo)
        : Compiler(compiler), Parser(compiler.FParser), Proc(proc), ProcNo(procNo), Gen(compiler, proc, procNo) {}

    TPSPascalCompiler& Compiler;
    TPSPascalParser& Parser;
    TPSInternalProcedure& Proc;
    std::uint32_t ProcNo;
    TPSCodeGen Gen;
    // Active with subjects, in the order they were pushed (names resolve from the last).
    std::vector<TPSWithSubject> WithSubjects;
};

class TPSExpressionReader {
public:
    explicit TPSExpressionReader(TPSProcContext& context)
        : ctx_(context), c_(context.Compiler), p_(context.Parser) {}

    // A whole expression, its postfix operations applied and its constants folded; nullptr
    // after reporting an error.
    TPSValuePtr ReadExpression();
    // The value a statement starts with. A string element, Variant member or notification
    // variable followed by ":=" here becomes the helper call that writes it (FIsAssignment).
    TPSValuePtr ReadStatementValue();
    // The variable of a for statement: with subjects are not searched, and a type, procedure
    // or constant gives ecVariableExpected.
    TPSValuePtr ReadForVariable();

private:
    using OperandReader = TPSValuePtr (TPSExpressionReader::*)();

    // ---- grammar ----
    TPSValuePtr ReadRelational();
    TPSValuePtr ReadAdditive();
    TPSValuePtr ReadMultiplicative();
    TPSValuePtr ReadBinaryLevel(OperandReader readOperand, std::optional<TPSBinOperatorType> (*operatorOf)(TPSPasToken));
    TPSValuePtr MakeBinary(TPSBinOperatorType op, TPSValuePtr left, TPSValuePtr right);
    void WarnConstantOperand(TPSBinOperatorType op, const TPSValue& left, const TPSValue& right);
    TPSValuePtr ReadFactor();
    TPSValuePtr ReadUnary(TPSUnOperatorType op, OperandReader readOperand);
    TPSValuePtr ReadLiteralValue();
    TPSValuePtr ReadArrayConstructor();
    TPSValuePtr ReadProcedureAddress();
    TPSValuePtr ReadChrOrOrd(bool isChr);
    TPSValuePtr ReadSuccOrPred(bool isSucc);
    TPSValuePtr ReadAssigned();
    bool ReadParenthesised(TPSValuePtr& value);

    // ---- names ----
    TPSValuePtr ReadIdentifierValue(bool variableRequired);
    TPSValuePtr ReadWithField(const AnsiString& name);
    TPSValuePtr ReadResult(const AnsiString& originalName);
    TPSValuePtr ReadGlobal(std::uint32_t index);
    TPSValuePtr ReadNotificationVariant(std::uint32_t index, bool allowAssign);
    TPSValuePtr ReadTypeUse(TPSType* type);
    TPSValuePtr ReadProcedureCall(std::uint32_t procNo);
    TPSValuePtr ReadConstantValue(const TPSConstant& constant);
    void UseVariable(TPSVariableType kind, std::uint32_t number, const TPSValue& at);

    // ---- postfix operations ----
    bool ApplyPostfix(TPSValuePtr& value, bool allowAssign);
    bool ReadRecordField(TPSValuePtr& value, TPSRecordType& record);
    bool ReadArrayIndex(TPSValueVar& var, TPSArrayType& array);
    bool ReadStringIndex(TPSValuePtr& value, TPSType& type, bool allowAssign);
    bool ReadProceduralCall(TPSValuePtr& value, TPSProceduralType& type);
    bool ReadInterfaceMember(TPSValuePtr& value, TPSInterfaceType& type);
    bool ReadDynamicInvoke(TPSValuePtr& value, TPSVariantType& type, bool allowAssign);
    bool ReadIndexExpression(TPSValuePtr& index);
    bool ReadArguments(TPSPasToken closing, std::vector<TPSValuePtr>& arguments);

    // ---- host class members (class_members.cpp) ----
    bool ReadClassMember(TPSValuePtr& value, TPSClassType& type, bool allowAssign);
    bool ReadNamedClassMember(TPSValuePtr& value, TPSClassType& type, bool allowAssign);
    bool ReadDefaultProperty(TPSValuePtr& value, TPSClassType& type, bool allowAssign);
    bool ReadPropertyAccess(TPSValuePtr& value, TPSDelphiClassItemProperty& property, bool allowAssign,
                            const AnsiString& useText, std::uint32_t usePos);
    TPSValuePtr ReadWithClassMember(const TPSWithSubject& subject, TPSClassType& type, const AnsiString& name);
    TPSValuePtr ReadConstructor(TPSType* type);
    bool IsObjectCast(TPSType* target, const TPSValue& operand) const;
    TPSValuePtr MakeObjectCast(TPSType* target, TPSValuePtr operand, const TPSValue& at);
    TPSValuePtr ReadHookClassFunction(TPSType* type);
    bool ReadHookMember(TPSValuePtr& value, TPSUndefinedClassType& type);
    TPSValuePtr MakeHookCast(TPSType* target, TPSValuePtr operand, const TPSValue& at);
    TPSValuePtr CastCall(std::uint32_t procNo, TPSType* source, TPSType* target, TPSValuePtr operand,
                         const TPSValue& at);
    TPSParameter TypeNumberParameter(TPSType* type);
    // The u32 constant holding a type's number in the image (the type is marked used).
    TPSValuePtr TypeNumberConstant(TPSType* type);
    // Property reads and writes on a class-typed variable are announced through OnUseVariable
    // with the property names so far; the chain starts at the variable.
    void StartPropertyChain(const TPSValue& value);
    void NotePropertyUse(const AnsiString& name, std::uint32_t pos);

    // ---- helpers ----
    bool Fold(TPSValuePtr& value);
    bool FoldUnaryNode(TPSValuePtr& value);
    bool FoldBinaryNode(TPSValuePtr& value);
    TPSValuePtr NewConstant(TPSType* type);
    TPSValuePtr LongIntConstant(std::int32_t value);
    std::unique_ptr<TPSValueProcNo> NewHelperCall(std::int32_t procNo, const TPSValue& at);
    const TPSParametersDecl* DeclarationOf(std::uint32_t procNo) const;
    // A new value node of kind T at the current token (defined here: several files use it).
    template <typename T>
    std::unique_ptr<T> Here() const {
        auto value = std::make_unique<T>();
        value->SetPosition(p_.CurrTokenPos(), p_.Row(), p_.Col());
        return value;
    }
    bool At(TPSPasToken kind) const { return p_.CurrTokenID() == kind; }
    void Next() { p_.Next(); }
    bool Expect(TPSPasToken kind, TPSPascalCompilerErrorType error);
    TPSValuePtr Error(TPSPascalCompilerErrorType kind, const AnsiString& param = AnsiString());
    bool Failed(TPSPascalCompilerErrorType kind, const AnsiString& param = AnsiString());
    bool TakeAllowAssign() {
        const bool allow = allowAssign_;
        allowAssign_ = false;
        return allow;
    }

    TPSProcContext& ctx_;
    TPSPascalCompiler& c_;
    TPSPascalParser& p_;
    bool allowAssign_ = false;

    struct PropertyChain {
        bool Active = false;
        TPSVariableType Kind = ivtGlobal;
        std::uint32_t Number = 0;
        AnsiString Text;
    };
    PropertyChain chain_;
    // Set when a member of a class with subject was found but could not be read (reported).
    bool withFailed_ = false;
};

}  // namespace ps
