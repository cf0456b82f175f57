// Reading a worksheet part into the cell store and writing it back (see worksheet.h).
#include "automation/xlsx/worksheet.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "automation/xlsx/formula_references.h"
#include "automation/xlsx/xml_scanner.h"

namespace rtl::xlsx {

namespace {

bool IsTrue(std::string_view value) { return value == "1" || value == "true"; }

// Parses the whole text as a decimal number. Trailing characters (as in "12a"), an empty text, or
// a value too large for 32 bits all return fallback instead.
std::int32_t ToInt(std::string_view text, std::int32_t fallback) {
    std::int32_t value = fallback;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : fallback;
}

// Where the start tag of an element's markup ends (its '>'), quoted values passed over.
std::size_t StartTagEnd(std::string_view markup) {
    // quote holds the quote character of the value being passed over, or 0 outside any value. So a
    // '>' inside a value such as a="x>y" does not end the tag.
    char quote = 0;
    for (std::size_t i = 0; i < markup.size(); ++i) {
        if (quote) {
            if (markup[i] == quote) quote = 0;
        } else if (markup[i] == '"' || markup[i] == '\'') {
            quote = markup[i];
        } else if (markup[i] == '>') {
            return i;
        }
    }
    // No unquoted '>' was found, so the whole markup is treated as the start tag.
    return markup.size();
}

// Where the element name of a tag's markup ends.
std::size_t TagNameEnd(std::string_view markup) {
    // Starts at 1 to step past '<' and stops at whitespace, '/' or '>'. For example, "<c r=..."
    // gives 2 and "<row/>" gives 4.
    std::size_t i = 1;
    while (i < markup.size() && markup[i] != ' ' && markup[i] != '\t' && markup[i] != '\n' && markup[i] != '\r' &&
           markup[i] != '/' && markup[i] != '>')
        ++i;
    return i;
}

}  // namespace

Worksheet::Worksheet(std::string xml) : xml_(std::move(xml)) {
    // The limit keeps every offset and length into xml_ within the 32-bit fields that rows and
    // cells store them in.
    if (xml_.size() >= std::numeric_limits<std::uint32_t>::max()) throw XmlError("the worksheet is too large", 0);
    Read();
    // Starting from the value read means no tabSelected change is written until selected_ is set
    // to something else.
    selected_ = selectedAsRead_;
}

// ---- Reading ----

void Worksheet::Read() {
    // Walks the root's children once. sheetData is read row by row, a few head elements are noted
    // by offset, and everything else is skipped with its subtree.
    XmlScanner scan(xml_);
    // Only the local name is compared, so a prefixed root such as x:worksheet is accepted too.
    if (scan.Next() != XmlToken::StartTag || scan.LocalName() != "worksheet")
        throw XmlError("the part is no worksheet", scan.Begin());
    // Exactly one sheetData is required: a second one throws inside the loop, and none throws
    // after it.
    bool sawSheetData = false;
    if (!scan.IsEmptyElement()) {
        for (;;) {
            const XmlToken token = scan.Next();
            if (token == XmlToken::End) break;
            if (token != XmlToken::StartTag) continue;
            const std::string_view name = scan.LocalName();
            if (name == "sheetData") {
                if (sawSheetData) throw XmlError("a second <sheetData>", scan.Begin());
                sawSheetData = true;
                ReadSheetData(scan);
                continue;
            }
            XmlAttribute a;
            // Only the position and length of the ref value are kept, so HeadSplices can later
            // replace it in place in xml_.
            if (name == "dimension" && FindAttribute(scan.AttributeText(), scan.AttributeOffset(), "ref", a)) {
                dimension_ = ValueSpan{a.ValueBegin, a.RawValue.size()};
            } else if (name == "sheetProtection" && FindAttribute(scan.AttributeText(), scan.AttributeOffset(), "sheet", a)) {
                protected_ = IsTrue(a.RawValue);
            } else if (name == "cols" && !scan.IsEmptyElement()) {
                NoteColumns(scan);
                continue;
            } else if (name == "sheetViews" && !scan.IsEmptyElement()) {
                // The loop ends at the end tag that brings the depth one below the depth recorded
                // here, which is sheetViews' own end tag.
                const std::size_t depth = scan.Depth();
                for (;;) {
                    const XmlToken inner = scan.Next();
                    if (inner == XmlToken::EndTag && scan.Depth() == depth - 1) break;
                    if (inner != XmlToken::StartTag) continue;
                    // Only the first sheetView is noted; sheetViewNameEnd_ still being 0 means
                    // none has been seen yet.
                    if (sheetViewNameEnd_ == 0 && scan.LocalName() == "sheetView") {
                        // Begin() + 1 steps past '<', and adding the full (prefixed) name length
                        // gives the point just after the element name. A new tabSelected attribute
                        // can be inserted there.
                        sheetViewNameEnd_ = scan.Begin() + 1 + scan.Name().size();
                        if (FindAttribute(scan.AttributeText(), scan.AttributeOffset(), "tabSelected", a)) {
                            tabSelected_ = ValueSpan{a.ValueBegin, a.RawValue.size()};
                            selectedAsRead_ = IsTrue(a.RawValue);
                        }
                    }
                    // The children of each view are skipped whole, so the loop only sees sheetView
                    // elements at one depth.
                    if (!scan.IsEmptyElement()) scan.SkipElement();
                }
                continue;
            }
            // Skipping the subtree keeps the children of unknown elements from being taken as
            // children of worksheet.
            if (!scan.IsEmptyElement()) scan.SkipElement();
        }
    }
    // Offset 0 is given because no single element is at fault.
    if (!sawSheetData) throw XmlError("the worksheet has no <sheetData>", 0);
}

// Records a column range only when a col has min, max and style all present. A col without style
// adds nothing, so InheritedStyle finds no format for its columns.
void Worksheet::NoteColumns(XmlScanner& scan) {
    const std::size_t depth = scan.Depth();
    for (;;) {
        const XmlToken token = scan.Next();
        if (token == XmlToken::EndTag && scan.Depth() == depth - 1) return;
        if (token != XmlToken::StartTag) continue;
        if (scan.LocalName() == "col") {
            XmlAttribute min, max, style;
            const std::string_view text = scan.AttributeText();
            const std::size_t at = scan.AttributeOffset();
            if (FindAttribute(text, at, "min", min) && FindAttribute(text, at, "max", max) &&
                FindAttribute(text, at, "style", style))
                columnFormats_.push_back({ToInt(min.RawValue, 0), ToInt(max.RawValue, -1), ToInt(style.RawValue, -1)});
        }
        if (!scan.IsEmptyElement()) scan.SkipElement();
    }
}

// The start tag's span is kept so the writers can copy it unchanged, or reopen it when it is
// self-closing.
void Worksheet::ReadSheetData(XmlScanner& scan) {
    sheetDataBegin_ = scan.Begin();
    sheetDataTagEnd_ = scan.End();
    const std::string_view name = scan.Name();
    // prefix_ is whatever precedes the local name, for example "x:" for x:sheetData and empty
    // otherwise. It is used when new row and sheetData tags are written.
    prefix_ = std::string(name.substr(0, name.size() - scan.LocalName().size()));
    if (scan.IsEmptyElement()) {
        sheetDataEmpty_ = true;
        // For <sheetData/> the content and the element both end where the tag ends, so
        // AppendSheetData has nothing between to copy.
        sheetDataContentEnd_ = sheetDataEnd_ = sheetDataTagEnd_;
        return;
    }
    const std::size_t depth = scan.Depth();
    // previousRow is carried across ReadRow calls, so row numbers must rise strictly and an
    // unnumbered row counts on from the last.
    std::uint32_t previousRow = 0;
    for (;;) {
        const XmlToken token = scan.Next();
        if (token == XmlToken::EndTag && scan.Depth() == depth - 1) break;
        if (token != XmlToken::StartTag) continue;
        if (scan.LocalName() == "row") ReadRow(scan, previousRow);
        else if (!scan.IsEmptyElement()) scan.SkipElement();
    }
    // The scanner stands on </sheetData>: Begin is where that tag starts and End is just past it.
    sheetDataContentEnd_ = scan.Begin();
    sheetDataEnd_ = scan.End();
}

void Worksheet::ReadRow(XmlScanner& scan, std::uint32_t& previousRow) {
    const std::size_t rowBegin = scan.Begin();
    XmlAttribute a;
    // An unnumbered row takes the next number; for example, a row without r after r="3" becomes
    // row 4.
    std::uint32_t number = previousRow + 1;
    const bool implicit = !FindAttribute(scan.AttributeText(), scan.AttributeOffset(), "r", a);
    if (!implicit) {
        const std::int32_t r = ToInt(a.RawValue, 0);
        // ToInt returns 0 for text that is not a number, so such text is also reported here as an
        // invalid row number.
        if (r < 1 || r > kMaxRows) throw XmlError("invalid row number \"" + std::string(a.RawValue) + "\"", a.ValueBegin);
        number = static_cast<std::uint32_t>(r);
        // Rows must strictly ascend; a repeated number such as 5 after 5 throws.
        if (number <= previousRow)
            throw XmlError("row " + std::to_string(number) + " comes after row " + std::to_string(previousRow), rowBegin);
    }
    // Only an unnumbered row can get here past the limit, when it follows row kMaxRows.
    if (number > static_cast<std::uint32_t>(kMaxRows)) throw XmlError("too many rows", rowBegin);
    previousRow = number;
    StoredRow& row = store_.AppendRow(number);
    // All positions are into xml_. Offset is at '<', ContentBegin is just after the start tag,
    // ContentEnd is where </row> starts, and Length covers the whole element.
    row.Offset = static_cast<std::uint32_t>(rowBegin);
    row.ContentBegin = static_cast<std::uint32_t>(scan.End());
    row.ImplicitNumber = implicit;
    if (scan.IsEmptyElement()) {
        // An empty row has an empty content range at the end of its tag; AppendRow tests
        // ContentBegin == Offset + Length to detect it.
        row.ContentEnd = row.ContentBegin;
        row.Length = static_cast<std::uint32_t>(scan.End() - rowBegin);
        return;
    }
    const std::size_t depth = scan.Depth();
    // Cells follow the same scheme as rows: a cell without r takes the column after the previous
    // one.
    std::uint32_t previousColumn = 0;
    for (;;) {
        const XmlToken token = scan.Next();
        if (token == XmlToken::EndTag && scan.Depth() == depth - 1) break;
        if (token != XmlToken::StartTag) continue;
        if (scan.LocalName() != "c") {
            if (!scan.IsEmptyElement()) scan.SkipElement();
            continue;
        }
        StoredCell cell;
        cell.Offset = static_cast<std::uint32_t>(scan.Begin());
        std::uint32_t column = previousColumn + 1;
        cell.ImplicitReference = !FindAttribute(scan.AttributeText(), scan.AttributeOffset(), "r", a);
        if (!cell.ImplicitReference) {
            CellAddress address;
            if (!ParseCellName(a.RawValue, address))
                throw XmlError("invalid cell reference \"" + std::string(a.RawValue) + "\"", a.ValueBegin);
            // The reference must lie in the enclosing row, so B5 inside row 4 throws.
            if (static_cast<std::uint32_t>(address.Row) != number)
                throw XmlError("cell " + std::string(a.RawValue) + " is in row " + std::to_string(number), a.ValueBegin);
            column = static_cast<std::uint32_t>(address.Column);
            // Columns must strictly ascend within a row; a repeat or a step back throws.
            if (column <= previousColumn) throw XmlError("cell " + std::string(a.RawValue) + " is out of order", cell.Offset);
        }
        // This also catches unnumbered cells that run past the last column.
        if (column > static_cast<std::uint32_t>(kMaxColumns)) throw XmlError("too many cells in a row", cell.Offset);
        previousColumn = column;
        cell.Column = static_cast<std::uint16_t>(column);
        if (!scan.IsEmptyElement()) {
            const std::size_t cellDepth = scan.Depth();
            for (;;) {
                const XmlToken inner = scan.Next();
                if (inner == XmlToken::EndTag && scan.Depth() == cellDepth - 1) break;
                if (inner != XmlToken::StartTag) continue;
                // Only f children are examined; value and other children are skipped, and the
                // cell's markup is reparsed only when Content asks for it.
                if (scan.LocalName() == "f") {
                    cell.HasFormula = true;
                    NoteFormula(scan, number, column);
                }
                else if (!scan.IsEmptyElement()) scan.SkipElement();
            }
        }
        // For an empty cell End is just after "/>"; otherwise it is just after the end tag that
        // stopped the inner loop. Either way, Length spans the whole cell element.
        cell.Length = static_cast<std::uint32_t>(scan.End() - cell.Offset);
        row.Cells.push_back(cell);
    }
    // The scanner stands on </row>, so its Begin is the end of the row's content and its End the
    // end of the row.
    row.ContentEnd = static_cast<std::uint32_t>(scan.Begin());
    row.Length = static_cast<std::uint32_t>(scan.End() - rowBegin);
}

// Keeps two kinds of formula information. For a shared formula's defining cell (t="shared" with a
// parsable ref and an si), it keeps the group's index, anchor cell, area and text. For array and
// dataTable formulas, it keeps only the area.
void Worksheet::NoteFormula(XmlScanner& scan, std::uint32_t row, std::uint32_t column) {
    const std::string_view text = scan.AttributeText();
    const std::size_t at = scan.AttributeOffset();
    XmlAttribute type, ref, index;
    CellArea area;
    const bool hasType = FindAttribute(text, at, "t", type);
    const bool hasArea = FindAttribute(text, at, "ref", ref) && ParseArea(ref.RawValue, area);
    // A shared-formula cell without ref does not match here, and its f element is skipped below.
    if (hasType && type.RawValue == "shared" && hasArea && FindAttribute(text, at, "si", index)) {
        SharedFormulaGroup group;
        const auto [end, ec] =
            std::from_chars(index.RawValue.data(), index.RawValue.data() + index.RawValue.size(), group.Index);
        // Only failure to parse leading digits is rejected here.
        if (ec != std::errc()) throw XmlError("invalid shared formula index", index.ValueBegin);
        group.Anchor = {static_cast<std::int32_t>(row), static_cast<std::int32_t>(column)};
        group.Area = area;
        if (!scan.IsEmptyElement()) AppendElementText(scan, group.Formula);
        sharedFormulas_.push_back(std::move(group));
        return;
    }
    // The text of these formulas is not kept, only the area they cover, which InsertCells keeps up
    // to date.
    if (hasType && (type.RawValue == "array" || type.RawValue == "dataTable") && hasArea)
        lockedFormulaAreas_.push_back(area);
    if (!scan.IsEmptyElement()) scan.SkipElement();
}

// ---- Cells ----

CellContent Worksheet::Content(std::int32_t row, std::int32_t column) const {
    // A cell the store does not hold reads as a default, empty CellContent.
    const StoredCell* cell = store_.Find(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column));
    if (!cell) return {};
    // An edited cell returns its edit; otherwise the cell's original markup is parsed on each
    // call, with its offset in xml_ passed along.
    if (cell->Edit) return store_.EditOf(*cell);
    return ParseCellMarkup(std::string_view(xml_).substr(cell->Offset, cell->Length), cell->Offset);
}

