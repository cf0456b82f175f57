/*
 * Turns a long double into text for FloatToStrF's formats, for the fixed twelve-decimal built-in
 * and for Round. floatText first returns the special text of NaN or an infinity. Otherwise it gets
 * a DecimalDigits rounded to the clamped precision: its Digits are digit characters, and its
 * Exponent is the count of digits before the decimal point. generalText and exponentText write
 * those digits directly. The fixed formats round them again to the decimals asked for, add
 * thousand separators and, for currency, place the amount in a layout.
 */
#include "platform/float_text.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/decimal_digits.h"
#include "platform/exceptions.h"
#include "platform/float_text_parts.h"

namespace rtl {

namespace float_text {

std::u16string SpecialValueText(long double value) {
    if (std::isnan(value)) return u"Nan";
    if (std::isinf(value)) return value > 0 ? u"+Inf" : u"-Inf";
    return {};
}

std::u16string IntegerPart(const DecimalDigits& number) {
    std::u16string text;
    // Exponent counts the integer digits, so a value below 1 gives an empty string, which callers
    // replace with "0".
    for (int i = 0; i < number.Exponent; ++i) text += static_cast<char16_t>(number.DigitAt(i));
    return text;
}

std::u16string DecimalPart(const DecimalDigits& number, int decimals) {
    std::u16string text;
    // Positions continue past the integer part. With a negative Exponent the leading positions are
    // zeros, e.g. 0.0015 (Exponent -2, digits 15) gives 0015 for 4 decimals.
    for (int k = 0; k < decimals; ++k) text += static_cast<char16_t>(number.DigitAt(number.Exponent + k));
    return text;
}

std::u16string Grouped(std::u16string_view integerDigits, char16_t separator) {
    std::u16string text;
    for (std::size_t i = 0; i < integerDigits.size(); ++i) {
        // A separator goes before each digit that has a multiple of three digits after it: 1234567
        // gets one before 2 and one before 5, giving 1,234,567.
        if (i != 0 && (integerDigits.size() - i) % 3 == 0) text += separator;
        text += integerDigits[i];
    }
    return text;
}

std::u16string ExponentText(int exponent, bool alwaysSign, int minDigits) {
    std::u16string text;
    if (exponent < 0) text += u'-';
    else if (alwaysSign) text += u'+';
    // ExponentText(-5, true, 3) gives -005, ExponentText(3, true, 3) gives +003, and
    // ExponentText(12, false, 0) gives 12.
    std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    if (static_cast<int>(digits.size()) < minDigits)
        text.append(static_cast<std::size_t>(minDigits) - digits.size(), u'0');
    text.append(digits.begin(), digits.end());
    return text;
}

}  // namespace float_text

namespace {

using namespace float_text;

constexpr int kMaxDecimals = 18;
constexpr int kMaxExponentDigits = 4;

std::u16string sign(const DecimalDigits& number) { return number.Negative ? u"-" : u""; }

// The general format of digits already rounded to their precision.
std::u16string generalText(const DecimalDigits& number, int precision, char16_t decimalSeparator) {
    if (number.IsZero()) return u"0";
    std::u16string text = sign(number);
    int exponent = number.Exponent;
    int count = static_cast<int>(number.Digits.size());
    // 1e20 at precision 15 has Exponent 21 and gives 1E20. 1.5e-7 has Exponent -6 and gives
    // 1.5E-7. 0.00001 has Exponent -4 and stays fixed.
    if (exponent > precision || exponent < -4) {
        text += static_cast<char16_t>(number.Digits[0]);
        if (count > 1) {
            text += decimalSeparator;
            text.append(number.Digits.begin() + 1, number.Digits.end());
        }
        text += u'E';
        text += ExponentText(exponent - 1, false, 0);
        return text;
    }
    text += exponent > 0 ? IntegerPart(number) : u"0";
    // Decimals are the digits past the integer part, so digits 12345 with Exponent 3 give 123.45.
    // For 0.00001, DecimalPart pads the four leading zeros before the 1.
    if (count > exponent) {
        text += decimalSeparator;
        text += DecimalPart(number, count - exponent);
    }
    return text;
}

std::u16string exponentText(const DecimalDigits& number, int precision, int exponentDigits, char16_t decimalSeparator) {
    std::u16string text = sign(number);
    // Exactly precision digits are written, with zeros past the rounded ones, so 1234.5 at
    // precision 15 with 3 exponent digits gives 1.23450000000000E+003. Zero gets exponent 0.
    text += static_cast<char16_t>(number.DigitAt(0));
    if (precision > 1) {
        text += decimalSeparator;
        for (int i = 1; i < precision; ++i) text += static_cast<char16_t>(number.DigitAt(i));
    }
    text += u'E';
    text += ExponentText(number.IsZero() ? 0 : number.Exponent - 1, true, exponentDigits);
    return text;
}

// "1,234.50" without sign; `grouped` adds the thousand separators.
std::u16string fixedDigits(const DecimalDigits& number, int decimals, bool grouped, const TFormatSettings& settings) {
    std::u16string integerDigits = IntegerPart(number);
    if (integerDigits.empty()) integerDigits = u"0";
    std::u16string text = grouped ? Grouped(integerDigits, settings.ThousandSeparator) : integerDigits;
    if (decimals > 0) {
        text += settings.DecimalSeparator;
        text += DecimalPart(number, decimals);
    }
    return text;
}

// Places the amount and the currency string: "$" stands for the currency string, "1" for the
// amount, in the platform's numbering of CurrencyFormat and NegCurrFormat.
std::u16string currencyText(std::u16string_view amount, bool negative, const TFormatSettings& settings) {
    static constexpr std::u16string_view kPositive[] = {u"$1", u"1$", u"$ 1", u"1 $"};
    static constexpr std::u16string_view kNegative[] = {u"($1)", u"-$1", u"$-1", u"$1-", u"(1$)", u"-1$",
                                                        u"1-$",  u"1$-", u"-1 $", u"-$ 1", u"1 $-", u"$ 1-",
                                                        u"$ -1", u"1- $", u"($ 1)", u"(1 $)"};
    // Out-of-range settings are clamped to the first or last layout rather than indexing past the
    // tables. NegCurrFormat 8 with CurrencyString EUR gives "-1,234.50 EUR".
    std::u16string_view layout = negative ? kNegative[std::clamp(settings.NegCurrFormat, 0, 15)]
                                          : kPositive[std::clamp(settings.CurrencyFormat, 0, 3)];
    std::u16string text;
    for (char16_t c : layout) {
        if (c == u'$') text += settings.CurrencyString.view();
        else if (c == u'1') text += amount;
        else text += c;
    }
    return text;
}

std::u16string floatText(long double value, TFloatFormat format, int precision, int digits,
                         const TFormatSettings& settings) {
    std::u16string special = SpecialValueText(value);
    if (!special.empty()) return special;
    // Precision is clamped before rounding, so 0 or a negative precision acts as 1.
    precision = std::clamp(precision, 1, kMaxSignificantDigits);
    DecimalDigits number = SignificantDigits(value, precision);
    switch (format) {
        case ffGeneral: return generalText(number, precision, settings.DecimalSeparator);
        case ffExponent: {
            int exponentDigits = std::clamp(digits, 0, kMaxExponentDigits);
            return exponentText(number, precision, exponentDigits, settings.DecimalSeparator);
        }
        case ffFixed:
        case ffNumber:
        case ffCurrency: break;
    }
    // The fixed formats fall back to the general text when the value has more integer digits than
    // precision, e.g. 1e20 at precision 15 gives 1E20.
    if (number.Exponent > precision) return generalText(number, precision, settings.DecimalSeparator);
    // Negative decimals act as 0, and more than 18 act as 18.
    int decimals = std::clamp(digits, 0, kMaxDecimals);
    RoundToDecimals(number, decimals);
    // The sign is tested after rounding to decimals, so -0.004 with 2 decimals gives 0.00, not
    // -0.00.
    bool negative = number.Negative && !number.IsZero();
    // Only ffFixed leaves out thousand separators; ffNumber and ffCurrency group the integer
    // digits.
    std::u16string amount = fixedDigits(number, decimals, format != ffFixed, settings);
    // The currency layout supplies its own minus sign or parentheses, so the amount is passed
    // without a sign.
    if (format == ffCurrency) return currencyText(amount, negative, settings);
    return negative ? u"-" + amount : amount;
}

}  // namespace

UnicodeString FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                          const TFormatSettings& settings) {
    return UnicodeString(floatText(value, format, precision, digits, settings));
}

