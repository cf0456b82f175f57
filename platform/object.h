// The root class of host objects that scripts hold (class values carry a TObject pointer).
// It is deliberately small: class metadata, published properties and virtual construction
// are added by the class model that builds on it.
#pragma once

#include "platform/ansi_string.h"

namespace rtl {

class TObject {
public:
    TObject() = default;
    virtual ~TObject() = default;
    // Objects have identity: scripts and hosts share them by pointer, never by copy.
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    // The name of the object's actual class; every class that scripts see overrides it.
    virtual AnsiString ClassName() const { return "TObject"; }
};

}  // namespace rtl
