// Pieces shared by FloatToStrF and FormatFloat: turning rounded decimal digits into the parts
// of a number's text. Internal to the float text routines.
#pragma once

#include <string>
#include <string_view>

#include "platform/decimal_digits.h"

namespace rtl::float_text {

// "+Inf", "-Inf" or "Nan"; empty for a finite value.
std::u16string SpecialValueText(long double value);

// The digits before the decimal point (empty for values below 1).
std::u16string IntegerPart(const DecimalDigits& number);
// The first `decimals` digits after the decimal point, zeros where the number has none.
std::u16string DecimalPart(const DecimalDigits& number, int decimals);
// Integer digits with a separator before every group of three counted from the right.
std::u16string Grouped(std::u16string_view integerDigits, char16_t separator);
// An exponent's sign ("-" for negative ones, "+" for others when `alwaysSign`) and digits,
// padded with zeros to `minDigits`.
std::u16string ExponentText(int exponent, bool alwaysSign, int minDigits);

}  // namespace rtl::float_text
