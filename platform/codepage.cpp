#include "platform/codepage.h"

#include <langinfo.h>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>

#include "platform/exceptions.h"

namespace rtl {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const noexcept { ucnv_close(converter); }
};

struct Converter {
    std::unique_ptr<UConverter, ConverterCloser> handle;
    bool utf8 = false;  // UTF-8 takes ICU's faster string functions instead of the converter
    // Whether each byte below 0x80 stands for the character of the same number (true of every
    // code page but a few such as EBCDIC's): ASCII text then decodes without the converter.
    bool keepsAscii = false;
};

bool decodesAsciiToItself(UConverter* converter) {
    char bytes[0x80];
    for (int i = 0; i < 0x80; ++i) bytes[i] = static_cast<char>(i);
    char16_t units[0x100];
    UErrorCode error = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    const int32_t length = ucnv_toUChars(converter, units, 0x100, bytes, 0x80, &error);
    ucnv_resetToUnicode(converter);
    if (U_FAILURE(error) || length != 0x80) return false;
    for (int i = 0; i < 0x80; ++i) {
        if (units[i] != static_cast<char16_t>(i)) return false;
    }
    return true;
}

Converter openConverter(std::string_view codePage) {
    std::string name(codePage);
    UErrorCode error = U_ZERO_ERROR;
    Converter converter;
    // An empty name would give ICU's default converter, which is not a code page choice.
    if (!name.empty()) converter.handle.reset(ucnv_open(name.c_str(), &error));
    if (!converter.handle || U_FAILURE(error)) {
        throw EConvertError(AnsiString("Unknown code page \"" + name + "\""));
    }
    ucnv_setSubstString(converter.handle.get(), u"?", 1, &error);
    const char* canonical = ucnv_getName(converter.handle.get(), &error);
    converter.utf8 = U_SUCCESS(error) && std::strcmp(canonical, "UTF-8") == 0;
    converter.keepsAscii = converter.utf8 || decodesAsciiToItself(converter.handle.get());
    return converter;
}

// Opening an ICU converter is slow, so each code page's converter is opened once per thread.
Converter& converterFor(std::string_view codePage) {
    thread_local std::map<std::string, Converter, std::less<>> cache;
    // The same code page is asked for again and again: the last one answers without a search.
    thread_local std::string lastName;
    thread_local Converter* last = nullptr;
    if (last && codePage == lastName) return *last;
    auto found = cache.find(codePage);
    if (found == cache.end()) found = cache.emplace(std::string(codePage), openConverter(codePage)).first;
    lastName = std::string(codePage);
    last = &found->second;
    return *last;
}

int32_t icuLength(std::size_t length) {
    if (length > AnsiString::kMaxLength) throw std::length_error("text too long to convert");
    return static_cast<int32_t>(length);
}

// Writable characters of the output strings the conversions fill in place.
char* writable(std::string& s) { return s.data(); }
char* writable(AnsiString& s) { return s.unique(); }
char16_t* writable(UnicodeString& s) { return s.unique(); }
char16_t* writable(WideString& s) { return s.unique(); }

// Sizes an output string that is written whole next and returns its characters: the shared
// strings skip the zero-filling that the writing would overwrite at once.
char* sizedForOverwrite(std::string& s, std::size_t length) {
    s.resize(length);
    return s.data();
}
char* sizedForOverwrite(AnsiString& s, std::size_t length) { return s.resizeForOverwrite(length); }
char16_t* sizedForOverwrite(UnicodeString& s, std::size_t length) { return s.resizeForOverwrite(length); }
char16_t* sizedForOverwrite(WideString& s, std::size_t length) {
    s.resize(length);
    return s.unique();
}

// Whether every unit of the text is below 0x80 (ASCII, the most frequent text). Whole texts
// are checked, so eight bytes are tested at a time: a unit of 0x80 or more has a bit set
// outside the bits of the ASCII units (the mask holds for either byte order of the units).
template <typename CharT>
bool isAscii(std::basic_string_view<CharT> text) noexcept {
    static_assert(sizeof(CharT) == 1 || sizeof(CharT) == 2);
    constexpr std::uint64_t kNotAscii = sizeof(CharT) == 1 ? 0x8080808080808080ull : 0xFF80FF80FF80FF80ull;
    constexpr std::size_t kPerWord = sizeof(std::uint64_t) / sizeof(CharT);
    const CharT* units = text.data();
    std::size_t i = 0;
    for (; i + 4 * kPerWord <= text.size(); i += 4 * kPerWord) {
        std::uint64_t words[4];
        std::memcpy(words, units + i, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) & kNotAscii) return false;
    }
    for (; i < text.size(); ++i) {
        if (static_cast<std::uint32_t>(units[i]) >= 0x80) return false;
    }
    return true;
}

// ASCII bytes as the UTF-16 units of the same numbers.
template <typename Utf16Out>
Utf16Out widenAscii(std::string_view bytes) {
    Utf16Out out;
    char16_t* units = sizedForOverwrite(out, bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) units[i] = static_cast<char16_t>(bytes[i]);
    return out;
}

