// The assignment rules: a value of one type stored into a value of another, converting as the
// destination type requires. Used by opAssign, opPush, parameter passing and host access.
#pragma once

#include "engine/runtime/values/type_records.h"

namespace ps {

enum class AssignStatus {
    Ok,
    TypeMismatch,           // the destination type does not take this source
    InterfaceNotSupported,  // an object that does not implement the destination interface
};

// dest := src. A source reader that cannot convert raises "Type Mismatch" (the platform's
// general error); other failures are returned.
AssignStatus AssignValue(void* dest, const TPSTypeRec* destType, const void* src, const TPSTypeRec* srcType);

}  // namespace ps
