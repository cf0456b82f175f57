// The type grammar, shared by the script's type sections and by types that the host
// registers from text (AddTypeS): type names, enumerations, arrays, records, sets, procedural
// types and interfaces.
#include <memory>
#include <vector>

#include "engine/common/engine_errors.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/signature_reader.h"

namespace ps {

namespace {

// The largest element count of a static array.
constexpr std::int64_t kMaxStaticArrayLength = 0x1FFFFFFF;

// The value of an integer constant, cut to its low 32 bits.
std::int32_t IntegerValue(const TKrRVariant& value, std::uint8_t code) {
    // Reads the union member that matches the base code and widens it to 32 bits. An unsigned
    // 32-bit value of 4294967295 comes out as -1, and any other code is read as a 64-bit value and
    // keeps its low half. Callers check IsIntegerCode first.
    switch (code) {
        case tcU8: return value.tu8;
        case tcS8: return value.tS8;
        case tcU16: return value.tu16;
        case tcS16: return value.ts16;
        case tcU32: return static_cast<std::int32_t>(value.tu32);
        case tcS32: return value.ts32;
        default: return static_cast<std::int32_t>(value.ts64);
    }
}

// Reads one type expression from the parser's current token and leaves the parser on the token
// after it. A nested type (an array element, a record field) gets a fresh reader with no name, so
// it is anonymous. FReport is true only when the parser is the compiler's own, so text from
// AddTypeS produces no reports and no positions, except for set errors.
class TypeDeclarationReader {
public:
    TypeDeclarationReader(TPSPascalCompiler& compiler, TPSPascalParser& parser, const AnsiString& name,
                          const AnsiString& originalName, const TPSDeclarePosition& namePos)
        : FCompiler(compiler),
          FParser(parser),
          FReport(&parser == &compiler.FParser),
          FName(name),
          FOriginalName(originalName.empty() ? name : originalName),
          FPosition(namePos) {
        // Anonymous types declared in the script stand where their first token stands.
        if (FReport && (FName.empty() || FPosition.Pos == kNoPosition)) {
            // A named type whose position was given keeps that position. In declaration strings
            // the position is never used, because PlaceType skips it.
            FPosition = {parser.CurrTokenPos(), parser.Row(), parser.Col()};
        }
    }

    // Chooses the grammar by the first token alone. Every failing path returns nullptr and leaves
    // the parser at or near the offending token.
    TPSType* Read() {
        switch (FParser.CurrTokenID()) {
            case CSTI_Identifier: return ReadTypeName();
            case CSTI_OpenRound: return ReadEnumeration();
            case CSTII_array: return ReadArray();
            case CSTII_record: return ReadRecord();
            case CSTII_set: return ReadSet();
            case CSTII_procedure:
            case CSTII_function: return ReadProcedural();
            case CSTII_Interface: return ReadInterface();
            default: return Fail(ecIdentifierExpected);
        }
    }

private:
    // Reports on the compiler's own parser only; declaration strings fail silently.
    TPSType* Fail(TPSPascalCompilerErrorType error, const AnsiString& param = AnsiString()) {
        // Returns nullptr, which callers that return bool also use as false.
        if (FReport) FCompiler.MakeError("", error, param);
        return nullptr;
    }
    // Errors of set declarations are reported whatever the parser.
    TPSType* FailAlways(TPSPascalCompilerErrorType error) {
        FCompiler.MakeError("", error, "");
        return nullptr;
    }

    // Consumes the token only when it matches, so a failed Accept leaves the position unchanged
    // for the error report.
    bool Accept(TPSPasToken token) {
        if (FParser.CurrTokenID() != token) return false;
        FParser.Next();
        return true;
    }

    TPSType* ReadNestedType() {
        // The empty name makes the nested type anonymous. For dynamic arrays, that is what allows
        // sharing an existing open-array type.
        return TypeDeclarationReader(FCompiler, FParser, AnsiString(), AnsiString(), TPSDeclarePosition()).Read();
    }

    // Names the new type (when a name is given), gives it its position and registers it.
    TPSType* Register(std::unique_ptr<TPSType> type) {
        // Names are given in their original spelling. An unnamed type stays without a name, so
        // FindType can never return it.
        if (!FName.empty()) type->SetName(FOriginalName);
        PlaceType(*type);
        return FCompiler.RegisterType(std::move(type));
    }
    void PlaceType(TPSType& type) const {
        // Types from declaration strings keep their default positions.
        if (!FReport) return;
        type.DeclarePos = FPosition.Pos;
        type.DeclareRow = FPosition.Row;
        type.DeclareCol = FPosition.Col;
    }

