/*
 * Builds and shows the CSV preview. CreatePreviewWindow makes a bare dialog, CreateGrid fills it
 * with a read-only grid, CentreOnScreen sizes and places it, FillGrid copies the table into the
 * grid and FixFirstRow styles the header row. The grid is looked up later by its object name
 * "PreviewGrid", so CreateGrid and PreviewGrid must use the same name. ShowCsvPreview chains the
 * steps: it parses the delimiter with the job's own rule, loads the table and runs the dialog
 * modally. The dialog is held by a unique_ptr, so it is freed when exec returns or when a step
 * throws.
 */
#include "app/csv_preview.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/qt_text.h"
#include "csv/tav_data.h"
#include "host/run_job.h"

namespace tav {

namespace {

// The starting size; CentreOnScreen shrinks it to the screen's available area when that area is
// smaller.
constexpr QSize PreviewWindowSize(640, 400);

// A cell of the fixed row or column: looks like a header and cannot be selected.
void MakeFixedCell(QTableWidget& grid, int row, int column) {
    // SetCellText may already have made an item for this cell, and reusing it keeps its text; only
    // a missing cell gets a new empty item.
    QTableWidgetItem* item = grid.item(row, column);
    if (item == nullptr) {
        item = new QTableWidgetItem();
        grid.setItem(row, column, item);
    }
    // Leaving out ItemIsSelectable and ItemIsEditable keeps the cell from being selected or
    // edited, and the palette's button colours make it look like a header.
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(grid.palette().button());
    item->setForeground(grid.palette().buttonText());
}

void SetCellText(QTableWidget& grid, int row, int column, const QString& text) {
    grid.setItem(row, column, new QTableWidgetItem(text));
}

QTableWidget* CreateGrid(QDialog& window) {
    auto* grid = new QTableWidget(&window);
    grid->setObjectName(QStringLiteral("PreviewGrid"));
    // Cells are never edited in place; the preview only shows the parsed table.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setVisible(false);
    // Rows and columns may shrink to as little as one pixel.
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(PreviewRowHeight);
    // The horizontal header carries no text: it is the grip for sizing and moving columns.
    grid->horizontalHeader()->setMinimumSectionSize(1);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setSectionsMovable(true);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    return grid;
}

void CentreOnScreen(QDialog& window) {
    window.resize(PreviewWindowSize);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the window keeps its design size and its default position.
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    // boundedTo caps each dimension at the available area, e.g. 640x400 on a 1024x300 area becomes
    // 640x300, and the window is then centred on the area's centre.
    window.resize(window.size().boundedTo(area.size()));
    window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

void FillGrid(QTableWidget& grid, const TtavData& table) {
    // Dropping the counts to zero first discards every item from an earlier fill, so no stale
    // cells survive.
    grid.setColumnCount(0);
    grid.setColumnCount(2);
    grid.setRowCount(0);
    grid.setRowCount(table.RowCount());
    // Column 0 is as wide as the row count's digits plus 6 pixels; e.g. 250 rows measures "250",
    // which is at least as wide as any shown number 0..249.
    grid.setColumnWidth(0, grid.fontMetrics().horizontalAdvance(QString::number(grid.rowCount())) + 6);
    for (int row = 0; row < table.RowCount(); ++row) {
        SetCellText(grid, row, 0, QString::number(row));
        MakeFixedCell(grid, row, 0);
        const int columns = table.ColumnCount(row);
        // The grid widens whenever a row has more cells than any row before it, so it ends one
        // column wider than the longest row; shorter rows keep their remaining cells without
        // items.
        if (grid.columnCount() < columns + 1) grid.setColumnCount(columns + 1);
        for (int column = 0; column < columns; ++column) {
            // Shifted by one because column 0 holds the row number.
            SetCellText(grid, row, column + 1, ToQString(table.Cell(row, column).view()));
        }
    }
    // Labels of the header's sections stay empty (the default would number them).
    grid.setHorizontalHeaderLabels(QStringList(grid.columnCount(), QString()));
}

void FixFirstRow(QTableWidget& grid) {
    // Styles every cell of row 0 as fixed, which creates empty items where the first row is
    // shorter than the grid; the row number 0 is then replaced by "#".
    for (int column = 0; column < grid.columnCount(); ++column) MakeFixedCell(grid, 0, column);
    grid.item(0, 0)->setText(QStringLiteral("#"));
}

}  // namespace

char16_t DelimiterFromText(const QString& text) {
    // The job's own rule for the delimiter text, so that GO and the preview agree.
    TtavTavrin rule;
    rule.SetCSVFieldDelimiterAsString(ToUnicodeString(text));
    return rule.CSVFieldDelimiter();
}

std::unique_ptr<QDialog> CreatePreviewWindow(QWidget* owner, const TtavData& table) {
    // With CustomizeWindowHint, only the listed hints apply: a title bar, a system menu and a
    // close button, with no minimize or maximize button.
    auto window = std::make_unique<QDialog>(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    window->setObjectName(QStringLiteral("PreviewWindow"));
    window->setWindowTitle(QString());
    QTableWidget* grid = CreateGrid(*window);
    CentreOnScreen(*window);
    FillGrid(*grid, table);
    // FixFirstRow reads the item of cell (0, 0), so it needs at least one row.
    if (table.HasHeaderRow() && grid->rowCount() > 0) FixFirstRow(*grid);
    return window;
}

QTableWidget* PreviewGrid(const QDialog& window) {
    // Returns nullptr for a dialog that has no child with this name.
    return window.findChild<QTableWidget*>(QStringLiteral("PreviewGrid"));
}

void ShowCsvPreview(QWidget* owner, const QString& delimiterText, bool noHeaderRow, const QString& csvFileName) {
    const char16_t delimiter = DelimiterFromText(delimiterText);
    // The check box means "no header row" while the table wants "has a header row", hence the
    // negation.
    const TtavData table(ToUnicodeString(csvFileName), !noHeaderRow, delimiter);
    std::unique_ptr<QDialog> window = CreatePreviewWindow(owner, table);
    window->exec();
}

}  // namespace tav
