// TPSScript: creation and hooks, Compile with its fixed order of imports, Execute, the
// registration operations and the error properties.
#include "engine/component/script.h"

#include <cstring>

#include "engine/common/engine_errors.h"
#include "engine/runtime/exec/errors.h"
#include "engine/runtime/host_calls/interface_methods.h"
#include "engine/runtime/values/value_layout.h"
#include "engine/runtime/values/values.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace ps {

// Builds the class record once, on the first call, with TComponent as its parent; the Creates
// factory lets the class system construct a TPSScript for a given owner.
rtl::TClass TPSScript::StaticClass() {
    static const rtl::TClassInfo info =
        rtl::TClassInfo("TPSScript", rtl::TComponent::StaticClass())
            .Creates(&rtl::CreateOwned<TPSScript, rtl::TComponent>);
    return &info;
}

TPSScript::TPSScript(rtl::TComponent* AOwner)
    : rtl::TComponent(AOwner),
      FScript(std::make_unique<rtl::TStringList>()),
      FPlugins(std::make_unique<TPSPlugins>(this)),
      FDefines(std::make_unique<rtl::TStringList>()) {
    // The compiler, executor and preprocessor each store this component as their ID; the debugger
    // subclass reads the executor's one back to reach itself from executor callbacks.
    FComp.SetID(this);
    // The unit named exactly "SYSTEM" runs every compile-time import through ImportSystem; any
    // other unit name goes to CompileUnknownUnit, and the returned bool is the compiler's result
    // for that uses clause.
    FComp.OnUses = [this](TPSPascalCompiler& sender, const rtl::AnsiString& name) {
        if (name == "SYSTEM") return ImportSystem();
        return CompileUnknownUnit(sender, name);
    };
    // A procedure passes the check unless an OnVerifyProc handler sets its Error flag.
    FComp.OnExportCheck = [this](TPSPascalCompiler&, TPSInternalProcedure& proc, const rtl::AnsiString& decl) {
        return FireOnVerifyProc(proc, decl);
    };
    FExec.SetId(this);
    // A read of a notification variable asks the host for its value; FireOnGetNotificationVariant
    // raises when no OnGetNotificationVariant handler is assigned.
    FExec.SetOnGetNVariant([this](TPSExec*, const rtl::AnsiString& name, rtl::Variant& v) {
        v = FireOnGetNotificationVariant(name);
    });
    FExec.SetOnSetNVariant([this](TPSExec*, const rtl::AnsiString& name, rtl::Variant& v) {
        // The handler receives a copy, so nothing it does reaches the executor's variant through
        // v.
        const rtl::Variant copy = v;
        FireOnSetNotificationVariant(name, copy);
    });
    FPP.SetID(this);
    // Include files requested by the preprocessor come from OnNeedFile; without a handler the
    // request fails.
    FPP.SetOnNeedFile([this](TPSPreProcessor&, const rtl::AnsiString& orgin, rtl::AnsiString& fileName,
                             rtl::AnsiString& output) { return FireOnNeedFile(this, orgin, fileName, output); });
}

TPSScript::~TPSScript() {
    // Plug-ins outlive the component: they only stop telling it about their end.
    for (int i = 0; i < FPlugins->Count(); ++i) {
        if (TPSPlugin* plugin = FPlugins->Item(i)->Plugin()) plugin->RemoveFreeNotification(this);
    }
    // The explicit resets fix the release order ahead of the members' own destruction; once
    // FPlugins is null, Notification ignores any remove notice that arrives later.
    FDefines.reset();
    FRuntimeImporter.reset();
    FPlugins.reset();
    FScript.reset();
}

rtl::AnsiString TPSScript::About() { return "Tavrin script engine: compiler, executor and debugger"; }

// ---- compiling ----

