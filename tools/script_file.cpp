#include "tools/script_file.h"

#include <fstream>
#include <utility>

#include "platform/codepage.h"
#include "platform/file_replace.h"
#include "platform/text_file.h"

namespace tav {

ScriptSource ReadScript(const std::string& path) {
    ScriptSource source;
    rtl::TextFileContent content = rtl::ReadTextFile(path);
    source.lines = std::move(content.lines);
    source.format = std::move(content.format);
    return source;
}

rtl::AnsiString ReadScriptText(const std::string& path) {
    std::u16string joined;
    for (const auto& line : ReadScript(path).lines) {
        joined.append(line.view());
        joined.append(u"\r\n");
    }
    return rtl::UnicodeToAnsi(joined);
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
