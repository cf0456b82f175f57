/*
 * Implements Format for AnsiString and UnicodeString patterns with one Formatter class template
 * over the character type. run walks the pattern once, copying plain characters and turning %%
 * into %. Every other % starts a specifier: readSpecifier parses it, convert turns the next
 * TVarRec argument into text, and pad widens that text to the field width. One argument cursor is
 * shared by * counts and conversions, and an explicit index n: moves it, so later specifiers
 * continue from there. Malformed specifiers and wrong or missing arguments raise EConvertError
 * with the pattern quoted.
 */
#include "platform/format.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/float_text.h"
#include "platform/variant.h"

namespace rtl {

namespace {

// Widths and precisions above this are refused rather than padded out.
constexpr int kMaxFieldLength = 1 << 20;
// %e and %g use 15 significant digits when no precision is given. %f, %n and %m always use 18
// significant digits and take the precision as decimals.
constexpr int kDefaultSignificantDigits = 15;
constexpr int kFixedFormatPrecision = 18;

// Text of one string kind in the formatter's own kind.
std::string toKind(std::u16string_view text, const char*) { return UnicodeToAnsi(text).str(); }
// The unused pointer parameter only selects the overload. A null const char* yields std::string
// and a null const char16_t* yields std::u16string, and that is how kind picks the formatter's own
// kind.
std::string toKind(std::string_view text, const char*) { return std::string(text); }
std::u16string toKind(std::u16string_view text, const char16_t*) { return std::u16string(text); }
std::u16string toKind(std::string_view text, const char16_t*) { return AnsiToUnicode(text).str(); }

// Error messages are AnsiString, so a Unicode pattern is converted before it is quoted.
AnsiString patternForMessage(std::string_view pattern) { return AnsiString(pattern); }
AnsiString patternForMessage(std::u16string_view pattern) { return UnicodeToAnsi(pattern); }

std::string_view cStringView(const char* text) { return text ? std::string_view(text) : std::string_view(); }
std::u16string_view cStringView(const char16_t* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

// A short string: a length byte, then the characters.
std::string_view shortStringView(const unsigned char* text) {
    // The first byte is the length, so a short string holds at most 255 characters; null gives an
    // empty view.
    return text ? std::string_view(reinterpret_cast<const char*>(text + 1), text[0]) : std::string_view();
}

std::string hexDigits(std::uint64_t value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    // Digits are prepended from the lowest nibble, and the do-while writes one digit even for 0;
    // 255 gives FF.
    do {
        text.insert(text.begin(), kHex[value & 15]);
        value >>= 4;
    } while (value != 0);
    return text;
}

// Zeros after the sign until there are `minDigits` digits.
std::string withMinimumDigits(std::string text, int minDigits) {
    // withMinimumDigits("-42", 5) gives -00042. A minimum of -1, or one not above the digit count,
    // leaves the text unchanged.
    std::size_t signLength = !text.empty() && text[0] == '-' ? 1 : 0;
    std::size_t digits = text.size() - signLength;
    if (static_cast<int>(digits) < minDigits)
        text.insert(signLength, static_cast<std::size_t>(minDigits) - digits, '0');
    return text;
}

struct Specifier {
    // Set from n:, which also moves the shared argument cursor.
    std::optional<int> index;
    bool leftAlign = false;
    int width = 0;
    int precision = -1;  // -1: not given
    char type = 0;       // lower case
};

template <typename CharT>
class Formatter {
public:
    using View = std::basic_string_view<CharT>;
    using Text = std::basic_string<CharT>;

    Formatter(View pattern, std::span<const TVarRec> args, const TFormatSettings& settings)
        : pattern_(pattern), args_(args), settings_(settings) {}

    Text run() {
        Text out;
        while (pos_ < pattern_.size()) {
            CharT c = pattern_[pos_++];
            if (c != CharT('%')) {
                out += c;
            } else if (pos_ < pattern_.size() && pattern_[pos_] == CharT('%')) {
                out += c;
                ++pos_;
            } else {
                // Read, convert and pad must run in this order, because convert stores the width
                // and alignment that pad uses. A lone % at the end of the pattern reaches
                // readSpecifier with nothing left and raises.
                out += pad(convert(readSpecifier()));
            }
        }
        return out;
    }

private:
    [[noreturn]] void invalidSpecifier() const {
        throw EConvertError("Invalid format specifier : \"" + patternForMessage(pattern_) + "\"");
    }
    [[noreturn]] void invalidArgument() const {
        throw EConvertError("Invalid argument index in format \"" + patternForMessage(pattern_) + "\"");
    }

    bool atDigit() const {
        return pos_ < pattern_.size() && pattern_[pos_] >= CharT('0') && pattern_[pos_] <= CharT('9');
    }
    bool accept(char c) {
        if (pos_ < pattern_.size() && pattern_[pos_] == CharT(c)) {
            ++pos_;
            return true;
        }
        return false;
    }

    std::optional<int> readDigits() {
        // Each digit is checked at once, so the value never exceeds ten times 2^20 and the long
        // long cannot overflow; 1048577 or more raises.
        if (!atDigit()) return std::nullopt;
        long long value = 0;
        while (atDigit()) {
            value = value * 10 + (pattern_[pos_++] - CharT('0'));
            if (value > kMaxFieldLength) invalidSpecifier();
        }
        return static_cast<int>(value);
    }

    // A number or "*" (the next argument, which must be an integer).
    std::optional<int> readCount() {
        if (!accept('*')) return readDigits();
        const TVarRec& arg = nextArgument();
        // A * takes its value from the same cursor as ordinary arguments, so %*d consumes the
        // width first and then the value.
        if (arg.VType != vtInteger) invalidSpecifier();
        if (arg.VInteger > kMaxFieldLength) invalidSpecifier();
        return arg.VInteger;
    }

    Specifier readSpecifier() {
        Specifier specifier;
        std::optional<int> first = readDigits();
        // Digits followed by : are an argument index and the cursor jumps there, so %1:s%s prints
        // arguments 1 and 2. Digits without : are the width, and then no - may follow them.
        if (first && accept(':')) {
            specifier.index = first;
            first.reset();
            argumentIndex_ = static_cast<std::size_t>(*specifier.index);
        }
        if (!first) {
            specifier.leftAlign = accept('-');
            first = readCount();
        }
        // A missing or zero width means no padding, and a negative width from * is ignored as
        // well.
        specifier.width = first && *first > 0 ? *first : 0;
        if (accept('.')) {
            std::optional<int> precision = readCount();
            // A dot without a number means precision 0 ("%.s" prints nothing), while a negative *
            // value leaves the precision unset.
            specifier.precision = !precision ? 0 : (*precision >= 0 ? *precision : -1);
        }
        if (pos_ >= pattern_.size()) invalidSpecifier();
        CharT type = pattern_[pos_++];
        // Upper-case letters are folded by adding 32, so %D acts as %d. Anything beyond ASCII, or
        // any letter outside duxefgnmps, raises.
        if (type >= CharT('A') && type <= CharT('Z')) type = static_cast<CharT>(type + 32);
        if (type > CharT(127) || std::string_view("duxefgnmps").find(static_cast<char>(type)) == std::string_view::npos)
            invalidSpecifier();
        specifier.type = static_cast<char>(type);
        return specifier;
    }

    const TVarRec& nextArgument() {
        // Running past the argument list raises, including after an index n: that lies beyond it.
        if (argumentIndex_ >= args_.size()) invalidArgument();
        return args_[argumentIndex_++];
    }

    Text pad(Text text) const {
        // Width counts characters of the formatter's kind; text longer than the width is never
        // cut.
        if (static_cast<int>(text.size()) >= width_) return text;
        Text blanks(static_cast<std::size_t>(width_) - text.size(), CharT(' '));
        return leftAlign_ ? text + blanks : blanks + text;
    }

    Text ascii(const std::string& text) const { return Text(text.begin(), text.end()); }
    Text kind(std::u16string_view text) const { return toKind(text, static_cast<const CharT*>(nullptr)); }
    Text kind(std::string_view text) const { return toKind(text, static_cast<const CharT*>(nullptr)); }

    Text convert(const Specifier& specifier) {
        // Width and alignment are stored for pad before the argument is read.
        width_ = specifier.width;
        leftAlign_ = specifier.leftAlign;
        const TVarRec& arg = nextArgument();
        switch (specifier.type) {
            case 'd': return ascii(withMinimumDigits(signedText(arg), specifier.precision));
            case 'u': return ascii(withMinimumDigits(unsignedText(arg), specifier.precision));
            case 'x': return ascii(withMinimumDigits(hexText(arg), specifier.precision));
            // A pointer is written with 2*sizeof(void*) hex digits whatever the precision, e.g. 16
            // digits on a 64-bit target.
            case 'p':
                if (arg.VType != vtPointer) invalidArgument();
                return ascii(withMinimumDigits(hexDigits(reinterpret_cast<std::uintptr_t>(arg.VPointer)),
                                               static_cast<int>(2 * sizeof(void*))));
            case 's': return truncated(stringText(arg), specifier.precision);
            // e, f, g, n and m all go through floatText, and the result is converted to the
            // formatter's kind.
            default: return kind(floatText(arg, specifier).view());
        }
    }

    std::string signedText(const TVarRec& arg) const {
        if (arg.VType == vtInteger) return std::to_string(arg.VInteger);
        if (arg.VType == vtInt64) return std::to_string(*arg.VInt64);
        invalidArgument();
    }
    std::string unsignedText(const TVarRec& arg) const {
        // The casts make negative numbers wrap: vtInteger -1 gives 4294967295 for %u and FFFFFFFF
        // for %x, while vtInt64 -1 gives the 64-bit values.
        if (arg.VType == vtInteger) return std::to_string(static_cast<std::uint32_t>(arg.VInteger));
        if (arg.VType == vtInt64) return std::to_string(static_cast<std::uint64_t>(*arg.VInt64));
        invalidArgument();
    }
    std::string hexText(const TVarRec& arg) const {
        if (arg.VType == vtInteger) return hexDigits(static_cast<std::uint32_t>(arg.VInteger));
        if (arg.VType == vtInt64) return hexDigits(static_cast<std::uint64_t>(*arg.VInt64));
        invalidArgument();
    }

    Text stringText(const TVarRec& arg) const {
        switch (arg.VType) {
            // Every string kind an argument can carry is converted to the formatter's kind, so an
            // Ansi pattern converts Unicode text through the code page.
            case vtString: return kind(shortStringView(arg.VString));
            case vtPChar: return kind(cStringView(arg.VPChar));
            case vtChar: return kind(std::string_view(&arg.VChar, 1));
            case vtWideChar: return kind(std::u16string_view(&arg.VWideChar, 1));
            case vtPWideChar: return kind(cStringView(arg.VPWideChar));
            case vtAnsiString: return kind(AnsiString::viewRaw(arg.VAnsiString));
            case vtUnicodeString: return kind(UnicodeString::viewRaw(arg.VUnicodeString));
            case vtWideString: return kind(WideString::viewRaw(arg.VWideString));
            // A variant is first turned into Unicode text, then into the formatter's kind.
            case vtVariant: return kind(VarToUnicodeStr(*arg.VVariant).view());
            default: invalidArgument();
        }
    }

    static Text truncated(Text text, int precision) {
        // %.3s of abcdef gives abc; precision -1 leaves the text whole.
        if (precision >= 0 && text.size() > static_cast<std::size_t>(precision))
            text.resize(static_cast<std::size_t>(precision));
        return text;
    }

    UnicodeString floatText(const TVarRec& arg, const Specifier& specifier) const {
        long double value = 0;
        // Only extended and currency arguments are accepted; an integer raises rather than being
        // converted.
        if (arg.VType == vtExtended) value = *arg.VExtended;
        else if (arg.VType == vtCurrency) value = arg.VCurrency->ToLongDouble();
        else invalidArgument();
        // e and g: the precision counts significant digits; f, n and m: decimals.
        bool given = specifier.precision >= 0;
        switch (specifier.type) {
            case 'e':
            case 'g': {
                int significant = given ? specifier.precision : kDefaultSignificantDigits;
                // For e, the 3 is the minimum number of exponent digits, so %e of 1234.5 gives
                // 1.23450000000000E+003; for g it is unused.
                return FloatToStrF(value, specifier.type == 'e' ? ffExponent : ffGeneral, significant, 3, settings_);
            }
            // f and n default to 2 decimals. With 18 significant digits, a value falls back to
            // general text only when it has more than 18 integer digits.
            case 'f': return FloatToStrF(value, ffFixed, kFixedFormatPrecision, given ? specifier.precision : 2, settings_);
            case 'n': return FloatToStrF(value, ffNumber, kFixedFormatPrecision, given ? specifier.precision : 2, settings_);
            default: {
                // m takes its default number of decimals from the settings' CurrencyDecimals.
                int decimals = given ? specifier.precision : settings_.CurrencyDecimals;
                return FloatToStrF(value, ffCurrency, kFixedFormatPrecision, decimals, settings_);
            }
        }
    }

    View pattern_;
    std::span<const TVarRec> args_;
    const TFormatSettings& settings_;
    std::size_t pos_ = 0;
    std::size_t argumentIndex_ = 0;
    int width_ = 0;
    bool leftAlign_ = false;
};

}  // namespace

// The char formatter runs here, so Unicode string arguments are converted to Ansi text.
AnsiString Format(const AnsiString& pattern, std::span<const TVarRec> args, const TFormatSettings& settings) {
    return AnsiString(Formatter<char>(pattern.view(), args, settings).run());
}

AnsiString Format(const AnsiString& pattern, std::span<const TVarRec> args) {
    return Format(pattern, args, FormatSettings);
}

// The char16_t formatter runs here, so Ansi string arguments are converted to Unicode text.
UnicodeString Format(const UnicodeString& pattern, std::span<const TVarRec> args, const TFormatSettings& settings) {
    return UnicodeString(Formatter<char16_t>(pattern.view(), args, settings).run());
}

UnicodeString Format(const UnicodeString& pattern, std::span<const TVarRec> args) {
    return Format(pattern, args, FormatSettings);
}

}  // namespace rtl
