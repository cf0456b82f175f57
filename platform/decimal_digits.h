// The decimal digits of a floating-point value, rounded the way the platform's number formatting
// rounds: halves go away from zero. The formatting routines first round a value to a number of
// significant digits and then, on those digits, to a number of decimal places, so a value such
// as 1.005 (stored a hair below) becomes 1.01 at two places once it has been taken to 17 or 18
// significant digits.
#pragma once

#include <string>

namespace rtl {

// value = (negative ? -1 : 1) * 0.d1d2d3... * 10^Exponent, with d1 != 0. Zero has no digits
// (its Exponent is 0). Digits never end with a "0".
struct DecimalDigits {
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;

    bool IsZero() const noexcept { return Digits.empty(); }
    // The number of digits before the decimal point (0 for values below 1).
    int IntegerDigits() const noexcept { return Exponent > 0 ? Exponent : 0; }
    // Digit `index` counted from the first significant one, "0" beyond the stored digits.
    char DigitAt(int index) const noexcept {
        return index >= 0 && index < static_cast<int>(Digits.size()) ? Digits[static_cast<std::size_t>(index)] : '0';
    }
};

// The most significant digits the digit source keeps for an 80-bit value.
inline constexpr int kMaxSignificantDigits = 18;

// A finite value rounded to `significant` digits (1 to kMaxSignificantDigits). Infinities and
// NaN are the caller's business.
DecimalDigits SignificantDigits(long double value, int significant);

// Rounds the digits to `decimals` places after the decimal point (a negative count rounds to
// tens, hundreds, ...); a result of zero keeps the sign.
void RoundToDecimals(DecimalDigits& number, int decimals);

}  // namespace rtl
