// The 16-bit string (UTF-16 code units) of the tool's own layers and of tcUnicodeString
// values: one pointer wide, reference counted and copied on write, zero-terminated; the empty
// string is a null pointer. The storage rules live in SharedString.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/shared_string.h"

namespace rtl {

class UnicodeString : public SharedString<char16_t, UnicodeString> {
public:
    using SharedString::SharedString;
    UnicodeString() noexcept = default;
};

static_assert(sizeof(UnicodeString) == sizeof(void*), "a UnicodeString is one pointer wide");

// Writes the text as UTF-8 (for diagnostics and test output).
std::ostream& operator<<(std::ostream& out, const UnicodeString& s);

}  // namespace rtl
