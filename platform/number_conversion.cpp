/*
 * Implements the platform's number conversions on top of the shared scanner. Each integer function
 * passes kPlatformIntegers and a width of 32 or 64 to ParseInteger, and each float function passes
 * kPlatformFloats and a decimal separator to ParseFloat. The Try forms return the scanner's
 * verdict, the plain forms raise EConvertError quoting the text converted to ANSI, and the Def
 * forms return the default instead. Integer to text is written here directly, digit by digit,
 * without the scanner.
 */
#include "platform/number_conversion.h"

#include <iterator>
#include <string>

#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/number_parse.h"

namespace rtl {

namespace {

// The platform's integer notation: blanks before the sign, every base prefix, the other bases
// filling every bit, and a zero character ending the text.
constexpr IntegerSyntax kPlatformIntegers{
    .leadingBlanks = true, .endsAtZero = true, .allBasePrefixes = true, .fillAllBits = true};

// The platform's decimal notation: blanks on both sides, Inf and NaN, no thousand separators.
constexpr FloatTextOptions kPlatformFloats{.trimBlanks = true, .infinityAndNaN = true};

// Lets raiseInvalidInteger quote either kind of text: narrow text goes into the message as it is,
// UTF-16 text through UnicodeToAnsi.
AnsiString ansiText(std::string_view text) { return AnsiString(text); }
AnsiString ansiText(std::u16string_view text) { return UnicodeToAnsi(text); }

template <typename Text>
[[noreturn]] void raiseInvalidInteger(Text text) {
    throw EConvertError("'" + ansiText(text) + "' is not a valid integer value");
}

template <typename CharT>
std::int32_t toInt32(std::basic_string_view<CharT> text) {
    std::int64_t value = 0;
    // With a width of 32 the scanner has already range-checked and sign-extended the value, so the
    // cast loses nothing: "$FFFFFFFF" arrives as -1 and "2147483648" fails.
    if (!ParseInteger(text, 32, kPlatformIntegers, value)) raiseInvalidInteger(text);
    return static_cast<std::int32_t>(value);
}

template <typename CharT>
std::int64_t toInt64(std::basic_string_view<CharT> text) {
    std::int64_t value = 0;
    if (!ParseInteger(text, 64, kPlatformIntegers, value)) raiseInvalidInteger(text);
    return value;
}

template <typename CharT>
bool tryInt32(std::basic_string_view<CharT> text, std::int32_t& value) {
    std::int64_t v = 0;
    // The reference is written only on success, so on failure the caller's value keeps what it
    // held.
    if (!ParseInteger(text, 32, kPlatformIntegers, v)) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

template <typename Float>
bool parseFloat(std::u16string_view text, char16_t decimalSeparator, Float& value) {
    // Only the decimal separator comes from the caller; kPlatformFloats leaves thousand separators
    // off, so the default thousand separator plays no part. Overflow and Invalid both become
    // false.
    return ParseFloat(text, {.decimal = decimalSeparator}, kPlatformFloats, value) == FloatTextResult::Ok;
}

[[noreturn]] void raiseInvalidFloat(std::u16string_view text) {
    throw EConvertError("'" + UnicodeToAnsi(text) + "' is not a valid floating point value");
}

}  // namespace

bool TryStrToInt(std::u16string_view text, std::int32_t& value) { return tryInt32(text, value); }
bool TryStrToInt(std::string_view text, std::int32_t& value) { return tryInt32(text, value); }

bool TryStrToInt64(std::u16string_view text, std::int64_t& value) {
    return ParseInteger(text, 64, kPlatformIntegers, value);
}
bool TryStrToInt64(std::string_view text, std::int64_t& value) {
    return ParseInteger(text, 64, kPlatformIntegers, value);
}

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

UnicodeString IntToStr(std::int64_t value) {
    // The digits are written backwards into a buffer that holds the longest number, minus sign
    // included, and become the string in one step.
    char16_t digits[20];
    // The buffer holds 20 characters, exactly the longest text, "-9223372036854775808"; first
    // starts one past the end and moves back as characters are written.
    char16_t* first = std::end(digits);
    // The magnitude as unsigned, so that the smallest Int64 has one too.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // A do-while so that zero still writes one digit. For -105 the magnitude 105 gives '5', '0',
    // '1' backwards, then the sign makes "-105".
    do {
        *--first = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--first = u'-';
    return UnicodeString(std::u16string_view(first, static_cast<std::size_t>(std::end(digits) - first)));
}

UnicodeString IntToHex(std::int32_t value, int digits) {
    // Widening through uint32_t keeps a negative value to 8 digits: -1 becomes 0xFFFFFFFF and
    // prints as "FFFFFFFF" rather than sixteen Fs.
    return IntToHex(static_cast<std::int64_t>(static_cast<std::uint32_t>(value)), digits);
}

UnicodeString IntToHex(std::int64_t value, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::u16string text;
    // Each turn puts the lowest nibble at the front, and the loop ends once no set bits remain, so
    // no leading zeros appear: 0x1A gives 'A', then '1', "1A".
    for (auto bits = static_cast<std::uint64_t>(value); bits != 0; bits >>= 4)
        text.insert(text.begin(), kHex[bits & 15]);
    // Pads with zeros up to digits ("1A" with 4 becomes "001A"); a zero value leaves text empty,
    // and then one '0' is written even when digits is 0.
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
