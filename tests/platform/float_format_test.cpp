/*
 * Checks that FloatToStr writes doubles and long doubles in the general format with at most
 * fifteen significant digits, and checks the currency text and Currency's conversion from double.
 * Each conversion test builds its own settings with a fixed decimal separator and compares the
 * UTF-8 form of the result with a table. One test instead writes the process-wide FormatSettings
 * and restores them at its end, so later tests see them unchanged. Currency holds a fixed-point
 * integer scaled by 10000, so 123456 stands for 12.3456.
 */
#include "platform/float_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace rtl {
namespace {

// Only the decimal separator is set, so the expected texts do not depend on the locale the tests
// run under.
TFormatSettings dotSettings() {
    TFormatSettings s;
    s.DecimalSeparator = u'.';
    return s;
}

// Results are UTF-16; converting them to UTF-8 lets EXPECT_EQ compare them with the narrow
// literals and print readable failures.
std::string text(const UnicodeString& s) { return Utf16ToUtf8(s.view()); }

struct FloatCase {
    double value;
    const char* expected;
};

// Every expected text was produced by the platform's FloatToStr for the same double.
const FloatCase kFloatCases[] = {
    {0.0, "0"},
    {1.0, "1"},
    {-1.0, "-1"},
    {0.1, "0.1"},
    {0.5, "0.5"},
    {1.0 / 3, "0.333333333333333"},
    {2.0 / 3, "0.666666666666667"},
    {100.0, "100"},
    {123.456, "123.456"},
    {-123.456, "-123.456"},
    {1e14, "100000000000000"},
    {1e15, "1E15"},
    {1e16, "1E16"},
    {123456789012345.0, "123456789012345"},
    {1234567890123456.0, "1.23456789012346E15"},
    {999999999999999.0, "999999999999999"},
    {9999999999999999.0, "1E16"},
    {999999999999999.5, "1E15"},
    {1e20, "1E20"},
    {1.5e20, "1.5E20"},
    {-1e20, "-1E20"},
    {1e100, "1E100"},
    {1e308, "1E308"},
    {1.7976931348623157e308, "1.79769313486232E308"},
    {1e-4, "0.0001"},
    {1e-5, "0.00001"},
    {0.0001234, "0.0001234"},
    {0.00001234, "0.00001234"},
    {1.5e-10, "1.5E-10"},
    {-2.5e-7, "-2.5E-7"},
    {5e-324, "4.94065645841247E-324"},
    {2.2250738585072014e-308, "2.2250738585072E-308"},
    {3.14159265358979, "3.14159265358979"},
    {std::numbers::pi, "3.14159265358979"},
    {0.1 + 0.2, "0.3"},
    {1.005, "1.005"},
    {2.675, "2.675"},
    {12345678901234567890.0, "1.23456789012346E19"},
    {0.000123456789, "0.000123456789"},
    {1.23456789012345e-5, "0.0000123456789012345"},
    {123456.7890123456, "123456.789012346"},
    {0.99999999999999999, "1"},
    {0.999999999999999, "0.999999999999999"},
    {9.99999999999999e14, "999999999999999"},
    {9.999999999999995e14, "1E15"},
    {1e-300, "1E-300"},
    {45366.5732638889, "45366.5732638889"},
    {2.5, "2.5"},
    {1e21, "1E21"},
    {1.5, "1.5"},
    {0.05, "0.05"},
    {100000.0, "100000"},
    {1e-3, "0.001"},
    {0.001234567890123456, "0.00123456789012346"},
    {5e-5, "0.00005"},
    {4.9999999999999996e-5, "0.00005"},
    {1e-6, "1E-6"},
    {1.5e-6, "1.5E-6"},
    {9.99e-6, "9.99E-6"},
    {1.234e-5, "0.00001234"},
    {9.99999999999999999e-6, "0.00001"},
    {-1e-5, "-0.00001"},
    {1.00000000000001e-5, "0.0000100000000000001"},
    {-0.0, "0"},
};

// One test covers every row, so the streamed value is what identifies a failing row.
TEST(FloatToStrTest, MatchesThePlatformsGeneralFormat) {
    for (const FloatCase& c : kFloatCases) {
        EXPECT_EQ(text(FloatToStr(c.value, dotSettings())), c.expected) << "value " << c.value;
    }
}

// The same table passed as long double must give the same text, because output is rounded to
// fifteen significant digits whatever the input width.
TEST(FloatToStrTest, LongDoubleUsesTheSameFifteenDigits) {
    for (const FloatCase& c : kFloatCases) {
        EXPECT_EQ(text(FloatToStr(static_cast<long double>(c.value), dotSettings())), c.expected) << "value " << c.value;
    }
    // Digits beyond a double's precision do not show.
    EXPECT_EQ(text(FloatToStr(1.0L / 3, dotSettings())), "0.333333333333333");
    // 0.1L is not exactly the double 0.1, yet fifteen-digit rounding hides the difference.
    EXPECT_EQ(text(FloatToStr(0.1L, dotSettings())), "0.1");
}

// Non-finite values give fixed words instead of raising; note the spelling "Nan" with a lower-case
// second n.
TEST(FloatToStrTest, InfinitiesAndNaN) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(text(FloatToStr(inf, dotSettings())), "+Inf");
    EXPECT_EQ(text(FloatToStr(-inf, dotSettings())), "-Inf");
    EXPECT_EQ(text(FloatToStr(std::numeric_limits<double>::quiet_NaN(), dotSettings())), "Nan");
}

