// Exception built-ins: raising script errors, re-raising the handled one, and reading the
// error the script is handling.
#include <cstdint>

#include "engine/runtime/builtins/builtin_support.h"
#include "engine/runtime/exec/errors.h"

namespace ps::builtins {

namespace {

constexpr std::int64_t Result = FunctionResult;

// Inside an except block the handled error is raised again; elsewhere nothing happens.
bool RaiseLastException(TPSExec& exec, TPSStack&) {
    exec.RaiseLastException();
    return true;
}

// Reports error Ex with parameter Param at the current position.
bool RaiseException(TPSExec& exec, TPSStack& stack) {
    const auto code = static_cast<TPSError>(stack.GetUInt(ProcedureParam(1)));
    exec.CMD_Err2(code, stack.GetAnsiString(ProcedureParam(2)));
    return false;
}

bool ExceptionType(TPSExec& exec, TPSStack& stack) {
    stack.SetUInt(Result, exec.LastEx());
    return true;
}

bool ExceptionParam(TPSExec& exec, TPSStack& stack) {
    stack.SetAnsiString(Result, exec.LastExParam());
    return true;
}

bool ExceptionProc(TPSExec& exec, TPSStack& stack) {
    stack.SetUInt(Result, exec.LastExProc());
    return true;
}

bool ExceptionPos(TPSExec& exec, TPSStack& stack) {
    stack.SetUInt(Result, exec.LastExPos());
    return true;
}

bool ExceptionToString(TPSExec&, TPSStack& stack) {
    const std::uint32_t code = stack.GetUInt(FunctionParam(1));
    stack.SetAnsiString(Result, ErrorText(code, stack.GetAnsiString(FunctionParam(2)).view()));
    return true;
}

const SelectorBuiltin kExceptionBuiltins[] = {
    {"RAISELASTEXCEPTION", 30, RaiseLastException},
    {"RAISEEXCEPTION", 31, RaiseException},
    {"EXCEPTIONTYPE", 32, ExceptionType},
    {"EXCEPTIONPARAM", 33, ExceptionParam},
    {"EXCEPTIONPROC", 34, ExceptionProc},
    {"EXCEPTIONPOS", 35, ExceptionPos},
    {"EXCEPTIONTOSTRING", 36, ExceptionToString},
};

}  // namespace

std::span<const SelectorBuiltin> ExceptionSelectorBuiltins() { return kExceptionBuiltins; }

}  // namespace ps::builtins
