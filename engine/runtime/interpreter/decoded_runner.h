// Decoding instructions and running decoded ones (see decoded_code.h).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime/decoded_code.h"

namespace ps {

class TPSExec;

struct DecodedRunner {
    // Decodes the instruction at `position` of the current procedure, records the result in
    // the procedure's table and returns it (RunFromBytes when it does not decode).
    static DecodedInstr* Decode(TPSExec& exec, std::uint32_t position);
    // Checks whether the instructions from `head` on form a sequence that runs as one and sets
    // head.FastOp accordingly.
    static void Fuse(TPSExec& exec, DecodedInstr& head);

private:
    static DecodedInstr* At(TPSExec& exec, std::uint32_t position);
    static std::vector<PathStep> PathSteps(TPSExec& exec, std::int64_t p, std::uint32_t& position);
    static void FusePointerPath(TPSExec& exec, DecodedInstr& head);
    static bool FuseCondBranch(TPSExec& exec, DecodedInstr& head);
    static void FusePushAssign(TPSExec& exec, DecodedInstr& head);
};

}  // namespace ps
