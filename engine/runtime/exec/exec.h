// TPSExec, the script executor: loads a bytecode image into runtime tables and runs it.
//
// The runtime, one folder per concern (each folder's main header maps its files):
//   exec/          this class: lifecycle, loading, the host registry, calls, errors (exec.h)
//   interpreter/   the run loop, decoding instructions once, operands and the instructions'
//                  work (decoded_runner.h)
//   values/        type records, value layouts, the life cycle of values, the stack, the
//                  assignment rules (values.h)
//   host_calls/    the template binder, host interfaces, method pointers between scripts and
//                  host code, typed calls from the host (binder.h)
//   host_classes/  the run-time class registry and the "class" special import
//                  (class_importer.h)
//   builtins/      the built-in procedures (builtins.h)
//   debug/         debug data and the debugging executors (debug_exec.h)
//
// TPSExec's operations by file:
//   exec/exec.cpp                       lifecycle, Clear/Cleanup/Stop/Pause, resources
//   exec/host_registry.cpp              registered host procedures, special imports, attribute
//                                       types, name lookups after loading
//   exec/loader.cpp                     LoadData and import resolution
//   exec/calls.cpp                      calls, frames, opReturn, RunProc
//   exec/exceptions.cpp                 the error routine, protected blocks, host exception
//                                       conversion
//   exec/stop_request.cpp               stop requests from outside the run (signals)
//   exec/errors.h, errors.cpp           runtime error codes and their texts
//   interpreter/interpreter.cpp         RunScript, control-flow instructions read from the bytes
//   interpreter/decoded_runner.cpp      the run loop and the handlers of decoded instructions
//   interpreter/instruction_decoder.cpp decoding an instruction once (decoded_code.h)
//   interpreter/sequence_fusion.cpp     finding the instruction sequences that run as one
//   interpreter/operands.cpp            operand resolution and constant temporaries (the hot
//                                       path is inline in operand_access.h)
//   interpreter/value_instructions.cpp  assignment, push, pointer and in-place instructions
//   interpreter/calculation.cpp         opCalculate and its rules
//   interpreter/comparison.cpp          opCompare and its rules
//   host_calls/typed_calls.cpp          RunProcP, RunProcPVar, RunProcPN
//   host_calls/script_methods.cpp       script procedures as host method pointers, host-event
//                                       calls
//   host_calls/interface_calls.cpp      the "intf" special import and the interface method
//                                       registry
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/common/ps_list.h"
#include "engine/runtime/exec/errors.h"
#include "engine/runtime/host_calls/interface_methods.h"
#include "engine/runtime/interpreter/decoded_code.h"
#include "engine/runtime/values/attributes.h"
#include "engine/runtime/values/stack.h"
#include "engine/runtime/values/type_records.h"
#include "platform/ansi_string.h"
#include "platform/method_pointer.h"
#include "platform/variant.h"

