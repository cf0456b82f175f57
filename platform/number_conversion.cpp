#include "platform/number_conversion.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <optional>
#include <string>

#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace rtl {

namespace {

// ---- Integer text ----

template <typename CharT>
bool isBlank(CharT c) {
    return c == CharT(' ') || c == CharT('\t');
}

template <typename CharT>
int digitValue(CharT c) {
    if (c >= CharT('0') && c <= CharT('9')) return static_cast<int>(c - CharT('0'));
    if (c >= CharT('a') && c <= CharT('z')) return static_cast<int>(c - CharT('a')) + 10;
    if (c >= CharT('A') && c <= CharT('Z')) return static_cast<int>(c - CharT('A')) + 10;
    return 99;
}

// The text up to its first zero character, as the platform's conversions stop there.
template <typename CharT>
std::basic_string_view<CharT> beforeZero(std::basic_string_view<CharT> text) {
    std::size_t zero = text.find(CharT(0));
    return zero == std::basic_string_view<CharT>::npos ? text : text.substr(0, zero);
}

// Takes the base prefix off the digits and returns the base.
template <typename CharT>
unsigned takeBasePrefix(std::basic_string_view<CharT>& digits) {
    if (digits.empty()) return 10;
    CharT c = digits.front();
    if (c == CharT('$') || c == CharT('x') || c == CharT('X')) {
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

// Reads an integer of `bits` bits (32 or 64).
template <typename CharT>
bool parseInteger(std::basic_string_view<CharT> text, unsigned bits, std::int64_t& value) {
    text = beforeZero(text);
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == CharT('+') || text.front() == CharT('-'))) {
        negative = text.front() == CharT('-');
        text.remove_prefix(1);
    }
    unsigned base = takeBasePrefix(text);
    if (text.empty()) return false;
    const std::uint64_t allBits = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    // Decimal numbers keep to the signed range; the other bases may fill every bit.
    const std::uint64_t limit = base == 10 ? (allBits >> 1) + (negative ? 1 : 0) : allBits;
    std::uint64_t magnitude = 0;
    for (CharT c : text) {
        int d = digitValue(c);
        if (d >= static_cast<int>(base)) return false;
        if (magnitude > (limit - static_cast<unsigned>(d)) / base) return false;
        magnitude = magnitude * base + static_cast<unsigned>(d);
    }
    std::uint64_t bitsValue = (negative ? 0 - magnitude : magnitude) & allBits;
    // Sign-extend from the top bit of the result width.
    if (bits < 64 && (bitsValue >> (bits - 1)) != 0) bitsValue |= ~allBits;
    value = static_cast<std::int64_t>(bitsValue);
    return true;
}

AnsiString ansiText(std::string_view text) { return AnsiString(text); }
AnsiString ansiText(std::u16string_view text) { return UnicodeToAnsi(text); }

template <typename Text>
[[noreturn]] void raiseInvalidInteger(Text text) {
    throw EConvertError("'" + ansiText(text) + "' is not a valid integer value");
}

template <typename CharT>
std::int32_t toInt32(std::basic_string_view<CharT> text) {
    std::int64_t value = 0;
    if (!parseInteger(text, 32, value)) raiseInvalidInteger(text);
    return static_cast<std::int32_t>(value);
}

template <typename CharT>
std::int64_t toInt64(std::basic_string_view<CharT> text) {
    std::int64_t value = 0;
    if (!parseInteger(text, 64, value)) raiseInvalidInteger(text);
    return value;
}

std::u16string widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// ---- Floating-point text ----

bool isFloatBlank(char16_t c) { return c <= u' '; }

bool equalsNoCase(std::u16string_view text, std::string_view lowerAscii) {
    if (text.size() != lowerAscii.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i] >= u'A' && text[i] <= u'Z' ? static_cast<char16_t>(text[i] + 32) : text[i];
        if (c != static_cast<char16_t>(lowerAscii[i])) return false;
    }
    return true;
}

// The number rewritten in the C locale's notation ("-12.5e3"), or nothing when the text is not
// a number.
std::optional<std::string> cNotation(std::u16string_view text, char16_t decimalSeparator) {
    while (!text.empty() && isFloatBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isFloatBlank(text.back())) text.remove_suffix(1);
    std::string out;
    if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
        if (text.front() == u'-') out += '-';
        text.remove_prefix(1);
    }
    if (equalsNoCase(text, "inf")) return out + "inf";
    if (equalsNoCase(text, "nan")) return std::string("nan");
    std::size_t i = 0;
    int digits = 0;
    bool separatorSeen = false;
    for (; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            out += static_cast<char>(c);
            ++digits;
        } else if (c == decimalSeparator && !separatorSeen) {
            out += '.';
            separatorSeen = true;
        } else {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        out += 'e';
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) out += static_cast<char>(text[i++]);
        std::size_t first = i;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) out += static_cast<char>(text[i]);
        if (i == first) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    return out;
}

locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

long double readC(const std::string& text, long double*) { return strtold_l(text.c_str(), nullptr, cLocale()); }
double readC(const std::string& text, double*) { return strtod_l(text.c_str(), nullptr, cLocale()); }

template <typename Float>
bool parseFloat(std::u16string_view text, char16_t decimalSeparator, Float& value) {
    std::optional<std::string> c = cNotation(text, decimalSeparator);
    if (!c) return false;
    Float parsed = readC(*c, static_cast<Float*>(nullptr));
    // Overflow gives an infinity that the text did not ask for.
    if (std::isinf(parsed) && c->find("inf") == std::string::npos) return false;
    value = parsed;
    return true;
}

[[noreturn]] void raiseInvalidFloat(std::u16string_view text) {
    throw EConvertError("'" + UnicodeToAnsi(text) + "' is not a valid floating point value");
}

}  // namespace

bool TryStrToInt(std::u16string_view text, std::int32_t& value) {
    std::int64_t v = 0;
    if (!parseInteger(text, 32, v)) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

bool TryStrToInt(std::string_view text, std::int32_t& value) {
    std::int64_t v = 0;
    if (!parseInteger(text, 32, v)) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

bool TryStrToInt64(std::u16string_view text, std::int64_t& value) { return parseInteger(text, 64, value); }
bool TryStrToInt64(std::string_view text, std::int64_t& value) { return parseInteger(text, 64, value); }

std::int32_t StrToInt(std::u16string_view text) { return toInt32(text); }
std::int32_t StrToInt(std::string_view text) { return toInt32(text); }
std::int64_t StrToInt64(std::u16string_view text) { return toInt64(text); }
std::int64_t StrToInt64(std::string_view text) { return toInt64(text); }

std::int32_t StrToIntDef(std::u16string_view text, std::int32_t defaultValue) {
    std::int32_t value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue) {
    std::int32_t value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

std::int64_t StrToInt64Def(std::u16string_view text, std::int64_t defaultValue) {
    std::int64_t value = 0;
    return TryStrToInt64(text, value) ? value : defaultValue;
}

std::int64_t StrToInt64Def(std::string_view text, std::int64_t defaultValue) {
    std::int64_t value = 0;
    return TryStrToInt64(text, value) ? value : defaultValue;
}

UnicodeString IntToStr(std::int64_t value) { return UnicodeString(widen(std::to_string(value))); }

UnicodeString IntToHex(std::int32_t value, int digits) {
    return IntToHex(static_cast<std::int64_t>(static_cast<std::uint32_t>(value)), digits);
}

UnicodeString IntToHex(std::int64_t value, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::u16string text;
    for (auto bits = static_cast<std::uint64_t>(value); bits != 0; bits >>= 4)
        text.insert(text.begin(), kHex[bits & 15]);
    if (text.size() < static_cast<std::size_t>(digits) || text.empty())
        text.insert(0, static_cast<std::size_t>(digits > 0 ? digits : 1) - text.size(), u'0');
    return UnicodeString(text);
}

bool TryStrToFloat(std::u16string_view text, long double& value, const TFormatSettings& settings) {
    return parseFloat(text, settings.DecimalSeparator, value);
}

bool TryStrToFloat(std::u16string_view text, double& value, const TFormatSettings& settings) {
    return parseFloat(text, settings.DecimalSeparator, value);
}

long double StrToFloat(std::u16string_view text, const TFormatSettings& settings) {
    long double value = 0;
    if (!TryStrToFloat(text, value, settings)) raiseInvalidFloat(text);
    return value;
}

long double StrToFloat(std::u16string_view text) { return StrToFloat(text, FormatSettings); }

long double StrToFloatDef(std::u16string_view text, long double defaultValue, const TFormatSettings& settings) {
    long double value = 0;
    return TryStrToFloat(text, value, settings) ? value : defaultValue;
}

long double StrToFloatDef(std::u16string_view text, long double defaultValue) {
    return StrToFloatDef(text, defaultValue, FormatSettings);
}

bool TryStrToFloatInvariant(std::u16string_view text, long double& value) { return parseFloat(text, u'.', value); }

}  // namespace rtl
