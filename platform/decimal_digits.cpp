#include "platform/decimal_digits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace rtl {

namespace {

// Digits printed beyond the ones kept: enough that printf's own rounding at the last printed
// place cannot reach the digit that decides ours.
constexpr int kGuardDigits = 24;

void dropTrailingZeros(DecimalDigits& number) {
    while (!number.Digits.empty() && number.Digits.back() == '0') number.Digits.pop_back();
    if (number.Digits.empty()) number.Exponent = 0;
}

// Keeps the first `count` digits and rounds half away from zero on the next one; with no digit
// kept, a first digit of 5 or more still gives one unit in the place before it.
void keepDigits(DecimalDigits& number, int count) {
    if (count < 0) {
        number.Digits.clear();
        number.Exponent = 0;
        return;
    }
    std::string& digits = number.Digits;
    auto kept = static_cast<std::size_t>(count);
    if (kept >= digits.size()) return;
    bool up = digits[kept] >= '5';
    digits.resize(kept);
    if (up) {
        // Add one unit in the last kept place, carrying over the nines.
        std::size_t i = kept;
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i > 0) {
            ++digits[i - 1];
        } else {
            // 0.999 became 1.000: one more integer digit.
            digits.insert(digits.begin(), '1');
            ++number.Exponent;
        }
    }
    dropTrailingZeros(number);
}

}  // namespace

DecimalDigits SignificantDigits(long double value, int significant) {
    significant = std::clamp(significant, 1, kMaxSignificantDigits);
    DecimalDigits number;
    number.Negative = std::signbit(value);
    if (value == 0) return number;
    // "%.*Le" prints the exact binary value to the requested digits: "d.ddd...e+XX".
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%.*Le", significant + kGuardDigits - 1, std::fabs(value));
    const char* e = buffer;
    while (*e != 'e') {
        if (*e != '.') number.Digits += *e;
        ++e;
    }
    number.Exponent = std::atoi(e + 1) + 1;
    keepDigits(number, significant);
    return number;
}

void RoundToDecimals(DecimalDigits& number, int decimals) {
    if (number.IsZero()) return;
    keepDigits(number, number.Exponent + decimals);
}

}  // namespace rtl