rtl::AnsiString TPSScript::ScriptText() const {
    // The lines joined by CR LF in one buffer of the final size, each copied straight in.
    const int count = FScript->Count();
    // Worked example: lines "ab", "" and "c" give 2+0+1 characters plus 2 separators of 2, so 7 in
    // total: "ab\r\n\r\nc". No lines give an empty text, and one line gets no separator.
    std::size_t length = 0;
    for (int i = 0; i < count; ++i) length += FScript->Get(i).size();
    if (count > 1) length += 2 * static_cast<std::size_t>(count - 1);
    std::u16string text(length, u'\0');
    char16_t* at = text.data();
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            *at++ = u'\r';
            *at++ = u'\n';
        }
        const rtl::UnicodeString line = FScript->Get(i);
        // An empty line copies nothing; only its separator lands in the buffer, and at advances by
        // zero.
        if (!line.empty()) std::memcpy(at, line.data(), line.size() * sizeof(char16_t));
        at += line.size();
    }
    // The UTF-16 text is converted to the 8-bit form that the compiler is given.
    return rtl::UnicodeToAnsi(text);
}

// Run-time imports are rebuilt on every compile. The executor's state, error code, special imports
// and function list are cleared first, so no host function from an earlier compile remains. Then
// the import rounds run in order.
void TPSScript::PrepareRuntime() {
    FExec.Clear();
    FExec.CMD_Err(ErNoError);
    FExec.ClearspecialProcImports();
    FExec.ClearFunctionList();
    RegisterInterfaceLibrary(FExec);  // the executor's own "intf" import stays available
    // Replaces any earlier importer, so a RuntimeImporter() pointer taken before this call no
    // longer refers to the current one.
    FRuntimeImporter = std::make_unique<TPSRuntimeClassImporter>();
    ForEachPlugin([this](TPSPlugin& p) { p.ExecImport1(*this, *FRuntimeImporter); });
    FireOnExecImport(*FRuntimeImporter);
    ForEachPlugin([this](TPSPlugin& p) { p.ExecImport2(*this, *FRuntimeImporter); });
    // Runs after both plug-in rounds and OnExecImport, so it registers every class that they added
    // to the importer.
    RegisterClassLibraryRuntime(FExec, *FRuntimeImporter);
    ForEachPlugin([this](TPSPlugin& p) { p.ExecOnUses(*this); });
}

// The compile-time hooks run in a fixed order: CompOnUses, CompileImport1, OnCompImport,
// CompileImport2, then OnCompile. Host registrations made in these hooks are accepted because
// FCanAdd is set while compiling.
bool TPSScript::ImportSystem() {
    ForEachPlugin([this](TPSPlugin& p) { p.CompOnUses(*this); });
    ForEachPlugin([this](TPSPlugin& p) { p.CompileImport1(*this); });
    FireOnCompImport();
    ForEachPlugin([this](TPSPlugin& p) { p.CompileImport2(*this); });
    FireOnCompile();
    // Every message held so far is scanned, so an error recorded anywhere in this compile fails
    // the SYSTEM import. Message kinds other than TPSPascalCompilerError do not.
    for (std::size_t i = 0; i < FComp.MsgCount(); ++i) {
        if (dynamic_cast<TPSPascalCompilerError*>(FComp.Msg(i))) return false;
    }
    return true;
}

bool TPSScript::Compile() {
    PrepareRuntime();  // first: its import events may still change the Script lines
    return CompilePrepared(ScriptText());
}

bool TPSScript::CompileText(const rtl::AnsiString& text) {
    PrepareRuntime();
    return CompilePrepared(text);
}

