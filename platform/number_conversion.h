// Converting between numbers and text the way the platform's conversion routines do.
//
// Integers: leading blanks (space, tab), an optional sign, then decimal digits or a base prefix:
// "$", "0x", "0X", "x" or "X" for hexadecimal, "&" for octal, "%" for binary. Nothing may follow
// the digits (a zero character ends the text). Decimal numbers must fit the signed range of the
// result; the other bases may use every bit of it and are taken as two's complement
// ("$FFFFFFFF" is -1 as a 32-bit value).
//
// Floating point: optional blanks (codes up to 32) on both sides, an optional sign, digits with
// at most one decimal separator (taken from the regional settings, at least one digit in all)
// and an optional exponent "E" or "e" with optional sign and digits; or "Inf" or "NaN" in any
// letter case. Thousand separators are not accepted. A value beyond the range of the result
// type fails; one too small to represent becomes 0.
//
// The texts are read by the scanner of number_parse.h, in these notations.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/format_settings.h"
#include "platform/unicode_string.h"

namespace rtl {

// ---- Text to integer ----

bool TryStrToInt(std::u16string_view text, std::int32_t& value);
bool TryStrToInt(std::string_view text, std::int32_t& value);
bool TryStrToInt64(std::u16string_view text, std::int64_t& value);
bool TryStrToInt64(std::string_view text, std::int64_t& value);

// As the Try forms; failure raises EConvertError "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::u16string_view text);
std::int32_t StrToInt(std::string_view text);
std::int64_t StrToInt64(std::u16string_view text);
std::int64_t StrToInt64(std::string_view text);

// As the Try forms, giving `defaultValue` on failure.
std::int32_t StrToIntDef(std::u16string_view text, std::int32_t defaultValue);
std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue);
std::int64_t StrToInt64Def(std::u16string_view text, std::int64_t defaultValue);
std::int64_t StrToInt64Def(std::string_view text, std::int64_t defaultValue);

// ---- Integer to text ----

// Decimal digits with a leading "-" for negative values.
UnicodeString IntToStr(std::int64_t value);
// Upper-case hexadecimal digits of the value's two's complement (8 digits at most for a 32-bit
// value, 16 for a 64-bit one), padded with zeros to at least `digits`.
UnicodeString IntToHex(std::int32_t value, int digits);
UnicodeString IntToHex(std::int64_t value, int digits);

// ---- Text to floating point ----

bool TryStrToFloat(std::u16string_view text, long double& value, const TFormatSettings& settings);
// Fails also when the value is beyond the range of a double.
bool TryStrToFloat(std::u16string_view text, double& value, const TFormatSettings& settings);
// Failure raises EConvertError "'<text>' is not a valid floating point value".
long double StrToFloat(std::u16string_view text, const TFormatSettings& settings);
long double StrToFloat(std::u16string_view text);  // with the process-wide FormatSettings
long double StrToFloatDef(std::u16string_view text, long double defaultValue, const TFormatSettings& settings);
long double StrToFloatDef(std::u16string_view text, long double defaultValue);

// The same syntax with "." as the decimal separator whatever the regional settings say.
bool TryStrToFloatInvariant(std::u16string_view text, long double& value);

}  // namespace rtl
