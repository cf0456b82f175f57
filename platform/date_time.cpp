#include "platform/date_time.h"

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "platform/exceptions.h"

namespace rtl {

namespace {

constexpr std::int64_t kMSecsPerDay = 86400000;
// Day 0 of TDateTime (1899-12-30) counted from 1970-01-01.
constexpr std::int64_t kUnixEpochSerial = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// The whole days of a TDateTime (towards zero, so that the fraction counts from midnight).
std::int64_t datePart(TDateTime value) { return static_cast<std::int64_t>(std::trunc(value)); }

// Milliseconds since midnight, rounded; a fraction that rounds up to a full day stays in it.
std::int64_t timeOfDayMSecs(TDateTime value) {
    double fraction = std::fabs(value - std::trunc(value));
    std::int64_t ms = std::llround(fraction * kMSecsPerDay);
    return ms >= kMSecsPerDay ? kMSecsPerDay - 1 : ms;
}

void currentYearAndMonth(int& year, int& month) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
}

int currentYear() {
    int year = 0, month = 0;
    currentYearAndMonth(year, month);
    return year;
}

// ---- Formatting ----

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != lower(prefix[i])) return false;
    return true;
}

std::u16string number(int value, int minDigits) {
    std::string digits = std::to_string(value);
    std::u16string text(digits.size() < static_cast<std::size_t>(minDigits) ? minDigits - digits.size() : 0, u'0');
    text.append(digits.begin(), digits.end());
    return text;
}

struct DateTimeParts {
    int year, month, day, hour, minute, second, msec, dayOfWeek;
    bool midnight;
};

class DateTimeFormatter {
public:
    DateTimeFormatter(TDateTime value, const TFormatSettings& settings) : settings_(settings) {
        DecodeDate(value, parts_.year, parts_.month, parts_.day);
        DecodeTime(value, parts_.hour, parts_.minute, parts_.second, parts_.msec);
        parts_.dayOfWeek = DayOfWeek(value);
        parts_.midnight = timeOfDayMSecs(value) == 0;
    }

    std::u16string format(std::u16string_view pattern, int depth = 0) {
        std::u16string out;
        bool twelveHour = usesTwelveHourClock(pattern);
        bool afterHour = false;
        std::size_t i = 0;
        while (i < pattern.size()) {
            char16_t c = pattern[i];
            char16_t l = lower(c);
            std::size_t run = runLength(pattern, i);
            if (c == u'"' || c == u'\'') {
                std::size_t end = pattern.find(c, i + 1);
                if (end == std::u16string_view::npos) end = pattern.size();
                out += pattern.substr(i + 1, end - i - 1);
                i = end + 1;
                continue;
            }
            if (l == u'a') {
                if (std::size_t used = amPm(pattern.substr(i), out)) {
                    i += used;
                    continue;
                }
            }
            switch (l) {
                case u'c':
                    out += nested(settings_.ShortDateFormat.view(), depth);
                    if (!parts_.midnight) out += u' ' + nested(settings_.LongTimeFormat.view(), depth);
                    run = 1;
                    break;
                case u'd': out += dayField(run, depth); break;
                case u'm':
                    if (afterHour && run <= 2)
                        out += number(parts_.minute, static_cast<int>(run));
                    else
                        out += monthField(run);
                    break;
                case u'y': out += run <= 2 ? number(parts_.year % 100, 2) : number(parts_.year, 4); break;
                case u'h': {
                    int hour = parts_.hour;
                    if (twelveHour) hour = hour % 12 == 0 ? 12 : hour % 12;
                    run = run >= 2 ? 2 : 1;
                    out += number(hour, static_cast<int>(run));
                    break;
                }
                case u'n': run = run >= 2 ? 2 : 1; out += number(parts_.minute, static_cast<int>(run)); break;
                case u's': run = run >= 2 ? 2 : 1; out += number(parts_.second, static_cast<int>(run)); break;
                case u'z': run = run >= 3 ? 3 : 1; out += number(parts_.msec, static_cast<int>(run)); break;
                case u't':
                    run = run >= 2 ? 2 : 1;
                    out += nested(run == 1 ? settings_.ShortTimeFormat.view() : settings_.LongTimeFormat.view(), depth);
                    break;
                case u'/': run = 1; out += settings_.DateSeparator; break;
                case u':': run = 1; out += settings_.TimeSeparator; break;
                default: run = 1; out += c; break;
            }
            if (l == u'h') afterHour = true;
            else if (l != u' ' && l != u':' && l != u'm') afterHour = false;
            i += run;
        }
        return out;
    }

private:
    static std::size_t runLength(std::u16string_view pattern, std::size_t i) {
        std::size_t n = 1;
        while (i + n < pattern.size() && lower(pattern[i + n]) == lower(pattern[i])) ++n;
        return n;
    }

