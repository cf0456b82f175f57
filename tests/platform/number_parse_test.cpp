#include "platform/number_parse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace rtl {
namespace {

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
    EXPECT_EQ(TextToFloat(u"1.5", value, s), FloatTextResult::Invalid);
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
    EXPECT_EQ(TextToFloat(u"1e400", value, s), FloatTextResult::Overflow);
    EXPECT_EQ(TextToFloat(u"0,000001e-400", value, s), FloatTextResult::Ok);
    EXPECT_EQ(value, 0);
}

}  // namespace
}  // namespace rtl
