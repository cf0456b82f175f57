// The debugging executors. TPSCustomDebugExec adds source-level knowledge to TPSExec: the names
// of procedures, parameters, locals and globals, and which bytecode offset starts which source
// point. TPSDebugExec adds the debug modes (run, step into, step over, paused) and the decision
// taken before each instruction. Neither costs anything per instruction while nothing observes
// the run: the per-instruction hook is only installed when a debugger event is set, a step or
// pause is pending, or the executor's own line event is set.
//
// The debug folder:
//   debug_data.h/.cpp  the debug data as the executor keeps it: names, source positions
//   debug_exec.h/.cpp  the debugging executors (this file)
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/runtime/debug/debug_data.h"
#include "engine/runtime/exec/exec.h"

namespace ps {

class TPSCustomDebugExec : public TPSExec {
public:
    TPSCustomDebugExec() = default;
    ~TPSCustomDebugExec() override;

    void Clear() override;
    // Forgets all debug data and the current source point.
    virtual void ResetDebugData();

    // Reads the debug data written by the compiler; call it after the bytecode was loaded.
    // Damaged data is never an error: reading stops at the first damaged record and keeps what
    // it read, except that an unknown record kind drops everything.
    void LoadDebugData(std::string_view Data);

    // The source point of a bytecode offset within procedure number Proc: the last recorded
    // point at or before the offset. False (outputs untouched) when the procedure has no debug
    // data.
    bool TranslatePositionEx(std::uint32_t Proc, std::uint32_t Position, std::uint32_t& Pos, std::uint32_t& Row,
                             std::uint32_t& Col, rtl::AnsiString& Fn) const;
    // The source position alone; 0 when there is none.
    std::uint32_t TranslatePosition(std::uint32_t Proc, std::uint32_t Position) const;

    // Value cells for watches (nullptr when there is none).
    TPSVariant* GetGlobalVar(std::uint32_t I) const noexcept;
    // The I-th name of CurrentProcParams: below the current frame base.
    TPSVariant* GetProcParam(std::uint32_t I) const noexcept;
    // The I-th name of CurrentProcVars: above the current frame base.
    TPSVariant* GetProcVar(std::uint32_t I) const noexcept;
    // A variable visible at the current point, by name (case-insensitive for a..z): a local of
    // the current procedure, else one of its parameters, else a global. A name whose cell does
    // not exist is passed over.
    TPSVariant* FindVisibleVar(std::string_view Name) const;

    const TPSStringList& GlobalVarNames() const noexcept { return FGlobalVarNames; }
    const TPSStringList& ProcNames() const noexcept { return FProcNames; }
    // The current procedure's local and parameter names; nullptr when it has no debug data.
    const TPSStringList* CurrentProcVars() const noexcept;
    const TPSStringList* CurrentProcParams() const noexcept;

    // The source point last reached.
    std::uint32_t CurrentSourcePos() const noexcept { return FCurrentSourcePos; }
    std::uint32_t CurrentRow() const noexcept { return FCurrentRow; }
    std::uint32_t CurrentCol() const noexcept { return FCurrentCol; }
    const rtl::AnsiString& CurrentFile() const noexcept { return FCurrentFile; }

protected:
    // Makes FCurrentDebugProc follow the running procedure; returns whether it has debug data.
    bool TrackCurrentProc() noexcept;
    // When a recorded source point starts at the current position, makes it the current point
    // and returns true; without debug data for the procedure the current point is zeroed.
    bool ReachSourcePoint();

    TPSProcDebugInfoList FDebugDataForProcs;
    const TPSProcRec* FLastProc = nullptr;
    TPSProcDebugInfo* FCurrentDebugProc = nullptr;
    TPSStringList FProcNames;
    TPSStringList FGlobalVarNames;
    std::uint32_t FCurrentSourcePos = 0;
    std::uint32_t FCurrentRow = 0;
    std::uint32_t FCurrentCol = 0;
    rtl::AnsiString FCurrentFile;

    // The call-stack item at an index; nullptr outside the stack.
    TPSVariant* StackEntry(std::int64_t index) const noexcept;

private:
    void ForgetCurrentPoint() noexcept;
};

enum TDebugMode : std::uint8_t { dmRun = 0, dmStepOver = 1, dmStepInto = 2, dmPaused = 3 };

class TPSDebugExec;
// Called repeatedly while the executor is paused.
using TOnIdleCall = std::function<void(TPSDebugExec* Sender)>;
// Called whenever execution reaches a recorded source point.
using TOnSourceLine = std::function<void(TPSDebugExec* Sender, const rtl::AnsiString& Name, std::uint32_t Position,
                                         std::uint32_t Row, std::uint32_t Col)>;

class TPSDebugExec : public TPSCustomDebugExec {
public:
    TPSDebugExec() = default;

    bool LoadData(std::string_view s) override;
    void ResetDebugData() override;
    // Continue freely.
    void Run() noexcept { FDebugMode = dmRun; }
    // Stop at the next source point in any procedure.
    void StepInto() noexcept { FDebugMode = dmStepInto; }
    // Stop at the next source point of the current activation or of an outer one.
    void StepOver() noexcept;
    // Stops before the next instruction; the status does not change (the script waits inside
    // the per-instruction hook, so it stays isRunning).
    void Pause() override;
    void Stop() override;

    TDebugMode DebugMode() const noexcept { return FDebugMode; }
    const TOnSourceLine& OnSourceLine() const noexcept { return FOnSourceLine; }
    void SetOnSourceLine(TOnSourceLine event) { FOnSourceLine = std::move(event); }
    const TOnIdleCall& OnIdleCall() const noexcept { return FOnIdleCall; }
    void SetOnIdleCall(TOnIdleCall event) { FOnIdleCall = std::move(event); }
    bool DebugEnabled() const noexcept { return FDebugEnabled; }
    void SetDebugEnabled(bool value) noexcept { FDebugEnabled = value; }

    // Whether the run about to start needs the per-instruction hook.
    bool HasRunLineHook() const override;

protected:
    void RunLine() override;

    TDebugMode FDebugMode = dmRun;
    const TPSProcRec* FStepOverProc = nullptr;
    std::int32_t FStepOverStackBase = -1;
    TOnIdleCall FOnIdleCall;
    TOnSourceLine FOnSourceLine;
    bool FDebugEnabled = true;

private:
    void SourceLineStep();
    // Whether the current point belongs to the activation stepped over or to an outer one.
    bool StepOverDone() const;
};

}  // namespace ps
