// The host function library: decimal rounding in every mode, the 8-bit copy rules, number
// parsing, formatting, and the program's own name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/host_functions.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/format_settings.h"

namespace tav {
namespace {

// Halves go away from zero, and values just under a half in binary still round up: 2.675 is stored
// slightly below 2.675 yet must give 2.68, and 1.005 must give 1.01. Negative digits round left of
// the point, so 1234.5 at -2 gives 1200 and 1250 at -2 gives 1300.
TEST(DecimalRounding, RoundToExRoundsHalvesAwayFromZeroWithATolerance) {
    struct Case {
        double value;
        int digits;
        double expected;
    };
    const Case cases[] = {
        {2.5, 0, 3},       {-2.5, 0, -3},       {1.005, 2, 1.01},  {1234.5, -2, 1200}, {0, 3, 0},
        {2.675, 2, 2.68},  {-2.675, 2, -2.68},  {2.4, 0, 2},       {1250, -2, 1300},   {0.125, 2, 0.13},
        {123.456, 1, 123.5}, {-0.0001, 2, -0.0},
    };
    for (const Case& c : cases) {
        // All cases share one assertion, so the trace names the value and digit count that failed.
        SCOPED_TRACE(std::to_string(c.value) + " to " + std::to_string(c.digits));
        EXPECT_DOUBLE_EQ(RoundToEx(c.value, c.digits), c.expected);
    }
}

// At 2.5, HalfEven goes to the even neighbour 2, HalfPos goes toward plus (-2.5 to -2), HalfNeg
// toward minus, HalfDown toward zero and HalfUp away from it. RndNeg, RndPos, RndDown and RndUp
// move every fraction toward minus, plus, zero and away from zero, and None leaves the value as it
// is.
TEST(DecimalRounding, EveryModeAtZeroPlaces) {
    struct Case {
        TRoundingMode mode;
        long double value;
        long double expected;
    };
    const Case cases[] = {
        {TRoundingMode::None, 2.5L, 2.5L},      {TRoundingMode::HalfEven, 2.5L, 2},  {TRoundingMode::HalfEven, 3.5L, 4},
        {TRoundingMode::HalfPos, -2.5L, -2},    {TRoundingMode::HalfNeg, 2.5L, 2},   {TRoundingMode::HalfDown, -2.5L, -2},
        {TRoundingMode::HalfUp, -2.5L, -3},     {TRoundingMode::RndNeg, -2.1L, -3},  {TRoundingMode::RndNeg, 2.9L, 2},
        {TRoundingMode::RndPos, 2.1L, 3},       {TRoundingMode::RndDown, -2.9L, -2}, {TRoundingMode::RndUp, 2.1L, 3},
        {TRoundingMode::RndUp, -2.1L, -3},
    };
    for (const Case& c : cases) {
        // The label is looked up by the mode's integer value, so the table's order has to follow
        // the enumeration's.
        SCOPED_TRACE(kRoundingModes[static_cast<int>(c.mode)].Name);
        EXPECT_EQ(DecimalRound(c.value, 0, c.mode, 1e-10L), c.expected);
    }
    // NaN comes back as NaN instead of raising, while a value as large as 1e300 at two places
    // raises EMathError.
    EXPECT_TRUE(std::isnan(static_cast<double>(DecimalRound(NAN, 2, TRoundingMode::HalfUp, 1e-10L))));
    EXPECT_THROW(DecimalRound(1e300L, 2, TRoundingMode::HalfUp, 1e-10L), rtl::EMathError);
    // The description is compared byte for byte, trailing space included.
    EXPECT_STREQ(kRoundingModes[1].Description, "Round to nearest or to even whole number (a.k.a Bankers) ");
}

// Counts are clamped rather than refused. MidStr counts from 1, and a start of 0 gives the same
// "ab" as a start of 1; a start past the end gives an empty text, and a count past the end is cut
// there.
TEST(EightBitCopies, FollowTheCopyRule) {
    struct Case {
        const char* what;
        rtl::AnsiString actual;
        const char* expected;
    };
    const Case cases[] = {
        {"LeftStr longer than the text", LeftStr("abc", 5), "abc"},
        {"LeftStr negative", LeftStr("abc", -1), ""},
        {"MidStr from 0", MidStr("abcdef", 0, 2), "ab"},
        {"MidStr inside", MidStr("abcdef", 3, 2), "cd"},
        {"MidStr past the end", MidStr("abcdef", 7, 2), ""},
        {"MidStr cut at the end", MidStr("abcdef", 5, 10), "ef"},
        {"RightStr zero", RightStr("abc", 0), ""},
        {"RightStr two", RightStr("abc", 2), "bc"},
        {"RightStr longer than the text", RightStr("abc", 9), "abc"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

// FormatSettings is process-wide, so the copy taken here is put back before the checks that do not
// depend on it.
TEST(NumberTexts, ParseWithTheRegionalDecimalSeparator) {
    rtl::TFormatSettings& settings = rtl::FormatSettings;
    const rtl::TFormatSettings saved = settings;
    settings.DecimalSeparator = u',';
    settings.ThousandSeparator = u'.';
    EXPECT_DOUBLE_EQ(StrToFloatEx(u"1,5"), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloatDefEx(u"abc", 1.5), 1.5);
    try {
        StrToFloatEx(u"abc");
        ADD_FAILURE() << "no error";
    } catch (const rtl::EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
    }
    // With '.' for thousands and ',' for decimals, 1234.5 in "#,##0.00" becomes "1.234,50".
    EXPECT_EQ(rtl::Utf16ToUtf8(ScriptFormatFloat(u"#,##0.00", 1234.5L).view()), "1.234,50");
    settings = saved;
    EXPECT_EQ(rtl::Utf16ToUtf8(ReplaceStr(u"a-b-a", u"a", u"xy").view()), "xy-b-xy");
    // Matches are taken left to right without overlap: "aaa" holds one "aa" followed by a lone
    // "a", giving "ba".
    EXPECT_EQ(rtl::Utf16ToUtf8(ReplaceStr(u"aaa", u"aa", u"b").view()), "ba");
}

// The directory comes without a trailing slash and the name without an extension.
TEST(ProgramFiles, DirectoryAndNameOfTheExecutable) {
    const std::string dir = rtl::Utf16ToUtf8(ApplicationDir().view());
    const std::string name = rtl::Utf16ToUtf8(ApplicationName().view());
    EXPECT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), '/');
    EXPECT_EQ(name, "test_host");
}

}  // namespace
}  // namespace tav
