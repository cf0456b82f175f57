// What the host registers with an executor before loading (host procedures, special-import
// handlers, attribute types), and the name lookups into the loaded tables.
#include "engine/common/names.h"
#include "engine/runtime/builtins/builtins.h"
#include "engine/runtime/exec/exec.h"

namespace ps {

// Stores the upper-cased name and its hash. ResolveImport compares the hash first and then the
// name against each imported procedure's name. Records are held by unique_ptr, so the returned
// pointer stays valid while FRegProcs grows, until ClearFunctionList destroys the record.
TProcRec* TPSExec::RegisterFunctionName(std::string_view Name, TPSProcPtr ProcPtr, void* Ext1, void* Ext2) {
    auto reg = std::make_unique<TProcRec>();
    reg->Name = UpperName(Name);
    reg->Hash = NameHash(reg->Name.view());
    reg->ProcPtr = ProcPtr;
    reg->Ext1 = Ext1;
    reg->Ext2 = Ext2;
    FRegProcs.push_back(std::move(reg));
    return FRegProcs.back().get();
}

// Unlike function names, the special-import name is stored as given, not upper-cased.
// ResolveImport compares it with the text before the first ':' of an unnamed import's declaration,
// and an entry with an empty name qualifies for every declaration.
void TPSExec::AddSpecialProcImport(std::string_view FName, TPSOnSpecialProcImport P, void* Tag) {
    TSpecialProc entry;
    entry.Name = rtl::AnsiString(FName);
    entry.namehash = NameHash(FName);
    entry.P = P;
    entry.tag = Tag;
    FSpecialProcList.push_back(std::move(entry));
}

void TPSExec::ClearspecialProcImports() { FSpecialProcList.clear(); }

// As with RegisterFunctionName, the returned pointer stays valid as the list grows. LoadAttribute
// calls FUseProc of every registered type whose stored name and hash match an attribute's type
// name, newest first.
runtime::TPSAttributeType* TPSExec::RegisterAttributeType(TPSAttributeUseProc useproc, std::string_view TypeName) {
    auto type = std::make_unique<runtime::TPSAttributeType>();
    type->FTypeName = UpperName(TypeName);
    type->FTypeNameHash = NameHash(type->FTypeName.view());
    type->FUseProc = useproc;
    FAttributeTypes.push_back(std::move(type));
    return FAttributeTypes.back().get();
}

void TPSExec::ClearFunctionList() {
    FAttributeTypes.clear();
    // Each record's FreeProc, when set, runs with the executor and the record while the record is
    // still alive, before clear() destroys it.
    for (auto& reg : FRegProcs)
        if (reg->FreeProc) reg->FreeProc(this, reg.get());
    FRegProcs.clear();
    FInterfaceMethods.Clear();
    // The list is not left empty: the standard library is registered again right after the clear.
    RegisterStandardLibrary(*this);
}

// ---------------------------------------------------------------------------------------------
// Lookups

std::int32_t TPSExec::GetProc(std::string_view Name) const {
    // Scans FProcs from the last entry down, so when two procedures share a name the later index
    // wins. Imported procedures match on FName alone, with no hash check. Script procedures match
    // on export hash, then export name.
    const rtl::AnsiString upper = UpperName(Name);
    const std::uint32_t hash = NameHash(upper.view());
    for (std::size_t i = FProcs.size(); i-- > 0;) {
        const TPSProcRec* proc = FProcs[i].get();
        if (proc->IsExternal()) {
            if (static_cast<const TPSExternalProcRec*>(proc)->FName == upper) return static_cast<std::int32_t>(i);
        } else {
            const auto* internal = static_cast<const TPSInternalProcRec*>(proc);
            if (internal->FExportNameHash == hash && internal->FExportName == upper) return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

TPSProcRec* TPSExec::GetProcNo(std::uint32_t n) const noexcept {
    // An out-of-range number gives nullptr rather than throwing.
    return n < FProcs.size() ? FProcs[n].get() : nullptr;
}

std::int32_t TPSExec::GetType(std::string_view Name) const {
    const rtl::AnsiString upper = UpperName(Name);
    const std::uint32_t hash = NameHash(upper.view());
    // Types without an export name are skipped. The scan runs from the first entry up, so the
    // lowest matching index is returned, unlike GetProc.
    for (std::size_t i = 0; i < FTypes.size(); ++i) {
        const TPSTypeRec* type = FTypes[i].get();
        if (!type->FExportName.empty() && type->FExportNameHash == hash && type->FExportName == upper)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

TPSTypeRec* TPSExec::GetTypeNo(std::uint32_t n) const noexcept {
    return n < FTypes.size() ? FTypes[n].get() : nullptr;
}

TPSTypeRec* TPSExec::FindType(std::uint32_t StartAt, std::uint8_t BaseType, std::uint32_t& l) const noexcept {
    // Linear scan from StartAt. On a match, l receives the index. l is left untouched when nothing
    // matches, so a caller can continue from l + 1 until the result is nullptr.
    for (std::size_t i = StartAt; i < FTypes.size(); ++i) {
        if (FTypes[i]->FBaseType == BaseType) {
            l = static_cast<std::uint32_t>(i);
            return FTypes[i].get();
        }
    }
    return nullptr;
}

TPSTypeRec* TPSExec::FindType2(std::uint8_t BaseType) const noexcept {
    std::uint32_t l = 0;
    // Gives the first type of BaseType. The loader uses it to cache the pointer type.
    return FindType(0, BaseType, l);
}

std::int32_t TPSExec::GetVar(std::string_view Name) const {
    const rtl::AnsiString upper = UpperName(Name);
    const std::uint32_t hash = NameHash(upper.view());
    // Returns a position in FExportedVars, the first entry whose hash and name both match the
    // upper-cased lookup name.
    for (std::size_t i = 0; i < FExportedVars.size(); ++i)
        if (FExportedVars[i].FNameHash == hash && FExportedVars[i].FName == upper) return static_cast<std::int32_t>(i);
    return -1;
}

// Bounds handling is left to FGlobalVars.Items.
TPSVariant* TPSExec::GetVarNo(std::uint32_t n) const noexcept { return FGlobalVars.Items(n); }

TPSVariant* TPSExec::GetVar2(std::string_view Name) const {
    const std::int32_t position = GetVar(Name);
    return position < 0 ? nullptr : GetVarNo(static_cast<std::uint32_t>(position));
}

// 0xFFFFFFFF stands both for a null proc and for one not in the table. The match is by pointer
// identity, not by name.
std::uint32_t TPSExec::ProcNumberOf(const TPSProcRec* proc) const noexcept {
    if (!proc) return 0xFFFFFFFFu;
    for (std::size_t i = 0; i < FProcs.size(); ++i)
        if (FProcs[i].get() == proc) return static_cast<std::uint32_t>(i);
    return 0xFFFFFFFFu;
}

}  // namespace ps
