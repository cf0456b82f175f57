// Reading numbers from text as the platform's conversions do.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/format_settings.h"

namespace rtl {

// An integer in Pascal notation: an optional sign, then decimal digits or "$" and hexadecimal
// digits. No blanks; false for anything else and for values outside the 64-bit range.
bool TryTextToInt64(std::u16string_view text, std::int64_t& value);

enum class FloatTextResult { Ok, Invalid, Overflow };

struct FloatTextOptions {
    // Thousand separators (when they differ from the decimal separator) are dropped wherever
    // they stand, as the Variant conversions do ("1,234.5" is 1234.5).
    bool ignoreThousandSeparators = false;
    // Leading and trailing blanks (codes up to 32) are skipped.
    bool trimBlanks = false;
};

// A decimal number: an optional sign, digits with at most one decimal separator (at least one
// digit in all), an optional exponent "E" or "e" with an optional sign and digits. A value too
// large for a double is Overflow; one too small to represent becomes 0.
FloatTextResult TextToFloat(std::u16string_view text, double& value, const TFormatSettings& settings,
                            FloatTextOptions options = {});

}  // namespace rtl
