/*
 * Checks how TFormatSettings are read from a named locale. It covers the "C" locale's values, the
 * rule that derives the list separator from the decimal separator, and the translation of POSIX
 * strftime patterns into the platform's date and time patterns. It also checks that an unknown
 * name gives nothing, that the process-wide FormatSettings match the user's locale, and runs a
 * parameterised suite over real locales. FormatSettingsFromLocale returns an empty optional when a
 * locale cannot be loaded, so each test asserts presence before dereferencing, or skips.
 */
#include "platform/format_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace rtl {
namespace {

TEST(FormatSettingsTest, CLocaleGivesThePlainEnglishSettings) {
    // Month and day names, separators and patterns all come from the locale's data; a currency
    // layout of 1 and negative layout of 5 mean an amount followed by the currency string.
    std::optional<TFormatSettings> settings = FormatSettingsFromLocale("C");
    ASSERT_TRUE(settings.has_value());
    const TFormatSettings& s = *settings;
    EXPECT_EQ(s.DecimalSeparator, u'.');
    EXPECT_EQ(s.ThousandSeparator, u',');  // C has no grouping character; the default stands in
    EXPECT_EQ(s.ListSeparator, u',');
    EXPECT_EQ(s.DateSeparator, u'/');
    EXPECT_EQ(s.TimeSeparator, u':');
    EXPECT_EQ(s.ShortDateFormat, u"mm/dd/yy");
    EXPECT_EQ(s.LongDateFormat, u"ddd mmm d yyyy");
    EXPECT_EQ(s.ShortTimeFormat, u"hh:nn");
    EXPECT_EQ(s.LongTimeFormat, u"hh:nn:ss");
    EXPECT_EQ(s.TimeAMString, u"AM");
    EXPECT_EQ(s.TimePMString, u"PM");
    EXPECT_EQ(s.CurrencyString, u"");
    EXPECT_EQ(s.CurrencyFormat, 1);
    EXPECT_EQ(s.NegCurrFormat, 5);
    EXPECT_EQ(s.CurrencyDecimals, 2);
    EXPECT_EQ(s.TwoDigitYearCenturyWindow, 50);
    EXPECT_EQ(s.ShortMonthNames[0], u"Jan");
    EXPECT_EQ(s.LongMonthNames[11], u"December");
    EXPECT_EQ(s.ShortDayNames[0], u"Sun");
    EXPECT_EQ(s.LongDayNames[6], u"Saturday");
}

// Of the four decimal characters tried, only ',' gives ';'; the Arabic decimal separator and the
// apostrophe both keep ',', so no other character triggers the change.
TEST(FormatSettingsTest, ListSeparatorFollowsTheDecimalSeparator) {
    struct Case {
        char16_t decimal;
        char16_t list;
    };
    const Case cases[] = {{u',', u';'}, {u'.', u','}, {u'\u066B', u','}, {u'\'', u','}};
    for (const Case& c : cases) {
        // The cast makes a failure print the code unit as a number instead of a raw char16_t.
        EXPECT_EQ(ListSeparatorFor(c.decimal), c.list) << static_cast<int>(c.decimal);
    }
}

// Each strftime field maps to the platform's letters: %m to mm, %d to dd, %Y to yyyy, %M to nn, %p
// to ampm. The '-' flag and %e/%k drop zero padding, and %D, %F, %T and %r expand to their fixed
// patterns. Latin literal text is wrapped in double quotes, other scripts are copied as is, %Z is
// dropped, and %% becomes a single '%'.
TEST(FormatSettingsTest, PosixPatternsBecomePlatformPatterns) {
    struct Case {
        std::u16string_view posix;
        std::u16string_view platform;
    };
    const Case cases[] = {
        {u"%m/%d/%y", u"mm/dd/yy"},
        {u"%d.%m.%Y", u"dd.mm.yyyy"},
        {u"%D", u"mm/dd/yy"},
        {u"%F", u"yyyy-mm-dd"},
        {u"%-d.%-m.%Y.", u"d.m.yyyy."},
        {u"%e. %B %Y", u"d. mmmm yyyy"},
        {u"%a, %b %d", u"ddd, mmm dd"},
        {u"%A %Ey", u"dddd yy"},  // alternative-era modifier
        {u"%d de %B", u"dd\" de \"mmmm"},  // literal letters are quoted
        {u"%Y\u5E74%m\u6708%d\u65E5", u"yyyy\u5E74mm\u6708dd\u65E5"},
        {u"%H:%M:%S", u"hh:nn:ss"},
        {u"%T", u"hh:nn:ss"},
        {u"%k.%M", u"h.nn"},
        {u"%I:%M %p", u"hh:nn ampm"},
        {u"%r", u"hh:nn:ss ampm"},
        {u"%H:%M %Z", u"hh:nn "},  // no field for the time zone
        {u"100%%", u"100%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PatternFromPosix(c.posix), c.platform);
    }
}

TEST(FormatSettingsTest, UnknownLocaleGivesNothing) {
    // A name that cannot be loaded yields an empty optional, not an exception.
    EXPECT_FALSE(FormatSettingsFromLocale("xx_NOWHERE.UTF-8").has_value());
}

TEST(FormatSettingsTest, GlobalSettingsComeFromTheUserLocale) {
    // The empty name selects the locale from the environment; when that cannot be loaded the test
    // expects the "C" values instead.
    std::optional<TFormatSettings> user = FormatSettingsFromLocale("");
    if (!user) user = FormatSettingsFromLocale("C");
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(FormatSettings.DecimalSeparator, user->DecimalSeparator);
    // The list separator is checked against the rule instead of the locale record, since it is
    // derived from the decimal separator.
    EXPECT_EQ(FormatSettings.ListSeparator, ListSeparatorFor(FormatSettings.DecimalSeparator));
    EXPECT_EQ(FormatSettings.ShortDateFormat, user->ShortDateFormat);
    EXPECT_EQ(FormatSettings.LongMonthNames, user->LongMonthNames);
}

// Real locales, tested only where they are installed.
struct LocaleCase {
    // The name is passed to FormatSettingsFromLocale and also names the test instance; the
    // remaining fields are the expected values.
    const char* name;
    char16_t decimal, thousand, list, date;
    std::u16string_view shortDate, longDate, shortTime, longTime, currency;
    int currencyFormat, negCurrFormat;
    // march is compared with LongMonthNames[2] and sunday with LongDayNames[0], both zero-based.
    std::u16string_view march, sunday;
};

// Without this, googletest would print the struct as raw bytes in failure messages.
void PrintTo(const LocaleCase& c, std::ostream* out) { *out << c.name; }

class InstalledLocaleTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(InstalledLocaleTest, ReadsSeparatorsPatternsCurrencyAndNames) {
    const LocaleCase& c = GetParam();
    std::optional<TFormatSettings> settings = FormatSettingsFromLocale(c.name);
    // A missing locale marks the instance as skipped, not failed, so the suite passes on machines
    // that lack it.
    if (!settings) GTEST_SKIP() << "locale " << c.name << " is not installed";
    const TFormatSettings& s = *settings;
    EXPECT_EQ(s.DecimalSeparator, c.decimal);
    EXPECT_EQ(s.ThousandSeparator, c.thousand);
    EXPECT_EQ(s.ListSeparator, c.list);
    EXPECT_EQ(s.DateSeparator, c.date);
    EXPECT_EQ(s.TimeSeparator, u':');
    EXPECT_EQ(s.ShortDateFormat, c.shortDate);
    EXPECT_EQ(s.LongDateFormat, c.longDate);
    EXPECT_EQ(s.ShortTimeFormat, c.shortTime);
    EXPECT_EQ(s.LongTimeFormat, c.longTime);
    EXPECT_EQ(s.CurrencyString, c.currency);
    EXPECT_EQ(s.CurrencyFormat, c.currencyFormat);
    EXPECT_EQ(s.NegCurrFormat, c.negCurrFormat);
    EXPECT_EQ(s.LongMonthNames[2], c.march);
    EXPECT_EQ(s.LongDayNames[0], c.sunday);
}

// googletest names may hold only letters, digits and underscores, so the generator keeps the first
// five characters, such as "de_DE", dropping the ".UTF-8" suffix.
INSTANTIATE_TEST_SUITE_P(
    Locales, InstalledLocaleTest,
    ::testing::Values(
        LocaleCase{"de_DE.UTF-8", u',', u'.', u';', u'.', u"dd.mm.yyyy", u"ddd dd mmm yyyy", u"hh:nn", u"hh:nn:ss",
                   u"\u20AC", 3, 8, u"M\u00E4rz", u"Sonntag"},
        // Croatian names a month by itself in the nominative ("ožujak"), not as in a date.
        LocaleCase{"hr_HR.UTF-8", u',', u'.', u';', u'.', u"dd.mm.yyyy", u"dddd, dd. mmmm yyyy.", u"hh:nn",
                   u"hh:nn:ss", u"\u20AC", 3, 8, u"o\u017Eujak", u"nedjelja"},
        LocaleCase{"en_US.UTF-8", u'.', u',', u',', u'/', u"mm/dd/yyyy", u"ddd dd mmm yyyy", u"hh:nn ampm",
                   u"hh:nn:ss ampm", u"$", 0, 1, u"March", u"Sunday"}),
    [](const ::testing::TestParamInfo<LocaleCase>& param) { return std::string(param.param.name).substr(0, 5); });

}  // namespace
}  // namespace rtl
