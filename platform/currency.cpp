#include "platform/currency.h"

#include <cmath>

#include "platform/exceptions.h"

namespace rtl {

namespace {

// 2^63, the first scaled amount beyond the range; every bound below it is exact in a double.
constexpr long double kScaledLimit = 9223372036854775808.0L;

bool tryScale(long double value, Currency& result) noexcept {
    // The default rounding mode rounds halves to the even neighbour.
    long double scaled = std::nearbyint(value * Currency::kScale);
    if (!(scaled >= -kScaledLimit && scaled < kScaledLimit)) return false;
    result = Currency::FromScaled(static_cast<std::int64_t>(scaled));
    return true;
}

}  // namespace

bool Currency::TryFromDouble(double value, Currency& result) noexcept { return tryScale(value, result); }
bool Currency::TryFromLongDouble(long double value, Currency& result) noexcept { return tryScale(value, result); }

Currency Currency::FromDouble(double value) { return FromLongDouble(value); }

Currency Currency::FromLongDouble(long double value) {
    Currency result;
    if (!tryScale(value, result)) throw EOverflow("Floating point overflow");
    return result;
}

}  // namespace rtl
