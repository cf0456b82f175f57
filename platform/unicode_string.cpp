/*
 * Instantiates the shared UTF-16 string storage once and prints such strings as UTF-8.
 */
#include "platform/unicode_string.h"

#include <ostream>

#include "platform/codepage.h"

namespace rtl {

template class SharedString<char16_t, UnicodeString>;

std::ostream& operator<<(std::ostream& out, const UnicodeString& s) { return out << Utf16ToUtf8(s.view()); }

}  // namespace rtl
