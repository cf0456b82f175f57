// Reading dates and times from text: StrToDate, StrToTime, StrToDateTime.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/date_time_parts.h"
#include "platform/exceptions.h"

namespace rtl {

namespace {

// Numbers longer than this are out of range for every date and time part anyway.
constexpr std::size_t kMaxNumberDigits = 9;

// Folds only A to Z; accented and other letters compare as they stand.
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isBlank(char16_t c) { return c <= u' '; }

// The scanner skips blanks itself, so the other entry points also accept surrounding blanks.
std::u16string_view trimmed(std::u16string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A cursor over the text that skips blanks before every token.
class Scanner {
public:
    explicit Scanner(std::u16string_view text) : text_(text) {}

    void skipBlanks() {
        while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
    }
    bool atEnd() {
        skipBlanks();
        return pos_ >= text_.size();
    }
    bool accept(char16_t c) {
        skipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // A run of digits; `digits` receives its length.
    std::optional<int> number(std::size_t& digits) {
        skipBlanks();
        std::size_t start = pos_;
        long long value = 0;
        while (pos_ < text_.size() && isDigit(text_[pos_])) {
            // Only the first nine digits are accumulated, so value cannot overflow however long
            // the run.
            if (pos_ - start < kMaxNumberDigits) value = value * 10 + (text_[pos_] - u'0');
            ++pos_;
        }
        digits = pos_ - start;
        if (digits == 0) return std::nullopt;
        // Over nine digits gives -1, which callers reject, so "0000000001" fails although its
        // value is 1.
        return digits > kMaxNumberDigits ? -1 : static_cast<int>(value);
    }
    // Takes `word` when it follows in any letter case.
    bool acceptNoCase(std::u16string_view word) {
        skipBlanks();
        // An empty word never matches, so an empty AM or PM setting cannot report a marker without
        // consuming text.
        if (word.empty() || text_.size() - pos_ < word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (lower(text_[pos_ + i]) != lower(word[i])) return false;
        pos_ += word.size();
        return true;
    }

private:
    std::u16string_view text_;
    std::size_t pos_ = 0;
};

// ---- Dates ----

enum class DateScan { Ok, BadFormat, BadDate };

// The order of day, month and year in the short date format ("dmy", "mdy", "ymd", ...).
std::u16string dateFieldOrder(std::u16string_view shortDateFormat) {
    std::u16string order;
    for (char16_t c : shortDateFormat) {
        char16_t l = lower(c);
        // Keeps the first d, m and y in any case: "dd/MM/yyyy" gives "dmy".
        if ((l == u'd' || l == u'm' || l == u'y') && order.find(l) == std::u16string::npos) order += l;
    }
    // A format lacking one of the three letters falls back to month, day, year.
    return order.size() == 3 ? order : u"mdy";
}

int expandShortYear(int year, const TFormatSettings& settings) {
    int currentYear = 0, currentMonth = 0;
    date_time::CurrentYearAndMonth(currentYear, currentMonth);
    // With a current year of 2030 and a window of 50 the threshold is 1980: 85 becomes 1985, while
    // 20 becomes 1920 and then 2020.
    int threshold = currentYear - settings.TwoDigitYearCenturyWindow;
    year += threshold / 100 * 100;
    if (settings.TwoDigitYearCenturyWindow > 0 && year < threshold) year += 100;
    return year;
}

struct DateNumber {
    int value;
    std::size_t digits;
};

DateScan scanDate(std::u16string_view text, TDateTime& value, const TFormatSettings& settings) {
    Scanner scanner(text);
    std::vector<DateNumber> numbers;
    // Reads at most three numbers joined by DateSeparator; a separator at the very end ends the
    // loop, so "5/3/" reads as "5/3", while a fourth number leaves text behind and gives
    // BadFormat.
    do {
        DateNumber n{0, 0};
        std::optional<int> v = scanner.number(n.digits);
        // Empty text, or a separator with no digits after it, is a format error.
        if (!v) return DateScan::BadFormat;
        n.value = *v;
        numbers.push_back(n);
    } while (scanner.accept(settings.DateSeparator) && numbers.size() < 3 && !scanner.atEnd());
    if (!scanner.atEnd()) return DateScan::BadFormat;

    std::u16string order = dateFieldOrder(settings.ShortDateFormat.view());
    // Two numbers drop the year, which stays current: under "dmy", "5/3" is day 5, month 3; one
    // number is the day alone.
    if (numbers.size() < 3) order.erase(order.find(u'y'), 1);
    if (numbers.size() < 2) order = u"d";
    int year = 0, month = 0, day = 0;
    date_time::CurrentYearAndMonth(year, month);
    // A year of one or two digits is widened; "024" stays year 24.
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const DateNumber& n = numbers[i];
        // An over-long number is BadDate, not BadFormat, which selects the message StrToDate
        // raises.
        if (n.value < 0) return DateScan::BadDate;
        if (order[i] == u'd') day = n.value;
        else if (order[i] == u'm') month = n.value;
        else year = n.digits <= 2 ? expandShortYear(n.value, settings) : n.value;
    }
    // Only here is the calendar checked: "31/2" under "dmy" is well formed but reports BadDate.
    return TryEncodeDate(year, month, day, value) ? DateScan::Ok : DateScan::BadDate;
}

// ---- Times ----

enum class HalfDay { None, Am, Pm };

HalfDay acceptMarker(Scanner& scanner, const TFormatSettings& settings) {
    if (scanner.acceptNoCase(settings.TimeAMString.view()) || scanner.acceptNoCase(u"AM")) return HalfDay::Am;
    if (scanner.acceptNoCase(settings.TimePMString.view()) || scanner.acceptNoCase(u"PM")) return HalfDay::Pm;
    return HalfDay::None;
}

bool scanTime(std::u16string_view text, TDateTime& value, const TFormatSettings& settings) {
    Scanner scanner(text);
    // A marker may lead, as in "PM 3:15", or trail; a trailing one is looked for only when none
    // led.
    HalfDay half = acceptMarker(scanner, settings);
    int parts[4] = {0, 0, 0, 0};  // hour, minute, second, millisecond
    std::size_t digits = 0;
    std::optional<int> hour = scanner.number(digits);
    if (!hour) return false;
    parts[0] = *hour;
    int count = 1;
    // A separator with no digits after it fails.
    while (count < 3 && scanner.accept(settings.TimeSeparator)) {
        std::optional<int> n = scanner.number(digits);
        if (!n) return false;
        parts[count++] = *n;
    }
    // Milliseconds only after hour, minute and second, taken as a count: ".5" gives 5, not 500.
    if (count == 3 && scanner.accept(settings.DecimalSeparator)) {
        std::optional<int> n = scanner.number(digits);
        if (!n) return false;
        parts[3] = *n;
    }
    if (half == HalfDay::None) half = acceptMarker(scanner, settings);
    if (!scanner.atEnd()) return false;
    // Range checks beyond this sign test are left to TryEncodeTime.
    for (int part : parts)
        if (part < 0) return false;
    if (half != HalfDay::None) {
        // 12 AM maps to 0 and 12 PM to 12; 3 PM gives 3 % 12 + 12 = 15. Hours 0 and above 12 fail
        // with a marker.
        if (parts[0] < 1 || parts[0] > 12) return false;
        parts[0] = parts[0] % 12 + (half == HalfDay::Pm ? 12 : 0);
    }
    return TryEncodeTime(parts[0], parts[1], parts[2], parts[3], value);
}

// ---- Dates with times ----

// Adds a time of day to a date, counting forward from midnight also before 1899-12-30.
TDateTime combine(TDateTime date, TDateTime time) { return date < 0 ? date - time : date + time; }

bool scanDateAndTime(std::u16string_view text, TDateTime& value, const TFormatSettings& settings) {
    // Tries each U+0020 space, first to last, as the split and takes the first where both halves
    // parse; value is written only then. Tabs are never split points.
    for (std::size_t blank = text.find(u' '); blank != std::u16string_view::npos; blank = text.find(u' ', blank + 1)) {
        TDateTime date = 0, time = 0;
        if (scanDate(text.substr(0, blank), date, settings) == DateScan::Ok &&
            scanTime(text.substr(blank + 1), time, settings)) {
            value = combine(date, time);
            return true;
        }
    }
    return false;
}

AnsiString quoted(std::u16string_view text) { return "\"" + UnicodeToAnsi(text) + "\""; }

[[noreturn]] void raiseDateError(std::u16string_view text, DateScan result) {
    // An impossible date names no text; a malformed one is quoted.
    if (result == DateScan::BadDate) throw EConvertError("Invalid date");
    throw EConvertError(quoted(text) + " is not a valid date format");
}

[[noreturn]] void raiseTimeError(std::u16string_view text) {
    throw EConvertError(quoted(text) + " is not a valid time");
}

}  // namespace

bool TryStrToDate(std::u16string_view text, TDateTime& value, const TFormatSettings& settings) {
    return scanDate(text, value, settings) == DateScan::Ok;
}

bool TryStrToTime(std::u16string_view text, TDateTime& value, const TFormatSettings& settings) {
    return scanTime(text, value, settings);
}

// Order settles ambiguous text: a date alone, then a time alone, then a date followed by a time.
bool TryStrToDateTime(std::u16string_view text, TDateTime& value, const TFormatSettings& settings) {
    std::u16string_view t = trimmed(text);
    return scanDate(t, value, settings) == DateScan::Ok || scanTime(t, value, settings) ||
           scanDateAndTime(t, value, settings);
}

TDateTime StrToDate(std::u16string_view text, const TFormatSettings& settings) {
    TDateTime value = 0;
    DateScan result = scanDate(text, value, settings);
    if (result != DateScan::Ok) raiseDateError(text, result);
    return value;
}

// Overloads without settings read the global FormatSettings.
TDateTime StrToDate(std::u16string_view text) { return StrToDate(text, FormatSettings); }

TDateTime StrToTime(std::u16string_view text, const TFormatSettings& settings) {
    TDateTime value = 0;
    if (!scanTime(text, value, settings)) raiseTimeError(text);
    return value;
}

TDateTime StrToTime(std::u16string_view text) { return StrToTime(text, FormatSettings); }

TDateTime StrToDateTime(std::u16string_view text, const TFormatSettings& settings) {
    TDateTime value = 0;
    if (TryStrToDateTime(text, value, settings)) return value;
    // Parses again only to pick the message: BadDate, or text without a time separator, raises a
    // date error; "10:99" has one and raises "is not a valid time".
    DateScan dateResult = scanDate(text, value, settings);
    if (dateResult == DateScan::BadDate || text.find(settings.TimeSeparator) == std::u16string_view::npos)
        raiseDateError(text, dateResult);
    raiseTimeError(text);
}

TDateTime StrToDateTime(std::u16string_view text) { return StrToDateTime(text, FormatSettings); }

}  // namespace rtl