UnicodeString FloatToStrF(long double value, TFloatFormat format, int precision, int digits) {
    return FloatToStrF(value, format, precision, digits, FormatSettings);
}

UnicodeString FloatToFixed12(long double value) {
    std::u16string special = SpecialValueText(value);
    if (!special.empty()) return UnicodeString(special);
    constexpr int kDecimals = 12;
    // Rounded first to the largest significant-digit count, so integer digits beyond it come out
    // as zeros.
    DecimalDigits number = SignificantDigits(value, kMaxSignificantDigits);
    RoundToDecimals(number, kDecimals);
    // A local settings object with a dot keeps the text independent of the regional decimal
    // separator.
    TFormatSettings dot;
    dot.DecimalSeparator = u'.';
    // Unlike FloatToStrF, a negative value that rounds to zero keeps its sign ("-0.000000000000").
    return UnicodeString(sign(number) + fixedDigits(number, kDecimals, false, dot));
}

std::int64_t Round(long double value) {
    constexpr long double kLimit = 9223372036854775808.0L;  // 2^63
    // The default rounding mode rounds halves to the even neighbour.
    long double rounded = std::nearbyint(value);
    // The range test is written negated so that NaN, for which every comparison is false, also
    // raises. 2^63 itself is refused and -2^63 is accepted, which matches the int64 range.
    if (!(rounded >= -kLimit && rounded < kLimit)) throw EInvalidOp("Invalid floating point operation");
    return static_cast<std::int64_t>(rounded);
}

}  // namespace rtl