    // 1. A type name: the earliest registration; with a name, an alias of it.
    TPSType* ReadTypeName() {
        // A type name refers to the earliest registration of that upper-cased spelling, whereas
        // FindType returns the newest one. Links are resolved, so "A = Integer" links A to
        // LongInt's type, not to the Integer link. Used without a name, the found type itself is
        // returned and nothing is registered.
        TPSType* found = FCompiler.FindTypeOldestFirst(FParser.GetToken());
        if (!found) return Fail(ecUnknownType, FParser.OriginalToken());
        FParser.Next();
        if (FName.empty()) return found;
        auto link = std::make_unique<TPSTypeLink>();
        link->LinkTypeNo = found;
        return Register(std::move(link));
    }

    // 2. "(" name {"," name} ")": the elements become constants of the new type.
    TPSType* ReadEnumeration() {
        auto type = std::make_unique<TPSEnumType>();
        std::vector<std::unique_ptr<TPSConstant>> elements;
        // Moves past "(" to the first element name.
        FParser.Next();
        for (;;) {
            if (FParser.CurrTokenID() != CSTI_Identifier) return Fail(ecIdentifierExpected);
            const AnsiString& upper = FParser.GetToken();
            // An element may not be called RESULT or share a name with a visible type. Duplicates
            // within the same list are not looked up here.
            if (upper == "RESULT" || FCompiler.FindType(upper)) {
                return Fail(ecDuplicateIdentifier, FParser.OriginalToken());
            }
            elements.push_back(NewElement(*type, static_cast<std::uint32_t>(elements.size())));
            FParser.Next();
            if (Accept(CSTI_CloseRound)) break;
            if (!Accept(CSTI_Comma)) return Fail(ecCloseRoundExpected);
        }
        // The loop only breaks after at least one element, so the subtraction cannot underflow.
        // For (Red, Green, Blue) the ordinals are 0, 1 and 2, and HighValue is 2.
        type->HighValue = static_cast<std::uint32_t>(elements.size() - 1);
        TPSType* registered = Register(std::move(type));
        // The constants are published only after every element and the ")" have been read, so a
        // failed enumeration adds no constants. Their values hold the raw type pointer, which
        // stays valid after ownership moves into the registry.
        for (auto& element : elements) FCompiler.FConstants.push_back(std::move(element));
        return registered;
    }
    // Must be called while the element's identifier is still the current token, before Next.
    std::unique_ptr<TPSConstant> NewElement(TPSEnumType& type, std::uint32_t ordinal) const {
        auto element = std::make_unique<TPSConstant>();
        element->OrgName = FParser.OriginalToken();
        element->Name = FParser.GetToken();
        element->NameHash = NameHash(element->Name.view());
        if (FReport) {
            element->DeclPos = FParser.CurrTokenPos();
            element->DeclRow = FParser.Row();
            element->DeclCol = FParser.Col();
        }
        element->Value = std::make_unique<TKrRVariant>();
        InitializeVariant(*element->Value, &type);
        element->Value->tu32 = ordinal;
        return element;
    }

    // 3. "array" ["[" low ".." high "]"] "of" element-type
    TPSType* ReadArray() {
        FParser.Next();
        bool isStatic = false;
        std::int32_t low = 0;
        std::int64_t length = 0;
        // The brackets are optional: without them the array is dynamic.
        if (Accept(CSTI_OpenBlock)) {
            std::int32_t high = 0;
            // ReadArrayBound has already reported its own failure, or ReadConstant's, so no second
            // error is made here.
            if (!ReadArrayBound(low)) return nullptr;
            if (!Accept(CSTI_TwoDots)) return Fail(ecPeriodExpected);
            if (!ReadArrayBound(high)) return nullptr;
            if (!Accept(CSTI_CloseBlock)) return Fail(ecCloseBlockExpected);
            // The length is computed in 64 bits so that extreme bounds cannot overflow. [5..4]
            // gives 0 and is accepted; [5..3] gives -1 and [-2147483648..2147483647] gives
            // 4294967296, and both fail.
            length = static_cast<std::int64_t>(high) - low + 1;
            if (length < 0 || length > kMaxStaticArrayLength) return Fail(ecTypeMismatch);
            isStatic = true;
        }
        if (!Accept(CSTII_of)) return Fail(ecOfExpected);
        TPSType* element = ReadNestedType();
        // A failed element type is reported again here, as ecUnknownIdentifier.
        if (!element) return Fail(ecUnknownIdentifier);
        if (isStatic) {
            auto type = std::make_unique<TPSStaticArrayType>();
            type->ArrayTypeNo = element;
            type->StartOffset = low;
            type->Length = static_cast<std::uint32_t>(length);
            return Register(std::move(type));
        }
        // Only an anonymous dynamic array whose element type is already used may reuse a shared
        // "!" open-array type. A named array always gets its own registration.
        if (FName.empty() && element->Used) {
            if (TPSType* shared = FindOpenArrayOf(element)) return shared;
        }
        auto type = std::make_unique<TPSArrayType>();
        type->ArrayTypeNo = element;
        return Register(std::move(type));
    }
    bool ReadArrayBound(std::int32_t& bound) {
        TKrRVariantPtr value = FCompiler.ReadConstant(FParser);
        if (!value) return false;
        // The constant's type may be a link. Only integer base codes are accepted as bounds.
        TPSType* type = ResolveTypeLink(value->FType);
        if (!type || !IsIntegerCode(type->BaseType)) {
            Fail(ecTypeMismatch);
            return false;
        }
        bound = IntegerValue(*value, type->BaseType);
        return true;
    }
    // The first dynamic-array type of that element whose name starts with "!" (the open-array
    // types of declaration strings), so that anonymous arrays of used elements share it.
    TPSType* FindOpenArrayOf(TPSType* element) const {
        // A linear scan in registration order that returns the first match.
        for (auto& type : FCompiler.FTypes) {
            if (type->BaseType == tcArray && static_cast<TPSArrayType*>(type.get())->ArrayTypeNo == element &&
                type->Name.size() > 0 && type->Name[0] == '!') {
                return type.get();
            }
        }
        return nullptr;
    }

