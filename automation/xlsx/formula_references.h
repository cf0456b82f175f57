// Rewriting the references of formula text, token by token (formula_tokenizer.h), so that
// only real references are touched: texts, quoted sheet names, table references, error
// literals, names and functions pass through as written. Every rewrite returns nothing for a
// formula that cannot be read, which callers then leave exactly as it is.
//
//   RewriteReferences          the building block: each reference token may be replaced
//   ShiftRelativeReferences    a formula copied to another cell (shared formulas)
//   FormulaAfterInsertion      rows or columns inserted on a sheet
//   FormulaAfterSheetDeletion  a sheet deleted from the workbook
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/xlsx/cell_reference.h"
#include "automation/xlsx/formula_tokenizer.h"

namespace rtl::xlsx {

// Calls `rewrite` for every reference token in order, with the token's prefix as written
// ("Data!", "" for none); when it returns text, that text replaces the whole token. Nothing
// when the formula cannot be read.
using ReferenceRewrite = std::function<std::optional<std::string>(const FormulaToken& token, std::string_view prefix)>;
std::optional<std::string> RewriteReferences(std::string_view formula, const ReferenceRewrite& rewrite);

// The formula as it reads in a cell `rows` below and `columns` right of its own: relative
// parts move, absolute ones stay; a reference pushed off the sheet becomes #REF!.
std::optional<std::string> ShiftRelativeReferences(std::string_view formula, std::int32_t rows, std::int32_t columns);

// The area after the insertion; nothing when it is pushed off the sheet entirely (an area
// partly pushed off ends at the sheet's edge).
std::optional<CellArea> AreaAfterInsertion(const CellArea& area, const Insertion& insertion);

// The formula of a cell on sheet `host` after cells were inserted on sheet `target` (names
// compared as the spreadsheet compares sheet names). References to other sheets, to ranges
// of sheets and to other workbooks stay.
std::optional<std::string> FormulaAfterInsertion(std::string_view formula, std::string_view host,
                                                 std::string_view target, const Insertion& insertion);

// The formula after sheet `deleted` left the workbook whose sheets were `order` (before the
// deletion): its references become #REF! references; a range of sheets that ends at it
// shrinks to the sheets that remain.
std::optional<std::string> FormulaAfterSheetDeletion(std::string_view formula, std::string_view deleted,
                                                     const std::vector<std::string>& order);

}  // namespace rtl::xlsx
