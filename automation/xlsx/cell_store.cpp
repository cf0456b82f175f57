// Finding and adding cells of a worksheet (see cell_store.h).
#include "automation/xlsx/cell_store.h"

#include <algorithm>

namespace rtl::xlsx {

namespace {

// Cells in a row are kept sorted by column, which lower_bound relies on.
auto ColumnLess = [](const StoredCell& cell, std::uint32_t column) { return cell.Column < column; };

}  // namespace

// Returns nullptr when either the row or the cell is missing, and marks nothing as changed.
const StoredCell* CellStore::Find(std::uint32_t row, std::uint32_t column) const noexcept {
    const auto r = rows_.find(row);
    if (r == rows_.end()) return nullptr;
    const auto& cells = r->second.Cells;
    const auto c = std::lower_bound(cells.begin(), cells.end(), column, ColumnLess);
    return c != cells.end() && c->Column == column ? &*c : nullptr;
}

StoredCell& CellStore::Obtain(std::uint32_t row, std::uint32_t column) {
    // operator[] creates a missing row. The row is marked Changed even when the cell already
    // exists.
    StoredRow& r = rows_[row];
    r.Changed = true;
    auto& cells = r.Cells;
    auto c = std::lower_bound(cells.begin(), cells.end(), column, ColumnLess);
    if (c != cells.end() && c->Column == column) return *c;
    StoredCell cell;
    cell.Column = static_cast<std::uint16_t>(column);
    // CellAdded is set only when a new cell is inserted. The vector insert can move the row's
    // cells, so references to other cells of the same row that were taken earlier no longer hold.
    r.CellAdded = true;
    return *cells.insert(c, cell);
}

void CellStore::Insert(const Insertion& insertion) {
    if (insertion.Along == Axis::Rows) {
        std::vector<Rows::node_type> moved;
        // Rows are extracted before they are renumbered so that a shifted key never collides with
        // a row that has not moved yet. With At=3 and Count=2, row 3 becomes row 5.
        for (auto it = rows_.lower_bound(static_cast<std::uint32_t>(insertion.At)); it != rows_.end();)
            moved.push_back(rows_.extract(it++));
        for (Rows::node_type& node : moved) {
            const std::int64_t number = std::int64_t{node.key()} + insertion.Count;
            // A row pushed past the last row is dropped.
            if (number > kMaxRows) continue;
            node.key() = static_cast<std::uint32_t>(number);
            node.mapped().Moved = node.mapped().Changed = true;
            rows_.insert(std::move(node));
        }
        return;
    }
    for (auto& [number, row] : rows_) {
        auto first = std::lower_bound(row.Cells.begin(), row.Cells.end(), static_cast<std::uint32_t>(insertion.At), ColumnLess);
        // A row with no cell at or after At is left untouched and is not marked.
        if (first == row.Cells.end()) continue;
        row.Moved = row.Changed = true;
        for (auto cell = first; cell != row.Cells.end(); ++cell)
            cell->Column = static_cast<std::uint16_t>(std::min<std::int64_t>(std::int64_t{cell->Column} + insertion.Count, kMaxColumns + 1));
        row.Cells.erase(std::find_if(first, row.Cells.end(), [](const StoredCell& c) { return c.Column > kMaxColumns; }),
                        row.Cells.end());
    }
}

void CellStore::SetEdit(StoredCell& cell, CellContent content) {
    // An Edit of 0 means the cell has no edit; otherwise it is a 1-based index into edits_, and a
    // second edit reuses that slot.
    if (cell.Edit != 0) {
        edits_[cell.Edit - 1] = std::move(content);
        return;
    }
    edits_.push_back(std::move(content));
    cell.Edit = static_cast<std::uint32_t>(edits_.size());
}

}  // namespace rtl::xlsx