void Worksheet::SetContent(std::int32_t row, std::int32_t column, CellContent content) {
    // Content with no value, no formula, no style (Style < 0) and no attributes is marked not
    // present. It is still stored as an edit, but the iterators and UsedArea pass over it.
    content.Present = content.HasValue || content.HasFormula || content.Style >= 0 || !content.Attributes.empty();
    // Obtain makes the cell when the store does not hold it yet, so setting empty content on a new
    // position still leaves a stored cell.
    StoredCell& cell = store_.Obtain(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column));
    store_.SetEdit(cell, std::move(content));
    // cellsChanged_ makes both writers reconsider the dimension ref.
    cellsChanged_ = true;
}

// Visits each loaded cell that has no edit and each edited cell whose edit is present, row by row.
void Worksheet::ForEachCell(const std::function<void(std::int32_t, std::int32_t)>& visit) const {
    for (const auto& [number, row] : store_.AllRows())
        for (const StoredCell& cell : row.Cells)
            if (!cell.Edit || store_.EditOf(cell).Present)
                visit(static_cast<std::int32_t>(number), static_cast<std::int32_t>(cell.Column));
}

void Worksheet::ForEachCellIn(const CellArea& area, const std::function<void(std::int32_t, std::int32_t)>& visit) const {
    const auto& rows = store_.AllRows();
    // lower_bound finds the first row at or below Top, and the loop stops past Bottom because the
    // rows are visited in ascending number.
    for (auto r = rows.lower_bound(static_cast<std::uint32_t>(area.Top));
         r != rows.end() && r->first <= static_cast<std::uint32_t>(area.Bottom); ++r)
        for (const StoredCell& cell : r->second.Cells)
            if (cell.Column >= area.Left && cell.Column <= area.Right && (!cell.Edit || store_.EditOf(cell).Present))
                visit(static_cast<std::int32_t>(r->first), static_cast<std::int32_t>(cell.Column));
}

