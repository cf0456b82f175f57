// TPSImport_DatumskeFunkcije: the plug-in that gives scripts ShellOpen.
#pragma once

#include "engine/component/plugins.h"

namespace tav {

class TPSImport_DatumskeFunkcije : public ps::TPSPlugin {
    RTL_CLASS(TPSImport_DatumskeFunkcije, ps::TPSPlugin)

public:
    explicit TPSImport_DatumskeFunkcije(rtl::TComponent* AOwner = nullptr) : ps::TPSPlugin(AOwner) {}
    // Declares "procedure ShellOpen(const ADocumentName, AParameter: string)".
    void CompOnUses(ps::TPSScript& CompExec) override;
    // Binds SHELLOPEN.
    void ExecOnUses(ps::TPSScript& CompExec) override;
};

}  // namespace tav
