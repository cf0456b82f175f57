// The calendar side of TDateTime: encoding, decoding, the clock and Unix time.
#include "platform/date_time.h"

#include <cmath>
#include <ctime>
#include <string>

#include "platform/date_time_parts.h"
#include "platform/exceptions.h"

namespace rtl {

namespace {

// Day 0 of TDateTime (1899-12-30) counted from 1970-01-01 is -25569.
constexpr std::int64_t kUnixEpochSerial = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counting the year from March puts the leap day last, so January and February belong to the
    // year before: 2000-02-29 becomes day 365 of the shifted year 1999.
    y -= m <= 2;
    // Subtracting 399 first makes the truncating division round down for negative years, so each
    // era is a whole 400-year cycle.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The day of the shifted year: 153 days per five months, March 1 gives 0 and June 1 gives (459
    // + 2) / 5 = 92.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    // 365 days per year plus one leap day per four years, less one per century, giving 0..146096
    // within the era.
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01: y = 1969, era 4, yoe 369, doy 306, doe 135080; 4 * 146097 + 135080 = 719468,
    // so the result is 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil: 719468 moves the count to start at 0000-03-01, and eras are again
// found by rounding down.
void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The three divisions remove the leap days in the era so that dividing by 365 gives a year of
    // the era from 0 to 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula of daysFromCivil: 0 is March, 10 and 11 are January and February.
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February lie in the shifted year that began the previous March, so they take the
    // next calendar year.
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Callers must pass a month of 1..12; TryEncodeDate only reaches this after checking the
    // month.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::tm localNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

AnsiString numberText(int n) { return AnsiString(std::to_string(n)); }

}  // namespace

namespace date_time {

TimeStamp ToTimeStamp(TDateTime value) {
    // The whole value in milliseconds, rounded, then split towards zero: the date part keeps
    // the sign of the value, the time of day counts forward from its midnight.
    auto total = static_cast<std::int64_t>(std::llround(value * kMSecsPerDay));
    // Division and remainder truncate towards zero: -1.25 gives total -108000000, days -1 and
    // msecs -21600000, returned as 21600000 (06:00). llround takes 0.9999999999 to 86400000, that
    // is day 1 at 0 ms.
    std::int64_t days = total / kMSecsPerDay;
    std::int64_t msecs = total % kMSecsPerDay;
    return TimeStamp{days, msecs < 0 ? -msecs : msecs};
}

// Serial day 25569 (1970-01-01) gives 0.
std::int64_t ToUnixDays(std::int64_t serialDays) { return serialDays - kUnixEpochSerial; }

void CurrentYearAndMonth(int& year, int& month) {
    std::tm local = localNow();
    // tm_year counts from 1900 and tm_mon from 0.
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
}

}  // namespace date_time

// 1900 is not a leap year, 2000 is.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return false;
    // 1970-01-01 gives 0 + 25569; 1899-12-30 gives -25569 + 25569 = 0.
    result = static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                                 kUnixEpochSerial);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return false;
    // 64-bit arithmetic; 12:00:00.000 is 43200000 ms, so 0.5 of a day.
    std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    result = static_cast<double>(ms) / date_time::kMSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime result = 0;
    // The Try form leaves `result` unchanged on failure, so it needs a starting value.
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError(numberText(year) + "-" + numberText(month) + "-" + numberText(day) +
                            " is not a valid date");
    return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    TDateTime result = 0;
    if (!TryEncodeTime(hour, minute, second, millisecond, result))
        throw EConvertError(numberText(hour) + ":" + numberText(minute) + ":" + numberText(second) + "." +
                            numberText(millisecond) + " is not a valid time");
    return result;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    // For -1.25 the days part is -1, which is Unix day -25570, 1899-12-29.
    civilFromDays(date_time::ToUnixDays(date_time::ToTimeStamp(value).Days), year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond) {
    // MSecs is always below 86400000, so the hour comes out in 0..23.
    std::int64_t ms = date_time::ToTimeStamp(value).MSecs;
    millisecond = static_cast<int>(ms % 1000);
    second = static_cast<int>(ms / 1000 % 60);
    minute = static_cast<int>(ms / 60000 % 60);
    hour = static_cast<int>(ms / 3600000);
}

int DayOfWeek(TDateTime value) {
    // 1899-12-30 was a Saturday (7).
    std::int64_t d = (static_cast<std::int64_t>(std::trunc(value)) + 6) % 7;
    if (d < 0) d += 7;
    return static_cast<int>(d) + 1;
}

TDateTime Now() {
    timespec now{};
    // The real-time clock gives nanoseconds; tv_nsec / 1000000 is the millisecond, 0..999.
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    TDateTime date = 0, time = 0;
    // The Try results are ignored; a part rejected there leaves that half at 0.
    TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
    // A leap second (tm_sec 60) counts as the last second of its minute.
    TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                  static_cast<int>(now.tv_nsec / 1000000), time);
    return date + time;
}

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
    TDateTime now = Now();
    // The time-of-day fraction of the current moment.
    return now - std::trunc(now);
}

std::int64_t DateTimeToUnix(TDateTime value) {
    // The default rounding mode rounds halves to the even neighbour.
    return static_cast<std::int64_t>(std::nearbyint((value - kUnixDateDelta) * kSecsPerDay));
}

// 86400 seconds gives 1 + 25569 = 25570, 1970-01-02.
TDateTime UnixToDateTime(std::int64_t seconds) { return static_cast<double>(seconds) / kSecsPerDay + kUnixDateDelta; }

}  // namespace rtl
