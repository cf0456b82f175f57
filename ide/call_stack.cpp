#include "ide/call_stack.h"

#include "engine/runtime/debug/debug_exec.h"

namespace tav::ide {

namespace {

std::string procedureName(const ps::TPSDebugExec& exec, const ps::TPSProcRec* proc) {
    const std::uint32_t number = exec.ProcNumberOf(proc);
    const rtl::AnsiString name = exec.ProcNames().GetItem(number);
    return name.empty() ? std::string("(main)") : std::string(name.view());
}

}  // namespace

std::vector<CallStackFrame> ReadCallStack(ps::TPSDebugExec& exec) {
    std::vector<CallStackFrame> frames;
    const ps::TPSInternalProcRec* proc = exec.CurrProc();
    if (!proc || (exec.Status() != ps::isRunning && exec.Status() != ps::isPaused)) return frames;
    frames.push_back({procedureName(exec, proc), exec.CurrentRow(), exec.CurrentCol()});
    std::int32_t base = exec.CurrStackBase();
    // Each frame base holds the return address of its activation; the chain ends where the
    // host entered the script (no calling procedure) or where it is broken.
    while (base >= 0) {
        const ps::TPSVariant* entry = exec.Stack().Items(static_cast<std::uint32_t>(base));
        if (!entry || entry->FType != exec.ReturnAddressType()) break;
        const ps::ReturnAddressValue caller = ps::LoadReturnAddress(entry->Data());
        if (!caller.CurrProc || caller.StackBase >= base) break;
        CallStackFrame frame{procedureName(exec, caller.CurrProc), 0, 0};
        // The return position follows the call: the call's source point is the last one
        // recorded before it.
        std::uint32_t pos = 0;
        rtl::AnsiString file;
        exec.TranslatePositionEx(exec.ProcNumberOf(caller.CurrProc), caller.Position > 0 ? caller.Position - 1 : 0, pos,
                                 frame.row, frame.col, file);
        frames.push_back(std::move(frame));
        base = caller.StackBase;
    }
    return frames;
}

}  // namespace tav::ide