// Edited cells are judged by their edit's HasFormula flag; unedited ones by the flag set while
// reading.
void Worksheet::ForEachFormulaCell(const std::function<void(std::int32_t, std::int32_t)>& visit) const {
    for (const auto& [number, row] : store_.AllRows())
        for (const StoredCell& cell : row.Cells)
            if (cell.Edit ? store_.EditOf(cell).HasFormula : cell.HasFormula)
                visit(static_cast<std::int32_t>(number), static_cast<std::int32_t>(cell.Column));
}

bool Worksheet::HasContentAtEdge(Axis along) const {
    // For rows this is the last row across all columns; for columns it is the last column down all
    // rows. A cell there holding only a style does not count.
    const CellArea edge = along == Axis::Rows ? CellArea{kMaxRows, 1, kMaxRows, kMaxColumns}
                                              : CellArea{1, kMaxColumns, kMaxRows, kMaxColumns};
    bool found = false;
    ForEachCellIn(edge, [&](std::int32_t row, std::int32_t column) {
        const CellContent content = Content(row, column);
        found = found || content.HasValue || content.HasFormula;
    });
    return found;
}

// The store moves the cells. Shared-formula anchors and areas, locked formula areas and column
// formats are moved by the same insertion so they stay on the same cells. A value is only replaced
// when AreaAfterInsertion returns one.
void Worksheet::InsertCells(const Insertion& insertion) {
    store_.Insert(insertion);
    // The anchor is treated as a one-cell area so it moves by the same rule as the areas.
    for (SharedFormulaGroup& group : sharedFormulas_) {
        CellArea anchor{group.Anchor.Row, group.Anchor.Column, group.Anchor.Row, group.Anchor.Column};
        if (const auto moved = AreaAfterInsertion(anchor, insertion)) group.Anchor = {moved->Top, moved->Left};
        if (const auto moved = AreaAfterInsertion(group.Area, insertion)) group.Area = *moved;
    }
    for (CellArea& area : lockedFormulaAreas_)
        if (const auto moved = AreaAfterInsertion(area, insertion)) area = *moved;
    // Column formats shift only for column insertions. Row 1 stands in only to form an area from
    // the column range.
    if (insertion.Along == Axis::Columns) {
        for (ColumnFormat& f : columnFormats_) {
            CellArea columns{1, f.First, 1, f.Last};
            if (const auto moved = AreaAfterInsertion(columns, insertion)) {
                f.First = moved->Left;
                f.Last = moved->Right;
            }
        }
    }
    cellsChanged_ = true;
}

