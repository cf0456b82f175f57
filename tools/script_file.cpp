#include "tools/script_file.h"

#include "platform/codepage.h"
#include "platform/text_file.h"

namespace tav {

rtl::AnsiString ReadScriptText(const std::string& path) {
    rtl::TextFileContent file = rtl::ReadTextFile(path);
    std::u16string joined;
    for (const auto& line : file.lines) {
        joined.append(line.view());
        joined.append(u"\r\n");
    }
    return rtl::UnicodeToAnsi(joined);
}

}  // namespace tav