namespace ps {

enum TPSStatus : std::uint8_t { isNotLoaded = 0, isLoaded = 1, isRunning = 2, isPaused = 3 };

// The executor's status. The run loop reads it after every instruction; a stop request may
// change it from a signal handler (stop_request.cpp), so it is a lock-free atomic, read and
// written in relaxed order (the handler runs on the thread it interrupts; only the value
// matters).
class TPSStatusWord {
public:
    constexpr explicit TPSStatusWord(TPSStatus status) noexcept : value_(status) {}
    TPSStatusWord(const TPSStatusWord&) = delete;
    TPSStatusWord& operator=(const TPSStatusWord&) = delete;
    operator TPSStatus() const noexcept { return value_.load(std::memory_order_relaxed); }  // NOLINT
    TPSStatusWord& operator=(TPSStatus status) noexcept {
        value_.store(status, std::memory_order_relaxed);
        return *this;
    }
    // Changes the status to `to` when it is `from`.
    void ChangeIf(TPSStatus from, TPSStatus to) noexcept {
        value_.compare_exchange_strong(from, to, std::memory_order_relaxed);
    }

private:
    std::atomic<TPSStatus> value_;
    static_assert(std::atomic<TPSStatus>::is_always_lock_free);
};

// The error text of a run ended by a stop request (an erCustomError).
inline constexpr const char* kScriptStoppedText = "Script stopped";

class TPSExec;
class TPSExternalProcRec;
class TPSRuntimeAttribute;
struct TProcRec;

// A host procedure's handler: reads its parameters from Stack (see the calling shape of host
// calls) and writes its result there. False without a recorded error is erCouldNotCallProc.
using TPSProcPtr = bool (*)(TPSExec* Caller, TPSExternalProcRec* p, TPSStack* Global, TPSStack* Stack);
// Called with a registration when the registration list is cleared.
using TPSFreeProc = void (*)(TPSExec* Caller, TProcRec* p);
// Offered a special import (empty import name); returns whether it took the procedure.
using TPSOnSpecialProcImport = bool (*)(TPSExec* Sender, TPSExternalProcRec* p, void* Tag);
// Called for each loaded attribute of a registered attribute type; false stops loading.
using TPSAttributeUseProc = bool (*)(TPSExec* Sender, const rtl::AnsiString& AttribType, TPSRuntimeAttribute* Attr);
// The code part of a method pointer held by a procedural value (a host method). opCallVar
// calls it with the method's data part as Self and the procedural type, whose FParamInfo is
// the call shape of the parameters on Stack. False without a recorded error is
// erCouldNotCallProc.
using TPSMethodCode = bool (*)(TPSExec* Caller, void* Self, const TPSTypeRec_ProcPtr* Shape, TPSStack* Stack);
// Releases a resource host code attached to the executor.
using TPSResourceFreeProc = void (*)(TPSExec* Sender, void* P);

// Events (fired only when set).
using TPSOnLineEvent = std::function<void(TPSExec* Sender)>;
using TPSOnException = std::function<void(TPSExec* Sender, TPSError ExError, const rtl::AnsiString& ExParam,
                                          std::exception_ptr ExObject, std::uint32_t ProcNo, std::uint32_t Position)>;
using TPSOnNVariant = std::function<void(TPSExec* Sender, const rtl::AnsiString& Name, rtl::Variant& V)>;

// ---------------------------------------------------------------------------------------------
// Procedure records

class TPSProcRec {
public:
    virtual ~TPSProcRec() = default;
    TPSProcRec(const TPSProcRec&) = delete;
    TPSProcRec& operator=(const TPSProcRec&) = delete;

    bool IsExternal() const noexcept { return FExternal; }
    TPSExec* Owner() const noexcept { return FOwner; }
    TPSRuntimeAttributes& Attributes() noexcept { return FAttributes; }

    TPSRuntimeAttributes FAttributes;

protected:
    TPSProcRec(TPSExec* owner, bool external) : FOwner(owner), FExternal(external) {}

private:
    TPSExec* FOwner;
    bool FExternal;
};

// A script procedure: the executor's own copy of its code.
class TPSInternalProcRec : public TPSProcRec {
public:
    explicit TPSInternalProcRec(TPSExec* owner) : TPSProcRec(owner, false) {}

    const std::uint8_t* Data() const noexcept { return FData.get(); }
    std::uint32_t Length() const noexcept { return FLength; }
    const rtl::AnsiString& ExportName() const noexcept { return FExportName; }
    const rtl::AnsiString& ExportDecl() const noexcept { return FExportDecl; }

    std::unique_ptr<std::uint8_t[]> FData;
    std::uint32_t FLength = 0;
    std::uint32_t FExportNameHash = 0;
    rtl::AnsiString FExportDecl;
    rtl::AnsiString FExportName;
    // Its instructions as the executor decodes them (made by the loader).
    std::unique_ptr<DecodedCode> FDecoded;
};

// A procedure imported from the host, bound at load time to a handler.
class TPSExternalProcRec : public TPSProcRec {
public:
    explicit TPSExternalProcRec(TPSExec* owner) : TPSProcRec(owner, true) {}

    const rtl::AnsiString& Name() const noexcept { return FName; }
    const rtl::AnsiString& Decl() const noexcept { return FDecl; }

