// TtavScript: plug-ins in their order, the host functions with their declaration strings, the
// ready-made variables, and the compile and runtime reports.
#include "host/script_host.h"

#include "csv/data_import.h"
#include "csv/tav_data.h"
#include "engine/component/classes/classes_import.h"
#include "engine/component/dateutils/dateutils_import.h"
#include "engine/component/regex/perl_regex_import.h"
#include "engine/component/run_script.h"
#include "engine/component/script_debugger.h"
#include "host/functions_plugin.h"
#include "host/host_functions.h"
#include "platform/exceptions.h"
#include "workbook/document_import.h"
#include "workbook/tav_document.h"

namespace tav {

// A plain host builds everything at once. Derived hosts go through DeferInitialize instead, so
// that their own component factory is used.
TtavScript::TtavScript() { Initialize(); }

TtavScript::~TtavScript() {
    // Freeing a plug-in removes its item from the component's collection.
    while (FScript && FScript->Plugins().Count() > 0) {
        ps::TPSPluginItem* item = FScript->Plugins().Item(0);
        if (ps::TPSPlugin* plugin = item->Plugin()) {
            delete plugin;
        } else {
            FScript->Plugins().Delete(0);
        }
    }
    FScript.reset();
    FParameters.reset();
}

void TtavScript::Initialize() {
    FScript = CreateScriptComponent();
    FScript->SetUsePreProcessor(false);
    // The hooks call virtual methods through this, so overrides such as TtavDebugScript's run at
    // compile and execute time.
    FScript->OnExecute = [this](ps::TPSScript* sender) { ScriptOnExecute(sender); };
    FScript->OnCompile = [this](ps::TPSScript* sender) { ScriptOnCompile(sender); };
    // The plug-ins are created with new and handed to the collection. The destructor frees them.
    auto* classes = new ps::TPSImport_Classes();
    classes->SetEnableStreams(true);
    classes->SetEnableClasses(true);
    ps::TPSPlugins& plugins = FScript->Plugins();
    plugins.AddPlugin(classes);
    plugins.AddPlugin(new ps::TPSImport_DateUtils());
    plugins.AddPlugin(new ps::TPSImport_PerlRegEx());
    plugins.AddPlugin(new TPSImport_tavDocument());
    plugins.AddPlugin(new TPSImport_tavData());
    plugins.AddPlugin(new TPSImport_DatumskeFunkcije());
    FScript->Exec().SetCallCleanup(true);
    FParameters = std::make_unique<rtl::TStringList>();
}

std::unique_ptr<ps::TPSScript> TtavScript::CreateScriptComponent() { return std::make_unique<ps::TPSScript>(); }

void TtavScript::ScriptOnCompile(ps::TPSScript* Sender) {
    // Each declaration string is the script-side signature and must agree with the C++ function.
    // FormatFloat's Extended matches long double, and LeftStr, RightStr and MidStr take and return
    // AnsiString.
    Sender->AddFunction(&RoundToEx, "function RoundToEx(Value : double; Znamenke : Integer): Double;");
    Sender->AddFunction(&ScriptFormat, "function Format( const Format : string; const Args : array of const) : string");
    Sender->AddFunction(&StrToFloatEx, "function StrToFloatEx(const s : string): Double;");
    Sender->AddFunction(&StrToFloatDefEx, "function StrToFloatDefEx(const s : string; Default : double): Double;");
    Sender->AddFunction(&ReplaceStr, "function ReplaceStr(const AText, AFromText, AToText: string): string;");
    Sender->AddFunction(&ScriptFormatFloat, "function FormatFloat(const Format: string; Value: Extended): string;");
    Sender->AddFunction(&LeftStr, "function LeftStr(const AText: AnsiString; const ACount: Integer): AnsiString;");
    Sender->AddFunction(&RightStr, "function RightStr(const AText: AnsiString; const ACount: Integer): AnsiString;");
    Sender->AddFunction(&MidStr,
                        "function MidStr(const AText: AnsiString; const AStart, ACount: Integer): AnsiString;");
    // Bound to this host. Calls reach the virtual DoOutputDebugString through the private
    // forwarder.
    Sender->AddMethod(this, &TtavScript::OutputDebugString, "procedure OutputDebugString(s: string)");
    Sender->AddFunction(&ApplicationDir, "function ApplicationDir: string;");
    Sender->AddFunction(&ApplicationName, "function ApplicationName: string;");
    // These only declare the variables for the compiler. The same names must be bound in
    // ScriptOnExecute, or the script sees unbound variables.
    Sender->AddRegisteredVariable("DOCUMENT", "TTAVDOCUMENT");
    Sender->AddRegisteredVariable("DATA", "TTAVDATA");
    Sender->AddRegisteredVariable("PARAMETERS", "TSTRINGLIST");
}

void TtavScript::ScriptOnExecute(ps::TPSScript* Sender) {
    // FDocument and FData are null when the run had no workbook or CSV file.
    Sender->SetVarToInstance("DOCUMENT", FDocument);
    Sender->SetVarToInstance("DATA", FData);
    Sender->SetVarToInstance("PARAMETERS", FParameters.get());
}

void TtavScript::DoOutputDebugString(const rtl::UnicodeString&) {}

void TtavScript::Execute() {
    // A failed compile stops before any run. Either failure becomes an exception carrying the
    // report text.
    if (!FScript->Compile()) throw rtl::Exception(ps::ReportText(ps::CompileReport(*FScript)));
    if (!FScript->Execute()) throw rtl::Exception(ps::ReportText(ps::RuntimeReport(*FScript)));
}

// ---- the IDE's host ----

TtavDebugScript::TtavDebugScript() : TtavScript(DeferInitialize{}) { Initialize(); }

std::unique_ptr<ps::TPSScript> TtavDebugScript::CreateScriptComponent() {
    return std::make_unique<ps::TPSScriptDebugger>();
}

void TtavDebugScript::ScriptOnExecute(ps::TPSScript* Sender) {
    // The base binding runs first, so the IDE update sees DOCUMENT, DATA and PARAMETERS already
    // set.
    TtavScript::ScriptOnExecute(Sender);
    UpdateBeforeRun();
}

}  // namespace tav