template <typename Utf16Out>
Utf16Out decodeUtf8(std::string_view bytes) {
    if (isAscii(bytes)) return widenAscii<Utf16Out>(bytes);
    // Every UTF-8 sequence (or invalid byte) gives at most as many UTF-16 units as it has bytes.
    Utf16Out out;
    out.resize(bytes.size());
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8WithSub(writable(out), icuLength(out.size()), &length, bytes.data(), icuLength(bytes.size()),
                         0xFFFD, nullptr, &error);
    if (U_FAILURE(error)) throw EConvertError("Cannot convert UTF-8 text");
    out.resize(static_cast<std::size_t>(length));
    return out;
}

template <typename Utf16Out>
Utf16Out decodeWith(UConverter* converter, std::string_view bytes) {
    UErrorCode error = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &error);
    Utf16Out out;
    out.resize(bytes.size() + 8);
    const char* source = bytes.data();
    const char* sourceEnd = source + bytes.size();
    std::size_t written = 0;
    for (;;) {
        char16_t* base = writable(out);
        char16_t* target = base + written;
        error = U_ZERO_ERROR;
        ucnv_toUnicode(converter, &target, base + out.size(), &source, sourceEnd, nullptr, true, &error);
        written = static_cast<std::size_t>(target - base);
        if (error != U_BUFFER_OVERFLOW_ERROR) break;
        out.resize(out.size() * 2);
    }
    if (U_FAILURE(error)) throw EConvertError("Cannot convert text from its code page");
    out.resize(written);
    return out;
}

template <typename Utf16Out>
Utf16Out decode(std::string_view bytes, std::string_view codePage) {
    Converter& converter = converterFor(codePage);
    if (bytes.empty()) return Utf16Out();
    if (converter.utf8) return decodeUtf8<Utf16Out>(bytes);
    if (converter.keepsAscii && isAscii(bytes)) return widenAscii<Utf16Out>(bytes);
    return decodeWith<Utf16Out>(converter.handle.get(), bytes);
}

template <typename ByteOut>
ByteOut encodeUtf8(std::u16string_view text) {
    // A UTF-16 unit gives at most three UTF-8 bytes (a surrogate pair gives four for two units).
    ByteOut out;
    // ASCII is its own UTF-8.
    if (isAscii(text)) {
        char* bytes = sizedForOverwrite(out, text.size());
        for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<char>(text[i]);
        return out;
    }
    out.resize(text.size() * 3);
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strToUTF8WithSub(writable(out), icuLength(out.size()), &length, text.data(), icuLength(text.size()), u'?',
                       nullptr, &error);
    if (U_FAILURE(error)) throw EConvertError("Cannot convert text to UTF-8");
    out.resize(static_cast<std::size_t>(length));
    return out;
}

AnsiString encodeWith(UConverter* converter, std::u16string_view text) {
    ucnv_resetFromUnicode(converter);
    AnsiString out;
    out.resize(UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(converter)));
    const char16_t* source = text.data();
    const char16_t* sourceEnd = source + text.size();
    std::size_t written = 0;
    UErrorCode error = U_ZERO_ERROR;
    for (;;) {
        char* base = writable(out);
        char* target = base + written;
        error = U_ZERO_ERROR;
        ucnv_fromUnicode(converter, &target, base + out.size(), &source, sourceEnd, nullptr, true, &error);
        written = static_cast<std::size_t>(target - base);
        if (error != U_BUFFER_OVERFLOW_ERROR) break;
        out.resize(out.size() * 2);
    }
    if (U_FAILURE(error)) throw EConvertError("Cannot convert text to its code page");
    out.resize(written);
    return out;
}

// The escape unit of a byte that text decoded losslessly keeps as it is.
constexpr char16_t kByteEscape = 0xDC00;

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// Whether text[i] stands for a byte: U+DC00 to U+DCFF not completing a surrogate pair.
bool isByteEscape(std::u16string_view text, std::size_t i) {
    return (text[i] & 0xFF00) == kByteEscape && (i == 0 || !isHighSurrogate(text[i - 1]));
}

void appendByteEscapes(std::u16string& out, std::string_view bytes) {
    for (char b : bytes) out.push_back(static_cast<char16_t>(kByteEscape | static_cast<unsigned char>(b)));
}

// Whether the converter writes the character back as exactly `sequence`.
bool encodesBackTo(UConverter* converter, UChar32 character, std::string_view sequence) {
    char16_t units[2];
    int32_t unitCount = 0;
    U16_APPEND_UNSAFE(units, unitCount, character);
    char bytes[64];  // more than UCNV_GET_MAX_BYTES_FOR_STRING of two units in any code page
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(converter, bytes, sizeof bytes, units, unitCount, &error);
    return U_SUCCESS(error) && std::string_view(bytes, static_cast<std::size_t>(length)) == sequence;
}