    void* FExt1 = nullptr;
    void* FExt2 = nullptr;
    rtl::AnsiString FName;
    TPSProcPtr FProcPtr = nullptr;
    rtl::AnsiString FDecl;
};

// ---------------------------------------------------------------------------------------------
// Registrations and loaded tables

struct TProcRec {
    rtl::AnsiString Name;  // upper case
    std::uint32_t Hash = 0;
    TPSProcPtr ProcPtr = nullptr;
    TPSFreeProc FreeProc = nullptr;
    void* Ext1 = nullptr;
    void* Ext2 = nullptr;
};

struct TSpecialProc {
    rtl::AnsiString Name;  // as registered; empty sees every special import
    std::uint32_t namehash = 0;
    TPSOnSpecialProcImport P = nullptr;
    void* tag = nullptr;
};

// The compiler has an attribute type of the same name; the executor's lives in a namespace of
// its own so that both keep their names.
namespace runtime {
struct TPSAttributeType {
    rtl::AnsiString FTypeName;
    std::uint32_t FTypeNameHash = 0;
    TPSAttributeUseProc FUseProc = nullptr;
};
}  // namespace runtime

struct TPSExportedVar {
    rtl::AnsiString FName;
    std::uint32_t FNameHash = 0;
    std::uint32_t FVarNo = 0;  // the variable number plus one
};

struct TPSResource {
    TPSResourceFreeProc Proc = nullptr;
    void* P = nullptr;
};

// One open protected block.
struct TPSExceptionHandler {
    static constexpr std::int64_t None = -1;
    static constexpr std::int64_t Entered = -2;  // ExceptOffset once the except block runs

    TPSInternalProcRec* CurrProc = nullptr;  // nullptr: a boundary opened by a host event
    std::int32_t BasePtr = -1;
    std::uint32_t StackSize = 0;
    std::int64_t FinallyOffset = None;
    std::int64_t ExceptOffset = None;
    std::int64_t Finally2Offset = None;
    std::int64_t EndOfBlock = None;
    TPSError ExceptionData = ErNoError;
    std::exception_ptr ExceptionObject;
    rtl::AnsiString ExceptionParam;
    // The opReturn waiting for this block's finally part to end, or None. Kept with the block
    // it waits for, so that calls made inside the finally part cannot disturb it.
    std::int64_t ExitPoint = None;
};

// ---------------------------------------------------------------------------------------------

class TPSExec {
public:
    TPSExec();
    virtual ~TPSExec();
    TPSExec(const TPSExec&) = delete;
    TPSExec& operator=(const TPSExec&) = delete;

    // ---- Virtual operations ----
    // Binds an imported procedure; the name is the record's import name.
    virtual bool ResolveImport(const rtl::AnsiString& name, TPSExternalProcRec* proc);
    // Records an error and moves control into the innermost protected block that takes it.
    virtual void RecordException(std::uint32_t proc, std::uint32_t pos, TPSError code, const rtl::AnsiString& param,
                                 std::exception_ptr object);
    virtual bool LoadData(std::string_view s);
    virtual void Clear();
    virtual void Cleanup();
    virtual void Stop();
    virtual void Pause();

    // ---- Running ----
    bool RunScript();
    // Calls a procedure with the cells as by-reference parameters (last parameter first, the
    // result cell last).
    bool RunProc(std::span<TPSVariant* const> Params, std::uint32_t ProcNo);
    bool RunProc(const TPSList& Params, std::uint32_t ProcNo);
    // Typed calls through Variants; failures raise host exceptions.
    rtl::Variant RunProcP(std::span<const rtl::Variant> Params, std::uint32_t ProcNo);
    rtl::Variant RunProcPVar(std::span<rtl::Variant> Params, std::uint32_t ProcNo);
    rtl::Variant RunProcPN(std::span<const rtl::Variant> Params, std::string_view ProcName);

    // ---- Stop requests (stop_request.cpp) ----
    // Asks the run in progress to end before its next instruction with the runtime error
    // "Script stopped" (erCustomError), which no protected block of the script takes; runs
    // started later stop before their first instruction until ClearStopRequest. For requests
    // from outside the run's flow: async-signal-safe, so a signal handler may call it.
    static void RequestStop() noexcept;
    static void ClearStopRequest() noexcept;
    static bool StopRequested() noexcept;

