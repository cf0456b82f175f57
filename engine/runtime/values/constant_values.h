// Reading a constant value from the image (constant operands and attribute values) into an
// initialized value of its type, by the constant encoding of the type's base code.
#pragma once

#include "engine/common/byte_io.h"
#include "engine/common/image_format.h"
#include "engine/runtime/values/type_records.h"

namespace ps {

enum class ConstantRead {
    Ok,
    Short,    // the bytes end before the constant does
    Invalid,  // the type has no constant encoding
};

ConstantRead ReadConstantValue(ByteReader& reader, void* dest, const TPSTypeRec* aType);

// Whether the image can hold a constant of the type. Asked before a value is made for the
// constant: a type without a constant encoding (a record, a static array) may be large, and
// would be allocated and cleared only to be refused.
inline bool HasConstantEncoding(const TPSTypeRec* aType) {
    return ConstantEncodingOf(aType->FBaseType).Layout != ConstantLayout::Invalid;
}

}  // namespace ps
