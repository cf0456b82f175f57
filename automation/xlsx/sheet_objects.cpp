// Worksheets and ranges of the built-in server (see server_objects.h).
#include <algorithm>

#include "automation/xlsx/message_text.h"
#include "automation/xlsx/server_log.h"
#include "automation/xlsx/server_objects.h"
#include "automation/xlsx/variant_text.h"
#include "platform/exceptions.h"

namespace rtl::xlsx {

namespace {

// The most cells one Value read or write of a range may touch.
constexpr std::int64_t kMaxRangeCells = std::int64_t{1} << 22;

// The automation error value #N/A, which fills cells that an assigned array does not reach.
const Variant kNotAvailable = Variant::FromError(static_cast<std::int32_t>(0x800A07FAu));

// The area from row 1, column 1 to the last row and column. Cells, Rows and Columns start from it,
// and Insert and AutoFit recognise whole rows or columns by comparing against these same bounds.
CellArea WholeSheet() { return {1, 1, kMaxRows, kMaxColumns}; }

// Sums every area's cells in 64 bits. Areas that overlap are counted once for each area they
// belong to, so the total can exceed the number of distinct cells.
std::int64_t CellCount(const std::vector<CellArea>& areas) {
    std::int64_t total = 0;
    for (const CellArea& area : areas) total += area.CellCount();
    return total;
}

// Writes an area in absolute A1 form. A single cell gives "$B$3"; anything larger gives the
// top-left and bottom-right corners, as "$B$3:$D$7".
std::string Absolute(const CellArea& area) {
    auto corner = [](std::int32_t row, std::int32_t column) {
        return "$" + ColumnName(column) + "$" + std::to_string(row);
    };
    std::string text = corner(area.Top, area.Left);
    if (area.CellCount() > 1) text += ":" + corner(area.Bottom, area.Right);
    return text;
}

}  // namespace

// ---- Worksheet ----

const DispatchTable& WorksheetObject::Members() const {
    // Built once on first use and shared by every worksheet object. Activate is bound to the same
    // handler as Select.
    static const DispatchTable table = DispatchTable()
                                           .Property(u"Name", &WorksheetObject::Name)
                                           .Property(u"Index", &WorksheetObject::Index)
                                           .Property(u"Cells", &WorksheetObject::Cells)
                                           .Property(u"Range", &WorksheetObject::Range, nullptr, {u"Cell1", u"Cell2"})
                                           .Property(u"Rows", &WorksheetObject::Rows, nullptr, {u"RowIndex"})
                                           .Property(u"Columns", &WorksheetObject::Columns, nullptr, {u"ColumnIndex"})
                                           .Method(u"Select", &WorksheetObject::Select, {u"Replace"})
                                           .Method(u"Activate", &WorksheetObject::Select)
                                           .Method(u"Delete", &WorksheetObject::Delete)
                                           .Property(u"ProtectContents", &WorksheetObject::ProtectContents)
                                           .Method(u"Protect", &WorksheetObject::Protect,
                                                   {u"Password", u"DrawingObjects", u"Contents", u"Scenarios",
                                                    u"UserInterfaceOnly"})
                                           .Method(u"Unprotect", &WorksheetObject::Unprotect, {u"Password"});
    return table;
}

// Every member runs this check first. An index at or past SheetCount is taken to mean the sheet is
// no longer in the workbook, so any later call raises instead of touching the removed sheet.
WorkbookDocument& WorksheetObject::Document() const {
    WorkbookDocument& doc = book_->Use();
    if (doc.IndexOf(*sheet_) >= doc.SheetCount()) throw EOleError("The sheet has been deleted");
    return doc;
}

Variant WorksheetObject::Name(const DispatchArgs&) {
    // Called only for its check, so asking for the name of a deleted sheet raises rather than
    // returning the old name.
    Document();
    return TextVariant(sheet_->Name);
}

Variant WorksheetObject::Index(const DispatchArgs&) {
    // IndexOf counts from zero and the automation Index counts from one, so the first sheet gives
    // 1.
    return Variant(static_cast<std::int32_t>(Document().IndexOf(*sheet_) + 1));
}

Variant WorksheetObject::Cells(const DispatchArgs&) {
    WorkbookDocument& doc = Document();
    // A sheet without Content has no cell grid, so no range can be made on it.
    if (!sheet_->Content) RaiseOleError("The " + doc.Where(*sheet_) + " is not a worksheet and has no cells");
    return NewDispatch<RangeObject>(book_, sheet_, std::vector<CellArea>{WholeSheet()});
}

std::vector<CellArea> WorksheetObject::AreasOf(const Variant& cell, const char* parameter) const {
    // A range object passed as Cell1 or Cell2 must belong to this sheet, compared by sheet
    // pointer, and its areas are taken as they are. Any other value is turned into text and
    // resolved by the document as an address or name on this sheet.
    if (cell.VType == varDispatch) {
        const RangeObject* range = DispatchObjectOf<RangeObject>(cell);
        if (!range || range->Sheet() != sheet_)
            RaiseOleError(std::string(parameter) + " is no range of the " + book_->Document->Where(*sheet_));
        return range->Areas();
    }
    return Document().ResolveRange(*sheet_, Utf8Of(cell));
}

// Range(Cell1) is the range Cell1 names; Range(Cell1, Cell2) the rectangle that spans both.
Variant WorksheetObject::Range(const DispatchArgs& args) {
    WorkbookDocument& doc = Document();
    if (!sheet_->Content) RaiseOleError("The " + doc.Where(*sheet_) + " is not a worksheet and has no cells");
    std::vector<CellArea> areas = AreasOf(args.Required(0), "Cell1");
    // With two arguments the result is a single rectangle that bounds every area of both
    // arguments. For example, Range("A1:B2", "D5") gives A1:D5, and a multi-area argument
    // collapses into that one area.
    if (args.Has(1)) {
        const std::vector<CellArea> second = AreasOf(args.Required(1), "Cell2");
        // The span starts from Cell1's first area, and widen then grows it over all areas, that
        // first one included.
        CellArea span = areas.front();
        auto widen = [&span](const std::vector<CellArea>& list) {
            for (const CellArea& a : list) {
                span.Top = std::min(span.Top, a.Top);
                span.Left = std::min(span.Left, a.Left);
                span.Bottom = std::max(span.Bottom, a.Bottom);
                span.Right = std::max(span.Right, a.Right);
            }
        };
        widen(areas);
        widen(second);
        areas = {span};
    }
    return NewDispatch<RangeObject>(book_, sheet_, std::move(areas));
}

// The shared guard for members that need the cell grid: it checks that the sheet still exists and
// has Content, then hands back the grid. Rows, Columns and the protection members call it for the
// check alone.
Worksheet& WorksheetObject::Cells() const {
    WorkbookDocument& doc = Document();
    if (!sheet_->Content) RaiseOleError("The " + doc.Where(*sheet_) + " is not a worksheet and has no cells");
    return *sheet_->Content;
}

// Rows(5) is row 5 across the sheet; Rows without an index every row.
Variant WorksheetObject::Rows(const DispatchArgs& args) {
    Cells();
    CellArea area = WholeSheet();
    if (args.Has(0)) {
        // The index is checked as a 64-bit integer before it is narrowed, so a huge value raises
        // instead of wrapping. Rows(3) gives the area from row 3 to row 3 across all columns.
        const std::int64_t row = args.Required(0).AsInteger();
        if (row < 1 || row > kMaxRows)
            RaiseOleError("Rows(" + std::to_string(row) + ") is outside the " + book_->Document->Where(*sheet_));
        area.Top = area.Bottom = static_cast<std::int32_t>(row);
    }
    return NewDispatch<RangeObject>(book_, sheet_, std::vector<CellArea>{area});
}

// Columns(2) or Columns("B") is that column down the sheet; Columns without an index every one.
Variant WorksheetObject::Columns(const DispatchArgs& args) {
    Cells();
    CellArea area = WholeSheet();
    if (args.Has(0)) {
        const Variant& index = args.Required(0);
        // A text index is read as a column name, so "B" gives 2. ItemCell treats a 0 from
        // ColumnNumber as no column, and here that 0 fails the range check below.
        const std::int64_t column = IsTextVariant(index) ? ColumnNumber(Utf8Of(index)) : index.AsInteger();
        if (column < 1 || column > kMaxColumns)
            RaiseOleError("Columns(" + Utf8Of(index) + ") is outside the " + book_->Document->Where(*sheet_));
        area.Left = area.Right = static_cast<std::int32_t>(column);
    }
    return NewDispatch<RangeObject>(book_, sheet_, std::vector<CellArea>{area});
}

Variant WorksheetObject::Select(const DispatchArgs&) {
    // Select and Activate both make this sheet the active one, and every argument is ignored.
    Document().Activate(*sheet_);
    return Variant();
}

// With DisplayAlerts on, the spreadsheet asks before it deletes a sheet that holds anything;
// nobody can answer here, so such a sheet stays (as if the question had been cancelled) and
// Delete returns false. With alerts off, or for an empty sheet, the sheet goes.
Variant WorksheetObject::Delete(const DispatchArgs&) {
    WorkbookDocument& doc = Document();
    // The application is held weakly. Once it is gone, no alert setting applies and the sheet is
    // deleted.
    const auto application = book_->Application.lock();
    if (application && application->DisplayAlerts) {
        // A sheet without Content counts as holding data, so with alerts on it is never deleted. A
        // worksheet counts as holding data only if some cell has a value or a formula; formatting
        // alone does not count.
        bool holdsData = !sheet_->Content;
        if (sheet_->Content) sheet_->Content->ForEachCell([&](std::int32_t row, std::int32_t column) {
            const CellContent content = sheet_->Content->Content(row, column);
            // The callback cannot stop the walk, so it keeps OR-ing and every cell is visited.
            holdsData = holdsData || content.HasValue || content.HasFormula;
        });
        if (holdsData) {
            LogServerMessage("The " + doc.Where(*sheet_) +
                             " was not deleted: DisplayAlerts is on, and nobody can confirm the deletion");
            return Variant(false);
        }
    }
    // After this call, Document() on this object or on any range of the sheet raises.
    doc.DeleteSheet(*sheet_);
    return Variant(true);
}

Variant WorksheetObject::ProtectContents(const DispatchArgs&) { return Variant(Cells().IsProtected()); }

Variant WorksheetObject::Protect(const DispatchArgs& args) {
    Cells();
    // Only an empty password is accepted: a missing argument and an empty string both protect
    // without one. The other Protect arguments are ignored, since protection is switched on as a
    // whole.
    if (args.Has(0) && !Utf8Of(args.Required(0)).empty())
        RaiseOleError("Protect: this server protects sheets without a password only");
    Document().ProtectSheet(*sheet_, true);
    return Variant();
}

Variant WorksheetObject::Unprotect(const DispatchArgs& args) {
    Cells();
    // No password can be checked, so any non-empty one raises before the sheet's state is looked
    // at.
    if (args.Has(0) && !Utf8Of(args.Required(0)).empty())
        RaiseOleError("Unprotect: this server protects sheets without a password only and cannot check one");
    Document().ProtectSheet(*sheet_, false);
    return Variant();
}

// ---- Range ----

const DispatchTable& RangeObject::Members() const {
    // _Default is the default member. A bare range reads or writes Value, and a range called with
    // arguments acts as Item.
    static const DispatchTable table =
        DispatchTable()
            .Property(u"Value", &RangeObject::GetValue, &RangeObject::SetValue, {u"RangeValueDataType"})
            .Property(u"Item", &RangeObject::Item, &RangeObject::SetItem, {u"RowIndex", u"ColumnIndex"})
            .Property(u"_Default", &RangeObject::GetDefault, &RangeObject::SetDefault, {u"RowIndex", u"ColumnIndex"})
            .Property(u"Row", &RangeObject::Row)
            .Property(u"Column", &RangeObject::Column)
            .Property(u"Count", &RangeObject::Count)
            .Property(u"Address", &RangeObject::Address)
            .Property(u"Cells", &RangeObject::Cells)
            .Property(u"Locked", &RangeObject::GetLocked, &RangeObject::SetLocked)
            .Method(u"Insert", &RangeObject::Insert, {u"Shift", u"CopyOrigin"})
            .Method(u"AutoFit", &RangeObject::AutoFit)
            .Default(u"_Default");
    return table;
}

WorkbookDocument& RangeObject::Document() const {
    WorkbookDocument& doc = book_->Use();
    if (doc.IndexOf(*sheet_) >= doc.SheetCount()) throw EOleError("The sheet of the range has been deleted");
    return doc;
}

// Only the first area is read, even for a multi-area range. One cell gives its value directly; a
// larger area gives a two-dimensional array with both dimensions based at 1.
Variant RangeObject::GetValue(const DispatchArgs&) {
    WorkbookDocument& doc = Document();
    const CellArea& area = areas_.front();
    if (area.CellCount() == 1) return doc.ReadCell(*sheet_, area.Top, area.Left);
    // The limit of 4,194,304 cells is checked before the array is allocated, and rows and columns
    // are narrowed to 32 bits only after it holds.
    if (area.CellCount() > kMaxRangeCells)
        RaiseOleError("The range " + AreaName(area) + " of the " + doc.Where(*sheet_) +
                      " is too large to read at once (" + std::to_string(area.CellCount()) + " cells)");
    const auto rows = static_cast<std::int32_t>(area.Rows()), columns = static_cast<std::int32_t>(area.Columns());
    Variant values = VarArrayCreate({1, rows, 1, columns}, varVariant);
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t c = 0; c < columns; ++c) {
            // Cell (Top + r, Left + c) is stored at index [r + 1, c + 1].
            const std::int32_t at[] = {r + 1, c + 1};
            VarArrayPut(values, doc.ReadCell(*sheet_, area.Top + r, area.Left + c), at);
        }
    }
    return values;
}

