#include "platform/date_time.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace rtl {
namespace {

std::string utf8(const UnicodeString& s) { return Utf16ToUtf8(s.view()); }

TFormatSettings testSettings() {
    TFormatSettings s;
    s.DateSeparator = u'/';
    s.TimeSeparator = u':';
    s.ShortDateFormat = u"dd/mm/yyyy";
    s.LongDateFormat = u"dddd d mmmm yyyy";
    s.ShortTimeFormat = u"hh:nn";
    s.LongTimeFormat = u"hh:nn:ss";
    s.ShortMonthNames = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    s.LongMonthNames = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                        u"July",    u"August",   u"September", u"October", u"November", u"December"};
    s.ShortDayNames = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
    s.LongDayNames = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
    s.TwoDigitYearCenturyWindow = 0;  // two-digit years stay in the current century
    return s;
}

TEST(DateTimeTest, SerialNumbersCountDaysFrom1899_12_30) {
    struct Case {
        int year, month, day;
        double serial;
    } cases[] = {
        {1899, 12, 30, 0}, {1900, 1, 1, 2}, {1970, 1, 1, 25569}, {2024, 3, 15, 45366},
        {2000, 2, 29, 36585}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {1899, 12, 29, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.serial);
        int y = 0, m = 0, d = 0;
        DecodeDate(c.serial, y, m, d);
        EXPECT_EQ(y, c.year);
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(d, c.day);
    }
}

TEST(DateTimeTest, InvalidPartsAreRefused) {
    TDateTime value = 0;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, value));
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, value));
    EXPECT_FALSE(TryEncodeDate(1900, 2, 29, value));  // not a leap year
    EXPECT_FALSE(TryEncodeDate(2024, 13, 1, value));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, value));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, value));
    EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, value));
    EXPECT_THROW(EncodeDate(2024, 4, 31), EConvertError);
    EXPECT_THROW(EncodeTime(1, 2, 3, 1000), EConvertError);
}

TEST(DateTimeTest, TimeOfDayIsTheFractionCountedFromMidnight) {
    TDateTime t = EncodeTime(13, 45, 30, 250);
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(45366 + t, h, n, s, ms);
    EXPECT_EQ(h, 13);
    EXPECT_EQ(n, 45);
    EXPECT_EQ(s, 30);
    EXPECT_EQ(ms, 250);
    // Before 1899-12-30 the fraction still counts forward: -1.25 is 1899-12-29 06:00.
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ(h, 6);
    int y = 0, m = 0, d = 0;
    DecodeDate(-1.25, y, m, d);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(DayOfWeek(0), 7);  // a Saturday
    EXPECT_EQ(DayOfWeek(45366), 6);
    EXPECT_EQ(DayOfWeek(-1), 6);
}

TEST(DateTimeTest, FormatDateTimePatterns) {
    TFormatSettings s = testSettings();
    TDateTime value = EncodeDate(2024, 3, 5) + EncodeTime(17, 8, 9, 45);
    struct Case {
        const char16_t* pattern;
        const char* expected;
    } cases[] = {
        {u"dd/mm/yyyy", "05/03/2024"},
        {u"d.m.yy", "5.3.24"},
        {u"hh:nn:ss", "17:08:09"},
        {u"h:mm", "17:08"},  // m right after an hour is the minute
        {u"h:nn am/pm", "5:08 pm"},
        {u"hh AM/PM", "05 PM"},
        {u"h a/p", "5 p"},
        {u"ddd dddd", "Tue Tuesday"},
        {u"mmm mmmm", "Mar March"},
        {u"ddddd", "05/03/2024"},
        {u"dddddd", "Tuesday 5 March 2024"},
        {u"c", "05/03/2024 17:08:09"},
        {u"t|tt", "17:08|17:08:09"},
        {u"ss.zzz z", "09.045 45"},
        {u"\"day\" d 'of' m", "day 5 of 3"},
        {u"yyyy-mm-dd", "2024-03-05"},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8(FormatDateTime(c.pattern, value, s)), c.expected);
}

TEST(DateTimeTest, DateTimeToStrLeavesOutTheEmptyPart) {
    TFormatSettings s = testSettings();
    EXPECT_EQ(utf8(DateTimeToStr(EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 0), s)), "05/03/2024 07:08:09");
    EXPECT_EQ(utf8(DateTimeToStr(EncodeDate(2024, 3, 5), s)), "05/03/2024");
    EXPECT_EQ(utf8(DateTimeToStr(EncodeTime(7, 8, 9, 0), s)), "07:08:09");
    EXPECT_EQ(utf8(DateTimeToStr(0, s)), "00:00:00");
    EXPECT_EQ(utf8(DateTimeToStr(-1.5, s)), "29/12/1899 12:00:00");
}

TEST(DateTimeTest, TryStrToDateTimeReadsDatesAndTimes) {
    TFormatSettings s = testSettings();
    struct Case {
        const char16_t* text;
        bool ok;
        double expected;
    } cases[] = {
        {u"05/03/2024", true, EncodeDate(2024, 3, 5)},
        {u" 05/03/2024 ", true, EncodeDate(2024, 3, 5)},
        {u"5/3/24", true, EncodeDate(2024, 3, 5)},
        {u"05/03/2024 07:08:09", true, EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 0)},
        {u"05/03/2024 7:08 PM", true, EncodeDate(2024, 3, 5) + EncodeTime(19, 8, 0, 0)},
        {u"12:30 am", true, EncodeTime(0, 30, 0, 0)},
        {u"07:08", true, EncodeTime(7, 8, 0, 0)},
        {u"07:08:09.5", true, EncodeTime(7, 8, 9, 5)},
        {u"31/02/2024", false, 0},
        {u"2024-03-05", false, 0},
        {u"abc", false, 0},
        {u"", false, 0},
        {u"25:00", false, 0},
        {u"05/03/2024 xx", false, 0},
        {u"45366.5", false, 0},
    };
    for (const Case& c : cases) {
        TDateTime value = -1;
        EXPECT_EQ(TryStrToDateTime(c.text, value, s), c.ok) << Utf16ToUtf8(c.text);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.expected) << Utf16ToUtf8(c.text);
        }
    }
}

TEST(DateTimeTest, MissingYearAndMonthComeFromToday) {
    TFormatSettings s = testSettings();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    TDateTime value = 0;
    ASSERT_TRUE(TryStrToDateTime(u"05/03", value, s));
    EXPECT_EQ(value, EncodeDate(local.tm_year + 1900, 3, 5));
    ASSERT_TRUE(TryStrToDateTime(u"12", value, s));
    EXPECT_EQ(value, EncodeDate(local.tm_year + 1900, local.tm_mon + 1, 12));
}

TEST(DateTimeTest, FieldOrderFollowsTheShortDateFormat) {
    TFormatSettings s = testSettings();
    s.ShortDateFormat = u"yyyy/mm/dd";
    TDateTime value = 0;
    ASSERT_TRUE(TryStrToDateTime(u"2024/03/05", value, s));
    EXPECT_EQ(value, EncodeDate(2024, 3, 5));
    s.ShortDateFormat = u"m/d/yy";
    ASSERT_TRUE(TryStrToDateTime(u"3/5/2024", value, s));
    EXPECT_EQ(value, EncodeDate(2024, 3, 5));
}

}  // namespace
}  // namespace rtl
