// Stop requests from outside a run's own flow: tavrin-run's handler of SIGINT and SIGTERM asks
// the running script to stop. The request is a flag and, for the executor whose run is in
// progress, a change of its status word from isRunning to isPaused, which the run loop reads
// after every instruction anyway: a run pays nothing per instruction for being stoppable.
// When the loop sees the paused status with the request standing and no error recorded, the
// run ends with the runtime error "Script stopped" at the instruction that would have come
// next. Runs started while a request stands stop before their first instruction.
#include <atomic>

#include "engine/runtime/exec/exec.h"

namespace ps {

namespace {

std::atomic<bool> gStopRequested{false};
// The executor of the innermost run in progress, the one a request reaches at once.
std::atomic<TPSExec*> gRunningExec{nullptr};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<TPSExec*>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

}  // namespace

void TPSExec::RequestStop() noexcept {
    gStopRequested.store(true, std::memory_order_relaxed);
    if (TPSExec* exec = gRunningExec.load(std::memory_order_relaxed)) exec->HonourStopRequest();
}

void TPSExec::ClearStopRequest() noexcept { gStopRequested.store(false, std::memory_order_relaxed); }

bool TPSExec::StopRequested() noexcept { return gStopRequested.load(std::memory_order_relaxed); }

void TPSExec::HonourStopRequest() noexcept {
    if (StopRequested()) FStatus.ChangeIf(isRunning, isPaused);
}

TPSExec::RunningScope::RunningScope(TPSExec& exec) noexcept
    : outer_(gRunningExec.exchange(&exec, std::memory_order_relaxed)) {
    exec.HonourStopRequest();
}

TPSExec::RunningScope::~RunningScope() {
    gRunningExec.store(outer_, std::memory_order_relaxed);
    // A request that came while the inner run had the word reaches the outer one now.
    if (outer_) outer_->HonourStopRequest();
}

bool TPSExec::EndRunAtStopRequest() {
    if (FStatus != isPaused || ExEx != ErNoError || !StopRequested()) return false;
    // No protected block takes the stop: the open ones are dropped, their finally and except
    // parts do not run, and the run ends as after an error that no handler takes.
    FreeExceptionHandlers();
    FInstructionStart = FCurrentPosition;
    CMD_Err2(erCustomError, kScriptStoppedText);
    return true;
}

}  // namespace ps
