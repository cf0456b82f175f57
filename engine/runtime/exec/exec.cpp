// TPSExec lifecycle: creation, destruction, Clear, Cleanup, Stop, Pause and host resources.
#include "engine/runtime/exec/exec.h"

#include <algorithm>

#include "engine/runtime/builtins/builtins.h"
#include "engine/runtime/values/values.h"

namespace ps {

TPSExec::TPSExec() {
    // The return-address, variant and variant-array types belong to the executor itself, not to a
    // loaded image, so they outlive Clear.
    FReturnAddressType = std::make_unique<TPSTypeRec>(this, tcReturnAddress);
    FReturnAddressType->CalcSize();
    FVariantType = std::make_unique<TPSTypeRec>(this, tcVariant);
    FVariantType->CalcSize();
    // This is an array of the variant type, so FVariantType must exist first.
    FVariantArrayType = std::make_unique<TPSTypeRec_Array>(this, FVariantType.get());
    FVariantArrayType->CalcSize();
    // Only the call stack gets this default. The other stacks keep the stack's own maximum until
    // SetStackLimit.
    FStack.SetMaxCapacity(DefaultCallStackLimit);
    RegisterStandardLibrary(*this);
    RegisterInterfaceLibrary(*this);
}

TPSExec::~TPSExec() {
    // Clear is virtual; here it runs as this class's own, which is what destruction needs.
    TPSExec::Clear();
    ExObject = nullptr;
    ClearspecialProcImports();
    // Each registration's FreeProc runs before the list that owns the registrations is cleared.
    for (auto& reg : FRegProcs)
        if (reg->FreeProc) reg->FreeProc(this, reg.get());
    FRegProcs.clear();
    FAttributeTypes.clear();
}

void TPSExec::CreateDecodedCode(TPSInternalProcRec& proc) {
    proc.FDecoded = std::make_unique<DecodedCode>(proc.Length());
}

void TPSExec::FreeExceptionHandlers() noexcept { FExceptionStack.clear(); }

void TPSExec::ReleaseResources() {
    // A release procedure may add or delete resources; it works on a list of its own.
    std::vector<TPSResource> resources;
    resources.swap(FResources);
    // Resources added while these run stay in FResources and are not released here.
    for (const TPSResource& resource : resources)
        if (resource.Proc) resource.Proc(this, resource.P);
}

void TPSExec::ClearLoadedTables() noexcept {
    FExportedVars.clear();
    FProcs.clear();
    FGlobalVars.Clear();
    FStack.Clear();
    FTempVars.Clear();
    // Attribute values may be of any type, the type itself included: they go while every
    // type record is still whole.
    for (auto& type : FTypes) type->Attributes().Clear();
    FTypes.clear();
    // FPointerType points into FTypes, so it must not outlive them.
    FPointerType = nullptr;
}

void TPSExec::Clear() {
    // Handlers go first, then resources, while the loaded tables still exist for the release
    // procedures, and then the tables.
    FreeExceptionHandlers();
    ReleaseResources();
    ClearLoadedTables();
    SetCurrentProc(nullptr);
    FCurrentPosition = 0;
    FMainProc = 0xFFFFFFFFu;
    FStatus = isNotLoaded;
    FCurrStackBase = -1;
}

void TPSExec::ResetGlobalVars() noexcept {
    for (std::uint32_t i = 0; i < FGlobalVars.Count(); ++i) {
        TPSVariant* item = FGlobalVars.Items(i);
        // Each global is finalized and then initialized again in place, which returns it to its
        // first value without rebuilding FGlobalVars.
        if (ValueNeedsFinalization(item->FType->FBaseType)) FinalizeValue(item->Data(), item->FType);
        InitializeValue(item->Data(), item->FType);
    }
}

void TPSExec::Cleanup() {
    // This works only between runs: a running or paused script keeps its stacks.
    if (FStatus != isLoaded) return;
    FStack.Clear();
    FTempVars.Clear();
    ResetGlobalVars();
}

void TPSExec::Stop() {
    if (FStatus == isRunning) {
        // The run loop reads the status after each instruction, so a running script ends after the
        // current one.
        FStatus = isLoaded;
    } else if (FStatus == isPaused) {
        FStatus = isLoaded;
        // A paused run will not resume, so its frames and temporaries go now.
        FStack.Clear();
        FTempVars.Clear();
    }
}

void TPSExec::Pause() {
    if (FStatus == isRunning) FStatus = isPaused;
}

void TPSExec::RunLine() {
    if (FOnRunLine) FOnRunLine(this);
}

void TPSExec::SetStackLimit(std::uint32_t bytes) noexcept {
    // The same byte limit applies to all three stacks.
    FGlobalVars.SetMaxCapacity(bytes);
    FTempVars.SetMaxCapacity(bytes);
    FStack.SetMaxCapacity(bytes);
}

// ---------------------------------------------------------------------------------------------
// Resources

void TPSExec::AddResource(TPSResourceFreeProc Proc, void* P) { FResources.push_back({Proc, P}); }

void TPSExec::DeleteResource(void* P) {
    // Only the first entry with this P is removed, and its release procedure is not called.
    auto it = std::find_if(FResources.begin(), FResources.end(), [P](const TPSResource& r) { return r.P == P; });
    if (it != FResources.end()) FResources.erase(it);
}

void* TPSExec::FindProcResource(TPSResourceFreeProc Proc) const noexcept {
    // The newest resource is searched first.
    for (auto it = FResources.rbegin(); it != FResources.rend(); ++it)
        if (it->Proc == Proc) return it->P;
    return nullptr;
}

void* TPSExec::FindProcResource2(TPSResourceFreeProc Proc, std::int32_t& StartAt) const noexcept {
    // A StartAt past the end starts at the newest entry, and a negative one finds nothing. On a
    // find, StartAt moves to the entry below it, so repeated calls list every match. For example,
    // with three entries and StartAt = 10, the search starts at index 2.
    if (StartAt >= static_cast<std::int32_t>(FResources.size())) StartAt = static_cast<std::int32_t>(FResources.size()) - 1;
    for (std::int32_t i = StartAt; i >= 0; --i) {
        if (FResources[static_cast<std::size_t>(i)].Proc == Proc) {
            StartAt = i - 1;
            return FResources[static_cast<std::size_t>(i)].P;
        }
    }
    StartAt = -1;
    return nullptr;
}

bool TPSExec::IsValidResource(TPSResourceFreeProc Proc, void* P) const noexcept {
    // The first entry holding P decides, and the result is true only when its release procedure is
    // Proc.
    for (const TPSResource& r : FResources)
        if (r.P == P) return r.Proc == Proc;
    return false;
}

}  // namespace ps
