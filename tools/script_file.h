// Reading a script file the way the tools do: its text (byte-order mark honoured, otherwise the
// system code page or, for bytes not valid there, the fallback code page) as the 8-bit text the
// compiler reads, with the lines joined by CR LF as the script component joins its lines or,
// for the tools that compile without a script component, with CR LF after every line.
#pragma once

#include <string>
#include <string_view>

#include "platform/ansi_string.h"

namespace tav {

// Both raise rtl::Exception (a file error) when the file cannot be read.
// The text a script component compiles when its Script lines are the lines of the file
// (TPSScript::CompileText): the lines joined by CR LF, none after the last.
rtl::AnsiString ReadComponentScriptText(const std::string& path);
// The lines, each followed by CR LF.
rtl::AnsiString ReadScriptText(const std::string& path);

// Writes bytes to a file, replacing it (an image or debug data); false when that fails.
bool WriteBytes(const std::string& path, std::string_view bytes);

}  // namespace tav
