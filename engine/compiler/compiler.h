// TPSPascalCompiler: turns one script text into a bytecode image and debug data, collecting
// messages on the way. Its operations are spread over several files by concern:
//   compiler.cpp             lifecycle, the compilation driver, messages, hooks
//   type_registry.cpp        default types, type registration, UseType, FindType
//   type_declaration.cpp     the type grammar (script type sections and AddTypeS)
//   declaration_strings.cpp  host declaration strings (AddFunction, AddDelphiFunction, grammar B)
//   type_rules.cpp           TypesAssignable: which types a value may be stored into
//   variable_registry.cpp    constants and variables registered by the host, TPSConstant setters
//   declarations.cpp         program structure: sections, uses, const/type/var/label, procedures
//   constant_expression.cpp  constant expressions and their folding
//   builtin_declarations.cpp the declarations every compilation starts with
//   host_interfaces.cpp      host interfaces
//   host_classes.cpp         host classes: registration, member lookup, compatibility
//   image_writer.cpp         writing the image from the registries
//   values.h/.cpp            the value tree of expressions
//   expressions.cpp          expression parsing, name resolution, postfix operations, folding
//   class_members.cpp        members of host classes in expressions (methods, properties,
//                            constructors)
//   expression_types.cpp     operator typing (BinaryResultType) and argument checks
//   codegen.h/.cpp           operands, temporaries, materialisation, assignments, calls
//   statements.cpp           statement parsing and lowering (ProcessBlock)
//   member_imports.cpp       imports made for class members, casts, interface methods and nil
//                            assignments
//   debug_writer.cpp         the debug data written beside the code
// and helpers of their own: signature_reader (parameter lists and results of declarations),
// literals (literal typing), constant_folding (compile-time arithmetic), constant_encoding
// (constants in the image's encoding), procedure_labels (label and goto entries), name_index
// (the registries' entries by name).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/compiler/compile_types.h"
#include "engine/compiler/host_classes.h"
#include "engine/compiler/host_interfaces.h"
#include "engine/compiler/messages.h"
#include "engine/compiler/name_index.h"
#include "engine/compiler/tokenizer.h"

namespace ps {

enum TPSVariableType : std::uint8_t { ivtGlobal = 0, ivtParam = 1, ivtVariable = 2 };

enum TPSSubOptType : std::uint8_t {
    tMainBegin = 0,
    tProcBegin = 1,
    tSubBegin = 2,
    tOneLiner = 3,
    tifOneliner = 4,
    tRepeat = 5,
    tTry = 6,
    tTryEnd = 7,
};

// A block being compiled.
struct TPSBlockInfo {
    TPSBlockInfo* FOwner = nullptr;
    std::vector<void*> FWithList;  // active `with` subjects (filled by the statement compiler)
    std::uint32_t FProcNo = 0;
    TPSInternalProcedure* FProc = nullptr;
    TPSSubOptType FSubType = tMainBegin;
};

// The result of parsing a constant expression: a value or nothing (the error is reported).
using TKrRVariantPtr = std::unique_ptr<TKrRVariant>;

class TPSPascalCompiler {
public:
    // Hooks (all optional; the compiler is the first argument).
    using TPSOnUses = std::function<bool(TPSPascalCompiler&, const AnsiString& name)>;
    using TPSOnExportCheck = std::function<bool(TPSPascalCompiler&, TPSInternalProcedure&, const AnsiString& procDecl)>;
    using TPSOnExternalProc = std::function<TPSRegProc*(TPSPascalCompiler&, TPSParametersDecl& decl,
                                                        const AnsiString& name, const AnsiString& external)>;
    using TPSOnUseVariable = std::function<void(TPSPascalCompiler&, TPSVariableType, std::int32_t varNo,
                                                std::uint32_t procNo, std::uint32_t position,
                                                const AnsiString& propData)>;
    using TPSOnWriteLine = std::function<bool(TPSPascalCompiler&, std::uint32_t position)>;
    using TPSOnTranslateLineInfo = std::function<void(TPSPascalCompiler&, std::uint32_t& pos, std::uint32_t& row,
                                                      std::uint32_t& col, AnsiString& fileName)>;
    using TPSOnFunction = std::function<void(const AnsiString& name, std::uint32_t pos, std::uint32_t row,
                                             std::uint32_t col)>;
    using TPSOnNotify = std::function<bool(TPSPascalCompiler&)>;
    using TPSOnCleanup = std::function<void(TPSPascalCompiler&)>;

    TPSPascalCompiler();
    ~TPSPascalCompiler();
    TPSPascalCompiler(const TPSPascalCompiler&) = delete;
    TPSPascalCompiler& operator=(const TPSPascalCompiler&) = delete;