void Worksheet::ForgetSharedFormula(std::int64_t index) {
    // Removes every group carrying that index, if more than one does.
    std::erase_if(sharedFormulas_, [index](const SharedFormulaGroup& g) { return g.Index == index; });
}

// A row's s attribute applies only when that row's customFormat is true. Otherwise the first
// column range containing the column gives the style, and -1 means none. For example, <row r="2"
// s="4" customFormat="1"> gives 4 for any cell in row 2.
std::int32_t Worksheet::InheritedStyle(std::int32_t row, std::int32_t column) const {
    const auto found = store_.AllRows().find(static_cast<std::uint32_t>(row));
    if (found != store_.AllRows().end() && found->second.Loaded()) {
        const StoredRow& r = found->second;
        // Only a loaded row has a start tag in xml_ to read its attributes from.
        const std::string_view tag = std::string_view(xml_).substr(r.Offset, r.ContentBegin - r.Offset);
        const std::size_t nameEnd = TagNameEnd(tag);
        // The attributes stop before "/>" for an empty row and before ">" otherwise.
        const std::size_t attributesEnd = tag.ends_with("/>") ? tag.size() - 2 : tag.size() - 1;
        const std::string_view attributes = tag.substr(nameEnd, attributesEnd - nameEnd);
        XmlAttribute custom, style;
        // r.Offset + nameEnd makes the found positions count from the start of xml_.
        if (FindAttribute(attributes, r.Offset + nameEnd, "customFormat", custom) && IsTrue(custom.RawValue) &&
            FindAttribute(attributes, r.Offset + nameEnd, "s", style))
            return ToInt(style.RawValue, -1);
    }
    // The ranges are checked in the order read, and the first one containing the column wins.
    for (const ColumnFormat& f : columnFormats_)
        if (column >= f.First && column <= f.Last) return f.Style;
    return -1;
}