// FCanAdd opens the Add... registrations for the hooks that FComp.Compile calls and is cleared
// once the compile succeeds.
bool TPSScript::CompilePrepared(const rtl::AnsiString& text) {
    FCanAdd = true;
    // Each option is bit n of FCompilerOptions for the option of value n. Example: 0b0101 turns on
    // AllowNoBegin and AllowNoEnd and leaves AllowUnit and BooleanShortCircuit off.
    FComp.AllowNoBegin = (FCompilerOptions >> icAllowNoBegin) & 1;
    FComp.AllowUnit = (FCompilerOptions >> icAllowUnit) & 1;
    FComp.AllowNoEnd = (FCompilerOptions >> icAllowNoEnd) & 1;
    FComp.BooleanShortCircuit = (FCompilerOptions >> icBooleanShortCircuit) & 1;
    // Without the preprocessor, compiler positions already refer to text, so no line translation
    // is installed. The image is then loaded even when SuppressLoadData is set.
    if (!FUsePreProcessor) {
        FComp.OnTranslateLineInfo = nullptr;
        if (!FComp.Compile(text)) return false;
        FCanAdd = false;
        return LoadExec();
    }
    FPP.Clear();
    // Defines are copied after Clear, so the preprocessor starts from the current Defines list.
    CopyDefines();
    // Maps positions in the preprocessed output back to the row, column and file of the source
    // they came from.
    FComp.OnTranslateLineInfo = [this](TPSPascalCompiler&, std::uint32_t& pos, std::uint32_t& row, std::uint32_t& col,
                                       rtl::AnsiString& fileName) { FPP.TranslateLineInfo(pos, row, col, fileName); };
    FPP.SetOnProcessDirective([this](TPSPreProcessor& sender, TPSPascalPreProcessorParser& parser, bool active,
                                     const rtl::AnsiString& name, const rtl::AnsiString& param, bool& go) {
        FireOnProcessDirective(sender, parser, active, name, param, go);
    });
    FPP.SetOnProcessUnknowDirective([this](TPSPreProcessor& sender, TPSPascalPreProcessorParser& parser, bool active,
                                           const rtl::AnsiString& name, const rtl::AnsiString& param, bool& go) {
        FireOnProcessUnknowDirective(sender, parser, active, name, param, go);
    });
    FPP.SetMainFile(text);
    FPP.SetMainFileName(FMainFileName);
    rtl::AnsiString output;
    FPP.PreProcess(FMainFileName, output);
    bool result = FComp.Compile(output);
    if (result) {
        FCanAdd = false;
        // With SuppressLoadData the image stays unloaded here, and Execute or ExecuteFunction
        // loads it later.
        if (!FSuppressLoadData) result = LoadExec();
    }
    // Adjusted whether or not the compile succeeded, so error messages point into the original
    // files.
    FPP.AdjustMessages(FComp.FMessages);
    return result;
}

void TPSScript::CopyDefines() {
    // Each define is converted to 8-bit text and appended in list order.
    for (int i = 0; i < FDefines->Count(); ++i) FPP.Defines().Add(rtl::UnicodeToAnsi(FDefines->Get(i).view()));
}

// The OnFindUnknownFile handler gets an empty origin and the unit name in FileName, which it may
// change; it returns the unit source in output. Without a handler, or when the handler fails, an
// unknown-identifier error is raised, naming the file only in the second case.
bool TPSScript::CompileUnknownUnit(TPSPascalCompiler& Sender, const rtl::AnsiString& UnitName) {
    if (!OnFindUnknownFile) {
        Sender.MakeError("", ecUnknownIdentifier, "");
        return false;
    }
    rtl::AnsiString fileName = UnitName;
    rtl::AnsiString output;
    if (!OnFindUnknownFile(this, rtl::AnsiString(), fileName, output)) {
        Sender.MakeError("", ecUnknownIdentifier, fileName);
        return false;
    }
    const bool allowUnit = Sender.AllowUnit;
    // Unit syntax is accepted for this nested compile whatever the options are; the caller's
    // setting is put back afterwards on both paths.
    Sender.AllowUnit = true;
    bool result = false;
    if (FUsePreProcessor) {
        CopyDefines();
        // The preprocessor's main file and name become the unit's for this compile; messages of
        // the sender are adjusted to the unit's files.
        FPP.SetMainFile(output);
        FPP.SetMainFileName(fileName);
        rtl::AnsiString text;
        FPP.PreProcess(fileName, text);
        result = Sender.Compile(text);
        FPP.AdjustMessages(Sender.FMessages);
    } else {
        Sender.OnTranslateLineInfo = nullptr;
        result = Sender.Compile(output);
    }
    Sender.AllowUnit = allowUnit;
    return result;
}

