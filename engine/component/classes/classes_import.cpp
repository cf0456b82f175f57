// TPSImport_Classes: its metadata (EnableStreams and EnableClasses published) and its two
// hooks, which make the basic part and, when enabled, the classes part.
#include "engine/component/classes/classes_import.h"

#include "engine/component/classes/classes_parts.h"
#include "engine/component/script.h"

namespace ps {

// The metadata is built once and kept in a function-local static, whose address serves as the
// class. The two flags are published as Boolean enumerations through their getters and setters, so
// they can be set by name.
rtl::TClass TPSImport_Classes::StaticClass() {
    static const rtl::TClassInfo info =
        rtl::TClassInfo("TPSImport_Classes", TPSPlugin::StaticClass())
            .Creates(&rtl::CreateOwned<TPSImport_Classes, rtl::TComponent>)
            .Published(rtl::OrdProperty<TPSImport_Classes, bool>("EnableStreams", rtl::TTypeKind::tkEnumeration,
                                                                 "Boolean", &TPSImport_Classes::EnableStreams,
                                                                 &TPSImport_Classes::SetEnableStreams))
            .Published(rtl::OrdProperty<TPSImport_Classes, bool>("EnableClasses", rtl::TTypeKind::tkEnumeration,
                                                                 "Boolean", &TPSImport_Classes::EnableClasses,
                                                                 &TPSImport_Classes::SetEnableClasses));
    return &info;
}

// The basic part is always declared, and first, because the classes part derives from TObject. The
// flags read here should match those read in ExecImport1; otherwise declared members stay unbound
// and the image cannot be loaded.
void TPSImport_Classes::CompileImport1(TPSScript& CompExec) {
    DeclareClassesBasic(CompExec.Comp());
    if (FEnableClasses) DeclareClassesPart(CompExec.Comp(), FEnableStreams);
}

void TPSImport_Classes::ExecImport1(TPSScript& /*CompExec*/, TPSRuntimeClassImporter& ri) {
    RegisterScriptNotifyEvents();
    BindClassesBasic(ri);
    if (FEnableClasses) BindClassesPart(ri, FEnableStreams);
}

}  // namespace ps
