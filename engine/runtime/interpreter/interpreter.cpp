// RunScript and the control-flow instructions as read from the code bytes. The run loop, which
// runs instructions decoded once where it can, is in decoded_runner.cpp.
#include "engine/runtime/exec/exec.h"
#include "engine/runtime/interpreter/instruction_work.h"
#include "engine/runtime/interpreter/operand_access.h"
#include "engine/runtime/interpreter/temp_scope.h"
#include "engine/runtime/values/values.h"

namespace ps {

// Starts the script at its main procedure or resumes a paused run, and holds the byte-reading
// forms of the control-flow and stack instructions. RunScript saves FRunEntryStatus and
// FRunLineActive before the loop and restores them afterwards, so a run started inside another run
// leaves the outer values intact. RunLoop<true> is chosen when a RunLine hook or an instruction
// budget must be observed, which BeforeInstruction checks on each turn. The byte-reading
// instructions advance FCurrentPosition through ReadU8 and ReadU32 and report each failure with
// CMD_Err.
bool TPSExec::RunScript() {
    // Only a fresh start frees the exception handlers left from an earlier run.
    if (FStatus == isLoaded) FreeExceptionHandlers();
    RecordException(0xFFFFFFFFu, 0xFFFFFFFFu, ErNoError, {}, nullptr);
    const TPSStatus entry = FStatus;
    if (entry == isLoaded) {
        // With no main procedure the call fails and the status stays isLoaded.
        if (FMainProc == NoneIndex) return false;
        FStatus = isRunning;
        TPSProcRec* main = FProcs[FMainProc].get();
        if (main->IsExternal()) {
            CMD_Err(erNoMainProc);
            FStatus = isLoaded;
            return false;
        }
        SetCurrentProc(static_cast<TPSInternalProcRec*>(main));
        // A base of -1 means the main procedure has no return-address frame below it.
        FCurrStackBase = -1;
        FCurrentPosition = 0;
    } else if (entry == isPaused) {
        FStatus = isRunning;
    } else {
        // A run that is already running, or in any other status, is not entered.
        return false;
    }

    const TPSStatus outerEntry = FRunEntryStatus;
    const bool outerRunLine = FRunLineActive;
    FRunEntryStatus = entry;
    FRunLineActive = HasRunLineHook();
    {
        const RunningScope running(*this);
        if (FRunLineActive || FBudgetLimited) RunLoop<true>();
        else RunLoop<false>();
        EndRunAtStopRequest();
    }
    FRunEntryStatus = outerEntry;
    FRunLineActive = outerRunLine;

    // The stack is cleared only when the run ended back at isLoaded; a paused run keeps its stack
    // so it can resume.
    if (FStatus == isLoaded) {
        FStack.Clear();
        if (FCallCleanup) Cleanup();
    }
    return ExEx == ErNoError;
}

// The observed part of one loop turn: the instruction budget, then the RunLine hook.
bool TPSExec::BeforeInstruction() {
    // A budget of 2 runs two instructions; the third turn finds it at 0 and stops the run.
    if (FBudgetLimited) {
        if (FInstructionBudget == 0) {
            StopRun();
            return false;
        }
        --FInstructionBudget;
    }
    if (FRunLineActive) RunLine();
    // The hook may have stopped the run (Stop while paused): then nothing more runs.
    return FStatus == isRunning;
}

void TPSExec::StopRun() noexcept {
    // Only a running script is stopped; any other status is left as it is.
    if (FStatus == isRunning) FStatus = isLoaded;
}

void TPSExec::SetInstructionBudget(std::uint64_t instructions) noexcept {
    FInstructionBudget = instructions;
    // A budget of 0 means no limit.
    FBudgetLimited = instructions != 0;
}

// Any opcode not listed here is erInvalidOpcode.
void TPSExec::ExecuteInstruction(std::uint8_t opcode) {
    switch (opcode) {
        case opAssign: DoAssign(); break;
        case opCalculate: DoCalculate(); break;
        case opPush: DoPush(); break;
        case opPushVar: DoPushVar(); break;
        case opPop: DoPop(); break;
        case opCall: DoCall(); break;
        case opJump: DoJump(); break;
        case opJumpIfTrue: DoConditionalJump(true); break;
        case opJumpIfFalse: DoConditionalJump(false); break;
        case opReturn: DoReturn(); break;
        case opPushType: DoPushType(); break;
        case opCompare: DoCompare(); break;
        case opCallVar: DoCallVar(); break;
        case opSetPointer: DoSetPointer(); break;
        case opBooleanNot: DoBooleanNot(); break;
        case opNegate: DoNegate(); break;
        case opSetFlag: DoSetFlag(); break;
        case opJumpIfFlag: DoJumpIfFlag(); break;
        case opPushExceptionHandler: DoPushExceptionHandler(); break;
        case opPopExceptionHandler: DoPopExceptionHandler(); break;
        case opBitwiseNot: DoBitwiseNot(); break;
        case opSetCopyPointer: DoSetCopyPointer(); break;
        case opIncrement: DoIncDec(true); break;
        case opDecrement: DoIncDec(false); break;
        case opPopJump: DoPopJump(1); break;
        case opPop2Jump: DoPopJump(2); break;
        case opNop: break;
        default: CMD_Err(erInvalidOpcode); break;
    }
}

// ---------------------------------------------------------------------------------------------
// Reading immediate operands

bool TPSExec::ReadU8(std::uint8_t& value) noexcept {
    if (FCurrentPosition >= FDataLength) return false;
    value = FData[FCurrentPosition++];
    return true;
}

bool TPSExec::ReadU32(std::uint32_t& value) noexcept {
    // The sum is 64-bit so that it cannot wrap: position 0xFFFFFFFE plus 4 would otherwise pass
    // the check.
    if (std::uint64_t{FCurrentPosition} + 4 > FDataLength) return false;
    value = Load<std::uint32_t>(FData + FCurrentPosition);
    FCurrentPosition += 4;
    return true;
}

// Positions wrap like the 32-bit offsets they are; a target outside the code is caught when
// the next opcode is fetched.
void TPSExec::JumpBy(std::int32_t offset) noexcept {
    // An offset of 0xFFFFFFF8 moves back 8 bytes.
    FCurrentPosition = static_cast<std::uint32_t>(FCurrentPosition + static_cast<std::uint32_t>(offset));
}

// ---------------------------------------------------------------------------------------------
// Control flow and stack instructions

// The top item may be popped by the code only when it is not a frame's return address.
bool TPSExec::CanPopTop() const noexcept {
    const std::uint32_t count = FStack.Count();
    // Popping a return address would break LeaveFrame's check on the frame.
    return count != 0 && FStack.Items(count - 1)->FType->FBaseType != tcReturnAddress;
}

void TPSExec::DoPop() {
    if (!CanPopTop()) {
        CMD_Err(erOutOfStackRange);
        return;
    }
    FStack.Pop();
}

// Stops at the first item that cannot be popped, without jumping; the items already popped stay
// popped.
void TPSExec::DoPopJump(std::uint32_t items) {
    for (std::uint32_t i = 0; i < items; ++i) {
        if (!CanPopTop()) {
            CMD_Err(erOutOfStackRange);
            return;
        }
        FStack.Pop();
    }
    DoJump();
}

void TPSExec::DoJump() {
    std::uint32_t offset = 0;
    if (!ReadU32(offset)) {
        CMD_Err(ErOutOfRange);
        return;
    }
    JumpBy(static_cast<std::int32_t>(offset));
}

void TPSExec::DoConditionalJump(bool jumpIfTrue) {
    std::uint32_t offset = 0;
    if (!ReadU32(offset)) {
        CMD_Err(ErOutOfRange);
        return;
    }
    // Releases the operand's constant temporaries when the instruction ends.
    TempScope temps(FTempVars);
    Operand value;
    if (!ReadOperand(value)) return;
    bool nonZero = false;
    if (!TestNonZero(value, nonZero, erInvalidType)) return;
    // The offset is read before the operand but applied after it, so it counts from the end of the
    // whole instruction.
    if (nonZero == jumpIfTrue) JumpBy(static_cast<std::int32_t>(offset));
}

// The condition of a jump or opSetFlag; another code is the error `otherwise`.
bool TPSExec::TestNonZero(const Operand& value, bool& nonZero, TPSError otherwise) {
    if (ConditionValue(value.P, value.aType->FBaseType, nonZero)) return true;
    CMD_Err(otherwise);
    return false;
}

void TPSExec::DoPushType() {
    std::uint32_t typeNo = 0;
    if (!ReadU32(typeNo)) {
        CMD_Err(ErOutOfRange);
        return;
    }
    // An out-of-range type number is erInvalidType instead of an out-of-bounds read of FTypes.
    if (typeNo >= FTypes.size()) {
        CMD_Err(erInvalidType);
        return;
    }
    FStack.PushType(FTypes[typeNo].get());
}

void TPSExec::DoSetFlag() {
    TempScope temps(FTempVars);
    Operand value;
    if (!ReadOperand(value)) return;
    std::uint8_t invert = 0;
    if (!ReadU8(invert)) {
        CMD_Err(ErOutOfRange);
        return;
    }
    bool nonZero = false;
    if (!TestNonZero(value, nonZero, erInvalidType)) return;
    // A nonzero invert byte stores the opposite of the condition.
    FJumpFlag = invert != 0 ? !nonZero : nonZero;
}

void TPSExec::DoJumpIfFlag() {
    std::uint32_t offset = 0;
    if (!ReadU32(offset)) {
        CMD_Err(ErOutOfRange);
        return;
    }
    // Tests the flag as the last opSetFlag left it.
    if (FJumpFlag) JumpBy(static_cast<std::int32_t>(offset));
}

}  // namespace ps
