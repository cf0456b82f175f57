/*
 * Provides locale-aware upper and lower case for the three string kinds, using ICU's u_strToUpper
 * and u_strToLower. UTF-16 strings go straight to mapCase. 8-bit text goes through AnsiToUnicode
 * first and UnicodeToAnsi afterwards. The locale comes either from the caller's name, cut to its
 * language part, or from environment variables read once and cached for the process.
 */
#include "platform/string_utils.h"

#include <unicode/ustring.h>

#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace rtl {

namespace {

// The language part of a POSIX locale name ("tr_TR.UTF-8@euro" -> "tr_TR"), which ICU takes
// as a locale name; "C" and "POSIX" are ICU's root locale.
std::string icuLocaleName(const char* posixName) {
    std::string name = posixName ? posixName : "";
    // With no '.' or '@', find_first_of gives npos and the whole name is kept. For example,
    // "de_DE@euro" becomes "de_DE".
    name = name.substr(0, name.find_first_of(".@"));
    return name == "C" || name == "POSIX" ? std::string() : name;
}

// The user's locale for letter case: the first of LC_ALL, LC_CTYPE and LANG that is set.
const std::string& userCaseLocale() {
    // Computed on the first call only, so later changes to the environment are not seen. The first
    // non-empty variable decides, even when it names C or POSIX. The result is empty when none of
    // the variables is set.
    static const std::string locale = [] {
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* value = std::getenv(variable);
            if (value && *value) return icuLocaleName(value);
        }
        return std::string();
    }();
    return locale;
}

using CaseMapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

std::u16string mapCase(std::u16string_view text, CaseMapper mapper, const char* locale) {
    if (text.empty()) return {};
    std::string name = locale ? icuLocaleName(locale) : userCaseLocale();
    // The first buffer is the input's length. Full case mapping can grow the text, as "ß" does
    // into "SS", and ICU then reports the size it needs.
    std::u16string out(text.size(), u'\0');
    auto length = static_cast<int32_t>(text.size());
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        auto capacity = static_cast<int32_t>(out.size());
        int32_t needed = mapper(out.data(), capacity, text.data(), length, name.c_str(), &status);
        // On overflow, needed holds the full result length. The buffer is resized to it and the
        // mapping is rerun with a fresh status.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(needed), u'\0');
            continue;
        }
        if (U_FAILURE(status)) throw EConvertError(AnsiString("Case mapping failed: ") + u_errorName(status));
        // Cuts the buffer to the length ICU actually wrote, which can be shorter than the input.
        out.resize(static_cast<std::size_t>(needed));
        return out;
    }
}

AnsiString mapAnsi(const AnsiString& text, CaseMapper mapper, const char* locale) {
    return UnicodeToAnsi(mapCase(AnsiToUnicode(text.view()).view(), mapper, locale));
}

}  // namespace

AnsiString AnsiUpperCase(const AnsiString& text, const char* locale) { return mapAnsi(text, u_strToUpper, locale); }
AnsiString AnsiLowerCase(const AnsiString& text, const char* locale) { return mapAnsi(text, u_strToLower, locale); }
UnicodeString AnsiUpperCase(const UnicodeString& text, const char* locale) {
    return UnicodeString(mapCase(text.view(), u_strToUpper, locale));
}
UnicodeString AnsiLowerCase(const UnicodeString& text, const char* locale) {
    return UnicodeString(mapCase(text.view(), u_strToLower, locale));
}
WideString AnsiUpperCase(const WideString& text, const char* locale) {
    return WideString(mapCase(text.view(), u_strToUpper, locale));
}
WideString AnsiLowerCase(const WideString& text, const char* locale) {
    return WideString(mapCase(text.view(), u_strToLower, locale));
}

}  // namespace rtl
