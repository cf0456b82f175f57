// Fitting a column to its contents: the text a number shows under its number format, and
// an estimate of how wide a text is in a font. There are no font files to measure glyphs
// with, so widths come from classes of characters measured in the widest digit's width,
// which is also the unit the spreadsheet's column widths count in (a text of digits is
// measured exactly).
#pragma once

#include <string>
#include <string_view>

namespace rtl::xlsx {

// The text a number shows under a number format code: General shows at most 11 characters
// (switching to an exponent when it must), date and time codes show the date, other codes
// their picture (sections, thousands, decimals, percent, quoted text).
std::string DisplayedNumber(double value, std::string_view formatCode, bool dateCode);

struct FontMetrics {
    double DigitPixels = 7;  // the widest digit at 96 dots per inch
};
FontMetrics MetricsOf(std::string_view fontName, double points);

// The estimated width of a UTF-8 text (its longest line) in pixels.
double TextPixels(std::string_view utf8, const FontMetrics& font);

// The column width, in characters of the font's digits, that shows a text of `pixels` with
// the cell margins, within the spreadsheet's limit of 255 characters.
double ColumnWidthFor(double pixels, const FontMetrics& font);

}  // namespace rtl::xlsx