// A single value goes to every cell; an array goes cell by cell (a one-dimensional array
// across each row), and cells it does not reach get #N/A.
void RangeObject::CheckSize(const WorkbookDocument& doc, const char* what) const {
    // Counts the cells of all areas. SetValue, GetLocked and SetLocked call it before any work, so
    // an oversized range is refused before any cell is read or changed.
    if (CellCount(areas_) > kMaxRangeCells)
        RaiseOleError("The range " + AreaName(areas_.front()) + " of the " + doc.Where(*sheet_) + " is too large to " +
                      what + " at once");
}

void RangeObject::SetValue(const DispatchArgs&, const Variant& value) {
    WorkbookDocument& doc = Document();
    CheckSize(doc, "write");
    // A dims value of 0 means a scalar, which is written to every cell. An array of more than two
    // dimensions is refused before any cell changes.
    const int dims = VarIsArray(value) ? VarArrayDimCount(value) : 0;
    if (dims > 2) RaiseOleError("An array of " + std::to_string(dims) + " dimensions cannot be written to a range");
    // The offsets r and c are relative to each area, so every area of a multi-area range is filled
    // from the array's first element.
    for (const CellArea& area : areas_) {
        for (std::int32_t r = 0; r < area.Rows(); ++r) {
            for (std::int32_t c = 0; c < area.Columns(); ++c) {
                const std::int32_t row = area.Top + r, column = area.Left + c;
                if (dims == 0) {
                    doc.WriteCell(*sheet_, row, column, value);
                    continue;
                }
                // For a 2-D array, first indexes by row offset; for a 1-D array, it indexes by
                // column offset, so the array runs across each row and repeats on every row. For
                // example, Array(1,2) based at 0 written to A1:C2 gives 1, 2, #N/A in both rows.
                const std::int32_t first = VarArrayLowBound(value, 1) + (dims == 2 ? r : c);
                const bool inFirst = first <= VarArrayHighBound(value, 1);
                if (dims == 1) {
                    doc.WriteCell(*sheet_, row, column, inFirst ? VarArrayGet(value, first) : kNotAvailable);
                    continue;
                }
                // A cell is filled from a 2-D array only when both indexes are within bounds. A
                // 2x2 array written to A1:C3 fills A1:B2, and every other cell gets #N/A.
                const std::int32_t second = VarArrayLowBound(value, 2) + c;
                const std::int32_t at[] = {first, second};
                const bool inside = inFirst && second <= VarArrayHighBound(value, 2);
                doc.WriteCell(*sheet_, row, column, inside ? VarArrayGet(value, at) : kNotAvailable);
            }
        }
    }
}

