// Edits of a worksheet's frame (see sheet_frame.h).
#include "automation/xlsx/sheet_frame.h"

#include <charconv>
#include <vector>

#include "automation/xlsx/formula_references.h"

namespace rtl::xlsx {

namespace {

// The children of <worksheet> in the order the file format fixes.
constexpr std::string_view kWorksheetChildren[] = {
    "sheetPr",        "dimension",      "sheetViews",      "sheetFormatPr", "cols",
    "sheetData",      "sheetCalcPr",    "sheetProtection", "protectedRanges", "scenarios",
    "autoFilter",     "sortState",      "dataConsolidate", "customSheetViews", "mergeCells",
    "phoneticPr",     "conditionalFormatting", "dataValidations", "hyperlinks", "printOptions",
    "pageMargins",    "pageSetup",      "headerFooter",    "rowBreaks",     "colBreaks",
    "customProperties", "cellWatches",  "ignoredErrors",   "smartTags",     "drawing",
    "legacyDrawing",  "legacyDrawingHF", "drawingHF",      "picture",       "oleObjects",
    "controls",       "webPublishItems", "tableParts",     "extLst",
};

// Unknown names rank one past the last entry, which InsertSheetChild treats as having no fixed
// place.
std::size_t ChildRank(std::string_view localName) {
    for (std::size_t i = 0; i < std::size(kWorksheetChildren); ++i)
        if (kWorksheetChildren[i] == localName) return i;
    return std::size(kWorksheetChildren);
}

// The whole text must be a decimal int32: a missing attribute (empty text), a leading '+',
// trailing characters or an overflow all give `fallback`, so "12" gives 12 and "12.0" gives
// fallback.
std::int32_t IntValue(const pugi::xml_attribute& a, std::int32_t fallback) {
    const std::string_view text = a.value();
    std::int32_t value = fallback;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : fallback;
}

// The shortest text that reads back as the same double, such as "8.43"; an empty text if it does
// not fit the buffer.
std::string NumberText(double value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

// A list of areas ("A1:B2 D4") after the insertion; nothing when every area is pushed off.
// Words that are no area stay as they are.
std::optional<std::string> ShiftedAreaList(std::string_view list, const Insertion& insertion) {
    // Words are split at single spaces, empty words from repeated spaces are dropped, and kept
    // words are joined by one space. An empty or all-space list also gives nothing, which callers
    // treat like a list pushed off.
    std::string out;
    bool kept = false;
    std::size_t begin = 0;
    while (begin < list.size()) {
        std::size_t end = list.find(' ', begin);
        if (end == std::string_view::npos) end = list.size();
        const std::string_view word = list.substr(begin, end - begin);
        begin = end + 1;
        if (word.empty()) continue;
        CellArea area;
        std::string moved(word);
        if (ParseArea(word, area)) {
            const auto shifted = AreaAfterInsertion(area, insertion);
            // An area pushed off the sheet drops out of the list.
            if (!shifted) continue;
            moved = AreaName(*shifted);
        }
        out += (out.empty() ? "" : " ") + moved;
        kept = true;
    }
    if (!kept) return std::nullopt;
    return out;
}

// Moves the area list of an attribute; false when it was pushed off the sheet entirely.
bool ShiftAttribute(pugi::xml_node node, const char* name, const Insertion& insertion) {
    pugi::xml_attribute a = node.attribute(name);
    // A missing attribute, or a null node, counts as kept, so callers remove nothing for it.
    if (!a) return true;
    const auto moved = ShiftedAreaList(a.value(), insertion);
    if (!moved) return false;
    a.set_value(moved->c_str());
    return true;
}

// Children of `list` named `item` whose `attribute` is pushed off entirely go; the list's
// count follows, and an emptied list goes.
void ShiftListItems(pugi::xml_node worksheet, std::string_view list, std::string_view item, const char* attribute,
                    const Insertion& insertion) {
    pugi::xml_node parent = ChildNamed(worksheet, list);
    if (!parent) return;
    std::size_t count = 0;
    // The next sibling is taken before a child may be removed, so the walk goes on after a
    // removal.
    for (pugi::xml_node child = parent.first_child(); child;) {
        const pugi::xml_node next = child.next_sibling();
        if (child.type() == pugi::node_element && LocalNameOf(child) == item) {
            if (ShiftAttribute(child, attribute, insertion)) ++count;
            else parent.remove_child(child);
        }
        child = next;
    }
    // The count is of kept items, so a list with no `item` children at all is removed as well; the
    // count attribute is only updated, never added.
    if (count == 0) {
        worksheet.remove_child(parent);
        return;
    }
    if (pugi::xml_attribute c = parent.attribute("count")) c.set_value(std::to_string(count).c_str());
}

// Each <col> is moved as a one-row area over its min to max columns (a missing bound reads as 1)
// and removed when pushed off; a missing <cols> gives a null node and the loop does nothing.
void ShiftColumns(pugi::xml_node worksheet, const Insertion& insertion) {
    pugi::xml_node cols = ChildNamed(worksheet, "cols");
    for (pugi::xml_node col = cols.first_child(); col;) {
        const pugi::xml_node next = col.next_sibling();
        if (col.type() == pugi::node_element && LocalNameOf(col) == "col") {
            const CellArea columns{1, IntValue(col.attribute("min"), 1), 1, IntValue(col.attribute("max"), 1)};
            if (const auto moved = AreaAfterInsertion(columns, insertion)) {
                col.attribute("min").set_value(std::to_string(moved->Left).c_str());
                col.attribute("max").set_value(std::to_string(moved->Right).c_str());
            } else {
                cols.remove_child(col);
            }
        }
        col = next;
    }
    // A <cols> with no <col> left is removed.
    if (cols && !ChildNamed(cols, "col")) worksheet.remove_child(cols);
}

}  // namespace

// An existing child is returned as it is; a new one goes before the first known child ranked
// later, so with <sheetViews> and <sheetData> present a new <cols> lands before <sheetData>.
// Unknown children are never chosen as the anchor, and a name with no rank is appended at the end.
pugi::xml_node InsertSheetChild(pugi::xml_node worksheet, std::string_view localName) {
    if (pugi::xml_node existing = ChildNamed(worksheet, localName)) return existing;
    const std::size_t rank = ChildRank(localName);
    pugi::xml_node before;
    for (pugi::xml_node child = worksheet.first_child(); child && !before; child = child.next_sibling())
        if (child.type() == pugi::node_element && ChildRank(LocalNameOf(child)) > rank &&
            ChildRank(LocalNameOf(child)) < std::size(kWorksheetChildren))
            before = child;
    // The new element takes the same prefix as <worksheet>.
    const std::string name = PrefixOf(worksheet) + std::string(localName);
    return before ? worksheet.insert_child_before(name.c_str(), before) : worksheet.append_child(name.c_str());
}

void ShiftFrameAreas(pugi::xml_node worksheet, const Insertion& insertion) {
    // A <dimension> whose range is pushed off is not removed but given a fixed one-cell reference
    // chosen by the axis; without <dimension>, ShiftAttribute returns true and nothing changes.
    if (pugi::xml_node dimension = ChildNamed(worksheet, "dimension"); !ShiftAttribute(dimension, "ref", insertion))
        dimension.attribute("ref").set_value(insertion.Along == Axis::Rows ? "A1048576" : "XFD1");
    for (pugi::xml_node view : ChildNamed(worksheet, "sheetViews").children()) {
        for (pugi::xml_node part : view.children()) {
            const std::string_view name = LocalNameOf(part);
            // A selection or pane corner pushed off the sheet goes back to its start.
            if (name == "selection") {
                if (!ShiftAttribute(part, "activeCell", insertion)) part.remove_attribute("activeCell");
                if (!ShiftAttribute(part, "sqref", insertion)) part.remove_attribute("sqref");
            } else if (name == "pane" && !ShiftAttribute(part, "topLeftCell", insertion)) {
                part.remove_attribute("topLeftCell");
            }
        }
    }
    // <col> ranges describe columns only, so they move only when columns are inserted.
    if (insertion.Along == Axis::Columns) ShiftColumns(worksheet, insertion);
    // An autoFilter whose range is pushed off is removed whole.
    if (pugi::xml_node filter = ChildNamed(worksheet, "autoFilter"); filter && !ShiftAttribute(filter, "ref", insertion))
        worksheet.remove_child(filter);
    ShiftListItems(worksheet, "mergeCells", "mergeCell", "ref", insertion);
    ShiftListItems(worksheet, "hyperlinks", "hyperlink", "ref", insertion);
    ShiftListItems(worksheet, "dataValidations", "dataValidation", "sqref", insertion);
    // Conditional formats are repeated direct children of <worksheet>, not one list, so each is
    // checked here; the next sibling is taken first because the current one may be removed.
    for (pugi::xml_node child = worksheet.first_child(); child;) {
        const pugi::xml_node next = child.next_sibling();
        if (LocalNameOf(child) == "conditionalFormatting" && !ShiftAttribute(child, "sqref", insertion))
            worksheet.remove_child(child);
        child = next;
    }
}

// Only the <formula> children of conditional format rules and the <formula1>/<formula2> of data
// validations are visited; `rewrite` gets each non-empty text and a description of where it is,
// and returns nothing to leave it alone. The result says whether any text changed.
bool RewriteFrameFormulas(pugi::xml_node worksheet, const FrameFormulaRewrite& rewrite) {
    bool changed = false;
    auto rewriteText = [&](pugi::xml_node formula, const std::string& where) {
        const std::string text = formula.text().get();
        if (text.empty()) return;
        const auto replaced = rewrite(text, where);
        // A returned text equal to the old one counts as no change.
        if (replaced && *replaced != text) {
            formula.text().set(replaced->c_str());
            changed = true;
        }
    };
    for (pugi::xml_node child : worksheet.children()) {
        const std::string_view name = LocalNameOf(child);
        if (name == "conditionalFormatting") {
            const std::string where = std::string("the conditional format of ") + child.attribute("sqref").value();
            for (pugi::xml_node rule : child.children())
                for (pugi::xml_node formula : rule.children())
                    if (LocalNameOf(formula) == "formula") rewriteText(formula, where);
        } else if (name == "dataValidations") {
            for (pugi::xml_node validation : child.children()) {
                const std::string where = std::string("the data validation of ") + validation.attribute("sqref").value();
                for (pugi::xml_node formula : validation.children())
                    if (LocalNameOf(formula) == "formula1" || LocalNameOf(formula) == "formula2") rewriteText(formula, where);
            }
        }
    }
    return changed;
}

// Either the legacy password or the hash form counts; a sheet without <sheetProtection> gives a
// null node and so false.
bool HasProtectionPassword(pugi::xml_node worksheet) {
    const pugi::xml_node protection = ChildNamed(worksheet, "sheetProtection");
    return protection.attribute("password") || protection.attribute("hashValue");
}

// Turning protection off removes <sheetProtection> whole, its password attributes included;
// turning it on keeps the attributes already there and sets sheet, objects and scenarios to 1.
void ProtectFrame(pugi::xml_node worksheet, bool on) {
    if (!on) {
        worksheet.remove_child(ChildNamed(worksheet, "sheetProtection"));
        return;
    }
    pugi::xml_node protection = InsertSheetChild(worksheet, "sheetProtection");
    for (const char* name : {"sheet", "objects", "scenarios"}) {
        pugi::xml_attribute a = protection.attribute(name);
        (a ? a : protection.append_attribute(name)).set_value("1");
    }
}

// Gives exactly one column its own <col>: a covering <col> is split, so min 2 max 5 with column 3
// becomes copies 2..2 and 4..5 around the original narrowed to 3..3, the copies keeping every
// attribute. Without a covering <col>, a new one goes before the first that starts after the
// column.
void SetColumnWidth(pugi::xml_node worksheet, std::int32_t column, double width) {
    pugi::xml_node cols = InsertSheetChild(worksheet, "cols");
    pugi::xml_node target, before;
    for (pugi::xml_node col : cols.children()) {
        if (col.type() != pugi::node_element || LocalNameOf(col) != "col") continue;
        // A <col> lacking both bounds gets the empty span 0..-1 and matches no column.
        const std::int32_t min = IntValue(col.attribute("min"), 0), max = IntValue(col.attribute("max"), -1);
        if (column >= min && column <= max) {
            // The columns around it keep the <col> as it was.
            if (min < column) cols.insert_copy_before(col, col).attribute("max").set_value(std::to_string(column - 1).c_str());
            if (max > column) cols.insert_copy_after(col, col).attribute("min").set_value(std::to_string(column + 1).c_str());
            target = col;
            break;
        }
        // The first <col> starting after the column marks where a new one goes, which keeps <cols>
        // ascending only when it already is.
        if (min > column && !before) before = col;
    }
    if (!target) {
        const std::string name = PrefixOf(worksheet) + "col";
        target = before ? cols.insert_child_before(name.c_str(), before) : cols.append_child(name.c_str());
        target.append_attribute("min");
        target.append_attribute("max");
    }
    const std::string number = std::to_string(column);
    target.attribute("min").set_value(number.c_str());
    target.attribute("max").set_value(number.c_str());
    // width, bestFit and customWidth are added when absent and then all set, so an existing <col>
    // keeps its other attributes.
    for (const char* name : {"width", "bestFit", "customWidth"})
        if (!target.attribute(name)) target.append_attribute(name);
    target.attribute("width").set_value(NumberText(width).c_str());
    target.attribute("bestFit").set_value("1");
    target.attribute("customWidth").set_value("1");
}

}  // namespace rtl::xlsx
