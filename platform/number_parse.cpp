/*
 * Scans integers and decimal numbers from text for the conversions that call it. Integers go
 * through one template over narrow and UTF-16 characters: the text is cut and stripped as the
 * options say, then sign, base prefix and digits are read against a limit set by base and width,
 * and the result is cut to the width and sign-extended. Decimal numbers are rewritten into
 * C-locale notation by cNotation, which does all the syntax checking, then converted by strtod_l
 * or strtold_l under a cached "C" locale, so the process locale does not affect the reading.
 */
#include "platform/number_parse.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <optional>
#include <string>

namespace rtl {

namespace {

// ---- Integers ----

template <typename CharT>
bool isBlank(CharT c) {
    return c == CharT(' ') || c == CharT('\t');
}

// The value of a digit in any base up to 36; 99 for a character that is no digit.
template <typename CharT>
int digitValue(CharT c) {
    if (c >= CharT('0') && c <= CharT('9')) return static_cast<int>(c - CharT('0'));
    if (c >= CharT('a') && c <= CharT('z')) return static_cast<int>(c - CharT('a')) + 10;
    if (c >= CharT('A') && c <= CharT('Z')) return static_cast<int>(c - CharT('A')) + 10;
    // 99 is past every base up to 36, so the single test d >= base in parseInteger rejects both
    // non-digits and digits too large for the base, such as 'A' in base 10.
    return 99;
}

// Takes the base prefix off the digits and returns the base.
template <typename CharT>
unsigned takeBasePrefix(std::basic_string_view<CharT>& digits, bool allPrefixes) {
    if (digits.empty()) return 10;
    const CharT c = digits.front();
    if (c == CharT('$')) {
        digits.remove_prefix(1);
        return 16;
    }
    // Without allPrefixes only "$" is a prefix; "0x1" then reads as decimal and fails on its 'x'.
    if (!allPrefixes) return 10;
    if (c == CharT('x') || c == CharT('X')) {
        digits.remove_prefix(1);
        return 16;
    }
    if (c == CharT('0') && digits.size() > 1 && (digits[1] == CharT('x') || digits[1] == CharT('X'))) {
        digits.remove_prefix(2);
        return 16;
    }
    if (c == CharT('&')) {
        digits.remove_prefix(1);
        return 8;
    }
    if (c == CharT('%')) {
        digits.remove_prefix(1);
        return 2;
    }
    return 10;
}

template <typename CharT>
bool parseInteger(std::basic_string_view<CharT> text, unsigned bits, IntegerSyntax syntax, std::int64_t& value) {
    if (syntax.endsAtZero) {
        const std::size_t zero = text.find(CharT(0));
        if (zero != std::basic_string_view<CharT>::npos) text = text.substr(0, zero);
    }
    if (syntax.leadingBlanks) {
        while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    }
    bool negative = false;
    // The sign stands after the blanks and before the prefix: "-$10" reads, while "$-10" fails
    // since '-' is no digit.
    if (!text.empty() && (text.front() == CharT('+') || text.front() == CharT('-'))) {
        negative = text.front() == CharT('-');
        text.remove_prefix(1);
    }
    const unsigned base = takeBasePrefix(text, syntax.allBasePrefixes);
    if (text.empty()) return false;
    // A shift by 64 would be undefined, so the 64-bit mask is built by complement instead.
    const std::uint64_t allBits = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    const bool signedRange = base == 10 || !syntax.fillAllBits;
    // Decimal text keeps to the signed range, whose negative side is one larger: for 32 bits the
    // limit is 2147483647, or 2147483648 after "-"; with fillAllBits other bases may reach
    // 4294967295.
    const std::uint64_t limit = signedRange ? (allBits >> 1) + (negative ? 1 : 0) : allBits;
    std::uint64_t magnitude = 0;
    for (CharT c : text) {
        const int d = digitValue(c);
        if (d >= static_cast<int>(base)) return false;
        // Tests before multiplying, so magnitude never wraps: magnitude * base + d fits the limit
        // exactly when magnitude is at most (limit - d) / base.
        if (magnitude > (limit - static_cast<unsigned>(d)) / base) return false;
        magnitude = magnitude * base + static_cast<unsigned>(d);
    }
    // Negation wraps in unsigned arithmetic and the mask cuts it to the width: "-1" at 32 bits
    // becomes 0xFFFFFFFF, then -1 after sign extension; "-$FFFFFFFF" with fillAllBits comes out as
    // 1.
    std::uint64_t bitsValue = (negative ? 0 - magnitude : magnitude) & allBits;
    // Sign-extend from the top bit of the result width.
    if (bits < 64 && (bitsValue >> (bits - 1)) != 0) bitsValue |= ~allBits;
    // The only write to value, so every false return leaves it as the caller had it.
    value = static_cast<std::int64_t>(bitsValue);
    return true;
}

// ---- Decimal numbers ----

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::u16string_view trimmed(std::u16string_view text) {
    while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
    return text;
}

// Folds only ASCII A to Z, so lowerAscii must be given in lower case.
bool equalsNoCase(std::u16string_view text, std::string_view lowerAscii) {
    if (text.size() != lowerAscii.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i] >= u'A' && text[i] <= u'Z' ? static_cast<char16_t>(text[i] + 32) : text[i];
        if (c != static_cast<char16_t>(lowerAscii[i])) return false;
    }
    return true;
}

// The number rewritten in the C locale's notation ("-12.5e3", "inf", "nan"), or nothing when
// the text is not a number in the options' notation.
std::optional<std::string> cNotation(std::u16string_view text, DecimalSeparators separators,
                                     const FloatTextOptions& options) {
    // Trimming comes before the sign, so " -1.5 " reads but "- 1.5" does not.
    if (options.trimBlanks) text = trimmed(text);
    std::string out;
    if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
        if (text.front() == u'-') out += '-';
        text.remove_prefix(1);
    }
    if (options.infinityAndNaN) {
        if (equalsNoCase(text, "inf")) return out + "inf";
        if (equalsNoCase(text, "nan")) return std::string("nan");
    }
    // When both separators are the same character it is read only as the decimal one.
    const bool dropThousands = options.ignoreThousandSeparators && separators.thousand != separators.decimal;
    std::size_t i = 0;
    int digits = 0;
    bool separatorSeen = false;
    // The loop stops at the first character that is neither a digit, the first decimal separator
    // nor a dropped thousand separator; what follows must be an exponent or nothing, so "1.2.3"
    // fails.
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (isDigit(c)) {
            out += static_cast<char>(c);
            ++digits;
        } else if (c == separators.decimal && !separatorSeen) {
            out += '.';
            separatorSeen = true;
        } else if (!dropThousands || c != separators.thousand) {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    // An exponent needs a digit after its optional sign: "1e" and "1e+" fail, "1e+5" is kept as it
    // is.
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        out += 'e';
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) out += static_cast<char>(text[i++]);
        const std::size_t first = i;
        for (; i < text.size() && isDigit(text[i]); ++i) out += static_cast<char>(text[i]);
        if (i == first) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    return out;
}

