// The value tree of an expression. An expression is read into these objects first, then
// type-checked, folded and finally written as code (codegen.h). Every value remembers where it
// was read, and carries its kind: the compiler asks "what is this value?" for nearly every node
// it reads and writes, so As<T> answers from the kind instead of a dynamic_cast.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/compiler/compile_types.h"
#include "engine/compiler/constant_folding.h"

namespace ps {

class TPSValue;
using TPSValuePtr = std::unique_ptr<TPSValue>;

// The concrete class of a value. Classes with subclasses cover a contiguous range of kinds
// (their IsKind tests the range), so the order below follows the class tree.
enum class TPSValueKind : std::uint8_t {
    GlobalVar,
    LocalVar,
    AllocatedStackVar,
    ParamVar,
    ResultVar,
    Data,
    UnaryOp,
    BinaryOp,
    Nil,
    ProcPtr,
    ProcNo,
    ProcVal,
    Array,
};

class TPSValue {
public:
    PS_POOLED_NODE
    virtual ~TPSValue() = default;
    TPSValueKind Kind() const { return FKind; }
    void SetPosition(std::uint32_t pos, std::uint32_t row, std::uint32_t col) {
        Pos = pos;
        Row = row;
        Col = col;
    }
    void CopyPosition(const TPSValue& other) { SetPosition(other.Pos, other.Row, other.Col); }

    std::uint32_t Pos = 0;
    std::uint32_t Row = 0;
    std::uint32_t Col = 0;

protected:
    explicit TPSValue(TPSValueKind kind) : FKind(kind) {}

private:
    TPSValueKind FKind;
};

// ---- selectors applied to a variable ----

class TPSSubItem {
public:
    PS_POOLED_NODE
    virtual ~TPSSubItem() = default;
    // A constant field number or element index (TPSSubNumber), else a computed index (TPSSubValue).
    bool IsNumber() const { return FIsNumber; }
    TPSType* FType = nullptr;  // the selected type

protected:
    explicit TPSSubItem(bool isNumber) : FIsNumber(isNumber) {}

private:
    bool FIsNumber;
};

// A constant field number or element index.
class TPSSubNumber : public TPSSubItem {
public:
    TPSSubNumber() : TPSSubItem(true) {}
    std::uint32_t FSubNo = 0;
};

// An element index computed at run time.
class TPSSubValue : public TPSSubItem {
public:
    TPSSubValue() : TPSSubItem(false) {}
    TPSValuePtr FSubNo;
};

// ---- variables ----

class TPSValueVar : public TPSValue {
public:
    static bool IsKind(TPSValueKind kind) { return kind >= TPSValueKind::GlobalVar && kind <= TPSValueKind::ResultVar; }
    // The number written in operands (global index, 0x60000001 + local index, 0x5FFFFFFF - parameter).
    virtual std::uint32_t VarNumber() const = 0;
    TPSType* SelectedType() const { return FRecItems.empty() ? FVarType : FRecItems.back()->FType; }

