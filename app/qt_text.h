// Texts between the windows (QString) and the tool's own layers (rtl::UnicodeString): both are
// UTF-16, so the conversions copy code units unchanged.
#pragma once

#include <QString>

#include <string_view>

#include "platform/unicode_string.h"

namespace tav {

inline rtl::UnicodeString ToUnicodeString(const QString& text) {
    return rtl::UnicodeString(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

inline QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

}  // namespace tav