bool TPSScript::LoadExec() {
    rtl::AnsiString image;
    if (!FComp.GetOutput(image)) return false;
    // A missing or unloadable image fails the load. Absent debug output does not fail it; the
    // script then simply runs without debug data.
    if (!FExec.LoadData(image.view())) return false;
    if (FUseDebugInfo) {
        rtl::AnsiString debugData;
        if (FComp.GetDebugOutput(debugData)) FExec.LoadDebugData(debugData.view());
    }
    return true;
}

void TPSScript::GetCompiled(rtl::AnsiString& data) const {
    if (!FComp.GetOutput(data)) throw rtl::Exception("Script is not compiled");
}

void TPSScript::SetCompiled(const rtl::AnsiString& data) {
    PrepareRuntime();
    if (!FExec.LoadData(data.view())) {
        // The message is built from the executor's error code and parameter, as ExecErrorToString
        // builds it.
        throw rtl::Exception(ErrorText(FExec.ExceptionCode(), FExec.ExceptionString().view()));
    }
}

// ---- running ----

bool TPSScript::Execute() {
    // Only isRunning counts as running here, so a paused executor is not refused by this check.
    if (Running()) throw rtl::Exception("Script engine already running");
    if (FSuppressLoadData) LoadExec();
    FireOnExecute();
    FExec.SetDebugEnabled(FUseDebugInfo);
    // The line hook is set only while OnLine is assigned, and cleared otherwise.
    if (OnLine) FExec.SetOnRunLine([this](TPSExec*) { FireOnLine(); });
    else FExec.SetOnRunLine(nullptr);
    // True only when RunScript succeeds and no exception code is left in the executor.
    const bool ran = FExec.RunScript() && FExec.ExceptionCode() == ErNoError;
    FireOnAfterExecute();
    return ran;
}

rtl::Variant TPSScript::ExecuteFunction(std::span<const rtl::Variant> Params, std::string_view ProcName) {
    if (FSuppressLoadData) LoadExec();
    FireOnExecute();
    FExec.SetDebugEnabled(FUseDebugInfo);
    // The destructor of after fires OnAfterExecute once the result is taken, and also when
    // RunProcPN throws.
    struct AfterExecute {
        TPSScript& script;
        ~AfterExecute() { script.FireOnAfterExecute(); }
    } after{*this};
    return FExec.RunProcPN(Params, ProcName);
}

void TPSScript::Stop() {
    // Stopping is allowed while the script is running or paused; any other state raises "Not
    // running".
    if (FExec.Status() != isRunning && FExec.Status() != isPaused) throw rtl::Exception("Not running");
    FExec.Stop();
}

// ---- registrations ----

bool TPSScript::AddHostProcedure(const rtl::AnsiString& Decl,
                                 const std::function<TProcRec*(const rtl::AnsiString&)>& reg,
                                 const rtl::AnsiString& cppShape) {
    // Outside a compile, or when the compiler rejects the declaration by throwing, nothing is
    // registered. The C++ function is registered only when the declaration's shape matches
    // cppShape, because of the short-circuit in the check below.
    if (!FCanAdd) return false;
    TPSRegProc* declared = nullptr;
    try {
        declared = FComp.AddDelphiFunction(Decl);
    } catch (const rtl::Exception&) {
        return false;
    }
    if (declared->ImportDecl != cppShape || !reg(declared->Name)) {
        // The declaration and the C++ function disagree: the script must not see the name.
        FComp.FRegProcs.pop_back();
        return false;
    }
    return true;
}

bool TPSScript::AddRegisteredVariable(const rtl::AnsiString& VarName, const rtl::AnsiString& VarType) {
    // VarType must name a type the compiler already knows; an exception from AddUsedVariable or a
    // null result also gives false.
    if (!FCanAdd) return false;
    TPSType* type = FComp.FindType(VarType);
    if (!type) return false;
    TPSVar* var = nullptr;
    try {
        var = FComp.AddUsedVariable(VarName, type);
    } catch (const rtl::Exception&) {
        return false;
    }
    if (!var) return false;
    // The variable is exported under its own declared name.
    var->ExportName = var->Name;
    return true;
}