    static bool usesTwelveHourClock(std::u16string_view pattern) {
        for (std::size_t i = 0; i < pattern.size(); ++i)
            if (startsWithNoCase(pattern.substr(i), u"am/pm") || startsWithNoCase(pattern.substr(i), u"a/p") ||
                startsWithNoCase(pattern.substr(i), u"ampm"))
                return true;
        return false;
    }

    // The length of the am/pm marker at the start of `text` (0 when there is none).
    std::size_t amPm(std::u16string_view text, std::u16string& out) const {
        bool pm = parts_.hour >= 12;
        if (startsWithNoCase(text, u"am/pm")) {
            bool upper = text[0] == u'A';
            out += pm ? (upper ? u"PM" : u"pm") : (upper ? u"AM" : u"am");
            return 5;
        }
        if (startsWithNoCase(text, u"a/p")) {
            bool upper = text[0] == u'A';
            out += pm ? (upper ? u'P' : u'p') : (upper ? u'A' : u'a');
            return 3;
        }
        if (startsWithNoCase(text, u"ampm")) {
            out += pm ? settings_.TimePMString.view() : settings_.TimeAMString.view();
            return 4;
        }
        return 0;
    }

    std::u16string nested(std::u16string_view pattern, int depth) {
        // A settings pattern that names itself (through "c" or "ddddd") must not recurse forever.
        return depth < 2 ? format(pattern, depth + 1) : std::u16string();
    }

    std::u16string dayField(std::size_t run, int depth) {
        switch (run) {
            case 1:
            case 2: return number(parts_.day, static_cast<int>(run));
            case 3: return settings_.ShortDayNames[parts_.dayOfWeek - 1].str();
            case 4: return settings_.LongDayNames[parts_.dayOfWeek - 1].str();
            case 5: return nested(settings_.ShortDateFormat.view(), depth);
            default: return nested(settings_.LongDateFormat.view(), depth);
        }
    }

    std::u16string monthField(std::size_t run) {
        switch (run) {
            case 1:
            case 2: return number(parts_.month, static_cast<int>(run));
            case 3: return settings_.ShortMonthNames[parts_.month - 1].str();
            default: return settings_.LongMonthNames[parts_.month - 1].str();
        }
    }

    const TFormatSettings& settings_;
    DateTimeParts parts_{};
};

// ---- Parsing ----

std::vector<std::u16string_view> split(std::u16string_view text, char16_t separator) {
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
        if (end == std::u16string_view::npos) return parts;
        start = end + 1;
    }
}

bool readNumber(std::u16string_view text, int& value, int maxDigits = 4) {
    if (text.empty() || text.size() > static_cast<std::size_t>(maxDigits)) return false;
    value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c - u'0');
    }
    return true;
}

// The order of day, month and year in the short date format, as indexes into "dmy".
std::u16string dateFieldOrder(std::u16string_view shortDateFormat) {
    std::u16string order;
    for (char16_t c : shortDateFormat) {
        char16_t l = lower(c);
        if ((l == u'd' || l == u'm' || l == u'y') && order.find(l) == std::u16string::npos) order += l;
    }
    return order.size() == 3 ? order : u"mdy";
}

int expandTwoDigitYear(int year, const TFormatSettings& settings) {
    int now = currentYear();
    int centuryBase = now - settings.TwoDigitYearCenturyWindow;
    year += centuryBase / 100 * 100;
    if (settings.TwoDigitYearCenturyWindow > 0 && year < centuryBase) year += 100;
    return year;
}

bool parseDate(std::u16string_view text, TDateTime& value, const TFormatSettings& settings) {
    std::vector<std::u16string_view> fields = split(text, settings.DateSeparator);
    if (fields.size() > 3) return false;
    std::u16string order = dateFieldOrder(settings.ShortDateFormat.view());
    if (fields.size() < 3) order.erase(order.find(u'y'), 1);
    if (fields.size() < 2) order = u"d";
    int day = 0, month = 0, year = 0;
    currentYearAndMonth(year, month);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        int n = 0;
        if (!readNumber(fields[i], n)) return false;
        if (order[i] == u'd') day = n;
        else if (order[i] == u'm') month = n;
        else year = fields[i].size() <= 2 ? expandTwoDigitYear(n, settings) : n;
    }
    return TryEncodeDate(year, month, day, value);
}

