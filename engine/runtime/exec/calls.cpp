// Calls and frames: opCall, opCallVar, opReturn (through pending finally blocks) and
// RunProc, which calls one procedure for the host.
#include "engine/runtime/exec/exec.h"
#include "engine/runtime/interpreter/instruction_work.h"
#include "engine/runtime/interpreter/operand_access.h"
#include "engine/runtime/interpreter/temp_scope.h"
#include "engine/runtime/values/values.h"

namespace ps {

void TPSExec::DoCall() {
    std::uint32_t procNo = 0;
    if (!ReadU32(procNo)) {
        CMD_Err(ErOutOfRange);
        return;
    }
    if (procNo >= FProcs.size()) {
        CMD_Err(erOutOfProcRange);
        return;
    }
    CallProcedure(procNo);
}

// Runs a host procedure's handler. A handler that fails without reporting an error of its
// own is reported as erCouldNotCallProc; host exceptions pass to the caller.
bool TPSExec::CallHostProcedure(TPSExternalProcRec* proc) {
    const std::uint64_t errorsBefore = FErrorCount;
    if (proc->FProcPtr && proc->FProcPtr(this, proc, &FGlobalVars, &FStack)) return true;
    if (FErrorCount == errorsBefore) CMD_Err(erCouldNotCallProc);
    return false;
}

void TPSExec::DoCallVar() {
    TempScope temps(FTempVars);
    Operand target;
    if (!ReadOperand(target)) return;
    if (target.aType->FBaseType != tcProcPtr) {
        CMD_Err(ErTypeMismatch);
        return;
    }
    const ProcPtrValue value = LoadProcPtr(target.P);
    const auto* shape = static_cast<const TPSTypeRec_ProcPtr*>(target.aType);
    temps.release();
    if (value.ProcNo == 0 && value.Data) {
        CallMethodPointer(value, shape);
        return;
    }
    if (value.ProcNo >= FProcs.size() || value.ProcNo == FMainProc) {
        CMD_Err(erOutOfProcRange);
        return;
    }
    CallProcedure(value.ProcNo);
}

// A procedural value holding a host method: its code part is a TPSMethodCode that reads the
// parameters from the stack by the procedural type's call shape.
void TPSExec::CallMethodPointer(const ProcPtrValue& method, const TPSTypeRec_ProcPtr* shape) {
    const std::uint64_t errorsBefore = FErrorCount;
    const auto code = reinterpret_cast<TPSMethodCode>(method.Code);
    if (code && code(this, method.Data, shape, &FStack)) return;
    if (FErrorCount == errorsBefore) CMD_Err(erCouldNotCallProc);
}

// The innermost open block belongs to the frame being left: it was opened in this frame (or,
// left over, in a deeper one).
bool TPSExec::TopHandlerBelongsToFrame() const noexcept {
    if (FExceptionStack.empty()) return false;
    const std::int32_t base = FExceptionStack.back()->BasePtr;
    return base == FCurrStackBase || (base > FCurrStackBase && base != -1);
}

void TPSExec::DoReturn() {
    const std::uint32_t exitPoint = FCurrentPosition - 1;
    // Finally blocks of this frame run first, innermost first; each one's end comes back here.
    while (TopHandlerBelongsToFrame()) {
        TPSExceptionHandler& handler = *FExceptionStack.back();
        FStack.PopTo(handler.StackSize);
        FCurrStackBase = handler.BasePtr;
        std::int64_t* pending = handler.FinallyOffset != TPSExceptionHandler::None    ? &handler.FinallyOffset
                                : handler.Finally2Offset != TPSExceptionHandler::None ? &handler.Finally2Offset
                                                                                      : nullptr;
        if (pending) {
            FCurrentPosition = static_cast<std::uint32_t>(*pending);
            *pending = TPSExceptionHandler::None;
            handler.ExitPoint = exitPoint;
            return;
        }
        FExceptionStack.pop_back();
    }
    if (FCurrStackBase == -1) {
        FStatus = FRunEntryStatus;
        return;
    }
    LeaveFrame();
}

// ---------------------------------------------------------------------------------------------
// RunProc

bool TPSExec::RunProc(const TPSList& Params, std::uint32_t ProcNo) {
    std::vector<TPSVariant*> cells(Params.Count());
    for (std::uint32_t i = 0; i < Params.Count(); ++i) cells[i] = static_cast<TPSVariant*>(Params.GetItem(i));
    return RunProc(cells, ProcNo);
}

bool TPSExec::RunProc(std::span<TPSVariant* const> Params, std::uint32_t ProcNo) {
    if (FStatus == isNotLoaded) return false;
    if (ProcNo >= FProcs.size()) {
        CMD_Err(erOutOfProcRange);
        return false;
    }
    for (TPSVariant* cell : Params)
        if (!cell) return false;

    const std::uint32_t paramBase = FStack.Count();
    for (TPSVariant* cell : Params) {
        void* target = cell->Data();
        TPSTypeRec* targetType = cell->FType;
        if (targetType && targetType->FBaseType == tcPointer) {
            const PointerValue inner = LoadPointer(target);
            target = inner.Target;
            targetType = inner.TargetType;
        }
        if (!PushReference(target, targetType)) {
            FStack.PopTo(paramBase);
            return false;
        }
    }

    const std::uint32_t stackCount = FStack.Count();
    const std::int32_t savedStackBase = FCurrStackBase;
    TPSInternalProcRec* savedProc = FCurrProc;
    const std::uint32_t savedPosition = FCurrentPosition;
    const TPSStatus savedStatus = FStatus;
    bool result = false;

    TPSProcRec* proc = FProcs[ProcNo].get();
    if (proc->IsExternal()) {
        try {
            result = CallHostProcedure(static_cast<TPSExternalProcRec*>(proc));
        } catch (...) {
            HandleHostException(std::current_exception());
            result = false;
        }
    } else {
        TPSVariant* item = FStack.PushType(FReturnAddressType.get());
        StoreReturnAddress(item->Data(), ReturnAddressValue{nullptr, FCurrentPosition, FCurrStackBase});
        FCurrStackBase = static_cast<std::int32_t>(FStack.Count() - 1);
        SetCurrentProc(static_cast<TPSInternalProcRec*>(proc));
        FCurrentPosition = 0;
        FStatus = isPaused;
        result = RunScript();
    }

    // A run that ended early (an error, a pause) leaves its frames behind.
    TPSVariant* frame = FStack.Items(stackCount);
    if (frame && frame->FType == FReturnAddressType.get()) {
        const ReturnAddressValue back = LoadReturnAddress(frame->Data());
        FStack.PopTo(stackCount + 1);
        FCurrentPosition = back.Position;
        FCurrStackBase = back.StackBase;
        FStack.Pop();
    } else {
        // An error that stopped at a host-event boundary cut the stack below the frame.
        FCurrStackBase = savedStackBase;
    }
    FStack.PopTo(paramBase);
    // A run stopped inside the call stays stopped; otherwise the caller's state comes back.
    if (FStatus != isLoaded || savedStatus == isLoaded) {
        FStatus = savedStatus;
        SetCurrentProc(savedProc);
        if (!proc->IsExternal()) FCurrentPosition = savedPosition;
    }
    // A stop request that ended the inner run ends the caller's run too.
    HonourStopRequest();
    return result;
}

}  // namespace ps
