/*
 * Tests the date-time routines on serial numbers that count days from 1899-12-30, with the time of
 * day as the fraction. The tests cover calendar encoding and decoding, millisecond rounding, Unix
 * seconds, the system clock, pattern formatting and parsing text back to values. Every table
 * compares one string per row, because outcome turns both a result and an EConvertError into text,
 * and a leading "!" marks the expected error message. dottedSettings supplies the fixed settings
 * most tests share. Parse tables go through checkParseCases, which runs the throwing and Try forms
 * of each parser and expands {Y} and {M} through withToday, because text without a year or month
 * takes it from the current date.
 */
#include "platform/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace rtl {
namespace {

// Converts to UTF-8 so that gtest can compare and print results against the narrow literals of the
// tables.
std::string utf8(const UnicodeString& s) { return Utf16ToUtf8(s.view()); }

// The result, or "!" and the message of the conversion error.
template <typename Run>
std::string outcome(Run run) {
    // Only EConvertError is caught; any other exception escapes and fails the whole test, so a
    // wrong exception type is never taken for an expected error row.
    try {
        return run();
    } catch (const EConvertError& e) {
        // No formatted serial number or date stamp can begin with "!", so the expected text alone
        // tells success from failure, as the checks of expected[0] != '!' below rely on.
        return std::string("!") + e.what();
    }
}

// English names from the C locale, and the separators and patterns of the tables.
TFormatSettings dottedSettings() {
    // Only the English day and month names come from the C locale; every separator and pattern the
    // tables depend on is overwritten below, so results do not follow the locale's own choices.
    TFormatSettings s = *FormatSettingsFromLocale("C");
    s.DateSeparator = u'.';
    s.TimeSeparator = u':';
    s.DecimalSeparator = u'.';
    // Single d and m print the day and month without padding, so 2024-03-05 prints as 5.3.2024.
    // The parse tests also take the order of the date fields from this pattern.
    s.ShortDateFormat = u"d.m.yyyy";
    s.LongDateFormat = u"dddd, d. mmmm yyyy";
    s.ShortTimeFormat = u"h:nn";
    s.LongTimeFormat = u"hh:nn:ss";
    s.TimeAMString = u"AM";
    s.TimePMString = u"PM";
    // With a window of 50, two-digit years are placed within the 50 years before the current year,
    // as TwoDigitYearsFollowTheCenturyWindow checks by bounds.
    s.TwoDigitYearCenturyWindow = 50;
    return s;
}

// ---- Calendar ----

TEST(DateTimeTest, EncodeAndDecodeDates) {
    // Day 0 is 1899-12-30, so 1899-12-29 is -1 and 1970-01-01 is 25569; the rows also cover both
    // ends of the range (1-1-1 and 9999-12-31) and each field just outside its range.
    struct Case {
        int year, month, day;
        const char* expected;  // the serial number, or "!" and the error
    };
    // Expected values produced by the platform's routines.
    const Case cases[] = {
        {1970, 1, 1, "25569"},
        {2024, 2, 29, "45351"},
        {2000, 2, 29, "36585"},
        {1, 1, 1, "-693593"},
        {9999, 12, 31, "2958465"},
        {1899, 12, 30, "0"},
        {1899, 12, 29, "-1"},
        {1600, 3, 1, "-109511"},
        {2023, 2, 29, "!2023-2-29 is not a valid date"},
        {1900, 2, 29, "!1900-2-29 is not a valid date"},
        {0, 1, 1, "!0-1-1 is not a valid date"},
        {10000, 1, 1, "!10000-1-1 is not a valid date"},
        {2023, 13, 1, "!2023-13-1 is not a valid date"},
        {2023, 0, 1, "!2023-0-1 is not a valid date"},
        {2023, 1, 0, "!2023-1-0 is not a valid date"},
        {2023, 4, 31, "!2023-4-31 is not a valid date"},
    };
    for (const Case& c : cases) {
        std::string got = outcome([&] {
            // Valid dates have no fraction, so cutting the serial to long long for printing loses
            // nothing.
            return std::to_string(static_cast<long long>(EncodeDate(c.year, c.month, c.day)));
        });
        EXPECT_EQ(got, c.expected) << c.year << "-" << c.month << "-" << c.day;
        // The sentinel -12345 lets the failure branch prove that TryEncodeDate leaves its
        // out-parameter untouched on invalid input.
        TDateTime value = -12345;
        bool ok = c.expected[0] != '!';
        // The Try form must agree with the throwing form: true exactly when the row expects a
        // number.
        EXPECT_EQ(TryEncodeDate(c.year, c.month, c.day, value), ok);
        if (!ok) {
            EXPECT_EQ(value, -12345);  // left as it was
            continue;
        }
        // Decoding the serial that TryEncodeDate produced must give back the same year, month and
        // day, so every valid row checks both directions.
        int y = 0, m = 0, d = 0;
        DecodeDate(value, y, m, d);
        EXPECT_EQ(y, c.year);
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(d, c.day);
    }
}

// EncodeTime gives a fraction of a day: 12:00 is 0.5, and 6:30:15.500 is 23415.5 s / 86400 =
// 0.2710127315.
TEST(DateTimeTest, EncodeTimes) {
    struct Case {
        int hour, minute, second, msec;
        const char* expected;  // the fraction to ten places, or "!" and the error
    };
    // Expected values produced by the platform's routines.
    const Case cases[] = {
        {0, 0, 0, 0, "0.0000000000"},
        {12, 0, 0, 0, "0.5000000000"},
        {23, 59, 59, 999, "0.9999999884"},
        {6, 30, 15, 500, "0.2710127315"},
        {24, 0, 0, 0, "!24:0:0.0 is not a valid time"},
        {0, 60, 0, 0, "!0:60:0.0 is not a valid time"},
        {0, 0, 60, 0, "!0:0:60.0 is not a valid time"},
        {0, 0, 0, 1000, "!0:0:0.1000 is not a valid time"},
    };
    for (const Case& c : cases) {
        std::string got = outcome([&] {
            char buffer[32];
            // Printing to ten places hides floating-point noise below that digit; 23:59:59.999
            // gives 86399.999 / 86400 = 0.9999999884.
            std::snprintf(buffer, sizeof buffer, "%.10f", EncodeTime(c.hour, c.minute, c.second, c.msec));
            return std::string(buffer);
        });
        EXPECT_EQ(got, c.expected);
        TDateTime value = -1;
        // Only the return value of TryEncodeTime is compared; the value it writes is not checked
        // here.
        EXPECT_EQ(TryEncodeTime(c.hour, c.minute, c.second, c.msec, value), c.expected[0] != '!');
    }
}

// Worked case: 45000.999999 leaves 0.999999 of a day, which is 86399.9136 s and rounds to
// 23:59:59.914. Day-of-week numbers run from 1 for Sunday to 7 for Saturday, so 1970-01-01, a
// Thursday, gives 5.
TEST(DateTimeTest, DecodingRoundsToTheMillisecond) {
    struct Case {
        double value;
        const char* expected;  // "y-m-d h:n:s.z dow"
    };
    // Expected values produced by the platform's routines. A value a hair below midnight
    // decodes as the next midnight; a negative value's fraction counts from its own midnight.
    const Case cases[] = {
        {25569, "1970-1-1 0:0:0.0 5"},
        {25569.5, "1970-1-1 12:0:0.0 5"},
        {0, "1899-12-30 0:0:0.0 7"},
        {-1, "1899-12-29 0:0:0.0 6"},
        {-1.5, "1899-12-29 12:0:0.0 6"},
        {-0.25, "1899-12-30 6:0:0.0 7"},
        {45000.999999, "2023-3-15 23:59:59.914 4"},
        {36526.0000000001, "2000-1-1 0:0:0.0 7"},
        {1.9999999999, "1900-1-1 0:0:0.0 1"},  // the day of the week counts whole days
        {-1.9999999999, "1899-12-28 0:0:0.0 6"},
        {-693593.5, "1-1-1 12:0:0.0 2"},
    };
    // For 1.9999999999 the time rounds up into 1900-1-1, but DayOfWeek uses the whole day 1, which
    // is 1899-12-31, a Sunday, hence 1.
    for (const Case& c : cases) {
        int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
        DecodeDate(c.value, y, m, d);
        DecodeTime(c.value, h, n, s, ms);
        char got[64];
        // All fields are printed without padding, so the expected strings show the raw values each
        // decoder returned.
        std::snprintf(got, sizeof got, "%d-%d-%d %d:%d:%d.%d %d", y, m, d, h, n, s, ms, DayOfWeek(c.value));
        EXPECT_EQ(std::string(got), c.expected) << c.value;
    }
}

// 1900 is divisible by 100 but not by 400, so it is not a leap year; 2000 is divisible by 400, so
// it is one.
TEST(DateTimeTest, LeapYears) {
    // Expected values produced by the platform's routines.
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(2023));
}