    // ---- lifecycle and results (compiler.cpp) ----
    // Compiles a script. Called while a compilation runs (from the unit hook), it compiles a
    // unit's text into the running compilation instead.
    bool Compile(const AnsiString& s);
    bool GetOutput(AnsiString& s) const;
    bool GetDebugOutput(AnsiString& s) const;
    void Clear();

    TPSPascalCompilerMessage* MakeError(const AnsiString& module, TPSPascalCompilerErrorType kind,
                                        const AnsiString& param);
    TPSPascalCompilerMessage* MakeWarning(const AnsiString& module, TPSPascalCompilerWarningType kind,
                                          const AnsiString& param);
    TPSPascalCompilerMessage* MakeHint(const AnsiString& module, TPSPascalCompilerHintType kind,
                                       const AnsiString& param);
    std::size_t MsgCount() const { return FMessages.size(); }
    TPSPascalCompilerMessage* Msg(std::size_t i) const { return FMessages[i].get(); }

    // Objects freed by the next Clear.
    template <typename T>
    T* AddToFreeList(std::unique_ptr<T> obj) {
        T* raw = obj.get();
        FAutoFreeList.emplace_back(std::shared_ptr<T>(std::move(obj)));
        return raw;
    }

    // Procedure number of a name (script and used host procedures newest first, then the
    // registered host procedures, appending the first match); -1 if absent.
    std::int32_t FindProc(const AnsiString& name);
    // The declaration of a host procedure of that name, making it used; nullptr if none.
    TPSParametersDecl* UseExternalProc(const AnsiString& name);

    TPSAttributeType* AddAttributeType();
    TPSAttributeType* FindAttributeType(const AnsiString& name);

    // ---- type registration (type_registry.cpp, type_declaration.cpp) ----
    TPSType* AddType(const AnsiString& name, std::uint8_t baseType);
    TPSType* AddTypeS(const AnsiString& name, const AnsiString& decl);
    TPSType* AddTypeCopy(const AnsiString& name, TPSType* typeNo);
    TPSType* AddTypeCopyN(const AnsiString& name, const AnsiString& fType);
    TPSType* FindType(const AnsiString& name);  // newest first, aliases resolved; never raises

    // ---- host procedures (declaration_strings.cpp) ----
    TPSRegProc* AddFunction(const AnsiString& header);
    TPSRegProc* AddDelphiFunction(const AnsiString& decl);
    AnsiString MakeDecl(const TPSParametersDecl& decl) const;

    // ---- constants and variables registered by the host (variable_registry.cpp) ----
    TPSConstant* AddConstant(const AnsiString& name, TPSType* fType);
    TPSConstant* AddConstantN(const AnsiString& name, const AnsiString& fType);
    TPSVar* AddVariable(const AnsiString& name, TPSType* fType);
    TPSVar* AddVariableN(const AnsiString& name, const AnsiString& fType);
    TPSVar* AddUsedVariable(const AnsiString& name, TPSType* fType);
    TPSVar* AddUsedVariableN(const AnsiString& name, const AnsiString& fType);
    TPSVar* AddUsedPtrVariable(const AnsiString& name, TPSType* fType);
    TPSVar* AddUsedPtrVariableN(const AnsiString& name, const AnsiString& fType);

    // ---- host classes (host_classes.cpp) ----
    // A class registered by class reference (named after the class) or by name; an existing
    // class of that name is returned (AddClassN then takes the given ancestor).
    TPSCompileTimeClass* AddClass(TPSCompileTimeClass* inheritsFrom, rtl::TClass aClass);
    TPSCompileTimeClass* AddClassN(TPSCompileTimeClass* inheritsFrom, const AnsiString& aClass);
    TPSCompileTimeClass* FindClass(const AnsiString& aClass);  // first registered wins; nullptr if none

    // ---- host interfaces (host_interfaces.cpp) ----
    TPSInterface* AddInterface(TPSInterface* inheritedFrom, const TGUID& guid, const AnsiString& name);
    TPSInterface* FindInterface(const AnsiString& name);  // raises "Unknown interface: %s"

    // ---- registries by position ----
    std::size_t GetTypeCount() const { return FTypes.size(); }
    TPSType* GetType(std::size_t i) const { return FTypes[i].get(); }
    std::size_t GetVarCount() const { return FVars.size(); }
    TPSVar* GetVar(std::size_t i) const { return FVars[i].get(); }
    std::size_t GetProcCount() const { return FProcs.size(); }
    TPSProcedure* GetProc(std::size_t i) const { return FProcs[i].get(); }
    std::size_t GetConstCount() const { return FConstants.size(); }
    TPSConstant* GetConst(std::size_t i) const { return FConstants[i].get(); }
    std::size_t GetRegProcCount() const { return FRegProcs.size(); }
    TPSRegProc* GetRegProc(std::size_t i) const { return FRegProcs[i].get(); }

