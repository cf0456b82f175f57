// TPSImport_tavData: makes the CSV table classes TtavData and TtavDataRow known to scripts.
// Every property is read-only: scripts cannot change a table.
#pragma once

#include "engine/component/plugins.h"

namespace tav {

class TPSImport_tavData : public ps::TPSPlugin {
    RTL_CLASS(TPSImport_tavData, ps::TPSPlugin)

public:
    explicit TPSImport_tavData(rtl::TComponent* AOwner = nullptr) : ps::TPSPlugin(AOwner) {}
    void CompileImport1(ps::TPSScript& CompExec) override;
    void ExecImport1(ps::TPSScript& CompExec, ps::TPSRuntimeClassImporter& ri) override;
};

}  // namespace tav
