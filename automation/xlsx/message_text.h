// Messages of the server: built as UTF-8 (file, sheet and cell names are UTF-8 here) and
// raised as EOleError in the platform's 8-bit code page.
#pragma once

#include <string>

#include "platform/ansi_string.h"

namespace rtl::xlsx {

AnsiString MessageText(const std::string& utf8);
[[noreturn]] void RaiseOleError(const std::string& utf8);

}  // namespace rtl::xlsx