// With one argument, cells are counted row by row across the first area's width. In B2:D5 (width
// 3), Item(4) is row 2 + 3/3 = 3 and column 2 + 3%3 = 2, which is B3. An index past the area's
// last row is allowed and goes further down.
CellAddress RangeObject::ItemCell(const DispatchArgs& args) const {
    const CellArea& area = areas_.front();
    const Variant& first = args.Required(0);
    std::int64_t row = 0, column = 0;
    std::string written;
    if (!args.Has(1)) {
        const std::int64_t index = first.AsInteger();
        written = std::to_string(index);
        const std::int64_t width = area.Columns();
        // An index below 1 maps to row and column 0, which IsValidCell rejects with the common
        // message.
        row = index >= 1 ? area.Top + (index - 1) / width : 0;
        column = index >= 1 ? area.Left + (index - 1) % width : 0;
    } else {
        const std::int64_t rowIndex = first.AsInteger();
        const Variant& second = args.Required(1);
        std::int64_t columnIndex = 0;
        if (IsTextVariant(second)) {
            columnIndex = ColumnNumber(Utf8Of(second));
            if (columnIndex == 0) RaiseOleError("Item: \"" + Utf8Of(second) + "\" is not a column");
            written = std::to_string(rowIndex) + ", \"" + Utf8Of(second) + "\"";
        } else {
            columnIndex = second.AsInteger();
            written = std::to_string(rowIndex) + ", " + std::to_string(columnIndex);
        }
        // With two arguments, the indexes are offsets from the area's top-left cell, counted from
        // 1. They may point outside the area, including above or to the left of it: Item(0,0) on
        // B2 is A1.
        row = std::int64_t{area.Top} + rowIndex - 1;
        column = std::int64_t{area.Left} + columnIndex - 1;
    }
    if (!IsValidCell(row, column))
        RaiseOleError("Item(" + written + ") is outside the " + book_->Document->Where(*sheet_) +
                      ": rows run from 1 to 1048576 and columns from 1 to 16384");
    // The casts come after the range check, so they cannot lose bits.
    return {static_cast<std::int32_t>(row), static_cast<std::int32_t>(column)};
}

