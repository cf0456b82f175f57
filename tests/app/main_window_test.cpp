// The main window as the user meets it: its controls and captions, the delimiter items with
// the locale's list separator, and the jobs that GO and Debug configure (observed through the
// job factory, and once through a real script run).
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#include "app/debugger_job.h"
#include "app/file_name_box.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/settings/settings_store.h"
#include "app_test_support.h"
#include "csv/tav_data.h"
#include "platform/exceptions.h"
#include "platform/format_settings.h"

using namespace tav;

namespace {

// What a job held when it was executed.
struct SeenJob {
    // actionsEnabled starts true and windowStayedOpen false. A test expecting the opposite
    // therefore passes only if DoExecute really observed disabled actions and a window that stayed
    // open.
    TJobKind kind = TJobKind::Run;
    QString xlsFile, csvFile, kvpsFile, delimiterText;
    bool hasHeader = true;
    char16_t delimiter = 0;
    QStringList parameters;
    bool busyCursor = false;
    bool actionsEnabled = true;
    bool windowStayedOpen = false;
};

// Shared by the fixture and every RecordingJob it creates. Each job holds a reference to it, and
// the counters let tests check that every created job was destroyed.
struct JobLog {
    std::optional<SeenJob> executed;
    int created = 0;
    int destroyed = 0;
    QString failWith;  // non-empty: Execute raises this text
    // Must be set before any job executes, because DoExecute dereferences it without a check.
    TfmMain* window = nullptr;
};

// A job that records its inputs and the window's state when executed, instead of running a script.
// It counts its own construction and destruction in the log.
class RecordingJob : public TtavTavrin {
public:
    RecordingJob(TJobKind kind, JobLog& log) : kind_(kind), log_(log) { ++log_.created; }
    ~RecordingJob() override { ++log_.destroyed; }

protected:
    // Copies every input the window configured, samples the cursor and the actions, then tries to
    // close the window mid-run and notes whether it stayed visible. The record is stored before
    // the optional throw, so a failing job is still observed.
    void DoExecute() override {
        SeenJob seen;
        seen.kind = kind_;
        seen.xlsFile = ToQString(XLS_File().view());
        seen.csvFile = ToQString(CSV_File().view());
        seen.kvpsFile = ToQString(KVPS_File().view());
        seen.hasHeader = CSVHasHeader();
        seen.delimiter = CSVFieldDelimiter();
        seen.delimiterText = ToQString(CSVFieldDelimiterAsString().view());
        // One entry per memo line: "first line\nsecond line" gives two entries.
        for (int i = 0; i < Parameters().Count(); ++i) seen.parameters << ToQString(Parameters().Get(i).view());
        // Busy means an override cursor is set and its shape is the wait cursor. With no override
        // cursor the value is false.
        seen.busyCursor =
            QApplication::overrideCursor() != nullptr && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        // True if any of the three actions is still enabled while the job runs.
        seen.actionsEnabled = log_.window->aiGO()->isEnabled() || log_.window->aiDebug()->isEnabled() ||
                              log_.window->aiPreviewData()->isEnabled();
        log_.window->close();
        seen.windowStayedOpen = log_.window->isVisible();
        log_.executed = seen;
        if (!log_.failWith.isEmpty()) throw rtl::Exception(log_.failWith.toStdString());
    }

private:
    TJobKind kind_;
    JobLog& log_;
};

// Members initialise in declaration order: the folder, then the store on a path inside it, then
// the window using the store. Reordering them would build the store or window from members not yet
// constructed.
struct WindowFixture {
    QTemporaryDir folder;
    TSettingsStore store{(folder.path() + "/Tavrin.xml").toStdString()};
    TfmMain window{nullptr, &store};
    JobLog log;

