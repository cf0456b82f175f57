// Dates and times as the platform holds them: a TDateTime is a double counting days since
// 1899-12-30, the fraction being the time of day (for negative values the fraction still counts
// forward from midnight: -1.5 is 1899-12-29 12:00). Text forms follow the regional settings.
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

bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result);
// As the Try forms; invalid parts raise EConvertError.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);

void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);
// Day of the week, 1 = Sunday.
int DayOfWeek(TDateTime value);

// Formats with the platform's pattern letters: c (short date, then long time unless the time is
// midnight), d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes right after an hour), yy yyyy,
// h hh, n nn, s ss, z zzz, t tt, am/pm, a/p, ampm, "/" and ":" for the separators, and
// literal text in double or single quotes.
UnicodeString FormatDateTime(std::u16string_view pattern, TDateTime value, const TFormatSettings& settings);

// The short date and the long time; only the time when the date part is 0, only the date when
// the time is midnight.
UnicodeString DateTimeToStr(TDateTime value, const TFormatSettings& settings);
UnicodeString DateTimeToStr(TDateTime value);

// Reads a date (its parts in the order of the short date format, separated by the date
// separator; a missing year is the current one, a lone number is a day of the current month,
// a two-digit year follows the century window),
// a time ("h:n", "h:n:s", optionally followed by AM or PM), or a date followed by a time.
bool TryStrToDateTime(std::u16string_view text, TDateTime& value, const TFormatSettings& settings);

}  // namespace rtl
