// Program structure: the section loop with its program and unit headers, the uses clause,
// constant, type, variable and label sections, attributes, procedure declarations (forward,
// external and with a body), the main block, end-of-procedure checks and the procedure lookup
// by name.
#include <memory>
#include <utility>
#include <vector>

#include "engine/common/byte_io.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/constant_folding.h"
#include "engine/compiler/literals.h"
#include "engine/compiler/procedure_labels.h"

namespace ps {

namespace {

// Passed as the procedure number wherever a variable belongs to no procedure: to ReadVarSection
// for the global var section, where the null procedure selects globals, and to the variable hook
// for every global.
constexpr std::uint32_t kNoProcNo = 0xFFFFFFFFu;

// The hashes are compared first, so a different name is usually turned away without a string
// comparison; both names must already be in the same upper case.
bool HasName(std::uint32_t hash, const AnsiString& name, std::uint32_t otherHash, const AnsiString& otherName) {
    return hash == otherHash && name == otherName;
}

// The upper-case name of a script or host procedure entry.
const AnsiString& ProcedureName(const TPSProcedure& proc) {
    if (auto* internal = AsInternal(&proc)) return internal->Name;
    // Any entry that is not internal is taken to be a TPSExternalProcedure, and its listed name is
    // that of its registration.
    return static_cast<const TPSExternalProcedure&>(proc).RegProc->Name;
}

// A plain linear search by exact name, with no hash; callers pass the upper-cased name because
// parameters are stored under the upper-cased token.
bool HasParameter(const TPSParametersDecl& decl, const AnsiString& upperName) {
    for (const TPSParameterDecl& param : decl.Params) {
        if (param.Name == upperName) return true;
    }
    return false;
}

// The hash of the wanted name is computed once and then compared with the NameHash stored on each
// local.
bool HasLocal(const TPSInternalProcedure& proc, const AnsiString& upperName) {
    const std::uint32_t hash = NameHash(upperName.view());
    for (const auto& local : proc.ProcVars) {
        if (HasName(hash, upperName, local->NameHash, local->Name)) return true;
    }
    return false;
}

// A name read from the script with its spelling and position.
struct DeclaredName {
    AnsiString Name;  // upper-cased
    AnsiString OrgName;
    // The position of the name's own token, later copied into the Declare fields of the entry made
    // from it.
    TPSDeclarePosition Position;
};

// Where the section loop stands in the text.
enum class SectionMarker { Start, Program, Unit, Interface, InterfaceDeclarations, Implementation, Declarations };

// Reads the declarations of the script, section by section, on the compiler's own parser.
// Every function returns false after reporting the error that ends the compilation.
class DeclarationReader {
public:
    // The reader works on the compiler's own parser, so every Next advances the compilation and
    // each error is reported at the script's current token.
    explicit DeclarationReader(TPSPascalCompiler& compiler) : c_(compiler), p_(compiler.FParser) {}

    bool ReadSections();

private:
    // ---- tokens ----
    TPSPasToken Token() const { return p_.CurrTokenID(); }
    bool At(TPSPasToken kind) const { return p_.CurrTokenID() == kind; }
    void Next() { p_.Next(); }
    TPSDeclarePosition Here() const { return TPSDeclarePosition{p_.CurrTokenPos(), p_.Row(), p_.Col()}; }
    // Name is the parser's upper-cased token and OrgName the spelling as written, both taken from
    // the current token.
    DeclaredName CurrentName() const { return DeclaredName{p_.GetToken(), p_.OriginalToken(), Here()}; }
    // Always returns false, so a failing step can be written as "return Error(...)".
    bool Error(TPSPascalCompilerErrorType kind, const AnsiString& param = AnsiString()) {
        c_.MakeError("", kind, param);
        return false;
    }
    // Moves past the current token if it is of the kind, else reports the error.
    bool Skip(TPSPasToken kind, TPSPascalCompilerErrorType error) {
        if (!At(kind)) return Error(error);
        Next();
        return true;
    }

    // ---- sections ----
    bool InInterfacePart() const {
        // Both interface markers count, so the interface part lasts through its const, type, var
        // and label sections until "implementation".
        return marker_ == SectionMarker::Interface || marker_ == SectionMarker::InterfaceDeclarations;
    }
    // After a declaration section, the marker leaves the header states, so a later "program",
    // "unit", "interface" or "uses" is rejected with ecBeginExpected.
    void EnterDeclarations() {
        marker_ = InInterfacePart() ? SectionMarker::InterfaceDeclarations : SectionMarker::Declarations;
    }
    bool ReadHeaderName();
    bool ReadUses();
    bool ReadConstSection();
    bool ReadTypeSection();
    bool ReadVarSection(TPSInternalProcedure* proc, std::uint32_t procNo);
    bool ReadVariableGroup(TPSInternalProcedure* proc, std::uint32_t procNo);
    // The type after the colon of a name list, registered as used; nullptr after an error.
    TPSType* ReadTypeAfterColon();
    bool IsDuplicateVariable(const AnsiString& name, const TPSInternalProcedure* proc);
    void AddGlobalVariable(const DeclaredName& name, TPSType* type);
    void AddLocalVariable(TPSInternalProcedure& proc, std::uint32_t procNo, const DeclaredName& name, TPSType* type);
    bool ReadLabelSection(TPSInternalProcedure& proc);
    bool IsDuplicateLabel(const AnsiString& name, const TPSInternalProcedure& proc);
    bool ReadMainBlock();
    bool ReadEndOfProgram();