    // ---- Host procedures, special imports, attribute types (host_registry.cpp) ----
    TProcRec* RegisterFunctionName(std::string_view Name, TPSProcPtr ProcPtr, void* Ext1, void* Ext2);
    void AddSpecialProcImport(std::string_view FName, TPSOnSpecialProcImport P, void* Tag);
    void ClearspecialProcImports();
    runtime::TPSAttributeType* RegisterAttributeType(TPSAttributeUseProc useproc, std::string_view TypeName);
    void ClearFunctionList();
    // The method tables of host interfaces that "intf" imports call (cleared with the
    // function list).
    TPSInterfaceMethods& InterfaceMethods() noexcept { return FInterfaceMethods; }

    // ---- Script procedures as host method pointers (script_methods.cpp) ----
    // A method pointer that runs script procedure ProcNo when host code calls it (through
    // binder::CallScriptMethod). Made once per procedure number and kept in the resource
    // list, so every request gives the same pointer until Clear. ProcNo 0 and 0xFFFFFFFF
    // give an empty method pointer.
    rtl::TMethod GetProcAsMethod(std::uint32_t ProcNo);
    // The same by name; an unknown name gives an empty method pointer.
    rtl::TMethod GetProcAsMethodN(std::string_view ProcName);

    // ---- Lookups after loading (host_registry.cpp) ----
    std::int32_t GetProc(std::string_view Name) const;
    TPSProcRec* GetProcNo(std::uint32_t n) const noexcept;
    std::int32_t GetType(std::string_view Name) const;
    TPSTypeRec* GetTypeNo(std::uint32_t n) const noexcept;
    TPSTypeRec* FindType(std::uint32_t StartAt, std::uint8_t BaseType, std::uint32_t& l) const noexcept;
    TPSTypeRec* FindType2(std::uint8_t BaseType) const noexcept;
    std::int32_t GetVar(std::string_view Name) const;
    TPSVariant* GetVarNo(std::uint32_t n) const noexcept;
    TPSVariant* GetVar2(std::string_view Name) const;
    std::uint32_t GetProcCount() const noexcept { return static_cast<std::uint32_t>(FProcs.size()); }
    std::uint32_t GetTypeCount() const noexcept { return static_cast<std::uint32_t>(FTypes.size()); }
    std::uint32_t GetVarCount() const noexcept { return FGlobalVars.Count(); }

    // ---- Errors (exceptions.cpp) ----
    void CMD_Err(TPSError code);
    void CMD_Err2(TPSError code, const rtl::AnsiString& param);
    void CMD_Err3(TPSError code, const rtl::AnsiString& param, std::exception_ptr object);
    // Raises the recorded error to the host (nothing when there is none).
    void RaiseCurrentException();
    // Inside an except block: raises the handled error again; elsewhere nothing.
    void RaiseLastException();
    // The error the script is handling: the innermost open block's, else the last error.
    TPSError LastEx() const noexcept;
    rtl::AnsiString LastExParam() const;
    std::uint32_t LastExProc() const noexcept;
    std::uint32_t LastExPos() const noexcept;
    std::exception_ptr LastExObject() const noexcept;
    // The number of a procedure record, or 0xFFFFFFFF.
    std::uint32_t ProcNumberOf(const TPSProcRec* proc) const noexcept;

    // ---- Resources (exec.cpp) ----
    void AddResource(TPSResourceFreeProc Proc, void* P);
    void DeleteResource(void* P);
    void* FindProcResource(TPSResourceFreeProc Proc) const noexcept;
    void* FindProcResource2(TPSResourceFreeProc Proc, std::int32_t& StartAt) const noexcept;
    bool IsValidResource(TPSResourceFreeProc Proc, void* P) const noexcept;

    // ---- Protected blocks opened by host code (the host-event boundary) ----
    TPSExceptionHandler* PushExceptionHandler(std::unique_ptr<TPSExceptionHandler> handler);
    TPSExceptionHandler* TopExceptionHandler() const noexcept {
        return FExceptionStack.empty() ? nullptr : FExceptionStack.back().get();
    }
    // Removes the handler when it is the innermost one; returns whether it was.
    bool RemoveTopExceptionHandler(const TPSExceptionHandler* handler);

