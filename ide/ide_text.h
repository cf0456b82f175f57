// Text crossing between the windows (QString) and the tool's own layers (UTF-16 UnicodeString,
// 8-bit AnsiString in the system ANSI code page).
#pragma once

#include <QString>

#include "platform/ansi_string.h"
#include "platform/codepage.h"
#include "platform/unicode_string.h"

namespace tav::ide {

inline QString ToQString(const rtl::UnicodeString& text) {
    return QString::fromUtf16(text.c_str(), static_cast<qsizetype>(text.size()));
}

inline rtl::UnicodeString ToUnicode(const QString& text) {
    return rtl::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

// Engine texts (messages, watch texts) are in the system ANSI code page.
inline QString AnsiToQString(const rtl::AnsiString& text) { return ToQString(rtl::AnsiToUnicode(text.view())); }

inline rtl::AnsiString QStringToAnsi(const QString& text) { return rtl::UnicodeToAnsi(ToUnicode(text).view()); }

}  // namespace tav::ide
