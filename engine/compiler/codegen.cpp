// Writing values as code: operands, temporaries, materialisation, assignments and calls.
#include "engine/compiler/codegen.h"

#include <string>

#include "engine/common/byte_io.h"
#include "engine/compiler/constant_encoding.h"
#include "engine/compiler/host_classes.h"

namespace ps {

namespace {

// Written in the four displacement bytes of a forward jump until PatchJump overwrites them with
// the real displacement.
constexpr std::uint32_t kJumpPlaceholder = 0x12345678u;

// Operators that WriteBinary sends to WriteComparison (an opCompare into the destination) instead
// of an opCalculate: the range from otGreaterEqual to otNotEqual plus "is" and "in".
bool IsComparisonOperator(TPSBinOperatorType op) {
    return (op >= otGreaterEqual && op <= otNotEqual) || op == otIs || op == otIn;
}

// Only meaningful where IsComparisonOperator holds, since any operator not listed, including
// non-comparisons, falls through to cmpIs.
std::uint8_t ComparisonCode(TPSBinOperatorType op) {
    switch (op) {
        case otGreaterEqual: return cmpGreaterEqual;
        case otLessEqual: return cmpLessEqual;
        case otGreater: return cmpGreater;
        case otLess: return cmpLess;
        case otNotEqual: return cmpNotEqual;
        case otEqual: return cmpEqual;
        case otIn: return cmpIn;
        default: return cmpIs;
    }
}

// "div" is written as the division; the executor divides integers as integers.
std::uint8_t CalculationCode(TPSBinOperatorType op) {
    // Every other operator emits its own enumerator value as the calculation code byte, so the
    // order of TPSBinOperatorType decides what the executor computes.
    return op == otIntDiv ? static_cast<std::uint8_t>(coDivide) : static_cast<std::uint8_t>(op);
}

// Base types whose values can be assigned between any two types with the same code, so
// SameStorageType treats such types as interchangeable without a temporary.
bool IsSimpleStorageCode(std::uint8_t code) {
    switch (code) {
        case tcU8: case tcS8: case tcU16: case tcS16: case tcU32: case tcS32: case tcSingle: case tcDouble:
        case tcExtended: case tcAnsiString: case tcPChar: case tcVariant: case tcS64: case tcChar:
        case tcWideString: case tcWideChar: case tcCurrency: case tcUnicodeString:
            return true;
        default:
            return false;
    }
}

}  // namespace

TPSType* PointerType(TPSPascalCompiler& compiler) { return compiler.FPointerType; }

TPSType* VariantArrayType(TPSPascalCompiler& compiler) { return compiler.FVariantArrayType; }

// Two distinct tcS32 types count as the same storage; two distinct record or array types count
// only when they resolve to the very same object. A null type on either side gives false, which
// sends callers through a temporary.
bool SameStorageType(const TPSType* a, const TPSType* b) {
    a = ResolveTypeLink(const_cast<TPSType*>(a));
    b = ResolveTypeLink(const_cast<TPSType*>(b));
    if (!a || !b) return false;
    return a == b || (a->BaseType == b->BaseType && IsSimpleStorageCode(a->BaseType));
}

// ---- raw code ----

// An item of several bytes is appended in one piece.

void TPSCodeGen::EmitByte(std::uint8_t value) { Proc.Data += static_cast<char>(value); }

// Appends the four bytes in the order StoreU32 lays them out.
void TPSCodeGen::EmitU32(std::uint32_t value) {
    char bytes[4];
    StoreU32(bytes, value);
    Proc.Data += std::string_view(bytes, sizeof bytes);
}

// Always exactly five bytes; EmitForwardJump and EmitJumpTo depend on an opcode plus displacement
// having that length.
void TPSCodeGen::EmitByteAndU32(std::uint8_t byte, std::uint32_t value) {
    char bytes[5];
    bytes[0] = static_cast<char>(byte);
    StoreU32(bytes + 1, value);
    Proc.Data += std::string_view(bytes, sizeof bytes);
}

// Overwrites four bytes already emitted; offset plus four must lie within Proc.Data.
void TPSCodeGen::PatchU32(std::uint32_t offset, std::uint32_t value) { StoreU32(Proc.Data.data() + offset, value); }

// Returns where the displacement starts, one past the opcode: at code size 10 the opcode is at 10,
// the displacement at 11 to 14, and the instruction ends at 15.
std::uint32_t TPSCodeGen::EmitForwardJump(Opcode op) {
    const std::uint32_t at = CodeSize() + 1;
    EmitByteAndU32(op, kJumpPlaceholder);
    return at;
}

// Displacements are relative to the end of the instruction and wrap as unsigned: end 15 and target
// 40 give 25, while target 5 gives 0xFFFFFFF6, a backward jump of 10.
void TPSCodeGen::PatchJump(std::uint32_t displacementAt, std::uint32_t instructionEnd, std::uint32_t target) {
    PatchU32(displacementAt, target - instructionEnd);
}

// The end of this five-byte instruction is computed before emitting, so the displacement is target
// minus (current size plus 5).
void TPSCodeGen::EmitJumpTo(Opcode op, std::uint32_t target) { EmitByteAndU32(op, target - (CodeSize() + 5)); }

// The condition operand follows the displacement, so the instruction end is known only after the
// operand is written; it is recorded for the later PatchJump. The operand cannot be a constant.
bool TPSCodeGen::EmitConditionalJump(Opcode op, const TPSValue& operand, PendingJump& jump) {
    jump.DisplacementAt = CodeSize() + 1;
    EmitByteAndU32(op, kJumpPlaceholder);
    if (!WriteOperand(operand, false)) return false;
    jump.InstructionEnd = CodeSize();
    return true;
}

// For a target already known, such as a backward jump: emitted and patched at once.
bool TPSCodeGen::EmitConditionalJumpTo(Opcode op, const TPSValue& operand, std::uint32_t target) {
    PendingJump jump;
    if (!EmitConditionalJump(op, operand, jump)) return false;
    PatchJump(jump, target);
    return true;
}

// ---- temporaries ----

std::unique_ptr<TPSValueAllocatedStackVar> TPSCodeGen::AllocTemp(TPSType* type) {
    // UseType gives the type its final number for opPushType. The new ProcVars entry mirrors the
    // pushed stack item, so its index is the temporary's local variable number and ReleaseTo can
    // pop both together.
    type = Compiler.UseType(type);
    EmitByteAndU32(opPushType, type->FinalTypeNo);
    auto entry = std::make_unique<TPSProcVar>();
    entry->AType = type;
    entry->Used = true;
    Proc.ProcVars.push_back(std::move(entry));
    auto temp = std::make_unique<TPSValueAllocatedStackVar>();
    temp->FLocalVarNo = static_cast<std::uint32_t>(Proc.ProcVars.size() - 1);
    temp->FVarType = type;
    temp->FProc = &Proc;
    return temp;
}

// The stack item is of the pointer type, but FVarType records the pointed-at type so later type
// lookups on the temporary see the target's type.
std::unique_ptr<TPSValueAllocatedStackVar> TPSCodeGen::AllocPointerTemp(TPSType* targetType) {
    auto temp = AllocTemp(PointerType(Compiler));
    temp->FVarType = targetType;
    return temp;
}

// Pops runtime items and ProcVars entries together, newest first, down to a mark taken with
// Mark(); with nothing above the mark it emits nothing.
void TPSCodeGen::ReleaseTo(std::size_t mark) {
    while (Proc.ProcVars.size() > mark) {
        EmitByte(opPop);
        Proc.ProcVars.pop_back();
    }
}

// ---- failures ----

bool TPSCodeGen::Fail(TPSPascalCompilerErrorType kind, const AnsiString& param) {
    // Returns false so a caller can write "return Fail(...)" and propagate the failure.
    Compiler.MakeError("", kind, param);
    return false;
}

bool TPSCodeGen::FailAt(const TPSValue& at, TPSPascalCompilerErrorType kind) {
    // Same as Fail but places the error at the value's source position.
    Compiler.MakeError("", kind, "")->SetCustomPos(at.Pos, at.Row, at.Col);
    return false;
}

// ---- operands ----

void TPSCodeGen::EmitOperandHeader(std::uint8_t kind, std::uint32_t number) { EmitByteAndU32(kind, number); }

// Whether a value fits in one operand: a constant, or a variable with at most one selector that is
// a fixed number or an index held in a plain variable. A call result not yet stored is not an
// operand until WriteResultVarSource has run.
bool TPSCodeGen::IsOperand(const TPSValue& value) const {
    if (As<TPSValueData>(&value)) return true;
    auto* var = As<TPSValueVar>(&value);
    if (!var) return false;
    if (auto* result = As<TPSValueResultVar>(&value); result && !result->FWritten) return false;
    if (var->FRecItems.size() > 1) return false;
    if (var->FRecItems.empty()) return true;
    if (var->FRecItems[0]->IsNumber()) return true;
    auto* index = static_cast<const TPSSubValue*>(var->FRecItems[0].get());
    return index->FSubNo && IsPlainVar(*index->FSubNo);
}

// Encodings: okConstant, type number, encoded value; okVariable plus number; okElement plus number
// and fixed index; okElementByVar plus number and the index variable's number. allowConstant is
// false for destinations and jump conditions.
bool TPSCodeGen::WriteOperand(const TPSValue& value, bool allowConstant) {
    if (auto* data = As<TPSValueData>(&value)) {
        if (!allowConstant) return Fail(ecInternalError, "00010");
        TPSType* type = Compiler.UseType(data->FData->FType);
        EmitByte(okConstant);
        EmitU32(type->FinalTypeNo);
        ByteWriter bytes;
        if (!WriteConstantValue(bytes, *data->FData)) return Fail(ecInternalError, "00011");
        Proc.Data += std::string_view(bytes.bytes());
        return true;
    }
    auto* var = As<TPSValueVar>(&value);
    if (!var || !IsOperand(value)) return Fail(ecInternalError, "00012");
    if (var->FRecItems.empty()) {
        EmitOperandHeader(okVariable, var->VarNumber());
        return true;
    }
    if (var->FRecItems[0]->IsNumber()) {
        EmitOperandHeader(okElement, var->VarNumber());
        EmitU32(static_cast<const TPSSubNumber&>(*var->FRecItems[0]).FSubNo);
        return true;
    }
    auto* index = static_cast<const TPSSubValue*>(var->FRecItems[0].get());
    EmitOperandHeader(okElementByVar, var->VarNumber());
    EmitU32(static_cast<const TPSValueVar&>(*index->FSubNo).VarNumber());
    return true;
}

bool TPSCodeGen::Materialize(const TPSValue& value, TPSType* expected, TPSOperand& out) {
    // A pending call result is first written into its own temporary, which then lets IsOperand
    // accept it.
    if (auto* result = As<TPSValueResultVar>(&value); result && !result->FWritten) {
        if (!WriteResultVarSource(*result)) return false;
    }
    if (IsOperand(value)) {
        out.Value = &value;
        return true;
    }
    if (auto* var = As<TPSValueVar>(&value)) return MaterializeVar(*var, out);
    // An operator is computed into a temporary of the operator's own type.
    if (As<TPSBinValueOp>(&value) || As<TPSUnValueOp>(&value)) {
        TPSType* type = ValueType(value);
        if (!type) return Fail(ecTypeMismatch);
        auto temp = AllocTemp(type);
        if (!WriteInto(*temp, temp->VarNumber(), type, value)) return false;
        out.Take(std::move(temp));
        return true;
    }
    // A call used as a value needs a result type; its result goes straight into a new temporary.
    if (auto* call = As<TPSValueProc>(&value)) {
        if (!call->FResultType) return Fail(ecNoResult);
        auto temp = AllocTemp(call->FResultType);
        if (!WriteCall(*call, temp.get(), temp->FVarType)) return false;
        out.Take(std::move(temp));
        return true;
    }
    if (auto* array = As<TPSValueArray>(&value)) return MaterializeArray(*array, expected, out);
    // A procedure address becomes a constant of the expected procedure-pointer type holding the
    // procedure number; any other expected type is a mismatch.
    if (auto* address = As<TPSValueProcPtr>(&value)) {
        TPSType* target = ResolveTypeLink(expected);
        if (!target || target->BaseType != tcProcPtr) return Fail(ecTypeMismatch);
        auto data = std::make_unique<TPSValueData>();
        data->CopyPosition(value);
        data->FData = Compiler.NewVariant(target);
        data->FData->tu32 = address->FProcNo;
        out.Take(std::move(data));
        return true;
    }
    if (As<TPSValueNil>(&value)) return MaterializeNil(expected, out);
    return Fail(ecInternalError, "00013");
}

// A call result that selectors apply to is first stored in a temporary of its own.
bool TPSCodeGen::WriteResultVarSource(const TPSValueResultVar& var) {
    // Records the temporary's number and sets FWritten, so a second Materialize of the same item
    // does not call again; the stack item stays until an enclosing ReleaseTo pops it.
    auto* call = As<TPSValueProc>(var.FSource.get());
    if (!call || !call->FResultType) return Fail(ecNoResult);
    auto temp = AllocTemp(call->FResultType);
    if (!WriteCall(*call, temp.get(), temp->FVarType)) return false;
    var.FTempNo = temp->FLocalVarNo;
    var.FWritten = true;
    return true;
}

// A variable with several selectors, or with a computed index that is not a plain variable,
// becomes a by-reference item P pointed at the variable and then, selector by selector, at the
// selected element.
bool TPSCodeGen::MaterializeVar(const TPSValueVar& var, TPSOperand& out) {
    // The pointer temporary is typed as the finally selected element, and this first opSetPointer
    // aims it at the whole variable.
    auto pointer = AllocPointerTemp(var.SelectedType());
    EmitByte(opSetPointer);
    EmitOperandHeader(okVariable, pointer->VarNumber());
    EmitOperandHeader(okVariable, var.VarNumber());
    for (const auto& item : var.FRecItems) {
        // A fixed selector re-aims the pointer at that element of what it currently points to.
        if (item->IsNumber()) {
            EmitByte(opSetPointer);
            EmitOperandHeader(okVariable, pointer->VarNumber());
            EmitOperandHeader(okElement, pointer->VarNumber());
            EmitU32(static_cast<const TPSSubNumber&>(*item).FSubNo);
            continue;
        }
        // A computed index is evaluated into a u32 temporary and popped after each step. For
        // a[i+1].f: the pointer is set at a, then at the element numbered by the temporary holding
        // i+1, then at field f.
        const std::size_t mark = Mark();
        auto index = AllocTemp(Compiler.AnonymousBaseType(tcU32));
        const TPSValue& indexValue = *static_cast<const TPSSubValue*>(item.get())->FSubNo;
        if (!WriteInto(*index, index->VarNumber(), index->FVarType, indexValue)) return false;
        EmitByte(opSetPointer);
        EmitOperandHeader(okVariable, pointer->VarNumber());
        EmitOperandHeader(okElementByVar, pointer->VarNumber());
        EmitU32(index->VarNumber());
        ReleaseTo(mark);
    }
    out.Take(std::move(pointer));
    return true;
}

// An array constructor becomes a set constant where a set is expected, otherwise a temporary
// dynamic array sized by SETARRAYLENGTH and filled element by element.
bool TPSCodeGen::MaterializeArray(const TPSValueArray& array, TPSType* expected, TPSOperand& out) {
    TPSType* target = ResolveTypeLink(expected);
    if (target && target->BaseType == tcSet) {
        return MaterializeSetConstant(array, static_cast<TPSSetType&>(*target), out);
    }
    // Without an expected array type, as for an "array of const" argument, the variant array type
    // is used.
    TPSType* arrayType = target && target->BaseType == tcArray ? target : VariantArrayType(Compiler);
    TPSType* elementType = ResolveTypeLink(static_cast<TPSArrayType*>(arrayType)->ArrayTypeNo);
    // SETARRAYLENGTH is looked up by name, and a negative number means it is not registered.
    const std::int32_t setLength = Compiler.FindProc("SETARRAYLENGTH");
    if (setLength < 0) return Fail(ecUnknownIdentifier, "SetArrayLength");

    // Allocated before the mark so the array survives the pops below.
    auto result = AllocTemp(arrayType);
    const std::size_t mark = Mark();
    // The count, e.g. 3 for [a, b, c], is assigned into an s32 temporary that becomes the call's
    // first stack argument.
    auto count = AllocTemp(Compiler.AnonymousBaseType(tcS32));
    TPSValueData countValue;
    countValue.FData = Compiler.NewVariant(count->FVarType);
    countValue.FData->ts32 = static_cast<std::int32_t>(array.FItems.size());
    if (!EmitTwoOperands(opAssign, *count, countValue)) return false;
    // The reference to the result array goes on top of the count. Its ProcVars entry is added by
    // hand so that ReleaseTo(mark) after the call pops both the reference and the count.
    EmitByte(opPushVar);
    if (!WriteOperand(*result, false)) return false;
    Proc.ProcVars.push_back(std::make_unique<TPSProcVar>());
    Proc.ProcVars.back()->AType = PointerType(Compiler);
    Proc.ProcVars.back()->Used = true;
    EmitByteAndU32(opCall, static_cast<std::uint32_t>(setLength));
    ReleaseTo(mark);

    // Pointer elements are stored with opSetCopyPointer, others with opAssign.
    const bool copyPointer = elementType && elementType->BaseType == tcPointer;
    for (std::size_t i = 0; i < array.FItems.size(); ++i) {
        const std::size_t itemMark = Mark();
        TPSOperand element;
        if (!Materialize(*array.FItems[i], elementType, element)) return false;
        EmitByte(copyPointer ? opSetCopyPointer : opAssign);
        EmitOperandHeader(okElement, result->VarNumber());
        EmitU32(static_cast<std::uint32_t>(i));
        // A constant element is allowed for both: opSetCopyPointer copies its value, so a
        // literal in an "array of const" argument needs no temporary of its own.
        if (!WriteOperand(*element.Value, true)) return false;
        // Each element's helpers are popped before the next, so only the array remains.
        ReleaseTo(itemMark);
    }
    out.Take(std::move(result));
    return true;
}

// Every item must be a constant of exactly the set's element type. Value n sets bit n%8 of byte
// n/8, so 11 sets mask 0x08 in byte 1; a value of BitSize or more is a mismatch.
bool TPSCodeGen::MaterializeSetConstant(const TPSValueArray& array, TPSSetType& setType, TPSOperand& out) {
    auto data = std::make_unique<TPSValueData>();
    data->CopyPosition(array);
    data->FData = Compiler.NewVariant(&setType);
    TPSType* elementType = ResolveTypeLink(setType.SetType);
    for (const auto& item : array.FItems) {
        auto* element = As<TPSValueData>(item.get());
        if (!element) return Fail(ecTypeMismatch);
        if (ResolveTypeLink(element->FData->FType) != elementType) return FailAt(*item, ecTypeMismatch);
        const TKrRVariant& v = *element->FData;
        std::uint32_t bit = 0;
        // u8 and char elements are read from their own fields, any other element type from tu32.
        switch (elementType->BaseType) {
            case tcU8: bit = v.tu8; break;
            case tcChar: bit = static_cast<unsigned char>(v.tchar); break;
            default: bit = v.tu32; break;
        }
        if (bit >= setType.BitSize()) return FailAt(*item, ecTypeMismatch);
        char* bytes = data->FData->tstring.unique();
        bytes[bit / 8] = static_cast<char>(bytes[bit / 8] | (1 << (bit % 8)));
    }
    out.Take(std::move(data));
    return true;
}

// nil where a value is expected: a fresh temporary of the expected type, cleared for its kind.
bool TPSCodeGen::MaterializeNil(TPSType* expected, TPSOperand& out) {
    // Procedure pointers use the freshly pushed temporary as it is, strings get an empty
    // AnsiString constant, and class, interface and hook types call a nil procedure on the
    // temporary; other kinds fail.
    TPSType* target = ResolveTypeLink(expected);
    if (!target) return Fail(ecTypeMismatch);
    switch (target->BaseType) {
        case tcProcPtr:
            out.Take(AllocTemp(target));
            return true;
        case tcAnsiString:
        case tcPChar: {
            auto temp = AllocTemp(target);
            TPSValueData empty;
            empty.FData = Compiler.NewVariant(Compiler.AnonymousBaseType(tcAnsiString));
            if (!EmitTwoOperands(opAssign, *temp, empty)) return false;
            out.Take(std::move(temp));
            return true;
        }
        case tcClass:
        case tcInterface:
        case tcExtClass: {
            // Classes and interfaces take the compiler's nil import; a hook class must supply its
            // own through SetNil, or the nil is a mismatch.
            std::uint32_t nilProc = 0;
            if (target->BaseType != tcExtClass) {
                nilProc = Compiler.NilImport(*target);
            } else {
                TPSExternalClass* hook = static_cast<TPSUndefinedClassType*>(target)->ExtClass;
                if (!hook || !hook->SetNil(nilProc)) return Fail(ecTypeMismatch);
            }
            auto temp = AllocTemp(target);
            const std::size_t mark = Mark();
            // A reference to the temporary sits on top of the stack for the nil call and is popped
            // afterwards, leaving only the temporary.
            auto reference = AllocPointerTemp(target);
            if (!EmitTwoOperands(opSetPointer, *reference, *temp)) return false;
            EmitByteAndU32(opCall, nilProc);
            ReleaseTo(mark);
            out.Take(std::move(temp));
            return true;
        }
        default:
            return Fail(ecTypeMismatch);
    }
}

// The destination is never written as a constant; the source may be one only for opAssign and
// opCalculate, so opSetPointer needs two variables.
bool TPSCodeGen::EmitTwoOperands(Opcode op, const TPSValue& dest, const TPSValue& src) {
    EmitByte(op);
    return WriteOperand(dest, false) && WriteOperand(src, op == opAssign || op == opCalculate);
}

// ---- assignments ----

bool TPSCodeGen::WriteAssignment(const TPSValue& dest, const TPSValue& src) {
    // A destination with complex selectors is materialised as a pointer first. The variable's own
    // number is still passed on, so WriteBinary can detect a right operand that reads the
    // destination.
    auto* var = As<TPSValueVar>(&dest);
    if (!var) return Fail(ecVariableExpected);
    const std::size_t mark = Mark();
    TPSOperand target;
    if (!Materialize(dest, nullptr, target)) return false;
    if (!WriteInto(*target.Value, var->VarNumber(), var->SelectedType(), src)) return false;
    ReleaseTo(mark);
    return true;
}

// Calls write their result into the destination, operators compute in place, and anything else is
// copied.
bool TPSCodeGen::WriteInto(const TPSValue& dest, std::uint32_t destNumber, TPSType* destType, const TPSValue& src) {
    if (auto* call = As<TPSValueProc>(&src)) return WriteCall(*call, &dest, destType);
    if (auto* binary = As<TPSBinValueOp>(&src)) return WriteBinary(dest, destNumber, destType, *binary);
    if (auto* unary = As<TPSUnValueOp>(&src)) return WriteUnary(dest, destNumber, destType, *unary);
    return WriteCopy(dest, destType, src);
}

// The source is materialised and copied with opAssign.
bool TPSCodeGen::WriteCopy(const TPSValue& dest, TPSType* destType, const TPSValue& src) {
    // The destination type is the expected type, so nil and array constructors take the
    // destination's shape.
    const std::size_t mark = Mark();
    TPSOperand source;
    if (!Materialize(src, destType, source)) return false;
    if (!EmitTwoOperands(opAssign, dest, *source.Value)) return false;
    ReleaseTo(mark);
    return true;
}

// An operator of another type than the destination is computed in a temporary of its own
// type, which is then assigned.
bool TPSCodeGen::WriteThroughTemp(const TPSValue& dest, TPSType* srcType, const TPSValue& src) {
    // A value without a known type cannot be given a temporary.
    if (!srcType) return Fail(ecTypeMismatch);
    const std::size_t mark = Mark();
    auto temp = AllocTemp(srcType);
    if (!WriteInto(*temp, temp->VarNumber(), temp->FVarType, src)) return false;
    if (!EmitTwoOperands(opAssign, dest, *temp)) return false;
    ReleaseTo(mark);
    return true;
}

bool TPSCodeGen::WriteBinary(const TPSValue& dest, std::uint32_t destNumber, TPSType* destType,
                             const TPSBinValueOp& op) {
    // Operators of another storage type than the destination, e.g. a comparison stored into a
    // non-boolean, are computed in a temporary.
    if (!SameStorageType(op.FType, destType)) return WriteThroughTemp(dest, op.FType, op);
    if (IsComparisonOperator(op.FOperator)) return WriteComparison(dest, op);
    // The left operand is written into the destination first, so a right side reading it would see
    // the new value: for x := y - x it would compute y - y. Such cases go through a temporary.
    if (ReadsVariable(*op.FVal2, destNumber)) return WriteThroughTemp(dest, op.FType, op);

    if (!WriteInto(dest, destNumber, destType, *op.FVal1)) return false;
    // Only boolean "and"/"or" short-circuit, and only with the compiler option on.
    const bool shortCircuit = Compiler.BooleanShortCircuit && (op.FOperator == otAnd || op.FOperator == otOr) &&
                              IsBooleanType(Compiler, op.FType);
    PendingJump skipRight;
    // After the left operand, "and" skips the right when the destination is false, and "or" skips
    // it when the destination is true.
    if (shortCircuit && !EmitConditionalJump(op.FOperator == otAnd ? opJumpIfFalse : opJumpIfTrue, dest, skipRight)) {
        return false;
    }
    const std::size_t mark = Mark();
    TPSOperand right;
    if (!Materialize(*op.FVal2, destType, right)) return false;
    EmitByte(opCalculate);
    EmitByte(CalculationCode(op.FOperator));
    if (!WriteOperand(dest, false) || !WriteOperand(*right.Value, true)) return false;
    ReleaseTo(mark);
    // The skip lands just past the calculation and the popping of its helpers.
    if (shortCircuit) PatchJump(skipRight, CodeSize());
    return true;
}

// opCompare with the destination and both operands; each operand expects the other's type
// (so nil and array constructors take the shape of what they are compared with).
bool TPSCodeGen::WriteComparison(const TPSValue& dest, const TPSBinValueOp& op) {
    const std::size_t mark = Mark();
    TPSOperand left;
    TPSOperand right;
    TPSType* leftType = ValueType(*op.FVal1);
    TPSType* rightType = ValueType(*op.FVal2);
    if (!Materialize(*op.FVal1, rightType, left)) return false;
    if (!Materialize(*op.FVal2, leftType, right)) return false;
    EmitByte(opCompare);
    EmitByte(ComparisonCode(op.FOperator));
    if (!WriteOperand(dest, false) || !WriteOperand(*left.Value, true) || !WriteOperand(*right.Value, true)) {
        return false;
    }
    ReleaseTo(mark);
    return true;
}

bool TPSCodeGen::WriteUnary(const TPSValue& dest, std::uint32_t destNumber, TPSType* destType,
                            const TPSUnValueOp& op) {
    // The same temporary rule as for binary operators.
    if (!SameStorageType(op.FType, destType)) return WriteThroughTemp(dest, op.FType, op);
    // Casts to non-character types are a plain copy with the target as expected type; char and
    // wide char targets are first copied into a temporary of the target type, which is then
    // assigned.
    if (op.FOperator == otCast) {
        TPSType* target = ResolveTypeLink(op.FType);
        if (target->BaseType != tcChar && target->BaseType != tcWideChar) return WriteCopy(dest, target, *op.FVal1);
        const std::size_t mark = Mark();
        auto temp = AllocTemp(target);
        if (!WriteCopy(*temp, target, *op.FVal1)) return false;
        if (!EmitTwoOperands(opAssign, dest, *temp)) return false;
        ReleaseTo(mark);
        return true;
    }
    // The operand is written into the destination and transformed in place; any operator other
    // than minus and cast is written as a not, boolean or bitwise by the operator's type.
    if (!WriteInto(dest, destNumber, destType, *op.FVal1)) return false;
    if (op.FOperator == otMinus) {
        EmitByte(opNegate);
    } else {
        EmitByte(IsBooleanType(Compiler, op.FType) ? opBooleanNot : opBitwiseNot);
    }
    return WriteOperand(dest, false);
}

// ---- calls ----

// Result slot, argument items from the last argument to the first, the result reference on
// top, the call, then everything popped again; a result in a temporary of its own is finally
// assigned to the destination.
bool TPSCodeGen::WriteCall(const TPSValueProc& call, const TPSValue* dest, TPSType* destType) {
    const std::size_t start = Mark();
    TPSType* resultType = ResolveTypeLink(call.FResultType);
    // A call without a result is allowed only when no destination needs one, as in a procedure
    // call statement.
    if (!resultType && dest) return Fail(ecNoResult);

    const TPSValue* resultTarget = nullptr;
    std::unique_ptr<TPSValueAllocatedStackVar> resultTemp;
    if (resultType) {
        // A result of the destination's storage type is written directly into it; otherwise a
        // temporary takes it and is assigned after the call.
        if (dest && SameStorageType(destType, resultType)) {
            resultTarget = dest;
        } else {
            resultTemp = AllocTemp(resultType);
            resultTarget = resultTemp.get();
        }
    }
    const std::size_t afterResult = Mark();
    TPSOperand callee;
    auto* through = As<TPSValueProcVal>(&call);
    // A call through a procedure value materialises the callee before the arguments, so its
    // helpers lie below them on the stack.
    if (through && !Materialize(*through->FProcNo, nullptr, callee)) return false;

    const std::size_t beforeArguments = Mark();
    // Arguments are prepared from the last to the first.
    for (std::size_t i = call.FParameters.size(); i-- > 0;) {
        if (!PrepareArgument(call.FParameters[i])) return false;
    }
    const std::size_t afterArguments = Mark();
    if (resultTarget) {
        EmitByte(opPushVar);
        if (!WriteOperand(*resultTarget, false)) return false;
        // The entry keeps ProcVars in step with the pushed reference, so ReleaseTo(afterArguments)
        // pops it.
        Proc.ProcVars.push_back(std::make_unique<TPSProcVar>());
        Proc.ProcVars.back()->AType = PointerType(Compiler);
        Proc.ProcVars.back()->Used = true;
    }
    if (through) {
        EmitByte(opCallVar);
        if (!WriteOperand(*callee.Value, false)) return false;
    } else {
        EmitByteAndU32(opCall, static_cast<const TPSValueProcNo&>(call).FProcNo);
    }
    // Popped in reverse order of pushing: the result reference, the arguments, then the callee's
    // helpers. The result temporary is kept until assigned.
    ReleaseTo(afterArguments);
    ReleaseTo(beforeArguments);
    ReleaseTo(afterResult);
    // With a temporary but no destination, the result is simply discarded by the final pop.
    if (resultTemp && dest && !EmitTwoOperands(opAssign, *dest, *resultTemp)) return false;
    ReleaseTo(start);
    return true;
}

// One stack item per argument: a temporary holding the value (by value) or a by-reference item
// pointed at the variable (var and out).
bool TPSCodeGen::PrepareArgument(const TPSParameter& param) {
    const TPSValue& argument = *param.FValue;
    if (param.FParamMode == pmIn) {
        // With FOwnType the argument's own type decides the temporary; a PChar is passed in an
        // AnsiString temporary.
        TPSType* type = param.FOwnType ? ValueType(argument) : ResolveTypeLink(param.FExpectedType);
        if (!type) return FailAt(argument, ecTypeMismatch);
        if (type->BaseType == tcPChar) type = Compiler.AnonymousBaseType(tcAnsiString);
        auto temp = AllocTemp(type);
        return WriteInto(*temp, temp->VarNumber(), type, argument);
    }
    // The reference is pushed before the mark so it survives, while the helpers used to reach a
    // selected element are popped, leaving one item per argument.
    auto reference = AllocPointerTemp(ValueType(argument));
    const std::size_t mark = Mark();
    TPSOperand target;
    if (!Materialize(argument, nullptr, target)) return false;
    if (!EmitTwoOperands(opSetPointer, *reference, *target.Value)) return false;
    ReleaseTo(mark);
    return true;
}

}  // namespace ps
