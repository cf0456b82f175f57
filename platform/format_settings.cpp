#include "platform/format_settings.h"

#include <langinfo.h>
#include <locale.h>

#include <array>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"

namespace rtl {

namespace {

// ---- POSIX strftime patterns ----------------------------------------------------------------

// One piece of a strftime pattern: a conversion ("%d") or a run of literal text.
struct PosixToken {
    bool conversion = false;
    char16_t letter = 0;     // the conversion letter
    bool unpadded = false;   // the "-" flag: numbers without leading zeros
    std::u16string literal;  // the text of a literal run
};

// The conversions that stand for a sequence of others.
std::u16string_view compositeExpansion(char16_t letter) {
    switch (letter) {
        case u'D': return u"%m/%d/%y";
        case u'F': return u"%Y-%m-%d";
        case u'T': return u"%H:%M:%S";
        case u'R': return u"%H:%M";
        case u'r': return u"%I:%M:%S %p";
        default: return {};
    }
}

bool contains(std::u16string_view set, char16_t c) { return set.find(c) != std::u16string_view::npos; }

bool isFlagOrModifier(char16_t c) { return contains(u"_-0^#123456789EO", c); }

void appendLiteral(std::vector<PosixToken>& tokens, char16_t c) {
    if (tokens.empty() || tokens.back().conversion) tokens.push_back(PosixToken{});
    tokens.back().literal += c;
}

void tokenizePosix(std::u16string_view pattern, std::vector<PosixToken>& tokens) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'%') {
            appendLiteral(tokens, pattern[i]);
            continue;
        }
        bool unpadded = false;
        // Flags, field width and the E/O modifiers do not change the meaning of the field.
        while (i + 1 < pattern.size() && isFlagOrModifier(pattern[i + 1])) {
            unpadded = unpadded || pattern[i + 1] == u'-';
            ++i;
        }
        if (++i >= pattern.size()) break;
        char16_t letter = pattern[i];
        if (std::u16string_view expansion = compositeExpansion(letter); !expansion.empty()) {
            tokenizePosix(expansion, tokens);
        } else if (letter == u'n' || letter == u't') {
            appendLiteral(tokens, u' ');
        } else if (letter == u'%') {
            appendLiteral(tokens, u'%');
        } else {
            tokens.push_back(PosixToken{true, letter, unpadded, {}});
        }
    }
}

std::vector<PosixToken> tokenizePosix(std::u16string_view pattern) {
    std::vector<PosixToken> tokens;
    tokenizePosix(pattern, tokens);
    return tokens;
}

// The platform's pattern for one conversion; empty for conversions it has no field for
// (time zone, week number, ...).
std::u16string_view platformField(const PosixToken& token) {
    bool pad = !token.unpadded;
    switch (token.letter) {
        case u'a': return u"ddd";
        case u'A': return u"dddd";
        case u'b':
        case u'h': return u"mmm";
        case u'B': return u"mmmm";
        case u'd': return pad ? u"dd" : u"d";
        case u'e': return u"d";
        case u'm': return pad ? u"mm" : u"m";
        case u'y': return u"yy";
        case u'Y': return u"yyyy";
        case u'H':
        case u'I': return pad ? u"hh" : u"h";
        case u'k':
        case u'l': return u"h";
        case u'M': return pad ? u"nn" : u"n";
        case u'S': return pad ? u"ss" : u"s";
        case u'p':
        case u'P': return u"ampm";
        default: return {};
    }
}

bool isTimeConversion(char16_t letter) { return contains(u"HIklMSpPZzsX", letter); }

bool hasAsciiLetter(std::u16string_view text) {
    for (char16_t c : text) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return true;
    }
    return false;
}

UnicodeString renderPattern(const std::vector<PosixToken>& tokens) {
    std::u16string out;
    for (const PosixToken& token : tokens) {
        if (token.conversion) {
            out += platformField(token);
        } else if (hasAsciiLetter(token.literal)) {
            out.append(u"\"").append(token.literal).append(u"\"");  // letters would read as fields
        } else {
            out += token.literal;
        }
    }
    return UnicodeString(out);
}

// The first literal character that follows a conversion: the separator between fields.
char16_t fieldSeparator(const std::vector<PosixToken>& tokens, char16_t fallback) {
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        if (!tokens[i].conversion && tokens[i - 1].conversion) return tokens[i].literal[0];
    }
    return fallback;
}