    WindowFixture() {
        log.window = &window;
        // GO and Debug now create RecordingJobs that write to this fixture's log. The lambda
        // captures this, so the jobs always reach this fixture's log.
        window.SetJobFactory([this](TJobKind kind) { return std::make_unique<RecordingJob>(kind, log); });
        window.show();
    }

    // Fills every input a job reads. The memo gets two lines so the parameter split can be
    // checked.
    void FillInputs(bool noHeaderRow, const QString& delimiter) {
        window.XLS_File()->SetText("/data/book.xlsx");
        window.CSV_File()->SetText("/data/input.csv");
        window.KVPS_File()->SetText("/data/fill.kvps");
        window.cbNoHeaderRow()->setChecked(noHeaderRow);
        window.cbDelimiter()->setCurrentText(delimiter);
        window.Parameters()->setPlainText("first line\nsecond line");
    }
};

// Sets the global list separator for one scope and restores the saved value on destruction. The
// tests construct the window inside the scope because its delimiter items are taken from this
// setting.
class ListSeparatorScope {
public:
    explicit ListSeparatorScope(char16_t listSeparator) : saved_(rtl::FormatSettings.ListSeparator) {
        rtl::FormatSettings.ListSeparator = listSeparator;
    }
    ~ListSeparatorScope() { rtl::FormatSettings.ListSeparator = saved_; }
    ListSeparatorScope(const ListSeparatorScope&) = delete;
    ListSeparatorScope& operator=(const ListSeparatorScope&) = delete;

private:
    char16_t saved_;
};

QStringList ItemsOf(const QComboBox& combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
    return items;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Pins the separator to ';' so the combo's content does not depend on the machine's locale.
    // Captions are searched among all QLabel children, since the labels are not reachable by name.
    void showsItsControlsWithTheirCaptionsAndDesignTexts() {
        ListSeparatorScope separator(u';');
        WindowFixture f;
        QCOMPARE(f.window.windowTitle(), QString("Tavrin 1.4.1"));
        QCOMPARE(f.window.XLS_File()->Text(), QString("XLS_File"));
        QCOMPARE(f.window.CSV_File()->Text(), QString("CSV_File"));
        QCOMPARE(f.window.KVPS_File()->Text(), QString("KVPS_File"));
        QCOMPARE(f.window.cbNoHeaderRow()->text(), QString("No Header Row"));
        QVERIFY(!f.window.cbNoHeaderRow()->isChecked());
        QVERIFY(f.window.cbDelimiter()->isEditable());
        QVERIFY(f.window.Parameters()->toPlainText().isEmpty());
        QCOMPARE(f.window.btGO()->text(), QString("GO"));
        QCOMPARE(f.window.btDebug()->text(), QString("Debug"));
        QCOMPARE(f.window.btPreviewData()->text(), QString("Preview CSV"));
        QVERIFY(f.window.btGO()->isDefault());
        QCOMPARE(f.window.XLS_File()->Filter(), QString("Excel (*.xls; *xlsx)|*.xls;*xlsx|Any file (*.*)|*.*"));
        QCOMPARE(f.window.CSV_File()->Filter(), QString("Excell(*.csv)|*.csv"));
        QCOMPARE(f.window.KVPS_File()->Filter(), QString("Kelvane Script (*.kvps)|*.kvps"));
        // Each caption must equal the text of at least one label.
        for (const char* caption : {"XLS File", "CSV File", "Delimiter", "KVPS File", "Parameters"}) {
            bool found = false;
            for (QLabel* label : f.window.findChildren<QLabel*>()) found = found || label->text() == caption;
            QVERIFY2(found, caption);
        }
    }

    // Each filter is "description|patterns" pairs separated by '|'. DialogFileFilter writes each
    // pair as "description (patterns)", with ';' between patterns turned into a space, and joins
    // the pairs with ";;". For example, "Excell(*.csv)|*.csv" becomes "Excell(*.csv) (*.csv)".
    void browseFiltersKeepTheirTexts_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("dialogFilter");
        QTest::newRow("workbook") << "Excel (*.xls; *xlsx)|*.xls;*xlsx|Any file (*.*)|*.*"
                                  << "Excel (*.xls; *xlsx) (*.xls *xlsx);;Any file (*.*) (*.*)";
        QTest::newRow("csv") << "Excell(*.csv)|*.csv"
                             << "Excell(*.csv) (*.csv)";
        QTest::newRow("script") << "Kelvane Script (*.kvps)|*.kvps"
                                << "Kelvane Script (*.kvps) (*.kvps)";
    }
    void browseFiltersKeepTheirTexts() {
        QFETCH(QString, filter);
        QFETCH(QString, dialogFilter);
        QCOMPARE(DialogFileFilter(filter), dialogFilter);
    }

