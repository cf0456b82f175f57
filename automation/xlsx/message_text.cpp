// Server messages in the platform's code page (see message_text.h).
#include "automation/xlsx/message_text.h"

#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace rtl::xlsx {

AnsiString MessageText(const std::string& utf8) { return UnicodeToAnsi(Utf8ToUtf16(utf8).view()); }

void RaiseOleError(const std::string& utf8) { throw EOleError(MessageText(utf8)); }

}  // namespace rtl::xlsx
