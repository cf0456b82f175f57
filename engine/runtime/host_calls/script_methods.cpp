// Script procedures as host method pointers: GetProcAsMethod and the host-event run.
#include "engine/runtime/host_calls/script_methods.h"

#include <charconv>
#include <memory>
#include <string_view>

#include "platform/exceptions.h"

namespace ps {

namespace {

// Frees the record when the executor clears its resources; GetProcAsMethod also uses this
// function's address to tell script-method records apart from other resources.
void FreeScriptMethodRecord(TPSExec*, void* p) { delete static_cast<ScriptMethodRecord*>(p); }

// The code part of every script method pointer: ScriptMethodRecordOf recognizes a script procedure
// by this address alone.
void* ScriptMethodCodeAddress() noexcept { return reinterpret_cast<void*>(&ScriptMethodCode); }

// A type number of an export declaration word, as a type record of the image.
TPSTypeRec* DeclaredType(const TPSExec& exec, std::string_view number) {
    // The word must be all decimal digits within 0..0xFFFFFFFF; "12x", "-3" or "" give nullptr,
    // and so does a number the image has no type for.
    std::int64_t typeNo = -1;
    const auto parsed = std::from_chars(number.data(), number.data() + number.size(), typeNo);
    if (parsed.ec != std::errc() || parsed.ptr != number.data() + number.size()) return nullptr;
    if (typeNo < 0 || typeNo > 0xFFFFFFFF) return nullptr;
    return exec.GetTypeNo(static_cast<std::uint32_t>(typeNo));
}

}  // namespace

// Always returns false; only its address matters.
bool ScriptMethodCode(TPSExec*, void*, const TPSTypeRec_ProcPtr*, TPSStack*) { return false; }

const ScriptMethodRecord* ScriptMethodRecordOf(const rtl::TMethod& method) noexcept {
    if (method.Code != ScriptMethodCodeAddress()) return nullptr;
    return static_cast<const ScriptMethodRecord*>(method.Data);
}

rtl::TMethod TPSExec::GetProcAsMethod(std::uint32_t ProcNo) {
    // ProcNo 0 and 0xFFFFFFFF give an empty method pointer.
    if (ProcNo == 0 || ProcNo == 0xFFFFFFFFu) return {};
    // Reuses the record already made for this procedure, so repeated calls return equal method
    // pointers and each procedure owns at most one record.
    for (const TPSResource& resource : FResources) {
        if (resource.Proc != &FreeScriptMethodRecord) continue;
        auto* record = static_cast<ScriptMethodRecord*>(resource.P);
        if (record->ProcNo == ProcNo) return {ScriptMethodCodeAddress(), record};
    }
    // The unique_ptr frees the record if AddResource throws; after that the resource list owns it.
    auto record = std::make_unique<ScriptMethodRecord>(ScriptMethodRecord{this, ProcNo});
    AddResource(&FreeScriptMethodRecord, record.get());
    return {ScriptMethodCodeAddress(), record.release()};
}

rtl::TMethod TPSExec::GetProcAsMethodN(std::string_view ProcName) {
    const std::int32_t procNo = GetProc(ProcName);
    // A negative GetProc result means no such procedure, giving an empty method pointer.
    if (procNo < 0) return {};
    return GetProcAsMethod(static_cast<std::uint32_t>(procNo));
}

// Words are space-separated: the first is the result type number or "-1" for none, then one word
// per parameter, '!' for var or '@' for value plus a type number. "-1 !5 @7" gives no result, a
// var parameter of type 5 and a value parameter of type 7.
bool ReadScriptSignature(const TPSExec& exec, const TPSInternalProcRec& proc, ScriptSignature& out) {
    out = {};
    std::string_view decl = proc.ExportDecl().view();
    bool first = true;
    while (!decl.empty()) {
        const std::size_t end = std::min(decl.find(' '), decl.size());
        const std::string_view word = decl.substr(0, end);
        decl.remove_prefix(std::min(end + 1, decl.size()));
        // Repeated spaces yield empty words, which are skipped.
        if (word.empty()) continue;
        if (first) {
            first = false;
            if (word == "-1") continue;
            out.Result = DeclaredType(exec, word);
            if (!out.Result) return false;
            continue;
        }
        if (word[0] != '@' && word[0] != '!') return false;
        ScriptParameter param{word[0] == '!', DeclaredType(exec, word.substr(1))};
        if (!param.Type) return false;
        out.Params.push_back(param);
    }
    // An empty declaration has no result word, so it is rejected.
    return !first;
}

void RaiseCouldNotCallEvent() { throw rtl::Exception(ErrorText(erCouldNotCallProc, {})); }

ScriptEventTarget ScriptEventTargetOf(const rtl::TMethod& method) {
    const ScriptMethodRecord* record = ScriptMethodRecordOf(method);
    // Raises when the method pointer is not a script procedure, the procedure is missing or
    // external, or its declaration cannot be read.
    if (!record) RaiseCouldNotCallEvent();
    const TPSProcRec* proc = record->Exec->GetProcNo(record->ProcNo);
    if (!proc || proc->IsExternal()) RaiseCouldNotCallEvent();
    ScriptEventTarget target{record->Exec, record->ProcNo, {}};
    if (!ReadScriptSignature(*record->Exec, *static_cast<const TPSInternalProcRec*>(proc), target.Signature))
        RaiseCouldNotCallEvent();
    return target;
}

void RunScriptEvent(TPSExec& exec, std::uint32_t procNo, std::span<TPSVariant* const> cells) {
    if (exec.Status() == isNotLoaded) RaiseCouldNotCallEvent();
    // The boundary handler records the current stack base and size, so an error inside the
    // procedure unwinds only to here, not into the run that called the host.
    auto boundary = std::make_unique<TPSExceptionHandler>();
    boundary->BasePtr = exec.CurrStackBase();
    boundary->StackSize = exec.Stack().Count();
    const TPSExceptionHandler* opened = exec.PushExceptionHandler(std::move(boundary));
    const bool ran = exec.RunProc(cells, procNo);
    exec.RemoveTopExceptionHandler(opened);
    if (ran) return;
    // The error now belongs to the host code: a host that handles it leaves the outer run
    // without a pending error; one that lets it pass has it converted by the calling
    // instruction.
    try {
        exec.RaiseCurrentException();
    } catch (...) {
        // Clears the executor's recorded error before the C++ exception leaves, so the error is
        // not reported twice.
        exec.RecordException(0xFFFFFFFFu, 0xFFFFFFFFu, ErNoError, {}, nullptr);
        throw;
    }
    // The call failed without recording an error (a missing cell): nothing else to raise.
    RaiseCouldNotCallEvent();
}

}  // namespace ps
