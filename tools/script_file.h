// Reading a script file the way the tool does: the file's lines (byte-order mark honoured,
// otherwise the system code page), joined with CR LF and converted to the 8-bit text the
// compiler reads.
#pragma once

#include <string>

#include "platform/ansi_string.h"

namespace tav {

// Raises rtl::Exception (a file error) when the file cannot be read.
rtl::AnsiString ReadScriptText(const std::string& path);

}  // namespace tav
