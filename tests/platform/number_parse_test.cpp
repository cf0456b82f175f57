/*
 * Checks the low-level parsers directly, each of which reports success or a result code instead of
 * raising. TryTextToInt64 keeps strict Pascal integer syntax, while ParseInteger switches
 * notations on one at a time through IntegerSyntax and checks range against a given bit width.
 * TextToFloat reads decimals with regional separators and options. ParseFloat reads into either a
 * double or a long double, so range and rounding follow the target. Each integer case is run
 * through the UTF-16 and the narrow overload, and the two must agree.
 */
#include "platform/number_parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace rtl {
namespace {

// With no options, blanks, "0x" and fractions are all refused. The 64-bit range is exact:
// "-9223372036854775808" fits, and one more in magnitude fails.
TEST(NumberParseTest, PascalIntegers) {
    struct Case {
        const char16_t* text;
        bool ok;
        std::int64_t value;
    } cases[] = {
        {u"0", true, 0},
        {u"-17", true, -17},
        {u"+17", true, 17},
        {u"$ff", true, 255},
        {u"-$7FFFFFFFFFFFFFFF", true, -std::numeric_limits<std::int64_t>::max()},
        {u"9223372036854775807", true, std::numeric_limits<std::int64_t>::max()},
        {u"-9223372036854775808", true, std::numeric_limits<std::int64_t>::min()},
        {u"9223372036854775808", false, 0},
        {u"18446744073709551616", false, 0},
        {u"", false, 0},
        {u"-", false, 0},
        {u" 1", false, 0},
        {u"1 ", false, 0},
        {u"1.0", false, 0},
        {u"0x10", false, 0},
        {u"$g", false, 0},
    };
    for (const Case& c : cases) {
        std::int64_t value = 0;
        EXPECT_EQ(TryTextToInt64(c.text, value), c.ok) << static_cast<int>(c.text[0]);
        // The value is compared only on success, since these cases do not fix what a failed parse
        // leaves behind.
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(NumberParseTest, DecimalNumbersWithTheRegionalSeparators) {
    TFormatSettings s;
    s.DecimalSeparator = u',';
    s.ThousandSeparator = u'.';
    double value = 0;
    EXPECT_EQ(TextToFloat(u"1,5", value, s), FloatTextResult::Ok);
    EXPECT_EQ(value, 1.5);
    // Here '.' is the thousands separator, and without the option to drop it, it makes the text
    // invalid.
    EXPECT_EQ(TextToFloat(u"1.5", value, s), FloatTextResult::Invalid);
    // With separators dropped, "1.234,5" reads as 1234.5.
    EXPECT_EQ(TextToFloat(u"1.234,5", value, s, {.ignoreThousandSeparators = true}), FloatTextResult::Ok);
    EXPECT_EQ(value, 1234.5);
    EXPECT_EQ(TextToFloat(u"-2,5e-3", value, s), FloatTextResult::Ok);
    EXPECT_EQ(value, -0.0025);
    EXPECT_EQ(TextToFloat(u"1,5,5", value, s), FloatTextResult::Invalid);
    EXPECT_EQ(TextToFloat(u"e5", value, s), FloatTextResult::Invalid);
    EXPECT_EQ(TextToFloat(u"1e", value, s), FloatTextResult::Invalid);
    EXPECT_EQ(TextToFloat(u" 7 ", value, s), FloatTextResult::Invalid);
    EXPECT_EQ(TextToFloat(u" 7 ", value, s, {.trimBlanks = true}), FloatTextResult::Ok);
    EXPECT_EQ(value, 7);
    // Past the double range is reported as Overflow. Underflow is not reported: the next case
    // reads as Ok with 0.
    EXPECT_EQ(TextToFloat(u"1e400", value, s), FloatTextResult::Overflow);
    EXPECT_EQ(TextToFloat(u"0,000001e-400", value, s), FloatTextResult::Ok);
    EXPECT_EQ(value, 0);
}

// The options switch on one notation each; the same texts read differently under them.
TEST(NumberParseTest, IntegerSyntaxOptions) {
    // Default syntax: no leading blanks, a zero character is an ordinary invalid character, only
    // "$" marks hex, and only the signed range of the width is accepted.
    constexpr IntegerSyntax pascal{};
    constexpr IntegerSyntax blanks{.leadingBlanks = true};
    constexpr IntegerSyntax zero{.endsAtZero = true};
    constexpr IntegerSyntax prefixes{.allBasePrefixes = true};
    constexpr IntegerSyntax allBits{.allBasePrefixes = true, .fillAllBits = true};
    struct Case {
        std::u16string_view text;
        IntegerSyntax syntax;
        unsigned bits;
        bool ok;
        std::int64_t value;
    } cases[] = {
        {u" \t-12", pascal, 32, false, 0},
        {u" \t-12", blanks, 32, true, -12},
        {u"- 12", blanks, 32, false, 0},
        {std::u16string_view(u"34\0x", 4), pascal, 32, false, 0},
        {std::u16string_view(u"34\0x", 4), zero, 32, true, 34},
        {u"0x1F", pascal, 32, false, 0},
        {u"0x1F", prefixes, 32, true, 31},
        {u"&17", prefixes, 32, true, 15},
        {u"%101", prefixes, 32, true, 5},
        {u"x10", prefixes, 32, true, 16},
        {u"%102", prefixes, 32, false, 0},
        // Beyond the signed range only where every bit may be used, then as two's complement.
        {u"$FFFFFFFF", prefixes, 32, false, 0},
        {u"$FFFFFFFF", allBits, 32, true, -1},
        {u"$FFFFFFFF", allBits, 64, true, 0xFFFFFFFF},
        {u"$1FFFFFFFF", allBits, 32, false, 0},
        {u"4294967295", allBits, 32, false, 0},
        {u"-2147483648", pascal, 32, true, -2147483648LL},
        {u"2147483648", pascal, 32, false, 0},
    };
    for (const Case& c : cases) {
        // Seeded with 77 so a failed parse can be shown to leave the output untouched.
        std::int64_t value = 77;
        EXPECT_EQ(ParseInteger(c.text, c.bits, c.syntax, value), c.ok) << Utf16ToUtf8(c.text);
        EXPECT_EQ(value, c.ok ? c.value : 77) << Utf16ToUtf8(c.text);
        // Every case text is ASCII, including the embedded zero, so narrowing each unit to char
        // keeps the text unchanged for the narrow overload.
        std::string narrow(c.text.begin(), c.text.end());
        std::int64_t narrowValue = 77;
        EXPECT_EQ(ParseInteger(std::string_view(narrow), c.bits, c.syntax, narrowValue), c.ok) << narrow;
        // The narrow result must match the wide one in both success and failure, where both stay
        // 77.
        EXPECT_EQ(narrowValue, value) << narrow;
    }
}

TEST(NumberParseTest, DecimalNumbersToEitherWidth) {
    // The default separators read '.' as the decimal point and ',' as thousands, as the "1,234.5"
    // cases below show.
    const DecimalSeparators dot{};
    double d = 0;
    long double e = 0;
    // Beyond a double, within an extended.
    EXPECT_EQ(ParseFloat(u"1e400", dot, {}, d), FloatTextResult::Overflow);
    // 1e400 overflows a double but fits the 80-bit range of long double.
    EXPECT_EQ(ParseFloat(u"1e400", dot, {}, e), FloatTextResult::Ok);
    EXPECT_EQ(e, 1e400L);
    EXPECT_EQ(ParseFloat(u"1e5000", dot, {}, e), FloatTextResult::Overflow);
    // Infinity and NaN only when asked for; an infinity asked for is no overflow.
    EXPECT_EQ(ParseFloat(u"-INF", dot, {}, d), FloatTextResult::Invalid);
    // With infinity allowed, "-INF" yields negative infinity as Ok, not Overflow.
    EXPECT_EQ(ParseFloat(u"-INF", dot, {.infinityAndNaN = true}, d), FloatTextResult::Ok);
    EXPECT_TRUE(std::isinf(d) && d < 0);
    EXPECT_EQ(ParseFloat(u"nan", dot, {.infinityAndNaN = true}, e), FloatTextResult::Ok);
    EXPECT_TRUE(std::isnan(e));
    // 0.1 is rounded once, to each width.
    EXPECT_EQ(ParseFloat(u"0.1", dot, {}, d), FloatTextResult::Ok);
    EXPECT_EQ(d, 0.1);
    EXPECT_EQ(ParseFloat(u"0.1", dot, {}, e), FloatTextResult::Ok);
    EXPECT_EQ(e, 0.1L);
    // Thousand separators only when dropped, and never when they equal the decimal separator.
    EXPECT_EQ(ParseFloat(u"1,234.5", dot, {}, d), FloatTextResult::Invalid);
    EXPECT_EQ(ParseFloat(u"1,234.5", dot, {.ignoreThousandSeparators = true}, d), FloatTextResult::Ok);
    EXPECT_EQ(d, 1234.5);
    // When both separators are '.', none is dropped as thousands, so a second '.' makes the text
    // invalid.
    EXPECT_EQ(ParseFloat(u"1.234.5", {u'.', u'.'}, {.ignoreThousandSeparators = true}, d), FloatTextResult::Invalid);
}

}  // namespace
}  // namespace rtl