TEST(DateTimeTest, UnixTime) {
    // Unix seconds count from serial 25569; serial -1 lies 25570 days before that, hence -86400 *
    // 25570.
    EXPECT_EQ(DateTimeToUnix(EncodeDate(1970, 1, 1)), 0);
    EXPECT_EQ(DateTimeToUnix(EncodeDate(1970, 1, 2)), 86400);
    EXPECT_EQ(UnixToDateTime(86400), 25570.0);
    EXPECT_EQ(DateTimeToUnix(-1), -86400 * 25570LL);
    // Halves of a second go to the even second: 1/256 of a day is exactly 337.5 seconds.
    EXPECT_EQ(DateTimeToUnix(25569 + 1.0 / 256), 338);
    EXPECT_EQ(DateTimeToUnix(25569 + 3.0 / 256), 1012);
    EXPECT_EQ(DateTimeToUnix(25569 - 1.0 / 256), -338);
}

TEST(DateTimeTest, ClockFunctionsAgreeWithTheSystemClock) {
    // Reading std::time before and after the three calls brackets them, so a midnight that passes
    // between the calls can be detected.
    std::time_t before = std::time(nullptr);
    TDateTime now = Now();
    TDateTime today = Date();
    TDateTime time = Time();
    std::time_t after = std::time(nullptr);
    std::tm local{};
    localtime_r(&before, &local);
    TDateTime expectedToday = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // Unless midnight passed during the test, today is the local date and now lies in it.
    if (before / 86400 == after / 86400 && today == expectedToday) {
        EXPECT_GE(now, today);
        EXPECT_LT(now, today + 1);
        // Two seconds of slack cover truncation to whole seconds in time_t and the gap between
        // reading before and calling Now.
        EXPECT_NEAR(now - today, (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0, 2.0 / 86400);
    }
    // Date() must have no time part, and Time() must be a bare fraction in [0, 1), whatever the
    // day.
    EXPECT_EQ(today, std::trunc(today));
    EXPECT_GE(time, 0);
    EXPECT_LT(time, 1);
}

// ---- Formatting ----

struct FormatCase {
    // A pattern, the value to format, and the expected text, or "!" and the message of the
    // conversion error.
    const char16_t* pattern;
    double value;
    const char* expected;
};

TEST(DateTimeFormatTest, Patterns) {
    TFormatSettings fs = dottedSettings();
    // A date serial is whole, so adding the time fraction gives 2024-03-05 14:07:09.045, a
    // Tuesday, in one value.
    const double kValue = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
    // Expected values produced by the platform's routines with these settings.
    const std::vector<FormatCase> cases = {
        {u"c", kValue, "5.3.2024 14:07:09"},
        {u"d dd ddd dddd", kValue, "5 05 Tue Tuesday"},
        {u"ddddd", kValue, "5.3.2024"},
        {u"dddddd", kValue, "Tuesday, 5. March 2024"},
        {u"ddddddd", kValue, "Tuesday, 5. March 2024"},
        {u"m mm mmm mmmm", kValue, "3 03 Mar March"},
        {u"mmmmm", kValue, "March"},
        {u"yy yyyy", kValue, "24 2024"},
        {u"y", kValue, "24"},
        {u"yyy", kValue, "2024"},
        {u"yyyyy", kValue, "2024"},
        {u"h hh n nn s ss z zzz", kValue, "14 14 7 07 9 09 45 045"},
        {u"zz", kValue, "045"},
        {u"zzzz", kValue, "045"},
        {u"sss", kValue, "09"},
        {u"hhh", kValue, "14"},
        {u"nnn", kValue, "07"},
        {u"t", kValue, "14:07"},
        {u"tt", kValue, "14:07:09"},
        {u"tt t", kValue, "14:07:09 14:07"},
        {u"hh:mm", kValue, "14:07"},
        {u"h:m:s", kValue, "14:7:9"},
        {u"mm:ss", kValue, "03:09"},
        {u"hh mm", kValue, "14 03"},
        {u"hh \"x\" mm", kValue, "14 x 03"},
        {u"hhmm", kValue, "1407"},
        {u"nn mm", kValue, "07 03"},
        {u"h-m", kValue, "14-7"},
        {u"h.m", kValue, "14.7"},
        {u"h: m", kValue, "14: 3"},
        {u"h'x'm", kValue, "14x7"},
        {u"hh:nn:mm", kValue, "14:07:03"},
        {u"h:s:m", kValue, "14:9:3"},
        {u"h am/pm", kValue, "2 pm"},
        {u"h AM/PM", kValue, "2 PM"},
        {u"h a/p", kValue, "2 p"},
        {u"h A/P", kValue, "2 P"},
        {u"h ampm", kValue, "2 PM"},
        {u"h:nn aM/Pm", EncodeTime(1, 5, 0, 0), "1:05 aM"},
        {u"hh:nn AM/PM", EncodeTime(0, 5, 0, 0), "12:05 AM"},
        {u"h:nn am/pm", EncodeTime(12, 5, 0, 0), "12:05 pm"},
        {u"a/pm", kValue, "p3"},
        {u"AMPM", kValue, "PM"},
        {u"yyyy/mm/dd", kValue, "2024.03.05"},
        {u"/:", kValue, ".:"},
        {u"\"quoted d\" dd", kValue, "quoted d 05"},
        {u"'single m' mm", kValue, "single m 03"},
        {u"D M Y H N S Z", kValue, "5 3 24 14 7 9 45"},
        {u"DDDD MMMM", kValue, "Tuesday March"},
        {u"hh \"unterminated", kValue, "14 unterminated"},
        {u"c", EncodeDate(2024, 3, 5), "5.3.2024"},
        {u"c", EncodeTime(1, 2, 3, 0), "30.12.1899 01:02:03"},
        {u"", kValue, "5.3.2024 14:07:09"},
        {u"m", EncodeTime(1, 2, 3, 0), "12"},
        {u"h m", EncodeTime(1, 2, 3, 0), "1 12"},
        {u"Tuesday", kValue, "!Illegal character in format string"},
        {u"h a", kValue, "!Illegal character in format string"},
        {u"am", kValue, "!Illegal character in format string"},
        {u"dddd", -1.0, "Friday"},
        {u"yyyy-mm-dd hh:nn:ss.zzz", -1.25, "1899-12-29 06:00:00.000"},
        {u"yyyy-mm-dd", -693593.0, "0001-01-01"},
        {u"yyyy-mm-dd", 2958465.0, "9999-12-31"},
        {u"yy yyyy", EncodeDate(5, 1, 1), "05 0005"},
        {u"yyyy", EncodeDate(123, 1, 1), "0123"},
        {u"hh:nn", 0.99999999, "23:59"},
        {u"ss.zzz", 0.0000001, "00.009"},
        {u"yyyy-mm-dd hh:nn:ss.zzz", 1.9999999999, "1900-01-01 00:00:00.000"},
        {u"yyyy-mm-dd hh:nn:ss.zzz", -1.9999999999, "1899-12-28 00:00:00.000"},
        {u"yyyy-mm-dd hh:nn", -0.25, "1899-12-30 06:00"},
    };
    // The rows show when m means minutes. It reads as minutes right after an h field, even across
    // ":", "-", "." or single-quoted text, as "hh:mm" and "h'x'm" show. After a blank,
    // double-quoted text or an intervening n field it reads as the month, as "hh mm", "hh \"x\"
    // mm" and "hh:nn:mm" show. A time-only value under "m" gives 12, the month of 1899-12-30.
    for (const FormatCase& c : cases) {
        EXPECT_EQ(outcome([&] { return utf8(FormatDateTime(c.pattern, c.value, fs)); }), c.expected)
            << Utf16ToUtf8(c.pattern) << " " << c.value;
    }
    // "ampm" writes the regional markers.
    fs.TimeAMString = u"vorm";
    // Only the "ampm" form uses these regional markers; kValue - 0.5 is 02:07 in the morning, so
    // it writes "vorm".
    fs.TimePMString = u"nachm";
    EXPECT_EQ(utf8(FormatDateTime(u"h ampm", kValue, fs)), "2 nachm");
    EXPECT_EQ(utf8(FormatDateTime(u"h ampm", kValue - 0.5, fs)), "2 vorm");
}

TEST(DateTimeFormatTest, LettersThatAreNoFieldKeepTheirCase) {
    // The reference implementation writes such letters in upper case ("x#q" gives "X#Q").
    TFormatSettings fs = dottedSettings();
    // Letters that name no field, like x, q and b, and symbols like # are copied as written, lower
    // case included.
    EXPECT_EQ(utf8(FormatDateTime(u"x#q b", 0, fs)), "x#q b");
}

TEST(DateTimeFormatTest, NestedSettingsPatternsStop) {
    TFormatSettings fs = dottedSettings();
    // The "c" inside ShortDateFormat would expand back to ShortDateFormat; the test asks only that
    // formatting returns without throwing, not for any particular text.
    fs.ShortDateFormat = u"ddddd|c";  // names itself
    EXPECT_NO_THROW(FormatDateTime(u"c", 45000, fs));
}

TEST(DateTimeFormatTest, TextForms) {
    TFormatSettings fs = dottedSettings();
    const double value = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
    // Expected values produced by the platform's routines with these settings.
    EXPECT_EQ(utf8(DateToStr(value, fs)), "5.3.2024");
    // DateToStr uses ShortDateFormat and TimeToStr uses LongTimeFormat; DateTimeToStr joins them
    // with a blank.
    EXPECT_EQ(utf8(TimeToStr(value, fs)), "14:07:09");
    EXPECT_EQ(utf8(DateTimeToStr(value, fs)), "5.3.2024 14:07:09");
    // DateTimeToStr drops the time when the fraction is zero, but keeps the date 30.12.1899 for a
    // value with a time and no date. For 0, both parts are zero and only the date remains.
    EXPECT_EQ(utf8(DateTimeToStr(EncodeDate(2024, 3, 5), fs)), "5.3.2024");
    EXPECT_EQ(utf8(DateTimeToStr(EncodeTime(1, 2, 3, 0), fs)), "30.12.1899 01:02:03");
    EXPECT_EQ(utf8(DateTimeToStr(0, fs)), "30.12.1899");
    // A Variant's date text leaves out an empty date part.
    EXPECT_EQ(utf8(VariantDateToStr(EncodeTime(13, 45, 30, 0), fs)), "13:45:30");
    // VariantDateToStr drops the date when the whole-day part is zero, so 0 becomes a bare
    // midnight time rather than 30.12.1899.
    EXPECT_EQ(utf8(VariantDateToStr(0, fs)), "00:00:00");
    EXPECT_EQ(utf8(VariantDateToStr(EncodeDate(2024, 3, 5), fs)), "5.3.2024");
    EXPECT_EQ(utf8(VariantDateToStr(value, fs)), "5.3.2024 14:07:09");
    // -1.5 is day -1 plus half a day counted from that day's midnight, so 29.12.1899 12:00:00.
    EXPECT_EQ(utf8(VariantDateToStr(-1.5, fs)), "29.12.1899 12:00:00");
    fs.ShortDateFormat = u"mm/dd/yyyy";
    // The DateSeparator replaces each '/' of the pattern, so mm/dd/yyyy writes 03-05-2024.
    fs.DateSeparator = u'-';
    // With AM/PM in the pattern, hour 14 prints as 2 PM.
    fs.LongTimeFormat = u"h:nn:ss AM/PM";
    EXPECT_EQ(utf8(DateToStr(value, fs)), "03-05-2024");
    EXPECT_EQ(utf8(TimeToStr(value, fs)), "2:07:09 PM");
    EXPECT_EQ(utf8(DateTimeToStr(value, fs)), "03-05-2024 2:07:09 PM");
}

// ---- Parsing ----

struct ParseCase {
    // The text to parse and the expected stamp or "!" error for each of the three parsers, in
    // order.
    const char16_t* text;
    const char* asDate;      // StrToDate
    const char* asTime;      // StrToTime
    const char* asDateTime;  // StrToDateTime; null: see DateAndTimeTogether
};

// "{Y}" and "{M}" stand for the current year and month.
std::string withToday(std::string expected) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string month = std::to_string(local.tm_mon + 1);
    // stamp writes the month as mm, so a one-digit current month needs its leading zero to match.
    if (month.size() < 2) month.insert(0, "0");
    std::string year = std::to_string(local.tm_year + 1900);
    // Each loop replaces every placeholder; at is assigned in the condition before each use.
    for (std::size_t at; (at = expected.find("{Y}")) != std::string::npos;) expected.replace(at, 3, year);
    for (std::size_t at; (at = expected.find("{M}")) != std::string::npos;) expected.replace(at, 3, month);
    return expected;
}

