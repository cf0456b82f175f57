// Type records of the fixed-size base types that belong to no executor: the source and
// destination types of host-side reads and writes (the typed stack accessors, Variant
// elements). They live as long as the program.
#pragma once

#include <cstdint>

#include "engine/runtime/values/type_records.h"

namespace ps {

// The shared record of a base type whose size does not depend on a type entry (every valid
// code except records, static arrays and sets, and the array code, which needs an element
// type); nullptr for those and for invalid codes.
TPSTypeRec* StandardType(std::uint8_t code) noexcept;

}  // namespace ps
