// Locale-aware comparison of texts (ICU collation in the user's locale, from LC_ALL,
// LC_COLLATE or LANG): the order in which the platform sorts string lists and compares names
// without regard to letter case. Results are negative, zero or positive.
#pragma once

#include <string_view>

namespace rtl {

// Letter case ignored ("a" equals "A"); accents and other marks still count.
int AnsiCompareText(std::u16string_view a, std::u16string_view b);
// Letter case significant (lower case before upper case of the same letter).
int AnsiCompareStr(std::u16string_view a, std::u16string_view b);
inline bool AnsiSameText(std::u16string_view a, std::u16string_view b) { return AnsiCompareText(a, b) == 0; }

// Replaces the user's locale for the comparisons (an ICU or POSIX locale name such as "hr_HR";
// empty: back to the user's locale). For tests and for a locale chosen by the program.
void SetCollationLocale(std::string_view locale);

}  // namespace rtl
