// The script-shaped date routines: encoding edge cases, the guarded Try forms, the day of the
// week, Unix time both ways, and values that cannot be taken apart.
#include "platform/date_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/exceptions.h"
#include "platform/format_settings.h"

namespace rtl::date_utils {
namespace {

// Day 0 is 1899-12-30 and each whole unit is one day, so 1970-01-01 falls on 25569 and noon is the
// fraction 0.5. A date that does not exist, such as 29 February in a non-leap year, year 0 or hour
// 24, raises EConvertError.
TEST(DateUtils, EncodeAndTryEncode) {
    EXPECT_EQ(EncodeDate(1970, 1, 1), 25569.0);
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(2024, 2, 29), 45351.0);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    try {
        EncodeDate(2023, 2, 29);
    } catch (const EConvertError& e) {
        // The message gives the rejected parts unpadded, in year-month-day order.
        EXPECT_EQ(e.Message().str(), "2023-2-29 is not a valid date");
    }

    // The Try forms return false and leave the out-parameter alone. The starting values 123.25 and
    // -1 show whether anything was written.
    TDateTime date = 123.25;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, date));
    EXPECT_EQ(date, 123.25);  // left as it was
    EXPECT_TRUE(TryEncodeDate(2023, 3, 1, date));
    EXPECT_EQ(date, 44986.0);
    TDateTime time = -1;
    EXPECT_FALSE(TryEncodeTime(23, 60, 0, 0, time));
    EXPECT_EQ(time, -1);
    EXPECT_TRUE(TryEncodeTime(6, 0, 0, 0, time));
    EXPECT_DOUBLE_EQ(time, 0.25);
}

TEST(DateUtils, DecodeTakesValuesApart) {
    Word y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, z = 0;
    DecodeDate(25569.75, y, m, d);
    EXPECT_EQ((std::vector<Word>{y, m, d}), (std::vector<Word>{1970, 1, 1}));
    // Adding 1.5/86400 puts one and a half seconds after 18:00, which decodes as second 1 and
    // millisecond 500.
    DecodeTime(25569.75 + 1.5 / 86400, h, n, s, z);
    EXPECT_EQ((std::vector<Word>{h, n, s, z}), (std::vector<Word>{18, 0, 1, 500}));
    // For a negative value the whole part names the day and the fraction is still the time of day.
    // So -1.25 is day -1, not the floor -2.
    DecodeDate(-1.25, y, m, d);  // the day before day 0, at 06:00
    EXPECT_EQ((std::vector<Word>{y, m, d}), (std::vector<Word>{1899, 12, 29}));
    // A value before year 1 decodes to all zeros, while a value past 9999-12-31 is clamped to that
    // last day.
    DecodeDate(-700000, y, m, d);  // before 0001-01-01
    EXPECT_EQ((std::vector<Word>{y, m, d}), (std::vector<Word>{0, 0, 0}));
    DecodeDate(3000000, y, m, d);  // beyond 9999-12-31
    EXPECT_EQ((std::vector<Word>{y, m, d}), (std::vector<Word>{9999, 12, 31}));
}

// Days are numbered 1 for Sunday through 7 for Saturday, and the time fraction is ignored. Day 0
// is a Saturday, so day -1, taken from -1.5 by the same rule for negatives, gives 6.
TEST(DateUtils, DayOfWeekCountsFromSunday) {
    EXPECT_EQ(DayOfWeek(25569), 5);  // 1970-01-01, a Thursday
    EXPECT_EQ(DayOfWeek(25569.99), 5);
    EXPECT_EQ(DayOfWeek(0), 7);     // 1899-12-30, a Saturday
    EXPECT_EQ(DayOfWeek(-1.5), 6);  // 1899-12-29
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 6, 2)), 1);
}