    // ---- attributes ----
    bool ReadAttributes(TPSAttributes& attributes);
    bool ReadAttribute(TPSAttributes& attributes);
    bool ReadAttributeValue(const TPSAttributeTypeField& field, TPSAttribute& attribute);
    void AttachTypeAttributes(TPSType& type, TPSAttributes& attributes);

    // ---- procedures ----
    bool ReadProcedure();
    bool ReadProcedureDeclaration(TPSAttributes attributes);
    TPSInternalProcedure* FindForwarded(const AnsiString& name, std::uint32_t& procNo);
    bool ReadParameterList(TPSParametersDecl& decl, const AnsiString& procName, bool isFunction,
                           const TPSInternalProcedure* forward);
    bool ReadParameterGroup(TPSParametersDecl& decl, const AnsiString& procName, const TPSInternalProcedure* forward,
                            std::uint32_t& paramNo);
    bool ReadExternal(const DeclaredName& name, TPSParametersDecl& decl, TPSAttributes& attributes);
    TPSInternalProcedure* AddInternalProcedure(const DeclaredName& name, TPSParametersDecl decl,
                                               TPSAttributes attributes);
    bool ReadProcedureBody(TPSInternalProcedure& proc, std::uint32_t procNo);
    void EmitLocalPushes(TPSInternalProcedure& proc);
    void HintUnusedLocals(TPSInternalProcedure& proc);

