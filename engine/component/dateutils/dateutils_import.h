// TPSImport_DateUtils: the plug-in that gives scripts the type TDateTime (a Double counting
// days since 30 December 1899, exported by name) and fifteen routines that build, take apart,
// convert, format and parse dates and times (platform/date_utils.h). CompOnUses declares
// them, ExecOnUses binds them by name, so an image compiled earlier loads as well.
#pragma once

#include "engine/component/plugins.h"

namespace ps {

class TPSImport_DateUtils : public TPSPlugin {
    RTL_CLASS(TPSImport_DateUtils, TPSPlugin)

public:
    explicit TPSImport_DateUtils(rtl::TComponent* AOwner = nullptr) : TPSPlugin(AOwner) {}

    // Declares TDateTime and the routines. Raises when a routine's C++ signature does not
    // take its declared call shape (the compiler reports it as a compile error).
    void CompOnUses(TPSScript& CompExec) override;
    // Binds every routine under its upper-case name with the register convention.
    void ExecOnUses(TPSScript& CompExec) override;
};

}  // namespace ps
