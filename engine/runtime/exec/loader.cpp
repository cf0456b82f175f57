// LoadData: turns an image into the executor's runtime tables (types, procedures, global
// variables, exported variables) and binds every imported procedure to a registered handler.
#include <cstring>
#include <new>

#include "engine/common/byte_io.h"
#include "engine/common/names.h"
#include "engine/runtime/exec/exec.h"
#include "engine/runtime/values/constant_values.h"

namespace ps {

// Reads one image into an executor. Every check reports its error through the executor's
// error routine and makes the load fail.
class ImageLoader {
public:
    // r_ reads the image sequentially, while image_ keeps the whole image because LoadScriptProc
    // copies bytecode from absolute offsets.
    ImageLoader(TPSExec& exec, std::string_view image) : exec_(exec), image_(image), r_(image) {}

    bool Load();

private:
    // Reports the error and returns false, so that checks read `return Fail(code);`.
    bool Fail(TPSError code, const rtl::AnsiString& param = {}) {
        exec_.CMD_Err2(code, param);
        return false;
    }

    bool ReadHeader();
    bool LoadTypes();
    bool LoadType();
    bool LoadTypeData(TPSTypeRec& type);
    bool LoadRecordFields(TPSTypeRec_Record& rec);
    bool LoadShortName(rtl::AnsiString& name);
    bool LoadProcs();
    bool LoadProc();
    bool LoadImport(TPSExternalProcRec& proc, std::uint8_t flags);
    bool LoadScriptProc(TPSInternalProcRec& proc, std::uint8_t flags);
    bool LoadExportText(rtl::AnsiString& text);
    bool LoadAttributes(TPSRuntimeAttributes& attributes);
    bool LoadAttribute(TPSRuntimeAttributes& attributes);
    bool LoadVars();

