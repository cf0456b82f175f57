// TPSScript: the one object through which a host uses the script engine. It owns a compiler,
// a debugging executor, a preprocessor, the script text and a collection of plug-ins.
// Compile rebuilds every host registration from scratch (plug-in hooks and events, in a fixed
// order), compiles and loads the image; Execute runs the loaded script.
//
// Folder map (engine/component):
//   script.h / script.cpp           TPSScript: properties, compile, execute, registrations
//   plugins.h / plugins.cpp         TPSPlugin, TPSPluginItem, TPSPlugins
//   script_debugger.h / .cpp        TPSScriptDebugger: breakpoints, stepping, watches
//   run_script.h / run_script.cpp   one call that compiles and runs a script text
//   classes/, dateutils/, regex/    the standard imports
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "engine/common/calling_convention.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/preprocessor.h"
#include "engine/component/plugins.h"
#include "engine/runtime/debug/debug_exec.h"
#include "engine/runtime/host_calls/binder.h"
#include "engine/runtime/host_classes/class_importer.h"
#include "platform/classes/component.h"
#include "platform/classes/strings.h"
#include "platform/variant.h"

namespace ps {

class TPSScript;

enum TPSCompOption : std::uint8_t { icAllowNoBegin = 0, icAllowUnit = 1, icAllowNoEnd = 2, icBooleanShortCircuit = 3 };
// A set of TPSCompOption values (bit n for the option of value n).
using TPSCompOptions = std::uint8_t;

using TNotifyEvent = std::function<void(rtl::TObject* Sender)>;
using TPSEvent = std::function<void(TPSScript* Sender)>;
using TPSOnCompImportEvent = std::function<void(rtl::TObject* Sender, TPSPascalCompiler& x)>;
using TPSOnExecImportEvent = std::function<void(rtl::TObject* Sender, TPSExec& se, TPSRuntimeClassImporter& x)>;
using TPSOnNeedFile = std::function<bool(rtl::TObject* Sender, const rtl::AnsiString& OrginFileName,
                                         rtl::AnsiString& FileName, rtl::AnsiString& Output)>;
using TPSVerifyProc =
    std::function<void(TPSScript* Sender, TPSInternalProcedure& Proc, const rtl::AnsiString& Decl, bool& Error)>;
using TPSOnGetNotVariant = std::function<rtl::Variant(TPSScript* Sender, const rtl::AnsiString& Name)>;
using TPSOnSetNotVariant = std::function<void(TPSScript* Sender, const rtl::AnsiString& Name, rtl::Variant V)>;
using TPSOnProcessDirective = TPSPreProcessor::TPSOnProcessDirective;

class TPSScript : public rtl::TComponent {
    RTL_CLASS(TPSScript, rtl::TComponent)

public:
    explicit TPSScript(rtl::TComponent* AOwner = nullptr);
    ~TPSScript() override;

    // ---- compiling and running ----
    // Compiles the Script lines joined by CR LF.
    virtual bool Compile();
    // Compiles `text`, the script's 8-bit text with its lines joined by CR LF, with the same
    // steps and result as Compile: for a caller that holds the text whole, which spares
    // splitting it into Script lines only to join them again. The Script lines stay as they are.
    bool CompileText(const rtl::AnsiString& text);
    virtual bool Execute();
    virtual void Stop();
    bool LoadExec();
    // The compiled image; raises "Script is not compiled" without one.
    void GetCompiled(rtl::AnsiString& data) const;
    // Loads a previously compiled image (the run-time imports are made first).
    void SetCompiled(const rtl::AnsiString& data);
    // Runs a script procedure by name with the parameters; its result.
    rtl::Variant ExecuteFunction(std::span<const rtl::Variant> Params, std::string_view ProcName);

