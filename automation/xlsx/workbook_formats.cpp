// Cell locking, sheet protection and column auto-fit (see workbook_document.h).
#include <algorithm>

#include "automation/xlsx/column_fit.h"
#include "automation/xlsx/message_text.h"
#include "automation/xlsx/sheet_frame.h"
#include "automation/xlsx/variant_text.h"
#include "automation/xlsx/workbook_document.h"
#include "platform/exceptions.h"

namespace rtl::xlsx {

namespace {

// Calls `visit` with every cell of the areas, present in the sheet or not.
template <typename Visit>
void ForEachPosition(const std::vector<CellArea>& areas, Visit visit) {
    // Areas are walked in list order and each area row by row. An area with Top above Bottom or
    // Left above Right visits nothing, and a cell covered by two overlapping areas is visited
    // twice.
    for (const CellArea& area : areas)
        for (std::int32_t row = area.Top; row <= area.Bottom; ++row)
            for (std::int32_t column = area.Left; column <= area.Right; ++column) visit(row, column);
}

}  // namespace

// Each position is judged by the format of its stored cell or, when no cell is stored, by the
// style InheritedStyle gives for that row and column, so empty cells count as well.
Variant WorkbookDocument::CellsLocked(const SheetEntry& sheet, const std::vector<CellArea>& areas) const {
    if (!sheet.Content) RaiseOleError("The " + Where(sheet) + " is not a worksheet and has no cells");
    const Worksheet& ws = *sheet.Content;
    bool anyLocked = false, anyUnlocked = false;
    ForEachPosition(areas, [&](std::int32_t row, std::int32_t column) {
        const CellContent content = ws.Content(row, column);
        const bool locked = styles_.IsLocked(content.Present ? content.Style : ws.InheritedStyle(row, column));
        (locked ? anyLocked : anyUnlocked) = true;
    });
    // A mix of locked and unlocked cells gives Null. An empty list of areas sets neither flag, so
    // the result is false.
    if (anyLocked && anyUnlocked) return Variant::Null();
    return Variant(anyLocked);
}

void WorkbookDocument::SetCellsLocked(SheetEntry& sheet, const std::vector<CellArea>& areas, bool locked) {
    if (!sheet.Content) RaiseOleError("The " + Where(sheet) + " is not a worksheet and has no cells");
    Worksheet& ws = *sheet.Content;
    if (ws.IsProtected()) RaiseOleError("Unable to set the Locked property of the Range class");
    ForEachPosition(areas, [&](std::int32_t row, std::int32_t column) {
        CellContent content = ws.Content(row, column);
        // A negative style index counts as format 0 before its locked variant is asked for.
        const std::int32_t style = std::max(0, content.Present ? content.Style : ws.InheritedStyle(row, column));
        // WithLocked returns the index of a format that matches `style` but has the requested
        // locking. Nothing comes back only when there is no format to start from.
        const std::optional<std::int32_t> wanted = styles_.WithLocked(style, locked);
        if (!wanted)
            RaiseOleError("Cell " + CellName(row, column) + " of the " + Where(sheet) +
                          " cannot be unlocked: the workbook has no cell formats");
        // Nothing is written when the format already has the wanted locking, so no cell is stored
        // just to be left as it was.
        if (*wanted == style) return;  // its format already says so
        content.Style = *wanted;
        ws.SetContent(row, column, std::move(content));
    });
}

void WorkbookDocument::ProtectSheet(SheetEntry& sheet, bool on) {
    if (!sheet.Content) RaiseOleError("The " + Where(sheet) + " is not a worksheet and cannot be protected here");
    Worksheet& ws = *sheet.Content;
    // A request that matches the current state returns at once, even on a sheet protected with a
    // password.
    if (ws.IsProtected() == on) return;
    // The change is made on a copy of the frame and set back only after the password check, so a
    // refused unprotect leaves the sheet untouched.
    std::unique_ptr<pugi::xml_document> frame = ws.CopyFrame();
    if (!on && HasProtectionPassword(RootElement(*frame)))
        RaiseOleError("The password you supplied is not correct. Verify that the CAPS LOCK key is off and be sure to "
                      "use the correct capitalization.");
    ProtectFrame(RootElement(*frame), on);
    ws.SetFrame(std::move(frame));
    // The protected flag is updated only after the new frame is in place, so the flag and the
    // frame agree.
    ws.SetProtected(on);
}

void WorkbookDocument::AutoFitColumn(SheetEntry& sheet, std::int32_t column) {
    if (!sheet.Content) RaiseOleError("The " + Where(sheet) + " is not a worksheet and has no cells");
    if (column < 1 || column > kMaxColumns) RaiseOleError("Column " + std::to_string(column) + " is outside the " + Where(sheet));
    Worksheet& ws = *sheet.Content;
    if (ws.IsProtected()) RaiseOleError(kProtectedCellMessage);
    // Every cell is measured in the workbook's default font, whatever font its own format names.
    const Styles::Font defaultFont = styles_.DefaultFont();
    const FontMetrics font = MetricsOf(defaultFont.Name, defaultFont.Points);
    std::optional<double> widest;
    // Walks the whole height of the column, rows 1 to kMaxRows.
    ws.ForEachCellIn({1, column, kMaxRows, column}, [&](std::int32_t row, std::int32_t c) {
        const CellContent content = ws.Content(row, c);
        std::string text;
        // Error cells show their stored error text as it is, without going through ReadCell.
        if (content.HasValue && content.Type == CellType::Error) {
            text = content.Value;
        } else {
            const Variant value = ReadCell(sheet, row, c);
            // Numbers and dates are measured as the cell's number format displays them, not as
            // their raw value.
            if (value.VType == varDate || value.VType == varDouble)
                text = DisplayedNumber(value.VType == varDate ? value.VDate : value.VDouble, styles_.FormatCode(content.Style),
                                       value.VType == varDate);
            else if (value.VType == varBoolean) text = value.VBoolean ? "TRUE" : "FALSE";
            else if (!VarIsEmpty(value)) text = Utf8Of(value);
        }
        // Only non-empty text counts, so a column with nothing shown leaves `widest` unset.
        if (!text.empty()) widest = std::max(widest.value_or(0), TextPixels(text, font));
    });
    if (!widest) return;  // nothing shown: the width stays
    // The widest text's pixel width is turned into a column width for this font and written into
    // the sheet's frame.
    SetColumnWidth(ws.Frame(), column, ColumnWidthFor(*widest, font));
}

}  // namespace rtl::xlsx