    TPSPascalCompiler& c_;
    TPSPascalParser& p_;
    // Starts at Start for each reader; ProcessSections makes a new reader for every compilation.
    SectionMarker marker_ = SectionMarker::Start;
};

// ---- the section loop ----

bool DeclarationReader::ReadSections() {
    // Each case reads one whole section and leaves the parser on the token after it. The loop ends
    // only by returning: at end of file, after the main block, after the closing "end" "." or on
    // an error.
    for (;;) {
        switch (Token()) {
            case CSTI_EOF:
                // An end of file that follows a parser error ends the compilation without a
                // further error.
                if (c_.FParserHadError) return false;
                // AllowNoEnd lets the text stop after its declarations, with no main block and no
                // "end" ".".
                if (c_.AllowNoEnd) return true;
                return Error(ecUnexpectedEndOfFile);
            case CSTII_program:
                // A "program" header is accepted only as the very first section, so a second
                // header or one after declarations fails.
                if (marker_ != SectionMarker::Start) return Error(ecBeginExpected);
                if (!ReadHeaderName()) return false;
                marker_ = SectionMarker::Program;
                break;
            case CSTII_Unit:
                // A unit header needs AllowUnit. FIsUnit is set before the name is read, so it
                // stays set even when the header then fails.
                if (marker_ != SectionMarker::Start || !c_.AllowUnit) return Error(ecBeginExpected);
                c_.FIsUnit = true;
                if (!ReadHeaderName()) return false;
                marker_ = SectionMarker::Unit;
                break;
            case CSTII_Interface:
                // "interface" must directly follow the unit header. A "uses" right after the
                // header moves the marker to Declarations, so "interface" is refused after it.
                if (marker_ != SectionMarker::Unit) return Error(ecBeginExpected);
                Next();
                marker_ = SectionMarker::Interface;
                break;
            case CSTII_Implementation:
                // After "implementation" the marker leaves the interface part, so procedure
                // headers need bodies again.
                if (!InInterfacePart()) return Error(ecBeginExpected);
                Next();
                marker_ = SectionMarker::Implementation;
                break;
            case CSTII_uses:
                // "uses" is allowed only before any declaration, which also rules out a second
                // uses clause, because every uses moves the marker to a declaration state.
                if (marker_ != SectionMarker::Start && marker_ != SectionMarker::Program &&
                    marker_ != SectionMarker::Unit && marker_ != SectionMarker::Interface) {
                    return Error(ecBeginExpected);
                }
                if (!ReadUses()) return false;
                marker_ = marker_ == SectionMarker::Interface ? SectionMarker::InterfaceDeclarations
                                                              : SectionMarker::Declarations;
                break;
            // An open bracket starts attributes in front of a procedure. In the interface part the
            // marker is left as it is, so "implementation" is still accepted afterwards.
            case CSTI_OpenBlock:
            case CSTII_procedure:
            case CSTII_function:
                if (!ReadProcedure()) return false;
                if (!InInterfacePart()) marker_ = SectionMarker::Declarations;
                break;
            case CSTII_const:
                if (!ReadConstSection()) return false;
                EnterDeclarations();
                break;
            case CSTII_type:
                if (!ReadTypeSection()) return false;
                EnterDeclarations();
                break;
            case CSTII_var:
                if (!ReadVarSection(nullptr, kNoProcNo)) return false;
                EnterDeclarations();
                break;
            case CSTII_Label:
                // Labels outside any procedure belong to the main procedure, which the global
                // block holds.
                if (!ReadLabelSection(*c_.FGlobalBlock->FProc)) return false;
                EnterDeclarations();
                break;
            case CSTII_begin:
                // The main block ends the section loop, and its result is the result of the whole
                // read.
                return ReadMainBlock();
            case CSTII_end:
                // A bare "end" without a main block is accepted only in a unit or when
                // AllowNoBegin is set.
                if (!c_.AllowNoBegin && !c_.IsUnit()) return Error(ecBeginExpected);
                return ReadEndOfProgram();
            default:
                return Error(ecBeginExpected);
        }
    }
}

// "program" or "unit" name ";"; the name is not kept.
bool DeclarationReader::ReadHeaderName() {
    // Skips the "program" or "unit" keyword.
    Next();
    return Skip(CSTI_Identifier, ecIdentifierExpected) && Skip(CSTI_SemiColon, ecSemicolonExpected);
}

// "uses" name {"," name} ";", asking the unit hook about every name.
bool DeclarationReader::ReadUses() {
    // The names are collected only to catch a repeat within this clause. They are compared
    // upper-cased, so "Foo, FOO" is a duplicate. SYSTEM is refused like a repeat.
    Next();
    std::vector<AnsiString> names;
    for (;;) {
        if (!At(CSTI_Identifier)) return Error(ecIdentifierExpected);
        const AnsiString name = p_.GetToken();
        if (name == "SYSTEM") return Error(ecDuplicateIdentifier, name);
        for (const AnsiString& earlier : names) {
            if (earlier == name) return Error(ecDuplicateIdentifier, name);
        }
        names.push_back(name);
        // A refusal from the unit hook ends the clause without an error of its own.
        if (!c_.CallOnUses(name)) return false;
        Next();
        if (At(CSTI_SemiColon)) {
            Next();
            return true;
        }
        // Anything other than a comma or semicolon after a name is reported as a missing
        // semicolon.
        if (!Skip(CSTI_Comma, ecSemicolonExpected)) return false;
    }
}

// "const" {name "=" constant-expression ";"}.
bool DeclarationReader::ReadConstSection() {
    Next();
    // A const section must hold at least one constant.
    if (!At(CSTI_Identifier)) return Error(ecIdentifierExpected);
    do {
        const DeclaredName name = CurrentName();
        // Types are not checked, so a constant may take the name of a type, but not that of a
        // procedure, variable or other constant.
        if (c_.IsDuplicateGlobal(name.Name, false, true, true, true)) return Error(ecDuplicateIdentifier, name.OrgName);
        Next();
        if (!Skip(CSTI_Equal, ecIsExpected)) return false;
        // ReadConstant reads and evaluates the expression; a null result ends the section without
        // a further error.
        TKrRVariantPtr value = c_.ReadConstant(p_);
        if (!value) return false;
        if (!Skip(CSTI_SemiColon, ecSemicolonExpected)) return false;
        auto constant = std::make_unique<TPSConstant>();
        constant->OrgName = name.OrgName;
        constant->Name = name.Name;
        constant->NameHash = NameHash(name.Name.view());
        // The constant's position is that of its name, not of its value.
        constant->DeclPos = name.Position.Pos;
        constant->DeclRow = name.Position.Row;
        constant->DeclCol = name.Position.Col;
        constant->Value = std::move(value);
        c_.FConstants.push_back(std::move(constant));
    } while (At(CSTI_Identifier));
    return true;
}

// "type" {[attribute] name "=" type ";"}; an attribute followed by "procedure" or "function"
// starts a procedure declaration, which ends the section.
bool DeclarationReader::ReadTypeSection() {
    Next();
    // The first entry may also begin with an attribute bracket.
    if (!At(CSTI_Identifier) && !At(CSTI_OpenBlock)) return Error(ecIdentifierExpected);
    do {
        TPSAttributes attributes;
        if (!ReadAttributes(attributes)) return false;
        // The attributes read in front of the header are handed to the procedure.
        if (At(CSTII_procedure) || At(CSTII_function)) return ReadProcedureDeclaration(std::move(attributes));
        if (!At(CSTI_Identifier)) return Error(ecIdentifierExpected);
        const DeclaredName name = CurrentName();
        // Constants are not checked here, so a type may take a constant's name, but not the name
        // of a type, procedure or variable.
        if (c_.IsDuplicateGlobal(name.Name, true, true, true, false)) return Error(ecDuplicateIdentifier, name.OrgName);
        Next();
        if (!Skip(CSTI_Equal, ecIsExpected)) return false;
        // The new type is parsed with its name and position. Its attributes are attached only
        // after it was parsed, and before its semicolon is checked.
        TPSType* type = c_.ParseTypeDeclaration(p_, name.Name, name.OrgName, name.Position);
        if (!type) return false;
        AttachTypeAttributes(*type, attributes);
        if (!Skip(CSTI_SemiColon, ecSemicolonExpected)) return false;
    } while (At(CSTI_Identifier) || At(CSTI_OpenBlock));
    return true;
}

// "var" {name {"," name} ":" type ";"}: global variables when `proc` is null, else locals.
bool DeclarationReader::ReadVarSection(TPSInternalProcedure* proc, std::uint32_t procNo) {
    Next();
    if (!At(CSTI_Identifier)) return Error(ecIdentifierExpected);
    do {
        if (!ReadVariableGroup(proc, procNo)) return false;
    } while (At(CSTI_Identifier));
    return true;
}

TPSType* DeclarationReader::ReadTypeAfterColon() {
    // Skips the colon; the type is parsed with empty names and then passed through UseType.
    Next();
    TPSType* type = c_.ParseTypeDeclaration(p_, "", "");
    return type ? c_.UseType(type) : nullptr;
}

// Every name of the group is checked against the others and against earlier declarations before
// the type is read, and entries are added only after the type and semicolon succeed, so a failing
// group adds nothing. For "a, b, a: Integer;" the second a fails.
bool DeclarationReader::ReadVariableGroup(TPSInternalProcedure* proc, std::uint32_t procNo) {
    std::vector<DeclaredName> group;
    for (;;) {
        if (!At(CSTI_Identifier)) return Error(ecIdentifierExpected);
        const DeclaredName name = CurrentName();
        bool inGroup = false;
        for (const DeclaredName& earlier : group) inGroup = inGroup || earlier.Name == name.Name;
        if (inGroup || IsDuplicateVariable(name.Name, proc)) return Error(ecDuplicateIdentifier, name.OrgName);
        group.push_back(name);
        Next();
        // A colon ends the name list; any token other than a comma is reported as ecColonExpected.
        if (At(CSTI_Colon)) break;
        if (!Skip(CSTI_Comma, ecColonExpected)) return false;
    }
    TPSType* type = ReadTypeAfterColon();
    if (!type) return false;
    if (!Skip(CSTI_SemiColon, ecSemicolonExpected)) return false;
    // Each name of the group gets the same type pointer.
    for (const DeclaredName& name : group) {
        if (proc) {
            AddLocalVariable(*proc, procNo, name, type);
        } else {
            AddGlobalVariable(name, type);
        }
    }
    return true;
}

// Result, procedures and constants always clash; globals clash with globals, locals with the
// locals and parameters of their procedure. Types never clash with variables.
bool DeclarationReader::IsDuplicateVariable(const AnsiString& name, const TPSInternalProcedure* proc) {
    if (!proc) return c_.IsDuplicateGlobal(name, false, true, true, true);
    // Global variables are not checked for locals, so a local may take the name of a global
    // variable.
    return c_.IsDuplicateGlobal(name, false, true, false, true) || HasParameter(proc->Decl, name) ||
           HasLocal(*proc, name);
}

// The name and declaration position of a new global or local variable entry.
template <typename Entry>
void SetDeclaredName(Entry& entry, const DeclaredName& name) {
    entry.OrgName = name.OrgName;
    entry.Name = name.Name;
    entry.NameHash = NameHash(name.Name.view());
    entry.DeclarePos = name.Position.Pos;
    entry.DeclareRow = name.Position.Row;
    entry.DeclareCol = name.Position.Col;
}

void DeclarationReader::AddGlobalVariable(const DeclaredName& name, TPSType* type) {
    auto var = std::make_unique<TPSVar>();
    SetDeclaredName(*var, name);
    var->aType = type;
    c_.FVars.push_back(std::move(var));
    // The hook runs after the push, so the index it receives is that of the new entry, e.g. 0 for
    // the first global, with kNoProcNo as its procedure.
    if (c_.OnUseVariable) {
        c_.OnUseVariable(c_, ivtGlobal, static_cast<std::int32_t>(c_.FVars.size() - 1), kNoProcNo, name.Position.Pos,
                         "");
    }
}

void DeclarationReader::AddLocalVariable(TPSInternalProcedure& proc, std::uint32_t procNo, const DeclaredName& name,
                                         TPSType* type) {
    auto local = std::make_unique<TPSProcVar>();
    SetDeclaredName(*local, name);
    local->AType = type;
    proc.ProcVars.push_back(std::move(local));
    // For a local the hook gets its index within proc.ProcVars and the procedure number of its
    // owner.
    if (c_.OnUseVariable) {
        c_.OnUseVariable(c_, ivtVariable, static_cast<std::int32_t>(proc.ProcVars.size() - 1), procNo,
                         name.Position.Pos, "");
    }
}

// "label" name {"," name} ";".
bool DeclarationReader::ReadLabelSection(TPSInternalProcedure& proc) {
    Next();
    for (;;) {
        // A label section must name at least one label.
        if (!At(CSTI_Identifier)) return Error(ecIdentifierExpected);
        const DeclaredName name = CurrentName();
        if (IsDuplicateLabel(name.Name, proc)) return Error(ecDuplicateIdentifier, name.OrgName);
        // A label is only declared here. ResolveLabels later fails the procedure if it was never
        // placed in the body.
        AddLabel(proc, name.Name);
        Next();
        if (At(CSTI_SemiColon)) {
            Next();
            return true;
        }
        if (!Skip(CSTI_Comma, ecCommaExpected)) return false;
    }
}

bool DeclarationReader::IsDuplicateLabel(const AnsiString& name, const TPSInternalProcedure& proc) {
    // A label must differ from the procedure's own name, from global procedures, variables and
    // constants (types are not checked), and from the procedure's parameters, locals and labels.
    return name == proc.Name || c_.IsDuplicateGlobal(name, false, true, true, true) ||
           HasParameter(proc.Decl, name) || HasLocal(proc, name) || FindLabel(proc, name) >= 0;
}

// The main block: its "begin" is the main procedure's declaration position.
bool DeclarationReader::ReadMainBlock() {
    TPSInternalProcedure& main = *c_.FGlobalBlock->FProc;
    // The position is taken at "begin" before ProcessBlock moves the parser on.
    main.DeclarePos = p_.CurrTokenPos();
    main.DeclareRow = p_.Row();
    main.DeclareCol = p_.Col();
    return c_.ProcessBlock(*c_.FGlobalBlock);
}

// "end" "." closing a program without a main block, or a unit.
bool DeclarationReader::ReadEndOfProgram() {
    // Skips the "end".
    Next();
    if (!Skip(CSTI_Period, ecPeriodExpected)) return false;
    return true;
}

// ---- attributes ----

bool DeclarationReader::ReadAttributes(TPSAttributes& attributes) {
    // Any number of attributes may precede a declaration, each one starting with "[".
    while (At(CSTI_OpenBlock)) {
        if (!ReadAttribute(attributes)) return false;
    }
    return true;
}

// "[" attribute-type-name "(" values ")" "]": one constant value per visible field, in order;
// hidden fields take a zero value of their type.
bool DeclarationReader::ReadAttribute(TPSAttributes& attributes) {
    Next();
    if (!At(CSTI_Identifier)) return Error(ecIdentifierExpected);
    // The attribute type is looked up by the upper-cased token, and an unknown name is reported in
    // its original spelling.
    TPSAttributeType* attributeType = c_.FindAttributeType(p_.GetToken());
    if (!attributeType) return Error(ecUnknownIdentifier, p_.OriginalToken());
    Next();
    if (!Skip(CSTI_OpenRound, ecOpenRoundExpected)) return false;
    auto attribute = std::make_unique<TPSAttribute>();
    attribute->AType = attributeType;
    bool firstValue = true;
    // Values receives one entry per field, hidden or not, so its indexes match Fields. For fields
    // A (visible), B (hidden) and C (visible), "[T(1, 2)]" gives the values 1, a zero value, 2.
    for (const TPSAttributeTypeField& field : attributeType->Fields) {
        if (field.Hidden) {
            attribute->Values.push_back(c_.NewVariant(field.FieldType));
            continue;
        }
        // A comma is needed before each visible value but the first; hidden fields take no text at
        // all.
        if (!firstValue && !Skip(CSTI_Comma, ecCommaExpected)) return false;
        firstValue = false;
        if (!ReadAttributeValue(field, *attribute)) return false;
    }
    // Once every field is filled, ")" and "]" must follow, so a surplus value fails with
    // ecCloseRoundExpected.
    if (!Skip(CSTI_CloseRound, ecCloseRoundExpected) || !Skip(CSTI_CloseBlock, ecCloseBlockExpected)) return false;
    attributes.Items.push_back(std::move(attribute));
    return true;
}

bool DeclarationReader::ReadAttributeValue(const TPSAttributeTypeField& field, TPSAttribute& attribute) {
    TKrRVariantPtr value = c_.ReadConstant(p_);
    if (!value) return false;
    TPSFoldError error;
    // The value must be assignable to the field's type and is then converted in place by FoldCast;
    // a failure of either check is reported as ecTypeMismatch.
    if (!c_.TypesAssignable(field.FieldType, value->FType, true) || !FoldCast(*value, field.FieldType, error)) {
        return Error(ecTypeMismatch);
    }
    attribute.Values.push_back(std::move(value));
    return true;
}

void DeclarationReader::AttachTypeAttributes(TPSType& type, TPSAttributes& attributes) {
    // Each attribute is moved into the type before its hook runs, so the hook sees it already
    // attached to the type.
    for (auto& attribute : attributes.Items) {
        type.Attributes.Items.push_back(std::move(attribute));
        TPSAttribute& attached = *type.Attributes.Items.back();
        if (attached.AType && attached.AType->OnApplyAttributeToType) {
            attached.AType->OnApplyAttributeToType(c_, type, attached);
        }
    }
    // Clears the moved-from slots, leaving the caller's list empty.
    attributes.Items.clear();
}

// ---- procedures ----

// [attribute] ("procedure" | "function") ...
bool DeclarationReader::ReadProcedure() {
    TPSAttributes attributes;
    if (!ReadAttributes(attributes)) return false;
    // Attributes that are not followed by "procedure" or "function" are reported as
    // ecBeginExpected.
    if (!At(CSTII_procedure) && !At(CSTII_function)) return Error(ecBeginExpected);
    return ReadProcedureDeclaration(std::move(attributes));
}

// ("procedure" | "function") name [parameter-list] [":" result-type] ";" then "forward" ";",
// "external" string ";" or a body. In the interface part of a unit the header alone declares
// the procedure, as "forward" does.
bool DeclarationReader::ReadProcedureDeclaration(TPSAttributes attributes) {
    const bool isFunction = At(CSTII_function);
    // The keyword's position, not the name's, is what OnFunctionStart receives.
    const TPSDeclarePosition keyword = Here();
    Next();
    if (!At(CSTI_Identifier)) return Error(ecIdentifierExpected);
    const DeclaredName name = CurrentName();
    // The start hook runs before any check, so it is also called for declarations that then fail.
    if (c_.OnFunctionStart) c_.OnFunctionStart(name.OrgName, keyword.Pos, keyword.Row, keyword.Col);
    std::uint32_t forwardNo = 0;
    // A forwarded procedure of the same name is exempt from the duplicate check, because this
    // declaration completes it.
    TPSInternalProcedure* forward = FindForwarded(name.Name, forwardNo);
    if (!forward && c_.IsDuplicateGlobal(name.Name, true, true, true, true)) {
        // The error names the upper-cased name rather than the spelling as written.
        return Error(ecDuplicateIdentifier, name.Name);
    }
    Next();

    TPSParametersDecl decl;
    // The forwarded entry is passed so that parameter names are also checked against its locals
    // and labels.
    if (!ReadParameterList(decl, name.Name, isFunction, forward)) return false;
    if (isFunction) {
        if (!Skip(CSTI_Colon, ecColonExpected)) return false;
        TPSType* result = c_.ParseTypeDeclaration(p_, "", "");
        if (!result) return false;
        decl.Result = c_.UseType(result);
    }
    if (!Skip(CSTI_SemiColon, ecSemicolonExpected)) return false;

    // "external" is taken only for a new name. After a forwarded header it falls through to the
    // body, where it is refused with ecBeginExpected.
    if (At(CSTII_External) && !forward) return ReadExternal(name, decl, attributes);
    // In the interface part each header is declared as forward. Repeating a header that is already
    // forwarded fails.
    if (At(CSTII_Forward) || InInterfacePart()) {
        if (forward) return Error(ecBeginExpected);
        if (At(CSTII_Forward)) {
            Next();
            if (!Skip(CSTI_SemiColon, ecSemicolonExpected)) return false;
        }
        // The flag lets FindForwarded find this entry when the body arrives.
        AddInternalProcedure(name, std::move(decl), std::move(attributes))->Forwarded = true;
        return true;
    }

    TPSInternalProcedure* proc = forward;
    std::uint32_t procNo = forwardNo;
    if (forward) {
        // The declarations must match. The entry then takes the new declaration and position,
        // keeps the attributes of its header, and drops any attributes written in front of the
        // body.
        if (!forward->Decl.Same(decl)) return Error(ecForwardParameterMismatch);
        forward->Forwarded = false;
        forward->Decl = std::move(decl);
        forward->DeclarePos = name.Position.Pos;
        forward->DeclareRow = name.Position.Row;
        forward->DeclareCol = name.Position.Col;
    } else {
        proc = AddInternalProcedure(name, std::move(decl), std::move(attributes));
        // A new procedure's number is its index in FProcs. Attribute hooks run only on this path,
        // where header and body are read together.
        procNo = static_cast<std::uint32_t>(c_.FProcs.size() - 1);
        for (auto& attribute : proc->Attributes.Items) {
            if (attribute->AType && attribute->AType->OnApplyAttributeToProc &&
                !attribute->AType->OnApplyAttributeToProc(c_, *proc, *attribute)) {
                // A hook that refuses ends the declaration without an error of its own.
                return false;
            }
        }
    }
    if (!ReadProcedureBody(*proc, procNo)) return false;
    // The end hook gets the position of the token after the body.
    if (c_.OnFunctionEnd) c_.OnFunctionEnd(name.OrgName, p_.CurrTokenPos(), p_.Row(), p_.Col());
    return true;
}

// The earliest forwarded script procedure of that name.
TPSInternalProcedure* DeclarationReader::FindForwarded(const AnsiString& name, std::uint32_t& procNo) {
    const TPSNameIndex& names = c_.ProcNames();
    TPSInternalProcedure* earliest = nullptr;
    // The walk goes from the newest entry to older ones. Each forwarded match overwrites the
    // previous one, so the last match found, the oldest, is returned.
    for (std::uint32_t i = names.Newest(name.view()); i != TPSNameIndex::kNone; i = names.Older(i)) {
        auto* internal = AsInternal(c_.FProcs[i].get());
        if (internal && internal->Forwarded) {
            procNo = i;
            earliest = internal;
        }
    }
    return earliest;
}

// "(" [group {";" group}] ")". Parameters are numbered for the variable hook from 1 in a
// function (its result is number 0) and from 0 in a procedure.
bool DeclarationReader::ReadParameterList(TPSParametersDecl& decl, const AnsiString& procName, bool isFunction,
                                          const TPSInternalProcedure* forward) {
    // Without "(" the procedure has no parameters; an empty "()" is also accepted.
    if (!At(CSTI_OpenRound)) return true;
    Next();
    if (At(CSTI_CloseRound)) {
        Next();
        return true;
    }
    // For "function F(a, b: Integer)", a is number 1 and b is number 2; in a procedure they would
    // be 0 and 1.
    std::uint32_t paramNo = isFunction ? 1 : 0;
    for (;;) {
        if (!ReadParameterGroup(decl, procName, forward, paramNo)) return false;
        if (At(CSTI_CloseRound)) {
            Next();
            return true;
        }
        if (!Skip(CSTI_SemiColon, ecSemicolonExpected)) return false;
    }
}

// ["const" | "var" | "out"] name {"," name} ":" type.
bool DeclarationReader::ReadParameterGroup(TPSParametersDecl& decl, const AnsiString& procName,
                                           const TPSInternalProcedure* forward, std::uint32_t& paramNo) {
    TPSParameterMode mode = pmIn;
    // "const" leaves the mode at pmIn, the same as no keyword.
    if (At(CSTII_const)) {
        Next();
    } else if (At(CSTII_var)) {
        mode = pmInOut;
        Next();
    } else if (At(CSTII_out)) {
        mode = pmOut;
        Next();
    }
    const std::size_t first = decl.Params.size();
    for (;;) {
        if (!At(CSTI_Identifier)) return Error(ecIdentifierExpected);
        const DeclaredName name = CurrentName();
        // A parameter may not be named RESULT, share the procedure's upper-cased name or repeat an
        // earlier parameter. Against a forwarded entry it also may not match one of its locals or
        // labels.
        if (name.Name == "RESULT" || name.Name == procName || HasParameter(decl, name.Name) ||
            (forward && (HasLocal(*forward, name.Name) || FindLabel(*forward, name.Name) >= 0))) {
            return Error(ecDuplicateIdentifier, name.OrgName);
        }
        TPSParameterDecl param;
        param.Name = name.Name;
        param.OrgName = name.OrgName;
        param.Mode = mode;
        param.DeclarePos = name.Position.Pos;
        param.DeclareRow = name.Position.Row;
        param.DeclareCol = name.Position.Col;
        decl.Params.push_back(std::move(param));
        Next();
        if (At(CSTI_Colon)) break;
        if (!Skip(CSTI_Comma, ecColonExpected)) return false;
    }
    TPSType* type = ReadTypeAfterColon();
    if (!type) return false;
    // The hook gets the current number of procedure entries as the procedure number; for a new
    // procedure this equals the index AddInternalProcedure then gives it.
    const auto procCount = static_cast<std::uint32_t>(c_.FProcs.size());
    for (std::size_t i = first; i < decl.Params.size(); ++i) {
        decl.Params[i].aType = type;
        if (c_.OnUseVariable) {
            c_.OnUseVariable(c_, ivtParam, static_cast<std::int32_t>(paramNo), procCount, decl.Params[i].DeclarePos,
                             "");
        }
        ++paramNo;
    }
    return true;
}

// "external" string ";": the external-procedure hook supplies the registration, which the
// compiler then owns; without one the declaration fails with an empty custom error.
bool DeclarationReader::ReadExternal(const DeclaredName& name, TPSParametersDecl& decl, TPSAttributes& attributes) {
    Next();
    if (!At(CSTI_String)) return Error(ecStringExpected);
    // The string token is turned into its text before being passed to the hook.
    const AnsiString external = StringTokenText(p_.GetToken().view());
    Next();
    // The semicolon is only checked here and is skipped after the registration has succeeded.
    if (!At(CSTI_SemiColon)) return Error(ecSemicolonExpected);
    TPSRegProc* registration = c_.OnExternalProc ? c_.OnExternalProc(c_, decl, name.OrgName, external) : nullptr;
    // No hook, or a hook returning null, fails with ecCustomError and an empty parameter.
    if (!registration) return Error(ecCustomError);
    // FRegProcs takes ownership of the returned registration, and a new external entry in FProcs
    // points at it.
    c_.FRegProcs.emplace_back(registration);
    auto proc = std::make_unique<TPSExternalProcedure>();
    proc->RegProc = registration;
    proc->Attributes = std::move(attributes);
    c_.FProcs.push_back(std::move(proc));
    Next();
    return true;
}

TPSInternalProcedure* DeclarationReader::AddInternalProcedure(const DeclaredName& name, TPSParametersDecl decl,
                                                              TPSAttributes attributes) {
    auto proc = std::make_unique<TPSInternalProcedure>();
    proc->SetName(name.OrgName);
    proc->Decl = std::move(decl);
    proc->Attributes = std::move(attributes);
    proc->DeclarePos = name.Position.Pos;
    proc->DeclareRow = name.Position.Row;
    proc->DeclareCol = name.Position.Col;
    c_.FProcs.push_back(std::move(proc));
    // The cast holds because the entry was just created as a TPSInternalProcedure.
    return static_cast<TPSInternalProcedure*>(c_.FProcs.back().get());
}

// ["export" ";"] {var-section | label-section} "begin" statements "end" ";", then the checks
// at the end of a procedure.
bool DeclarationReader::ReadProcedureBody(TPSInternalProcedure& proc, std::uint32_t procNo) {
    if (At(CSTII_Export)) {
        Next();
        if (!Skip(CSTI_SemiColon, ecSemicolonExpected)) return false;
    }
    // Var and label sections may come in any number and order until "begin"; any other token
    // fails.
    for (;;) {
        if (At(CSTII_var)) {
            if (!ReadVarSection(&proc, procNo)) return false;
        } else if (At(CSTII_Label)) {
            if (!ReadLabelSection(proc)) return false;
        } else if (At(CSTII_begin)) {
            break;
        } else {
            return Error(ecBeginExpected);
        }
    }
    // Debug names are written once all locals are known. The local pushes are emitted before
    // ProcessBlock, so they come first in the procedure's code.
    c_.WriteDebugProcedureNames(proc, procNo);
    EmitLocalPushes(proc);
    TPSBlockInfo block;
    block.FOwner = c_.FGlobalBlock.get();
    block.FProcNo = procNo;
    block.FProc = &proc;
    block.FSubType = tProcBegin;
    if (!c_.ProcessBlock(block)) return false;
    // Hints come after the body, since the Used and ResultUsed flags are set while statements
    // compile.
    HintUnusedLocals(proc);
    proc.Data.ShrinkToFit();  // complete: the spare room of its growth is not needed any more
    // Labels are resolved last, once every goto of the body has been emitted.
    return c_.ResolveLabels(proc);
}

// One opPushType per local variable, in declaration order, creates the locals on the stack.
void DeclarationReader::EmitLocalPushes(TPSInternalProcedure& proc) {
    ByteWriter code;
    for (const auto& local : proc.ProcVars) {
        // Each push takes 5 bytes, an opcode and a uint32 type number, so two locals add 10 bytes.
        code.writeU8(opPushType);
        code.writeU32(local->AType->FinalTypeNo);
    }
    proc.Data += std::string_view(code.bytes());
}

// Hints for locals never used and for a result never assigned or read, at their declarations.
void DeclarationReader::HintUnusedLocals(TPSInternalProcedure& proc) {
    for (const auto& local : proc.ProcVars) {
        // Locals with an empty name are skipped, as they are in the debug name list.
        if (!local->Used && !local->Name.empty()) {
            c_.MakeHint("", ehVariableNotUsed, local->Name)
                ->SetCustomPos(local->DeclarePos, local->DeclareRow, local->DeclareCol);
        }
    }
    if (proc.Decl.Result && !proc.ResultUsed) {
        c_.MakeHint("", ehVariableNotUsed, "Result")->SetCustomPos(proc.DeclarePos, proc.DeclareRow, proc.DeclareCol);
    }
}

}  // namespace

// Each call makes a fresh reader whose marker starts at Start.
bool TPSPascalCompiler::ProcessSections() { return DeclarationReader(*this).ReadSections(); }

bool TPSPascalCompiler::ResolveLabels(TPSInternalProcedure& proc) {
    // Any declared label never placed fails the procedure with ecUnSetLabel and its name.
    for (std::uint32_t i = 0; i < proc.Labels.Count(); ++i) {
        const AnsiString entry = proc.Labels.GetItem(i);
        if (LabelOffset(entry) == kLabelNotPlaced) {
            MakeError("", ecUnSetLabel, LabelName(entry));
            return false;
        }
    }
    // Each goto records the offset just after its 4-byte operand, and the operand receives the
    // target minus that offset. For after 20 and target 8 it holds the uint32 wrap of -12, a jump
    // back from the operand's end.
    for (std::uint32_t i = 0; i < proc.Gotos.Count(); ++i) {
        const AnsiString entry = proc.Gotos.GetItem(i);
        const std::uint32_t after = GotoOffset(entry);
        const std::uint32_t target = LabelOffset(proc.Labels.GetItem(GotoLabelIndex(entry)));
        // An offset too small or beyond the code is skipped and left unpatched.
        if (after < 4 || after > proc.Data.size()) continue;
        StoreU32(proc.Data.data() + after - 4, static_cast<std::uint32_t>(target - after));
    }
    return true;
}

bool TPSPascalCompiler::IsDuplicateGlobal(const AnsiString& upperName, bool checkTypes, bool checkProcs,
                                          bool checkVars, bool checkConsts) {
    // RESULT counts as a duplicate whatever the flags.
    if (upperName == "RESULT") return true;
    const std::string_view name = upperName.view();
    // Each flag selects one table to search: types, procedures, variables, constants.
    if (checkTypes && TypeNames().Newest(name) != TPSNameIndex::kNone) return true;
    if (checkProcs) {
        if (ProcNames().Newest(name) != TPSNameIndex::kNone) return true;
        // Registered host procedures are searched too, because one appears in FProcs only after
        // FindProc has used it.
        const std::uint32_t hash = NameHash(name);
        for (const auto& reg : FRegProcs) {
            if (HasName(hash, upperName, reg->NameHash, reg->Name)) return true;
        }
    }
    if (checkVars && VarNames().Newest(name) != TPSNameIndex::kNone) return true;
    return checkConsts && ConstNames().Newest(name) != TPSNameIndex::kNone;
}

const TPSNameIndex& TPSPascalCompiler::ProcNames() {
    // The index is brought up to date with FProcs before each lookup, since procedures are
    // appended throughout the compilation.
    FProcNames.Update(FProcs.size(), [this](std::size_t i) -> const AnsiString& { return ProcedureName(*FProcs[i]); });
    return FProcNames;
}

std::int32_t TPSPascalCompiler::FindProc(const AnsiString& name) {
    AnsiString upper = name;
    UpperNameInPlace(upper);
    // Script entries, including host entries already added, win over registrations.
    const std::uint32_t newest = ProcNames().Newest(upper.view());
    if (newest != TPSNameIndex::kNone) return static_cast<std::int32_t>(newest);
    const std::uint32_t hash = NameHash(upper.view());
    // Registrations are scanned from the newest, so a later one of the same name wins. Its new
    // entry is found by ProcNames on later calls, so it is not appended twice.
    for (auto it = FRegProcs.rbegin(); it != FRegProcs.rend(); ++it) {
        if (!HasName(hash, upper, (*it)->NameHash, (*it)->Name)) continue;
        auto proc = std::make_unique<TPSExternalProcedure>();
        proc->RegProc = it->get();
        FProcs.push_back(std::move(proc));
        return static_cast<std::int32_t>(FProcs.size() - 1);
    }
    return -1;
}

TPSParametersDecl* TPSPascalCompiler::UseExternalProc(const AnsiString& name) {
    const std::int32_t procNo = FindProc(name);
    if (procNo < 0) return nullptr;
    TPSProcedure* proc = FProcs[static_cast<std::size_t>(procNo)].get();
    // A script procedure gives null; only host procedures yield their registration's declaration.
    if (proc->IsInternal()) return nullptr;
    return &static_cast<TPSExternalProcedure*>(proc)->RegProc->Decl;
}

}  // namespace ps
