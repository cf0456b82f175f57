// The hot path of operand resolution, inlined into the instructions: a variable operand whose
// number is in range. Everything else (constants, elements, errors) goes to the general
// resolution in operands.cpp, which reads the operand again from the same position.
#pragma once

#include "engine/runtime/exec/exec.h"
#include "engine/runtime/interpreter/element_access.h"

namespace ps {

// A by-reference operand becomes its target; an empty target is a null pointer error.
inline bool TPSExec::FollowOperandPointer(Operand& op) {
    if (FollowReference(op.P, op.aType)) return true;
    CMD_Err(erNullPointerException);
    return false;
}

inline bool TPSExec::ReadOperand(Operand& out, bool dereference) {
    const std::uint32_t pos = FCurrentPosition;
    if (std::uint64_t{pos} + 5 <= FDataLength && FData[pos] == okVariable) {
        const std::uint32_t varNo = Load<std::uint32_t>(FData + pos + 1);
        if (TPSVariant* item = VariableItem(varNo)) {
            FCurrentPosition = pos + 5;
            out.P = item->Data();
            out.aType = item->FType;
            out.IsConstant = false;
            return !dereference || out.aType->FBaseType != tcPointer || FollowOperandPointer(out);
        }
    }
    out = ReadOperandSlow(dereference);
    return out.aType != nullptr;
}

// A destination operand: a constant there is an invalid parameter.
inline bool TPSExec::ReadWritableOperand(Operand& out, bool dereference) {
    if (!ReadOperand(out, dereference)) return false;
    if (!out.IsConstant) return true;
    CMD_Err(erInvalidOpcodeParameter);
    return false;
}

inline TPSVariant* TPSExec::VariableItem(std::uint32_t varNo) const noexcept {
    if (IsGlobalVarNumber(varNo)) return FGlobalVars.Items(varNo);
    const std::int64_t index = FCurrStackBase + StackRelativeDistance(varNo);
    if (index < 0 || index >= FStack.Count()) return nullptr;
    return FStack.Items(static_cast<std::uint32_t>(index));
}

}  // namespace ps
