// FormatFloat: numbers laid out by a picture such as "#,##0.00;(#,##0.00);\"zero\"".
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/decimal_digits.h"
#include "platform/float_text.h"
#include "platform/float_text_parts.h"

namespace rtl {

namespace {

using namespace float_text;

// Significant digits a picture shows at most, and the integer digits beyond which it gives way
// to the general format.
constexpr int kPictureDigits = 17;
constexpr int kGeneralDigits = 15;

// Either quote character opens literal text, and only the same character closes it, so a double
// quote may stand inside single quotes.
bool isQuote(char16_t c) { return c == u'"' || c == u'\''; }

// The end of the quoted text that starts at `open` (the picture's end when it is not closed).
std::size_t closingQuote(std::u16string_view picture, std::size_t open) {
    // An unclosed quote returns picture.size(), so a loop that sets its index here and then
    // increments it ends, with the rest of the text taken as literal.
    std::size_t close = picture.find(picture[open], open + 1);
    return close == std::u16string_view::npos ? picture.size() : close;
}

// Splits at semicolons outside quotes. The final push always runs, so even an empty picture yields
// one section and chooseSection can read sections[0]; "0;;" gives three sections, the last two
// empty.
std::vector<std::u16string_view> splitSections(std::u16string_view picture) {
    std::vector<std::u16string_view> sections;
    std::size_t start = 0;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        if (isQuote(picture[i])) {
            i = closingQuote(picture, i);
        } else if (picture[i] == u';') {
            sections.push_back(picture.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(picture.substr(start));
    return sections;
}

// An exponent marker: "E+", "E-", "e+" or "e-" followed by at least one "0".
bool isExponentAt(std::u16string_view section, std::size_t i) {
    // The i + 2 bound keeps the reads in range, so a bare "E" or "E+" at the end stays literal
    // text.
    return (section[i] == u'E' || section[i] == u'e') && i + 2 < section.size() &&
           (section[i + 1] == u'+' || section[i + 1] == u'-') && section[i + 2] == u'0';
}

std::size_t exponentZerosAfter(std::u16string_view section, std::size_t signAt) {
    std::size_t n = 0;
    while (signAt + 1 + n < section.size() && section[signAt + 1 + n] == u'0') ++n;
    return n;
}

// What a section asks for.
struct PictureLayout {
    int integerPlaceholders = 0;
    int minIntegerDigits = 0;  // the placeholders from the first integer "0" on
    int decimalPlaceholders = 0;
    int minDecimals = 0;  // the placeholders up to the last decimal "0"
    bool hasDecimalPoint = false;
    // Set by a comma anywhere in the section; PictureWriter places separators by counting digits,
    // not where the commas stand.
    bool thousands = false;
    bool scientific = false;
    int exponentDigits = 0;

    bool hasPlaceholders() const { return integerPlaceholders + decimalPlaceholders > 0; }
};

PictureLayout analyse(std::u16string_view section) {
    PictureLayout layout;
    bool firstZeroSeen = false;
    for (std::size_t i = 0; i < section.size(); ++i) {
        char16_t c = section[i];
        if (isQuote(c)) {
            i = closingQuote(section, i);
        } else if (c == u'0' || c == u'#') {
            if (layout.hasDecimalPoint) {
                ++layout.decimalPlaceholders;
                // "0.0#0#" gives four decimal placeholders and minDecimals 3, so the first three
                // decimals always show.
                if (c == u'0') layout.minDecimals = layout.decimalPlaceholders;
            } else {
                ++layout.integerPlaceholders;
                firstZeroSeen = firstZeroSeen || c == u'0';
                // "#0#" gives three integer placeholders and minIntegerDigits 2.
                if (firstZeroSeen) ++layout.minIntegerDigits;
            }
        } else if (c == u'.') {
            layout.hasDecimalPoint = true;
        } else if (c == u',') {
            layout.thousands = true;
        } else if (!layout.scientific && isExponentAt(section, i)) {
            layout.scientific = true;
            layout.exponentDigits = static_cast<int>(exponentZerosAfter(section, i + 1));
            // Moves i onto the last exponent zero so that the loop's increment continues after it;
            // in "0.0E+00" i goes from the E at 3 to 6.
            i += 1 + static_cast<std::size_t>(layout.exponentDigits);
        }
    }
    return layout;
}

// The digits to show: the integer digits (padded to the minimum), the decimals (trailing zeros
// beyond the minimum dropped) and, in scientific notation, the exponent.
struct PictureNumber {
    std::u16string integerDigits;
    std::u16string decimals;
    int exponent = 0;
};

// Trailing zeros go only while more than minDecimals digits remain: with minDecimals 1, "500"
// becomes "5" and "000" becomes "0".
void dropOptionalDecimals(std::u16string& decimals, int minDecimals) {
    while (static_cast<int>(decimals.size()) > minDecimals && decimals.back() == u'0') decimals.pop_back();
}

// "7" with minIntegerDigits 3 becomes "007"; longer digit strings are left unchanged.
void padInteger(std::u16string& integerDigits, int minDigits) {
    if (static_cast<int>(integerDigits.size()) < minDigits)
        integerDigits.insert(0, static_cast<std::size_t>(minDigits) - integerDigits.size(), u'0');
}

PictureNumber fixedNumber(const DecimalDigits& rounded, const PictureLayout& layout) {
    PictureNumber n;
    n.integerDigits = IntegerPart(rounded);
    padInteger(n.integerDigits, layout.minIntegerDigits);
    n.decimals = DecimalPart(rounded, layout.decimalPlaceholders);
    dropOptionalDecimals(n.decimals, layout.minDecimals);
    return n;
}

PictureNumber scientificNumber(long double magnitude, const PictureLayout& layout) {
    // Each placeholder of the section holds one significant digit; the clamp keeps the count
    // between 1 and kMaxSignificantDigits.
    int shown = std::clamp(layout.integerPlaceholders + layout.decimalPlaceholders, 1, kMaxSignificantDigits);
    DecimalDigits digits = SignificantDigits(magnitude, shown);
    PictureNumber n;
    if (digits.IsZero()) {
        // A zero value has no exponent to shift, so it keeps exponent 0 and a single integer
        // digit.
        n.integerDigits = u"0";
    } else {
        // The exponent makes the integer placeholders exactly full.
        n.exponent = digits.Exponent - layout.integerPlaceholders;
        // For 12345 under "0.00E+00", three digits "123" come with Exponent 5; the exponent
        // becomes 4 and Exponent 1, giving integer "1" and decimals "23".
        digits.Exponent = layout.integerPlaceholders;
        n.integerDigits = IntegerPart(digits);
    }
    n.decimals = DecimalPart(digits, layout.decimalPlaceholders);
    dropOptionalDecimals(n.decimals, layout.minDecimals);
    return n;
}

// Writes the section with the number's digits in place of its placeholders.
class PictureWriter {
public:
    // The writer holds references, so the number, layout and settings must outlive it, and its
    // position fields suit one write call only.
    PictureWriter(const PictureNumber& number, const PictureLayout& layout, const TFormatSettings& settings)
        : number_(number), layout_(layout), settings_(settings) {}

    std::u16string write(std::u16string_view section) {
        for (std::size_t i = 0; i < section.size(); ++i) {
            char16_t c = section[i];
            if (isQuote(c)) {
                std::size_t close = closingQuote(section, i);
                out_ += section.substr(i + 1, close - i - 1);
                i = close;
            } else if (c == u'0' || c == u'#') {
                // Whether a placeholder takes an integer or a decimal digit depends only on
                // whether a decimal point came before it.
                pointSeen_ ? decimalPlaceholder() : integerPlaceholder();
            } else if (c == u'.') {
                decimalPoint();
            } else if (c == u',') {
                // Only switches grouping on.
            } else if (!exponentWritten_ && layout_.scientific && isExponentAt(section, i)) {
                exponent(c, section[i + 1]);
                i += 1 + static_cast<std::size_t>(layout_.exponentDigits);
            } else {
                // Every other character, including signs and the letters of an unrecognised
                // marker, is copied as it stands.
                out_ += c;
            }
        }
        return out_;
    }

private:
    void integerPlaceholder() {
        const std::u16string& digits = number_.integerDigits;
        int count = static_cast<int>(digits.size());
        // This placeholder's digit position; the first placeholder also takes the digits that
        // have no placeholder of their own.
        int last = count - layout_.integerPlaceholders + integerIndex_++;
        // With digits "1234567" and "#,##0", the first placeholder writes up to index 3 ("1,234,")
        // and the other three write 5, 6 and 7. A separator follows each digit that has a multiple
        // of three digits after it. When there are fewer digits than placeholders, last is
        // negative for the leading ones, so they write nothing.
        for (; nextDigit_ <= last; ++nextDigit_) {
            out_ += digits[static_cast<std::size_t>(nextDigit_)];
            int remaining = count - 1 - nextDigit_;
            if (layout_.thousands && remaining > 0 && remaining % 3 == 0) out_ += settings_.ThousandSeparator;
        }
    }

    void decimalPoint() {
        // Only the first point counts; any later point is dropped.
        if (pointSeen_) return;
        pointSeen_ = true;
        // With no integer placeholders, as in ".00", the integer digits are written at the point,
        // so 3.5 gives "3.50".
        if (layout_.integerPlaceholders == 0) out_ += number_.integerDigits;
        // The separator appears only when decimals remain, so "0.##" writes 5 as "5".
        if (!number_.decimals.empty()) out_ += settings_.DecimalSeparator;
    }

    void decimalPlaceholder() {
        // Placeholders beyond the kept decimals write nothing, which is how the optional "#"
        // decimals vanish.
        if (decimalIndex_ < number_.decimals.size()) out_ += number_.decimals[decimalIndex_];
        ++decimalIndex_;
    }

    void exponent(char16_t letter, char16_t sign) {
        exponentWritten_ = true;
        // The marker letter keeps its written case; ExponentText receives whether the marker had
        // "+" and the count of zeros.
        out_ += letter;
        out_ += ExponentText(number_.exponent, sign == u'+', layout_.exponentDigits);
    }

    const PictureNumber& number_;
    const PictureLayout& layout_;
    const TFormatSettings& settings_;
    std::u16string out_;
    int integerIndex_ = 0;
    int nextDigit_ = 0;
    std::size_t decimalIndex_ = 0;
    bool pointSeen_ = false;
    bool exponentWritten_ = false;
};

// The section for the value's sign; `showSign` tells whether a minus sign must precede it.
std::u16string_view chooseSection(const std::vector<std::u16string_view>& sections, long double value, bool& showSign) {
    showSign = false;
    // The section is chosen from the unrounded value: -0.001 under "0.00;(0.00)" gives "(0.00)",
    // and a value that rounds to zero does not take the zero section.
    if (value < 0 && sections.size() > 1 && !sections[1].empty()) return sections[1];
    if (value == 0 && sections.size() > 2 && !sections[2].empty()) return sections[2];
    // Empty negative or zero sections fall through to here, where the first section gets a minus
    // sign for negative values.
    showSign = value < 0;
    return sections[0];
}

std::u16string generalText(long double value, const TFormatSettings& settings) {
    return FloatToStrF(value, ffGeneral, kGeneralDigits, 0, settings).str();
}

std::u16string pictureText(std::u16string_view picture, long double value, const TFormatSettings& settings) {
    // Text from SpecialValueText is returned before any section is chosen.
    std::u16string special = SpecialValueText(value);
    if (!special.empty()) return special;
    bool showSign = false;
    std::u16string_view section = chooseSection(splitSections(picture), value, showSign);
    // An empty chosen section, as with an empty picture, yields the general format.
    if (section.empty()) return generalText(value, settings);
    PictureLayout layout = analyse(section);
    long double magnitude = std::fabs(value);
    PictureNumber number;
    if (layout.scientific) {
        number = scientificNumber(magnitude, layout);
    } else {
        DecimalDigits digits = SignificantDigits(magnitude, kPictureDigits);
        // Values with more than kPictureDigits integer digits are written in the general format
        // instead.
        if (digits.Exponent > kPictureDigits) return generalText(value, settings);
        // Rounding happens before the digits are split, so a carry reaches the integer part: 9.996
        // under "0.00" becomes "10.00".
        RoundToDecimals(digits, layout.decimalPlaceholders);
        number = fixedNumber(digits, layout);
    }
    std::u16string text = showSign ? u"-" : u"";
    // A section without placeholders is pure literal text; emptying the number keeps a "." in it
    // from writing the integer digits.
    if (!layout.hasPlaceholders()) number = PictureNumber{};
    text += PictureWriter(number, layout, settings).write(section);
    return text;
}

}  // namespace

UnicodeString FormatFloat(std::u16string_view picture, long double value, const TFormatSettings& settings) {
    return UnicodeString(pictureText(picture, value, settings));
}

UnicodeString FormatFloat(std::u16string_view picture, long double value) {
    return FormatFloat(picture, value, FormatSettings);
}

AnsiString FormatFloat(const AnsiString& picture, long double value, const TFormatSettings& settings) {
    // The picture is widened with AnsiToUnicode and the result narrowed with UnicodeToAnsi, so the
    // layout itself works on UTF-16 text.
    return UnicodeToAnsi(pictureText(AnsiToUnicode(picture.view()).view(), value, settings));
}

}  // namespace rtl
