// The script-shaped date routines: range guards and Word conversions around date_time.h.
#include "platform/date_utils.h"

#include <cmath>

#include "platform/exceptions.h"

namespace rtl::date_utils {

namespace {

// Magnitudes (in days) whose milliseconds, or seconds, still fit in 64 bits with room to spare
// (8.64e18 against 9.22e18).
constexpr double kMaxMilliDays = 1e11;
constexpr double kMaxUnixDays = 1e14;

// Written as a negated comparison so NaN, for which every comparison is false, throws along with
// infinities and out-of-range values.
void checkRoundable(TDateTime value, double limit) {
    if (!(std::fabs(value) < limit)) throw EInvalidOp("Invalid floating point operation");
}

// A plain narrowing cast; DecodeDate clamps the year before using it.
Word word(int part) noexcept { return static_cast<Word>(part); }

}  // namespace

// Forward to the rtl routines, whose EConvertError passes through.
TDateTime EncodeDate(Word year, Word month, Word day) { return rtl::EncodeDate(year, month, day); }

TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec) { return rtl::EncodeTime(hour, min, sec, msec); }

// catch (...) turns every exception EncodeDate lets out into false, not only EConvertError; date
// is assigned only when EncodeDate returns.
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date) {
    try {
        date = EncodeDate(year, month, day);
        return true;
    } catch (...) {
        return false;
    }
}

bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time) {
    try {
        time = EncodeTime(hour, min, sec, msec);
        return true;
    } catch (...) {
        return false;
    }
}

void DecodeDate(TDateTime dateTime, Word& year, Word& month, Word& day) {
    checkRoundable(dateTime, kMaxMilliDays);
    int y = 0, m = 0, d = 0;
    rtl::DecodeDate(dateTime, y, m, d);
    // The guard allows about 2.7e8 years either way (1e11 days / 365.25), so rtl::DecodeDate can
    // give years far outside 1..9999; those are clamped here.
    if (y < 1) {
        year = month = day = 0;
        return;
    }
    if (y > 9999) {
        year = 9999;
        month = 12;
        day = 31;
        return;
    }
    year = word(y);
    month = word(m);
    day = word(d);
}

void DecodeTime(TDateTime dateTime, Word& hour, Word& min, Word& sec, Word& msec) {
    checkRoundable(dateTime, kMaxMilliDays);
    int h = 0, n = 0, s = 0, z = 0;
    rtl::DecodeTime(dateTime, h, n, s, z);
    hour = word(h);
    min = word(n);
    sec = word(s);
    msec = word(z);
}

Word DayOfWeek(TDateTime dateTime) {
    checkRoundable(dateTime, kMaxMilliDays);
    return word(rtl::DayOfWeek(dateTime));
}

TDateTime Date() { return rtl::Date(); }
TDateTime Time() { return rtl::Time(); }
TDateTime Now() { return rtl::Now(); }

std::int64_t DateTimeToUnix(TDateTime d) {
    // The guard measures days from the Unix epoch, the quantity multiplied by 86400, against the
    // wider 1e14 limit for seconds.
    checkRoundable(d - kUnixDateDelta, kMaxUnixDays);
    return rtl::DateTimeToUnix(d);
}

TDateTime UnixToDateTime(std::int64_t u) { return rtl::UnixToDateTime(u); }

// Text routines guard the value before formatting it, as the decoders do.
UnicodeString DateToStr(TDateTime d) {
    checkRoundable(d, kMaxMilliDays);
    return rtl::DateToStr(d);
}

// Uses rtl::StrToDate's overload with the global FormatSettings.
TDateTime StrToDate(const UnicodeString& s) { return rtl::StrToDate(s.view()); }

UnicodeString FormatDateTime(const UnicodeString& fmt, TDateTime d) {
    checkRoundable(d, kMaxMilliDays);
    return rtl::FormatDateTime(fmt.view(), d);
}

}  // namespace rtl::date_utils
