// Reading a script file the way the tool does: the file's lines (byte-order mark honoured,
// otherwise the system code page or, for bytes not valid there, the fallback code page), and
// for the tools that compile without a script component, those lines joined with CR LF and
// converted to the 8-bit text the compiler reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ansi_string.h"
#include "platform/text_file.h"
#include "platform/unicode_string.h"

namespace tav {

struct ScriptSource {
    std::vector<rtl::UnicodeString> lines;  // as read
    rtl::TextFormat format;                 // the encoding read, for writing the lines back
};

// Both raise rtl::Exception (a file error) when the file cannot be read.
ScriptSource ReadScript(const std::string& path);
rtl::AnsiString ReadScriptText(const std::string& path);

// Writes bytes to a file, replacing it (an image or debug data); false when that fails.
bool WriteBytes(const std::string& path, std::string_view bytes);

}  // namespace tav