    // ---- properties ----
    void* ID() const { return FID; }
    void SetID(void* id) { FID = id; }
    bool IsUnit() const { return FIsUnit; }
    const AnsiString& UnitName() const { return FUnitName; }
    bool AllowNoBegin = false;
    bool AllowNoEnd = false;
    bool AllowUnit = false;
    bool BooleanShortCircuit = false;
    bool UTF8Decode = false;

    TPSOnUses OnUses;
    TPSOnExportCheck OnExportCheck;
    TPSOnExternalProc OnExternalProc;
    TPSOnUseVariable OnUseVariable;
    TPSOnWriteLine OnWriteLine;
    TPSOnTranslateLineInfo OnTranslateLineInfo;
    TPSOnFunction OnFunctionStart;
    TPSOnFunction OnFunctionEnd;
    TPSOnNotify OnBeforeOutput;
    TPSOnCleanup OnBeforeCleanup;

    // True while a compilation runs (the registries exist); registration needs it.
    bool InCompilation() const { return FProcsPresent; }

    // ================= engine-internal operations, shared between the compiler's files ===========

    // Raises ZORCompilerException "This function can only be called from within the OnUses event"
    // when no compilation runs.
    void CheckInCompilation() const;

    // -- types (type_registry.cpp) --
    void DefineDefaultTypes();
    // Marks a type (alias resolved) and its parts used and numbers it; returns the resolved type.
    TPSType* UseType(TPSType* type);
    // The first registered type of exactly class TPSType with that base code (new if none), used.
    TPSType* AnonymousBaseType(std::uint8_t baseType);
    // Earliest registered type of that upper-case name (aliases resolved); nullptr if none.
    TPSType* FindTypeOldestFirst(std::string_view upperName);
    // Appends a type object to the registry and returns it.
    TPSType* RegisterType(std::unique_ptr<TPSType> type);
    // The internal open-array type for an element type ("array of const" when element is nullptr
    // and isConst is set), created on first use; nullptr for an unsupported element type.
    TPSType* OpenArrayType(TPSType* element, bool isConst);

    // -- the type grammar (type_declaration.cpp) --
    // Parses a type at the parser's current token. `name` empty: anonymous (or the found type).
    // Errors are reported only when `parser` is the compiler's own parser. On that parser the
    // new named type takes `namePos` (where its name stands in the type section); anonymous
    // types take the position of their first token.
    TPSType* ParseTypeDeclaration(TPSPascalParser& parser, const AnsiString& name, const AnsiString& originalName,
                                  const TPSDeclarePosition& namePos = TPSDeclarePosition());

    // -- declaration strings (declaration_strings.cpp) --
    // Grammar B. `className` non-empty allows "constructor". On success fills the name and decl.
    bool ParseProcedureHeader(TPSPascalParser& parser, const AnsiString& className, TPSType* classType,
                              AnsiString& orgName, TPSParametersDecl& decl, bool* isConstructor);
    // Property declaration string: "Type [IndexType ...]"; false if a name is unknown.
    bool ParsePropertyDeclaration(const AnsiString& text, TPSParametersDecl& decl);

    // -- type rules (type_rules.cpp) --
    bool TypesAssignable(TPSType* dest, TPSType* source, bool allowEnumIntegerMix = false);

    // -- constant expressions (constant_expression.cpp) --
    TKrRVariantPtr ReadConstant(TPSPascalParser& parser);
    // A new compile-time value of a type.
    TKrRVariantPtr NewVariant(TPSType* type);

    // Calls OnUses for a unit name (upper-cased). False, or an exception from the hook (whose
    // message becomes an ecCustomError), fails the compilation. (compiler.cpp)
    bool CallOnUses(const AnsiString& upperName);

    // -- declarations (declarations.cpp) --
    bool ProcessSections();
    // End-of-procedure label check: a label never placed gives ecUnSetLabel; otherwise every
    // recorded goto is patched. False after reporting an error.
    bool ResolveLabels(TPSInternalProcedure& proc);
    // The statement part of a block, from its "begin" to the closing "end" and the token that
    // must follow ("." after the main block, ";" after a procedure body); the code ends with
    // opReturn. False after reporting an error.
    bool ProcessBlock(TPSBlockInfo& block);
    bool IsDuplicateGlobal(const AnsiString& upperName, bool checkTypes, bool checkProcs, bool checkVars,
                           bool checkConsts);