    // 4. "record" field-group {field-group} "end"
    TPSType* ReadRecord() {
        auto type = std::make_unique<TPSRecordType>();
        FParser.Next();
        // The do-while demands at least one field group, so "record end" fails with
        // ecIdentifierExpected.
        do {
            if (!ReadFieldGroup(*type)) return nullptr;
        } while (!Accept(CSTII_end));
        return Register(std::move(type));
    }
    // name {"," name} ":" type ";"
    bool ReadFieldGroup(TPSRecordType& record) {
        // Names are collected first and turned into fields only after the type and ";" are read.
        // "a, b: Integer;" therefore adds two fields that share one type, and a failing group adds
        // none.
        std::vector<std::pair<AnsiString, AnsiString>> names;  // as written, upper-cased
        for (;;) {
            if (FParser.CurrTokenID() != CSTI_Identifier) return Fail(ecIdentifierExpected);
            const AnsiString& upper = FParser.GetToken();
            // Checks both the fields from earlier groups and the earlier names in this group.
            if (HasField(record, names, upper)) return Fail(ecDuplicateIdentifier, FParser.OriginalToken());
            names.emplace_back(FParser.OriginalToken(), upper);
            FParser.Next();
            if (Accept(CSTI_Colon)) break;
            if (!Accept(CSTI_Comma)) return Fail(ecColonExpected);
        }
        TPSType* fieldType = ReadNestedType();
        // The nested reader has already reported the failure.
        if (!fieldType) return false;
        if (!Accept(CSTI_SemiColon)) return Fail(ecSemicolonExpected);
        for (auto& [orgName, upper] : names) {
            TPSRecordFieldTypeDef& field = record.AddRecVal();
            field.FieldOrgName = orgName;
            field.FieldName = upper;
            field.FieldNameHash = NameHash(upper.view());
            field.aType = fieldType;
        }
        return true;
    }
    static bool HasField(const TPSRecordType& record, const std::vector<std::pair<AnsiString, AnsiString>>& group,
                         const AnsiString& upper) {
        for (auto& field : record.Fields) {
            if (field.FieldName == upper) return true;
        }
        for (auto& name : group) {
            if (name.second == upper) return true;
        }
        return false;
    }

    // 5. "set" "of" type-name, the element being a Byte, a Char or an enumeration.
    TPSType* ReadSet() {
        FParser.Next();
        // These errors are reported even for declaration strings, because FailAlways ignores
        // FReport.
        if (!Accept(CSTII_of)) return FailAlways(ecOfExpected);
        if (FParser.CurrTokenID() != CSTI_Identifier) return FailAlways(ecIdentifierExpected);
        // Only a type name may follow: an inline enumeration fails with ecIdentifierExpected.
        // Boolean qualifies because it is registered as an enumeration.
        TPSType* element = FCompiler.FindType(FParser.GetToken());
        if (!element) return FailAlways(ecUnknownIdentifier);
        if (element->BaseType != tcU8 && element->BaseType != tcChar && element->BaseType != tcEnum) {
            return FailAlways(ecTypeMismatch);
        }
        FParser.Next();
        auto type = std::make_unique<TPSSetType>();
        type->SetType = element;
        return Register(std::move(type));
    }

