// Host declaration strings: procedures registered by header (AddFunction) or by declaration
// (AddDelphiFunction), the procedure header grammar shared with class and interface methods,
// property declaration strings and the text form of a declaration.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/engine_errors.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/signature_reader.h"

namespace ps {

namespace {

constexpr const char* kUnableToRegisterFunction = "Unable to register function %s";

[[noreturn]] void RaiseUnableToRegister(const AnsiString& what) {
    throw ZORCompilerException(FormatMessageText(kUnableToRegisterFunction, what));
}

// "function" or "procedure", the name, then a parameter list of plain type names and, for a
// function, the result type. `orgName` is filled as soon as the name has been read.
bool ReadHostFunctionHeader(TPSPascalCompiler& compiler, TPSPascalParser& parser, AnsiString& orgName,
                            TPSParametersDecl& decl) {
    TPSPasToken keyword = parser.CurrTokenID();
    if (keyword != CSTII_function && keyword != CSTII_procedure) return false;
    parser.Next();
    if (parser.CurrTokenID() != CSTI_Identifier) return false;
    orgName = parser.OriginalToken();
    parser.Next();
    SignatureRules rules;  // silent, plain type names only
    return SignatureReader(compiler, parser, rules).ReadSignature(keyword == CSTII_function, decl);
}

// Completes a registration from its name and declaration and appends it; a later
// registration under the same name wins at lookup.
TPSRegProc* AppendRegProc(std::vector<std::unique_ptr<TPSRegProc>>& regProcs, std::unique_ptr<TPSRegProc> proc) {
    proc->Name = UpperName(proc->OrgName.view());
    proc->NameHash = NameHash(proc->Name.view());
    proc->ImportDecl = MakeImportDecl(proc->Decl);
    regProcs.push_back(std::move(proc));
    return regProcs.back().get();
}

}  // namespace

TPSRegProc* TPSPascalCompiler::AddFunction(const AnsiString& header) {
    CheckInCompilation();
    TPSPascalParser parser;
    parser.SetText(header);
    auto proc = std::make_unique<TPSRegProc>();
    if (!ReadHostFunctionHeader(*this, parser, proc->OrgName, proc->Decl)) RaiseUnableToRegister(proc->OrgName);
    return AppendRegProc(FRegProcs, std::move(proc));
}

TPSRegProc* TPSPascalCompiler::AddDelphiFunction(const AnsiString& decl) {
    CheckInCompilation();
    TPSPascalParser parser;
    parser.SetText(decl);
    auto proc = std::make_unique<TPSRegProc>();
    if (!ParseProcedureHeader(parser, "", nullptr, proc->OrgName, proc->Decl, nullptr)) RaiseUnableToRegister(decl);
    return AppendRegProc(FRegProcs, std::move(proc));
}

bool TPSPascalCompiler::ParseProcedureHeader(TPSPascalParser& parser, const AnsiString& className,
                                             TPSType* classType, AnsiString& orgName, TPSParametersDecl& decl,
                                             bool* isConstructor) {
    const bool report = &parser == &FParser;
    decl.Params.clear();
    decl.Result = nullptr;
    bool isFunction = false;
    bool constructor = false;
    switch (parser.CurrTokenID()) {
        case CSTII_function:
            isFunction = true;
            break;
        case CSTII_procedure:
            break;
        case CSTII_constructor:
            if (className.empty()) return false;
            constructor = true;
            break;
        default:
            return false;
    }
    parser.Next();
    if (parser.CurrTokenID() != CSTI_Identifier) {
        if (report) MakeError("", ecIdentifierExpected, "");
        return false;
    }
    orgName = parser.OriginalToken();
    parser.Next();
    SignatureRules rules;
    rules.ReportErrors = report;
    rules.OpenArrays = true;
    if (!SignatureReader(*this, parser, rules).ReadSignature(isFunction, decl)) return false;
    if (constructor) decl.Result = classType ? classType : FindType(className);
    if (isConstructor) *isConstructor = constructor;
    return true;
}

bool TPSPascalCompiler::ParsePropertyDeclaration(const AnsiString& text, TPSParametersDecl& decl) {
    std::string_view rest = text.view();
    std::size_t position = 0;  // 0 for the property type, then 1, 2 ... for the index types
    TPSParametersDecl result;
    for (;;) {
        std::size_t blank = rest.find(' ');
        std::string_view typeName = rest.substr(0, blank);
        TPSType* type = typeName.empty() ? nullptr : FindType(AnsiString(typeName));
        if (!type) return false;
        if (position == 0) {
            result.Result = type;
        } else {
            TPSParameterDecl& param = result.Params.emplace_back();
            param.OrgName = AnsiString("param" + std::to_string(position));
            param.Name = UpperName(param.OrgName.view());
            param.aType = type;
        }
        if (blank == std::string_view::npos) break;
        rest.remove_prefix(blank + 1);
        ++position;
    }
    decl = std::move(result);
    return true;
}

AnsiString TPSPascalCompiler::MakeDecl(const TPSParametersDecl& decl) const {
    AnsiString text = decl.Result ? decl.Result->Name : AnsiString("0");
    for (const TPSParameterDecl& param : decl.Params) {
        text += (param.Mode == pmIn) ? " @" : " !";
        if (param.aType) text += param.aType->Name;
    }
    return text;
}

}  // namespace ps
