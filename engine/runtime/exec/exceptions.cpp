// The error routine and script exception handling: recording an error, unwinding into the
// innermost protected block that takes it, the instructions that open and close protected
// blocks, re-raising, and the conversion of host exceptions into script errors.
#include <new>

#include "engine/runtime/exec/exec.h"
#include "platform/exceptions.h"

namespace ps {

namespace {

constexpr std::int64_t None = TPSExceptionHandler::None;
constexpr std::int64_t Entered = TPSExceptionHandler::Entered;

bool ExceptBlockPending(const TPSExceptionHandler& handler) {
    return handler.ExceptOffset != None && handler.ExceptOffset != Entered;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reporting

void TPSExec::CMD_Err(TPSError code) { CMD_Err3(code, {}, nullptr); }

// The same as CMD_Err3 with no exception object.
void TPSExec::CMD_Err2(TPSError code, const rtl::AnsiString& param) { CMD_Err3(code, param, nullptr); }

void TPSExec::CMD_Err3(TPSError code, const rtl::AnsiString& param, std::exception_ptr object) {
    // ProcNumberOf gives 0xFFFFFFFF when no procedure is current.
    const std::uint32_t procNo = ProcNumberOf(FCurrProc);
    if (FOnException) {
        // The error routine cannot fail: a failing event handler is ignored.
        try {
            // The event sees the error before RecordException moves the position and unwinds the
            // stack. The position given is the start of the failing instruction.
            FOnException(this, code, param, object, procNo, FInstructionStart);
        } catch (...) {
        }
    }
    RecordException(procNo, FInstructionStart, code, param, std::move(object));
}

void TPSExec::RecordException(std::uint32_t proc, std::uint32_t pos, TPSError code, const rtl::AnsiString& param,
                              std::exception_ptr object) {
    const rtl::AnsiString parameter = param;  // `param` may be one of the fields set here
    ExProc = proc;
    ExPos = pos;
    ExEx = code;
    ExParam = parameter;
    ExObject = std::move(object);
    // Recording ErNoError only overwrites the error fields: nothing is counted and no block is
    // searched.
    if (code == ErNoError) return;
    // CallHostProcedure and CallMethodPointer compare this count before and after a call to tell
    // whether the handler reported an error of its own.
    ++FErrorCount;

    // Blocks are searched innermost first. Each block's parts are consumed (set to None) as
    // control enters them, so a later error in the same block goes on to its next part.
    while (!FExceptionStack.empty()) {
        TPSExceptionHandler& handler = *FExceptionStack.back();
        // The stack is cut back to its size when the block opened, which drops the items of every
        // frame entered since.
        if (FStack.Count() > handler.StackSize) FStack.PopTo(handler.StackSize);
        if (!handler.CurrProc) {
            // The boundary of a run started by a host event: the error ends that run only.
            FExceptionStack.pop_back();
            // A base of -1 together with isPaused makes the current RunScript loop end, and
            // control goes back to the host event that opened the boundary.
            FCurrStackBase = -1;
            FStatus = isPaused;
            return;
        }
        // Control returns to the procedure and frame that opened the block, which may be an outer
        // frame.
        SetCurrentProc(handler.CurrProc);
        FCurrStackBase = handler.BasePtr;
        // An error cancels an exit that waited for this block.
        handler.ExitPoint = None;
        // The finally part comes first, then an except part not yet entered, then the second
        // finally part. An error inside an entered except block (Entered) skips to the second
        // finally part.
        if (handler.FinallyOffset != None) {
            FCurrentPosition = static_cast<std::uint32_t>(handler.FinallyOffset);
            handler.FinallyOffset = None;
            return;
        }
        if (ExceptBlockPending(handler)) {
            EnterExceptBlock(handler);
            return;
        }
        if (handler.Finally2Offset != None) {
            FCurrentPosition = static_cast<std::uint32_t>(handler.Finally2Offset);
            handler.Finally2Offset = None;
            return;
        }
        // Nothing of this block is left to run, so the search goes on outward.
        FExceptionStack.pop_back();
    }
    // No block took the error, so the run pauses, which ends the run loop.
    if (FStatus != isNotLoaded) FStatus = isPaused;
}

// The pending error moves into the block, which now handles it.
void TPSExec::EnterExceptBlock(TPSExceptionHandler& handler) {
    // Entered marks the except part as running, so a second error raised inside it is not sent
    // back into it.
    FCurrentPosition = static_cast<std::uint32_t>(handler.ExceptOffset);
    handler.ExceptOffset = Entered;
    // The error now lives in the block's fields, where LastEx and the others read it. ExEx is
    // cleared, so ending the except part sees no pending error.
    handler.ExceptionData = ExEx;
    handler.ExceptionObject = std::move(ExObject);
    handler.ExceptionParam = ExParam;
    ExObject = nullptr;
    ExEx = ErNoError;
}

void TPSExec::HandleHostException(std::exception_ptr error) {
    // The exception is rethrown only to pick a handler by its type. Clauses are tried in order,
    // and ZORException derives from rtl::Exception, so it must come before that clause.
    try {
        std::rethrow_exception(error);
    } catch (const ZORException& e) {
        // A script error coming back through host code keeps its own procedure and position and
        // skips OnException. As erCustomError, ErrorText gives back the message unchanged.
        RecordException(e.FProcNo, e.FProcPos, erCustomError, e.Message(), nullptr);
    } catch (const rtl::EDivByZero& e) {
        CMD_Err3(ErDivideByZero, e.Message(), error);
    } catch (const rtl::EZeroDivide& e) {
        CMD_Err3(ErDivideByZero, e.Message(), error);
    } catch (const rtl::EMathError& e) {
        CMD_Err3(ErMathError, e.Message(), error);
    } catch (const rtl::Exception& e) {
        CMD_Err3(erException, e.Message(), error);
    } catch (const std::bad_alloc&) {
        CMD_Err3(erOutOfMemory, {}, error);
    } catch (...) {
        CMD_Err3(erException, {}, error);
    }
}

void TPSExec::RaiseCurrentException() {
    if (ExEx == ErNoError) return;
    // A host exception that caused the error is rethrown as it was. It is moved out of ExObject,
    // so it is thrown only once, while ExEx stays set.
    if (ExObject) {
        std::exception_ptr error = std::move(ExObject);
        ExObject = nullptr;
        std::rethrow_exception(error);
    }
    throw ZORException(ErrorText(ExEx, ExParam.view()), this, ExProc, ExPos);
}

void TPSExec::RaiseLastException() {
    if (FExceptionStack.empty()) return;
    TPSExceptionHandler& handler = *FExceptionStack.back();
    // This applies only while the innermost block's except part runs. The error is re-recorded
    // from that block, which then goes to its second finally part or is dropped.
    if (handler.ExceptOffset != Entered) return;
    std::exception_ptr object = std::move(handler.ExceptionObject);
    handler.ExceptionObject = nullptr;
    const rtl::AnsiString param = handler.ExceptionParam;
    RecordException(ExProc, static_cast<std::uint32_t>(handler.ExceptOffset), handler.ExceptionData, param,
                    std::move(object));
}

// ---------------------------------------------------------------------------------------------
// The error being handled

TPSError TPSExec::LastEx() const noexcept {
    // While any block is open, its fields are read. They hold ErNoError until its except part has
    // been entered.
    return FExceptionStack.empty() ? ExEx : FExceptionStack.back()->ExceptionData;
}

rtl::AnsiString TPSExec::LastExParam() const {
    return FExceptionStack.empty() ? ExParam : FExceptionStack.back()->ExceptionParam;
}

std::uint32_t TPSExec::LastExProc() const noexcept {
    return FExceptionStack.empty() ? ExProc : ProcNumberOf(FExceptionStack.back()->CurrProc);
}

std::uint32_t TPSExec::LastExPos() const noexcept {
    return FExceptionStack.empty() ? ExPos : static_cast<std::uint32_t>(FExceptionStack.back()->ExceptOffset);
}

std::exception_ptr TPSExec::LastExObject() const noexcept {
    return FExceptionStack.empty() ? ExObject : FExceptionStack.back()->ExceptionObject;
}

// ---------------------------------------------------------------------------------------------
// Protected blocks

TPSExceptionHandler* TPSExec::PushExceptionHandler(std::unique_ptr<TPSExceptionHandler> handler) {
    // The stack owns the handler; the returned pointer stays valid until the handler is popped.
    FExceptionStack.push_back(std::move(handler));
    return FExceptionStack.back().get();
}

bool TPSExec::RemoveTopExceptionHandler(const TPSExceptionHandler* handler) {
    // Only the innermost handler can be removed; any other handler is left in place and false is
    // returned.
    if (FExceptionStack.empty() || FExceptionStack.back().get() != handler) return false;
    FExceptionStack.pop_back();
    return true;
}

void TPSExec::DoPushExceptionHandler() {
    std::uint32_t raw[4];
    // The four offsets are the finally part, the except part, the second finally part and the end
    // of the block.
    for (std::uint32_t& offset : raw) {
        if (!ReadU32(offset)) {
            CMD_Err(ErOutOfRange);
            return;
        }
    }
    // Offsets are relative to the position after the four operands. For example, with after = 100,
    // an offset of 20 gives 120, and -1 (0xFFFFFFFF) means that part is absent.
    const std::int64_t after = FCurrentPosition;
    std::int64_t absolute[4];
    for (int i = 0; i < 4; ++i) {
        const auto offset = static_cast<std::int32_t>(raw[i]);
        absolute[i] = offset == -1 ? None : after + offset;
        // A present part must land inside the current procedure's code, at or above 0 and below
        // FDataLength.
        if (absolute[i] != None && (absolute[i] < 0 || absolute[i] >= FDataLength)) {
            CMD_Err(ErOutOfRange);
            return;
        }
    }
    auto handler = std::make_unique<TPSExceptionHandler>();
    // These are the procedure, frame base and stack size that RecordException restores when an
    // error unwinds into this block.
    handler->CurrProc = FCurrProc;
    handler->BasePtr = FCurrStackBase;
    handler->StackSize = FStack.Count();
    handler->FinallyOffset = absolute[0];
    handler->ExceptOffset = absolute[1];
    handler->Finally2Offset = absolute[2];
    handler->EndOfBlock = absolute[3];
    FExceptionStack.push_back(std::move(handler));
}

// Frees the block and continues after it - or at the exit that waited for its finally part.
void TPSExec::LeaveConstruct(std::unique_ptr<TPSExceptionHandler> handler) {
    // DoReturn stores the position of its opReturn in ExitPoint. Going back there runs the return
    // again, so it checks the next open block of the frame.
    const std::int64_t target = handler->ExitPoint != None ? handler->ExitPoint : handler->EndOfBlock;
    handler.reset();
    FCurrentPosition = static_cast<std::uint32_t>(target);
}

// Raises the pending error again from where it was recorded.
void TPSExec::ReRaisePending() {
    std::exception_ptr object = std::move(ExObject);
    ExObject = nullptr;
    const rtl::AnsiString param = ExParam;
    // The parameter is copied because RecordException overwrites ExParam.
    RecordException(ExProc, ExPos, ExEx, param, std::move(object));
}

void TPSExec::DoPopExceptionHandler() {
    std::uint8_t subCode = 0;
    if (!ReadU8(subCode) || FExceptionStack.empty()) {
        CMD_Err(ErOutOfRange);
        return;
    }
    TPSExceptionHandler& handler = *FExceptionStack.back();
    // An error that RecordException sent into a finally part stays in ExEx, since only
    // EnterExceptBlock clears it. Ending that part then passes the error on.
    const bool errorPending = ExEx != ErNoError;
    const auto takeHandler = [this] {
        std::unique_ptr<TPSExceptionHandler> top = std::move(FExceptionStack.back());
        FExceptionStack.pop_back();
        return top;
    };
    switch (subCode) {
        case ehEndTry:
            // The try part ended, so the first part still waiting runs next.
            if (handler.FinallyOffset != None) {
                FCurrentPosition = static_cast<std::uint32_t>(handler.FinallyOffset);
                handler.FinallyOffset = None;
            } else if (handler.Finally2Offset != None) {
                FCurrentPosition = static_cast<std::uint32_t>(handler.Finally2Offset);
                handler.ExceptOffset = None;
            } else if (errorPending) {
                takeHandler();
                ReRaisePending();
            } else {
                LeaveConstruct(takeHandler());
            }
            return;
        case ehEndFinally:
            // An error that ran the finally part goes on into the except part of the same block
            // when that part has not run yet.
            if (errorPending && ExceptBlockPending(handler)) {
                EnterExceptBlock(handler);
            } else if (handler.Finally2Offset != None) {
                FCurrentPosition = static_cast<std::uint32_t>(handler.Finally2Offset);
                handler.Finally2Offset = None;
            } else if (errorPending && handler.EndOfBlock != None) {
                takeHandler();
                ReRaisePending();
            } else {
                LeaveConstruct(takeHandler());
            }
            return;
        case ehEndExcept:
            // The except part ended, so the handled error is done with.
            handler.ExceptOffset = None;
            if (handler.Finally2Offset != None) {
                FCurrentPosition = static_cast<std::uint32_t>(handler.Finally2Offset);
                handler.Finally2Offset = None;
            } else {
                LeaveConstruct(takeHandler());
            }
            return;
        case ehEndFinally2:
            // The second finally part is the last one, so the block always goes here. A pending
            // error then continues outward.
            if (errorPending) {
                takeHandler();
                ReRaisePending();
            } else {
                LeaveConstruct(takeHandler());
            }
            return;
        // Other sub-codes leave the block as it is.
        default:
            return;
    }
}

}  // namespace ps
