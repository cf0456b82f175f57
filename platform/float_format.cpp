/*
 * Produces the general text of a double or long double, and the text of a Currency amount. A float
 * is first rounded by printf's scientific conversion to 15 significant digits. It is then split
 * into a sign, a digit string and a decimal exponent. That exponent alone chooses fixed or
 * scientific notation, and the regional decimal separator is put in. CurrToStr works on the scaled
 * integer directly, so no floating-point rounding takes part.
 */
#include "platform/float_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace rtl {

namespace {

constexpr int kSignificantDigits = 15;
// The general format switches to scientific notation outside these decimal exponents.
constexpr int kLowestFixedExponent = -5;
// The largest exponent whose fixed text still has at most 15 integer digits; 1e15 has exponent 15
// and goes scientific.
constexpr int kHighestFixedExponent = kSignificantDigits - 1;

// A finite non-zero value rounded to 15 significant digits: the digits without trailing
// zeros and the decimal exponent of the first one.
struct RoundedDecimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// Splits printf's "%.14e" text ("-1.23450000000000e+05") into sign, digits and exponent.
RoundedDecimal parseScientific(std::string_view text) {
    RoundedDecimal r;
    if (!text.empty() && text.front() == '-') {
        r.negative = true;
        text.remove_prefix(1);
    }
    // Every %e text of a finite value has an e, so the digits are everything before it with the
    // point left out.
    std::size_t e = text.find('e');
    for (char c : text.substr(0, e))
        if (c != '.') r.digits += c;
    // atoi accepts the sign in "+05" or "-07". Trailing zeros are stripped last and one digit
    // always stays, so "-1.23450000000000e+05" gives digits 12345 and exponent 5.
    r.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    while (r.digits.size() > 1 && r.digits.back() == '0') r.digits.pop_back();
    return r;
}

RoundedDecimal roundToSignificantDigits(double value) {
    char buffer[64];
    // %.14e writes one digit before the point and 14 after, so printf does the rounding to 15
    // significant digits. A carry moves the exponent: 999999999999999.9 becomes
    // 1.00000000000000e+15.
    std::snprintf(buffer, sizeof buffer, "%.*e", kSignificantDigits - 1, value);
    return parseScientific(buffer);
}

RoundedDecimal roundToSignificantDigits(long double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Le", kSignificantDigits - 1, value);
    return parseScientific(buffer);
}

std::u16string widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::u16string scientificText(const RoundedDecimal& r, char16_t decimalSeparator) {
    std::u16string text;
    // Digits 15 with exponent -10 give 1.5E-10; a single digit 1 with exponent 20 gives 1E20, with
    // no separator.
    text += char16_t(r.digits[0]);
    if (r.digits.size() > 1) {
        text += decimalSeparator;
        text += widen(std::string_view(r.digits).substr(1));
    }
    text += u'E';
    text += widen(std::to_string(r.exponent));
    return text;
}

std::u16string fixedText(const RoundedDecimal& r, char16_t decimalSeparator) {
    std::u16string text;
    // Below 1, exponent -3 with digits 15 gives "0", the separator, two zeros and then 15, i.e.
    // 0.0015.
    if (r.exponent < 0) {
        text = u"0";
        text += decimalSeparator;
        text.append(static_cast<std::size_t>(-r.exponent - 1), u'0');
        text += widen(r.digits);
        return text;
    }
    // Exponent 5 with digits 12345 needs six integer digits, so one zero is appended (123450).
    // Exponent 1 gives 12, then the separator and 345.
    std::size_t integerDigits = static_cast<std::size_t>(r.exponent) + 1;
    std::string_view digits = r.digits;
    text += widen(digits.substr(0, integerDigits));
    if (digits.size() < integerDigits) text.append(integerDigits - digits.size(), u'0');
    if (digits.size() > integerDigits) {
        text += decimalSeparator;
        text += widen(digits.substr(integerDigits));
    }
    return text;
}

template <typename Float>
UnicodeString generalFloatText(Float value, const TFormatSettings& settings) {
    if (std::isnan(value)) return UnicodeString(u"Nan");
    if (std::isinf(value)) return UnicodeString(value > 0 ? u"+Inf" : u"-Inf");
    // Zero is handled before rounding. Since -0.0 == 0, negative zero also gives plain 0 rather
    // than -0.
    if (value == 0) return UnicodeString(u"0");
    RoundedDecimal r = roundToSignificantDigits(value);
    std::u16string text = r.negative ? u"-" : u"";
    // The exponent is tested after rounding, so a value just below 1e15 that rounds up is written
    // in scientific notation.
    if (r.exponent < kLowestFixedExponent || r.exponent > kHighestFixedExponent)
        text += scientificText(r, settings.DecimalSeparator);
    else
        text += fixedText(r, settings.DecimalSeparator);
    return UnicodeString(text);
}

}  // namespace

UnicodeString FloatToStr(double value, const TFormatSettings& settings) { return generalFloatText(value, settings); }
UnicodeString FloatToStr(long double value, const TFormatSettings& settings) {
    return generalFloatText(value, settings);
}
UnicodeString FloatToStr(double value) { return FloatToStr(value, FormatSettings); }
UnicodeString FloatToStr(long double value) { return FloatToStr(value, FormatSettings); }

UnicodeString CurrToStr(Currency value, const TFormatSettings& settings) {
    bool negative = value.Scaled < 0;
    // Unsigned arithmetic keeps the most negative amount representable.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value.Scaled) : static_cast<std::uint64_t>(value.Scaled);
    std::uint64_t scale = static_cast<std::uint64_t>(Currency::kScale);
    std::u16string text = negative ? u"-" : u"";
    text += widen(std::to_string(magnitude / scale));
    // Scaled -123450 gives 12 whole units and fraction 3450; 13450 becomes 3450, then 345, so the
    // text is -12.345. A fraction of 500 becomes 0500, then 05.
    std::uint64_t fraction = magnitude % scale;
    if (fraction != 0) {
        std::string decimals = std::to_string(fraction + scale).substr(1);  // four digits, leading zeros kept
        while (decimals.back() == '0') decimals.pop_back();
        text += settings.DecimalSeparator;
        text += widen(decimals);
    }
    return UnicodeString(text);
}

UnicodeString CurrToStr(Currency value) { return CurrToStr(value, FormatSettings); }

}  // namespace rtl
