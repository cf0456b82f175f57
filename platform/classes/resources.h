// The program's embedded resources: named byte blobs that the program registers at start-up
// (the IDE's function-reference text, for example) and TResourceStream reads. Names compare
// with letters a to z in either case; a resource named by number is registered as "#<number>".
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace rtl {

// Registers (or replaces) a resource. The bytes are not copied: they must live as long as the
// program (static data, as embedded resources do).
void RegisterResource(std::string_view name, std::string_view type, std::span<const std::uint8_t> bytes);
void UnregisterResource(std::string_view name, std::string_view type);

// The bytes of a registered resource; false when there is none of that name and type.
bool FindResource(std::string_view name, std::string_view type, std::span<const std::uint8_t>& bytes);

}  // namespace rtl
