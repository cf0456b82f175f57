// The compiler's lifecycle, the compilation driver, messages and the hooks around them.
#include "engine/compiler/compiler.h"

#include <exception>

#include "engine/common/engine_errors.h"
#include "engine/compiler/host_classes.h"

namespace ps {

namespace {

// CheckInCompilation throws this text whenever a registration call arrives while FProcsPresent is
// false.
constexpr const char* kOnlyInOnUses = "This function can only be called from within the OnUses event";

// Comment, string and char errors keep their own compiler codes; every other tokenizer error kind
// is reported as ecSyntaxError.
TPSPascalCompilerErrorType ErrorForParserError(TPSParserErrorKind kind) {
    switch (kind) {
        case iCommentError:
            return ecCommentError;
        case iStringError:
            return ecStringError;
        case iCharError:
            return ecCharError;
        default:
            return ecSyntaxError;
    }
}

}  // namespace

TPSPascalCompiler::TPSPascalCompiler() {
    // The callback captures this. FParser is a member, so the callback cannot outlive the compiler
    // it reports to.
    FParser.SetOnParserError([this](TPSPascalParser&, TPSParserErrorKind kind) { OnParserErrorHandler(kind); });
}

TPSPascalCompiler::~TPSPascalCompiler() {
    // The registries go first; Clear then drops the output, the messages and the objects kept by
    // AddToFreeList.
    FreeRegistries();
    Clear();
}

void TPSPascalCompiler::OnParserErrorHandler(TPSParserErrorKind kind) {
    // The flag records that the tokenizer itself failed. The error has an empty module and param
    // and takes the parser's current position through MakeError.
    FParserHadError = true;
    MakeError("", ErrorForParserError(kind), "");
}

// Leaves the registries alone. Raw pointers returned by AddToFreeList and Msg become invalid here,
// and GetOutput and GetDebugOutput return false until a later compilation finishes.
void TPSPascalCompiler::Clear() {
    FOutput.clear();
    FDebugOutput.clear();
    FDebugPending.clear();
    FOutputReady = false;
    FMessages.clear();
    FAutoFreeList.clear();
}

bool TPSPascalCompiler::GetOutput(AnsiString& s) const {
    // The output is handed out only after FinishCompilation succeeded; otherwise s is left
    // untouched.
    if (!FOutputReady) return false;
    s = FOutput;
    return true;
}

bool TPSPascalCompiler::GetDebugOutput(AnsiString& s) const {
    if (!FOutputReady) return false;
    s = FDebugOutput;
    return true;
}

// ---- messages ----

namespace {

// Stamps the message with the parser's current token position, row and column, then moves
// ownership into the message list. The raw pointer stays valid until Clear, so a caller may move
// the message, as FinishCompilation does with SetCustomPos.
template <typename Message>
Message* PlaceMessage(std::unique_ptr<Message> message, const TPSPascalParser& parser, const AnsiString& module,
                      const AnsiString& param,
                      std::vector<std::unique_ptr<TPSPascalCompilerMessage>>& messages) {
    message->SetCustomPos(parser.CurrTokenPos(), parser.Row(), parser.Col());
    message->FModuleName = module;
    message->FParam = param;
    Message* raw = message.get();
    messages.push_back(std::move(message));
    return raw;
}

}  // namespace

TPSPascalCompilerMessage* TPSPascalCompiler::MakeError(const AnsiString& module, TPSPascalCompilerErrorType kind,
                                                       const AnsiString& param) {
    return PlaceMessage(std::make_unique<TPSPascalCompilerError>(kind), FParser, module, param, FMessages);
}

TPSPascalCompilerMessage* TPSPascalCompiler::MakeWarning(const AnsiString& module,
                                                         TPSPascalCompilerWarningType kind,
                                                         const AnsiString& param) {
    return PlaceMessage(std::make_unique<TPSPascalCompilerWarning>(kind), FParser, module, param, FMessages);
}

TPSPascalCompilerMessage* TPSPascalCompiler::MakeHint(const AnsiString& module, TPSPascalCompilerHintType kind,
                                                      const AnsiString& param) {
    return PlaceMessage(std::make_unique<TPSPascalCompilerHint>(kind), FParser, module, param, FMessages);
}

// ---- registries ----

void TPSPascalCompiler::CheckInCompilation() const {
    // FProcsPresent is true only between CreateRegistries and FreeRegistries, that is, while
    // Compile runs, including the OnUses calls it makes.
    if (!FProcsPresent) throw ZORCompilerException(kOnlyInOnUses);
}

void TPSPascalCompiler::CreateRegistries() {
    FProcsPresent = true;
    // Must run on empty registries: the main procedure has to be entry 0 of FProcs, where
    // FinishCompilation and the global block's FProcNo of 0 expect it.
    auto main = std::make_unique<TPSInternalProcedure>();
    main->OriginalName = "Main Proc";
    main->Name = AnsiString(MainProcName);
    main->NameHash = NameHash(main->Name.view());
    FGlobalBlock = std::make_unique<TPSBlockInfo>();
    FGlobalBlock->FSubType = tMainBegin;
    FGlobalBlock->FProcNo = 0;
    FGlobalBlock->FProc = main.get();
    FProcs.push_back(std::move(main));
}

void TPSPascalCompiler::FreeRegistries() {
    // The global block is dropped first because it points into FProcs. FBaseTypes holds raw
    // pointers into FTypes, so it is emptied together with FTypes.
    FGlobalBlock.reset();
    FTypes.clear();
    FProcs.clear();
    FConstants.clear();
    FVars.clear();
    FInterfaces.clear();
    FClasses.clear();
    FAttributeTypes.clear();
    FRegProcs.clear();
    FTypeNames.Clear();
    FProcNames.Clear();
    FVarNames.Clear();
    FConstNames.Clear();
    FBaseTypes.fill(nullptr);
    FContinueOffsets.clear();
    FBreakOffsets.clear();
    FAnyString = nullptr;
    FDefaultBoolType = nullptr;
    FPointerType = nullptr;
    FVariantArrayType = nullptr;
    // Once this is false, later registration calls throw and the next Compile starts a fresh
    // compilation.
    FProcsPresent = false;
}

TPSAttributeType* TPSPascalCompiler::AddAttributeType() {
    CheckInCompilation();
    FAttributeTypes.push_back(std::make_unique<TPSAttributeType>());
    return FAttributeTypes.back().get();
}

TPSAttributeType* TPSPascalCompiler::FindAttributeType(const AnsiString& name) {
    CheckInCompilation();
    // Upper-casing the name makes the lookup case-insensitive. The hash is compared before the
    // string, and the scan runs newest first, so a later attribute type of the same name shadows
    // an earlier one.
    AnsiString upper = UpperName(name.view());
    std::uint32_t hash = NameHash(upper.view());
    for (auto it = FAttributeTypes.rbegin(); it != FAttributeTypes.rend(); ++it) {
        if ((*it)->NameHash == hash && (*it)->Name == upper) return it->get();
    }
    return nullptr;
}

// ---- the compilation driver ----

bool TPSPascalCompiler::CallOnUses(const AnsiString& upperName) {
    // Without a hook every unit, SYSTEM included, is accepted. Only std::exception-derived
    // exceptions are turned into ecCustomError; anything else propagates.
    if (!OnUses) return true;
    try {
        return OnUses(*this, upperName);
    } catch (const std::exception& e) {
        MakeError("", ecCustomError, AnsiString(e.what()));
        return false;
    }
}

bool TPSPascalCompiler::Compile(const AnsiString& s) {
    // A nested call made from OnUses while the registries exist compiles the unit into the running
    // compilation instead of starting over.
    if (FProcsPresent) return CompileUsedUnit(s);
    FWithCount = -1;
    FUnitName.clear();
    FCurrUsedTypeNo = 0;
    FIsUnit = false;
    // Messages and output from any previous compilation are discarded here.
    Clear();
    FParserHadError = false;
    FreeRegistries();
    FParser.SetText(s);
    CreateRegistries();

    // The registries are freed in every case; exceptions other than the hook's pass through.
    struct Cleanup {
        // The guard is built after CreateRegistries, so every return below, and any exception
        // thrown, runs OnBeforeCleanup and then frees the registries. The output and messages
        // survive.
        TPSPascalCompiler& self;
        ~Cleanup() {
            if (self.OnBeforeCleanup) self.OnBeforeCleanup(self);
            self.FreeRegistries();
        }
    } cleanup{*this};

    DefineDefaultTypes();
    DefineBuiltinDeclarations();
    // SYSTEM is offered to the hook after the default types and built-ins exist, so the hook can
    // register against them. A false result stops before any source section is read.
    if (!CallOnUses("SYSTEM")) return false;
    if (!ProcessSections()) return false;
    return FinishCompilation();
}

// A unit's text compiled while a compilation runs (its uses clause names the unit): its
// declarations join the running compilation, then scanning continues after the unit's name.
bool TPSPascalCompiler::CompileUsedUnit(const AnsiString& s) {
    // Parsing the unit overwrites the scan state, FIsUnit and FUnitName. All three are restored
    // whether or not the unit compiled, so the outer scan resumes after the unit's name.
    const TPSPascalParser::ScanState outer = FParser.SaveState();
    const bool isUnit = FIsUnit;
    const AnsiString unitName = FUnitName;
    FParser.SetText(s);
    const bool ok = ProcessSections();
    FParser.RestoreState(outer);
    FIsUnit = isUnit;
    FUnitName = unitName;
    return ok;
}

bool TPSPascalCompiler::FinishCompilation() {
    // Entry 0 is the main procedure made by CreateRegistries, so the cast holds. Its labels are
    // resolved before the other checks.
    auto* main = static_cast<TPSInternalProcedure*>(FProcs[0].get());
    if (!ResolveLabels(*main)) return false;

    for (auto& proc : FProcs) {
        auto* internal = AsInternal(proc.get());
        // A procedure left Forwarded has no body. The error is placed at its declaration, not at
        // the current token.
        if (internal && internal->Forwarded) {
            MakeError("", ecUnsatisfiedForward, internal->Name)
                ->SetCustomPos(internal->DeclarePos, internal->DeclareRow, internal->DeclareCol);
            return false;
        }
    }

    if (OnExportCheck) {
        for (auto& proc : FProcs) {
            auto* internal = AsInternal(proc.get());
            // Entries for which AsInternal yields null are skipped. The first false answer from
            // the hook fails the compilation.
            if (internal && !OnExportCheck(*this, *internal, MakeDecl(internal->Decl))) return false;
        }
    }

    for (auto& var : FVars) {
        if (!var->Used) {
            // An unused variable only earns a hint; it does not fail the compilation.
            MakeHint("", ehVariableNotUsed, var->Name)->SetCustomPos(var->DeclarePos, var->DeclareRow, var->DeclareCol);
        }
    }

    if (!WriteImage()) return false;
    // Set only after the image was written successfully.
    FOutputReady = true;
    return true;
}

}  // namespace ps
