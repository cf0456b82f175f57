// ShellOpen for scripts: declared when the SYSTEM unit is answered, bound with the run-time
// imports.
#include "host/functions_plugin.h"

#include "engine/component/script.h"
#include "host/host_functions.h"

namespace tav {

rtl::TClass TPSImport_DatumskeFunkcije::StaticClass() {
    static const rtl::TClassInfo info =
        rtl::TClassInfo("TPSImport_DatumskeFunkcije", ps::TPSPlugin::StaticClass())
            .Creates(&rtl::CreateOwned<TPSImport_DatumskeFunkcije, rtl::TComponent>);
    return &info;
}

void TPSImport_DatumskeFunkcije::CompOnUses(ps::TPSScript& CompExec) {
    CompExec.Comp().AddDelphiFunction("procedure ShellOpen(const ADocumentName, AParameter: string)");
}

void TPSImport_DatumskeFunkcije::ExecOnUses(ps::TPSScript& CompExec) {
    ps::RegisterDelphiFunction(CompExec.Exec(), "SHELLOPEN", &ShellOpen, ps::cdRegister);
}

}  // namespace tav
