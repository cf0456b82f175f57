// Classes of base type codes, each named for exactly the codes it holds, so that the compiler
// and the runtime ask the same question the same way. A code written by the compiler only
// (an enumeration) is classed where it is known.
#pragma once

#include <cstdint>

#include "engine/common/image_format.h"

namespace ps {

// Integers of 32 bits or fewer (tcU8 .. tcS32): what an index variable and a Boolean test hold.
constexpr bool IsNarrowIntegerCode(std::uint8_t c) { return c >= tcU8 && c <= tcS32; }
// Every integer: the narrow ones and tcS64.
constexpr bool IsIntegerCode(std::uint8_t c) { return IsNarrowIntegerCode(c) || c == tcS64; }
// Floating point numbers and Currency.
constexpr bool IsRealCode(std::uint8_t c) {
    return c == tcSingle || c == tcDouble || c == tcExtended || c == tcCurrency;
}
constexpr bool IsNumericCode(std::uint8_t c) { return IsIntegerCode(c) || IsRealCode(c); }
constexpr bool IsVariantCode(std::uint8_t c) { return c == tcVariant || c == tcNotificationVariant; }

constexpr bool IsCharCode(std::uint8_t c) { return c == tcChar || c == tcWideChar; }
// 8-bit strings: AnsiString and PChar.
constexpr bool IsAnsiStringCode(std::uint8_t c) { return c == tcAnsiString || c == tcPChar; }
// 16-bit strings: WideString and UnicodeString.
constexpr bool IsWideStringCode(std::uint8_t c) { return c == tcWideString || c == tcUnicodeString; }
// 8-bit text: an 8-bit string or Char.
constexpr bool IsAnsiTextCode(std::uint8_t c) { return IsAnsiStringCode(c) || c == tcChar; }
// 16-bit text: a 16-bit string or WideChar.
constexpr bool IsWideTextCode(std::uint8_t c) { return IsWideStringCode(c) || c == tcWideChar; }
// Any string or character.
constexpr bool IsTextCode(std::uint8_t c) { return IsAnsiTextCode(c) || IsWideTextCode(c); }

constexpr bool IsArrayCode(std::uint8_t c) { return c == tcArray || c == tcStaticArray; }

}  // namespace ps
