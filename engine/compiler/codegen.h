// Writing values as code for one script procedure: instruction operands, temporaries on the
// executor's stack (strictly last-in, first-out), materialisation of values that are not one
// operand, assignments computed in place or through temporaries, and calls with their argument
// items and result slots.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/compiler/compiler.h"
#include "engine/compiler/values.h"

namespace ps {

// A value written as exactly one operand: the value itself or a replacement made for it
// (a temporary or a constant) that `Owned` keeps alive.
struct TPSOperand {
    const TPSValue* Value = nullptr;
    TPSValuePtr Owned;

    void Take(TPSValuePtr replacement) {
        Owned = std::move(replacement);
        Value = Owned.get();
    }
};

// A conditional jump written before its target is known: where its displacement stands and
// where the instruction ends (the displacement counts from there).
struct PendingJump {
    std::uint32_t DisplacementAt = 0;
    std::uint32_t InstructionEnd = 0;
};

class TPSCodeGen {
public:
    TPSCodeGen(TPSPascalCompiler& compiler, TPSInternalProcedure& proc, std::uint32_t procNo)
        : Compiler(compiler), Proc(proc), ProcNo(procNo) {}

    // ---- raw code ----
    std::uint32_t CodeSize() const { return static_cast<std::uint32_t>(Proc.Data.size()); }
    void EmitByte(std::uint8_t value);
    void EmitU32(std::uint32_t value);
    // A byte and a uint32 after it (an opcode with its operand, an operand kind with its number).
    void EmitByteAndU32(std::uint8_t byte, std::uint32_t value);
    void PatchU32(std::uint32_t offset, std::uint32_t value);
    // A forward jump (opJump, opJumpIfFlag, opPopJump, opPop2Jump) with a placeholder
    // displacement; returns the displacement's offset (the instruction ends 4 bytes later).
    std::uint32_t EmitForwardJump(Opcode op);
    // Patches a displacement so that it reaches `target` from `instructionEnd`.
    void PatchJump(std::uint32_t displacementAt, std::uint32_t instructionEnd, std::uint32_t target);
    void PatchForwardJump(std::uint32_t displacementAt, std::uint32_t target) {
        PatchJump(displacementAt, displacementAt + 4, target);
    }
    void EmitJumpTo(Opcode op, std::uint32_t target);
    // opJumpIfTrue / opJumpIfFalse testing `operand`, to a target patched later (PatchJump) or
    // to a known one.
    bool EmitConditionalJump(Opcode op, const TPSValue& operand, PendingJump& jump);
    bool EmitConditionalJumpTo(Opcode op, const TPSValue& operand, std::uint32_t target);
    void PatchJump(const PendingJump& jump, std::uint32_t target) {
        PatchJump(jump.DisplacementAt, jump.InstructionEnd, target);
    }

    // ---- temporaries ----
    std::size_t Mark() const { return Proc.ProcVars.size(); }
    // opPushType of the type; the temporary is the next entry of ProcVars.
    std::unique_ptr<TPSValueAllocatedStackVar> AllocTemp(TPSType* type);
    // A by-reference item (opPushType of the pointer type) standing for a value of `targetType`.
    std::unique_ptr<TPSValueAllocatedStackVar> AllocPointerTemp(TPSType* targetType);
    // Removes every temporary above the mark, the newest first, with one opPop each.
    void ReleaseTo(std::size_t mark);

    // ---- operands ----
    // Writes a variable with at most one simple selector, or a constant where `allowConstant`.
    bool WriteOperand(const TPSValue& value, bool allowConstant);
    bool IsOperand(const TPSValue& value) const;
    // Makes `value` writable as one operand, pushing the temporaries it needs; `expected` is
    // the type of the place the value goes to (nil, procedure addresses and array constructors
    // depend on it).
    bool Materialize(const TPSValue& value, TPSType* expected, TPSOperand& out);

    // ---- assignments and calls ----
    // dest := src, where dest is a variable (materialised here) and src has been checked.
    bool WriteAssignment(const TPSValue& dest, const TPSValue& src);
    // Computes `src` into the operand `dest` (already materialised) of type `destType`.
    // `destNumber` is the number of the variable behind dest, to see whether src reads it.
    bool WriteInto(const TPSValue& dest, std::uint32_t destNumber, TPSType* destType, const TPSValue& src);
    // A call; with `dest` its result is stored there, without it a result is discarded.
    bool WriteCall(const TPSValueProc& call, const TPSValue* dest, TPSType* destType);

    TPSPascalCompiler& Compiler;
    TPSInternalProcedure& Proc;
    std::uint32_t ProcNo;

private:
    bool Fail(TPSPascalCompilerErrorType kind, const AnsiString& param = AnsiString());
    bool FailAt(const TPSValue& at, TPSPascalCompilerErrorType kind);
    void EmitOperandHeader(std::uint8_t kind, std::uint32_t number);
    bool WriteThroughTemp(const TPSValue& dest, TPSType* srcType, const TPSValue& src);
    bool WriteBinary(const TPSValue& dest, std::uint32_t destNumber, TPSType* destType, const TPSBinValueOp& op);
    bool WriteComparison(const TPSValue& dest, const TPSBinValueOp& op);
    bool WriteUnary(const TPSValue& dest, std::uint32_t destNumber, TPSType* destType, const TPSUnValueOp& op);
    bool WriteCopy(const TPSValue& dest, TPSType* destType, const TPSValue& src);
    bool EmitTwoOperands(Opcode op, const TPSValue& dest, const TPSValue& src);
    bool PrepareArgument(const TPSParameter& param);
    bool MaterializeVar(const TPSValueVar& var, TPSOperand& out);
    bool MaterializeArray(const TPSValueArray& array, TPSType* expected, TPSOperand& out);
    bool MaterializeSetConstant(const TPSValueArray& array, TPSSetType& setType, TPSOperand& out);
    bool MaterializeNil(TPSType* expected, TPSOperand& out);
    bool WriteResultVarSource(const TPSValueResultVar& var);
};

// Types the code generator and the expression compiler share.
TPSType* PointerType(TPSPascalCompiler& compiler);
TPSType* VariantArrayType(TPSPascalCompiler& compiler);
// Same type for the purpose of storing without conversion: the same type object, or two
// simple types of the same base code (String and UnicodeString ...).
bool SameStorageType(const TPSType* a, const TPSType* b);

}  // namespace ps
