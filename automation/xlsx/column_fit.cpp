// Displayed texts and their estimated widths (see column_fit.h).
#include "automation/xlsx/column_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/float_text.h"

namespace rtl::xlsx {

namespace {

// The widest column the spreadsheet allows, in characters.
constexpr double kMaxColumnWidth = 255;
// Pixels of margin a cell keeps around its text.
constexpr double kCellPadding = 5;

// The first section of a format code with what a picture cannot hold taken out: colours,
// conditions and locales in brackets (elapsed hours "[h]" keep their letter), repeated fill
// characters, and spaces the width of a character; an escaped character becomes quoted text.
std::string PlainPicture(std::string_view code) {
    std::string out;
    bool quoted = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') quoted = !quoted;
        if (quoted || c == '"') {
            out.push_back(c);
            continue;
        }
        if (c == ';') break;
        if (c == '[') {
            const std::size_t end = code.find(']', i);
            const std::string_view inside = code.substr(i + 1, end == std::string_view::npos ? 0 : end - i - 1);
            if (!inside.empty() && std::string_view("hHmMsS").find(inside[0]) != std::string_view::npos) out.append(inside);
            if (end == std::string_view::npos) break;
            i = end;
        } else if ((c == '\\' || c == '_' || c == '*') && i + 1 < code.size()) {
            if (c == '\\') out += "\"" + std::string(1, code[i + 1]) + "\"";
            if (c == '_') out.push_back(' ');
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string GeneralNumber(double value) {
    if (value == 0) return "0";
    char buffer[40];
    for (int precision = 11; precision >= 1; --precision) {
        std::snprintf(buffer, sizeof buffer, "%.*G", precision, value);
        if (std::string_view(buffer).size() <= 11) return buffer;
    }
    return buffer;
}

// How wide a character is, in widths of a digit.
double CharacterWidth(char32_t c) {
    if (c >= '0' && c <= '9') return 1.0;
    if (c == ' ') return 0.45;
    if (std::u32string_view(U"iljI.,:;'!|`").find(c) != std::u32string_view::npos) return 0.4;
    if (std::u32string_view(U"frt()[]{}/\\-\"").find(c) != std::u32string_view::npos) return 0.6;
    if (std::u32string_view(U"mwMW@%").find(c) != std::u32string_view::npos) return 1.5;
    if (c >= 'A' && c <= 'Z') return 1.15;
    if (c >= 'a' && c <= 'z') return 0.95;
    if (c < 0x80) return 0.8;
    if (c >= 0x2E80) return 2.0;  // ideographs and other full-width characters
    return 1.0;
}

}  // namespace

std::string DisplayedNumber(double value, std::string_view formatCode, bool dateCode) {
    if (formatCode.empty() || formatCode == "General" || formatCode == "@") return GeneralNumber(value);
    std::string picture = PlainPicture(formatCode);
    if (dateCode) return Utf16ToUtf8(FormatDateTime(Utf8ToUtf16(picture).view(), value).view());
    // A percent sign shows the value a hundred times over.
    bool quoted = false;
    for (char c : picture) {
        if (c == '"') quoted = !quoted;
        if (c == '%' && !quoted) {
            value *= 100;
            break;
        }
    }
    if (picture.find_first_of("0#") == std::string::npos) return GeneralNumber(value);
    return Utf16ToUtf8(FormatFloat(Utf8ToUtf16(picture).view(), value).view());
}

FontMetrics MetricsOf(std::string_view fontName, double points) {
    // The widest digit as a share of the font size, for the usual families.
    double digitShare = 0.55;
    if (fontName.starts_with("Calibri") || fontName.starts_with("Aptos")) digitShare = 0.507;
    else if (fontName.starts_with("Courier") || fontName.starts_with("Consolas")) digitShare = 0.6;
    else if (fontName.starts_with("Times") || fontName.starts_with("Cambria")) digitShare = 0.5;
    const double pixels = points * 96.0 / 72.0;
    return {std::max(1.0, std::round(pixels * digitShare))};
}

double TextPixels(std::string_view utf8, const FontMetrics& font) {
    const std::u16string text = Utf8ToUtf16(utf8).str();
    double widest = 0, line = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c == '\n') {
            widest = std::max(widest, line);
            line = 0;
            continue;
        }
        line += CharacterWidth(c) * font.DigitPixels;
    }
    return std::round(std::max(widest, line));
}

double ColumnWidthFor(double pixels, const FontMetrics& font) {
    const double width = std::trunc((pixels + kCellPadding) / font.DigitPixels * 256) / 256;
    return std::clamp(width, 0.0, kMaxColumnWidth);
}

}  // namespace rtl::xlsx