// Gives the bounding box of all present cells, or nothing when there are none. Rows come in
// ascending order, so Top is set by the first row with a present cell and Bottom by the last. For
// example, cells at B2, D5 and A7 give A2:D7.
std::optional<CellArea> Worksheet::UsedArea() const {
    std::optional<CellArea> used;
    auto present = [&](const StoredCell& cell) { return !cell.Edit || store_.EditOf(cell).Present; };
    for (const auto& [number, row] : store_.AllRows()) {
        const auto first = std::find_if(row.Cells.begin(), row.Cells.end(), present);
        if (first == row.Cells.end()) continue;
        // The last present cell in the row is found by searching from the end.
        const auto last = std::find_if(row.Cells.rbegin(), row.Cells.rend(), present);
        const auto r = static_cast<std::int32_t>(number);
        if (!used) {
            used = CellArea{r, first->Column, r, last->Column};
            continue;
        }
        used->Bottom = r;
        used->Left = std::min<std::int32_t>(used->Left, first->Column);
        used->Right = std::max<std::int32_t>(used->Right, last->Column);
    }
    return used;
}

// ---- Writing ----

std::optional<std::string> Worksheet::GrownDimension(std::string_view written) const {
    // The dimension grows to take in new cells; it never shrinks (it may cover merged cells
    // and formats that have no cell).
    std::optional<CellArea> used = UsedArea();
    // Declared ref A1:C3 and used area B2:E4 give A1:E4. If the written ref does not parse, the
    // used area alone is taken.
    CellArea declared;
    if (used && ParseArea(written, declared)) {
        used->Top = std::min(used->Top, declared.Top);
        used->Left = std::min(used->Left, declared.Left);
        used->Bottom = std::max(used->Bottom, declared.Bottom);
        used->Right = std::max(used->Right, declared.Right);
    }
    // Nothing is returned when there are no present cells, or when the result equals what is
    // already written.
    if (!used || written == AreaName(*used)) return std::nullopt;
    return AreaName(*used);
}

