#include "platform/fallback_codepage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace rtl {

namespace {

constexpr int kWesternCodePage = 1252;

// The parts of a locale name language[_territory][.codeset][@modifier].
struct LocaleParts {
    std::string language;  // lower case
    std::string territory;
    std::string_view modifier;
};

LocaleParts splitLocaleName(std::string_view name) {
    LocaleParts parts;
    const std::size_t at = name.find('@');
    if (at != std::string_view::npos) {
        parts.modifier = name.substr(at + 1);
        name = name.substr(0, at);
    }
    name = name.substr(0, name.find('.'));
    const std::size_t underscore = name.find('_');
    if (underscore != std::string_view::npos) parts.territory = std::string(name.substr(underscore + 1));
    for (char c : name.substr(0, underscore)) {
        parts.language += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return parts;
}

// The code page Windows gives each language. A rule with a territory or a modifier applies to
// that variant only and comes before the language's general rule; the first match wins.
struct LanguageRule {
    std::string_view language;
    std::string_view territory;  // empty: any
    std::string_view modifier;   // empty: any
    int codePage;
};
constexpr LanguageRule kLanguageRules[] = {
    // Central European (Latin 2)
    {"cs", "", "", 1250}, {"hr", "", "", 1250}, {"hu", "", "", 1250}, {"pl", "", "", 1250},
    {"ro", "", "", 1250}, {"sk", "", "", 1250}, {"sl", "", "", 1250}, {"bs", "", "", 1250},
    {"sq", "", "", 1250}, {"sr", "", "latin", 1250},
    // Cyrillic (Serbian without the Latin modifier is written in Cyrillic)
    {"ru", "", "", 1251}, {"bg", "", "", 1251}, {"uk", "", "", 1251}, {"sr", "", "", 1251},
    {"mk", "", "", 1251}, {"be", "", "", 1251}, {"kk", "", "", 1251}, {"ky", "", "", 1251},
    {"mn", "", "", 1251}, {"tt", "", "", 1251}, {"uz", "", "cyrillic", 1251},
    // Greek, Turkish, Hebrew, Arabic, Baltic, Vietnamese, Thai
    {"el", "", "", 1253},
    {"tr", "", "", 1254}, {"az", "", "", 1254}, {"uz", "", "", 1254},
    {"he", "", "", 1255}, {"iw", "", "", 1255},
    {"ar", "", "", 1256}, {"fa", "", "", 1256}, {"ur", "", "", 1256},
    {"lt", "", "", 1257}, {"lv", "", "", 1257}, {"et", "", "", 1257},
    {"vi", "", "", 1258},
    {"th", "", "", 874},
    // East Asian double-byte code pages (Chinese: traditional where it is written so)
    {"ja", "", "", 932},
    {"zh", "TW", "", 950}, {"zh", "HK", "", 950}, {"zh", "MO", "", 950}, {"zh", "", "", 936},
    {"ko", "", "", 949},
};

bool ruleMatches(const LanguageRule& rule, const LocaleParts& parts) {
    return rule.language == parts.language && (rule.territory.empty() || rule.territory == parts.territory) &&
           (rule.modifier.empty() || rule.modifier == parts.modifier);
}

bool isDecimalNumber(std::string_view text) {
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string converterNameOf(int windowsCodePage) { return "windows-" + std::to_string(windowsCodePage); }

std::string fallbackFromEnvironment() {
    const char* named = std::getenv(kCodePageVariable);
    if (!named || !*named) return converterNameOf(WindowsCodePageOfLocale(CharacterLocaleName()));
    try {
        return CodePageOfNumber(named);
    } catch (const EConvertError& e) {
        // Says where the name comes from: the error may surface far from here, reading a file.
        throw EConvertError(AnsiString(std::string(kCodePageVariable) + ": " + e.Message().str()));
    }
}

std::string& fallbackOverride() {
    static std::string name;
    return name;
}

}  // namespace

int WindowsCodePageOfLocale(std::string_view localeName) {
    const LocaleParts parts = splitLocaleName(localeName);
    for (const LanguageRule& rule : kLanguageRules) {
        if (ruleMatches(rule, parts)) return rule.codePage;
    }
    return kWesternCodePage;
}

std::string CharacterLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    return "C";
}

std::string CodePageOfNumber(std::string_view number) {
    if (isDecimalNumber(number)) {
        std::string name = converterNameOf(std::stoi(std::string(number)));
        try {
            IsUtf8CodePage(name);  // opens the converter: fails when there is none
            return name;
        } catch (const EConvertError&) {
            // reported below with the text the user gave
        }
    }
    throw EConvertError(AnsiString("Unknown code page \"" + std::string(number) + "\""));
}

const std::string& FallbackCodePage() {
    const std::string& chosen = fallbackOverride();
    if (!chosen.empty()) return chosen;
    // A failed initialisation (an unknown code page in the environment) is tried again, and
    // fails again, on the next use.
    static const std::string fromEnvironment = fallbackFromEnvironment();
    return fromEnvironment;
}

void SetFallbackCodePage(std::string_view codePage) {
    if (!codePage.empty()) IsUtf8CodePage(codePage);  // rejects unknown names before they are used
    fallbackOverride() = std::string(codePage);
}

}  // namespace rtl
