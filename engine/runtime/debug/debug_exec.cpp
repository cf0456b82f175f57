// The debugging executors: debug data, position translation, variable cells for watches, the
// debug modes and the decision taken before each instruction.
#include "engine/runtime/debug/debug_exec.h"

#include "engine/common/names.h"
#include "engine/runtime/values/value_layout.h"
#include "platform/exceptions.h"

namespace ps {

// ---------------------------------------------------------------------------------------------
// TPSCustomDebugExec

TPSCustomDebugExec::~TPSCustomDebugExec() { TPSCustomDebugExec::Clear(); }

// ResetDebugData is virtual, so on a TPSDebugExec this also puts the mode back to dmRun; the base
// executor is cleared first.
void TPSCustomDebugExec::Clear() {
    TPSExec::Clear();
    ResetDebugData();
}

void TPSCustomDebugExec::ResetDebugData() {
    // FLastProc is nulled together with FCurrentDebugProc. If it kept its old value,
    // TrackCurrentProc would skip the lookup for the same procedure after new data was loaded and
    // go on reporting no debug data.
    FLastProc = nullptr;
    FCurrentDebugProc = nullptr;
    FProcNames.Clear();
    FGlobalVarNames.Clear();
    ForgetCurrentPoint();
    FDebugDataForProcs.clear();
}

void TPSCustomDebugExec::ForgetCurrentPoint() noexcept {
    FCurrentSourcePos = 0;
    FCurrentRow = 0;
    FCurrentCol = 0;
    FCurrentFile = rtl::AnsiString();
}

void TPSCustomDebugExec::LoadDebugData(std::string_view Data) {
    ResetDebugData();
    // With no bytecode loaded, no procedure numbers can be mapped to records, so the tables stay
    // empty.
    if (FStatus == isNotLoaded) return;
    DebugDataTarget target{FProcNames, FGlobalVarNames, FDebugDataForProcs,
                           [this](std::uint32_t procNo) { return GetProcNo(procNo); }};
    // Only an unknown record kind discards everything. Truncated or Stopped data keeps the records
    // read before the damage.
    if (ReadDebugData(Data, target) == DebugDataOutcome::UnknownKind) ResetDebugData();
}

// For example, with positions at offsets 4, 12 and 30, Position 20 yields the entry at 12 and
// Position 30 the entry at 30. Position 2 yields an all-zero point, yet the call still returns
// true.
bool TPSCustomDebugExec::TranslatePositionEx(std::uint32_t Proc, std::uint32_t Position, std::uint32_t& Pos,
                                             std::uint32_t& Row, std::uint32_t& Col, rtl::AnsiString& Fn) const {
    const TPSProcRec* proc = GetProcNo(Proc);
    const TPSProcDebugInfo* info = proc ? FindProcDebugInfo(FDebugDataForProcs, proc) : nullptr;
    if (!info) return false;
    const TPositionData point = SourcePointAt(info->Positions, Position);
    Pos = point.SourcePosition;
    Row = point.Row;
    Col = point.Col;
    Fn = point.FileName;
    return true;
}

std::uint32_t TPSCustomDebugExec::TranslatePosition(std::uint32_t Proc, std::uint32_t Position) const {
    std::uint32_t pos = 0;
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    rtl::AnsiString fn;
    // A result of 0 means either that the procedure has no debug data or that the offset lies
    // before its first point.
    return TranslatePositionEx(Proc, Position, pos, row, col, fn) ? pos : 0;
}

TPSVariant* TPSCustomDebugExec::StackEntry(std::int64_t index) const noexcept {
    // GetProcParam can produce a negative index when the frame base is small. Indices beyond 32
    // bits cannot be passed to FStack.Items.
    if (index < 0 || index > 0xFFFFFFFFll) return nullptr;
    return FStack.Items(static_cast<std::uint32_t>(index));
}

TPSVariant* TPSCustomDebugExec::GetGlobalVar(std::uint32_t I) const noexcept { return FGlobalVars.Items(I); }

TPSVariant* TPSCustomDebugExec::GetProcParam(std::uint32_t I) const noexcept {
    // Parameters count downwards from the base: with base 10, I=0 is item 9 (Result for a
    // function) and I=2 is item 7.
    return StackEntry(std::int64_t{FCurrStackBase} - I - 1);
}

TPSVariant* TPSCustomDebugExec::GetProcVar(std::uint32_t I) const noexcept {
    // Locals count upwards from the base: with base 10, I=0 is item 11. The base item itself holds
    // the return address.
    return StackEntry(std::int64_t{FCurrStackBase} + I + 1);
}

const TPSStringList* TPSCustomDebugExec::CurrentProcVars() const noexcept {
    return FCurrentDebugProc ? &FCurrentDebugProc->VarNames : nullptr;
}

const TPSStringList* TPSCustomDebugExec::CurrentProcParams() const noexcept {
    return FCurrentDebugProc ? &FCurrentDebugProc->ParamNames : nullptr;
}

TPSVariant* TPSCustomDebugExec::FindVisibleVar(std::string_view Name) const {
    const rtl::AnsiString wanted = UpperName(Name);
    // The cell of the first listed name that matches, or nullptr.
    auto search = [&wanted](const TPSStringList* names, auto cellOf) -> TPSVariant* {
        if (!names) return nullptr;
        for (std::uint32_t i = 0; i < names->Count(); ++i) {
            if (UpperName(names->GetItem(i).view()) == wanted) return cellOf(i);
        }
        return nullptr;
    };
    // The search order makes a local hide a parameter or a global with the same name.
    if (TPSVariant* local = search(CurrentProcVars(), [this](std::uint32_t i) { return GetProcVar(i); })) return local;
    if (TPSVariant* param = search(CurrentProcParams(), [this](std::uint32_t i) { return GetProcParam(i); }))
        return param;
    return search(&FGlobalVarNames, [this](std::uint32_t i) { return GetGlobalVar(i); });
}

bool TPSCustomDebugExec::TrackCurrentProc() noexcept {
    // The linear search runs only when the running procedure changes, not on every instruction.
    if (FCurrProc != FLastProc) {
        FLastProc = FCurrProc;
        FCurrentDebugProc = FindProcDebugInfo(FDebugDataForProcs, FCurrProc);
    }
    return FCurrentDebugProc != nullptr;
}

bool TPSCustomDebugExec::ReachSourcePoint() {
    if (!TrackCurrentProc()) {
        ForgetCurrentPoint();
        return false;
    }
    // Only an exact offset counts. Instructions between recorded points leave the current point at
    // the last one reached.
    const TPositionData* point = FindExactPosition(FCurrentDebugProc->Positions, FCurrentPosition);
    if (!point) return false;
    FCurrentSourcePos = point->SourcePosition;
    FCurrentRow = point->Row;
    FCurrentCol = point->Col;
    FCurrentFile = point->FileName;
    return true;
}

// ---------------------------------------------------------------------------------------------
// TPSDebugExec

bool TPSDebugExec::LoadData(std::string_view s) {
    const bool loaded = TPSCustomDebugExec::LoadData(s);
    // A step or pause requested for an earlier script does not carry over into the new one.
    FDebugMode = dmRun;
    return loaded;
}

void TPSDebugExec::ResetDebugData() {
    TPSCustomDebugExec::ResetDebugData();
    FDebugMode = dmRun;
}

void TPSDebugExec::StepOver() noexcept {
    // The activation is identified by the procedure together with its frame base, so a recursive
    // call of the same procedure is a different activation.
    FStepOverProc = FCurrProc;
    FStepOverStackBase = FCurrStackBase;
    FDebugMode = dmStepOver;
}

void TPSDebugExec::Pause() { FDebugMode = dmPaused; }

void TPSDebugExec::Stop() {
    // The mode is reset before stopping, so that a Stop called from the idle callback ends the
    // paused wait in RunLine.
    FDebugMode = dmRun;
    TPSCustomDebugExec::Stop();
}

bool TPSDebugExec::HasRunLineHook() const {
    if (TPSCustomDebugExec::HasRunLineHook()) return true;
    if (!FDebugEnabled) return false;
    return FOnSourceLine || FOnIdleCall || FDebugMode != dmRun;
}

void TPSDebugExec::RunLine() {
    TPSCustomDebugExec::RunLine();
    if (!FDebugEnabled) return;
    if (ReachSourcePoint()) SourceLineStep();
    while (FDebugMode == dmPaused && FOnIdleCall) FOnIdleCall(this);
}

void TPSDebugExec::SourceLineStep() {
    if (FDebugMode == dmStepInto) {
        FDebugMode = dmPaused;
    } else if (FDebugMode == dmStepOver && StepOverDone()) {
        FDebugMode = dmPaused;
    }
    // The event runs after the mode change, so a handler already sees dmPaused when a step has
    // just finished.
    if (FOnSourceLine) FOnSourceLine(this, FCurrentFile, FCurrentSourcePos, FCurrentRow, FCurrentCol);
}

bool TPSDebugExec::StepOverDone() const {
    if (FCurrProc == FStepOverProc && FCurrStackBase == FStepOverStackBase) return true;
    // Walk the frame chain outwards from the current frame: reaching the stepped frame's
    // depth means it has returned; meeting the stepped activation as a caller means the
    // current point lies inside a call made from the stepped line.
    std::int32_t base = FCurrStackBase;
    for (;;) {
        // For example, with the stepped base at 20, a current base of 12 or 20 means the stepped
        // activation has returned. With a current base of 35 whose saved caller is the stepped
        // procedure at base 20, the loop returns false because execution is inside a call.
        if (FStepOverStackBase >= base) return true;
        const TPSVariant* entry = StackEntry(base);
        if (!entry || entry->FType != FReturnAddressType.get())
            throw rtl::Exception("Expected return address at stack base");
        const ReturnAddressValue caller = LoadReturnAddress(entry->Data());
        if (caller.CurrProc == FStepOverProc && caller.StackBase == FStepOverStackBase) return false;
        // Saved frame bases always lie below the frame that saved them; anything else is a
        // broken chain that would never end.
        if (caller.StackBase >= base) throw rtl::Exception("Expected return address at stack base");
        base = caller.StackBase;
    }
}

}  // namespace ps