Variant RangeObject::ItemRange(const CellAddress& cell) const {
    return NewDispatch<RangeObject>(book_, sheet_, std::vector<CellArea>{{cell.Row, cell.Column, cell.Row, cell.Column}});
}

Variant RangeObject::Item(const DispatchArgs& args) {
    Document();
    return ItemRange(ItemCell(args));
}

void RangeObject::SetItem(const DispatchArgs& args, const Variant& value) {
    WorkbookDocument& doc = Document();
    const CellAddress cell = ItemCell(args);
    doc.WriteCell(*sheet_, cell.Row, cell.Column, value);
}

// Whether a first argument is given decides the behaviour. With one, the default member acts as
// Item and returns a range rather than a value; without one, it acts as Value.
Variant RangeObject::GetDefault(const DispatchArgs& args) { return args.Has(0) ? Item(args) : GetValue(args); }

void RangeObject::SetDefault(const DispatchArgs& args, const Variant& value) {
    if (args.Has(0)) SetItem(args, value);
    else SetValue(args, value);
}

Variant RangeObject::Row(const DispatchArgs&) {
    Document();
    return Variant(areas_.front().Top);
}

Variant RangeObject::Column(const DispatchArgs&) {
    Document();
    return Variant(areas_.front().Left);
}

Variant RangeObject::Count(const DispatchArgs&) {
    Document();
    const std::int64_t count = CellCount(areas_);
    // The count is returned as a 32-bit integer when it fits and as a double otherwise.
    if (count <= INT32_MAX) return Variant(static_cast<std::int32_t>(count));
    return Variant(static_cast<double>(count));
}