    // -- the registries by upper-case name (name_index.h): each brings its index up to date
    // with the registry and returns it. Types by Name (type_registry.cpp), procedures by the
    // name of the script procedure or of the host registration (declarations.cpp), global
    // variables and constants by Name (variable_registry.cpp). --
    const TPSNameIndex& TypeNames();
    const TPSNameIndex& ProcNames();
    const TPSNameIndex& VarNames();
    const TPSNameIndex& ConstNames();

    // -- built-ins (builtin_declarations.cpp) --
    void DefineBuiltinDeclarations();

    // -- output (image_writer.cpp) --
    bool WriteImage();

    // ---- expressions, statements, code generation ----
    // ProcessBlock (declared with the declarations above) is implemented in statements.cpp.
    // Debug data (debug_writer.cpp): at a procedure body's "begin" the parameter and local
    // names; a position record for the current token before a statement's code; the procedure
    // and global variable name tables when the image is written.
    void WriteDebugProcedureNames(const TPSInternalProcedure& proc, std::uint32_t procNo);
    void WriteDebugPosition(std::uint32_t procNo, const TPSInternalProcedure& proc);
    void WriteDebugNameTables();
    // Debug data goes through a small buffer into FDebugOutput, a few kilobytes at a time
    // rather than one growth of the string per statement; FlushDebugData moves in the rest.
    void AppendDebugData(std::string_view bytes);
    void FlushDebugData();
    // Imports made for members (member_imports.cpp): an unnamed host registration carrying the
    // import text, appended to the procedures; the procedure number is returned and cached in
    // the member.
    std::uint32_t AddMemberImport(const AnsiString& importDecl, const TPSParametersDecl& decl);
    // The nil-assignment import of a class or interface type.
    std::uint32_t NilImport(TPSType& type);
    std::uint32_t InterfaceMethodImport(TPSInterfaceMethod& method);
    // The import of a class method or constructor, and the read and write imports of a property.
    std::uint32_t ClassMethodImport(TPSDelphiClassItemMethod& method);
    std::uint32_t PropertyReadImport(TPSDelphiClassItemProperty& property);
    std::uint32_t PropertyWriteImport(TPSDelphiClassItemProperty& property);
    // The cast import of a source class or interface type ("class:+"), made with the target of
    // the first cast compiled from it.
    std::uint32_t CastImport(TPSType& source, TPSType& target);

    // ================= state =================
    TPSType* FAnyString = nullptr;
    AnsiString FUnitName;
    void* FID = nullptr;
    TPSType* FDefaultBoolType = nullptr;
    // ___Pointer and TVariantArray, the first types of those names (DefineDefaultTypes).
    TPSType* FPointerType = nullptr;
    TPSType* FVariantArrayType = nullptr;
    std::vector<std::unique_ptr<TPSRegProc>> FRegProcs;
    std::vector<std::unique_ptr<TPSConstant>> FConstants;
    std::vector<std::unique_ptr<TPSProcedure>> FProcs;
    std::vector<std::unique_ptr<TPSType>> FTypes;
    std::vector<std::unique_ptr<TPSAttributeType>> FAttributeTypes;
    std::vector<std::unique_ptr<TPSVar>> FVars;
    AnsiString FOutput;
    TPSPascalParser FParser;
    bool FParserHadError = false;
    std::vector<std::unique_ptr<TPSPascalCompilerMessage>> FMessages;
    bool FIsUnit = false;
    AnsiString FDebugOutput;
    std::string FDebugPending;
    std::vector<std::uint32_t> FContinueOffsets;
    std::vector<std::uint32_t> FBreakOffsets;
    std::vector<std::shared_ptr<void>> FAutoFreeList;
    std::vector<std::unique_ptr<TPSCompileTimeClass>> FClasses;
    std::int32_t FWithCount = 0;
    std::int32_t FTryCount = 0;
    std::int32_t FExceptFinallyCount = 0;
    std::int32_t fInCompile = 0;
    std::vector<std::unique_ptr<TPSInterface>> FInterfaces;
    std::uint32_t FCurrUsedTypeNo = 0;
    std::unique_ptr<TPSBlockInfo> FGlobalBlock;
    bool FProcsPresent = false;
    bool FOutputReady = false;

private:
    TPSNameIndex FTypeNames;
    TPSNameIndex FProcNames;
    TPSNameIndex FVarNames;
    TPSNameIndex FConstNames;
    // AnonymousBaseType's answer per base code, once found.
    std::array<TPSType*, 256> FBaseTypes{};

    TPSCompileTimeClass* NewClass(TPSCompileTimeClass* inheritsFrom, const AnsiString& name, rtl::TClass hostClass);
    void CreateRegistries();
    void FreeRegistries();
    void OnParserErrorHandler(TPSParserErrorKind kind);
    bool FinishCompilation();
    bool CompileUsedUnit(const AnsiString& s);
};

}  // namespace ps