    // ---- Properties ----
    bool CallCleanup() const noexcept { return FCallCleanup; }
    void SetCallCleanup(bool value) noexcept { FCallCleanup = value; }
    TPSStatus Status() const noexcept { return FStatus; }
    void* Id() const noexcept { return FId; }
    void SetId(void* id) noexcept { FId = id; }
    std::uint32_t ExceptionProcNo() const noexcept { return ExProc; }
    std::uint32_t ExceptionPos() const noexcept { return ExPos; }
    TPSError ExceptionCode() const noexcept { return ExEx; }
    const rtl::AnsiString& ExceptionString() const noexcept { return ExParam; }
    std::exception_ptr ExceptionObject() const noexcept { return ExObject; }
    const TPSOnLineEvent& OnRunLine() const noexcept { return FOnRunLine; }
    void SetOnRunLine(TPSOnLineEvent event) { FOnRunLine = std::move(event); }
    const TPSOnException& OnException() const noexcept { return FOnException; }
    void SetOnException(TPSOnException event) { FOnException = std::move(event); }
    const TPSOnNVariant& OnGetNVariant() const noexcept { return FOnGetNVariant; }
    void SetOnGetNVariant(TPSOnNVariant event) { FOnGetNVariant = std::move(event); }
    const TPSOnNVariant& OnSetNVariant() const noexcept { return FOnSetNVariant; }
    void SetOnSetNVariant(TPSOnNVariant event) { FOnSetNVariant = std::move(event); }

    // The running frame, for host calls and debuggers.
    TPSStack& GlobalVars() noexcept { return FGlobalVars; }
    TPSStack& Stack() noexcept { return FStack; }
    TPSInternalProcRec* CurrProc() const noexcept { return FCurrProc; }
    std::uint32_t CurrentPosition() const noexcept { return FCurrentPosition; }
    std::int32_t CurrStackBase() const noexcept { return FCurrStackBase; }
    TPSTypeRec* ReturnAddressType() const noexcept { return FReturnAddressType.get(); }
    TPSTypeRec* VariantType() const noexcept { return FVariantType.get(); }
    TPSTypeRec* VariantArrayType() const noexcept { return FVariantArrayType.get(); }

    // A limit for tests and fuzzing: the run stops (as by Stop) after this many further
    // instructions; 0 means no limit. Without a limit the run loop pays nothing for it.
    void SetInstructionBudget(std::uint64_t instructions) noexcept;
    // What is left of a budget that was set (0 once a run has used it up).
    std::uint64_t InstructionBudgetLeft() const noexcept { return FInstructionBudget; }
    // The largest buffer each of the executor's stacks may grow to; a push beyond it fails
    // with erOutOfMemory.
    void SetStackLimit(std::uint32_t bytes) noexcept;
    // The call stack's limit until SetStackLimit says otherwise (global variables and constant
    // temporaries are bounded only by the stack's own maximum). It lets a recursion run a few
    // million calls deep and makes one without end fail with erOutOfMemory within about a
    // second, instead of taking all memory first.
    static constexpr std::uint32_t DefaultCallStackLimit = 256u << 20;

protected:
    // The per-instruction hook; calls OnRunLine. Called before every instruction only when
    // HasRunLineHook says so at the start of a run.
    virtual void RunLine();
    // Whether RunLine must be called before every instruction of the run about to start.
    // A subclass that overrides RunLine overrides this too.
    virtual bool HasRunLineHook() const { return static_cast<bool>(FOnRunLine); }

    // Makes a script procedure current at position 0 (nullptr: none). Inline: every call and
    // return does it.
    void SetCurrentProc(TPSInternalProcRec* proc) {
        if (proc && !proc->FDecoded) CreateDecodedCode(*proc);
        FCurrProc = proc;
        FData = proc ? proc->Data() : nullptr;
        FDataLength = proc ? proc->Length() : 0;
        FDecodedAt = proc ? proc->FDecoded->Table() : nullptr;
    }
    static void CreateDecodedCode(TPSInternalProcRec& proc);

