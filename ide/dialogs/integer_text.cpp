/*
 * Converts a QString's UTF-16 units directly into a view for the platform's integer conversion.
 */
#include "ide/dialogs/integer_text.h"

#include <string_view>

#include "platform/number_conversion.h"

namespace tav::ide {

int TextToInteger(const QString& text) {
    return rtl::StrToInt(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

}  // namespace tav::ide
