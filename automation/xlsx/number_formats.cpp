// Number format kinds (see number_formats.h).
#include "automation/xlsx/number_formats.h"

namespace rtl::xlsx {

// Built-in numbers are classed by fixed ranges: the date and time ranges include kShortDateFormat,
// kTimeFormat and kDateTimeFormat, 49 alone is text, and every other number, custom ones included,
// is a Number.
NumberFormatKind BuiltInFormatKind(std::int32_t id) noexcept {
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return NumberFormatKind::DateTime;
    if (id == 49) return NumberFormatKind::Text;
    return NumberFormatKind::Number;
}

// Only the first section decides: the scan returns DateTime at the first d, m, y, h or s outside
// quotes, escapes and brackets, and stops at the first ';', so "0.00;[Red]-0.00" is a Number and
// "yyyy-mm-dd" is DateTime at its first 'y'.
NumberFormatKind FormatCodeKind(std::string_view code) noexcept {
    bool sawText = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        switch (c) {
            case '"': {  // quoted text
                const std::size_t close = code.find('"', i + 1);
                // An unclosed quote ends the reading and the code counts as a number.
                if (close == std::string_view::npos) return NumberFormatKind::Number;
                i = close;
                break;
            }
            case '\\':  // an escaped character
            case '_':   // a blank as wide as the next character
            case '*':   // the next character repeated
                // The following character is skipped, so "\d" or "_)" never counts as a date
                // letter.
                ++i;
                break;
            case '[': {  // a colour, a condition, a locale, or an elapsed time ([h], [mm], [ss])
                const std::size_t close = code.find(']', i + 1);
                if (close == std::string_view::npos) return NumberFormatKind::Number;
                const std::string_view inside = code.substr(i + 1, close - i - 1);
                if (!inside.empty()) {
                    // OR-ing 0x20 lowercases ASCII letters; the bracket is an elapsed time only
                    // when every character is the same h, m or s, so "[hh]" qualifies and "[Red]"
                    // does not.
                    const char first = static_cast<char>(inside[0] | 0x20);
                    bool elapsed = first == 'h' || first == 'm' || first == 's';
                    for (char k : inside) elapsed = elapsed && ((k | 0x20) == first);
                    if (elapsed) return NumberFormatKind::DateTime;
                }
                i = close;
                break;
            }
            case '@': sawText = true; break;
            default: {
                const char lower = static_cast<char>(c | 0x20);
                if (lower == 'd' || lower == 'm' || lower == 'y' || lower == 'h' || lower == 's')
                    return NumberFormatKind::DateTime;
                if (c == ';') return sawText ? NumberFormatKind::Text : NumberFormatKind::Number;
            }
        }
    }
    return sawText ? NumberFormatKind::Text : NumberFormatKind::Number;
}

}  // namespace rtl::xlsx
