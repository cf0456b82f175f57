// FormatDateTime and the text forms built on it.
#include <string>
#include <string_view>

#include "platform/date_time.h"
#include "platform/date_time_parts.h"
#include "platform/exceptions.h"

namespace rtl {

namespace {

// Settings patterns may name each other ("c" in a short date format); deeper nesting is cut off.
constexpr int kMaxNesting = 2;

// Folds only ASCII letters; every other character is left as it is.
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != lower(prefix[i])) return false;
    return true;
}

bool isQuote(char16_t c) { return c == u'"' || c == u'\''; }

// Finds the next quote of the same kind; an unclosed quote runs to the end, so the rest of the
// pattern is literal.
std::size_t closingQuote(std::u16string_view pattern, std::size_t open) {
    std::size_t close = pattern.find(pattern[open], open + 1);
    return close == std::u16string_view::npos ? pattern.size() : close;
}

// Pads with zeros to the minimum: (7, 2) gives "07", while (123, 2) keeps all three digits.
std::u16string number(int value, int minDigits) {
    std::string digits = std::to_string(value);
    std::u16string text(digits.size() < static_cast<std::size_t>(minDigits) ? minDigits - digits.size() : 0, u'0');
    text.append(digits.begin(), digits.end());
    return text;
}

// The markers of the 12-hour clock and their lengths in a pattern.
enum class Marker { None, AmPmAsWritten, APAsWritten, AmPmRegional };

// `length` is set in every case so that callers can step past the marker.
Marker markerAt(std::u16string_view pattern, std::size_t i, std::size_t& length) {
    std::u16string_view rest = pattern.substr(i);
    if (startsWithNoCase(rest, u"am/pm")) {
        length = 5;
        return Marker::AmPmAsWritten;
    }
    if (startsWithNoCase(rest, u"a/p")) {
        length = 3;
        return Marker::APAsWritten;
    }
    if (startsWithNoCase(rest, u"ampm")) {
        length = 4;
        return Marker::AmPmRegional;
    }
    length = 1;
    return Marker::None;
}

// Scans the whole pattern first, so an "h" before the marker is already 12-hour; markers inside
// quotes are skipped.
bool usesTwelveHourClock(std::u16string_view pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (isQuote(pattern[i])) {
            i = closingQuote(pattern, i);
            continue;
        }
        std::size_t length = 0;
        if (lower(pattern[i]) == u'a' && markerAt(pattern, i, length) != Marker::None) return true;
    }
    return false;
}

struct DateTimeParts {
    int year, month, day, hour, minute, second, msec, dayOfWeek;
    bool midnight;
};

DateTimeParts partsOf(TDateTime value) {
    DateTimeParts p{};
    DecodeDate(value, p.year, p.month, p.day);
    DecodeTime(value, p.hour, p.minute, p.second, p.msec);
    // The day name follows the decoded date (1 = Sunday).
    TDateTime date = 0;
    // The day name follows the re-encoded decoded date, so a value that rounds up to the next
    // midnight names the next day; a year outside 1..9999 falls back to the raw value.
    p.dayOfWeek = TryEncodeDate(p.year, p.month, p.day, date) ? DayOfWeek(date) : DayOfWeek(value);
    p.midnight = date_time::ToTimeStamp(value).MSecs == 0;
    return p;
}

class DateTimeFormatter {
public:
    // Holds a reference to the settings, so the formatter must not outlive them; the value is
    // decoded once for all fields.
    DateTimeFormatter(TDateTime value, const TFormatSettings& settings) : settings_(settings), parts_(partsOf(value)) {}

