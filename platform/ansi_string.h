// The 8-bit string of scripts and of the engine: one pointer wide, reference counted and
// copied on write, zero-terminated; the empty string is a null pointer, so a zero-filled
// value cell is a valid empty string. The storage rules live in SharedString.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/shared_string.h"

namespace rtl {

class AnsiString : public SharedString<char, AnsiString> {
public:
    using SharedString::SharedString;
    AnsiString() noexcept = default;
};

static_assert(sizeof(AnsiString) == sizeof(void*), "an AnsiString is one pointer wide");

std::ostream& operator<<(std::ostream& out, const AnsiString& s);

}  // namespace rtl
