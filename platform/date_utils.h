// The date and time routines in the shapes scripts call them (Word parts, Int64 Unix times,
// strings), on top of the calendar and text routines of date_time.h.
//
// Every value a routine takes apart must be a number the platform can round to milliseconds:
// NaN, an infinity or a value beyond that range raises EInvalidOp "Invalid floating point
// operation", as rounding it does. DecodeDate gives 0/0/0 for a value before 0001-01-01 and
// 9999/12/31 for one from 10000-01-01 on; impossible parts to encode raise EConvertError.
#pragma once

#include <cstdint>

#include "platform/date_time.h"
#include "platform/unicode_string.h"

namespace rtl::date_utils {

using Word = std::uint16_t;

// The date at midnight; EConvertError "2023-2-29 is not a valid date" for an impossible date.
TDateTime EncodeDate(Word year, Word month, Word day);
// The time of day as a fraction of a day; EConvertError for an impossible time.
TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec);
// As the Encode forms inside a guard that catches every error: false (and the result left
// as it was) when encoding fails for any reason.
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date);
bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time);
void DecodeDate(TDateTime dateTime, Word& year, Word& month, Word& day);
void DecodeTime(TDateTime dateTime, Word& hour, Word& min, Word& sec, Word& msec);
// 1 for Sunday up to 7 for Saturday.
Word DayOfWeek(TDateTime dateTime);
// Today at midnight, the time of day, both: local time.
TDateTime Date();
TDateTime Time();
TDateTime Now();
// (D - 25569) * 86400 rounded, halves to the even second; and U / 86400 + 25569.
std::int64_t DateTimeToUnix(TDateTime d);
TDateTime UnixToDateTime(std::int64_t u);
// The short date format of the regional settings, both ways; StrToDate raises EConvertError
// for text that is not such a date.
UnicodeString DateToStr(TDateTime d);
TDateTime StrToDate(const UnicodeString& s);
// The platform's date-time pattern letters (date_time.h).
UnicodeString FormatDateTime(const UnicodeString& fmt, TDateTime d);

}  // namespace rtl::date_utils