    std::u16string format(std::u16string_view pattern, int depth = 0) {
        std::u16string out;
        bool twelveHour = usesTwelveHourClock(pattern);
        // An "m" right after an hour is the minute; a blank or another field breaks the link.
        bool afterHour = false;
        std::size_t i = 0;
        while (i < pattern.size()) {
            char16_t c = pattern[i];
            char16_t l = lower(c);
            // With an unclosed quote, `close` is the pattern size and i moves past the end, which
            // ends the loop.
            if (isQuote(c)) {
                std::size_t close = closingQuote(pattern, i);
                out += pattern.substr(i + 1, close - i - 1);
                i = close + 1;
                continue;
            }
            // The number of repeats of this letter in either case: "ddDD" gives 4.
            std::size_t run = runLength(pattern, i);
            bool field = true;
            switch (l) {
                case u'c':
                    // "c" always takes one character, so "cc" writes the date and time twice.
                    run = 1;
                    out += nested(settings_.ShortDateFormat.view(), depth);
                    if (!parts_.midnight) out += u' ' + nested(settings_.LongTimeFormat.view(), depth);
                    break;
                case u'd': out += dayField(run, depth); break;
                case u'm':
                    // In "hh:mm" the ':' is neither a field nor a blank, so afterHour stays set
                    // and "mm" is the minute; in "h mm" it is the month, and "mmm" after an hour
                    // is still the month name.
                    out += afterHour && run <= 2 ? number(parts_.minute, static_cast<int>(run)) : monthField(run);
                    break;
                // "yy" gives the year modulo 100 in two digits; "yyy" and longer give four.
                case u'y': out += run <= 2 ? number(parts_.year % 100, 2) : number(parts_.year, 4); break;
                // Any run of two or more gives two digits: "hhh" at 9 o'clock writes "09".
                case u'h': out += number(twelveHour ? twelveHourOf(parts_.hour) : parts_.hour, run >= 2 ? 2 : 1); break;
                case u'n': out += number(parts_.minute, run >= 2 ? 2 : 1); break;
                case u's': out += number(parts_.second, run >= 2 ? 2 : 1); break;
                // "z" gives at least one digit; "zz" or longer gives three.
                case u'z': out += number(parts_.msec, run >= 2 ? 3 : 1); break;
                case u't':
                    out += nested(run == 1 ? settings_.ShortTimeFormat.view() : settings_.LongTimeFormat.view(), depth);
                    break;
                // The marker's own length replaces the letter run; an "a" that starts no marker
                // throws there.
                case u'a': run = marker(pattern, i, out); break;
                default:
                    field = false;
                    run = 1;
                    if (c == u'/') out += settings_.DateSeparator;
                    else if (c == u':') out += settings_.TimeSeparator;
                    else out += c;
                    break;
            }
            // Each field sets afterHour, true only for an hour; a blank clears it, and other
            // literal characters leave it as it is.
            if (field) afterHour = l == u'h';
            else if (c == u' ') afterHour = false;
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

    // 0 gives 12, 12 gives 12, 13 gives 1.
    static int twelveHourOf(int hour) { return hour % 12 == 0 ? 12 : hour % 12; }

    // Writes the 12-hour marker at `i` and returns its length.
    std::size_t marker(std::u16string_view pattern, std::size_t i, std::u16string& out) const {
        bool pm = parts_.hour >= 12;
        std::size_t length = 0;
        switch (markerAt(pattern, i, length)) {
            // The "am" half is the first two characters and the "pm" half starts three on, keeping
            // the letter case as written: "AM/PM" at 15:00 writes "PM", "a/p" writes 'p'.
            case Marker::AmPmAsWritten: out += pattern.substr(pm ? i + 3 : i, 2); break;
            case Marker::APAsWritten: out += pattern[pm ? i + 2 : i]; break;
            case Marker::AmPmRegional: out += pm ? settings_.TimePMString.view() : settings_.TimeAMString.view(); break;
            case Marker::None: throw EConvertError("Illegal character in format string");
        }
        return length;
    }

    std::u16string nested(std::u16string_view pattern, int depth) {
        // Past kMaxNesting the nested pattern gives empty text, so settings formats that name each
        // other cannot recurse without end.
        return depth < kMaxNesting ? format(pattern, depth + 1) : std::u16string();
    }

    std::u16string dayField(std::size_t run, int depth) {
        switch (run) {
            case 1:
            case 2: return number(parts_.day, static_cast<int>(run));
            // dayOfWeek is 1..7 with 1 = Sunday, so it indexes the name tables 0..6.
            case 3: return settings_.ShortDayNames[static_cast<std::size_t>(parts_.dayOfWeek - 1)].str();
            case 4: return settings_.LongDayNames[static_cast<std::size_t>(parts_.dayOfWeek - 1)].str();
            case 5: return nested(settings_.ShortDateFormat.view(), depth);
            // Six or more "d" give the long date.
            default: return nested(settings_.LongDateFormat.view(), depth);
        }
    }

    std::u16string monthField(std::size_t run) const {
        switch (run) {
            case 1:
            case 2: return number(parts_.month, static_cast<int>(run));
            case 3: return settings_.ShortMonthNames[static_cast<std::size_t>(parts_.month - 1)].str();
            // Four or more "m" give the long month name.
            default: return settings_.LongMonthNames[static_cast<std::size_t>(parts_.month - 1)].str();
        }
    }

    const TFormatSettings& settings_;
    DateTimeParts parts_;
};

}  // namespace

UnicodeString FormatDateTime(std::u16string_view pattern, TDateTime value, const TFormatSettings& settings) {
    // An empty pattern is the "c" form.
    if (pattern.empty()) pattern = u"c";
    return UnicodeString(DateTimeFormatter(value, settings).format(pattern));
}

UnicodeString FormatDateTime(std::u16string_view pattern, TDateTime value) {
    return FormatDateTime(pattern, value, FormatSettings);
}

UnicodeString DateToStr(TDateTime value, const TFormatSettings& settings) {
    return FormatDateTime(u"ddddd", value, settings);
}
UnicodeString DateToStr(TDateTime value) { return DateToStr(value, FormatSettings); }
UnicodeString TimeToStr(TDateTime value, const TFormatSettings& settings) {
    return FormatDateTime(u"tt", value, settings);
}
UnicodeString TimeToStr(TDateTime value) { return TimeToStr(value, FormatSettings); }
UnicodeString DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
    return FormatDateTime(u"c", value, settings);
}
UnicodeString DateTimeToStr(TDateTime value) { return DateTimeToStr(value, FormatSettings); }

UnicodeString VariantDateToStr(TDateTime value, const TFormatSettings& settings) {
    // Days is 0 for any value that rounds to less than one day on either side of 0, so -0.5 also
    // gives the time alone.
    return date_time::ToTimeStamp(value).Days == 0 ? TimeToStr(value, settings) : DateTimeToStr(value, settings);
}

UnicodeString VariantDateToStr(TDateTime value) { return VariantDateToStr(value, FormatSettings); }

}  // namespace rtl
