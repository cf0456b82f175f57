// A1 cell names and areas (see cell_reference.h).
#include "automation/xlsx/cell_reference.h"

#include <algorithm>

namespace rtl::xlsx {

namespace {

bool IsLetter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Row digits 1..1048576 without a leading zero; 0 when they are not a row number.
std::int32_t RowNumber(std::string_view digits) noexcept {
    // At most seven digits, so the sum fits in int32 before the range check. "1048577" passes the
    // length check but fails the range, and "012" is refused for its leading zero.
    if (digits.empty() || digits.size() > 7 || digits[0] == '0') return 0;
    std::int32_t row = 0;
    for (char c : digits) {
        if (!IsDigit(c)) return 0;
        row = row * 10 + (c - '0');
    }
    return row <= kMaxRows ? row : 0;
}

std::string_view WithoutDollar(std::string_view text) noexcept {
    if (!text.empty() && text[0] == '$') text.remove_prefix(1);
    return text;
}

// A column-only or row-only corner ("$C", "12").
bool ParseLine(std::string_view text, bool columns, std::int32_t& out) noexcept {
    // One leading `$` is allowed, as in "$C" or "$12".
    text = WithoutDollar(text);
    out = columns ? ColumnNumber(text) : RowNumber(text);
    return out != 0;
}

}  // namespace

std::int32_t ColumnNumber(std::string_view letters) noexcept {
    if (letters.empty() || letters.size() > 3) return 0;
    std::int32_t column = 0;
    for (char c : letters) {
        if (!IsLetter(c)) return 0;
        // `c & ~0x20` turns a lower-case letter into upper case. "XFD" is 24·676 + 6·26 + 4 =
        // 16384, the last column, and "XFE" gives 16385, which returns 0.
        column = column * 26 + ((c & ~0x20) - 'A' + 1);
    }
    return column <= kMaxColumns ? column : 0;
}

bool ParseCellName(std::string_view text, CellAddress& out) noexcept {
    text = WithoutDollar(text);
    std::size_t letters = 0;
    while (letters < text.size() && IsLetter(text[letters])) ++letters;
    const std::int32_t column = ColumnNumber(text.substr(0, letters));
    if (column == 0) return false;
    const std::int32_t row = RowNumber(WithoutDollar(text.substr(letters)));
    if (row == 0) return false;
    out = {row, column};
    return true;
}

bool ParseArea(std::string_view text, CellArea& out) noexcept {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        CellAddress cell;
        if (!ParseCellName(text, cell)) return false;
        out = {cell.Row, cell.Column, cell.Row, cell.Column};
        return true;
    }
    const std::string_view first = text.substr(0, colon), second = text.substr(colon + 1);
    CellAddress a, b;
    std::int32_t x = 0, y = 0;
    CellArea area;
    // Two cell names are tried first, then two columns, then two rows, so a mixed form such as
    // "A1:C" fails.
    if (ParseCellName(first, a) && ParseCellName(second, b)) {
        area = {a.Row, a.Column, b.Row, b.Column};
    } else if (ParseLine(first, true, x) && ParseLine(second, true, y)) {
        area = {1, x, kMaxRows, y};
    } else if (ParseLine(first, false, x) && ParseLine(second, false, y)) {
        area = {x, 1, y, kMaxColumns};
    } else {
        return false;
    }
    // Each axis is put in order separately, so "C3:A1" and "C1:A3" both become A1:C3.
    if (area.Top > area.Bottom) std::swap(area.Top, area.Bottom);
    if (area.Left > area.Right) std::swap(area.Left, area.Right);
    out = area;
    return true;
}

std::string ColumnName(std::int32_t column) {
    std::string name;
    while (column > 0) {
        // Bijective base 26. For 28, (28-1)%26 = 1 gives 'B', then (27)/26 = 1 gives 'A', so the
        // name is "AB". Zero or a negative column gives "".
        const std::int32_t rest = (column - 1) % 26;
        name.insert(name.begin(), static_cast<char>('A' + rest));
        column = (column - 1) / 26;
    }
    return name;
}

std::string CellName(std::int32_t row, std::int32_t column) { return ColumnName(column) + std::to_string(row); }

std::string AreaName(const CellArea& area) {
    if (area.Top == area.Bottom && area.Left == area.Right) return CellName(area.Top, area.Left);
    return CellName(area.Top, area.Left) + ":" + CellName(area.Bottom, area.Right);
}

}  // namespace rtl::xlsx