    // The fixed items are ";", "," and "\t", in that order. A separator already among them is only
    // selected; any other is appended at the end and selected.
    void theListSeparatorIsSelectedAndAddedWhenMissing_data() {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("comma") << "," << QStringList{";", ",", "\\t"};
        QTest::newRow("semicolon") << ";" << QStringList{";", ",", "\\t"};
        QTest::newRow("bar") << "|" << QStringList{";", ",", "\\t", "|"};
    }
    void theListSeparatorIsSelectedAndAddedWhenMissing() {
        QFETCH(QString, separator);
        QFETCH(QStringList, items);
        // Only the first character of the row's text becomes the list separator.
        ListSeparatorScope settings(separator.at(0).unicode());
        WindowFixture f;
        QCOMPARE(ItemsOf(*f.window.cbDelimiter()), items);
        QCOMPARE(f.window.cbDelimiter()->currentText(), separator);
    }

    // Both "\T" and "\t" reach the job as delimiter 9, with the job's delimiter text given as "\t"
    // in lower case. Other delimiters pass through unchanged.
    void goAndDebugConfigureTheirJob_data() {
        QTest::addColumn<bool>("debug");
        QTest::addColumn<bool>("noHeaderRow");
        QTest::addColumn<QString>("delimiterText");
        QTest::addColumn<int>("delimiter");
        QTest::addColumn<QString>("jobDelimiterText");
        QTest::newRow("GO, header, semicolon") << false << false << ";" << int(';') << ";";
        QTest::newRow("GO, no header, \\T") << false << true << "\\T" << 9 << "\\t";
        QTest::newRow("GO, \\t") << false << false << "\\t" << 9 << "\\t";
        QTest::newRow("Debug, no header, comma") << true << true << "," << int(',') << ",";
        QTest::newRow("Debug, header, \\T") << true << false << "\\T" << 9 << "\\t";
    }
    void goAndDebugConfigureTheirJob() {
        QFETCH(bool, debug);
        QFETCH(bool, noHeaderRow);
        QFETCH(QString, delimiterText);
        QFETCH(int, delimiter);
        QFETCH(QString, jobDelimiterText);
        WindowFixture f;
        test::ReportedErrors errors;
        f.FillInputs(noHeaderRow, delimiterText);
        // A real mouse click on the button, rather than triggering the action, so the button's own
        // connection is covered too.
        QTest::mouseClick(debug ? f.window.btDebug() : f.window.btGO(), Qt::LeftButton);

        QCOMPARE(errors.texts, QStringList());
        QVERIFY(f.log.executed.has_value());
        const SeenJob& job = *f.log.executed;
        QCOMPARE(job.kind, debug ? TJobKind::Debug : TJobKind::Run);
        QCOMPARE(job.xlsFile, QString("/data/book.xlsx"));
        QCOMPARE(job.csvFile, QString("/data/input.csv"));
        QCOMPARE(job.kvpsFile, QString("/data/fill.kvps"));
        QCOMPARE(job.hasHeader, !noHeaderRow);
        QCOMPARE(int(job.delimiter), delimiter);
        QCOMPARE(job.delimiterText, jobDelimiterText);
        QCOMPARE(job.parameters, (QStringList{"first line", "second line"}));
        // While the job runs no second job can start and the window cannot be closed; only the
        // unattended run shows the busy cursor.
        QVERIFY(!job.actionsEnabled);
        QVERIFY(job.windowStayedOpen);
        QCOMPARE(job.busyCursor, !debug);
        // After the click returns, the single job has been destroyed, GO and Debug are enabled
        // again and no override cursor remains.
        QCOMPARE(f.log.destroyed, 1);
        QVERIFY(f.window.aiGO()->isEnabled() && f.window.aiDebug()->isEnabled());
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void standardJobsAreTheRunAndTheDebugger() {
        // CreateStandardJob gives a TtavDebugger for Debug only; the Run job is of another type.
        QVERIFY(dynamic_cast<TtavDebugger*>(CreateStandardJob(TJobKind::Debug).get()) != nullptr);
        QVERIFY(dynamic_cast<TtavDebugger*>(CreateStandardJob(TJobKind::Run).get()) == nullptr);
    }

    // The job throws after recording. The window shows the exception text, destroys the job all
    // the same, and leaves every input, the GO action and the window itself as they were.
    void aFailingJobIsReportedFreedAndTheInputsStay() {
        WindowFixture f;
        test::ReportedErrors errors;
        f.FillInputs(true, "\\t");
        f.log.failWith = "Please specify file containing script";
        f.window.aiGO()->trigger();
        QCOMPARE(errors.texts, QStringList{"Please specify file containing script"});
        QCOMPARE(f.log.created, 1);
        QCOMPARE(f.log.destroyed, 1);
        QCOMPARE(f.window.XLS_File()->Text(), QString("/data/book.xlsx"));
        QCOMPARE(f.window.KVPS_File()->Text(), QString("/data/fill.kvps"));
        QVERIFY(f.window.cbNoHeaderRow()->isChecked());
        QCOMPARE(f.window.cbDelimiter()->currentText(), QString("\\t"));
        QCOMPARE(f.window.Parameters()->toPlainText(), QString("first line\nsecond line"));
        QVERIFY(f.window.aiGO()->isEnabled());
        QVERIFY(f.window.isVisible());
    }

    // "\x" shows that a backslash is accepted only before t or T.
    void aWrongDelimiterStopsTheJobBeforeItRuns_data() {
        QTest::addColumn<QString>("delimiterText");
        QTest::newRow("empty") << "";
        QTest::newRow("two characters") << ";;";
        QTest::newRow("backslash and x") << "\\x";
    }
    // The rejection happens before any job executes, so nothing is recorded. Equal created and
    // destroyed counts allow either no job at all or one that was freed. The combo keeps the
    // refused text.
    void aWrongDelimiterStopsTheJobBeforeItRuns() {
        QFETCH(QString, delimiterText);
        WindowFixture f;
        test::ReportedErrors errors;
        f.FillInputs(false, delimiterText);
        f.window.aiDebug()->trigger();
        QCOMPARE(errors.texts, QStringList{"CSV field delimiter must be a single character or \\t"});
        QVERIFY(!f.log.executed.has_value());
        QCOMPARE(f.log.destroyed, f.log.created);
        QCOMPARE(f.window.cbDelimiter()->currentText(), delimiterText);
    }

    // Enter in the line edit or the combo presses the default GO button, while Enter on the
    // focused Debug button presses Debug. setActiveWindow makes the window active so the default
    // button can act on Enter.
    void enterPressesGOUnlessAButtonHasTheFocus() {
        WindowFixture f;
        test::ReportedErrors errors;
        f.FillInputs(false, ";");
        QApplication::setActiveWindow(&f.window);
        QTest::keyClick(f.window.XLS_File()->Edit(), Qt::Key_Return);
        QVERIFY(f.log.executed.has_value());
        QCOMPARE(f.log.executed->kind, TJobKind::Run);

        // The record is cleared before each step, so a stale record cannot satisfy the next check.
        f.log.executed.reset();
        f.window.cbDelimiter()->setFocus();
        QTest::keyClick(f.window.cbDelimiter(), Qt::Key_Return);
        QVERIFY(f.log.executed.has_value());
        QCOMPARE(f.log.executed->kind, TJobKind::Run);

        f.log.executed.reset();
        f.window.btDebug()->setFocus();
        QTest::keyClick(f.window.btDebug(), Qt::Key_Return);
        QVERIFY(f.log.executed.has_value());
        QCOMPARE(f.log.executed->kind, TJobKind::Debug);

        // In the parameter memo Enter starts a new line.
        f.log.executed.reset();
        // The cursor is moved to the end so that Enter appends a line break after "x" instead of
        // starting a job.
        f.window.Parameters()->setPlainText("x");
        f.window.Parameters()->moveCursor(QTextCursor::End);
        QTest::keyClick(f.window.Parameters(), Qt::Key_Return);
        QVERIFY(!f.log.executed.has_value());
        QCOMPARE(f.window.Parameters()->toPlainText(), QString("x\n"));
    }

    // A real unattended run: the script sees the parameter lines and the CSV table with the
    // has-header flag the window gave it, and writes what it saw to a file.
    void goRunsTheScriptWithTheWindowsInputs_data() {
        // With a header, "Code" is column 0 and the script adds 'named'. Without one,
        // HeaderIndex['Code'] is not 0, so the script adds 'generated'.
        QTest::addColumn<bool>("noHeaderRow");
        QTest::addColumn<QString>("columnNames");
        QTest::newRow("header") << false << "named";
        QTest::newRow("no header") << true << "generated";
    }
    void goRunsTheScriptWithTheWindowsInputs() {
        QFETCH(bool, noHeaderRow);
        QFETCH(QString, columnNames);
        QTemporaryDir folder;
        TSettingsStore store((folder.path() + "/Tavrin.xml").toStdString());
        TfmMain window(nullptr, &store);
        test::ReportedErrors errors;
        const QString output = folder.path() + "/seen.txt";
        // Both cases expect "3 Pencils". So RowCount counts all three lines, and Row[1].Column[1]
        // reaches the A1 line's second field whatever the header flag is.
        test::WriteFile(folder.path() + "/input.csv", "Code|Name\nA1|Pencils\nB2|Paper\n");
        test::WriteFile(folder.path() + "/report.kvps",
                        "begin\n"
                        "  if DATA.HeaderIndex['Code'] = 0 then PARAMETERS.Add('named')\n"
                        "  else PARAMETERS.Add('generated');\n"
                        "  PARAMETERS.Add(IntToStr(DATA.RowCount) + ' ' + DATA.Row[1].Column[1]);\n"
                        "  PARAMETERS.SaveToFile(PARAMETERS[0]);\n"
                        "end.\n");
        // The workbook path is left empty, and the run still completes without errors.
        window.XLS_File()->SetText("");
        window.CSV_File()->SetText(folder.path() + "/input.csv");
        window.KVPS_File()->SetText(folder.path() + "/report.kvps");
        window.cbNoHeaderRow()->setChecked(noHeaderRow);
        window.cbDelimiter()->setCurrentText("|");
        // The first memo line is the output path. The script reads it as PARAMETERS[0] and saves
        // the whole list there.
        window.Parameters()->setPlainText(output + "\nsecond");
        window.aiGO()->trigger();
        QVERIFY2(errors.texts.isEmpty(), qPrintable(errors.texts.join("\n")));
        // The saved lines end in CRLF. The list holds the two memo lines followed by the two the
        // script added.
        const QStringList lines = QString::fromUtf8(test::ReadFile(output)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines, (QStringList{output, "second", columnNames, "3 Pencils"}));
    }

    // The run stays on the window's thread but lets pending events through: the script waits
    // until an event queued before the run has been handled (it rewrites the file the script
    // polls), and gives up after many turns otherwise.
    void aLongRunLetsPendingEventsThrough() {
        QTemporaryDir folder;
        TSettingsStore store((folder.path() + "/Tavrin.xml").toStdString());
        TfmMain window(nullptr, &store);
        window.show();
        test::ReportedErrors errors;
        const QString signal = folder.path() + "/signal.txt";
        const QString output = folder.path() + "/result.txt";
        // The signal starts as "wait". The script reloads it until the first line reads "go" or
        // 200000 turns have passed, then copies what it last read to the output file.
        test::WriteFile(signal, "wait\n");
        test::WriteFile(folder.path() + "/wait.kvps",
                        "var L: TStringList; Turns: Integer;\n"
                        "begin\n"
                        "  L := TStringList.Create;\n"
                        "  Turns := 0;\n"
                        "  repeat\n"
                        "    L.LoadFromFile(PARAMETERS[0]);\n"
                        "    Turns := Turns + 1;\n"
                        "  until (L[0] = 'go') or (Turns > 200000);\n"
                        "  L.SaveToFile(PARAMETERS[1]);\n"
                        "  L.Free;\n"
                        "end.\n");
        window.XLS_File()->SetText("");
        window.CSV_File()->SetText("");
        window.KVPS_File()->SetText(folder.path() + "/wait.kvps");
        window.Parameters()->setPlainText(signal + "\n" + output);
        bool busyWhileHandled = false;
        // Queued with zero delay before the run starts, so it can only execute if the run
        // processes pending events while the script loops. It also records that the window was
        // busy with GO disabled at that moment.
        QTimer::singleShot(0, &window, [&] {
            busyWhileHandled = window.Busy() && !window.aiGO()->isEnabled();
            test::WriteFile(signal, "go\n");
        });
        window.aiGO()->trigger();
        QCOMPARE(errors.texts, QStringList());
        // "go" in the output proves the queued handler ran during the script, not after it.
        QCOMPARE(QString::fromUtf8(test::ReadFile(output)).trimmed(), QString("go"));
        QVERIFY(busyWhileHandled);
        QVERIFY(!window.Busy());
    }

    // The debugger job opens the CSV table and hands it to the IDE step; without a script
    // path it fails before opening anything.
    void theDebuggerHandsTheTableToTheIDE() {
        // Overrides the IDE step only to record the document pointer and the table's row count it
        // receives.
        struct ObservedDebugger : TtavDebugger {
            int rows = -1;
            bool hadDocument = true;
            void EditScriptInIDE(TtavDocument* document, TtavData* data) override {
                hadDocument = document != nullptr;
                rows = data != nullptr ? data->RowCount() : -1;
            }
        };
        QTemporaryDir folder;
        test::WriteFile(folder.path() + "/input.csv", "a;b\n1;2\n");
        test::WriteFile(folder.path() + "/script.kvps", "begin\nend.\n");
        ObservedDebugger job;
        job.SetCSV_File(ToUnicodeString(folder.path() + "/input.csv"));
        // The delimiter is given as text, the same form the window passes to a job.
        job.SetCSVFieldDelimiterAsString(u";");
        // Without a script path, Execute throws before reaching the IDE step, so rows stays -1
        // afterwards.
        try {
            job.Execute();
            QFAIL("a job without a script path ran");
        } catch (const rtl::Exception& error) {
            QCOMPARE(QString(error.what()), QString("Please specify file containing script"));
        }
        QCOMPARE(job.rows, -1);
        // With a script set, the IDE step receives the two-line table (RowCount 2) and a null
        // document.
        job.SetKVPS_File(ToUnicodeString(folder.path() + "/script.kvps"));
        job.Execute();
        QCOMPARE(job.rows, 2);
        QVERIFY(!job.hadDocument);
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
