// Numbers as text the way the platform writes them: FloatToStr (the general format with 15
// significant digits, e.g. 0.1 -> "0.1", 1e20 -> "1E20", 1/3 -> "0.333333333333333") and
// CurrToStr (the exact amount with up to four decimals). The decimal separator comes from the
// regional settings.
#pragma once

#include "platform/currency.h"
#include "platform/format_settings.h"
#include "platform/unicode_string.h"

namespace rtl {

// Fixed notation for decimal exponents -5 to 14 of the value rounded to 15 significant digits,
// scientific notation ("1.5E-10", "1E20") otherwise; trailing zeros are dropped; infinities and
// NaN give "+Inf", "-Inf" and "Nan". A long double is rounded to the same 15 digits.
UnicodeString FloatToStr(double value, const TFormatSettings& settings);
UnicodeString FloatToStr(long double value, const TFormatSettings& settings);
UnicodeString FloatToStr(double value);  // with the process-wide FormatSettings
UnicodeString FloatToStr(long double value);

// The amount with its significant decimals only: 12.3456, -0.5, 100.
UnicodeString CurrToStr(Currency value, const TFormatSettings& settings);
UnicodeString CurrToStr(Currency value);

}  // namespace rtl
