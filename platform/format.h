// The platform's Format: a pattern whose specifiers
//   "%" [index ":"] ["-"] [width] ["." precision] type
// are replaced by the arguments in turn ("%%" gives "%"). An index picks the argument
// explicitly and the following specifiers continue after it; width and precision may be "*",
// which takes them from the next argument (an integer). Types, in either letter case:
//   d  a decimal integer; the precision is the minimum number of digits
//   u  the integer as unsigned (32 or 64 bits as the argument)
//   x  upper-case hexadecimal; the precision is the minimum number of digits
//   e  scientific notation, precision significant digits (15 by default)
//   f  fixed notation, precision decimals (2 by default)
//   g  the shortest of fixed and scientific notation, precision significant digits (15)
//   n  as f, with thousand separators
//   m  a currency amount by the regional settings, precision decimals (CurrencyDecimals)
//   p  a pointer as hexadecimal digits
//   s  a string, a character or a Variant's text; the precision is the maximum length
// The result is padded with blanks to the width, on the left, or on the right after "-".
//
// Errors raise EConvertError with the whole pattern: "Invalid format specifier : \"<pattern>\""
// for a malformed specifier, "Invalid argument index in format \"<pattern>\"" for a missing
// argument or one of the wrong kind.
#pragma once

#include <initializer_list>
#include <span>

#include "platform/ansi_string.h"
#include "platform/format_settings.h"
#include "platform/unicode_string.h"
#include "platform/var_rec.h"

namespace rtl {

// The 8-bit form counts widths and precisions in bytes; text of other kinds is converted
// through the ANSI code page.
AnsiString Format(const AnsiString& pattern, std::span<const TVarRec> args, const TFormatSettings& settings);
AnsiString Format(const AnsiString& pattern, std::span<const TVarRec> args);
UnicodeString Format(const UnicodeString& pattern, std::span<const TVarRec> args, const TFormatSettings& settings);
UnicodeString Format(const UnicodeString& pattern, std::span<const TVarRec> args);

inline AnsiString Format(const AnsiString& pattern, std::initializer_list<TVarRec> args,
                         const TFormatSettings& settings) {
    return Format(pattern, std::span<const TVarRec>(args.begin(), args.size()), settings);
}
inline UnicodeString Format(const UnicodeString& pattern, std::initializer_list<TVarRec> args,
                            const TFormatSettings& settings) {
    return Format(pattern, std::span<const TVarRec>(args.begin(), args.size()), settings);
}

}  // namespace rtl
