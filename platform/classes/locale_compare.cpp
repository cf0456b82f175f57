// The ICU collators behind the locale-aware comparisons. Texts the collator finds equal but
// that differ (ICU ignores some characters, such as control characters) are ordered by their
// code units (case-folded for the case-insensitive form), so "equal" always means the same
// text up to letter case and sorting stays deterministic.
#include "platform/classes/locale_compare.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace rtl {

namespace {

// The language part of a POSIX locale name ("hr_HR.UTF-8@euro" -> "hr_HR"); "C" and "POSIX"
// stand for ICU's root collation.
std::string collationLocaleName(std::string_view posixName) {
    std::string name(posixName.substr(0, posixName.find_first_of(".@")));
    if (name == "C" || name == "POSIX") return "";
    return name;
}

std::string userCollationLocale() {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return collationLocaleName(value);
    }
    return "";
}

struct CollatorCloser {
    void operator()(UCollator* c) const noexcept { ucol_close(c); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

CollatorPtr openCollator(const std::string& locale, UCollationStrength strength) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(locale.c_str(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
        if (U_FAILURE(status)) return nullptr;
    }
    ucol_setStrength(collator, strength);
    return CollatorPtr(collator);
}

struct Collators {
    CollatorPtr ignoreCase;
    CollatorPtr withCase;
    explicit Collators(const std::string& locale)
        : ignoreCase(openCollator(locale, UCOL_SECONDARY)), withCase(openCollator(locale, UCOL_TERTIARY)) {}
};

std::unique_ptr<Collators>& collators() {
    static std::unique_ptr<Collators> current = std::make_unique<Collators>(userCollationLocale());
    return current;
}

const UChar* chars(std::u16string_view s) noexcept { return reinterpret_cast<const UChar*>(s.data()); }
std::int32_t length(std::u16string_view s) noexcept { return static_cast<std::int32_t>(s.size()); }

int sign(int value) noexcept { return (value > 0) - (value < 0); }

int codeUnitOrder(std::u16string_view a, std::u16string_view b) noexcept {
    const auto order = a.compare(b);
    return sign(order);
}

int collate(const UCollator* collator, std::u16string_view a, std::u16string_view b) {
    if (!collator) return 0;
    switch (ucol_strcoll(collator, chars(a), length(a), chars(b), length(b))) {
        case UCOL_LESS: return -1;
        case UCOL_GREATER: return 1;
        default: return 0;
    }
}

}  // namespace

int AnsiCompareText(std::u16string_view a, std::u16string_view b) {
    if (a == b) return 0;
    if (const int order = collate(collators()->ignoreCase.get(), a, b)) return order;
    UErrorCode status = U_ZERO_ERROR;
    const int folded = u_strCaseCompare(chars(a), length(a), chars(b), length(b), U_FOLD_CASE_DEFAULT, &status);
    return U_FAILURE(status) ? codeUnitOrder(a, b) : sign(folded);
}

int AnsiCompareStr(std::u16string_view a, std::u16string_view b) {
    if (a == b) return 0;
    if (const int order = collate(collators()->withCase.get(), a, b)) return order;
    return codeUnitOrder(a, b);
}

void SetCollationLocale(std::string_view locale) {
    collators() = std::make_unique<Collators>(locale.empty() ? userCollationLocale() : collationLocaleName(locale));
}

}  // namespace rtl
