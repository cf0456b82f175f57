// The cell references inside formula text. A formula is read token by token (string
// literals, quoted sheet names, bracketed parts, error literals, names and functions are
// passed over) so that only real references are touched: cells ("B7", "$B$7"), areas
// ("A1:C3"), whole columns ("A:C") and whole rows ("2:5"), with or without a sheet in front.
// `RewriteReferences` hands every reference to a function that may replace it; moving a
// formula to another cell (a shared formula copied to the cells it covers) is built on it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rtl::xlsx {

// One corner of a reference; a whole-column corner has no row and a whole-row one no column.
struct ReferenceCorner {
    std::int32_t Row = 0;     // 0: none
    std::int32_t Column = 0;  // 0: none
    bool RowAbsolute = false;
    bool ColumnAbsolute = false;
};

struct FormulaReference {
    ReferenceCorner First;
    ReferenceCorner Last;  // equal to First for a single cell
    bool IsArea = false;   // written with two corners
};

// Calls `rewrite` for every reference in order; when it returns text, that text replaces the
// reference as written (the sheet in front, if any, stays).
std::string RewriteReferences(std::string_view formula,
                              const std::function<std::optional<std::string>(const FormulaReference&)>& rewrite);

// The formula as it reads in a cell `rows` below and `columns` right of its own: relative
// parts move, absolute ones stay; a reference pushed off the sheet becomes #REF!.
std::string ShiftRelativeReferences(std::string_view formula, std::int32_t rows, std::int32_t columns);

}  // namespace rtl::xlsx
