#include "platform/number_parse.h"

#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace rtl {

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int hexDigitValue(char16_t c) {
    if (isDigit(c)) return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Accumulates the digits into a magnitude up to 2^64 - 1; false on overflow or a bad digit.
bool readMagnitude(std::u16string_view digits, unsigned base, std::uint64_t& magnitude) {
    if (digits.empty()) return false;
    magnitude = 0;
    for (char16_t c : digits) {
        int d = base == 16 ? hexDigitValue(c) : (isDigit(c) ? c - u'0' : -1);
        if (d < 0) return false;
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(d)) / base) return false;
        magnitude = magnitude * base + static_cast<unsigned>(d);
    }
    return true;
}

std::u16string_view trimmed(std::u16string_view text) {
    while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
    return text;
}

// The number rewritten in plain ASCII with "." as decimal point, or empty when the text does
// not have the shape of a decimal number. `decimalExponent` receives the power of ten of the
// first digit, for telling overflow from underflow.
std::string normalizedFloatText(std::u16string_view text, const TFormatSettings& settings,
                                const FloatTextOptions& options, long& decimalExponent) {
    std::string out;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) out += static_cast<char>(text[i++]);
    bool dropThousands = options.ignoreThousandSeparators && settings.ThousandSeparator != settings.DecimalSeparator;
    bool seenSeparator = false;
    bool seenNonZero = false;
    long integerDigits = 0, leadingFractionZeros = 0;
    int digitCount = 0;
    for (; i < text.size(); ++i) {
        char16_t c = text[i];
        if (isDigit(c)) {
            ++digitCount;
            if (c != u'0' && !seenNonZero) seenNonZero = true;
            if (!seenSeparator && seenNonZero) ++integerDigits;
            if (seenSeparator && !seenNonZero) ++leadingFractionZeros;
            out += static_cast<char>(c);
        } else if (c == settings.DecimalSeparator && !seenSeparator) {
            seenSeparator = true;
            out += '.';
        } else if (dropThousands && c == settings.ThousandSeparator) {
            continue;
        } else {
            break;
        }
    }
    if (digitCount == 0) return {};
    long exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        out += 'e';
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
            negative = text[i] == u'-';
            out += static_cast<char>(text[i++]);
        }
        std::size_t start = i;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            out += static_cast<char>(text[i]);
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - u'0');
        }
        if (i == start) return {};
        if (negative) exponent = -exponent;
    }
    if (i != text.size()) return {};
    decimalExponent = exponent + (integerDigits > 0 ? integerDigits - 1 : -leadingFractionZeros - 1);
    return out;
}

}  // namespace

bool TryTextToInt64(std::u16string_view text, std::int64_t& value) {
    bool negative = false;
    if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    unsigned base = 10;
    if (!text.empty() && text.front() == u'$') {
        base = 16;
        text.remove_prefix(1);
    }
    std::uint64_t magnitude = 0;
    if (!readMagnitude(text, base, magnitude)) return false;
    constexpr std::uint64_t kMaxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (magnitude > kMaxPositive + (negative ? 1 : 0)) return false;
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

FloatTextResult TextToFloat(std::u16string_view text, double& value, const TFormatSettings& settings,
                            FloatTextOptions options) {
    if (options.trimBlanks) text = trimmed(text);
    long decimalExponent = 0;
    std::string ascii = normalizedFloatText(text, settings, options, decimalExponent);
    if (ascii.empty()) return FloatTextResult::Invalid;
    const char* first = ascii.data();
    if (*first == '+') ++first;  // from_chars takes no plus sign
    double parsed = 0;
    auto [end, error] = std::from_chars(first, ascii.data() + ascii.size(), parsed);
    if (error == std::errc::result_out_of_range) {
        if (decimalExponent > 0) return FloatTextResult::Overflow;
        value = 0;
        return FloatTextResult::Ok;
    }
    if (error != std::errc() || end != ascii.data() + ascii.size()) return FloatTextResult::Invalid;
    value = parsed;
    return FloatTextResult::Ok;
}

}  // namespace rtl
