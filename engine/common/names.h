// Name hashing and upper-casing shared by every name table of compiler and executor.
// Names are compared by hash first and by bytes second; all stored names are kept in their
// upper-cased form, so names are case-insensitive for the letters a to z only.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

#include "platform/ansi_string.h"

namespace ps {

// 32-bit hash of a name: start at 0; for each byte rotate left by 7 bits and add the byte.
constexpr std::uint32_t NameHash(std::string_view name) noexcept {
    std::uint32_t hash = 0;
    for (char c : name) hash = std::rotl(hash, 7) + static_cast<unsigned char>(c);
    return hash;
}

// Upper-cases one byte of a name: only a..z change; bytes of 128 and above are not letters.
constexpr char UpperNameChar(char c) noexcept {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

// The name with a..z changed to A..Z and every other byte unchanged.
rtl::AnsiString UpperName(std::string_view name);

// Upper-cases the name in place; a name without lower-case letters keeps its (possibly
// shared) buffer, so no copy is made in the common case of an already upper-case name.
void UpperNameInPlace(rtl::AnsiString& name);

}  // namespace ps
