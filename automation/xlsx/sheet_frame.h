// Edits of a worksheet's frame (see worksheet.h): the markup around its cells as a tree.
//
//   InsertSheetChild      a new child of <worksheet> in the order the file format fixes
//   ShiftFrameAreas       areas moved for an insertion (dimension, selection, columns, merged
//                         cells, hyperlinks, conditional formats, data validations, filter)
//   RewriteFrameFormulas  the formulas of conditional formats and data validations
//   ProtectFrame          sheet protection on (cells, objects, scenarios) or off
//   SetColumnWidth        one column's width, splitting a <col> that covers more columns
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "automation/xlsx/cell_reference.h"
#include "automation/xlsx/xml_document.h"

namespace rtl::xlsx {

// The child element `localName` of <worksheet> (with the root's prefix), placed before the
// first child that the file format puts after it; the existing one when there is one.
pugi::xml_node InsertSheetChild(pugi::xml_node worksheet, std::string_view localName);

// Moves every area the frame names for an insertion; an element whose areas are all pushed
// off the sheet goes, and so does a list that is left empty.
void ShiftFrameAreas(pugi::xml_node worksheet, const Insertion& insertion);

// Calls `rewrite` with the text of every formula of conditional formats and data validations
// and the place it stands ("conditional format A1:B4"); text it returns replaces the formula.
// Returns whether anything was replaced.
using FrameFormulaRewrite = std::function<std::optional<std::string>(std::string_view formula, const std::string& where)>;
bool RewriteFrameFormulas(pugi::xml_node worksheet, const FrameFormulaRewrite& rewrite);

// Whether the protection has a password (which a caller without one cannot take off).
bool HasProtectionPassword(pugi::xml_node worksheet);
void ProtectFrame(pugi::xml_node worksheet, bool on);

// Sets the width of `column` (in characters of the default font) as fitted to its contents.
void SetColumnWidth(pugi::xml_node worksheet, std::int32_t column, double width);

}  // namespace rtl::xlsx
