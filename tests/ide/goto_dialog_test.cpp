// The go-to command: the dialog opens on the caret's line and column with the line box focused,
// OK moves the caret, a box that holds no number is reported and leaves the caret alone, and
// the editor has the focus again afterwards.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/support/error_report.h"
#include "ide/code_editor.h"
#include "ide/dialogs/dialog_runner.h"
#include "ide/dialogs/goto_line_dialog.h"
#include "ide/dialogs/search_commands.h"

using namespace tav::ide;

// Each test slot gets a fresh window from init, with the caret at row 2, column 4 and the focus on
// the other box, and cleanup removes it along with the dialog runner and exception presenter.
class GotoDialogTest : public QObject {
    Q_OBJECT

    QStringList reported;
    // Owns the editor and the other box as Qt children, so deleting it in cleanup deletes both.
    QWidget* window = nullptr;
    CodeEditor* editor = nullptr;
    // A second focusable box; init gives it the focus so a later hasFocus check on the editor
    // proves the command handed the focus back.
    QWidget* other = nullptr;

    // Types the two boxes and presses "Go to" (or Cancel); records what the dialog showed.
    void answer(const QString& line, const QString& column, bool ok, QStringList* shown = nullptr) {
        // The runner takes the place of the dialog's modal run; [=] copies line, column, ok and
        // the shown pointer, and the lambda stays installed until cleanup clears it.
        SetModalDialogRunner([=](QDialog& dialog) {
            // Shown as a modal run would show it, before the boxes are read and the focus is
            // checked.
            dialog.show();
            // Looked up by object name; if a control is renamed, findChild returns null and the
            // next use crashes.
            auto* lineBox = dialog.findChild<QLineEdit*>("edtLineNumber");
            auto* columnBox = dialog.findChild<QLineEdit*>("edtCharNumber");
            // Recorded before anything is typed, so shown holds the values the dialog opened with.
            if (shown) {
                *shown << lineBox->text() << columnBox->text();
                *shown << (dialog.focusWidget() == lineBox ? "line box focused" : "line box not focused");
            }
            lineBox->setText(line);
            columnBox->setText(column);
            // Clicking the dialog's own button runs its real OK or Cancel handling instead of
            // setting a result directly.
            dialog.findChild<QPushButton*>(ok ? "btnGoto" : "btnCancel")->click();
            // Returned as a modal run would return it, so the command sees whether the dialog was
            // accepted.
            return dialog.result();
        });
    }

private slots:
    void init() {
        reported.clear();
        // Errors the command would show in a message box are collected in reported, so a test can
        // compare the exact text.
        tav::SetExceptionPresenter([this](QWidget*, const QString& text) { reported << text; });
        window = new QWidget;
        editor = new CodeEditor(window);
        other = new QLineEdit(window);
        editor->setGeometry(0, 0, 300, 200);
        other->setGeometry(0, 210, 100, 20);
        // Three lines with CRLF breaks; row 2 is "second line", which has room for column 4.
        editor->setText("first line\r\nsecond line\r\nthird line\r\n");
        editor->SetCaretRowColumn(2, 4);
        window->show();
        // Waits for the window to become active, so the setFocus call below actually moves the
        // focus.
        QVERIFY(QTest::qWaitForWindowActive(window));
        other->setFocus();
    }
    void cleanup() {
        // Clearing the runner and presenter keeps one test's lambdas, which capture this fixture,
        // from reaching the next.
        delete window;
        SetModalDialogRunner(nullptr);
        tav::SetExceptionPresenter(nullptr);
    }

    void opensOnTheCaretAndMovesIt() {
        QStringList shown;
        answer("3", "7", true, &shown);
        ExecuteGoToDialog(window, *editor);
        // The boxes open on the caret from init (row 2, column 4), and the line box has the focus.
        QCOMPARE(shown, QStringList({"2", "4", "line box focused"}));
        QCOMPARE(editor->CaretRow(), 3);
        QCOMPARE(editor->CaretColumn(), 7);
        // QTRY_VERIFY keeps processing events until the editor has the focus, since it may return
        // after the dialog closes.
        QTRY_VERIFY(editor->hasFocus());
        QVERIFY(reported.isEmpty());
    }

    void cancelLeavesTheCaret() {
        answer("3", "7", false);
        ExecuteGoToDialog(window, *editor);
        QCOMPARE(editor->CaretRow(), 2);
        QCOMPARE(editor->CaretColumn(), 4);
        QTRY_VERIFY(editor->hasFocus());
    }

    void boxWithoutANumberIsReported_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("message");
        // Letters after the digit make the line box fail; the message quotes the typed text as it
        // was.
        QTest::newRow("line") << "3a" << "1" << "'3a' is not a valid integer value";
        // An empty column box fails as well, and the message shows it as ''.
        QTest::newRow("column") << "1" << "" << "'' is not a valid integer value";
    }
    void boxWithoutANumberIsReported() {
        QFETCH(QString, line);
        QFETCH(QString, column);
        QFETCH(QString, message);
        answer(line, column, true);
        ExecuteGoToDialog(window, *editor);
        // Exactly one report, and the caret stays at 2,4 because nothing is moved once a box
        // fails.
        QCOMPARE(reported, QStringList({message}));
        QCOMPARE(editor->CaretRow(), 2);
        QCOMPARE(editor->CaretColumn(), 4);
        QTRY_VERIFY(editor->hasFocus());
    }

    void propertiesReadAndWriteTheBoxes() {
        TfrmGotoLine dialog;
        // X is the column and Y the line: 12 goes to the character box and 34 to the line box.
        dialog.SetCaretXY(QPoint(12, 34));
        QCOMPARE(dialog.findChild<QLineEdit*>("edtCharNumber")->text(), QStringLiteral("12"));
        QCOMPARE(dialog.findChild<QLineEdit*>("edtLineNumber")->text(), QStringLiteral("34"));
        // The leading space is accepted and the minus sign kept, so Line reads -5.
        dialog.findChild<QLineEdit*>("edtLineNumber")->setText(" -5");
        QCOMPARE(dialog.Line(), -5);
        QCOMPARE(dialog.Char(), 12);
        // CaretXY rebuilds the point from the two boxes, as (Char, Line).
        QCOMPARE(dialog.CaretXY(), QPoint(12, -5));
    }
};

// QTEST_MAIN supplies main, creates the QApplication and runs every private slot, with init before
// and cleanup after each one.
QTEST_MAIN(GotoDialogTest)
#include "goto_dialog_test.moc"