// Collects the replacements for text outside sheetData: the dimension ref value, and the
// tabSelected value or a new tabSelected attribute. A splice of Length 0 is an insertion.
std::vector<Worksheet::Splice> Worksheet::HeadSplices() const {
    std::vector<Splice> splices;
    if (cellsChanged_ && dimension_) {
        const std::string_view written = std::string_view(xml_).substr(dimension_->Offset, dimension_->Length);
        if (const auto grown = GrownDimension(written)) splices.push_back({dimension_->Offset, dimension_->Length, *grown});
    }
    if (selected_ != selectedAsRead_) {
        // When there is no tabSelected attribute, one is inserted only for selecting and only if a
        // sheetView was found.
        if (tabSelected_) splices.push_back({tabSelected_->Offset, tabSelected_->Length, selected_ ? "1" : "0"});
        else if (selected_ && sheetViewNameEnd_) splices.push_back({sheetViewNameEnd_, 0, " tabSelected=\"1\""});
    }
    // AppendWithSplices walks forward through xml_, so the splices must be in offset order.
    std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.Offset < b.Offset; });
    return splices;
}

// Copies xml_ from from to to, replacing each splice inside that range. For example, a dimension
// splice at 100 with Length 5 copies up to 100, writes the new text, and resumes copying at 105.
void Worksheet::AppendWithSplices(std::string& out, std::size_t from, std::size_t to,
                                  const std::vector<Splice>& splices) const {
    std::size_t pos = from;
    for (const Splice& s : splices) {
        // Splices outside this range belong to the other call made by Write.
        if (s.Offset < from || s.Offset >= to) continue;
        out.append(xml_, pos, s.Offset - pos);
        out += s.Text;
        pos = s.Offset + s.Length;
    }
    out.append(xml_, pos, to - pos);
}

// Inserts name="reference" right after the element name and leaves everything else as it was. For
// example, <c s="1"> becomes <c r="B2" s="1">.
void Worksheet::AppendWithReference(std::string& out, std::string_view markup, std::string_view name,
                                    std::string_view reference) const {
    const std::size_t nameEnd = TagNameEnd(markup);
    out.append(markup.substr(0, nameEnd));
    out += ' ';
    out += name;
    out += "=\"";
    out += reference;
    out += '"';
    out.append(markup.substr(nameEnd));
}

// Rebuilds the start tag with the new r first, drops the old r and any spans, and copies the other
// attributes raw. It then copies the rest, from ">" or "/>" onward, including any content.
void Worksheet::AppendWithNewReference(std::string& out, std::string_view markup, std::string_view reference) const {
    const std::size_t nameEnd = TagNameEnd(markup);
    const std::size_t tagEnd = StartTagEnd(markup);
    // Both bounds are checked before looking one character back, because StartTagEnd returns the
    // size when no '>' is found.
    const bool selfClosing = tagEnd > 0 && tagEnd < markup.size() && markup[tagEnd - 1] == '/';
    const std::size_t attributesEnd = selfClosing ? tagEnd - 1 : tagEnd;
    out.append(markup.substr(0, nameEnd));
    out += " r=\"";
    out += reference;
    out += '"';
    // Passing nameEnd as the base lets a.Begin and a.End index markup directly.
    XmlAttributeReader attributes(markup.substr(nameEnd, attributesEnd - nameEnd), nameEnd);
    XmlAttribute a;
    while (attributes.Next(a)) {
        // spans is dropped because the columns it describes may no longer hold once the row has
        // moved.
        if (a.Name == "r" || a.Name == "spans") continue;
        out += ' ';
        out.append(markup.substr(a.Begin, a.End - a.Begin));
    }
    out.append(markup.substr(attributesEnd));
}

