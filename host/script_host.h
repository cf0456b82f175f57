// TtavScript: the script engine prepared for this tool's scripts. It wraps one script
// component with the tool's plug-ins (Classes, DateUtils, regular expressions, the workbook
// and CSV classes, ShellOpen), adds the host function library, declares the ready-made
// variables DOCUMENT, DATA and PARAMETERS and binds them when the script starts, and turns a
// failed compile or run into an error carrying the fixed report text.
// TtavDebugScript is the IDE's variant: its hooks are virtual operations the IDE fills.
#pragma once

#include <memory>

#include "engine/component/script.h"
#include "platform/classes/strings.h"

namespace tav {

class TtavDocument;
class TtavData;

class TtavScript {
public:
    TtavScript();
    virtual ~TtavScript();
    TtavScript(const TtavScript&) = delete;
    TtavScript& operator=(const TtavScript&) = delete;

    // Compiles and runs; a failure raises rtl::Exception with the compile or runtime report
    // (every line followed by CR LF).
    void Execute();

    TtavDocument* Document() const noexcept { return FDocument; }
    void SetDocument(TtavDocument* value) noexcept { FDocument = value; }
    TtavData* Data() const noexcept { return FData; }
    void SetData(TtavData* value) noexcept { FData = value; }
    rtl::TStringList& Parameters() noexcept { return *FParameters; }
    void SetParameters(const rtl::TStrings& value) { FParameters->Assign(const_cast<rtl::TStrings*>(&value)); }
    rtl::TStringList& ScriptText() { return FScript->Script(); }
    void SetScriptText(const rtl::TStrings& value) { FScript->SetScript(value); }
    ps::TPSScript& Script() noexcept { return *FScript; }

protected:
    // The component the host wraps; a plain TPSScript here. Called once, by Initialize.
    virtual std::unique_ptr<ps::TPSScript> CreateScriptComponent();
    virtual void ScriptOnCompile(ps::TPSScript* Sender);
    virtual void ScriptOnExecute(ps::TPSScript* Sender);
    // Every text a script passes to OutputDebugString; nothing happens here.
    virtual void DoOutputDebugString(const rtl::UnicodeString& text);

    // For derived hosts: construction waits for Initialize, which the derived constructor
    // calls (a base constructor cannot reach the derived class's CreateScriptComponent).
    struct DeferInitialize {};
    explicit TtavScript(DeferInitialize) {}
    // The construction steps, in their order.
    void Initialize();

private:
    void OutputDebugString(const rtl::UnicodeString& s) { DoOutputDebugString(s); }

    TtavDocument* FDocument = nullptr;
    TtavData* FData = nullptr;
    std::unique_ptr<ps::TPSScript> FScript;
    std::unique_ptr<rtl::TStringList> FParameters;
};

// The IDE's host: a debugger component, and hooks the IDE fills by overriding.
class TtavDebugScript : public TtavScript {
public:
    TtavDebugScript();

protected:
    std::unique_ptr<ps::TPSScript> CreateScriptComponent() override;
    void ScriptOnExecute(ps::TPSScript* Sender) override;
    // Called after the variables are bound, before the script runs: the IDE updates itself.
    virtual void UpdateBeforeRun() {}
};

}  // namespace tav