locale_t cLocale() {
    // Created once on first use and kept for the life of the process; a static local is
    // initialised once even with several threads.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Correctly rounded to the target type; beyond its range an infinity, below it 0.
long double readC(const std::string& text, long double*) { return strtold_l(text.c_str(), nullptr, cLocale()); }
// The unused pointer argument picks the overload by target type, since a return type alone cannot.
double readC(const std::string& text, double*) { return strtod_l(text.c_str(), nullptr, cLocale()); }

template <typename Float>
FloatTextResult parseFloat(std::u16string_view text, DecimalSeparators separators, const FloatTextOptions& options,
                           Float& value) {
    const std::optional<std::string> c = cNotation(text, separators, options);
    if (!c) return FloatTextResult::Invalid;
    // The C text holds only digits, '.', 'e', signs or the words inf and nan, so "inf" in it means
    // the text spelled it; "1e400" read as a double is an infinity without it, hence Overflow.
    const Float parsed = readC(*c, static_cast<Float*>(nullptr));
    // An infinity that the text did not ask for is a number beyond the type's range.
    if (std::isinf(parsed) && c->find("inf") == std::string::npos) return FloatTextResult::Overflow;
    value = parsed;
    return FloatTextResult::Ok;
}

}  // namespace

bool ParseInteger(std::u16string_view text, unsigned bits, IntegerSyntax syntax, std::int64_t& value) {
    return parseInteger(text, bits, syntax, value);
}

bool ParseInteger(std::string_view text, unsigned bits, IntegerSyntax syntax, std::int64_t& value) {
    return parseInteger(text, bits, syntax, value);
}

bool TryTextToInt64(std::u16string_view text, std::int64_t& value) { return parseInteger(text, 64, {}, value); }

FloatTextResult ParseFloat(std::u16string_view text, DecimalSeparators separators, FloatTextOptions options,
                           double& value) {
    return parseFloat(text, separators, options, value);
}

FloatTextResult ParseFloat(std::u16string_view text, DecimalSeparators separators, FloatTextOptions options,
                           long double& value) {
    return parseFloat(text, separators, options, value);
}

FloatTextResult TextToFloat(std::u16string_view text, double& value, const TFormatSettings& settings,
                            FloatTextOptions options) {
    // Both separators come from the settings here, so options that drop thousand separators see
    // the regional one.
    return ParseFloat(text, {settings.DecimalSeparator, settings.ThousandSeparator}, options, value);
}

}  // namespace rtl
