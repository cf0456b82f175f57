// Reading numbers from text: the one scanner behind every conversion of text to a number (the
// platform's StrToInt and StrToFloat families in number_conversion.h, the Variant conversions).
// Each caller says which notation it accepts; signs, base prefixes, digits, separators and
// exponents are read and range-checked here only.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/format_settings.h"

namespace rtl {

// ---- Integers ----

// What an integer text may hold besides an optional sign ("+" or "-") and its digits. With
// every option off: decimal digits or "$" and hexadecimal digits, nothing else.
struct IntegerSyntax {
    // Spaces and tabs before the sign are skipped.
    bool leadingBlanks = false;
    // A zero character ends the text; what follows it is ignored.
    bool endsAtZero = false;
    // Besides "$": "0x", "0X", "x" or "X" for hexadecimal, "&" for octal, "%" for binary.
    bool allBasePrefixes = false;
    // A number in another base than 10 may use every bit of the result and is taken as two's
    // complement ("$FFFFFFFF" is -1 as a 32-bit value); otherwise every base keeps to the
    // signed range.
    bool fillAllBits = false;
};

// An integer of `bits` bits (32 or 64) in the syntax, sign-extended into `value`; false when
// the text does not follow the syntax or the number does not fit (value is then unchanged).
bool ParseInteger(std::u16string_view text, unsigned bits, IntegerSyntax syntax, std::int64_t& value);
bool ParseInteger(std::string_view text, unsigned bits, IntegerSyntax syntax, std::int64_t& value);

// An integer in Pascal notation: an optional sign, then decimal digits or "$" and hexadecimal
// digits. No blanks; false for anything else and for values outside the 64-bit range.
bool TryTextToInt64(std::u16string_view text, std::int64_t& value);

// ---- Decimal numbers ----

enum class FloatTextResult { Ok, Invalid, Overflow };

struct FloatTextOptions {
    // Thousand separators (when they differ from the decimal separator) are dropped wherever
    // they stand, as the Variant conversions do ("1,234.5" is 1234.5).
    bool ignoreThousandSeparators = false;
    // Leading and trailing blanks (codes up to 32) are skipped.
    bool trimBlanks = false;
    // After the optional sign, "Inf" or "NaN" in any letter case stand for those values.
    bool infinityAndNaN = false;
};

struct DecimalSeparators {
    char16_t decimal = u'.';
    char16_t thousand = u',';
};

// A decimal number: an optional sign, digits with at most one decimal separator (at least one
// digit in all), an optional exponent "E" or "e" with an optional sign and digits. A value too
// large for the target type is Overflow; one too small to represent becomes 0.
FloatTextResult ParseFloat(std::u16string_view text, DecimalSeparators separators, FloatTextOptions options,
                           double& value);
FloatTextResult ParseFloat(std::u16string_view text, DecimalSeparators separators, FloatTextOptions options,
                           long double& value);

// ParseFloat to a double with the separators of the settings.
FloatTextResult TextToFloat(std::u16string_view text, double& value, const TFormatSettings& settings,
                            FloatTextOptions options = {});

}  // namespace rtl