Variant RangeObject::Address(const DispatchArgs&) {
    Document();
    std::string text;
    // Each area is written in absolute form and the areas are joined by commas, as
    // "$A$1:$B$2,$D$4". No sheet name is included.
    for (const CellArea& area : areas_) text += (text.empty() ? "" : ",") + Absolute(area);
    return TextVariant(text);
}

Variant RangeObject::Cells(const DispatchArgs&) {
    Document();
    // Returns a new object over the same areas, so Range.Cells addresses exactly what the range
    // does.
    return NewDispatch<RangeObject>(book_, sheet_, areas_);
}

Variant RangeObject::GetLocked(const DispatchArgs&) {
    const WorkbookDocument& doc = Document();
    CheckSize(doc, "read");
    return doc.CellsLocked(*sheet_, areas_);
}

void RangeObject::SetLocked(const DispatchArgs&, const Variant& value) {
    WorkbookDocument& doc = Document();
    CheckSize(doc, "write");
    // The assigned value is converted with AsBoolean, and the same setting is applied to all
    // areas.
    doc.SetCellsLocked(*sheet_, areas_, value.AsBoolean());
}

// Whole rows (Rows(5)) or whole columns (Columns(2)) are inserted before the range's first
// row or column, as many as it has; the cells there and beyond move down or right.
Variant RangeObject::Insert(const DispatchArgs&) {
    WorkbookDocument& doc = Document();
    const CellArea& area = areas_.front();
    // A range is whole rows when it spans every column, and whole columns when it spans every row.
    // The whole sheet is both and a plain block is neither; both cases are refused, as is a
    // multi-area range.
    const bool wholeRows = area.Left == 1 && area.Right == kMaxColumns;
    const bool wholeColumns = area.Top == 1 && area.Bottom == kMaxRows;
    if (areas_.size() != 1 || wholeRows == wholeColumns)
        RaiseOleError("Insert: only whole rows or whole columns can be inserted (" + AreaName(area) + " of the " +
                      doc.Where(*sheet_) + ")");
    Insertion insertion;
    insertion.Along = wholeRows ? Axis::Rows : Axis::Columns;
    // Rows 3 to 4 give At 3 and Count 2 along Rows, so two new rows are inserted before row 3.
    insertion.At = wholeRows ? area.Top : area.Left;
    insertion.Count = static_cast<std::int32_t>(wholeRows ? area.Rows() : area.Columns());
    doc.InsertCells(*sheet_, insertion);
    return Variant(true);
}

Variant RangeObject::AutoFit(const DispatchArgs&) {
    WorkbookDocument& doc = Document();
    const CellArea& area = areas_.front();
    // Only whole columns can be fitted. The whole sheet passes this check too, so Cells.AutoFit
    // fits every column.
    if (areas_.size() != 1 || area.Top != 1 || area.Bottom != kMaxRows)
        RaiseOleError("AutoFit: only whole columns can be fitted (" + AreaName(area) + " of the " + doc.Where(*sheet_) + ")");
    // Each column from Left to Right is fitted separately, so fitting B:D makes three calls.
    for (std::int32_t column = area.Left; column <= area.Right; ++column) doc.AutoFitColumn(*sheet_, column);
    return Variant(true);
}

}  // namespace rtl::xlsx
