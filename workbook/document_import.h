// TPSImport_tavDocument: makes the workbook classes TtavDocument and TtavSheet known to
// scripts.
#pragma once

#include "engine/component/plugins.h"

namespace tav {

class TPSImport_tavDocument : public ps::TPSPlugin {
    RTL_CLASS(TPSImport_tavDocument, ps::TPSPlugin)

public:
    explicit TPSImport_tavDocument(rtl::TComponent* AOwner = nullptr) : ps::TPSPlugin(AOwner) {}
    void CompileImport1(ps::TPSScript& CompExec) override;
    void ExecImport1(ps::TPSScript& CompExec, ps::TPSRuntimeClassImporter& ri) override;
};

}  // namespace tav
