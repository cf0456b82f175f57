// The CSV preview grid: row numbers in column 0 (from 0, or "#" and numbers from 1 under a
// fixed header row), one column more than the longest row, column 0 as wide as the row count's
// text plus 6 pixels, and the delimiter texts of the combo.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/csv_preview.h"
#include "app/file_name_box.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/settings/settings_store.h"
#include "app_test_support.h"
#include "csv/tav_data.h"
#include "platform/exceptions.h"

using namespace tav;

namespace {

// Builds one preview from raw CSV bytes. It writes them to input.csv in a fresh temporary folder,
// parses that file into a TtavData with the given header flag and delimiter (';' unless stated),
// creates the dialog over the table with no parent, and looks up its grid. Members are destroyed
// in reverse order: the window goes first, then the table, and the folder last, so the folder
// outlives both objects built from its file.
struct Preview {
    QTemporaryDir folder;
    std::unique_ptr<TtavData> table;
    std::unique_ptr<QDialog> window;
    QTableWidget* grid = nullptr;

    // The steps must run in this order. The file has to exist before TtavData reads it, the window
    // is built from the table, and the grid is looked up inside the window.
    Preview(const QByteArray& csv, bool hasHeader, char16_t delimiter = u';') {
        test::WriteFile(folder.path() + "/input.csv", csv);
        table = std::make_unique<TtavData>(ToUnicodeString(folder.path() + "/input.csv"), hasHeader, delimiter);
        window = CreatePreviewWindow(nullptr, *table);
        grid = PreviewGrid(*window);
    }
};

// A cell with no item gives an empty string instead of dereferencing null. Padding cells in short
// rows therefore compare as "".
QString CellText(const QTableWidget& grid, int row, int column) {
    const QTableWidgetItem* item = grid.item(row, column);
    return item != nullptr ? item->text() : QString();
}

// Collects every column of one row, including column 0 with the row number. For example, row 2 of
// the five-column grid below yields {"2","x","","",""}.
QStringList RowTexts(const QTableWidget& grid, int row) {
    QStringList texts;
    for (int column = 0; column < grid.columnCount(); ++column) texts << CellText(grid, row, column);
    return texts;
}

// A cell counts as fixed only when it has an item that is neither selectable nor editable. A cell
// with no item is never fixed.
bool IsFixed(const QTableWidget& grid, int row, int column) {
    const QTableWidgetItem* item = grid.item(row, column);
    return item != nullptr && !(item->flags() & (Qt::ItemIsSelectable | Qt::ItemIsEditable));
}

}  // namespace

class CsvPreviewTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a combo text with the UTF-16 value expected from DelimiterFromText, or with
    // -1 when it must throw. The two-character texts "\t" and "\T" (a backslash plus a letter)
    // both give 9, the tab code.
    void delimiterTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("delimiter");  // -1: refused
        QTest::newRow("\\t") << "\\t" << 9;
        QTest::newRow("\\T") << "\\T" << 9;
        QTest::newRow(";") << ";" << int(';');
        QTest::newRow("|") << "|" << int('|');
        QTest::newRow("empty") << "" << -1;
        QTest::newRow(";;") << ";;" << -1;
        QTest::newRow("tab word") << "tab" << -1;
    }
    // A refused text is recognised by the exception, and its message is checked too. If a -1 row
    // parses without throwing, the QCOMPARE fails, because an unsigned char16_t converted to int
    // is never -1.
    void delimiterTexts() {
        QFETCH(QString, text);
        QFETCH(int, delimiter);
        try {
            const char16_t parsed = DelimiterFromText(text);
            QCOMPARE(int(parsed), delimiter);
        } catch (const rtl::Exception& error) {
            QCOMPARE(delimiter, -1);
            QCOMPARE(QString(error.what()), QString("CSV field delimiter must be a single character or \\t"));
        }
    }

    // The rows have 2, 4 and 1 fields. The widest has 4, so the grid has 5 columns counting the
    // row-number column, and shorter rows end in empty cells. Without a header, the first line is
    // numbered 0. Only column 0 is fixed here; data cells are not.
    void rowsOfUnequalLengthWithoutHeader() {
        Preview p("a;b\n1;2;3;4\nx\n", false);
        QCOMPARE(p.grid->rowCount(), 3);
        QCOMPARE(p.grid->columnCount(), 5);
        QCOMPARE(RowTexts(*p.grid, 0), (QStringList{"0", "a", "b", "", ""}));
        QCOMPARE(RowTexts(*p.grid, 1), (QStringList{"1", "1", "2", "3", "4"}));
        QCOMPARE(RowTexts(*p.grid, 2), (QStringList{"2", "x", "", "", ""}));
        QVERIFY(IsFixed(*p.grid, 1, 0));
        QVERIFY(!IsFixed(*p.grid, 0, 1));
    }

    // With a header, the first line becomes row 0, labelled "#", and all of its cells are fixed.
    // Data rows are numbered from 1, and the grid as a whole accepts no edit trigger.
    void aHeaderRowIsFixedAndNumberedWithAHash() {
        Preview p("Code;Name\nA1;Pencils\nB2;Paper\n", true);
        QCOMPARE(p.grid->rowCount(), 3);
        QCOMPARE(p.grid->columnCount(), 3);
        QCOMPARE(RowTexts(*p.grid, 0), (QStringList{"#", "Code", "Name"}));
        QCOMPARE(RowTexts(*p.grid, 1), (QStringList{"1", "A1", "Pencils"}));
        QCOMPARE(RowTexts(*p.grid, 2), (QStringList{"2", "B2", "Paper"}));
        for (int column = 0; column < 3; ++column) QVERIFY(IsFixed(*p.grid, 0, column));
        QVERIFY(!IsFixed(*p.grid, 1, 1));
        QVERIFY(p.grid->editTriggers() == QAbstractItemView::NoEditTriggers);
    }

    // The two counts have texts of different lengths ("1000" and "7"), so the check cannot pass
    // with a constant column width.
    void columnZeroFitsTheRowCountPlusSix_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("1000 rows") << 1000;
        QTest::newRow("7 rows") << 7;
    }
    // Each line is "i;x", so without a header the grid has exactly `rows` rows and the last is
    // numbered rows-1. The expected width measures the count itself: for 1000 rows it measures
    // "1000", although the last label is "999".
    void columnZeroFitsTheRowCountPlusSix() {
        QFETCH(int, rows);
        QByteArray csv;
        for (int i = 0; i < rows; ++i) csv += QByteArray::number(i) + ";x\n";
        Preview p(csv, false);
        QCOMPARE(p.grid->rowCount(), rows);
        QCOMPARE(p.grid->columnWidth(0), p.grid->fontMetrics().horizontalAdvance(QString::number(rows)) + 6);
        QCOMPARE(CellText(*p.grid, rows - 1, 0), QString::number(rows - 1));
    }

    // A one-line file is enough to check the window's frame. The test checks the row height,
    // movable and interactively resizable columns, a hidden vertical header, an empty title and no
    // minimise or maximise buttons. It also checks that the window's centre is within 2 pixels of
    // the primary screen's available area.
    void aBareCentredWindowWithMovableColumns() {
        Preview p("a;b\n", false);
        QCOMPARE(p.grid->rowHeight(0), PreviewRowHeight);
        QVERIFY(p.grid->horizontalHeader()->sectionsMovable());
        QCOMPARE(p.grid->horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);
        QVERIFY(!p.grid->verticalHeader()->isVisible());
        QVERIFY(p.window->windowTitle().isEmpty());
        QVERIFY(!(p.window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY((p.window->geometry().center() - screen.center()).manhattanLength() <= 2);
    }

    // From the main window: "\T" splits at tabs, "No Header Row" numbers the rows from 0, and
    // a wrong delimiter is refused before the file is read.
    void thePreviewActionReadsTheWindowsInputs() {
        // The window's settings are kept in a file in the temporary folder.
        QTemporaryDir folder;
        TSettingsStore store((folder.path() + "/Tavrin.xml").toStdString());
        TfmMain window(nullptr, &store);
        window.show();
        // Created after the window is shown. From here on, errors go into errors.texts instead of
        // a message box.
        test::ReportedErrors errors;
        test::WriteFile(folder.path() + "/tabs.csv", "Code\tName\nA1\tPencils\n");
        window.CSV_File()->SetText(folder.path() + "/tabs.csv");
        window.cbDelimiter()->setCurrentText("\\T");
        window.cbNoHeaderRow()->setChecked(true);
        QStringList seen;
        // The hook is installed before the trigger. The assertions below rely on trigger()
        // returning only after the modal preview closes, and WhenModalShown closes it with
        // reject().
        test::WhenModalShown([&](QWidget& modal) {
            if (auto* dialog = qobject_cast<QDialog*>(&modal)) {
                const QTableWidget* grid = PreviewGrid(*dialog);
                seen = RowTexts(*grid, 0) + RowTexts(*grid, 1);
                // Appends whether the dialog's parent is the main window, so ownership is checked
                // in the same list comparison as the cells.
                seen << QString(modal.parentWidget() == &window ? "owned" : "not owned");
            }
        });
        // "\T" and No Header Row are expected to give rows 0 and 1, split at the tab.
        window.aiPreviewData()->trigger();
        QCOMPARE(errors.texts, QStringList());
        QCOMPARE(seen, (QStringList{"0", "Code", "Name", "1", "A1", "Pencils", "owned"}));
        // After the run no QDialog child is left under the window.
        QVERIFY(window.findChildren<QDialog*>().isEmpty());

        // The file is missing and the delimiter is bad, yet only the delimiter message appears, so
        // the delimiter is checked before the file is opened. Once ";" is valid, the second
        // attempt fails on the file, and its message names missing.csv.
        window.CSV_File()->SetText(folder.path() + "/missing.csv");
        window.cbDelimiter()->setCurrentText(";;");
        window.aiPreviewData()->trigger();
        QCOMPARE(errors.texts, QStringList{"CSV field delimiter must be a single character or \\t"});
        window.cbDelimiter()->setCurrentText(";");
        window.aiPreviewData()->trigger();
        QCOMPARE(errors.texts.size(), 2);
        QVERIFY(errors.texts[1].contains("missing.csv"));
    }
};

QTEST_MAIN(CsvPreviewTest)
#include "csv_preview_test.moc"