    TPSOnNVariant FOnGetNVariant;
    TPSOnNVariant FOnSetNVariant;
    void* FId = nullptr;
    bool FJumpFlag = false;
    bool FCallCleanup = false;
    TPSOnException FOnException;
    std::unique_ptr<TPSTypeRec> FReturnAddressType;
    std::unique_ptr<TPSTypeRec> FVariantType;
    std::unique_ptr<TPSTypeRec> FVariantArrayType;
    std::vector<std::unique_ptr<runtime::TPSAttributeType>> FAttributeTypes;
    std::vector<std::unique_ptr<TPSExceptionHandler>> FExceptionStack;
    std::vector<TPSResource> FResources;
    std::vector<TPSExportedVar> FExportedVars;
    std::vector<std::unique_ptr<TPSTypeRec>> FTypes;
    std::vector<std::unique_ptr<TPSProcRec>> FProcs;
    TPSStack FGlobalVars;
    TPSStack FTempVars;
    TPSStack FStack;
    std::uint32_t FMainProc = 0xFFFFFFFFu;
    TPSStatusWord FStatus{isNotLoaded};
    TPSInternalProcRec* FCurrProc = nullptr;
    const std::uint8_t* FData = nullptr;
    std::uint32_t FDataLength = 0;
    // The current procedure's decoded instructions by position.
    DecodedInstr** FDecodedAt = nullptr;
    std::uint32_t FCurrentPosition = 0;
    // Offset of the instruction being run: errors are recorded at its start, so that the
    // debug data translates them to the statement that failed, not to the next one.
    std::uint32_t FInstructionStart = 0;
    std::int32_t FCurrStackBase = -1;
    TPSOnLineEvent FOnRunLine;
    std::vector<TSpecialProc> FSpecialProcList;
    std::vector<std::unique_ptr<TProcRec>> FRegProcs;
    TPSInterfaceMethods FInterfaceMethods;
    std::exception_ptr ExObject;
    std::uint32_t ExProc = 0xFFFFFFFFu;
    std::uint32_t ExPos = 0xFFFFFFFFu;
    TPSError ExEx = ErNoError;
    rtl::AnsiString ExParam;

private:
    // The loader fills the loaded tables; the decoded instructions' handlers share the run
    // state and the instructions' work below with the instructions read from the bytes.
    // Decoding and fusion need only the public accessors.
    friend class ImageLoader;
    friend struct DecodedHandlers;

    // An operand resolved to its value: address, type record, and whether it is a constant (a
    // temporary on FTempVars, or one the decoder made), which is never a destination.
    struct Operand {
        std::uint8_t* P = nullptr;
        TPSTypeRec* aType = nullptr;
        bool IsConstant = false;
    };

    // ---- interpreter.cpp ----
    template <bool Observed>
    void RunLoop();
    bool BeforeInstruction();
    void ExecuteInstruction(std::uint8_t opcode);
    bool ReadU8(std::uint8_t& value) noexcept;
    bool ReadU32(std::uint32_t& value) noexcept;
    void JumpBy(std::int32_t offset) noexcept;
    void DoPop();
    void DoJump();
    void DoConditionalJump(bool jumpIfTrue);
    void DoPushType();
    void DoSetFlag();
    void DoJumpIfFlag();
    void DoPopJump(std::uint32_t items);
    bool CanPopTop() const noexcept;
    bool TestNonZero(const Operand& value, bool& nonZero, TPSError otherwise);
    void StopRun() noexcept;

    // ---- operands.cpp (the hot path in operand_access.h) ----
    bool ReadOperand(Operand& out, bool dereference = true);
    Operand ReadOperandSlow(bool dereference);
    bool ReadAnyOperand(Operand& out, bool dereference);
    bool ReadConstantOperand(Operand& out, std::uint32_t typeNo);
    bool ReadElementOperand(Operand& out, std::uint8_t kind, std::uint32_t varNo);
    bool ReadIndexVariable(std::uint32_t varNo, std::int64_t& index);
    bool FollowOperandPointer(Operand& op);
    TPSVariant* VariableItem(std::uint32_t varNo) const noexcept;
    bool ReadWritableOperand(Operand& out, bool dereference = true);

