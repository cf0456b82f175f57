#include "tools/script_file.h"

#include <fstream>
#include <utility>

#include "platform/codepage.h"
#include "platform/file_replace.h"
#include "platform/text_file.h"

namespace tav {

rtl::AnsiString ReadComponentScriptText(const std::string& path) {
    return rtl::AnsiTextOfLines(rtl::ReadFileBytes(path));
}

rtl::AnsiString ReadScriptText(const std::string& path) {
    const rtl::UnicodeString script = rtl::ReadWholeTextFile(path).text;
    rtl::UnicodeString text = rtl::JoinedLines(script.view());
    // A text with lines (any text that is not empty) gets a break after its last line too.
    if (!script.empty()) text += rtl::kCrLf;
    return rtl::UnicodeToAnsi(text.view());
}

// A regular file is replaced safely, so a failed or interrupted write never leaves half an image
// behind; a device or pipe (such as /dev/stdout) is written in place.
bool WriteBytes(const std::string& path, std::string_view bytes) {
    if (rtl::IsReplaceableFile(path)) {
        try {
            rtl::ReplaceFileSafely(path, bytes);
            return true;
        } catch (const rtl::EFileReplaceError&) {
            return false;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace tav
