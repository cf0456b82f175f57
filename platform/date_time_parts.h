// Pieces shared by the TDateTime routines (calendar, formatting, parsing). Internal to them.
#pragma once

#include <cstdint>

#include "platform/date_time.h"

namespace rtl::date_time {

inline constexpr std::int64_t kMSecsPerDay = 86400000;

// A value split into whole days (towards zero, serial numbering) and milliseconds of the day,
// after rounding to the millisecond.
struct TimeStamp {
    std::int64_t Days;
    std::int64_t MSecs;
};
TimeStamp ToTimeStamp(TDateTime value);

// Days since 1970-01-01 of a serial day number.
std::int64_t ToUnixDays(std::int64_t serialDays);

void CurrentYearAndMonth(int& year, int& month);

}  // namespace rtl::date_time
