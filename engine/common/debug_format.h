// The debug data format the compiler writes beside the code and the debugging executor reads:
// a sequence of records, each starting with a kind byte. Integers are uint32 little-endian; a
// name list is each name followed by NameEnd, closed by ListEnd.
#pragma once

#include <cstdint>

namespace ps::debug_format {

enum RecordKind : std::uint8_t {
    kProcedureNames = 0,
    kGlobalVariableNames = 1,
    kParameterNames = 2,
    kLocalVariableNames = 3,
    kPosition = 4,
};

inline constexpr std::uint8_t kNameEnd = 1;
inline constexpr std::uint8_t kListEnd = 0;

}  // namespace ps::debug_format