bool TPSScript::AddRegisteredPTRVariable(const rtl::AnsiString& VarName, const rtl::AnsiString& VarType) {
    if (!AddRegisteredVariable(VarName, VarType)) return false;
    // The variable just added is taken to be the last entry of FVars.
    FComp.FVars.back()->SaveAsPointer = true;
    return true;
}

bool TPSScript::AddNotificationVariant(const rtl::AnsiString& VarName) {
    // Declares a variable of the notification-variant type, whose reads and writes reach the host
    // through the executor hooks installed in the constructor.
    return AddRegisteredVariable(VarName, "!NOTIFICATIONVARIANT");
}

// ---- variables ----

TPSVariant* TPSScript::GetVariable(std::string_view Name) const { return FExec.GetVar2(Name); }

bool TPSScript::SetVarToInstance(std::string_view VarName, rtl::TObject* cl) {
    TPSVariant* var = GetVariable(VarName);
    if (!var) return false;
    // An unknown variable gives false. A variable whose type is not a class still gives true, but
    // nothing is stored.
    if (var->FType && var->FType->FBaseType == tcClass) StoreRef(var->Data(), cl);
    return true;
}

void TPSScript::SetPointerToData(std::string_view VarName, void* Data, TPSTypeRec* aType) {
    TPSVariant* var = GetVariable(VarName);
    if (!var || !aType) throw rtl::Exception("Unable to find variable");
    // A variable that is not a pointer is left unchanged without an error.
    if (!var->FType || var->FType->FBaseType != tcPointer) return;
    const PointerValue old = LoadPointer(var->Data());
    // A target that the old pointer owned is destroyed first. The new value has Owned 0, so the
    // script never frees Data.
    if (old.Owned != 0 && old.Target) DestroyHeapValue(old.Target, old.TargetType);
    StorePointer(var->Data(), PointerValue{Data, aType, 0});
}

// ---- positions and lookups ----

bool TPSScript::TranslatePositionRC(std::uint32_t Proc, std::uint32_t Position, std::uint32_t& Row,
                                    std::uint32_t& Col, rtl::AnsiString& fn) const {
    // The linear position that TranslatePositionEx produces is not needed and is discarded.
    std::uint32_t pos = 0;
    return FExec.TranslatePositionEx(Proc, Position, pos, Row, Col, fn);
}

bool TPSScript::TranslatePositionPos(std::uint32_t Proc, std::uint32_t Position, std::uint32_t& Pos,
                                     rtl::AnsiString& fn) const {
    std::uint32_t row = 0, col = 0;
    return FExec.TranslatePositionEx(Proc, Position, Pos, row, col, fn);
}

rtl::TMethod TPSScript::GetProcMethod(std::string_view ProcName) { return FExec.GetProcAsMethodN(ProcName); }

TPSTypeRec* TPSScript::FindNamedType(std::string_view Name) const {
    const std::int32_t index = FExec.GetType(Name);
    // A negative index means the name is unknown and gives nullptr.
    return index < 0 ? nullptr : FExec.GetTypeNo(static_cast<std::uint32_t>(index));
}

TPSTypeRec* TPSScript::FindBaseType(std::uint8_t Bt) const { return FExec.FindType2(Bt); }

rtl::AnsiString TPSScript::CompilerErrorToStr(std::uint32_t I) const {
    const TPSPascalCompilerMessage& msg = *FComp.Msg(I);
    return "[" + msg.ErrorType() + "] " + msg.ModuleName() + "(" + rtl::AnsiString(std::to_string(msg.Row())) + ":" +
           rtl::AnsiString(std::to_string(msg.Col())) + "): " + msg.ShortMessageToString();
}

rtl::AnsiString TPSScript::ExecErrorToString() const {
    return ErrorText(FExec.ExceptionCode(), FExec.ExceptionString().view());
}

std::uint32_t TPSScript::ExecErrorPosition() const {
    // Converts the failing procedure and its bytecode offset into a position in the source.
    return FExec.TranslatePosition(FExec.ExceptionProcNo(), FExec.ExceptionPos());
}

