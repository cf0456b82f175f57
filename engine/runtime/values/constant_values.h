// Reading a constant value from the image (constant operands and attribute values) into an
// initialized value of its type, by the constant encoding of the type's base code.
#pragma once

#include "engine/common/byte_io.h"
#include "engine/runtime/values/type_records.h"

namespace ps {

enum class ConstantRead {
    Ok,
    Short,    // the bytes end before the constant does
    Invalid,  // the type has no constant encoding
};

ConstantRead ReadConstantValue(ByteReader& reader, void* dest, const TPSTypeRec* aType);

}  // namespace ps