// Drops the seconds field together with the separator in front of it.
std::vector<PosixToken> withoutSeconds(std::vector<PosixToken> tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].conversion || tokens[i].letter != u'S') continue;
        std::size_t first = (i > 0 && !tokens[i - 1].conversion) ? i - 1 : i;
        auto at = [&tokens](std::size_t index) { return tokens.begin() + static_cast<std::ptrdiff_t>(index); };
        tokens.erase(at(first), at(i + 1));
        break;
    }
    return tokens;
}

// Keeps the date fields of a date-and-time pattern: the time fields go, literal runs that
// touched them merge into the first one, and spaces at either end go ("%A, %d. %B %Y. %T"
// keeps "%A, %d. %B %Y.").
std::vector<PosixToken> dateFieldsOnly(const std::vector<PosixToken>& tokens) {
    std::vector<PosixToken> kept;
    for (const PosixToken& token : tokens) {
        if (token.conversion && isTimeConversion(token.letter)) continue;
        if (!token.conversion && !kept.empty() && !kept.back().conversion) continue;
        kept.push_back(token);
    }
    if (!kept.empty() && !kept.back().conversion) {
        std::u16string& tail = kept.back().literal;
        tail.erase(tail.find_last_not_of(u' ') + 1);
        if (tail.empty()) kept.pop_back();
    }
    if (!kept.empty() && !kept.front().conversion) {
        std::u16string& head = kept.front().literal;
        head.erase(0, head.find_first_not_of(u' '));
        if (head.empty()) kept.erase(kept.begin());
    }
    return kept;
}

// ---- reading a locale -----------------------------------------------------------------------

class LocaleHandle {
public:
    explicit LocaleHandle(const char* name)
        : locale_(newlocale(LC_CTYPE_MASK | LC_NUMERIC_MASK | LC_MONETARY_MASK | LC_TIME_MASK, name, locale_t(0))) {}
    LocaleHandle(const LocaleHandle&) = delete;
    LocaleHandle& operator=(const LocaleHandle&) = delete;
    ~LocaleHandle() {
        if (locale_) freelocale(locale_);
    }
    explicit operator bool() const noexcept { return locale_ != locale_t(0); }
    locale_t get() const noexcept { return locale_; }

private:
    locale_t locale_;
};

// The numeric and monetary values of localeconv, read with the locale made current for
// this thread for the moment.
struct NumericConventions {
    std::string decimalPoint, thousandsSep, currencySymbol;
    char pCsPrecedes, pSepBySpace, nCsPrecedes, nSepBySpace, nSignPosn, fracDigits;
};

NumericConventions readConventions(locale_t locale) {
    locale_t previous = uselocale(locale);
    const lconv* c = localeconv();
    NumericConventions n{c->decimal_point,  c->thousands_sep,   c->currency_symbol, c->p_cs_precedes,
                         c->p_sep_by_space, c->n_cs_precedes,   c->n_sep_by_space,  c->n_sign_posn,
                         c->frac_digits};
    uselocale(previous);
    return n;
}

class LocaleReader {
public:
    explicit LocaleReader(locale_t locale) : locale_(locale), codeset_(nl_langinfo_l(CODESET, locale)) {}

    UnicodeString decode(std::string_view bytes) const { return DecodeBytes(bytes, codeset_); }
    UnicodeString item(nl_item what) const { return decode(nl_langinfo_l(what, locale_)); }

private:
    locale_t locale_;
    std::string codeset_;
};

// A one-character setting from a locale text; the fallback when the locale gives none.
char16_t singleChar(const UnicodeString& text, char16_t fallback) { return text.empty() ? fallback : text[0]; }

// localeconv marks values the locale leaves open with CHAR_MAX.
int orDefault(char value, int fallback) { return value == CHAR_MAX ? fallback : value; }

int currencyFormat(const NumericConventions& n) {
    bool precedes = orDefault(n.pCsPrecedes, 0) == 1;
    bool space = orDefault(n.pSepBySpace, 0) != 0;
    return precedes ? (space ? 2 : 0) : (space ? 3 : 1);
}

