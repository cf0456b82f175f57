// Operand resolution: an operand read straight from the code block becomes the address and
// type of the value it designates - a variable, an element of one, or a constant materialized
// on the temporary stack.
#include "engine/common/byte_io.h"
#include "engine/runtime/exec/exec.h"
#include "engine/runtime/interpreter/element_access.h"
#include "engine/runtime/interpreter/operand_access.h"
#include "engine/runtime/values/constant_values.h"
#include "engine/runtime/values/values.h"

namespace ps {

// The general resolution, returned by value so that the inlined fast path keeps its operand
// in registers; a failed resolution has no type.
TPSExec::Operand TPSExec::ReadOperandSlow(bool dereference) {
    Operand out;
    if (!ReadAnyOperand(out, dereference)) return Operand{};
    return out;
}

bool TPSExec::ReadAnyOperand(Operand& out, bool dereference) {
    if (std::uint64_t{FCurrentPosition} + 5 > FDataLength) {
        CMD_Err(ErOutOfRange);
        return false;
    }
    const std::uint8_t kind = FData[FCurrentPosition];
    const std::uint32_t value = Load<std::uint32_t>(FData + FCurrentPosition + 1);
    FCurrentPosition += 5;
    switch (kind) {
        case okVariable: {
            TPSVariant* item = VariableItem(value);
            if (!item) {
                CMD_Err(erOutOfGlobalVarsRange);
                return false;
            }
            out.P = item->Data();
            out.aType = item->FType;
            out.IsConstant = false;
            return !dereference || FollowOperandPointer(out);
        }
        case okConstant:
            return ReadConstantOperand(out, value);
        case okElement:
        case okElementByVar:
            if (!ReadElementOperand(out, kind, value)) return false;
            return !dereference || FollowOperandPointer(out);
        default:
            CMD_Err(erInvalidOpcodeParameter);
            return false;
    }
}

// Constants live on the temporary stack until the instruction ends. An instruction holds at
// most three of them, each a few dozen bytes, so they never make that stack's buffer move
// while an instruction still points into it.
bool TPSExec::ReadConstantOperand(Operand& out, std::uint32_t typeNo) {
    if (typeNo >= FTypes.size()) {
        CMD_Err(erInvalidType);
        return false;
    }
    TPSTypeRec* type = FTypes[typeNo].get();
    const ConstantEncoding encoding = ConstantEncodingOf(type->FBaseType);
    if (encoding.Layout == ConstantLayout::Fixed && type->FBaseType != tcProcPtr) {
        // A number or character: its bytes are the value.
        if (std::uint64_t{FCurrentPosition} + encoding.FixedSize > FDataLength) {
            CMD_Err(ErOutOfRange);
            return false;
        }
        TPSVariant* item = FTempVars.Push(CellHeaderSize + type->FRealSize);
        item->FType = type;
        CopyBytes(item->Data(), FData + FCurrentPosition, encoding.FixedSize);
        FCurrentPosition += encoding.FixedSize;
        out = Operand{item->Data(), type, true};
        return true;
    }
    if (encoding.Layout == ConstantLayout::Invalid) {
        CMD_Err(erInvalidType);
        return false;
    }
    TPSVariant* item = FTempVars.PushType(type);
    ByteReader reader(FData, FDataLength);
    reader.seek(FCurrentPosition);
    const ConstantRead result = ReadConstantValue(reader, item->Data(), type);
    if (result != ConstantRead::Ok) {
        FTempVars.Pop();
        CMD_Err(result == ConstantRead::Short ? ErOutOfRange : erInvalidType);
        return false;
    }
    FCurrentPosition = static_cast<std::uint32_t>(reader.position());
    out = Operand{item->Data(), type, true};
    return true;
}

bool TPSExec::ReadIndexVariable(std::uint32_t varNo, std::int64_t& index) {
    TPSVariant* item = VariableItem(varNo);
    if (!item) {
        CMD_Err(IsGlobalVarNumber(varNo) ? erOutOfGlobalVarsRange : erOutOfStackRange);
        return false;
    }
    std::uint8_t* p = item->Data();
    TPSTypeRec* type = item->FType;
    if (!FollowReference(p, type) || !LoadIndex(p, type->FBaseType, index)) {
        CMD_Err(ErTypeMismatch);
        return false;
    }
    return true;
}

bool TPSExec::ReadElementOperand(Operand& out, std::uint8_t kind, std::uint32_t varNo) {
    TPSVariant* item = VariableItem(varNo);
    if (!item) {
        CMD_Err(IsGlobalVarNumber(varNo) ? erOutOfGlobalVarsRange : erOutOfStackRange);
        return false;
    }
    Operand base{item->Data(), item->FType, false};
    if (!FollowOperandPointer(base)) return false;
    if (std::uint64_t{FCurrentPosition} + 4 > FDataLength) {
        CMD_Err(ErOutOfRange);
        return false;
    }
    const std::uint32_t raw = Load<std::uint32_t>(FData + FCurrentPosition);
    FCurrentPosition += 4;
    std::int64_t index = raw;
    if (kind == okElementByVar && !ReadIndexVariable(raw, index)) return false;

    out = base;
    switch (LocateElement(out.P, out.aType, index)) {
        case ElementFound::Yes: return true;
        case ElementFound::OutOfRange: CMD_Err(ErOutOfRange); return false;
        case ElementFound::NotIndexable: CMD_Err(erInvalidType); return false;
    }
    return false;
}

}  // namespace ps
