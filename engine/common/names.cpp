/*
 * Makes upper-cased copies of names and upper-cases names in place, changing only a..z through
 * UpperNameChar.
 */
#include "engine/common/names.h"

#include <algorithm>

namespace ps {

namespace {

bool IsLowerLetter(char c) noexcept { return c >= 'a' && c <= 'z'; }

void UpperNameChars(char* chars, std::size_t length) noexcept {
    std::transform(chars, chars + length, chars, UpperNameChar);
}

}  // namespace

rtl::AnsiString UpperName(std::string_view name) {
    rtl::AnsiString result(name);
    UpperNameChars(result.unique(), result.size());
    return result;
}

void UpperNameInPlace(rtl::AnsiString& name) {
    std::string_view view = name.view();
    // Returning before unique() leaves a possibly shared buffer as it is; for example "ABC_1" has
    // no a..z and is returned untouched.
    if (std::none_of(view.begin(), view.end(), IsLowerLetter)) return;
    UpperNameChars(name.unique(), name.size());
}

}  // namespace ps
