// Cell names in A1 notation: a column of one to three letters (A to XFD) followed by a row
// number (1 to 1048576), each optionally marked absolute with `$`; areas of two corners
// ("A1:C3"), whole columns ("A:C") and whole rows ("2:5"); and their written forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl::xlsx {

inline constexpr std::int32_t kMaxRows = 1048576;
inline constexpr std::int32_t kMaxColumns = 16384;

struct CellAddress {
    std::int32_t Row = 0;
    std::int32_t Column = 0;
};

// A rectangle of cells, corners included.
struct CellArea {
    std::int32_t Top = 1, Left = 1, Bottom = 1, Right = 1;

    std::int64_t Rows() const noexcept { return std::int64_t{Bottom} - Top + 1; }
    std::int64_t Columns() const noexcept { return std::int64_t{Right} - Left + 1; }
    std::int64_t CellCount() const noexcept { return Rows() * Columns(); }
    bool Contains(std::int32_t row, std::int32_t column) const noexcept {
        return row >= Top && row <= Bottom && column >= Left && column <= Right;
    }
    friend bool operator==(const CellArea&, const CellArea&) = default;
};

enum class Axis : std::uint8_t { Rows, Columns };

// `Count` empty rows (columns) put in before row (column) `At`: everything from `At` on moves
// down (right), and an area that spans the point grows.
struct Insertion {
    Axis Along = Axis::Rows;
    std::int32_t At = 1;
    std::int32_t Count = 1;
};

inline bool IsValidCell(std::int64_t row, std::int64_t column) noexcept {
    return row >= 1 && row <= kMaxRows && column >= 1 && column <= kMaxColumns;
}

// The column number of letters "A".."XFD" (either letter case); 0 when they are not one.
std::int32_t ColumnNumber(std::string_view letters) noexcept;
// "A1", "$B$7", "xfd1048576"; false for anything else (then `out` is unchanged).
bool ParseCellName(std::string_view text, CellAddress& out) noexcept;
// A cell name, "A1:C3", "A:C" or "2:5" (corners in any order are put in order).
bool ParseArea(std::string_view text, CellArea& out) noexcept;

std::string ColumnName(std::int32_t column);
std::string CellName(std::int32_t row, std::int32_t column);
// "B7" for a single cell, else "A1:C3".
std::string AreaName(const CellArea& area);

}  // namespace rtl::xlsx
