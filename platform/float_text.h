// Floating-point values as text in the platform's formats: FloatToStrF with its five formats,
// the picture formatting of FormatFloat, the fixed twelve-decimal text of the script built-in
// FloatToStr, and rounding to an integer with halves to the even neighbour.
//
// Digits are rounded half away from zero: first to the number of significant digits, then to
// the decimal places asked for. Infinities and NaN give "+Inf", "-Inf" and "Nan".
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/ansi_string.h"
#include "platform/format_settings.h"
#include "platform/unicode_string.h"

namespace rtl {

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
using enum TFloatFormat;

// `precision` significant digits (1 to 18); `digits` means, by format:
// - ffGeneral: unused. The shortest text of fixed notation, or scientific notation ("1.5E-7",
//   "1E20") when the value has more integer digits than `precision` or is below 0.00001;
//   trailing zeros are dropped.
// - ffExponent: the minimum number of exponent digits (0 to 4): "1.23450000000000E+003" has
//   `precision` digits and a signed exponent.
// - ffFixed: the number of decimals (0 to 18); ffGeneral is used instead when the value has
//   more integer digits than `precision`.
// - ffNumber: as ffFixed, with thousand separators.
// - ffCurrency: as ffNumber, placed with the currency string by CurrencyFormat and
//   NegCurrFormat.
// A value that rounds to zero in the fixed formats has no minus sign.
UnicodeString FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                          const TFormatSettings& settings);
UnicodeString FloatToStrF(long double value, TFloatFormat format, int precision, int digits);

// Picture formatting. A picture has up to three sections separated by ";" for positive,
// negative and zero values (an empty or missing section falls back to the first one, which
// then shows a minus sign for negative values). In a section:
//   "0"  a digit, or 0 where the value has none;   "#"  a digit, or nothing;
//   "."  the decimal separator (the first one counts); "," thousand separators in the integer
//   part; "E+" "E-" "e+" "e-" followed by "0"s: scientific notation with that many exponent
//   digits at least ("+" shows the sign always, "-" only for negative exponents);
//   text in double or single quotes and every other character is copied.
// An empty picture, and a value with more than 17 integer digits in fixed notation, give the
// general format with 15 digits.
UnicodeString FormatFloat(std::u16string_view picture, long double value, const TFormatSettings& settings);
UnicodeString FormatFloat(std::u16string_view picture, long double value);
AnsiString FormatFloat(const AnsiString& picture, long double value, const TFormatSettings& settings);

// The script built-in FloatToStr: fixed notation with exactly twelve decimals and "." as the
// decimal separator, whatever the regional settings ("1.500000000000"); all integer digits,
// however many (beyond the 18th they are zeros).
UnicodeString FloatToFixed12(long double value);

// Rounds to the nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
// NaN, infinities and values beyond the 64-bit range raise EInvalidOp.
std::int64_t Round(long double value);

}  // namespace rtl