    // ---- registrations (only while compiling: from OnCompile, OnCompImport or a plug-in) ----
    // A host function given by its declaration and its C++ function. False outside a compile,
    // for a declaration the compiler cannot read, and when the C++ signature does not take
    // the declared call shape (the declaration is then withdrawn).
    template <typename F>
    bool AddFunctionEx(F fn, const rtl::AnsiString& Decl, TPSCallingConvention CallingConv) {
        return AddHostProcedure(Decl, [&](const rtl::AnsiString& name) {
            return RegisterDelphiFunction(FExec, name.view(), fn, CallingConv);
        }, binder::ShapeOf(fn));
    }
    template <typename F>
    bool AddFunction(F fn, const rtl::AnsiString& Decl) {
        return AddFunctionEx(fn, Decl, cdRegister);
    }
    // A host method: the member function called on Slf.
    template <typename Obj, typename M>
    bool AddMethodEx(Obj* Slf, M method, const rtl::AnsiString& Decl, TPSCallingConvention CallingConv) {
        return AddHostProcedure(Decl, [&](const rtl::AnsiString& name) {
            return RegisterDelphiMethod(FExec, name.view(), Slf, method, CallingConv);
        }, binder::ShapeOf(method));
    }
    template <typename Obj, typename M>
    bool AddMethod(Obj* Slf, M method, const rtl::AnsiString& Decl) {
        return AddMethodEx(Slf, method, Decl, cdRegister);
    }
    bool AddRegisteredVariable(const rtl::AnsiString& VarName, const rtl::AnsiString& VarType);
    bool AddRegisteredPTRVariable(const rtl::AnsiString& VarName, const rtl::AnsiString& VarType);
    bool AddNotificationVariant(const rtl::AnsiString& VarName);

    // ---- variables of the loaded script ----
    TPSVariant* GetVariable(std::string_view Name) const;
    bool SetVarToInstance(std::string_view VarName, rtl::TObject* cl);
    // Points a pointer variable at host data of type aType (not owned by the script); raises
    // "Unable to find variable" for an unknown variable or no type.
    void SetPointerToData(std::string_view VarName, void* Data, TPSTypeRec* aType);

    // ---- positions and lookups ----
    bool TranslatePositionRC(std::uint32_t Proc, std::uint32_t Position, std::uint32_t& Row, std::uint32_t& Col,
                             rtl::AnsiString& fn) const;
    bool TranslatePositionPos(std::uint32_t Proc, std::uint32_t Position, std::uint32_t& Pos,
                              rtl::AnsiString& fn) const;
    rtl::TMethod GetProcMethod(std::string_view ProcName);
    TPSTypeRec* FindNamedType(std::string_view Name) const;
    TPSTypeRec* FindBaseType(std::uint8_t Bt) const;
    // "[Error] Module(row:col): text" of compiler message I.
    rtl::AnsiString CompilerErrorToStr(std::uint32_t I) const;

    // ---- properties ----
    rtl::TStringList& Script() noexcept { return *FScript; }
    void SetScript(const rtl::TStrings& value) { FScript->Assign(const_cast<rtl::TStrings*>(&value)); }
    rtl::TStringList& Defines() noexcept { return *FDefines; }
    void SetDefines(const rtl::TStrings& value) { FDefines->Assign(const_cast<rtl::TStrings*>(&value)); }
    TPSCompOptions CompilerOptions() const noexcept { return FCompilerOptions; }
    void SetCompilerOptions(TPSCompOptions value) noexcept { FCompilerOptions = value; }
    bool UseDebugInfo() const noexcept { return FUseDebugInfo; }
    void SetUseDebugInfo(bool value) noexcept { FUseDebugInfo = value; }
    bool UsePreProcessor() const noexcept { return FUsePreProcessor; }
    void SetUsePreProcessor(bool value) noexcept { FUsePreProcessor = value; }
    const rtl::AnsiString& MainFileName() const noexcept { return FMainFileName; }
    virtual void SetMainFileName(const rtl::AnsiString& value);
    TPSPlugins& Plugins() noexcept { return *FPlugins; }
    bool SuppressLoadData() const noexcept { return FSuppressLoadData; }
    void SetSuppressLoadData(bool value) noexcept { FSuppressLoadData = value; }
    TPSRuntimeClassImporter* RuntimeImporter() const noexcept { return FRuntimeImporter.get(); }
    TPSPascalCompiler& Comp() noexcept { return FComp; }
    TPSDebugExec& Exec() noexcept { return FExec; }
    TPSPreProcessor& PreProcessor() noexcept { return FPP; }
    bool Running() const noexcept { return FExec.Status() == isRunning; }
    std::uint32_t CompilerMessageCount() const noexcept { return static_cast<std::uint32_t>(FComp.MsgCount()); }
    TPSPascalCompilerMessage* CompilerMessages(std::uint32_t I) const { return FComp.Msg(I); }
    TPSError ExecErrorCode() const noexcept { return FExec.ExceptionCode(); }
    const rtl::AnsiString& ExecErrorParam() const noexcept { return FExec.ExceptionString(); }
    rtl::AnsiString ExecErrorToString() const;
    std::uint32_t ExecErrorProcNo() const noexcept { return FExec.ExceptionProcNo(); }
    std::uint32_t ExecErrorByteCodePosition() const noexcept { return FExec.ExceptionPos(); }
    std::uint32_t ExecErrorPosition() const;
    std::uint32_t ExecErrorRow() const;
    std::uint32_t ExecErrorCol() const;
    rtl::AnsiString ExecErrorFileName() const;
    static rtl::AnsiString About();

