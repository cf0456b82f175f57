// Range texts of a worksheet: cell names, areas, lists of them, sheet-qualified references and
// defined names (see workbook_document.h).
#include "automation/xlsx/workbook_document.h"

#include "automation/xlsx/message_text.h"
#include "automation/xlsx/variant_text.h"

namespace rtl::xlsx {

namespace {

// Splits at commas outside quoted sheet names; a list in parentheses loses them.
std::vector<std::string_view> SplitList(std::string_view text) {
    // Only one pair of enclosing parentheses is removed: "(A1,B2)" becomes "A1,B2".
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = text.substr(1, text.size() - 2);
    std::vector<std::string_view> parts;
    bool quoted = false;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each apostrophe flips the quoted state. A doubled apostrophe inside a quoted name flips
        // it twice, so "'a,b'!A1,C3" still splits into two parts.
        if (text[i] == '\'') quoted = !quoted;
        if (text[i] == ',' && !quoted) {
            parts.push_back(text.substr(begin, i - begin));
            begin = i + 1;
        }
    }
    // The text after the last comma is always added, so an empty text gives one empty part and a
    // trailing comma gives an empty last part.
    parts.push_back(text.substr(begin));
    return parts;
}

// The sheet name in front of "!" ("Data", "'My data'"), without quotes; npos when none.
std::size_t SheetSeparator(std::string_view reference) {
    bool quoted = false;
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        if (reference[i] == '\'') quoted = !quoted;
        // Keeps the last "!" found outside quotes, so an apostrophe or "!" inside a quoted sheet
        // name never counts as the separator.
        if (reference[i] == '!' && !quoted) found = i;
    }
    return found;
}

std::string Unquoted(std::string_view name) {
    // A name that is not wrapped in apostrophes comes back as it is.
    if (name.size() < 2 || name.front() != '\'' || name.back() != '\'') return std::string(name);
    std::string out;
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
        out.push_back(name[i]);
        // A doubled apostrophe collapses to one: "'It''s'" gives It's, because the second
        // apostrophe is skipped.
        if (name[i] == '\'' && i + 2 < name.size() && name[i + 1] == '\'') ++i;
    }
    return out;
}

}  // namespace

std::optional<CellArea> WorkbookDocument::AreaOnSheet(const SheetEntry& sheet, std::string_view reference,
                                                      bool& otherSheet) const {
    // `otherSheet` is set only when the text names a different sheet. A text that merely fails to
    // parse returns nothing with `otherSheet` false, so the caller can tell the two apart.
    otherSheet = false;
    const std::size_t separator = SheetSeparator(reference);
    if (separator != std::string_view::npos) {
        // Sheet names are compared without regard to case, after their quotes are removed.
        if (!SameNameIgnoringCase(Unquoted(reference.substr(0, separator)), sheet.Name)) {
            otherSheet = true;
            return std::nullopt;
        }
        reference = reference.substr(separator + 1);
    }
    CellArea area;
    if (!ParseArea(reference, area)) return std::nullopt;
    return area;
}

std::vector<CellArea> WorkbookDocument::ResolveRange(const SheetEntry& sheet, std::string_view text) const {
    const std::string quoted = "\"" + std::string(text) + "\"";
    std::vector<CellArea> areas;
    bool otherSheet = false;
    // Reads the text as a list of areas first. One part that is not an area drops the whole list,
    // and the full text is then tried as a defined name. A part on another sheet raises at once.
    for (std::string_view part : SplitList(text)) {
        if (auto area = AreaOnSheet(sheet, part, otherSheet)) {
            areas.push_back(*area);
            continue;
        }
        if (otherSheet) RaiseOleError("The range " + quoted + " is not on the " + Where(sheet));
        areas.clear();
        break;
    }
    if (!areas.empty()) return areas;

    // A defined name: the sheet's own first, then the workbook's.
    const auto index = static_cast<std::int32_t>(IndexOf(sheet));
    const DefinedName* found = nullptr;
    for (const DefinedName& name : names_)
        if (SameNameIgnoringCase(name.Name, text) && (name.LocalSheet == index || (name.LocalSheet < 0 && !found))) found = &name;
    if (!found)
        RaiseOleError(quoted + " is not a valid cell name, range or defined name (" + Where(sheet) + ")");
    // Every area of the chosen name must lie on this sheet; the first area that does not raises,
    // naming the cause.
    for (std::string_view part : SplitList(found->Text)) {
        if (auto area = AreaOnSheet(sheet, part, otherSheet)) {
            areas.push_back(*area);
            continue;
        }
        RaiseOleError("The name " + quoted + " (" + found->Text + ") " +
                      (otherSheet ? "refers to another sheet than the " + Where(sheet)
                                  : "does not refer to cells of the " + Where(sheet)));
    }
    return areas;
}

}  // namespace rtl::xlsx
