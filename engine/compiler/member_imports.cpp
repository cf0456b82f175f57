// Imports the compiler makes for members of host types: interface methods and the
// nil-assignment helpers of classes and interfaces. Each is an unnamed host registration whose
// import text tells the executor what to bind; it is created on first use and then reused.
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

}  // namespace ps