// Decodes character by character, checking each one: the exact but slow path of
// DecodeBytesLosslessly, taken only for text that does not survive a whole-text round trip.
UnicodeString decodeCheckingEachCharacter(UConverter* converter, std::string_view bytes) {
    UErrorCode error = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    std::u16string out;
    out.reserve(bytes.size());
    const char* source = bytes.data();
    const char* const end = source + bytes.size();
    while (source < end) {
        const char* start = source;
        error = U_ZERO_ERROR;
        const UChar32 character = ucnv_getNextUChar(converter, &source, end, &error);
        if (source == start) ++source;  // every step consumes at least one byte
        const std::string_view sequence(start, static_cast<std::size_t>(source - start));
        if (U_SUCCESS(error) && encodesBackTo(converter, character, sequence)) {
            if (U_IS_BMP(character)) {
                out.push_back(static_cast<char16_t>(character));
            } else {
                out.push_back(U16_LEAD(character));
                out.push_back(U16_TRAIL(character));
            }
        } else {
            appendByteEscapes(out, sequence);
            ucnv_resetToUnicode(converter);
        }
    }
    return UnicodeString(std::u16string_view(out));
}

std::string localeCodePage() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset && *codeset ? std::string(codeset) : std::string("US-ASCII");
}

std::string& codePageOverride() {
    static std::string name;
    return name;
}

}  // namespace

const std::string& AnsiCodePage() {
    static const std::string fromLocale = localeCodePage();
    const std::string& override = codePageOverride();
    return override.empty() ? fromLocale : override;
}

void SetAnsiCodePage(std::string_view codePage) {
    if (!codePage.empty()) converterFor(codePage);  // rejects unknown names before they are used
    codePageOverride() = std::string(codePage);
}

bool IsUtf8CodePage(std::string_view codePage) { return converterFor(codePage).utf8; }

bool AnsiCodePageKeepsAscii() { return converterFor(AnsiCodePage()).keepsAscii; }

UnicodeString DecodeBytes(std::string_view bytes, std::string_view codePage) {
    return decode<UnicodeString>(bytes, codePage);
}

AnsiString EncodeChars(std::u16string_view text, std::string_view codePage) {
    Converter& converter = converterFor(codePage);
    if (text.empty()) return AnsiString();
    return converter.utf8 ? encodeUtf8<AnsiString>(text) : encodeWith(converter.handle.get(), text);
}

bool IsValidInCodePage(std::string_view bytes, std::string_view codePage) {
    Converter& found = converterFor(codePage);
    // ASCII, the most frequent text, is valid wherever each byte below 0x80 is its character.
    if (bytes.empty() || (found.keepsAscii && isAscii(bytes))) return true;
    UConverter* converter = found.handle.get();
    UErrorCode error = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    // The decoded text is not needed: decode through a small scratch buffer.
    char16_t scratch[1024];
    const char* source = bytes.data();
    const char* sourceEnd = source + bytes.size();
    do {
        char16_t* target = scratch;
        error = U_ZERO_ERROR;
        ucnv_toUnicode(converter, &target, scratch + std::size(scratch), &source, sourceEnd, nullptr, true, &error);
    } while (error == U_BUFFER_OVERFLOW_ERROR);
    return U_SUCCESS(error);
}

UnicodeString DecodeBytesLosslessly(std::string_view bytes, std::string_view codePage) {
    // Nearly all text survives a round trip through the converter as a whole: that is checked
    // first, and only text that does not is decoded character by character.
    // ASCII in UTF-8 decodes to the same numbers and encodes back to the same bytes.
    if (converterFor(codePage).utf8 && isAscii(bytes)) return widenAscii<UnicodeString>(bytes);
    UnicodeString text = DecodeBytes(bytes, codePage);
    if (EncodeChars(text.view(), codePage).view() == bytes) return text;
    return decodeCheckingEachCharacter(converterFor(codePage).handle.get(), bytes);
}

AnsiString EncodeCharsLosslessly(std::u16string_view text, std::string_view codePage) {
    AnsiString bytes;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isByteEscape(text, i)) continue;
        bytes += EncodeChars(text.substr(start, i - start), codePage);
        bytes += static_cast<char>(text[i] & 0xFF);
        start = i + 1;
    }
    if (start == 0) return EncodeChars(text, codePage);
    bytes += EncodeChars(text.substr(start), codePage);
    return bytes;
}

UnicodeString AnsiToUnicode(std::string_view ansi) { return decode<UnicodeString>(ansi, AnsiCodePage()); }

AnsiString UnicodeToAnsi(std::u16string_view text) { return EncodeChars(text, AnsiCodePage()); }

WideString AnsiToWide(std::string_view ansi) { return decode<WideString>(ansi, AnsiCodePage()); }

UnicodeString Utf8ToUtf16(std::string_view utf8) {
    return utf8.empty() ? UnicodeString() : decodeUtf8<UnicodeString>(utf8);
}

std::string Utf16ToUtf8(std::u16string_view text) {
    return text.empty() ? std::string() : encodeUtf8<std::string>(text);
}

}  // namespace rtl
