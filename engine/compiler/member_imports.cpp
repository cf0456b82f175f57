// Imports the compiler makes for members of host types: class methods, constructors and
// property accessors, casts, interface methods and the nil-assignment helpers of classes and
// interfaces. Each is an unnamed host registration whose import text tells the executor what
// to bind; it is created on first use and then reused (its number is cached in the member).
#include <memory>

#include "engine/common/byte_io.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/host_classes.h"

namespace ps {

std::uint32_t TPSPascalCompiler::AddMemberImport(const AnsiString& importDecl, const TPSParametersDecl& decl) {
    auto registration = std::make_unique<TPSRegProc>();
    registration->Decl = decl;
    registration->ImportDecl = importDecl;
    FRegProcs.push_back(std::move(registration));
    auto proc = std::make_unique<TPSExternalProcedure>();
    proc->RegProc = FRegProcs.back().get();
    FProcs.push_back(std::move(proc));
    return static_cast<std::uint32_t>(FProcs.size() - 1);
}

// "class:-" with one by-reference parameter VarNo: untyped for a class, of the interface type
// for an interface.
std::uint32_t TPSPascalCompiler::NilImport(TPSType& type) {
    std::int32_t* cached = nullptr;
    if (type.BaseType == tcClass && static_cast<TPSClassType&>(type).Cl) {
        cached = &static_cast<TPSClassType&>(type).Cl->FNilProc;
    } else if (type.BaseType == tcInterface && static_cast<TPSInterfaceType&>(type).Intf) {
        cached = &static_cast<TPSInterfaceType&>(type).Intf->FNilProc;
    }
    if (cached && *cached >= 0) return static_cast<std::uint32_t>(*cached);
    TPSParametersDecl decl;
    TPSParameterDecl param;
    param.OrgName = "VarNo";
    param.Name = "VARNO";
    param.Mode = pmInOut;
    param.aType = type.BaseType == tcInterface ? &type : nullptr;
    decl.Params.push_back(param);
    const std::uint32_t procNo = AddMemberImport("class:-", decl);
    if (cached) *cached = static_cast<std::int32_t>(procNo);
    return procNo;
}

// "intf:." followed by the uint32 method index, the calling-convention byte, the result byte
// and one byte per parameter (1 for var and out).
std::uint32_t TPSPascalCompiler::InterfaceMethodImport(TPSInterfaceMethod& method) {
    if (method.FScriptProcNo >= 0) return static_cast<std::uint32_t>(method.FScriptProcNo);
    ByteWriter text;
    text.writeBytes("intf:.");
    text.writeU32(method.AbsoluteProcOffset());
    text.writeU8(method.FCC);
    text.writeBytes(MakeImportDecl(*method.FDecl).view());
    const std::uint32_t procNo = AddMemberImport(AnsiString(text.bytes()), *method.FDecl);
    method.FScriptProcNo = static_cast<std::int32_t>(procNo);
    return procNo;
}

namespace {

// "class:" CLASS "|" MEMBER, followed by `suffix` ("|" for a read or a call, "@|" for a write).
ByteWriter MemberImportText(const TPSDelphiClassItem& item, std::string_view suffix) {
    ByteWriter text;
    text.writeBytes("class:");
    text.writeBytes(item.FOwner->FClassName.view());
    text.writeBytes("|");
    text.writeBytes(item.FName.view());
    text.writeBytes(suffix);
    return text;
}

// A property accessor's declaration: the index parameters, then, for a write, the value.
TPSParametersDecl PropertyAccessDecl(const TPSDelphiClassItemProperty& property, bool write) {
    TPSParametersDecl decl;
    decl.Params = property.FDecl.Params;
    if (write) {
        TPSParameterDecl value;
        value.OrgName = "Value";
        value.Name = "VALUE";
        value.aType = property.FDecl.Result;
        decl.Params.push_back(value);
    } else {
        decl.Result = property.FDecl.Result;
    }
    return decl;
}

std::uint32_t PropertyCountSuffix(const TPSDelphiClassItemProperty& property) {
    return static_cast<std::uint32_t>(property.FDecl.Params.size() + 1);
}

}  // namespace

// "class:" CLASS "|" MEMBER "|", the calling-convention byte (cdRegister), the result byte and
// one byte per parameter.
std::uint32_t TPSPascalCompiler::ClassMethodImport(TPSDelphiClassItemMethod& method) {
    if (method.FMethodNo != 0xFFFFFFFFu) return method.FMethodNo;
    ByteWriter text = MemberImportText(method, "|");
    text.writeU8(cdRegister);
    text.writeBytes(MakeImportDecl(method.FDecl).view());
    method.FMethodNo = AddMemberImport(AnsiString(text.bytes()), method.FDecl);
    return method.FMethodNo;
}

// "class:" CLASS "|" MEMBER "|" and the uint32 index parameter count + 1.
std::uint32_t TPSPascalCompiler::PropertyReadImport(TPSDelphiClassItemProperty& property) {
    if (property.FReadProcNo != 0xFFFFFFFFu) return property.FReadProcNo;
    ByteWriter text = MemberImportText(property, "|");
    text.writeU32(PropertyCountSuffix(property));
    property.FReadProcNo = AddMemberImport(AnsiString(text.bytes()), PropertyAccessDecl(property, false));
    return property.FReadProcNo;
}

// "class:" CLASS "|" MEMBER "@|" and the uint32 index parameter count + 1.
std::uint32_t TPSPascalCompiler::PropertyWriteImport(TPSDelphiClassItemProperty& property) {
    if (property.FWriteProcNo != 0xFFFFFFFFu) return property.FWriteProcNo;
    ByteWriter text = MemberImportText(property, "@|");
    text.writeU32(PropertyCountSuffix(property));
    property.FWriteProcNo = AddMemberImport(AnsiString(text.bytes()), PropertyAccessDecl(property, true));
    return property.FWriteProcNo;
}

// "class:+" with the parameters Org (the source type) and TypeNo (the target's type number);
// its result is the target type of the first cast compiled from the source.
std::uint32_t TPSPascalCompiler::CastImport(TPSType& source, TPSType& target) {
    std::int32_t* cached = nullptr;
    if (source.BaseType == tcClass && static_cast<TPSClassType&>(source).Cl) {
        cached = &static_cast<TPSClassType&>(source).Cl->FCastProc;
    } else if (source.BaseType == tcInterface && static_cast<TPSInterfaceType&>(source).Intf) {
        cached = &static_cast<TPSInterfaceType&>(source).Intf->FCastProc;
    }
    if (cached && *cached >= 0) return static_cast<std::uint32_t>(*cached);
    TPSParametersDecl decl;
    TPSParameterDecl org;
    org.OrgName = "Org";
    org.Name = "ORG";
    org.aType = &source;
    decl.Params.push_back(org);
    TPSParameterDecl typeNo;
    typeNo.OrgName = "TypeNo";
    typeNo.Name = "TYPENO";
    typeNo.aType = AnonymousBaseType(tcU32);
    decl.Params.push_back(typeNo);
    decl.Result = &target;
    const std::uint32_t procNo = AddMemberImport("class:+", decl);
    if (cached) *cached = static_cast<std::int32_t>(procNo);
    return procNo;
}

}  // namespace ps
