// The platform's Currency: a fixed-point amount held as a signed 64-bit integer scaled by
// 10000, so four decimal places are exact. The scaled integer is the value's whole layout
// (tcCurrency cells and Variant payloads store it as it is).
#pragma once

#include <compare>
#include <cstdint>

namespace rtl {

struct Currency {
    static constexpr std::int64_t kScale = 10000;

    // The amount times 10000.
    std::int64_t Scaled = 0;

    static constexpr Currency FromScaled(std::int64_t scaled) noexcept { return Currency{scaled}; }
    // Rounds to the nearest 1/10000, halves to the even neighbour (the processor's default
    // rounding); a value outside the Currency range raises EOverflow.
    static Currency FromDouble(double value);
    static Currency FromLongDouble(long double value);
    // As FromDouble, but false instead of the exception (NaN is out of range too).
    static bool TryFromDouble(double value, Currency& result) noexcept;
    static bool TryFromLongDouble(long double value, Currency& result) noexcept;
    static constexpr Currency FromInt64(std::int64_t value) noexcept { return Currency{value * kScale}; }

    double ToDouble() const noexcept { return static_cast<double>(Scaled) / kScale; }
    long double ToLongDouble() const noexcept { return static_cast<long double>(Scaled) / kScale; }

    friend constexpr bool operator==(Currency a, Currency b) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(Currency a, Currency b) noexcept = default;
};

}  // namespace rtl
