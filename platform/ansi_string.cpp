/*
 * Instantiates SharedString once for AnsiString and streams an AnsiString's characters.
 */
#include "platform/ansi_string.h"

#include <ostream>

namespace rtl {

template class SharedString<char, AnsiString>;

std::ostream& operator<<(std::ostream& out, const AnsiString& s) { return out << s.view(); }

}  // namespace rtl
