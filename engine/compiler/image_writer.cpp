// Assembles the image from the compiler's registries after a successful parse: header, type
// table, procedure table, variable table, then the code blocks with their offsets patched in.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/byte_io.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/constant_encoding.h"
#include "engine/compiler/host_classes.h"

namespace ps {

namespace {

std::uint32_t TypeNumber(TPSType* type) {
    TPSType* resolved = ResolveTypeLink(type);
    // A null type or an unresolvable link is written as kNoTypeNo.
    return resolved ? resolved->FinalTypeNo : kNoTypeNo;
}

bool WriteAttributeBlock(ByteWriter& out, const TPSAttributes& attributes) {
    out.writeU32(static_cast<std::uint32_t>(attributes.Count()));
    for (const auto& attribute : attributes.Items) {
        // Per attribute: its type name (empty text when it has none), the value count, then each
        // value's type number and encoded value.
        out.writeLongText(attribute->AType ? attribute->AType->Name.view() : std::string_view{});
        out.writeU32(static_cast<std::uint32_t>(attribute->Values.size()));
        for (const auto& value : attribute->Values) {
            out.writeU32(TypeNumber(value->FType));
            // Stops at the first value that cannot be encoded; the caller turns false into an
            // internal error.
            if (!WriteConstantValue(out, *value)) return false;
        }
    }
    return true;
}

void WriteTypeSpecificData(ByteWriter& out, TPSType& type) {
    // Only the listed base codes write extra data here; any other type writes nothing between its
    // code byte and its name.
    switch (type.BaseType) {
        case tcRecord: {
            auto& record = static_cast<TPSRecordType&>(type);
            out.writeU32(static_cast<std::uint32_t>(record.Fields.size()));
            // Only the field type numbers are written, not the field names.
            for (const auto& field : record.Fields) out.writeU32(TypeNumber(field.aType));
            break;
        }
        case tcArray:
            out.writeU32(TypeNumber(static_cast<TPSArrayType&>(type).ArrayTypeNo));
            break;
        case tcStaticArray: {
            auto& array = static_cast<TPSStaticArrayType&>(type);
            out.writeU32(TypeNumber(array.ArrayTypeNo));
            out.writeU32(array.Length);
            out.writeU32(static_cast<std::uint32_t>(array.StartOffset));
            break;
        }
        case tcSet:
            out.writeU32(static_cast<TPSSetType&>(type).BitSize());
            break;
        case tcClass: {
            auto& cls = static_cast<TPSClassType&>(type);
            // Writes the upper-cased registered class name when linked, otherwise the type's own
            // name.
            out.writeLongText(cls.Cl ? cls.Cl->FClassName.view() : type.Name.view());
            break;
        }
        case tcInterface: {
            auto& intf = static_cast<TPSInterfaceType&>(type);
            TGUID guid{};
            if (intf.Intf) guid = intf.Intf->FGuid;
            // Writes the 16 GUID bytes raw, all zero when no interface is linked.
            out.writeBytes(std::string_view(reinterpret_cast<const char*>(guid.data()), guid.size()));
            break;
        }
        case tcProcPtr:
            out.writeLongText(MakeImportDecl(static_cast<TPSProceduralType&>(type).ProcDef).view());
            break;
        default:
            break;
    }
}

// The export declaration of a script procedure: result type number or -1, then per parameter
// a blank, "!" (var/out) or "@" (by value), and the parameter type's number.
std::string ExportDeclaration(const TPSParametersDecl& decl) {
    std::string text = decl.Result ? std::to_string(TypeNumber(decl.Result)) : std::string("-1");
    for (const auto& param : decl.Params) {
        // pmIn writes "@"; every other mode writes "!". Example: result type 3, a var parameter of
        // type 1 and an in parameter of type 5 give "3 !1 @5".
        text += param.Mode == pmIn ? " @" : " !";
        text += param.aType ? std::to_string(TypeNumber(param.aType)) : std::string("-1");
    }
    return text;
}

// The tables followed by the code blocks of the script procedures in procedure order, in a
// string of exactly `imageSize` bytes.
AnsiString JoinImage(std::string_view tables, const std::vector<std::unique_ptr<TPSProcedure>>& procs,
                     std::size_t imageSize) {
    AnsiString image;
    // imageSize must equal the table size plus every internal procedure's Data size, as WriteImage
    // computes, since the copies below fill exactly that many bytes.
    char* at = image.resizeForOverwrite(imageSize);
    std::memcpy(at, tables.data(), tables.size());
    at += tables.size();
    // The same FProcs order as the offset patching in WriteImage, so each block lands at its
    // recorded offset.
    for (const auto& proc : procs) {
        const TPSInternalProcedure* internal = AsInternal(proc.get());
        if (!internal) continue;
        std::memcpy(at, internal->Data.data(), internal->Data.size());
        at += internal->Data.size();
    }
    return image;
}

}  // namespace

bool TPSPascalCompiler::WriteImage() {
    // A registered hook can stop the output; false then means no image.
    if (OnBeforeOutput && !OnBeforeOutput(*this)) return false;

    std::uint32_t mainProcNo = NoneIndex;
    for (std::size_t i = 0; i < FProcs.size(); ++i) {
        auto* internal = AsInternal(FProcs[i].get());
        // The first internal procedure named MainProcName is the entry point; without one the
        // header holds NoneIndex.
        if (internal && internal->Name == MainProcName) {
            mainProcNo = static_cast<std::uint32_t>(i);
            break;
        }
    }

    WriteDebugNameTables();

    ByteWriter out;
    out.writeBytes(ImageMagic);
    out.writeU32(ImageVersionWritten);
    // The type count is the number of type numbers handed out, which the type table below must
    // fill exactly.
    out.writeU32(FCurrUsedTypeNo);
    out.writeU32(static_cast<std::uint32_t>(FProcs.size()));
    out.writeU32(static_cast<std::uint32_t>(FVars.size()));
    out.writeU32(mainProcNo);
    out.writeU32(0);

    // Type table in type-number order.
    std::vector<TPSType*> usedTypes(FCurrUsedTypeNo, nullptr);
    for (const auto& type : FTypes) {
        // Links and unused types get no slot; with duplicate numbers, the later type in FTypes
        // wins.
        if (type->BaseType != tcTypeLink && type->Used && type->FinalTypeNo < FCurrUsedTypeNo) {
            usedTypes[type->FinalTypeNo] = type.get();
        }
    }
    for (TPSType* type : usedTypes) {
        // A number with no type means the numbering has a gap; output stops with an internal
        // error.
        if (!type) {
            MakeError("", ecInternalError, "00001");
            return false;
        }
        bool exportName = type->ExportName && !type->Name.empty();
        // The export flag bit is ORed into the base-code byte, which signals that a name follows
        // the type data.
        out.writeU8(static_cast<std::uint8_t>(ImageBaseCode(*type) | (exportName ? tcExportNameFlag : 0)));
        WriteTypeSpecificData(out, *type);
        if (exportName) out.writeLongText(type->Name.view());
        if (!WriteAttributeBlock(out, type->Attributes)) {
            MakeError("", ecInternalError, "00002");
            return false;
        }
    }

    // Procedure table.
    for (const auto& proc : FProcs) {
        std::uint8_t attributeFlag = proc->Attributes.Count() ? ProcFlagAttributes : 0;
        if (auto* internal = AsInternal(proc.get())) {
            out.writeU8(ProcFlagExportInfo | attributeFlag);
            // Records where two zero words go. They receive the code block's offset and size once
            // all table sizes are known.
            internal->OutputDeclPosition = static_cast<std::uint32_t>(out.size());
            out.writeU32(0);
            out.writeU32(0);
            out.writeLongText(internal->Name.view());
            out.writeLongText(ExportDeclaration(internal->Decl));
        } else {
            auto* external = static_cast<TPSExternalProcedure*>(proc.get());
            const TPSRegProc& reg = *external->RegProc;
            std::string_view importName = reg.ExportName ? reg.Name.view() : std::string_view{};
            // A name longer than MaxShortNameLength cannot be written as short text, so output
            // stops with an error.
            if (importName.size() > MaxShortNameLength) {
                MakeError("", ecCustomError, AnsiString("Host procedure name too long: ") + reg.Name);
                return false;
            }
            bool hasDecl = !reg.ImportDecl.empty();
            out.writeU8(static_cast<std::uint8_t>(ProcFlagImported | (hasDecl ? ProcFlagExportInfo : 0) |
                                                  attributeFlag));
            out.writeShortText(importName);
            if (hasDecl) out.writeLongText(reg.ImportDecl.view());
        }
        if (attributeFlag && !WriteAttributeBlock(out, proc->Attributes)) {
            MakeError("", ecInternalError, "00003");
            return false;
        }
    }

    // Variable table.
    TPSType* pointerType = FPointerType;
    for (const auto& var : FVars) {
        // Variables marked SaveAsPointer get the pointer type's number when a pointer type exists;
        // otherwise they get their own type.
        out.writeU32(var->SaveAsPointer && pointerType ? pointerType->FinalTypeNo : TypeNumber(var->aType));
        if (var->ExportName.empty()) {
            out.writeU8(0);
        } else {
            out.writeU8(VarFlagExported);
            out.writeLongText(var->ExportName.view());
        }
    }

    // Code blocks, in procedure order; an empty body is a single opReturn. The procedure table
    // gets the blocks' offsets and sizes first, so that the image is put together in its final
    // string with one copy of each block.
    std::size_t imageSize = out.size();
    for (const auto& proc : FProcs) {
        auto* internal = AsInternal(proc.get());
        if (!internal) continue;
        // Gives every internal procedure a block of at least one byte.
        if (internal->Data.empty()) internal->Data += static_cast<char>(opReturn);
        // Offsets start where the tables end. Example: tables of 200 bytes and bodies of 10 and 4
        // bytes give offsets 200 and 210 and a total imageSize of 214.
        out.patchU32(internal->OutputDeclPosition, static_cast<std::uint32_t>(imageSize));
        out.patchU32(internal->OutputDeclPosition + 4, static_cast<std::uint32_t>(internal->Data.size()));
        imageSize += internal->Data.size();
    }
    // The patched table bytes and all code blocks are joined in one allocation of the computed
    // size.
    FOutput = JoinImage(out.bytes(), FProcs, imageSize);
    return true;
}

}  // namespace ps
