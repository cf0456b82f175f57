// TPSImport_Classes: the plug-in that gives scripts the basic host classes (TObject,
// TPersistent, TComponent), the string lists, TBits, the streams, TParser and the collections,
// with their constants and types. Every other import derives its classes from the TObject
// declared here.
//
// The import has a basic part (types, TObject, TPersistent, TComponent), always made, and a
// classes part (everything else), made when EnableClasses is set; the streams and the
// stream members of the string lists belong to it only when EnableStreams is set as well.
// Members declared to the compiler but deliberately left unbound (TComponent's Destroying,
// FreeNotification, InsertComponent, RemoveComponent and writing its Owner) compile, but an
// image that uses them cannot be loaded.
//
// Files: classes_import.cpp (the plug-in), classes_parts.h (the parts it makes),
// classes_compile.cpp (the declarations), classes_runtime.cpp (bindings of the basic part,
// lists, bits, parser and collections), streams_runtime.cpp (bindings of the streams).
#pragma once

#include "engine/component/plugins.h"

namespace ps {

class TPSImport_Classes : public TPSPlugin {
    RTL_CLASS(TPSImport_Classes, TPSPlugin)

public:
    explicit TPSImport_Classes(rtl::TComponent* AOwner = nullptr) : TPSPlugin(AOwner) {}

    void CompileImport1(TPSScript& CompExec) override;
    void ExecImport1(TPSScript& CompExec, TPSRuntimeClassImporter& ri) override;

    // Also import the stream classes and the stream members of the string lists.
    bool EnableStreams() const { return FEnableStreams; }
    void SetEnableStreams(bool value) { FEnableStreams = value; }
    // Import the classes part at all (without it only the basic part).
    bool EnableClasses() const { return FEnableClasses; }
    void SetEnableClasses(bool value) { FEnableClasses = value; }

private:
    bool FEnableStreams = true;
    bool FEnableClasses = true;
};

}  // namespace ps
