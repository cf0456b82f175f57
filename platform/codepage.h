// Code pages: the system ANSI code page (the code page of the user's LC_CTYPE locale, "UTF-8"
// on a UTF-8 locale) and conversions between 8-bit text in a code page and UTF-16 text.
//
// Encoding replaces characters that the code page lacks by '?'. Decoding replaces byte
// sequences that are not valid in the code page by a substitution character (U+FFFD for
// UTF-8); IsValidInCodePage tells in advance whether that would happen. Code pages are named
// as ICU names its converters ("UTF-8", "windows-1252", "ISO-8859-2", ...); an unknown name
// raises EConvertError.
#pragma once

#include <string>
#include <string_view>

#include "platform/ansi_string.h"
#include "platform/unicode_string.h"
#include "platform/wide_string.h"

namespace rtl {

// The name of the system ANSI code page. The locale is read once, on first use
// (setlocale(LC_CTYPE, "") and nl_langinfo(CODESET)), unless an override is set.
const std::string& AnsiCodePage();
// Overrides the system ANSI code page (for tests and tools); an empty name removes the
// override and goes back to the locale's code page.
void SetAnsiCodePage(std::string_view codePage);
bool IsUtf8CodePage(std::string_view codePage);
// Whether the system ANSI code page gives each byte below 0x80 the character of that number
// (so that an ASCII character needs no conversion).
bool AnsiCodePageKeepsAscii();

// Conversions in a named code page.
UnicodeString DecodeBytes(std::string_view bytes, std::string_view codePage);
AnsiString EncodeChars(std::u16string_view text, std::string_view codePage);
// True when every byte sequence of `bytes` is a valid character of the code page.
bool IsValidInCodePage(std::string_view bytes, std::string_view codePage);

// Conversions that keep every byte, for text that is written back where it came from. A byte
// sequence that is not valid in the code page, or whose character the code page would encode
// as other bytes (a code page that maps two byte sequences to one character), decodes to one
// escape unit per byte: U+DC00 plus the byte, an unpaired low surrogate that no valid text
// holds. Encoding turns every such unit (one not preceded by a high surrogate) back into its
// byte, so unchanged text gives the bytes it was read from.
UnicodeString DecodeBytesLosslessly(std::string_view bytes, std::string_view codePage);
AnsiString EncodeCharsLosslessly(std::u16string_view text, std::string_view codePage);

// Conversions in the system ANSI code page.
UnicodeString AnsiToUnicode(std::string_view ansi);
AnsiString UnicodeToAnsi(std::u16string_view text);
WideString AnsiToWide(std::string_view ansi);
inline AnsiString WideToAnsi(const WideString& text) { return UnicodeToAnsi(text.view()); }

// UTF-8 and UTF-16 (unpaired surrogates become '?' in UTF-8, invalid UTF-8 becomes U+FFFD).
UnicodeString Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace rtl
