// The main window's stored values: its size, location and the three file paths below "Form2\"
// are restored when it opens and written when it closes; a missing or damaged settings file
// starts with the design-time values, and a damaged one is kept aside and reported once.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/file_name_box.h"
#include "app/main_window.h"
#include "app/settings/settings_store.h"
#include "app_test_support.h"

using namespace tav;

namespace {

// Every store in a test uses this path, so a later store reads what an earlier window wrote.
QString SettingsPath(const QTemporaryDir& folder) { return folder.path() + "/Tavrin.xml"; }

// The values a window shows when nothing was restored: each path box shows its own name, and the
// window has its design-time size.
void ExpectDesignTimeInputs(const TfmMain& window) {
    QCOMPARE(window.XLS_File()->Text(), QString("XLS_File"));
    QCOMPARE(window.CSV_File()->Text(), QString("CSV_File"));
    QCOMPARE(window.KVPS_File()->Text(), QString("KVPS_File"));
    QCOMPARE(window.size(), QSize(669, 246));
}

}  // namespace

class MainWindowSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // The first store and window live in an inner block, so they are gone before a second store
    // reads the file back.
    void pathsAndSizeSurviveARestart() {
        QTemporaryDir folder;
        {
            TSettingsStore store(SettingsPath(folder).toStdString());
            TfmMain window(nullptr, &store);
            window.show();
            // A non-ASCII path checks that the text comes back unchanged from the file.
            window.XLS_File()->SetText("/books/März.xlsx");
            window.CSV_File()->SetText("/data/input.csv");
            window.KVPS_File()->SetText("/scripts/fill.kvps");
            window.resize(800, 320);
            // Not stored: the memo, the check box and the delimiter.
            window.Parameters()->setPlainText("kept only for this run");
            window.cbNoHeaderRow()->setChecked(true);
            window.cbDelimiter()->setCurrentText("\\t");
            // Closing is what writes the values. A true result means the close was accepted.
            QVERIFY(window.close());
        }
        TSettingsStore written(SettingsPath(folder).toStdString());
        // An empty LoadProblem means the file written at close was read without problems.
        QCOMPARE(written.LoadProblem(), std::string());
        QCOMPARE(written.ReadString("Form2\\XLS_File.Text", ""), std::string("/books/März.xlsx"));
        QCOMPARE(written.ReadString("Form2\\CSV_File.Text", ""), std::string("/data/input.csv"));
        QCOMPARE(written.ReadString("Form2\\KVPS_File.Text", ""), std::string("/scripts/fill.kvps"));
        QCOMPARE(written.ReadInteger("Form2\\Width", 0), 800);
        QCOMPARE(written.ReadInteger("Form2\\Height", 0), 320);
        // The memo and the check box get no keys at all, not merely default values.
        QVERIFY(!written.ValueExists("Form2\\Parameters.Text"));
        QVERIFY(!written.ValueExists("Form2\\cbNoHeaderRow.Checked"));

        // The reopened window is never shown, so the checks below show the values are applied when
        // the window is constructed.
        TfmMain reopened(nullptr, &written);
        QCOMPARE(reopened.XLS_File()->Text(), QString("/books/März.xlsx"));
        QCOMPARE(reopened.CSV_File()->Text(), QString("/data/input.csv"));
        QCOMPARE(reopened.KVPS_File()->Text(), QString("/scripts/fill.kvps"));
        QCOMPARE(reopened.size(), QSize(800, 320));
        QVERIFY(reopened.Parameters()->toPlainText().isEmpty());
        QVERIFY(!reopened.cbNoHeaderRow()->isChecked());
    }

    // The fresh folder has no settings file, so reporting the load problem must show nothing.
    void aMissingFileStartsWithTheDesignTimeValues() {
        QTemporaryDir folder;
        TSettingsStore store(SettingsPath(folder).toStdString());
        test::ReportedErrors errors;
        TfmMain window(nullptr, &store);
        ReportSettingsLoadProblem(&window, store);
        QCOMPARE(errors.texts, QStringList());
        ExpectDesignTimeInputs(window);
    }

    void aDamagedFileIsReportedOnceKeptAsideAndReplacedAtClose() {
        QTemporaryDir folder;
        // The text stops inside an open element, so it cannot be parsed as a complete document.
        const QByteArray damaged = "<Configuration><Form2><XLS_File.Text>unterminated";
        test::WriteFile(SettingsPath(folder), damaged);
        test::ReportedErrors errors;
        {
            TSettingsStore store(SettingsPath(folder).toStdString());
            TfmMain window(nullptr, &store);
            window.show();
            // The problem is reported exactly once, with the store's own LoadProblem text, which
            // names the .damaged copy.
            ReportSettingsLoadProblem(&window, store);
            QCOMPARE(errors.texts.size(), 1);
            QCOMPARE(errors.texts.front(), QString::fromStdString(store.LoadProblem()));
            QVERIFY(errors.texts.front().contains("Tavrin.xml.damaged"));
            ExpectDesignTimeInputs(window);
            window.KVPS_File()->SetText("/scripts/new.kvps");
            QVERIFY(window.close());
        }
        // Closing adds no second report. The .damaged copy holds the original bytes unchanged, and
        // the main file is rewritten with the value set before close.
        QCOMPARE(errors.texts.size(), 1);
        QCOMPARE(test::ReadFile(SettingsPath(folder) + ".damaged"), damaged);
        TSettingsStore rewritten(SettingsPath(folder).toStdString());
        QCOMPARE(rewritten.LoadProblem(), std::string());
        QCOMPARE(rewritten.ReadString("Form2\\KVPS_File.Text", ""), std::string("/scripts/new.kvps"));
    }

    // A folder where the file cannot be written: closing reports the error and still closes.
    void aFailingSaveIsReportedAndTheWindowCloses() {
        QTemporaryDir folder;
        // A plain file stands where the settings folder would be, so the settings path beneath it
        // cannot be written.
        const QString blocker = folder.path() + "/not-a-folder";
        test::WriteFile(blocker, "x");
        TSettingsStore store((blocker + "/Tavrin.xml").toStdString());
        test::ReportedErrors errors;
        TfmMain window(nullptr, &store);
        window.show();
        // close() still succeeds and hides the window although saving failed, and exactly one
        // error is recorded.
        QVERIFY(window.close());
        QCOMPARE(errors.texts.size(), 1);
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(MainWindowSettingsTest)
#include "main_window_settings_test.moc"
