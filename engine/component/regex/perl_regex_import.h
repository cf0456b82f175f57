// TPSImport_PerlRegEx: gives scripts the regular-expression classes TPerlRegEx and
// TPerlRegExList with their option, state and event types.
#pragma once

#include "engine/component/plugins.h"

namespace ps {

class TPSImport_PerlRegEx : public TPSPlugin {
    RTL_CLASS(TPSImport_PerlRegEx, TPSPlugin)

public:
    explicit TPSImport_PerlRegEx(rtl::TComponent* AOwner = nullptr) : TPSPlugin(AOwner) {}
    void CompileImport1(TPSScript& CompExec) override;
    void ExecImport1(TPSScript& CompExec, TPSRuntimeClassImporter& ri) override;
};

}  // namespace ps