int negativeCurrencyFormat(const NumericConventions& n) {
    // [symbol precedes][space between][sign position 0..4: parentheses, before all, after
    // all, just before the symbol, just after the symbol]
    static constexpr int kFormats[2][2][5] = {
        {{4, 5, 7, 6, 7}, {15, 8, 10, 13, 10}},
        {{0, 1, 3, 1, 2}, {14, 9, 11, 9, 12}},
    };
    int precedes = orDefault(n.nCsPrecedes, 0) == 1 ? 1 : 0;
    int space = orDefault(n.nSepBySpace, 0) != 0 ? 1 : 0;
    int position = orDefault(n.nSignPosn, 1);
    if (position < 0 || position > 4) position = 1;
    return kFormats[precedes][space][position];
}

void readNumbers(const LocaleReader& reader, const NumericConventions& n, TFormatSettings& s) {
    s.DecimalSeparator = singleChar(reader.decode(n.decimalPoint), u'.');
    // A locale without digit grouping still needs a separator for the formats that group.
    s.ThousandSeparator = singleChar(reader.decode(n.thousandsSep), s.DecimalSeparator == u',' ? u'.' : u',');
    s.ListSeparator = ListSeparatorFor(s.DecimalSeparator);
    s.CurrencyString = reader.decode(n.currencySymbol);
    s.CurrencyFormat = currencyFormat(n);
    s.NegCurrFormat = negativeCurrencyFormat(n);
    s.CurrencyDecimals = orDefault(n.fracDigits, 2);
}

void readDatesAndTimes(const LocaleReader& reader, TFormatSettings& s) {
    std::vector<PosixToken> date = tokenizePosix(reader.item(D_FMT).view());
    std::vector<PosixToken> time = tokenizePosix(reader.item(T_FMT).view());
    s.ShortDateFormat = renderPattern(date);
    s.DateSeparator = fieldSeparator(date, u'/');
    s.LongDateFormat = renderPattern(dateFieldsOnly(tokenizePosix(reader.item(D_T_FMT).view())));
    if (s.LongDateFormat.empty()) s.LongDateFormat = s.ShortDateFormat;
    s.LongTimeFormat = renderPattern(time);
    s.ShortTimeFormat = renderPattern(withoutSeconds(time));
    s.TimeSeparator = fieldSeparator(time, u':');
    s.TimeAMString = reader.item(AM_STR);
    s.TimePMString = reader.item(PM_STR);
}

// The month names as a month is named by itself (in some languages a date uses another
// grammatical form, "15. ožujka" against "ožujak"); glibc 2.27 and later know both.
#ifdef ALTMON_1
constexpr nl_item kLongMonth1 = ALTMON_1;
constexpr nl_item kShortMonth1 = _NL_ABALTMON_1;
#else
constexpr nl_item kLongMonth1 = MON_1;
constexpr nl_item kShortMonth1 = ABMON_1;
#endif

template <std::size_t N>
void readNameList(const LocaleReader& reader, nl_item first, std::array<UnicodeString, N>& names) {
    for (std::size_t i = 0; i < N; ++i) names[i] = reader.item(static_cast<nl_item>(first + static_cast<nl_item>(i)));
}

void readNames(const LocaleReader& reader, TFormatSettings& s) {
    readNameList(reader, kShortMonth1, s.ShortMonthNames);
    readNameList(reader, kLongMonth1, s.LongMonthNames);
    readNameList(reader, ABDAY_1, s.ShortDayNames);
    readNameList(reader, DAY_1, s.LongDayNames);
}

TFormatSettings userFormatSettings() {
    if (auto settings = FormatSettingsFromLocale("")) return *settings;
    if (auto settings = FormatSettingsFromLocale("C")) return *settings;
    return TFormatSettings{};
}

}  // namespace

char16_t ListSeparatorFor(char16_t decimalSeparator) { return decimalSeparator == u',' ? u';' : u','; }

UnicodeString PatternFromPosix(std::u16string_view posix) { return renderPattern(tokenizePosix(posix)); }

std::optional<TFormatSettings> FormatSettingsFromLocale(const char* localeName) {
    LocaleHandle locale(localeName);
    if (!locale) return std::nullopt;
    LocaleReader reader(locale.get());
    TFormatSettings settings;
    readNumbers(reader, readConventions(locale.get()), settings);
    readDatesAndTimes(reader, settings);
    readNames(reader, settings);
    return settings;
}

TFormatSettings FormatSettings = userFormatSettings();

}  // namespace rtl
