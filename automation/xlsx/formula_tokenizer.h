// The tokenizer of the formula language as workbooks store it (A1 notation, no leading '='):
// numbers, texts, error literals, names and functions, operators, parentheses, separators,
// array constants, blanks, and references with what stands in front of them (a sheet, a
// quoted sheet, a range of sheets, an external workbook, or #REF! for a deleted sheet).
// A formula it cannot read completely (an open text, unbalanced parentheses, a sheet name
// with nothing after it, a character the language does not have) yields no tokens and a
// reason, so that callers can leave such a formula exactly as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

enum class FormulaTokenKind : std::uint8_t {
    Reference,  // a cell, an area, whole columns or whole rows, with its sheet prefix if any
    Name,       // a defined name, TRUE/FALSE, a table reference (its brackets included)
    Function,   // a function name (the '(' that follows is an Open token)
    Number,
    Text,       // a "quoted" text, quotes included
    Error,      // #N/A, #REF!, ...
    Operator,   // + - * / ^ & = <> < > <= >= % : @ and the space between references
    Separator,  // , ;
    Open,
    Close,
    ArrayOpen,
    ArrayClose,
    Blank,
};

// Who a reference's prefix names.
enum class SheetScope : std::uint8_t {
    Own,        // no prefix: the sheet the formula is on
    Sheet,      // "Data!", "'My data'!"
    SheetSpan,  // "First:Last!" (a 3-D reference)
    External,   // "[1]Data!": another workbook
    Deleted,    // "#REF!": a sheet that was deleted
};

struct FormulaToken {
    FormulaTokenKind Kind = FormulaTokenKind::Blank;
    std::size_t Begin = 0, End = 0;  // the token's text in the formula
    // References (and names after a sheet prefix):
    SheetScope Scope = SheetScope::Own;
    std::size_t ReferenceBegin = 0;  // where the part after the prefix starts
    std::string FirstSheet, LastSheet;  // unquoted; equal unless Scope is SheetSpan
    FormulaReference Reference;
};

struct TokenizedFormula {
    std::vector<FormulaToken> Tokens;
    std::string Problem;  // empty when the formula was read completely

    bool Readable() const noexcept { return Problem.empty(); }
};

TokenizedFormula TokenizeFormula(std::string_view formula);

// "$B$7", "A:C", "2:5", "B2:C3" for a reference as it would be written.
std::string ReferenceText(const FormulaReference& reference);
// A sheet name as a prefix of a reference: quoted when it has to be ("'My data'!").
std::string SheetPrefix(std::string_view sheet);

}  // namespace rtl::xlsx