TPSScript::SourcePoint TPSScript::ExecErrorPoint() const {
    SourcePoint point;
    if (!TranslatePositionRC(FExec.ExceptionProcNo(), FExec.ExceptionPos(), point.Row, point.Col, point.File)) {
        // When translation fails, Row and Col are 0 and File is empty. Each of the three accessors
        // below calls this again, so each translates afresh.
        return {};
    }
    return point;
}

std::uint32_t TPSScript::ExecErrorRow() const { return ExecErrorPoint().Row; }

std::uint32_t TPSScript::ExecErrorCol() const { return ExecErrorPoint().Col; }

rtl::AnsiString TPSScript::ExecErrorFileName() const { return ExecErrorPoint().File; }

// ---- events ----

void TPSScript::SetMainFileName(const rtl::AnsiString& value) { FMainFileName = value; }

void TPSScript::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    rtl::TComponent::Notification(AComponent, Operation);
    // A plug-in being freed is past its own destructor here: it is recognised by identity.
    if (Operation != rtl::opRemove || !FPlugins) return;
    // The loop runs backwards, so Delete(i) never shifts an item that is still to be checked, and
    // every item of the freed plug-in goes.
    for (int i = FPlugins->Count(); i-- > 0;) {
        if (static_cast<rtl::TComponent*>(FPlugins->Item(i)->Plugin()) == AComponent) FPlugins->Delete(i);
    }
}

void TPSScript::FireOnLine() {
    if (OnLine) OnLine(this);
}

bool TPSScript::FireOnNeedFile(rtl::TObject*, const rtl::AnsiString& OrginFileName, rtl::AnsiString& FileName,
                               rtl::AnsiString& Output) {
    // Without a handler the file is not found.
    return OnNeedFile ? OnNeedFile(this, OrginFileName, FileName, Output) : false;
}

void TPSScript::FireOnCompImport() {
    if (OnCompImport) OnCompImport(this, FComp);
}

void TPSScript::FireOnCompile() {
    if (OnCompile) OnCompile(this);
}

bool TPSScript::FireOnVerifyProc(TPSInternalProcedure& Proc, const rtl::AnsiString& Decl) {
    // With no verifier assigned, every procedure is accepted.
    if (!OnVerifyProc) return true;
    bool error = false;
    OnVerifyProc(this, Proc, Decl, error);
    return !error;
}

void TPSScript::FireOnExecImport(TPSRuntimeClassImporter& RunTimeImporter) {
    if (OnExecImport) OnExecImport(this, FExec, RunTimeImporter);
}

void TPSScript::FireOnExecute() {
    if (OnExecute) OnExecute(this);
}

void TPSScript::FireOnAfterExecute() {
    if (OnAfterExecute) OnAfterExecute(this);
}

rtl::Variant TPSScript::FireOnGetNotificationVariant(const rtl::AnsiString& Name) {
    // Raising here surfaces inside the executor's variable read.
    if (!OnGetNotificationVariant) throw rtl::Exception("Unable to read variant");
    return OnGetNotificationVariant(this, Name);
}

void TPSScript::FireOnSetNotificationVariant(const rtl::AnsiString& Name, const rtl::Variant& V) {
    if (!OnSetNotificationVariant) throw rtl::Exception("Unable to write variant");
    OnSetNotificationVariant(this, Name, V);
}

void TPSScript::FireOnProcessDirective(TPSPreProcessor& Sender, TPSPascalPreProcessorParser& Parser, bool Active,
                                       const rtl::AnsiString& DirectiveName, const rtl::AnsiString& DirectiveParam,
                                       bool& Continue) {
    // Without a handler, Continue keeps the value the preprocessor passed in.
    if (OnProcessDirective) OnProcessDirective(Sender, Parser, Active, DirectiveName, DirectiveParam, Continue);
}

void TPSScript::FireOnProcessUnknowDirective(TPSPreProcessor& Sender, TPSPascalPreProcessorParser& Parser,
                                             bool Active, const rtl::AnsiString& DirectiveName,
                                             const rtl::AnsiString& DirectiveParam, bool& Continue) {
    if (OnProcessUnknowDirective) {
        OnProcessUnknowDirective(Sender, Parser, Active, DirectiveName, DirectiveParam, Continue);
    }
}

}  // namespace ps