// Unix seconds count from day 25569 at 86400 per day, so 25569.5 is 43200 and one day either side
// is ±86400.
TEST(DateUtils, UnixTimeBothWays) {
    EXPECT_EQ(DateTimeToUnix(25569), 0);
    EXPECT_EQ(UnixToDateTime(86400), 25570.0);
    EXPECT_EQ(UnixToDateTime(-86400), 25568.0);
    EXPECT_EQ(DateTimeToUnix(25569.5), 43200);
    // Exact halves of a second round to the even neighbour. Few dates give an exact half in
    // binary floating point, so look for them near the epoch.
    int halvesAfterEven = 0, halvesAfterOdd = 0;
    for (int n = -20000; n < 20000; ++n) {
        const double d = 25569 + (n + 0.5) / 86400;
        // The test only counts n when the double converts back to exactly n + 0.5 seconds.
        // Otherwise the value is not a true half, and the rounding rule cannot be checked on it.
        if ((d - 25569) * 86400 != n + 0.5) continue;
        ++(n % 2 == 0 ? halvesAfterEven : halvesAfterOdd);
        // With the even neighbour, 0.5 gives 0, -0.5 gives 0 (n = -1, odd, so n + 1) and 1.5 gives
        // 2.
        EXPECT_EQ(DateTimeToUnix(d), n % 2 == 0 ? n : n + 1) << n;
    }
    // Both counters must be nonzero, which proves the loop checked halves that round down and
    // halves that round up, rather than skipping every n.
    EXPECT_GT(halvesAfterEven, 0);
    EXPECT_GT(halvesAfterOdd, 0);
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(1700000000)), 1700000000);
    EXPECT_DOUBLE_EQ(UnixToDateTime(DateTimeToUnix(EncodeDate(2038, 1, 19))), EncodeDate(2038, 1, 19));
}

// NaN, the infinities and 1e300 cannot be rounded to a whole day or second. Every routine that
// takes such a value apart must raise EInvalidOp instead of returning a made-up result.
TEST(DateUtils, ValuesThatCannotBeRoundedRaise) {
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e300};
    for (double value : bad) {
        Word a = 0, b = 0, c = 0, d = 0;
        EXPECT_THROW(DecodeDate(value, a, b, c), EInvalidOp) << value;
        EXPECT_THROW(DecodeTime(value, a, b, c, d), EInvalidOp) << value;
        EXPECT_THROW(DayOfWeek(value), EInvalidOp) << value;
        EXPECT_THROW(DateTimeToUnix(value), EInvalidOp) << value;
        EXPECT_THROW(FormatDateTime(u"yyyy", value), EInvalidOp) << value;
        EXPECT_THROW(DateToStr(value), EInvalidOp) << value;
    }
}

TEST(DateUtils, TextFormsFollowTheRegionalSettings) {
    // FormatSettings is global, so the test saves it and restores it at the end, and later tests
    // see the default settings.
    TFormatSettings saved = FormatSettings;
    FormatSettings.ShortDateFormat = u"dd.mm.yyyy";
    FormatSettings.DateSeparator = u'.';
    EXPECT_EQ(DateToStr(EncodeDate(2024, 3, 9)).str(), u"09.03.2024");
    // Parsing uses the short format's order but accepts unpadded parts. It refuses a day that does
    // not exist, such as 31.02, and text that is not a date.
    EXPECT_EQ(StrToDate(u"9.3.2024"), EncodeDate(2024, 3, 9));
    EXPECT_THROW(StrToDate(u"31.02.2024"), EConvertError);
    EXPECT_THROW(StrToDate(u"tomorrow"), EConvertError);
    // The fraction 0.75 is 18:00, but am/pm switches hh to the 12-hour clock, which gives 06. The
    // quoted 'at' is copied as it stands.
    EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz 'at' am/pm", EncodeDate(2024, 3, 9) + 0.75).str(),
              u"2024-03-09 06:00:00.000 at pm");
    FormatSettings = saved;
}

TEST(DateUtils, TheClockAgreesWithItself) {
    const TDateTime now = Now();
    const TDateTime today = Date();
    EXPECT_EQ(today, std::trunc(today));
    EXPECT_LE(today, now);
    // Now and Date are read one after the other, so the gap is allowed a second beyond a full day.
    EXPECT_LT(now - today, 1.0 + 1.0 / 86400);  // a midnight may pass in between
    const TDateTime time = Time();
    EXPECT_TRUE(time >= 0 && time < 1);
}

}  // namespace
}  // namespace rtl::date_utils