// The separator applies to the mantissa of the exponent form as well; an integral value has no
// separator at all.
TEST(FloatToStrTest, UsesTheDecimalSeparatorOfTheSettings) {
    TFormatSettings comma;
    comma.DecimalSeparator = u',';
    EXPECT_EQ(text(FloatToStr(1.5, comma)), "1,5");
    EXPECT_EQ(text(FloatToStr(1.5e20, comma)), "1,5E20");
    EXPECT_EQ(text(FloatToStr(-2.5e-7, comma)), "-2,5E-7");
    EXPECT_EQ(text(FloatToStr(42.0, comma)), "42");
}

TEST(FloatToStrTest, WithoutSettingsReadsTheProcessWideOnes) {
    // Only EXPECT checks are used, so a failure does not end the test early and the restore at the
    // end still runs.
    TFormatSettings saved = FormatSettings;
    FormatSettings.DecimalSeparator = u',';
    EXPECT_EQ(text(FloatToStr(0.25)), "0,25");
    FormatSettings.DecimalSeparator = u'.';
    EXPECT_EQ(text(FloatToStr(0.25)), "0.25");
    FormatSettings = saved;
}

// All four scaled decimals are shown and trailing zeros dropped, so 120000 gives "12" and 1 gives
// "0.0001". The int64 extremes check that splitting into integer and fraction does not overflow:
// the minimum gives -922337203685477.5808.
TEST(CurrToStrTest, ShowsTheExactAmountWithoutTrailingZeros) {
    struct Case {
        std::int64_t scaled;
        const char* expected;
    } cases[] = {
        {123456, "12.3456"},
        {-5000, "-0.5"},
        {1000000, "100"},
        {1, "0.0001"},
        {-1, "-0.0001"},
        {0, "0"},
        {120000, "12"},
        {std::numeric_limits<std::int64_t>::max(), "922337203685477.5807"},
        {std::numeric_limits<std::int64_t>::min(), "-922337203685477.5808"},
    };
    // For example -5000 / 10000 gives -0.5, written "-0.5" after the zeros are trimmed.
    for (const Case& c : cases) EXPECT_EQ(text(CurrToStr(Currency::FromScaled(c.scaled), dotSettings())), c.expected);
    TFormatSettings comma;
    comma.DecimalSeparator = u',';
    EXPECT_EQ(text(CurrToStr(Currency::FromScaled(25000), comma)), "2,5");
}

// The double is multiplied by 10000 and rounded to the nearest unit: 0.00004 gives 0.4 and so 0,
// while 0.00006 gives 0.6 and so 1.
TEST(CurrencyTest, FromDoubleRoundsToTheNearestUnitAndRefusesOverflow) {
    EXPECT_EQ(Currency::FromDouble(12.3456).Scaled, 123456);  // the double lies just below
    EXPECT_EQ(Currency::FromDouble(0.00004).Scaled, 0);
    EXPECT_EQ(Currency::FromDouble(0.00006).Scaled, 1);
    EXPECT_EQ(Currency::FromDouble(-2.5).Scaled, -25000);
    Currency c;
    // 1e20 × 10000 is far beyond the int64 limit of about 9.2e18, so the Try form reports failure
    // instead of throwing; NaN is refused the same way.
    EXPECT_FALSE(Currency::TryFromDouble(1e20, c));
    EXPECT_FALSE(Currency::TryFromDouble(std::numeric_limits<double>::quiet_NaN(), c));
    EXPECT_THROW(Currency::FromDouble(-1e20), EOverflow);
}

}  // namespace
}  // namespace rtl
