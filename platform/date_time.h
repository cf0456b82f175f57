// Dates and times as the platform holds them: a TDateTime is a double counting days since
// 1899-12-30, the fraction being the time of day (for negative values the fraction still counts
// forward from midnight: -1.25 is 1899-12-29 06:00). Decoding rounds to the millisecond, so a
// value a hair below midnight decodes as the next day. Text forms follow the regional settings.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/format_settings.h"
#include "platform/unicode_string.h"

namespace rtl {

using TDateTime = double;

// The range of valid dates: 0001-01-01 up to (not including) 10000-01-01.
inline constexpr double kMinDateTime = -693593.0;
inline constexpr double kMaxDateTime = 2958466.0;
// Day number of 1970-01-01 and seconds per day, for the Unix time conversions.
inline constexpr double kUnixDateDelta = 25569.0;
inline constexpr double kSecsPerDay = 86400.0;

// ---- Calendar ----

bool IsLeapYear(int year);
// False (and `result` unchanged) for parts outside 1..9999, 1..12, 1..days of the month, or
// 0..23, 0..59, 0..59, 0..999.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result);
// As the Try forms; invalid parts raise EConvertError "2023-2-29 is not a valid date" and
// "24:0:0.0 is not a valid time".
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);

void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);
// Day of the week of the value's whole days, 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);

// The current local date and time, today at midnight, and the time of day alone.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Seconds since 1970-01-01, rounded halves to even; and back.
std::int64_t DateTimeToUnix(TDateTime value);
TDateTime UnixToDateTime(std::int64_t seconds);

// ---- To text ----

// Formats with the platform's pattern letters, in either letter case:
//   c       short date, then a blank and the long time unless the time is midnight
//   d dd    day;  ddd dddd  short and long day name;  ddddd  short date;  dddddd  long date
//   m mm    month (minutes when they follow an hour, separated from it by no blank);
//   mmm mmmm  short and long month name
//   yy yyyy year;  h hh  hour;  n nn  minute;  s ss  second;  z zzz  millisecond
//   t tt    short and long time;  am/pm a/p  12-hour clock with the marker as written;
//   ampm    12-hour clock with the regional markers;  / :  the date and time separators
//   "..." '...'  literal text; any other character stands for itself.
// Any other use of "a" raises EConvertError "Illegal character in format string".
UnicodeString FormatDateTime(std::u16string_view pattern, TDateTime value, const TFormatSettings& settings);
UnicodeString FormatDateTime(std::u16string_view pattern, TDateTime value);

// The short date, the long time, and both ("c").
UnicodeString DateToStr(TDateTime value, const TFormatSettings& settings);
UnicodeString DateToStr(TDateTime value);
UnicodeString TimeToStr(TDateTime value, const TFormatSettings& settings);
UnicodeString TimeToStr(TDateTime value);
UnicodeString DateTimeToStr(TDateTime value, const TFormatSettings& settings);
UnicodeString DateTimeToStr(TDateTime value);
// The text of a date held in a Variant: as DateTimeToStr, but a value without a date part
// (0 <= value < 1) gives the long time alone ("00:00:00" for 0).
UnicodeString VariantDateToStr(TDateTime value, const TFormatSettings& settings);
UnicodeString VariantDateToStr(TDateTime value);

// ---- From text ----

// A date: one to three numbers separated by the date separator (blanks around them and one
// trailing separator allowed), in the order of day, month and year in the short date format.
// Without a year the current one is taken, a lone number is a day of the current month; a
// year of one or two digits is placed in the century window.
bool TryStrToDate(std::u16string_view text, TDateTime& value, const TFormatSettings& settings);
// A time: hour [":" minute [":" second ["." millisecond]]] with the time separator and the
// decimal separator, optionally with an AM or PM marker (the regional one or "AM"/"PM", any
// letter case) before or after it, in which case the hour is 1 to 12.
bool TryStrToTime(std::u16string_view text, TDateTime& value, const TFormatSettings& settings);
// A date, a time, or a date followed by a blank and a time.
bool TryStrToDateTime(std::u16string_view text, TDateTime& value, const TFormatSettings& settings);

// As the Try forms; failure raises EConvertError "\"<text>\" is not a valid date format" (or
// "Invalid date" for a well-formed text naming an impossible date) and "\"<text>\" is not a
// valid time".
TDateTime StrToDate(std::u16string_view text, const TFormatSettings& settings);
TDateTime StrToDate(std::u16string_view text);
TDateTime StrToTime(std::u16string_view text, const TFormatSettings& settings);
TDateTime StrToTime(std::u16string_view text);
TDateTime StrToDateTime(std::u16string_view text, const TFormatSettings& settings);
TDateTime StrToDateTime(std::u16string_view text);

}  // namespace rtl
