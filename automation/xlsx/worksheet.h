// One worksheet part: its XML, kept as read, and the cell store built from its <sheetData>.
// Reading walks the part once: it checks that the XML is well-formed and that rows and cells
// come in order, notes where every row and cell is, and picks up what writing needs (the
// dimension, the first sheet view, column and row formats, protection, shared and array
// formulas). Writing the part back copies every untouched row, cell and the markup around
// <sheetData> as it stands and emits new markup only for cells that were written.
//
// Edits of the sheet's structure (protection, column widths, references moved by an
// insertion) work on the markup around <sheetData> as a tree, the frame, built on first use;
// once it exists, writing serializes it around the rows instead of copying that markup.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/xlsx/cell_content.h"
#include "automation/xlsx/cell_reference.h"
#include "automation/xlsx/cell_store.h"
#include "automation/xlsx/xml_document.h"

namespace rtl::xlsx {

class XmlScanner;

// A shared formula: the cell that holds its text and the area of cells that share it.
struct SharedFormulaGroup {
    std::int64_t Index = 0;
    CellAddress Anchor;
    CellArea Area;
    std::string Formula;
};

class Worksheet {
public:
    // Reads the part; XmlError when it is malformed or its rows or cells are out of order.
    explicit Worksheet(std::string xml);

    // The cell's content as it stands now (Present false when the sheet does not have it).
    CellContent Content(std::int32_t row, std::int32_t column) const;
    // Replaces the cell's content (the cell is added when the sheet does not have it).
    void SetContent(std::int32_t row, std::int32_t column, CellContent content);
    // Every cell the sheet has, in row and column order.
    void ForEachCell(const std::function<void(std::int32_t row, std::int32_t column)>& visit) const;
    // Every cell the sheet has inside `area`, in row and column order.
    void ForEachCellIn(const CellArea& area, const std::function<void(std::int32_t row, std::int32_t column)>& visit) const;

    // Every cell with a formula, in row and column order.
    void ForEachFormulaCell(const std::function<void(std::int32_t row, std::int32_t column)>& visit) const;
    // Whether the sheet's last row (column) has a cell that is not empty: an insertion would
    // push it off the sheet.
    bool HasContentAtEdge(Axis along) const;
    // Moves the cells, the shared and array formula areas and the column formats for an
    // insertion (the frame's references are the caller's).
    void InsertCells(const Insertion& insertion);
    // The shared formula `index` has been written out cell by cell.
    void ForgetSharedFormula(std::int64_t index);

    // The format a new cell takes: its row's when the row has one, else its column's, else -1.
    std::int32_t InheritedStyle(std::int32_t row, std::int32_t column) const;
    bool IsProtected() const noexcept { return protected_; }
    void SetProtected(bool on) noexcept { protected_ = on; }
    const std::vector<SharedFormulaGroup>& SharedFormulas() const noexcept { return sharedFormulas_; }
    // Areas of array formulas and data tables, whose cells cannot be written one by one.
    const std::vector<CellArea>& LockedFormulaAreas() const noexcept { return lockedFormulaAreas_; }

    // The selection mark of the sheet's tab (its first sheet view).
    bool IsSelected() const noexcept { return selected_; }
    void SetSelected(bool selected) noexcept { selected_ = selected; }

    // Whether the part must be written back, and its new text.
    bool Changed() const noexcept { return cellsChanged_ || frame_ || selected_ != selectedAsRead_; }
    std::string Write() const;

    const std::string& Xml() const noexcept { return xml_; }

    // The frame's root element (<worksheet>), built on first use and written from then on.
    pugi::xml_node Frame();
    // A copy of the frame (as it is, or as the markup stands), to try edits on; SetFrame
    // keeps it when they are wanted.
    std::unique_ptr<pugi::xml_document> CopyFrame() const;
    void SetFrame(std::unique_ptr<pugi::xml_document> frame) { frame_ = std::move(frame); }

private:
    // A piece of the part outside <sheetData> that writing replaces.
    struct Splice {
        std::size_t Offset;
        std::size_t Length;
        std::string Text;
    };
    // Where an attribute's value stands in the part.
    struct ValueSpan {
        std::size_t Offset;
        std::size_t Length;
    };
    struct ColumnFormat {
        std::int32_t First, Last, Style;
    };

    void Read();
    void ReadSheetData(XmlScanner& scan);
    void ReadRow(XmlScanner& scan, std::uint32_t& previousRow);
    void NoteFormula(XmlScanner& scan, std::uint32_t row, std::uint32_t column);
    void NoteColumns(XmlScanner& scan);

    std::optional<CellArea> UsedArea() const;
    // The dimension grown to take in new cells; nothing when `written` stays.
    std::optional<std::string> GrownDimension(std::string_view written) const;
    std::vector<Splice> HeadSplices() const;
    std::string WriteFrame() const;
    void AppendSheetData(std::string& out) const;
    void AppendRowStartTag(std::string& out, std::uint32_t number, const StoredRow& row) const;
    void AppendWithSplices(std::string& out, std::size_t from, std::size_t to, const std::vector<Splice>& splices) const;
    void AppendRow(std::string& out, std::uint32_t number, const StoredRow& row) const;
    void AppendLoadedCell(std::string& out, std::uint32_t row, const StoredCell& cell, bool moved) const;
    void AppendWithReference(std::string& out, std::string_view markup, std::string_view name,
                             std::string_view reference) const;
    void AppendWithNewReference(std::string& out, std::string_view markup, std::string_view reference) const;

    std::string xml_;
    CellStore store_;
    std::string prefix_;  // namespace prefix of the sheet's elements, with its colon
    std::size_t sheetDataBegin_ = 0, sheetDataTagEnd_ = 0, sheetDataContentEnd_ = 0, sheetDataEnd_ = 0;
    bool sheetDataEmpty_ = false;  // written as <sheetData/>
    std::optional<ValueSpan> dimension_;
    std::size_t sheetViewNameEnd_ = 0;  // where attributes can be added to the first sheet view
    std::optional<ValueSpan> tabSelected_;
    bool selectedAsRead_ = false, selected_ = false;
    bool protected_ = false;
    bool cellsChanged_ = false;
    std::vector<ColumnFormat> columnFormats_;
    std::vector<SharedFormulaGroup> sharedFormulas_;
    std::vector<CellArea> lockedFormulaAreas_;
    std::unique_ptr<pugi::xml_document> frame_;
};

}  // namespace rtl::xlsx