// The stamp always uses dottedSettings, not the settings under test, so results compare in one
// zero-padded layout with milliseconds whatever those settings are.
std::string stamp(TDateTime value) { return utf8(FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz", value, dottedSettings())); }

void checkParseCases(const std::vector<ParseCase>& cases, const TFormatSettings& fs) {
    for (const ParseCase& c : cases) {
        std::string text = Utf16ToUtf8(c.text);
        EXPECT_EQ(outcome([&] { return stamp(StrToDate(c.text, fs)); }), withToday(c.asDate)) << text;
        EXPECT_EQ(outcome([&] { return stamp(StrToTime(c.text, fs)); }), withToday(c.asTime)) << text;
        // A null asDateTime skips StrToDateTime for texts whose combined reading
        // DateAndTimeTogether checks on its own.
        if (c.asDateTime) {
            EXPECT_EQ(outcome([&] { return stamp(StrToDateTime(c.text, fs)); }), withToday(c.asDateTime)) << text;
        }
        // The same variable serves both Try calls; only their return values are compared with the
        // rows.
        TDateTime value = -7;
        EXPECT_EQ(TryStrToDate(c.text, value, fs), c.asDate[0] != '!') << text;
        EXPECT_EQ(TryStrToTime(c.text, value, fs), c.asTime[0] != '!') << text;
    }
}

TEST(DateTimeParseTest, DayMonthYear) {
    TFormatSettings fs = dottedSettings();
    fs.TimeAMString = u"vorm";
    // Both the English "PM" and the regional "nachm" read as afternoon. Worked rows: "5" parses as
    // the 5th of the current month as a date and as 05:00 as a time. "5.3.0" gives 2000 through
    // the window, while the three digits of "5.3.123" stay year 123. "2024.3.5" fails because
    // day-first order reads 2024 as a day. "14:07:09.5" means 5 ms, not half a second. "12:00 AM"
    // is midnight, while "0:30 AM" and "13:00 PM" are refused.
    fs.TimePMString = u"nachm";
    // Expected values produced by the platform's routines with these settings.
    checkParseCases({
        {u"5.3.2024", "2024-03-05 00:00:00.000", "!\"5.3.2024\" is not a valid time", "2024-03-05 00:00:00.000"},
        {u"05.03.2024", "2024-03-05 00:00:00.000", "!\"05.03.2024\" is not a valid time", "2024-03-05 00:00:00.000"},
        {u"5.3.24", "2024-03-05 00:00:00.000", "!\"5.3.24\" is not a valid time", "2024-03-05 00:00:00.000"},
        {u"5.3.74", "2074-03-05 00:00:00.000", "!\"5.3.74\" is not a valid time", "2074-03-05 00:00:00.000"},
        {u"5.3", "{Y}-03-05 00:00:00.000", "!\"5.3\" is not a valid time", "{Y}-03-05 00:00:00.000"},
        {u"5", "{Y}-{M}-05 00:00:00.000", "1899-12-30 05:00:00.000", "{Y}-{M}-05 00:00:00.000"},
        {u" 5.3.2024", "2024-03-05 00:00:00.000", "!\" 5.3.2024\" is not a valid time", "2024-03-05 00:00:00.000"},
        {u"5.3.2024 ", "2024-03-05 00:00:00.000", "!\"5.3.2024 \" is not a valid time", "2024-03-05 00:00:00.000"},
        {u"5. 3. 2024", "2024-03-05 00:00:00.000", "!\"5. 3. 2024\" is not a valid time", nullptr},
        {u"5.3.2024.", "2024-03-05 00:00:00.000", "!\"5.3.2024.\" is not a valid time", "2024-03-05 00:00:00.000"},
        {u"31.2.2024", "!Invalid date", "!\"31.2.2024\" is not a valid time", "!Invalid date"},
        {u"5/3/2024", "!\"5/3/2024\" is not a valid date format", "!\"5/3/2024\" is not a valid time", "!\"5/3/2024\" is not a valid date format"},
        {u"", "!\"\" is not a valid date format", "!\"\" is not a valid time", "!\"\" is not a valid date format"},
        {u"abc", "!\"abc\" is not a valid date format", "!\"abc\" is not a valid time", "!\"abc\" is not a valid date format"},
        {u"5.3.99999", "!Invalid date", "!\"5.3.99999\" is not a valid time", "!Invalid date"},
        {u"0.3.2024", "!Invalid date", "!\"0.3.2024\" is not a valid time", "!Invalid date"},
        {u"5.3.0", "2000-03-05 00:00:00.000", "!\"5.3.0\" is not a valid time", "2000-03-05 00:00:00.000"},
        {u"5.3.123", "0123-03-05 00:00:00.000", "!\"5.3.123\" is not a valid time", "0123-03-05 00:00:00.000"},
        {u"2024.3.5", "!Invalid date", "!\"2024.3.5\" is not a valid time", "!Invalid date"},
        {u"1.1.1", "2001-01-01 00:00:00.000", "!\"1.1.1\" is not a valid time", "2001-01-01 00:00:00.000"},
        {u"14:07", "!\"14:07\" is not a valid date format", "1899-12-30 14:07:00.000", "1899-12-30 14:07:00.000"},
        {u"14:07:09", "!\"14:07:09\" is not a valid date format", "1899-12-30 14:07:09.000", "1899-12-30 14:07:09.000"},
        {u"14:07:09.045", "!\"14:07:09.045\" is not a valid date format", "1899-12-30 14:07:09.045", "1899-12-30 14:07:09.045"},
        {u"2:07 PM", "!\"2:07 PM\" is not a valid date format", "1899-12-30 14:07:00.000", nullptr},
        {u"2:07 pm", "!\"2:07 pm\" is not a valid date format", "1899-12-30 14:07:00.000", nullptr},
        {u"2:07PM", "!\"2:07PM\" is not a valid date format", "1899-12-30 14:07:00.000", "1899-12-30 14:07:00.000"},
        {u"12:00 AM", "!\"12:00 AM\" is not a valid date format", "1899-12-30 00:00:00.000", nullptr},
        {u"12:00 PM", "!\"12:00 PM\" is not a valid date format", "1899-12-30 12:00:00.000", nullptr},
        {u"13:00 PM", "!\"13:00 PM\" is not a valid date format", "!\"13:00 PM\" is not a valid time", nullptr},
        {u"14", "{Y}-{M}-14 00:00:00.000", "1899-12-30 14:00:00.000", "{Y}-{M}-14 00:00:00.000"},
        {u"24:00", "!\"24:00\" is not a valid date format", "!\"24:00\" is not a valid time", "!\"24:00\" is not a valid time"},
        {u"14:60", "!\"14:60\" is not a valid date format", "!\"14:60\" is not a valid time", "!\"14:60\" is not a valid time"},
        {u"5.3.2024 14:07", "!\"5.3.2024 14:07\" is not a valid date format", "!\"5.3.2024 14:07\" is not a valid time", "2024-03-05 14:07:00.000"},
        {u"5.3.2024 14:07:09", "!\"5.3.2024 14:07:09\" is not a valid date format", "!\"5.3.2024 14:07:09\" is not a valid time", "2024-03-05 14:07:09.000"},
        {u"5.3.2024  2:07 PM", "!\"5.3.2024  2:07 PM\" is not a valid date format", "!\"5.3.2024  2:07 PM\" is not a valid time", "2024-03-05 14:07:00.000"},
        {u"5.3.2024T14:07", "!\"5.3.2024T14:07\" is not a valid date format", "!\"5.3.2024T14:07\" is not a valid time", "!\"5.3.2024T14:07\" is not a valid time"},
        {u"14:07 5.3.2024", "!\"14:07 5.3.2024\" is not a valid date format", "!\"14:07 5.3.2024\" is not a valid time", nullptr},
        {u" 14:07 ", "!\" 14:07 \" is not a valid date format", "1899-12-30 14:07:00.000", "1899-12-30 14:07:00.000"},
        {u"14:07:09:01", "!\"14:07:09:01\" is not a valid date format", "!\"14:07:09:01\" is not a valid time", "!\"14:07:09:01\" is not a valid time"},
        {u"-5.3.2024", "!\"-5.3.2024\" is not a valid date format", "!\"-5.3.2024\" is not a valid time", "!\"-5.3.2024\" is not a valid date format"},
        {u"14:07:09.5", "!\"14:07:09.5\" is not a valid date format", "1899-12-30 14:07:09.005", "1899-12-30 14:07:09.005"},
        {u"14:07:09.1234", "!\"14:07:09.1234\" is not a valid date format", "!\"14:07:09.1234\" is not a valid time", "!\"14:07:09.1234\" is not a valid time"},
        {u"PM 2:07", "!\"PM 2:07\" is not a valid date format", "1899-12-30 14:07:00.000", nullptr},
        {u"2 PM", "!\"2 PM\" is not a valid date format", "1899-12-30 14:00:00.000", nullptr},
        {u" 14 : 07", "!\" 14 : 07\" is not a valid date format", "1899-12-30 14:07:00.000", nullptr},
        {u"2:07 nachm", "!\"2:07 nachm\" is not a valid date format", "1899-12-30 14:07:00.000", nullptr},
        {u"2:07 A", "!\"2:07 A\" is not a valid date format", "!\"2:07 A\" is not a valid time", nullptr},
        {u"14:07:", "!\"14:07:\" is not a valid date format", "!\"14:07:\" is not a valid time", "!\"14:07:\" is not a valid time"},
        {u"14::07", "!\"14::07\" is not a valid date format", "!\"14::07\" is not a valid time", "!\"14::07\" is not a valid time"},
        {u"0:30 AM", "!\"0:30 AM\" is not a valid date format", "!\"0:30 AM\" is not a valid time", nullptr},
        {u"12 AM", "!\"12 AM\" is not a valid date format", "1899-12-30 00:00:00.000", nullptr},
        {u"2:07 PM PM", "!\"2:07 PM PM\" is not a valid date format", "!\"2:07 PM PM\" is not a valid time", nullptr},
    }, fs);
}

TEST(DateTimeParseTest, FieldOrderFollowsTheShortDateFormat) {
    TFormatSettings fs = dottedSettings();
    fs.DateSeparator = u'/';
    // In mm/dd/yyyy order, "13/1/2024" fails as month 13, and "2024/3/5" fails because 2024 lands
    // in the month field.
    fs.ShortDateFormat = u"mm/dd/yyyy";
    // Expected values produced by the platform's routines with these settings.
    checkParseCases({
        {u"3/5/2024", "2024-03-05 00:00:00.000", "!\"3/5/2024\" is not a valid time", "2024-03-05 00:00:00.000"},
        {u"12/31/99", "1999-12-31 00:00:00.000", "!\"12/31/99\" is not a valid time", "1999-12-31 00:00:00.000"},
        {u"13/1/2024", "!Invalid date", "!\"13/1/2024\" is not a valid time", "!Invalid date"},
        {u"2024/3/5", "!Invalid date", "!\"2024/3/5\" is not a valid time", "!Invalid date"},
    }, fs);
    // With the year first, a two-digit year in that position still goes through the window, so
    // "24/3/5" gives 2024.
    fs.ShortDateFormat = u"yyyy/mm/dd";
    checkParseCases({
        {u"2024/3/5", "2024-03-05 00:00:00.000", "!\"2024/3/5\" is not a valid time", "2024-03-05 00:00:00.000"},
        {u"24/3/5", "2024-03-05 00:00:00.000", "!\"24/3/5\" is not a valid time", "2024-03-05 00:00:00.000"},
    }, fs);
}

TEST(DateTimeParseTest, DateAndTimeTogether) {
    TFormatSettings fs = dottedSettings();
    fs.TimeAMString = u"vorm";
    fs.TimePMString = u"nachm";
    // The reference implementation splits the text at the first blank and then insists on a
    // date before it, so it refuses every time with a marker ("2:07 PM") and dates written
    // with blanks ("5. 3. 2024") that its own StrToDate and StrToTime accept. Here a text is a
    // date, a time, or a date, a blank and a time, each read by those same rules.
    const struct {
        const char16_t* text;
        const char* expected;
    } cases[] = {
        {u"5. 3. 2024", "2024-03-05 00:00:00.000"},
        {u"2:07 PM", "1899-12-30 14:07:00.000"},
        {u"2:07 pm", "1899-12-30 14:07:00.000"},
        {u"12:00 AM", "1899-12-30 00:00:00.000"},
        {u"12:00 PM", "1899-12-30 12:00:00.000"},
        {u"13:00 PM", "!\"13:00 PM\" is not a valid time"},
        {u"14:07 5.3.2024", "!\"14:07 5.3.2024\" is not a valid time"},
        {u"PM 2:07", "1899-12-30 14:07:00.000"},
        {u"2 PM", "1899-12-30 14:00:00.000"},
        {u" 14 : 07", "1899-12-30 14:07:00.000"},
        {u"2:07 nachm", "1899-12-30 14:07:00.000"},
        {u"2:07 A", "!\"2:07 A\" is not a valid time"},
        {u"0:30 AM", "!\"0:30 AM\" is not a valid time"},
        {u"12 AM", "1899-12-30 00:00:00.000"},
        {u"2:07 PM PM", "!\"2:07 PM PM\" is not a valid time"},
    };
    for (const auto& c : cases) {
        // Both forms must agree: StrToDateTime returns the stamp or throws, and TryStrToDateTime
        // returns true exactly when no error is expected.
        EXPECT_EQ(outcome([&] { return stamp(StrToDateTime(c.text, fs)); }), c.expected) << Utf16ToUtf8(c.text);
        TDateTime value = 0;
        EXPECT_EQ(TryStrToDateTime(c.text, value, fs), c.expected[0] != '!') << Utf16ToUtf8(c.text);
    }
    // A time added to a date before 1899-12-30 still counts forward from midnight.
    TDateTime value = 0;
    // Worked: the date is -1 and the time 0.25, and the result is -1.25, which DecodeTime reads as
    // 6:00 from day -1's midnight. A plain sum of -0.75 would decode as 1899-12-30 18:00.
    ASSERT_TRUE(TryStrToDateTime(u"29.12.1899 06:00", value, fs));
    EXPECT_EQ(value, -1.25);
}

TEST(DateTimeParseTest, TwoDigitYearsFollowTheCenturyWindow) {
    TFormatSettings fs = dottedSettings();
    // The expected years depend on the clock, so these checks use the current year and bounds
    // instead of fixed years.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    int year = local.tm_year + 1900;
    // Window 0: the current century.
    fs.TwoDigitYearCenturyWindow = 0;
    int y = 0, m = 0, d = 0;
    DecodeDate(StrToDate(u"1.1.99", fs), y, m, d);
    EXPECT_EQ(y, year / 100 * 100 + 99);
    // Window 50: within 50 years before the current year.
    fs.TwoDigitYearCenturyWindow = 50;
    // These short years straddle the edge of the window; each must keep its last two digits and
    // land in [year - 50, year + 50).
    for (int shortYear : {0, 49, 50, 51, 99}) {
        std::u16string text = u"1.1.";
        // Two digits are always written, so 0 gives "00" and the text reads as a two-digit year.
        text += static_cast<char16_t>(u'0' + shortYear / 10);
        text += static_cast<char16_t>(u'0' + shortYear % 10);
        DecodeDate(StrToDate(text, fs), y, m, d);
        EXPECT_EQ(y % 100, shortYear);
        EXPECT_GE(y, year - 50) << shortYear;
        EXPECT_LT(y, year + 50) << shortYear;
    }
}

}  // namespace
}  // namespace rtl
