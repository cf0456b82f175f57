// The cells of one worksheet: rows by number, each with its cells by column. A cell read from
// the part is a position and the place of its markup in the part's XML (16 bytes); a cell that
// was written holds its new content apart. Row and cell numbers are plain fields, so moving
// cells (rows or columns inserted) renumbers them without touching their markup.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "automation/xlsx/cell_content.h"
#include "automation/xlsx/cell_reference.h"

namespace rtl::xlsx {

struct StoredCell {
    std::uint16_t Column = 0;
    // The markup has no r attribute (its column follows the previous cell's).
    bool ImplicitReference = false;
    bool HasFormula = false;   // as read (an edit says for itself)
    std::uint32_t Offset = 0;  // where its markup starts in the part
    std::uint32_t Length = 0;  // 0: the part did not have the cell
    std::uint32_t Edit = 0;    // 0: as read; otherwise 1 + the index of its new content

    bool Loaded() const noexcept { return Length != 0; }
};
static_assert(sizeof(StoredCell) == 16, "a stored cell is 16 bytes");

struct StoredRow {
    std::uint32_t Offset = 0;        // the row's markup in the part
    std::uint32_t Length = 0;        // 0: the part did not have the row
    std::uint32_t ContentBegin = 0;  // just after the start tag
    std::uint32_t ContentEnd = 0;    // where the end tag starts (ContentBegin for <row/>)
    bool ImplicitNumber = false;     // the markup has no r attribute
    bool Changed = false;            // a cell was written or added
    bool CellAdded = false;          // a cell the part did not have was added
    bool Moved = false;              // renumbered, or cells in it moved to other columns
    std::vector<StoredCell> Cells;   // by column

    bool Loaded() const noexcept { return Length != 0; }
};

class CellStore {
public:
    using Rows = std::map<std::uint32_t, StoredRow>;

    Rows& AllRows() noexcept { return rows_; }
    const Rows& AllRows() const noexcept { return rows_; }

    // Reading: appends in row and column order (the part's order, checked by the reader).
    StoredRow& AppendRow(std::uint32_t number) { return rows_.emplace_hint(rows_.end(), number, StoredRow())->second; }

    const StoredCell* Find(std::uint32_t row, std::uint32_t column) const noexcept;
    // The cell, added (with no markup) when the sheet does not have it; its row is marked changed.
    StoredCell& Obtain(std::uint32_t row, std::uint32_t column);

    // Rows or columns inserted: cells from the insertion point on move down or right; cells
    // pushed off the sheet are dropped (callers make sure they are empty).
    void Insert(const Insertion& insertion);

    // New content of a cell: stored, or replacing what an earlier write stored.
    void SetEdit(StoredCell& cell, CellContent content);
    const CellContent& EditOf(const StoredCell& cell) const noexcept { return edits_[cell.Edit - 1]; }

private:
    Rows rows_;
    std::vector<CellContent> edits_;
};

}  // namespace rtl::xlsx