    // ---- value_instructions.cpp ----
    void DoAssign();
    void DoPush();
    void DoPushVar();
    bool ReadPointerDestination(Operand& dest);
    void DoSetPointer();
    void DoSetCopyPointer();
    void DoBooleanNot();
    void DoNegate();
    void DoBitwiseNot();
    void DoIncDec(bool increment);
    bool ReportAssignStatus(int status);
    // The work of the instructions once their operands are resolved (shared by the decoded
    // instructions of decoded_runner.cpp).
    void AssignOperands(const Operand& dest, const Operand& src);
    // The frequent assignments, which report nothing: true when done, false when the general
    // assignment rules must decide.
    static bool AssignCommonOperands(const Operand& dest, const Operand& src);
    void PushOperand(Operand src);
    void PushVarOperand(const Operand& target);
    void SetPointerOperands(const Operand& dest, const Operand& src);
    void IncDecOperand(const Operand& value, bool increment);
    void CalculateOperands(std::uint8_t op, const Operand& dest, const Operand& src);
    void CompareOperands(std::uint8_t op, const Operand& dest, const Operand& left, const Operand& right);

    // ---- calculation.cpp / comparison.cpp ----
    void DoCalculate();
    void DoCompare();
    bool CheckClassCast(const std::uint8_t* dest, const void* src, const TPSTypeRec* srcType);
    bool CheckClassTest(const void* left, const TPSTypeRec* leftType, const void* right,
                        const TPSTypeRec* rightType, bool& result);

    // ---- calls.cpp ----
    void DoCall();
    void DoCallVar();
    void DoReturn();
    // The end of opReturn once no finally block of the frame waits: the frame's items go and
    // the caller goes on (the run ends when there is none).
    void LeaveFrame();
    bool TopHandlerBelongsToFrame() const noexcept;
    void CallMethodPointer(const ProcPtrValue& method, const TPSTypeRec_ProcPtr* shape);
    void CallProcedure(std::uint32_t procNo);
    void EnterScriptProcedure(TPSInternalProcRec* proc);
    bool CallHostProcedure(TPSExternalProcRec* proc);
    TPSVariant* PushReference(void* target, TPSTypeRec* targetType);
    // The pointer type of by-reference items; reports erInvalidType when the script has none.
    // Inline: every var argument asks for it.
    TPSTypeRec* PointerType() {
        if (!FPointerType) [[unlikely]] CMD_Err(erInvalidType);
        return FPointerType;
    }

    // ---- exceptions.cpp ----
    void DoPushExceptionHandler();
    void DoPopExceptionHandler();
    void EnterExceptBlock(TPSExceptionHandler& handler);
    void LeaveConstruct(std::unique_ptr<TPSExceptionHandler> handler);
    void ReRaisePending();
    void HandleHostException(std::exception_ptr error);

    // ---- stop_request.cpp ----
    // While a run is in progress its executor is the one a stop request reaches (the
    // innermost one when runs nest); entering and leaving pass on a standing request.
    class RunningScope {
    public:
        explicit RunningScope(TPSExec& exec) noexcept;
        ~RunningScope();
        RunningScope(const RunningScope&) = delete;
        RunningScope& operator=(const RunningScope&) = delete;

    private:
        TPSExec* outer_;
    };
    // With a request standing, a running executor pauses (its loop ends after the current
    // instruction).
    void HonourStopRequest() noexcept;
    // After the loop: a pause that a request made becomes the error "Script stopped" at the
    // next instruction; true when it did.
    bool EndRunAtStopRequest();

    // ---- exec.cpp ----
    void FreeExceptionHandlers() noexcept;
    void ReleaseResources();
    void ResetGlobalVars() noexcept;
    void ClearLoadedTables() noexcept;

    // The state RunScript was entered with, restored by the outermost opReturn of the run.
    TPSStatus FRunEntryStatus = isNotLoaded;
    // Counts recorded errors, so that a host call can tell whether it reported one.
    std::uint64_t FErrorCount = 0;
    // Whether this run calls RunLine before every instruction (decided when it starts).
    bool FRunLineActive = false;
    bool FBudgetLimited = false;
    std::uint64_t FInstructionBudget = 0;
    // The first tcPointer type of the image: the type of every by-reference item pushed.
    TPSTypeRec* FPointerType = nullptr;
};

}  // namespace ps
