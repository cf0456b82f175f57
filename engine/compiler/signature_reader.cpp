/*
 * Parses a procedure signature from the shared parser into a TPSParametersDecl. ReadSignature
 * reads an optional parameter list, then, for a function, a colon and a result type. The list is a
 * series of groups separated by semicolons. Each group reads an optional mode keyword,
 * comma-separated names, a colon and one type, and only then appends one parameter per name. Every
 * step stops at the first error with false and leaves the parser at the offending token; groups
 * completed before it stay in decl.
 */
#include "engine/compiler/signature_reader.h"

#include <vector>

namespace ps {

bool SignatureReader::Fail(TPSPascalCompilerErrorType error, const AnsiString& param) {
    // When ReportErrors is off, failures are silent and the false result is their only sign.
    if (FRules.ReportErrors) FCompiler.MakeError("", error, param);
    return false;
}

bool SignatureReader::Expect(TPSPasToken token, TPSPascalCompilerErrorType error) {
    if (FParser.CurrTokenID() != token) return Fail(error);
    FParser.Next();
    return true;
}

bool SignatureReader::ReadSignature(bool isFunction, TPSParametersDecl& decl) {
    // Without "(" no parameters are added, so "function F: Integer" reads only the result type.
    if (FParser.CurrTokenID() == CSTI_OpenRound && !ReadParameterList(decl)) return false;
    if (!isFunction) return true;
    if (!Expect(CSTI_Colon, ecColonExpected)) return false;
    decl.Result = ReadTypeName();
    return decl.Result != nullptr;
}

// "(" [group {";" group}] ")"
bool SignatureReader::ReadParameterList(TPSParametersDecl& decl) {
    FParser.Next();
    // An empty "()" gives an empty list.
    if (FParser.CurrTokenID() == CSTI_CloseRound) {
        FParser.Next();
        return true;
    }
    for (;;) {
        if (!ReadParameterGroup(decl)) return false;
        if (FParser.CurrTokenID() == CSTI_CloseRound) {
            FParser.Next();
            return true;
        }
        // A trailing ";" as in "(a: Integer;)" fails in the next group, where ")" is not a name.
        if (!Expect(CSTI_SemiColon, ecSemicolonExpected)) return false;
    }
}

// ["const" | "var" | "out"] name {"," name} ":" type
bool SignatureReader::ReadParameterGroup(TPSParametersDecl& decl) {
    // A "const" group keeps pmIn, the same mode as a group with no keyword.
    TPSParameterMode mode = pmIn;
    switch (FParser.CurrTokenID()) {
        case CSTII_const:
            FParser.Next();
            break;
        case CSTII_var:
            mode = pmInOut;
            FParser.Next();
            break;
        case CSTII_out:
            mode = pmOut;
            FParser.Next();
            break;
        default:
            break;
    }
    if (FParser.CurrTokenID() != CSTI_Identifier) return Fail(ecIdentifierExpected);
    // Every parameter of a group records the position of the group's first name.
    TPSParameterDecl proto;
    proto.Mode = mode;
    proto.DeclarePos = FParser.CurrTokenPos();
    proto.DeclareRow = FParser.Row();
    proto.DeclareCol = FParser.Col();
    std::vector<AnsiString> names;
    for (;;) {
        if (FParser.CurrTokenID() != CSTI_Identifier) return Fail(ecIdentifierExpected);
        names.push_back(FParser.OriginalToken());
        FParser.Next();
        if (FParser.CurrTokenID() != CSTI_Comma) break;
        FParser.Next();
    }
    if (!Expect(CSTI_Colon, ecColonExpected)) return false;
    // The type is read once per group, so "var a, b: Integer" yields two pmInOut Integer
    // parameters.
    if (!ReadParameterType(proto.aType)) return false;
    for (const AnsiString& name : names) {
        TPSParameterDecl& param = decl.Params.emplace_back(proto);
        param.OrgName = name;
        // Name is upper-cased for lookups, while OrgName keeps the spelling as written.
        param.Name = UpperName(name.view());
    }
    return true;
}

bool SignatureReader::ReadParameterType(TPSType*& type) {
    if (FRules.OpenArrays) {
        if (FParser.CurrTokenID() == CSTII_array) return ReadOpenArrayType(type);
        // Without OpenArrays, "const" reaches ReadTypeName and fails there because it is not an
        // identifier.
        if (FParser.CurrTokenID() == CSTII_const) {  // untyped: accepts an argument of any type
            FParser.Next();
            type = nullptr;
            return true;
        }
    }
    type = ReadTypeName();
    return type != nullptr;
}

// "array" "of" ("const" | type-name): the shared open-array type of that element.
bool SignatureReader::ReadOpenArrayType(TPSType*& type) {
    FParser.Next();
    if (!Expect(CSTII_of, ecOfExpected)) return false;
    if (FParser.CurrTokenID() == CSTII_const) {
        FParser.Next();
        // "array of const" has no element type and is requested with a null element and the flag
        // set.
        type = FCompiler.OpenArrayType(nullptr, true);
    } else {
        TPSType* element = ReadTypeName();
        if (!element) return false;
        type = FCompiler.OpenArrayType(element, false);
    }
    return type != nullptr;  // an element type without an open-array form fails silently
}

TPSType* SignatureReader::ReadTypeName() {
    if (FParser.CurrTokenID() != CSTI_Identifier) {
        Fail(ecIdentifierExpected);
        return nullptr;
    }
    TPSType* type = FCompiler.FindType(FParser.GetToken());
    if (!type) {
        Fail(FRules.UnknownTypeError, FRules.UpperCaseUnknownName ? FParser.GetToken() : FParser.OriginalToken());
        return nullptr;
    }
    // The parser advances only after the type is found, so on failure it stays at the type name.
    FParser.Next();
    return type;
}

}  // namespace ps
