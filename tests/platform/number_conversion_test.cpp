#include "platform/number_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace rtl {
namespace {

std::string utf8(const UnicodeString& s) { return Utf16ToUtf8(s.view()); }
UnicodeString utf16(const char* s) { return Utf8ToUtf16(s); }

// "!" stands for a conversion error.
template <typename Convert>
std::string convertedText(Convert convert) {
    try {
        return std::to_string(convert());
    } catch (const EConvertError&) {
        return "!";
    }
}

struct IntegerCase {
    const char* text;
    const char* asInt32;
    const char* asInt64;
};

// Expected values produced by the platform's routines (StrToInt and StrToInt64 of the same texts).
const IntegerCase kIntegerCases[] = {
    {"12", "12", "12"},
    {" 12", "12", "12"},
    {"12 ", "!", "!"},
    {"+12", "12", "12"},
    {"-12", "-12", "-12"},
    {"$1F", "31", "31"},
    {"0x1F", "31", "31"},
    {"0X1f", "31", "31"},
    {"&17", "15", "15"},
    {"%101", "5", "5"},
    {"", "!", "!"},
    {"-", "!", "!"},
    {"2147483647", "2147483647", "2147483647"},
    {"-2147483648", "-2147483648", "-2147483648"},
    {"abc", "!", "!"},
    {"1e3", "!", "!"},
    {"1.0", "!", "!"},
    {"$FFFFFFFF", "-1", "4294967295"},
    {"12a", "!", "!"},
    {"-$10", "-16", "-16"},
    {"\t5", "5", "5"},
    {"  -7", "-7", "-7"},
    {"- 7", "!", "!"},
    {"007", "7", "7"},
    {"$", "!", "!"},
    {"0x", "!", "!"},
    {"x1", "1", "1"},
    {"$-1", "!", "!"},
    {"9223372036854775808", "!", "!"},
    {"$10000000000000000", "!", "!"},
    {"\n5", "!", "!"},
};

TEST(NumberConversionTest, IntegerTextFollowsThePlatformsRules) {
    for (const IntegerCase& c : kIntegerCases) {
        UnicodeString wideText = utf16(c.text);
        std::u16string_view wide = wideText.view();
        EXPECT_EQ(convertedText([&] { return StrToInt(wide); }), c.asInt32) << c.text;
        EXPECT_EQ(convertedText([&] { return StrToInt(std::string_view(c.text)); }), c.asInt32) << c.text;
        EXPECT_EQ(convertedText([&] { return StrToInt64(wide); }), c.asInt64) << c.text;
        EXPECT_EQ(convertedText([&] { return StrToInt64(std::string_view(c.text)); }), c.asInt64) << c.text;
    }
}

TEST(NumberConversionTest, IntegersUseTheFullRangeOfTheirWidth) {
    struct Case {
        const char* text;
        const char* asInt32;
        const char* asInt64;
    };
    // Expected values produced by the platform's routines, except where marked: the 32-bit
    // conversion of the reference implementation lets decimal values wrap around
    // ("4294967295" gives -1), which loses the number; here they are refused as the 64-bit
    // conversion refuses its own overflow. Hexadecimal may fill the width (two's complement).
    const Case cases[] = {
        {"9223372036854775807", "!" /* wraps to -1 there */, "9223372036854775807"},
        {"-9223372036854775808", "!" /* wraps to 0 there */, "-9223372036854775808"},
        {"4294967295", "!" /* wraps to -1 there */, "4294967295"},
        {"2147483648", "!" /* wraps to -2147483648 there */, "2147483648"},
        {"-2147483649", "!" /* wraps to 2147483647 there */, "-2147483649"},
        {"$100000000", "!" /* wraps to 0 there */, "4294967296"},
        {"$FFFFFFFFFFFFFFFF", "!" /* wraps to -1 there */, "-1"},
        {"-$8000000000000000", "!" /* wraps to 0 there */, "-9223372036854775808"},
        {"-$80000000", "-2147483648", "-2147483648"},
        {"-$FFFFFFFF", "1", "-4294967295"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convertedText([&] { return StrToInt(std::string_view(c.text)); }), c.asInt32) << c.text;
        EXPECT_EQ(convertedText([&] { return StrToInt64(std::string_view(c.text)); }), c.asInt64) << c.text;
    }
}

TEST(NumberConversionTest, FailuresNameTheText) {
    try {
        StrToInt(u"12a");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'12a' is not a valid integer value");
    }
    try {
        StrToInt64(std::string_view("x\xC3\xA9"));  // "xé" in UTF-8
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'x\xC3\xA9' is not a valid integer value");
    }
}

TEST(NumberConversionTest, TryAndDefaultFormsDoNotRaise) {
    std::int32_t i = 77;
    EXPECT_FALSE(TryStrToInt(u"abc", i));
    EXPECT_EQ(i, 77);  // untouched on failure
    EXPECT_TRUE(TryStrToInt(u" -$1F", i));
    EXPECT_EQ(i, -31);
    std::int64_t l = 5;
    EXPECT_FALSE(TryStrToInt64(std::string_view("1 2"), l));
    EXPECT_EQ(l, 5);
    EXPECT_EQ(StrToIntDef(u"abc", 7), 7);
    EXPECT_EQ(StrToIntDef(std::string_view("-1"), 7), -1);
    EXPECT_EQ(StrToIntDef(u"", -1), -1);
    EXPECT_EQ(StrToInt64Def(u"5000000000", 0), 5000000000);
    EXPECT_EQ(StrToInt64Def(u"5000000000x", 3), 3);
}

TEST(NumberConversionTest, AZeroCharacterEndsTheText) {
    // Expected values produced by the platform's routines.
    EXPECT_EQ(StrToInt(std::u16string_view(u"5\0x", 3)), 5);
    EXPECT_EQ(convertedText([] { return StrToInt(std::string_view("\0" "5", 2)); }), "!");
}

TEST(NumberConversionTest, IntegersToText) {
    // Expected values produced by the platform's routines.
    EXPECT_EQ(utf8(IntToStr(5000000000)), "5000000000");
    EXPECT_EQ(utf8(IntToStr(-2147483648LL)), "-2147483648");
    EXPECT_EQ(utf8(IntToStr(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
    EXPECT_EQ(utf8(IntToStr(0)), "0");
    struct HexCase {
        UnicodeString text;
        const char* expected;
    };
    const HexCase cases[] = {
        {IntToHex(255, 4), "00FF"},
        {IntToHex(-1, 8), "FFFFFFFF"},
        {IntToHex(std::int32_t{-1}, 4), "FFFFFFFF"},
        {IntToHex(std::int64_t{-1}, 4), "FFFFFFFFFFFFFFFF"},
        {IntToHex(0x12345, 2), "12345"},
        {IntToHex(0, 0), "0"},
        {IntToHex(10, 0), "A"},
        {IntToHex(std::int64_t{-2}, 20), "0000FFFFFFFFFFFFFFFE"},
    };
    for (const HexCase& c : cases) EXPECT_EQ(utf8(c.text), c.expected);
}

TFormatSettings withDecimalSeparator(char16_t decimal, char16_t thousands) {
    TFormatSettings s;
    s.DecimalSeparator = decimal;
    s.ThousandSeparator = thousands;
    return s;
}

struct FloatCase {
    const char16_t* text;
    bool ok;
    long double value;
};

// Expected values produced by the platform's routines (StrToFloat with "." as the decimal
// separator and "," for thousands).
const FloatCase kDotCases[] = {
    {u"1.5", true, 1.5L},
    {u" 1.5", true, 1.5L},
    {u"1.5 ", true, 1.5L},
    {u"\t3.25", true, 3.25L},
    {u"1,5", false, 0},
    {u"1e3", true, 1000},
    {u"1E+3", true, 1000},
    {u".5", true, 0.5L},
    {u"5.", true, 5},
    {u"1.e5", true, 1e5L},
    {u"+.5e-2", true, 0.005L},
    {u"-1.5E-3", true, -0.0015L},
    {u"", false, 0},
    {u"  ", false, 0},
    {u"+", false, 0},
    {u"1,234.5", false, 0},
    {u"$10", false, 0},
    {u"0x10", false, 0},
    {u"1.5e", false, 0},
    {u"1.2.3", false, 0},
    {u"1 000", false, 0},
    {u"12a", false, 0},
    {u"1e-400", true, 1e-400L},
    {u"1E-5000", true, 0},
    {u"0e999999", true, 0},
};

// Expected values produced by the platform's routines (StrToFloat with "," as the decimal
// separator and "." for thousands).
const FloatCase kCommaCases[] = {
    {u"1,5", true, 1.5L},
    {u"1.5", false, 0},
    {u" 1.5", false, 0},
    {u"1e3", true, 1000},
    {u".5", false, 0},
    {u"-1,5E-3", true, -0.0015L},
    {u"1.234,5", false, 0},
    {u"\t3,25", true, 3.25L},
};

void checkFloatCases(const FloatCase* first, const FloatCase* last, const TFormatSettings& settings) {
    for (const FloatCase* c = first; c != last; ++c) {
        long double value = -99;
        EXPECT_EQ(TryStrToFloat(c->text, value, settings), c->ok) << Utf16ToUtf8(c->text);
        EXPECT_EQ(value, c->ok ? c->value : -99) << Utf16ToUtf8(c->text);
        EXPECT_EQ(StrToFloatDef(c->text, 99, settings), c->ok ? c->value : 99) << Utf16ToUtf8(c->text);
    }
}

TEST(NumberConversionTest, FloatTextWithDotDecimalSeparator) {
    checkFloatCases(std::begin(kDotCases), std::end(kDotCases), withDecimalSeparator(u'.', u','));
}

TEST(NumberConversionTest, FloatTextWithCommaDecimalSeparator) {
    checkFloatCases(std::begin(kCommaCases), std::end(kCommaCases), withDecimalSeparator(u',', u'.'));
}

TEST(NumberConversionTest, InfinityAndNanInAnyLetterCase) {
    // Expected values produced by the platform's routines.
    TFormatSettings s = withDecimalSeparator(u'.', u',');
    long double value = 0;
    ASSERT_TRUE(TryStrToFloat(u"Inf", value, s));
    EXPECT_TRUE(std::isinf(value) && value > 0);
    ASSERT_TRUE(TryStrToFloat(u"-inf", value, s));
    EXPECT_TRUE(std::isinf(value) && value < 0);
    ASSERT_TRUE(TryStrToFloat(u"NaN", value, s));
    EXPECT_TRUE(std::isnan(value));
    ASSERT_TRUE(TryStrToFloat(u"+nan", value, s));
    EXPECT_TRUE(std::isnan(value));
    EXPECT_FALSE(TryStrToFloat(u"infinity", value, s));
    EXPECT_FALSE(TryStrToFloat(u"inff", value, s));
    EXPECT_FALSE(TryStrToFloat(u"in", value, s));
}

TEST(NumberConversionTest, ValuesBeyondTheTargetRangeFail) {
    // The reference implementation reads "1e4933" as 0 and "-1e5000" as -Inf; both are beyond
    // the 80-bit range and fail here. 1e4932 fits 80 bits but not a double (as there).
    TFormatSettings s = withDecimalSeparator(u'.', u',');
    long double extended = 0;
    double d = 0;
    EXPECT_TRUE(TryStrToFloat(u"1e4932", extended, s));
    EXPECT_FALSE(TryStrToFloat(u"1e4932", d, s));
    EXPECT_FALSE(TryStrToFloat(u"1e4933", extended, s));
    EXPECT_FALSE(TryStrToFloat(u"-1e5000", extended, s));
    EXPECT_TRUE(TryStrToFloat(u"1.7976931348623157e308", d, s));
    EXPECT_EQ(d, std::numeric_limits<double>::max());
    EXPECT_TRUE(TryStrToFloat(u"1e-400", d, s));  // too small: 0
    EXPECT_EQ(d, 0.0);
}

TEST(NumberConversionTest, DoubleTargetRoundsTheTextOnce) {
    // Read straight into a double, the text gives the nearest double (no detour through 80 bits).
    TFormatSettings s = withDecimalSeparator(u'.', u',');
    double d = 0;
    ASSERT_TRUE(TryStrToFloat(u"0.1", d, s));
    EXPECT_EQ(d, 0.1);
    // Just above the halfway point between 2^53 and 2^53 + 2; an 80-bit detour would land on
    // the halfway point itself and then round down to the even 2^53.
    ASSERT_TRUE(TryStrToFloat(u"9007199254740993.0001", d, s));
    EXPECT_EQ(d, 9007199254740994.0);
}

TEST(NumberConversionTest, StrToFloatFailureNamesTheText) {
    TFormatSettings s = withDecimalSeparator(u',', u'.');
    try {
        StrToFloat(u"1.5", s);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'1.5' is not a valid floating point value");
    }
    EXPECT_EQ(StrToFloat(u"1,5", s), 1.5L);
}

TEST(NumberConversionTest, InvariantFormIgnoresTheRegionalSettings) {
    TFormatSettings saved = FormatSettings;
    FormatSettings.DecimalSeparator = u',';
    long double value = 0;
    EXPECT_TRUE(TryStrToFloatInvariant(u"2.5", value));
    EXPECT_EQ(value, 2.5L);
    EXPECT_FALSE(TryStrToFloatInvariant(u"2,5", value));
    EXPECT_EQ(StrToFloat(u"2,5"), 2.5L);  // the global settings are still read by StrToFloat
    FormatSettings = saved;
}

}  // namespace
}  // namespace rtl
