// Regional settings: separators, date and time patterns, currency and the names of months and
// days, as the text-formatting and conversion routines read them. One global `FormatSettings`
// is filled from the user's locale at start-up (LC_NUMERIC, LC_MONETARY, LC_TIME); tests and
// callers may fill their own from a named locale or set values directly.
//
// Date and time patterns use the platform's letters: d dd ddd dddd (day, name), m mm mmm mmmm
// (month, name), yy yyyy (year), h hh (hour), n nn (minute), s ss (second), ampm; literal
// letters are enclosed in double quotes.
#pragma once

#include <array>
#include <optional>

#include "platform/unicode_string.h"

namespace rtl {

struct TFormatSettings {
    char16_t DecimalSeparator = u'.';
    char16_t ThousandSeparator = u',';
    // POSIX locales have no list separator: it is ";" when the decimal separator is "," and
    // "," otherwise, so that lists of numbers stay readable.
    char16_t ListSeparator = u',';
    char16_t DateSeparator = u'/';
    char16_t TimeSeparator = u':';
    UnicodeString ShortDateFormat = u"mm/dd/yy";
    UnicodeString LongDateFormat = u"ddd mmm d yyyy";
    UnicodeString ShortTimeFormat = u"hh:nn";
    UnicodeString LongTimeFormat = u"hh:nn:ss";
    UnicodeString CurrencyString;
    // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
    int CurrencyFormat = 1;
    // 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$", 6 "1-$", 7 "1$-", 8 "-1 $",
    // 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)".
    int NegCurrFormat = 5;
    int CurrencyDecimals = 2;
    UnicodeString TimeAMString = u"AM";
    UnicodeString TimePMString = u"PM";
    // Index 0 is January and Sunday respectively.
    std::array<UnicodeString, 12> ShortMonthNames;
    std::array<UnicodeString, 12> LongMonthNames;
    std::array<UnicodeString, 7> ShortDayNames;
    std::array<UnicodeString, 7> LongDayNames;
    int TwoDigitYearCenturyWindow = 50;
};

// The list separator that goes with a decimal separator.
char16_t ListSeparatorFor(char16_t decimalSeparator);

// Settings of a named locale ("" = the user's locale from the environment); nothing when the
// locale is not installed.
std::optional<TFormatSettings> FormatSettingsFromLocale(const char* localeName);

// Converts a POSIX strftime pattern ("%d.%m.%Y", "%H:%M:%S") into the platform's pattern.
UnicodeString PatternFromPosix(std::u16string_view posix);

// The process-wide settings, filled from the user's locale at start-up.
extern TFormatSettings FormatSettings;

}  // namespace rtl
