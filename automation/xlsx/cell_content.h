// One cell of a worksheet as its markup says it: the style, the value with its type, the
// formula with its markers (shared, array), and the attributes this server does not interpret.
// A cell is read from its `<c>` element when asked for and written back as a new element
// only when it changes; every other cell keeps its markup as it stands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl::xlsx {

class XmlScanner;

// The value types of the `t` attribute.
enum class CellType : std::uint8_t {
    Number,         // "n" or none: a number in <v>
    SharedString,   // "s": an index into the shared strings in <v>
    InlineString,   // "inlineStr": the text in <is>
    FormulaString,  // "str": a formula's text result in <v>
    Boolean,        // "b": 0 or 1 in <v>
    Error,          // "e": an error literal such as #N/A in <v>
    Date,           // "d": an ISO 8601 date and time in <v>
};

struct CellContent {
    bool Present = false;     // the sheet has the cell (it may be empty and styled)
    std::int32_t Style = -1;  // index into the cell formats; -1: none given (the first applies)
    CellType Type = CellType::Number;
    bool HasValue = false;
    // Decoded: the number, the text (with `_xHHHH_` escapes resolved), "0"/"1", the error
    // literal, the ISO date, or the shared string's index.
    std::string Value;
    bool HasFormula = false;
    std::string Formula;            // decoded formula text; empty in the cells of a shared formula
    std::string FormulaAttributes;  // attributes of <f> as written, each with a leading blank
    std::string Attributes;         // attributes of <c> other than r, s and t, as written
};

// Reads a `<c>` element's markup (`offset` places errors in the part). XmlError when it is
// malformed or its type is unknown.
CellContent ParseCellMarkup(std::string_view markup, std::size_t offset);

// The text of a rich-text element whose start tag was just read (<si>, <is>): the <t> parts,
// directly inside or in runs, without phonetic runs, escapes resolved. Reads to its end tag.
std::string ReadRichText(XmlScanner& scan);

// The formula marker attributes of <f> ("shared", "array", "dataTable" or "normal"), and for
// shared formulas their group index.
std::string FormulaKind(const CellContent& cell);
std::int64_t SharedFormulaIndex(const CellContent& cell);

// Appends the `<c>` element for the cell at `reference` ("B7"); `prefix` is the namespace
// prefix of the sheet's elements ("" or "x:"). A cell with no value, no formula, no style and
// no other attributes is left out.
void AppendCellMarkup(std::string& out, std::string_view prefix, std::string_view reference, const CellContent& cell);

// Attributes as written (each with a leading blank) with the value of `name` replaced.
std::string WithAttributeValue(std::string_view attributes, std::string_view name, std::string_view value);

// Drops the attributes that describe a value or formula that is being replaced (value and
// cell metadata).
std::string WithoutValueMetadata(std::string_view attributes);

}  // namespace rtl::xlsx
