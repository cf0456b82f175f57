// Writing compile-time values in the image's constant encoding, shared by operands of kind
// okConstant and by attribute values.
#pragma once

#include "engine/common/byte_io.h"
#include "engine/compiler/compile_types.h"

namespace ps {

// Appends the value by the image base code of its type. False (nothing written) for a type
// that has no constant encoding (records, arrays, Variants ...).
bool WriteConstantValue(ByteWriter& out, const TKrRVariant& value);

}  // namespace ps
