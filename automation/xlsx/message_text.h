// Messages of the server: built as UTF-8 (file, sheet and cell names are UTF-8 here) and
// raised as EOleError in the platform's 8-bit code page.
#pragma once

#include <string>

#include "platform/ansi_string.h"

namespace rtl::xlsx {

// What the spreadsheet says when a locked cell of a protected sheet is written.
inline constexpr const char* kProtectedCellMessage =
    "The cell or chart you're trying to change is on a protected sheet. To make a change, unprotect the sheet. "
    "You might be requested to enter a password.";

AnsiString MessageText(const std::string& utf8);
[[noreturn]] void RaiseOleError(const std::string& utf8);

}  // namespace rtl::xlsx
