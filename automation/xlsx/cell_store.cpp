// Finding and adding cells of a worksheet (see cell_store.h).
#include "automation/xlsx/cell_store.h"

#include <algorithm>

namespace rtl::xlsx {

namespace {

auto ColumnLess = [](const StoredCell& cell, std::uint32_t column) { return cell.Column < column; };

}  // namespace

const StoredCell* CellStore::Find(std::uint32_t row, std::uint32_t column) const noexcept {
    const auto r = rows_.find(row);
    if (r == rows_.end()) return nullptr;
    const auto& cells = r->second.Cells;
    const auto c = std::lower_bound(cells.begin(), cells.end(), column, ColumnLess);
    return c != cells.end() && c->Column == column ? &*c : nullptr;
}

StoredCell& CellStore::Obtain(std::uint32_t row, std::uint32_t column) {
    StoredRow& r = rows_[row];
    r.Changed = true;
    auto& cells = r.Cells;
    auto c = std::lower_bound(cells.begin(), cells.end(), column, ColumnLess);
    if (c != cells.end() && c->Column == column) return *c;
    StoredCell cell;
    cell.Column = static_cast<std::uint16_t>(column);
    r.CellAdded = true;
    return *cells.insert(c, cell);
}

void CellStore::SetEdit(StoredCell& cell, CellContent content) {
    if (cell.Edit != 0) {
        edits_[cell.Edit - 1] = std::move(content);
        return;
    }
    edits_.push_back(std::move(content));
    cell.Edit = static_cast<std::uint32_t>(edits_.size());
}

}  // namespace rtl::xlsx
