// The parts the Classes import makes, for the plug-in's two hooks: the compile-time
// declarations (classes_compile.cpp) and the run-time bindings (classes_runtime.cpp,
// streams_runtime.cpp), each in a fixed order.
#pragma once

namespace ps {

class TPSPascalCompiler;
class TPSRuntimeClassImporter;

// ---- compile-time declarations (classes_compile.cpp) ----
// Types TComponentStateE, TComponentState, TRect; classes TObject, TPersistent, TComponent.
void DeclareClassesBasic(TPSPascalCompiler& comp);
// Constants, types and the remaining classes; the stream classes and stream members only
// with `streams`.
void DeclareClassesPart(TPSPascalCompiler& comp, bool streams);

// ---- run-time bindings (classes_runtime.cpp, streams_runtime.cpp) ----
void BindClassesBasic(TPSRuntimeClassImporter& ri);
void BindClassesPart(TPSRuntimeClassImporter& ri, bool streams);
// The stream classes of the classes part, in their registration order.
void BindStream(TPSRuntimeClassImporter& ri);
void BindStreamDescendants(TPSRuntimeClassImporter& ri);

// Makes script procedures assigned to notify events of host objects (TStringList's OnChange
// and OnChanging) callable by the host: platform code fires them through
// rtl::CallNotifyEvent, and this caller runs those that are script procedures. Registering
// twice changes nothing.
void RegisterScriptNotifyEvents();

}  // namespace ps