    // ---- events ----
    TNotifyEvent OnLine;
    TPSEvent OnCompile;
    TPSEvent OnExecute;
    TPSEvent OnAfterExecute;
    TPSOnCompImportEvent OnCompImport;
    TPSOnExecImportEvent OnExecImport;
    TPSOnNeedFile OnNeedFile;
    TPSOnNeedFile OnFindUnknownFile;
    TPSVerifyProc OnVerifyProc;
    TPSOnGetNotVariant OnGetNotificationVariant;
    TPSOnSetNotVariant OnSetNotificationVariant;
    TPSOnProcessDirective OnProcessDirective;
    TPSOnProcessDirective OnProcessUnknowDirective;

protected:
    // Removes the items of a plug-in that is being freed.
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

    virtual void FireOnLine();
    virtual bool FireOnNeedFile(rtl::TObject* Sender, const rtl::AnsiString& OrginFileName, rtl::AnsiString& FileName,
                                rtl::AnsiString& Output);
    virtual bool CompileUnknownUnit(TPSPascalCompiler& Sender, const rtl::AnsiString& UnitName);
    virtual void FireOnCompImport();
    virtual void FireOnCompile();
    virtual bool FireOnVerifyProc(TPSInternalProcedure& Proc, const rtl::AnsiString& Decl);
    virtual void FireOnExecImport(TPSRuntimeClassImporter& RunTimeImporter);
    virtual void FireOnExecute();
    virtual void FireOnAfterExecute();
    virtual rtl::Variant FireOnGetNotificationVariant(const rtl::AnsiString& Name);
    virtual void FireOnSetNotificationVariant(const rtl::AnsiString& Name, const rtl::Variant& V);
    virtual void FireOnProcessDirective(TPSPreProcessor& Sender, TPSPascalPreProcessorParser& Parser, bool Active,
                                        const rtl::AnsiString& DirectiveName, const rtl::AnsiString& DirectiveParam,
                                        bool& Continue);
    virtual void FireOnProcessUnknowDirective(TPSPreProcessor& Sender, TPSPascalPreProcessorParser& Parser,
                                              bool Active, const rtl::AnsiString& DirectiveName,
                                              const rtl::AnsiString& DirectiveParam, bool& Continue);

    // Steps 1 to 3 of Compile: a cleared executor and the run-time imports.
    void PrepareRuntime();
    // The compiler's answer for the SYSTEM unit: every compile-time import in its order.
    bool ImportSystem();
    // Hands Defines to the preprocessor.
    void CopyDefines();
    // The script text in the system code page, lines joined with CR LF.
    rtl::AnsiString ScriptText() const;
    // Compile and CompileText after PrepareRuntime: compiles `text` and loads the image.
    bool CompilePrepared(const rtl::AnsiString& text);

    // Calls hook(plugin) for every item's plug-in, in collection order (empty items skipped).
    template <typename Hook>
    void ForEachPlugin(Hook&& hook) {
        for (int i = 0; i < FPlugins->Count(); ++i) {
            if (TPSPlugin* plugin = FPlugins->Item(i)->Plugin()) hook(*plugin);
        }
    }
    // The source row, column and file of the last error (all empty when it has no position).
    struct SourcePoint {
        std::uint32_t Row = 0;
        std::uint32_t Col = 0;
        rtl::AnsiString File;
    };
    SourcePoint ExecErrorPoint() const;

    // Declares a host procedure and registers it with the executor; see AddFunctionEx.
    bool AddHostProcedure(const rtl::AnsiString& Decl, const std::function<TProcRec*(const rtl::AnsiString&)>& reg,
                          const rtl::AnsiString& cppShape);

    TPSPascalCompiler FComp;
    TPSDebugExec FExec;
    TPSPreProcessor FPP;
    std::unique_ptr<rtl::TStringList> FScript;
    std::unique_ptr<TPSPlugins> FPlugins;
    std::unique_ptr<rtl::TStringList> FDefines;
    std::unique_ptr<TPSRuntimeClassImporter> FRuntimeImporter;
    TPSCompOptions FCompilerOptions = 0;
    bool FUseDebugInfo = true;
    bool FUsePreProcessor = false;
    bool FSuppressLoadData = false;
    bool FCanAdd = false;
    rtl::AnsiString FMainFileName;
};

}  // namespace ps