    // 6. "procedure" or "function" with a parameter list of type names and a result type name.
    TPSType* ReadProcedural() {
        bool isFunction = FParser.CurrTokenID() == CSTII_function;
        FParser.Next();
        SignatureRules rules;
        // Signature errors follow the same rule as Fail, and unknown parameter or result types
        // become ecUnknownIdentifier.
        rules.ReportErrors = FReport;
        rules.UnknownTypeError = ecUnknownIdentifier;
        rules.UpperCaseUnknownName = false;
        auto type = std::make_unique<TPSProceduralType>();
        // ReadSignature consumes the parameter list and result type into ProcDef. On failure
        // nothing is registered.
        if (!SignatureReader(FCompiler, FParser, rules).ReadSignature(isFunction, type->ProcDef)) return nullptr;
        return Register(std::move(type));
    }

    // 7. "interface" "(" parent ")" "[" guid-string "]" {method-declaration ";"} "end"
    TPSType* ReadInterface() {
        FParser.Next();
        if (!Accept(CSTI_OpenRound)) return Fail(ecOpenRoundExpected);
        if (FParser.CurrTokenID() != CSTI_Identifier) return Fail(ecIdentifierExpected);
        TPSType* parent = FCompiler.FindType(FParser.GetToken());
        if (!parent) return Fail(ecUnknownType, FParser.OriginalToken());
        // The parent must resolve to an interface type; its Intf becomes the new interface's
        // parent.
        if (parent->BaseType != tcInterface) return Fail(ecTypeMismatch);
        FParser.Next();
        if (!Accept(CSTI_CloseRound)) return Fail(ecCloseRoundExpected);
        if (!Accept(CSTI_OpenBlock)) return Fail(ecOpenBlockExpected);
        if (FParser.CurrTokenID() != CSTI_String) return Fail(ecStringExpected);
        TGUID guid{};
        const AnsiString& quoted = FParser.GetToken();
        // The string token's text includes its quotes, so the first and last bytes are cut off
        // before GUID parsing.
        std::string_view text = quoted.view().substr(1, quoted.size() - 2);
        if (!StringToGUID(text, guid)) return Fail(ecCustomError, InvalidGUIDMessage(text));
        FParser.Next();
        if (!Accept(CSTI_CloseBlock)) return Fail(ecCloseBlockExpected);

        // AddInterface creates and registers the type itself, bypassing Register, so the position
        // is applied separately.
        TPSInterface* intf =
            FCompiler.AddInterface(static_cast<TPSInterfaceType*>(parent)->Intf, guid, FOriginalName);
        PlaceType(*intf->FType);
        // RegisterMethodEx reads one method declaration from this parser. The following token is
        // skipped unchecked by Next.
        while (!Accept(CSTII_end)) {
            if (!intf->RegisterMethodEx(AnsiString(), cdStdCall, &FParser)) return Fail(ecCustomError, "Invalid method");
            FParser.Next();  // the token after each declaration, normally ";"
        }
        return intf->FType;
    }

    TPSPascalCompiler& FCompiler;
    TPSPascalParser& FParser;
    // Fixed at construction: true only when reading the compiler's own parser.
    const bool FReport;
    // The upper-cased name; empty for an anonymous type.
    const AnsiString FName;
    // Falls back to FName when no original spelling was passed.
    const AnsiString FOriginalName;
    TPSDeclarePosition FPosition;
};

}  // namespace

TPSType* TPSPascalCompiler::ParseTypeDeclaration(TPSPascalParser& parser, const AnsiString& name,
                                                 const AnsiString& originalName,
                                                 const TPSDeclarePosition& namePos) {
    // The single entry point for script type sections and for AddTypeS.
    return TypeDeclarationReader(*this, parser, name, originalName, namePos).Read();
}

// Builds a type from declaration text on a private parser, so FReport is false and only set errors
// are reported. Tokens after the type are not examined.
TPSType* TPSPascalCompiler::AddTypeS(const AnsiString& name, const AnsiString& decl) {
    CheckInCompilation();
    TPSPascalParser parser;
    parser.SetText(decl);
    // The upper-cased name marks the type as named, and the name as passed becomes its displayed
    // spelling. No position is given.
    TPSType* type = ParseTypeDeclaration(parser, UpperName(name.view()), name);
    // Every failure becomes an exception here. OpenArrayType catches it and returns nullptr
    // instead.
    if (!type) throw ZORCompilerException(FormatMessageText("Unable to register type %s", name));
    return type;
}

}  // namespace ps
