// Script procedures called by host code as method pointers (events of host objects): the
// record behind GetProcAsMethod, the declared signature read from a procedure's export
// declaration, and the host-event run inside a boundary of its own. The typed entry for host
// code is binder::CallScriptMethod (binder_events.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/runtime/exec/exec.h"
#include "platform/method_pointer.h"

namespace ps {

// The data part of a method pointer made from a script procedure; owned by the executor's
// resource list.
struct ScriptMethodRecord {
    TPSExec* Exec = nullptr;
    std::uint32_t ProcNo = 0;
};

// The code part of those method pointers. Script values never hold it: the binder stores such
// a method pointer into a procedural variable as the procedure number again, so opCallVar
// calls the procedure itself. Reached with a stack anyway, it fails the call.
bool ScriptMethodCode(TPSExec* Caller, void* Self, const TPSTypeRec_ProcPtr* Shape, TPSStack* Stack);

// The record behind a method pointer made by GetProcAsMethod; nullptr for any other.
const ScriptMethodRecord* ScriptMethodRecordOf(const rtl::TMethod& method) noexcept;

// A script procedure's parameters (declaration order) and result, from its export declaration.
struct ScriptParameter {
    bool ByReference = false;
    TPSTypeRec* Type = nullptr;
};
struct ScriptSignature {
    TPSTypeRec* Result = nullptr;  // nullptr: a procedure
    std::vector<ScriptParameter> Params;
};
// False when a word of the declaration is malformed or names no type of the image.
bool ReadScriptSignature(const TPSExec& exec, const TPSInternalProcRec& proc, ScriptSignature& out);

// What a script method pointer calls. Raises "Could not call proc" when the method pointer
// was not made by GetProcAsMethod or does not name a script procedure with a readable
// declaration.
struct ScriptEventTarget {
    TPSExec* Exec = nullptr;
    std::uint32_t ProcNo = 0;
    ScriptSignature Signature;
};
ScriptEventTarget ScriptEventTargetOf(const rtl::TMethod& method);
[[noreturn]] void RaiseCouldNotCallEvent();

// Runs the procedure with the cells (the last parameter first, the result cell last) inside a
// boundary handler: an error in the script ends this run only. A recorded error is then raised
// to the host code: the host exception object itself, or a ZORException with the error text.
void RunScriptEvent(TPSExec& exec, std::uint32_t procNo, std::span<TPSVariant* const> cells);

}  // namespace ps