void Worksheet::AppendLoadedCell(std::string& out, std::uint32_t row, const StoredCell& cell, bool moved) const {
    const std::string_view markup = std::string_view(xml_).substr(cell.Offset, cell.Length);
    // Cells in a moved row get their new reference. An unnumbered cell gets an explicit r, because
    // neighbouring cells may have been inserted. Otherwise the markup is copied byte for byte.
    if (moved) AppendWithNewReference(out, markup, CellName(static_cast<std::int32_t>(row), cell.Column));
    else if (cell.ImplicitReference) AppendWithReference(out, markup, "r", CellName(static_cast<std::int32_t>(row), cell.Column));
    else out.append(markup);
}

void Worksheet::AppendRow(std::string& out, std::uint32_t number, const StoredRow& row) const {
    const std::string_view xml(xml_);
    // An unchanged loaded row is copied as read, with only an r added if it had none.
    if (row.Loaded() && !row.Changed) {
        const std::string_view markup = xml.substr(row.Offset, row.Length);
        if (row.ImplicitNumber) AppendWithReference(out, markup, "r", std::to_string(number));
        else out.append(markup);
        return;
    }
    const std::size_t mark = out.size();
    const bool selfClosing = row.Loaded() && row.ContentBegin == row.Offset + row.Length;
    // The original start tag is kept only when no cell was added, the number was written, and the
    // row has not moved.
    if (row.Loaded() && !row.CellAdded && !row.ImplicitNumber && !row.Moved) {
        out.append(xml.substr(row.Offset, row.ContentBegin - row.Offset));
    } else if (row.Loaded()) {
        // The row's own start tag with its number, without the span of columns (which may no
        // longer hold); an empty row stays empty.
        std::string_view tag = xml.substr(row.Offset, row.ContentBegin - row.Offset);
        if (selfClosing) {
            AppendWithNewReference(out, tag, std::to_string(number));
            if (row.Cells.empty()) return;
            // Drops "/>" and any spaces before it, then reopens the tag with '>' so that the new
            // cells can follow.
            out.resize(out.size() - 2);
            while (out.back() == ' ') out.pop_back();
            out += '>';
        } else {
            AppendWithNewReference(out, tag, std::to_string(number));
        }
    } else {
        // A row that is not loaded gets a fresh tag in the sheetData's prefix.
        out += '<' + prefix_ + "row r=\"" + std::to_string(number) + "\">";
    }
    const std::size_t cellsBegin = out.size();
    // previous marks the end of the last loaded cell copied, so the text and other children
    // between cells are kept in place.
    std::size_t previous = row.ContentBegin;
    for (const StoredCell& cell : row.Cells) {
        if (cell.Loaded()) {
            out.append(xml_, previous, cell.Offset - previous);
            previous = cell.Offset + cell.Length;
        }
        if (cell.Edit)
            AppendCellMarkup(out, prefix_, CellName(static_cast<std::int32_t>(number), cell.Column), store_.EditOf(cell));
        else
            AppendLoadedCell(out, number, cell, row.Moved);
    }
    // For a loaded row that was not self-closing, copy what follows its last loaded cell up to
    // </row>, then </row> itself.
    if (row.Loaded() && !selfClosing) {
        out.append(xml_, previous, row.ContentEnd - previous);
        out.append(xml.substr(row.ContentEnd, row.Offset + row.Length - row.ContentEnd));
        return;
    }
    // Nothing written after the start tag means every edit was empty, so the whole row is taken
    // back out.
    if (!row.Loaded() && out.size() == cellsBegin) {
        out.resize(mark);  // a new row whose cells were all left empty
        return;
    }
    // This is reached by new rows with cells, and by self-closing loaded rows that were reopened
    // above.
    out += "</" + prefix_ + "row>";
}

