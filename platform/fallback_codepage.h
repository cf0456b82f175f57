// The code page that a text file without a byte-order mark is read in when its bytes are not
// valid in the system ANSI code page: on a UTF-8 locale, a file written on Windows. It is the
// legacy code page that Windows gives the user's language (Croatian 1250, Russian 1251, ...,
// 1252 for Western languages, languages without one of their own and the C locale), unless the
// user names another one: the environment variable TAVRIN_CODEPAGE or a tool's option.
//
// Code pages are chosen by their Windows numbers ("1250") and used by their converter names
// ("windows-1250"), the names the conversions of codepage.h take.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

// The environment variable that names the fallback code page by number.
inline constexpr const char* kCodePageVariable = "TAVRIN_CODEPAGE";

// The Windows code page of a locale name's language ("hr_HR.UTF-8" gives 1250, "ru_RU" 1251,
// "sr_RS@latin" 1250, "zh_TW.UTF-8" 950, "C" 1252); 1252 for a language without its own.
int WindowsCodePageOfLocale(std::string_view localeName);

// The name of the locale that decides character handling, as the C library chooses it: the
// first non-empty one of LC_ALL, LC_CTYPE and LANG, otherwise "C".
std::string CharacterLocaleName();

// The converter name of a Windows code page number given as text ("1250" gives "windows-1250").
// Raises EConvertError "Unknown code page "<text>"" for text that is not such a number or a
// number no converter exists for.
std::string CodePageOfNumber(std::string_view number);

// The converter name of the fallback code page: the one set by SetFallbackCodePage, otherwise
// the one TAVRIN_CODEPAGE names, otherwise the one of the language of CharacterLocaleName().
// The environment is read on first use; an unknown code page in TAVRIN_CODEPAGE raises
// EConvertError "TAVRIN_CODEPAGE: Unknown code page "<text>"" each time the fallback is asked for.
const std::string& FallbackCodePage();

// Sets the fallback code page by converter name (for tools and tests); an unknown name raises
// EConvertError and changes nothing. An empty name goes back to the environment's choice.
void SetFallbackCodePage(std::string_view codePage);

}  // namespace rtl