    TPSType* FVarType = nullptr;  // the type of the variable itself
    std::vector<std::unique_ptr<TPSSubItem>> FRecItems;

protected:
    using TPSValue::TPSValue;
};

class TPSValueGlobalVar : public TPSValueVar {
public:
    static bool IsKind(TPSValueKind kind) { return kind == TPSValueKind::GlobalVar; }
    TPSValueGlobalVar() : TPSValueVar(TPSValueKind::GlobalVar) {}
    std::uint32_t VarNumber() const override { return FAddress; }
    std::uint32_t FAddress = 0;
};

inline constexpr std::uint32_t kFirstLocalVarNumber = 0x60000001u;
inline constexpr std::uint32_t kFirstParamVarNumber = 0x5FFFFFFFu;

class TPSValueLocalVar : public TPSValueVar {
public:
    static bool IsKind(TPSValueKind kind) {
        return kind == TPSValueKind::LocalVar || kind == TPSValueKind::AllocatedStackVar;
    }
    TPSValueLocalVar() : TPSValueVar(TPSValueKind::LocalVar) {}
    std::uint32_t VarNumber() const override { return kFirstLocalVarNumber + FLocalVarNo; }
    std::uint32_t FLocalVarNo = 0;

protected:
    using TPSValueVar::TPSValueVar;
};

class TPSValueParamVar : public TPSValueVar {
public:
    static bool IsKind(TPSValueKind kind) { return kind == TPSValueKind::ParamVar; }
    TPSValueParamVar() : TPSValueVar(TPSValueKind::ParamVar) {}
    std::uint32_t VarNumber() const override { return kFirstParamVarNumber - FParamNo; }
    std::uint32_t FParamNo = 0;  // 0 is the result of a function
};

// A temporary of the current procedure (an unnamed entry of its ProcVars).
class TPSValueAllocatedStackVar : public TPSValueLocalVar {
public:
    static bool IsKind(TPSValueKind kind) { return kind == TPSValueKind::AllocatedStackVar; }
    TPSValueAllocatedStackVar() : TPSValueLocalVar(TPSValueKind::AllocatedStackVar) {}
    TPSInternalProcedure* FProc = nullptr;
};

// The result of another value (a call) stored in a temporary first, so that selectors can be
// applied to it. The temporary is created when the value is written.
class TPSValueResultVar : public TPSValueVar {
public:
    static bool IsKind(TPSValueKind kind) { return kind == TPSValueKind::ResultVar; }
    TPSValueResultVar() : TPSValueVar(TPSValueKind::ResultVar) {}
    std::uint32_t VarNumber() const override { return kFirstLocalVarNumber + FTempNo; }
    TPSValuePtr FSource;
    // Set when the code generator has stored the source in its temporary.
    mutable std::uint32_t FTempNo = 0;
    mutable bool FWritten = false;
};

// ---- constants and operators ----

class TPSValueData : public TPSValue {
public:
    static bool IsKind(TPSValueKind kind) { return kind == TPSValueKind::Data; }
    TPSValueData() : TPSValue(TPSValueKind::Data) {}
    std::unique_ptr<TKrRVariant> FData;
};

class TPSUnValueOp : public TPSValue {
public:
    static bool IsKind(TPSValueKind kind) { return kind == TPSValueKind::UnaryOp; }
    TPSUnValueOp() : TPSValue(TPSValueKind::UnaryOp) {}
    TPSValuePtr FVal1;
    TPSUnOperatorType FOperator = otNot;
    TPSType* FType = nullptr;
};

class TPSBinValueOp : public TPSValue {
public:
    static bool IsKind(TPSValueKind kind) { return kind == TPSValueKind::BinaryOp; }
    TPSBinValueOp() : TPSValue(TPSValueKind::BinaryOp) {}
    TPSValuePtr FVal1;
    TPSValuePtr FVal2;
    TPSBinOperatorType FOperator = otAdd;
    TPSType* FType = nullptr;
};

class TPSValueNil : public TPSValue {
public:
    static bool IsKind(TPSValueKind kind) { return kind == TPSValueKind::Nil; }
    TPSValueNil() : TPSValue(TPSValueKind::Nil) {}
};

// "@" procedure-name.
class TPSValueProcPtr : public TPSValue {
public:
    static bool IsKind(TPSValueKind kind) { return kind == TPSValueKind::ProcPtr; }
    TPSValueProcPtr() : TPSValue(TPSValueKind::ProcPtr) {}
    std::uint32_t FProcNo = 0;
};

// ---- calls ----

struct TPSParameter {
    TPSValuePtr FValue;
    TPSValue* FTempVar = nullptr;  // not kept: temporaries are tracked by the code generator
    TPSParameterMode FParamMode = pmIn;
    // The declared type; nullptr for an untyped parameter.
    TPSType* FExpectedType = nullptr;
    // By value: the argument is passed in its own type (untyped and AnyString parameters).
    bool FOwnType = false;
};

using TPSParameters = std::vector<TPSParameter>;

class TPSValueProc : public TPSValue {
public:
    static bool IsKind(TPSValueKind kind) { return kind == TPSValueKind::ProcNo || kind == TPSValueKind::ProcVal; }
    TPSValuePtr FSelfPtr;
    TPSParameters FParameters;
    TPSType* FResultType = nullptr;
    // The call already carries an assignment that followed it in the text (a string element
    // or Variant member written through a helper procedure).
    bool FIsAssignment = false;

protected:
    using TPSValue::TPSValue;
};

class TPSValueProcNo : public TPSValueProc {
public:
    static bool IsKind(TPSValueKind kind) { return kind == TPSValueKind::ProcNo; }
    TPSValueProcNo() : TPSValueProc(TPSValueKind::ProcNo) {}
    std::uint32_t FProcNo = 0;
};

class TPSValueProcVal : public TPSValueProc {
public:
    static bool IsKind(TPSValueKind kind) { return kind == TPSValueKind::ProcVal; }
    TPSValueProcVal() : TPSValueProc(TPSValueKind::ProcVal) {}
    TPSValuePtr FProcNo;  // the procedural value called through
};

// "[" a, b, ... "]".
class TPSValueArray : public TPSValue {
public:
    static bool IsKind(TPSValueKind kind) { return kind == TPSValueKind::Array; }
    TPSValueArray() : TPSValue(TPSValueKind::Array) {}
    std::vector<TPSValuePtr> FItems;
};

// ---- questions about values ----

// The type of a value; nullptr for nil, a procedure address, a call without result and an
// array constructor (whose type depends on where it is stored, see IsArrayConstructor).
TPSType* ValueType(const TPSValue& value);
bool IsConstantValue(const TPSValue& value);
// A variable without selectors.
bool IsPlainVar(const TPSValue& value);
// Whether any variable read by `value` has the variable number `varNo`.
bool ReadsVariable(const TPSValue& value, std::uint32_t varNo);

// The value as a T, or nullptr when it is not one (or is nullptr).
template <typename T>
T* As(TPSValue* value) {
    return value && T::IsKind(value->Kind()) ? static_cast<T*>(value) : nullptr;
}
template <typename T>
const T* As(const TPSValue* value) {
    return value && T::IsKind(value->Kind()) ? static_cast<const T*>(value) : nullptr;
}

}  // namespace ps