bool stripSuffixNoCase(std::u16string_view& text, std::u16string_view suffix) {
    if (suffix.empty() || text.size() < suffix.size()) return false;
    if (!startsWithNoCase(text.substr(text.size() - suffix.size()), suffix)) return false;
    text.remove_suffix(suffix.size());
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    return true;
}

bool parseTime(std::u16string_view text, TDateTime& value, const TFormatSettings& settings) {
    int pmShift = -1;  // -1: 24-hour clock, 0: AM, 12: PM
    if (stripSuffixNoCase(text, settings.TimeAMString.view()) || stripSuffixNoCase(text, u"AM")) pmShift = 0;
    else if (stripSuffixNoCase(text, settings.TimePMString.view()) || stripSuffixNoCase(text, u"PM")) pmShift = 12;
    std::vector<std::u16string_view> fields = split(text, settings.TimeSeparator);
    if (fields.size() < 2 || fields.size() > 3) return false;
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (!readNumber(fields[0], hour, 2) || !readNumber(fields[1], minute, 2)) return false;
    if (fields.size() == 3) {
        std::u16string_view secondText = fields[2];
        std::size_t dot = secondText.find(settings.DecimalSeparator);
        if (dot != std::u16string_view::npos) {
            if (!readNumber(secondText.substr(dot + 1), msec, 3)) return false;
            secondText = secondText.substr(0, dot);
        }
        if (!readNumber(secondText, second, 2)) return false;
    }
    if (pmShift >= 0) {
        if (hour < 1 || hour > 12) return false;
        hour = hour % 12 + pmShift;
    }
    return TryEncodeTime(hour, minute, second, msec, value);
}

std::u16string_view trimBlanks(std::u16string_view text) {
    while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
    return text;
}

// Adds a time of day to a date, counting forward from midnight also before 1899-12-30.
TDateTime combine(TDateTime date, TDateTime time) { return date < 0 ? date - time : date + time; }

}  // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return false;
    result = static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                                 kUnixEpochSerial);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return false;
    std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    result = static_cast<double>(ms) / kMSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result)) throw EConvertError("Invalid argument to date encode");
    return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    TDateTime result = 0;
    if (!TryEncodeTime(hour, minute, second, millisecond, result)) throw EConvertError("Invalid argument to time encode");
    return result;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    civilFromDays(datePart(value) - kUnixEpochSerial, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond) {
    std::int64_t ms = timeOfDayMSecs(value);
    millisecond = static_cast<int>(ms % 1000);
    second = static_cast<int>(ms / 1000 % 60);
    minute = static_cast<int>(ms / 60000 % 60);
    hour = static_cast<int>(ms / 3600000);
}

int DayOfWeek(TDateTime value) {
    // 1899-12-30 was a Saturday (7).
    std::int64_t d = (datePart(value) + 6) % 7;
    if (d < 0) d += 7;
    return static_cast<int>(d) + 1;
}

UnicodeString FormatDateTime(std::u16string_view pattern, TDateTime value, const TFormatSettings& settings) {
    return UnicodeString(DateTimeFormatter(value, settings).format(pattern));
}

UnicodeString DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
    if (datePart(value) == 0) return FormatDateTime(settings.LongTimeFormat.view(), value, settings);
    return FormatDateTime(u"c", value, settings);
}

UnicodeString DateTimeToStr(TDateTime value) { return DateTimeToStr(value, FormatSettings); }

bool TryStrToDateTime(std::u16string_view text, TDateTime& value, const TFormatSettings& settings) {
    text = trimBlanks(text);
    if (text.empty()) return false;
    std::size_t space = text.find(u' ');
    bool hasTime = text.find(settings.TimeSeparator) != std::u16string_view::npos;
    if (!hasTime) return parseDate(text, value, settings);
    TDateTime date = 0, time = 0;
    if (space != std::u16string_view::npos && parseDate(text.substr(0, space), date, settings)) {
        if (!parseTime(trimBlanks(text.substr(space + 1)), time, settings)) return false;
        value = combine(date, time);
        return true;
    }
    if (!parseTime(text, time, settings)) return false;
    value = time;
    return true;
}

}  // namespace rtl
