// Reading procedure signatures (parameter list and result type) from a parser. Shared by the
// procedural types of the type grammar and by the declaration strings of host procedures,
// methods and interface methods; the rules say which forms are accepted and how errors read.
#pragma once

#include "engine/compiler/compiler.h"

namespace ps {

struct SignatureRules {
    // Report errors through the compiler's messages (only on the compiler's own parser).
    bool ReportErrors = false;
    // Accept "array of const", "array of T" and the untyped "const" as parameter types.
    bool OpenArrays = false;
    // The error for a type name that is not registered, and whether it carries the name
    // upper-cased or as written.
    TPSPascalCompilerErrorType UnknownTypeError = ecUnknownType;
    bool UpperCaseUnknownName = true;
};

class SignatureReader {
public:
    SignatureReader(TPSPascalCompiler& compiler, TPSPascalParser& parser, const SignatureRules& rules)
        : FCompiler(compiler), FParser(parser), FRules(rules) {}

    // At the token after the procedure's name: an optional "(" ... ")" parameter list and, for
    // a function, ":" and the result type. Leaves the parser at the token after the signature.
    bool ReadSignature(bool isFunction, TPSParametersDecl& decl);

private:
    bool ReadParameterList(TPSParametersDecl& decl);
    bool ReadParameterGroup(TPSParametersDecl& decl);
    bool ReadParameterType(TPSType*& type);
    bool ReadOpenArrayType(TPSType*& type);
    TPSType* ReadTypeName();
    bool Expect(TPSPasToken token, TPSPascalCompilerErrorType error);
    bool Fail(TPSPascalCompilerErrorType error, const AnsiString& param = AnsiString());

    TPSPascalCompiler& FCompiler;
    TPSPascalParser& FParser;
    SignatureRules FRules;
};

}  // namespace ps
