// Decoding instructions and running decoded ones (see decoded_code.h).
//
// The interpreter folder: how the executor runs instructions.
//   interpreter.cpp          RunScript and the control-flow instructions read from the bytes
//   decoded_code.h           the decoded form of an instruction and a procedure's table of them
//   instruction_decoder.cpp  decoding an instruction once
//   sequence_fusion.cpp      instruction sequences that run as one when nothing observes them
//   decoded_runner.h/.cpp    the run loop and the decoded instructions' handlers
//   operands.cpp             operand resolution from the bytes (hot path: operand_access.h)
//   element_access.h         following references, index variables, element addresses: the
//                            steps both paths take to reach an operand's value
//   temp_scope.h             releasing an instruction's constant temporaries
//   instruction_work.h       the inline work of the hottest instructions, shared by both paths
//   value_instructions.cpp   assignment, push, pointer and in-place instructions
//   calculation.cpp          opCalculate (fast cases inline in common_arithmetic.h)
//   comparison.cpp           opCompare (fast cases inline in common_comparisons.h)
//   number_chain.h           the arithmetic of number temporaries computed outside the stack
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime/interpreter/decoded_code.h"

namespace ps {

class TPSExec;

struct DecodedRunner {
    // Decodes the instruction at `position` of the current procedure, records the result in
    // the procedure's table and returns it (RunFromBytes when it does not decode).
    static DecodedInstr* Decode(TPSExec& exec, std::uint32_t position);
    // Checks whether the instructions from `head` on form a sequence that runs as one and sets
    // head.FastOp accordingly.
    static void Fuse(TPSExec& exec, DecodedInstr& head);
    // Checks whether an opAssign, run for the first time, is the store of a 16-bit string
    // temporary that goes right after it, and if so sets FastOp to StringMove.
    static bool FuseStringMove(TPSExec& exec, DecodedInstr& assign) noexcept;
    // An opAssign X, X that does nothing runs as nothing (see there); called when it is decoded.
    static void FuseSelfAssign(TPSExec& exec, DecodedInstr& assign);

private:
    static DecodedInstr* At(TPSExec& exec, std::uint32_t position);
    static std::vector<PathStep> PathSteps(TPSExec& exec, std::int64_t p, std::uint32_t& position);
    static void FusePointerPath(TPSExec& exec, DecodedInstr& head);
    static bool FuseCondBranch(TPSExec& exec, DecodedInstr& head);
    static void FuseCompareDropBranch(TPSExec& exec, DecodedInstr& head);
    static void FusePushAssign(TPSExec& exec, DecodedInstr& head);
    static void FuseConcatenation(TPSExec& exec, DecodedInstr& head);
    static bool FuseNumberChain(TPSExec& exec, DecodedInstr& head);
    static bool ChainUse(TPSExec& exec, const DecodedInstr& use, std::int64_t t, NumberChain& chain);
    static bool ChainBranch(TPSExec& exec, const DecodedInstr& compare, std::int64_t t, NumberChain& chain);
};

}  // namespace ps