// Writes every row in number order into the sheetData element, reusing the original markup between
// and around loaded rows.
void Worksheet::AppendSheetData(std::string& out) const {
    if (sheetDataEmpty_) {
        // Rows are built apart first, so that an empty result can keep the original self-closing
        // tag.
        std::string rows;
        for (const auto& [number, row] : store_.AllRows()) AppendRow(rows, number, row);
        std::string_view tag = std::string_view(xml_).substr(sheetDataBegin_, sheetDataTagEnd_ - sheetDataBegin_);
        if (rows.empty()) {
            out.append(tag);
            return;
        }
        // For example, <sheetData /> becomes <sheetData followed by '>', the rows, and a closing
        // tag in the same prefix.
        tag.remove_suffix(2);  // "/>"
        while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\t' || tag.back() == '\n' || tag.back() == '\r'))
            tag.remove_suffix(1);
        out.append(tag);
        out += '>';
        out += rows;
        out += "</" + prefix_ + "sheetData>";
        return;
    }
    // The gap before each loaded row is copied as read. A new row has no gap and is written where
    // its number places it.
    out.append(xml_, sheetDataBegin_, sheetDataTagEnd_ - sheetDataBegin_);
    std::size_t previous = sheetDataTagEnd_;
    for (const auto& [number, row] : store_.AllRows()) {
        if (row.Loaded()) {
            out.append(xml_, previous, row.Offset - previous);
            previous = row.Offset + row.Length;
        }
        AppendRow(out, number, row);
    }
    // sheetDataEnd_ lies past </sheetData>, so this copy includes the closing tag.
    out.append(xml_, previous, sheetDataEnd_ - previous);
}

std::string Worksheet::Write() const {
    // Once Frame has been called, the head and tail come from the tree instead of from splicing
    // xml_.
    if (frame_) return WriteFrame();
    const std::vector<Splice> splices = HeadSplices();
    std::string out;
    // About 1/16 extra plus 256 leaves room for grown references and added rows.
    out.reserve(xml_.size() + xml_.size() / 16 + 256);
    AppendWithSplices(out, 0, sheetDataBegin_, splices);
    AppendSheetData(out);
    AppendWithSplices(out, sheetDataEnd_, xml_.size(), splices);
    return out;
}

// ---- The frame ----

std::unique_ptr<pugi::xml_document> Worksheet::CopyFrame() const {
    // Copies the current frame if there is one. Otherwise it parses xml_ with the rows cut out, so
    // the tree never holds rows.
    auto frame = std::make_unique<pugi::xml_document>();
    if (frame_) {
        frame->reset(*frame_);
        return frame;
    }
    // The rows stand apart: an empty <sheetData/> holds their place in the tree.
    const std::string text = xml_.substr(0, sheetDataBegin_) + "<" + prefix_ + "sheetData/>" + xml_.substr(sheetDataEnd_);
    // The text outside sheetData is parsed unchanged; only the rows are left out.
    ParseXmlPart(*frame, text);
    return frame;
}

// The first call creates frame_, and from then on Write goes through WriteFrame. The node returned
// belongs to frame_.
pugi::xml_node Worksheet::Frame() {
    if (!frame_) frame_ = CopyFrame();
    return RootElement(*frame_);
}

std::string Worksheet::WriteFrame() const {
    pugi::xml_document copy;
    // Working on a copy keeps frame_ free of the dimension and tabSelected changes, so each Write
    // applies them afresh.
    copy.reset(*frame_);
    const pugi::xml_node root = RootElement(copy);
    if (cellsChanged_) {
        pugi::xml_attribute ref = ChildNamed(root, "dimension").attribute("ref");
        if (const auto grown = ref ? GrownDimension(ref.value()) : std::nullopt) ref.set_value(grown->c_str());
    }
    if (selected_ != selectedAsRead_) {
        pugi::xml_node view = ChildNamed(ChildNamed(root, "sheetViews"), "sheetView");
        pugi::xml_attribute mark = view.attribute("tabSelected");
        // An attribute is added only when a sheetView exists.
        if (view && !mark) mark = view.append_attribute("tabSelected");
        if (mark) mark.set_value(selected_ ? "1" : "0");
    }
    const std::string text = WriteXmlPart(copy);
    // The first occurrence of the placeholder is taken, and its "/>" marks where the serialized
    // tree resumes.
    const std::size_t place = text.find("<" + prefix_ + "sheetData");
    const std::size_t placeEnd = text.find("/>", place);
    std::string out = text.substr(0, place);
    out.reserve(xml_.size() + xml_.size() / 16 + text.size());
    AppendSheetData(out);
    // Resumes just past the "/>" of the empty sheetData placeholder, which the written rows
    // replace.
    out.append(text, placeEnd + 2);
    return out;
}

}  // namespace rtl::xlsx
