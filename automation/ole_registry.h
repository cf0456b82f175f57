// Programmatic identifiers and the factories that create their automation objects, the way
// the platform creates "Excel.Application" by name. The built-in spreadsheet server for
// Office Open XML workbooks answers "Excel.Application" until something else is bound to it.
// Identifiers are compared with ASCII letter case ignored.
#pragma once

#include <functional>
#include <string_view>

#include "platform/variant.h"

namespace rtl {

// Makes a new object and returns a Variant holding its dispatch interface (varDispatch).
using OleObjectFactory = std::function<Variant()>;

// Binds `progId` to `factory` (an empty factory removes the binding) and returns the binding
// it replaces (empty when there was none).
OleObjectFactory RegisterOleObject(std::u16string_view progId, OleObjectFactory factory);

// A new object of the class `progId` names. An identifier without a factory fails with
// EOleError "Invalid class string"; a factory's own failure propagates as EOleError.
Variant CreateOleObject(std::u16string_view progId);

// Binds a factory for the lifetime of the guard and restores the previous binding afterwards
// (tests put recording servers in place of the built-in one this way).
class ScopedOleObject {
public:
    ScopedOleObject(std::u16string_view progId, OleObjectFactory factory);
    ~ScopedOleObject();
    ScopedOleObject(const ScopedOleObject&) = delete;
    ScopedOleObject& operator=(const ScopedOleObject&) = delete;

private:
    std::u16string progId_;
    OleObjectFactory previous_;
};

}  // namespace rtl