    TPSExec& exec_;
    std::string_view image_;
    ByteReader r_;
    // Filled by ReadHeader. Its counts bound the type, procedure and variable loops.
    ImageHeader header_;
};

bool ImageLoader::Load() {
    if (!ReadHeader()) return Fail(erInvalidHeader);
    try {
        // Types load first because procedures, attributes and variables refer to type numbers. A
        // bad_alloc from any stage becomes erOutOfMemory. On a false return, LoadData clears the
        // executor.
        if (!LoadTypes() || !LoadProcs() || !LoadVars()) return false;
    } catch (const std::bad_alloc&) {
        return Fail(erOutOfMemory);
    }
    // NoneIndex means no main procedure. Any other number must name a loaded procedure, e.g.
    // MainProcNo 5 with 3 procedures fails with erNoMainProc.
    if (header_.MainProcNo >= exec_.FProcs.size() && header_.MainProcNo != NoneIndex) return Fail(erNoMainProc);
    exec_.FMainProc = header_.MainProcNo;
    // Cached once all types exist. It is null when the image has no tcPointer type.
    exec_.FPointerType = exec_.FindType2(tcPointer);
    exec_.FStatus = isLoaded;
    return true;
}

bool ImageLoader::ReadHeader() {
    // Layout: the magic, five uint32 fields (version, type, procedure and variable counts, main
    // procedure number), then four skipped bytes. A short read or an unaccepted version returns
    // false, and Load reports erInvalidHeader.
    const auto magic = r_.readBytes(ImageMagic.size());
    if (!magic || *magic != ImageMagic) return false;
    const auto version = r_.readU32();
    const auto typeCount = r_.readU32();
    const auto procCount = r_.readU32();
    const auto varCount = r_.readU32();
    const auto mainProcNo = r_.readU32();
    if (!version || !typeCount || !procCount || !varCount || !mainProcNo || !r_.skip(4)) return false;
    if (!IsAcceptedImageVersion(*version)) return false;
    header_.Version = *version;
    header_.TypeCount = *typeCount;
    header_.ProcCount = *procCount;
    header_.VarCount = *varCount;
    header_.MainProcNo = *mainProcNo;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Types

bool ImageLoader::LoadTypes() {
    for (std::uint32_t i = 0; i < header_.TypeCount; ++i)
        if (!LoadType()) return false;
    return true;
}

namespace {

std::unique_ptr<TPSTypeRec> NewTypeRecord(TPSExec* owner, std::uint8_t code) {
    switch (code) {
        case tcRecord: return std::make_unique<TPSTypeRec_Record>(owner);
        case tcArray: return std::make_unique<TPSTypeRec_Array>(owner);
        case tcStaticArray: return std::make_unique<TPSTypeRec_StaticArray>(owner);
        case tcSet: return std::make_unique<TPSTypeRec_Set>(owner);
        case tcProcPtr: return std::make_unique<TPSTypeRec_ProcPtr>(owner);
        case tcClass: return std::make_unique<TPSTypeRec_Class>(owner);
        case tcInterface: return std::make_unique<TPSTypeRec_Interface>(owner);
        default: return std::make_unique<TPSTypeRec>(owner, code);
    }
}

}  // namespace

bool ImageLoader::LoadType() {
    const auto codeByte = r_.readU8();
    if (!codeByte) return Fail(erUnexpectedEof);
    // The low bits give the base type. A separate flag bit says an export name follows the type
    // data.
    const std::uint8_t code = *codeByte & BaseTypeMask;
    const bool exported = (*codeByte & tcExportNameFlag) != 0;
    if (!IsValidImageTypeCode(code)) return Fail(erInvalidType);

    // The record is filled before it is appended. While its data is read, FTypes holds only
    // earlier types, so element and field numbers can point only backwards.
    std::unique_ptr<TPSTypeRec> owned = NewTypeRecord(&exec_, code);
    TPSTypeRec& type = *owned;
    if (!LoadTypeData(type)) return false;
    // `type` stays valid after the move, because the vector holds unique_ptrs and the object
    // itself does not move.
    exec_.FTypes.push_back(std::move(owned));

    if (exported) {
        const auto length = r_.readU32();
        if (!length) return Fail(erUnexpectedEof);
        if (*length > MaxExportNameLength) return Fail(erInvalidType);
        const auto name = r_.readBytes(*length);
        if (!name) return Fail(erUnexpectedEof);
        type.SetExportName(rtl::AnsiString(*name));
    }
    // The size is computed after the export name. Every referenced type is earlier in FTypes and
    // so already has its size.
    type.CalcSize();
    // A value this large could never be held; such a type would fail at its first use.
    if (type.FRealSize == TPSTypeRec::SizeTooLarge) return Fail(erOutOfMemory);
    // Only image versions for which TypeEntriesCarryAttributes holds have an attribute block after
    // each type.
    if (TypeEntriesCarryAttributes(header_.Version)) return LoadAttributes(type.Attributes());
    return true;
}

bool ImageLoader::LoadTypeData(TPSTypeRec& type) {
    // This is the number of types loaded before this one. For the third type (loaded = 2), element
    // 0 or 1 is accepted, and element 2 fails with ErTypeMismatch.
    const std::size_t loaded = exec_.FTypes.size();
    switch (type.FBaseType) {
        case tcRecord:
            return LoadRecordFields(static_cast<TPSTypeRec_Record&>(type));
        case tcArray: {
            const auto element = r_.readU32();
            if (!element) return Fail(erUnexpectedEof);
            if (*element >= loaded) return Fail(ErTypeMismatch);
            static_cast<TPSTypeRec_Array&>(type).FArrayType = exec_.FTypes[*element].get();
            return true;
        }
        case tcProcPtr:
            return LoadShortName(static_cast<TPSTypeRec_ProcPtr&>(type).FParamInfo);
        case tcClass:
            return LoadShortName(static_cast<TPSTypeRec_Class&>(type).FCN);
        case tcStaticArray: {
            auto& arr = static_cast<TPSTypeRec_StaticArray&>(type);
            const auto element = r_.readU32();
            if (!element) return Fail(erUnexpectedEof);
            if (*element >= loaded) return Fail(ErTypeMismatch);
            const auto count = r_.readU32();
            // A count of 0 passes. A count at or above StaticArrayCountLimit is reported as
            // erUnexpectedEof, the same as a short read.
            if (!count || *count >= StaticArrayCountLimit) return Fail(erUnexpectedEof);
            const auto start = r_.readU32();
            if (!start) return Fail(erUnexpectedEof);
            arr.FArrayType = exec_.FTypes[*element].get();
            arr.FSize = *count;
            // The uint32 start is reinterpreted as signed, so 0xFFFFFFFF becomes -1.
            arr.FStartOffset = static_cast<std::int32_t>(*start);
            return true;
        }
        case tcSet: {
            const auto bits = r_.readU32();
            if (!bits) return Fail(erUnexpectedEof);
            if (*bits > MaxSetBits) return Fail(ErTypeMismatch);
            static_cast<TPSTypeRec_Set&>(type).FBitSize = *bits;
            return true;
        }
        case tcInterface: {
            const auto guid = r_.readBytes(GuidSize);
            if (!guid) return Fail(erUnexpectedEof);
            // GuidSize raw bytes are copied into FGuid with no conversion.
            std::memcpy(&static_cast<TPSTypeRec_Interface&>(type).FGuid, guid->data(), GuidSize);
            return true;
        }
        default:
            // Other base types carry no data after the type code.
            return true;
    }
}

bool ImageLoader::LoadRecordFields(TPSTypeRec_Record& rec) {
    const auto count = r_.readU32();
    // A record needs at least one field. Zero fields is reported as erUnexpectedEof.
    if (!count || *count == 0) return Fail(erUnexpectedEof);
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto field = r_.readU32();
        if (!field) return Fail(erUnexpectedEof);
        // FTypes.size() counts only earlier types here, so a record cannot list itself as a field.
        if (*field >= exec_.FTypes.size()) return Fail(ErOutOfRange);
        rec.FFieldTypes.push_back(exec_.FTypes[*field].get());
    }
    return true;
}

// A uint32 length of at most 255, then the bytes (procedural type info, class names).
bool ImageLoader::LoadShortName(rtl::AnsiString& name) {
    const auto length = r_.readU32();
    // A length over MaxShortNameLength is reported as erUnexpectedEof, the same as a short read.
    if (!length || *length > MaxShortNameLength) return Fail(erUnexpectedEof);
    const auto bytes = r_.readBytes(*length);
    if (!bytes) return Fail(erUnexpectedEof);
    name = rtl::AnsiString(*bytes);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Attributes

bool ImageLoader::LoadAttributes(TPSRuntimeAttributes& attributes) {
    const auto count = r_.readU32();
    // A count of 0 is allowed and adds nothing.
    if (!count) return Fail(ErOutOfRange);
    for (std::uint32_t i = 0; i < *count; ++i)
        if (!LoadAttribute(attributes)) return false;
    return true;
}

bool ImageLoader::LoadAttribute(TPSRuntimeAttributes& attributes) {
    const auto nameLength = r_.readU32();
    if (!nameLength) return Fail(ErOutOfRange);
    const auto name = r_.readBytes(*nameLength);
    if (!name) return Fail(ErOutOfRange);
    // The attribute is added to the list before its values are read.
    TPSRuntimeAttribute* attribute = attributes.Add();
    attribute->FAttribType = rtl::AnsiString(*name);
    // The name is hashed as stored, not upper-cased, while registered attribute types keep
    // upper-cased names. A use procedure therefore runs only when the image carries the name in
    // upper case.
    attribute->FAttribTypeHash = NameHash(*name);

    const auto valueCount = r_.readU32();
    if (!valueCount) return Fail(ErOutOfRange);
    for (std::uint32_t i = 0; i < *valueCount; ++i) {
        const auto typeNo = r_.readU32();
        if (!typeNo || *typeNo >= exec_.FTypes.size()) return Fail(ErOutOfRange);
        TPSTypeRec* type = exec_.FTypes[*typeNo].get();
        // Only types with a constant encoding may carry values. Each value is decoded straight
        // into the new cell's storage.
        if (!HasConstantEncoding(type)) return Fail(erInvalidType);
        TPSVariant* cell = attribute->AddValue(type);
        switch (ReadConstantValue(r_, cell->Data(), type)) {
            case ConstantRead::Ok: break;
            case ConstantRead::Short: return Fail(ErOutOfRange);
            case ConstantRead::Invalid: return Fail(erInvalidType);
        }
    }

    // Every matching registered type is called, newest first. A use procedure returning false ends
    // the load with no Fail call here, so no error code is reported at this point.
    for (std::size_t i = exec_.FAttributeTypes.size(); i-- > 0;) {
        const runtime::TPSAttributeType& use = *exec_.FAttributeTypes[i];
        if (use.FTypeNameHash != attribute->FAttribTypeHash || use.FTypeName != attribute->FAttribType) continue;
        if (use.FUseProc && !use.FUseProc(&exec_, attribute->FAttribType, attribute)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Procedures

bool ImageLoader::LoadProcs() {
    for (std::uint32_t i = 0; i < header_.ProcCount; ++i)
        if (!LoadProc()) return false;
    return true;
}

bool ImageLoader::LoadProc() {
    const auto flags = r_.readU8();
    if (!flags) return Fail(erUnexpectedEof);
    std::unique_ptr<TPSProcRec> proc;
    // A flag bit chooses imported or script. In both cases the attribute block, when flagged,
    // follows the procedure data.
    if (*flags & ProcFlagImported) {
        auto imported = std::make_unique<TPSExternalProcRec>(&exec_);
        if (!LoadImport(*imported, *flags)) return false;
        proc = std::move(imported);
    } else {
        auto script = std::make_unique<TPSInternalProcRec>(&exec_);
        if (!LoadScriptProc(*script, *flags)) return false;
        proc = std::move(script);
    }
    if ((*flags & ProcFlagAttributes) && !LoadAttributes(proc->FAttributes)) return false;
    // Appended only after its data and attributes have loaded, so a procedure's number is its
    // position in the image.
    exec_.FProcs.push_back(std::move(proc));
    return true;
}

bool ImageLoader::LoadImport(TPSExternalProcRec& proc, std::uint8_t flags) {
    const auto name = r_.readShortText();
    if (!name) return Fail(erUnexpectedEof);
    // The import name is kept exactly as read, not upper-cased.
    proc.FName = rtl::AnsiString(*name);
    if (flags & ProcFlagExportInfo) {
        const auto decl = r_.readLongText();
        if (!decl) return Fail(erUnexpectedEof);
        proc.FDecl = rtl::AnsiString(*decl);
    }
    // Binding happens during the load, so host procedures and special handlers must be registered
    // before LoadData. The error parameter is the name, or the declaration when the name is empty.
    if (!exec_.ResolveImport(proc.FName, &proc))
        return Fail(erCannotImport, proc.FName.empty() ? proc.FDecl : proc.FName);
    return true;
}

bool ImageLoader::LoadScriptProc(TPSInternalProcRec& proc, std::uint8_t flags) {
    const auto offset = r_.readU32();
    const auto length = r_.readU32();
    if (!offset || !length) return Fail(erUnexpectedEof);
    // The bytecode sits elsewhere in the image, at an absolute offset. The sum is taken in 64 bits
    // so it cannot wrap: offset 0xFFFFFFF0 with length 0x20 exceeds 2^32 and still fails.
    // Zero-length bodies are rejected.
    if (*offset >= image_.size() || std::uint64_t{*offset} + *length > image_.size() || *length == 0)
        return Fail(erUnexpectedEof);
    proc.FData = std::make_unique_for_overwrite<std::uint8_t[]>(*length);  // the copy fills it
    // The procedure owns its own copy of the code, so it does not depend on the image buffer after
    // loading.
    std::memcpy(proc.FData.get(), image_.data() + *offset, *length);
    proc.FLength = *length;
    if (flags & ProcFlagExportInfo) {
        if (!LoadExportText(proc.FExportName) || !LoadExportText(proc.FExportDecl)) return false;
        // Only the name is hashed. GetProc compares this hash with the hash of its upper-cased
        // lookup name.
        proc.FExportNameHash = NameHash(proc.FExportName.view());
    }
    return true;
}

bool ImageLoader::LoadExportText(rtl::AnsiString& text) {
    const auto length = r_.readU32();
    if (!length || *length > MaxExportNameLength) return Fail(erUnexpectedEof);
    const auto bytes = r_.readBytes(*length);
    if (!bytes) return Fail(erUnexpectedEof);
    text = rtl::AnsiString(*bytes);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Variables

bool ImageLoader::LoadVars() {
    for (std::uint32_t i = 0; i < header_.VarCount; ++i) {
        const auto typeNo = r_.readU32();
        const auto flags = r_.readU8();
        if (!typeNo || !flags) return Fail(erUnexpectedEof);
        // All types are loaded by now, so the header count equals FTypes.size().
        if (*typeNo >= header_.TypeCount) return Fail(erInvalidType);
        // A global slot is created for every variable. Exported ones are also recorded in
        // FExportedVars.
        exec_.FGlobalVars.PushType(exec_.FTypes[*typeNo].get());
        if (*flags & VarFlagExported) {
            const auto name = r_.readLongText();
            if (!name) return Fail(erUnexpectedEof);
            TPSExportedVar var;
            try {
                var.FName = rtl::AnsiString(*name);
                var.FNameHash = NameHash(*name);
                // Taken after PushType, so this is the count including the new variable, e.g. the
                // first global gets 1.
                var.FVarNo = exec_.FGlobalVars.Count();
                exec_.FExportedVars.push_back(std::move(var));
            } catch (...) {
                return Fail(erInvalidType);
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

bool TPSExec::LoadData(std::string_view s) {
    // Clearing first drops tables from any earlier image. Clearing again on failure leaves the
    // executor empty rather than half-loaded.
    Clear();
    ImageLoader loader(*this, s);
    if (loader.Load()) return true;
    Clear();
    return false;
}

bool TPSExec::ResolveImport(const rtl::AnsiString& name, TPSExternalProcRec* proc) {
    // A named import binds only to a registered host procedure. There is no fallback to special
    // handlers when the name is absent.
    if (!name.empty()) {
        const std::uint32_t hash = NameHash(name.view());
        // Newest registration first, so registering the same name again takes precedence.
        for (std::size_t i = FRegProcs.size(); i-- > 0;) {
            const TProcRec& reg = *FRegProcs[i];
            if (reg.Hash != hash || reg.Name != name) continue;
            proc->FProcPtr = reg.ProcPtr;
            proc->FExt1 = reg.Ext1;
            proc->FExt2 = reg.Ext2;
            return true;
        }
        return false;
    }
    const std::string_view decl = proc->FDecl.view();
    // Without a ':', the whole declaration is the prefix. For example, "abc:xyz" gives "abc".
    const std::string_view prefix = decl.substr(0, decl.find(':'));
    const std::uint32_t prefixHash = NameHash(prefix);
    // Handlers are tried newest first. One with an empty name accepts any prefix. The first
    // handler that returns true binds the import, and a false return moves on to the next handler.
    for (std::size_t i = FSpecialProcList.size(); i-- > 0;) {
        const TSpecialProc& special = FSpecialProcList[i];
        const bool qualifies =
            special.Name.empty() || (special.namehash == prefixHash && special.Name.view() == prefix);
        if (qualifies && special.P && special.P(this, proc, special.tag)) return true;
    }
    return false;
}

}  // namespace ps
