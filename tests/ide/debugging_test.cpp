// Debugging sessions in the IDE window, driven as a user drives them: a run is nested inside
// the command that started it, so every step of a session is a command given from inside the
// window's pause loop. A driver runs the session's steps one by one, each at a pause (once the
// watches have been refreshed), and resets the script if the steps run out while it waits.
#include <QAction>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <deque>
#include <functional>

#include "app/support/error_report.h"
#include "ide/editor_window.h"
#include "ide_test_support.h"

using namespace tav::ide;

namespace {

// The script of the sessions. Rows are found by their marker comments.
const QStringList ScriptLines{
    "var",
    "  total: Integer;",
    "  name: string;",
    "",
    "procedure Inner(x: Integer);",
    "var y: Integer;",
    "begin",
    "  y := x * 2; // inner",
    "  total := total + y;",
    "end;",
    "",
    "procedure Outer(a: Integer);",
    "begin",
    "  Inner(a + 1); // outer call",
    "end;",
    "",
    "begin",
    "  total := 1; // first",
    "  name := 'abc'; // second",
    "  Outer(1); // call one",
    "  Outer(2); // call two",
    "  OutputDebugString('total ' + IntToStr(total)); // last",
    "end.",
};

// Returns the 1-based row of the first script line that ends in "// " plus the marker, or 0 when
// no line does. For example, "first" is at index 17, so it is row 18, the row the main frame shows
// as "(main) (18:3)".
int rowOf(const QString& marker) {
    for (int i = 0; i < ScriptLines.size(); ++i)
        if (ScriptLines[i].endsWith("// " + marker)) return i + 1;
    return 0;
}

// Queues test steps and runs them from a 5 ms timer, which keeps firing while the window waits in
// its pause loop, so each step acts as a command given at a pause. The driver has to exist before
// the command that starts the run, because that command returns only when the run ends.
class SessionDriver : public QObject {
public:
    explicit SessionDriver(Tfmide_editor& window) : window_(window) {
        // The driver is the connection's context and owns the timer, so tick is no longer called
        // once the driver is destroyed.
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start(5);
    }
    // Steps run in the order they were added, one per pause, and steps added after a run has ended
    // drive the next run.
    void Then(std::function<void()> step) { steps_.push_back(std::move(step)); }
    int StepsLeft() const { return static_cast<int>(steps_.size()); }

private:
    // A step may act only when the debugger is running and paused and the window is not
    // evaluating. The last check keeps a step from reading watches before their refresh has
    // finished.
    bool paused() {
        ps::TPSScriptDebugger& debugger = window_.Debugger();
        return debugger.Running() && debugger.Exec().DebugMode() == ps::dmPaused &&
               window_.Evaluation() == epNoEvaluation;
    }
    void tick() {
        if (!paused()) return;
        // When the steps run out at a pause, the run is reset so the pause loop ends and the
        // command that started the run returns instead of waiting.
        if (steps_.empty()) {
            window_.aiRunReset->trigger();
            return;
        }
        // The step leaves the queue before it runs, so a tick that fires while a command it
        // triggers is still waiting gets the next step and never repeats this one.
        std::function<void()> step = std::move(steps_.front());
        steps_.pop_front();
        step();
    }

    Tfmide_editor& window_;
    QTimer timer_;
    std::deque<std::function<void()>> steps_;
};

// Looks up a top-level watch by name, ignoring case, and returns its value column. A missing watch
// gives "<no watch>" so that a comparison fails with a readable value.
QString watchValue(Tfmide_editor& window, const QString& name) {
    const QList<QTreeWidgetItem*> found = window.lvWatches->findItems(name, Qt::MatchFixedString);
    return found.isEmpty() ? QStringLiteral("<no watch>") : found.first()->text(1);
}

QStringList messageLines(Tfmide_editor& window) {
    QStringList lines;
    for (int i = 0; i < window.messages->count(); ++i) lines.append(window.messages->item(i)->text());
    return lines;
}

// Returns the call stack entries in list order. The sessions expect the innermost frame first,
// with each frame written as "name (row:column)".
QStringList callStack(Tfmide_editor& window) {
    QStringList frames;
    for (int i = 0; i < window.lvCallStack->count(); ++i) frames.append(window.lvCallStack->item(i)->text());
    return frames;
}

}  // namespace

class DebuggingTest : public QObject {
    Q_OBJECT

private:
    // Each test gets its own temporary settings, because QtTest calls init before and cleanup
    // after every test function.
    std::unique_ptr<test::SettingsInTemporaryFolder> settings_;

private slots:
    void init() { settings_ = std::make_unique<test::SettingsInTemporaryFolder>(); }
    void cleanup() { settings_.reset(); }

    void steppingBreakpointsWatchesAndCallStack() {
        Tfmide_editor window;
        // The rows are joined with CRLF, the line break ScriptText itself writes.
        window.SetScriptText(ScriptLines.join("\r\n"));
        window.SetNaziv("x.kvps");
        window.show();
        SessionDriver session(window);
        QStringList seen;
        session.Then([&] {
            // F7 from a standing start: compiled, stopped at the main body's first statement,
            // every global variable watched but not yet evaluated.
            seen << "first";
            // Both the execution marker and the caret are on row 18, the first statement of the
            // main body.
            QCOMPARE(window.ActiveLine(), rowOf("first"));
            QCOMPARE(window.ed->CaretRow(), rowOf("first"));
            QCOMPARE(messageLines(window), QStringList{"Succesfully compiled"});
            for (const char* name : {"total", "name", "DOCUMENT", "DATA", "PARAMETERS"})
                QVERIFY2(window.lvWatches->findItems(name, Qt::MatchFixedString).size() == 1, name);
            // At the first pause the watch has not been evaluated yet, so its value is empty
            // rather than "0".
            QCOMPARE(watchValue(window, "total"), QString());
            // Column 3 is where the statement starts, after the two-blank indent.
            QCOMPARE(callStack(window), QStringList{"(main) (18:3)"});
            window.aiRunStepOver->trigger();
        });
        session.Then([&] {
            // The watches are refreshed after the step.
            seen << "second";
            QCOMPARE(window.ActiveLine(), rowOf("second"));
            QCOMPARE(watchValue(window, "total"), QStringLiteral("1"));
            // A string watch shows its value quoted, so the empty string appears as ''.
            QCOMPARE(watchValue(window, "name"), QStringLiteral("''"));
            window.aiRunStepOver->trigger();
        });
        session.Then([&] {
            seen << "call one";
            QCOMPARE(window.ActiveLine(), rowOf("call one"));
            QCOMPARE(watchValue(window, "name"), QStringLiteral("'abc'"));
            // Outer(1) calls Inner(2), so y = 4 and total = 1 + 4 = 5, which the next step checks.
            window.aiRunStepOver->trigger();  // over the call: Outer and Inner run through
        });
        session.Then([&] {
            seen << "call two";
            QCOMPARE(window.ActiveLine(), rowOf("call two"));
            QCOMPARE(watchValue(window, "total"), QStringLiteral("5"));
            // A breakpoint inside the called procedure is hit during a step over.
            window.ed->SetCaretRowColumn(rowOf("inner"), 1);
            window.aiRunToggleBreakpoint->trigger();
            QVERIFY(window.Debugger().HasBreakPoint("", rowOf("inner")));
            // x exists only inside Inner, so this watch is read at the next pause, once Inner is
            // on the stack.
            window.AddWatch("x");
            window.aiRunStepOver->trigger();
        });
        session.Then([&] {
            seen << "inner";
            QCOMPARE(window.ActiveLine(), rowOf("inner"));
            // The innermost frame comes first: Inner at row 8, Outer at its call on row 14, and
            // main at the call two row, which is row 21.
            QCOMPARE(callStack(window), (QStringList{"Inner (8:3)", "Outer (14:3)",
                                                     QStringLiteral("(main) (%1:3)").arg(rowOf("call two"))}));
            // Column 8 of "  y := x * 2" is the x, and Outer(2) passed a + 1 = 3.
            QCOMPARE(window.WatchTipAt(rowOf("inner"), 8), QStringLiteral("x = 3"));
            window.RefreshWatches();
            QCOMPARE(watchValue(window, "x"), QStringLiteral("3"));
            // Inner is not called again after Outer(2), so the breakpoint is not hit and the run
            // finishes.
            window.aiRunRun->trigger();  // F9 resumes to the end
        });
        // F7 compiles and starts the run, and it returns only after the driven session has ended,
        // so the checks below see the finished run.
        window.aiRunStepInto->trigger();
        QCOMPARE(seen, (QStringList{"first", "second", "call one", "call two", "inner"}));
        QCOMPARE(session.StepsLeft(), 0);
        QCOMPARE(messageLines(window), (QStringList{"Succesfully compiled", "Succesfully executed"}));
        // The second call runs Inner(3), so y = 6 and total = 5 + 6 = 11.
        QCOMPARE(window.output->toPlainText(), QStringLiteral("total 11"));
        QCOMPARE(window.ActiveLine(), 0);
        QCOMPARE(window.windowTitle(), QStringLiteral("Editor"));
        // A run that ends normally leaves the executor loaded, not paused.
        QCOMPARE(window.Debugger().Exec().Status(), ps::isLoaded);
        // Breakpoints stay for the next run: F9 stops there and F9 goes on.
        QStringList rows;
        session.Then([&] {
            rows << QString::number(window.ActiveLine());
            window.aiRunRun->trigger();
        });
        session.Then([&] {
            rows << QString::number(window.ActiveLine());
            window.aiRunRun->trigger();
        });
        // The same driver serves this second run. Inner runs once per Outer call, so the kept
        // breakpoint stops the run twice at the same row, and each step resumes with F9.
        window.aiRunRun->trigger();
        QCOMPARE(rows, (QStringList{QString::number(rowOf("inner")), QString::number(rowOf("inner"))}));
        QCOMPARE(messageLines(window).last(), QStringLiteral("Succesfully executed"));
    }

    void runtimeErrorLineJumpAndReset() {
        // The answers go, in order, to the window's yes/no questions, and the first one, No, is
        // used by the first close below.
        test::QuestionRecorder questions({false, true});
        Tfmide_editor window;
        // Row 4 divides by i, which is 0, so the run fails there.
        window.SetScriptText("var i, j: Integer;\r\nbegin\r\n  i := 0;\r\n  j := 10 div i;\r\nend.");
        window.SetNaziv("x.kvps");
        window.show();
        window.aiRunRun->trigger();
        const QStringList lines = messageLines(window);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("Succesfully compiled"));
        // Runtime errors name the script as "name(row:column)" and then give a bytecode position.
        QVERIFY2(lines[1].startsWith("[Runtime error] x.kvps(4:"), qPrintable(lines[1]));
        QVERIFY(lines[1].contains("), bytecode(0:"));
        // Failed: the executor keeps the error state until reset; a step is refused.
        QCOMPARE(window.Debugger().Exec().Status(), ps::isPaused);
        QString reported;
        // The presenter is replaced so the refused step's message is captured instead of shown,
        // and it is put back to the default right after.
        tav::SetExceptionPresenter([&](QWidget*, const QString& text) { reported = text; });
        window.aiRunStepInto->trigger();
        tav::SetExceptionPresenter(nullptr);
        QCOMPARE(reported, QStringLiteral("No script"));
        // Double-clicking the error line puts the caret at its row and column.
        window.JumpToMessage(lines[1]);
        QCOMPARE(window.ed->CaretRow(), 4);
        QVERIFY(window.ed->CaretColumn() > 1);
        // A message without a position moves the caret to row 1, column 1.
        window.JumpToMessage("Succesfully compiled");
        QCOMPARE(window.ed->CaretRow(), 1);
        QCOMPARE(window.ed->CaretColumn(), 1);
        // Closing asks to stop the script first; No keeps the window open.
        window.close();
        QVERIFY(window.isVisible());
        window.aiRunReset->trigger();
        QCOMPARE(window.Debugger().Exec().Status(), ps::isLoaded);
        // After the reset nothing is running, so this close asks no question, and the list holds
        // only the one question.
        window.close();
        QVERIFY(!window.isVisible());
        QCOMPARE(questions.asked, QStringList{"Skripta se izvršava. Prekinuti izvršavanje?"});
    }

    void compileErrorsAreMessageLinesAndCompileWaitsForARun() {
        Tfmide_editor window;
        // "x := ;" has no expression, so Compile reports errors and no success line.
        window.SetScriptText("begin\r\n  x := ;\r\nend.");
        window.show();
        window.aiRunSyntaxCheck->trigger();
        QVERIFY(!messageLines(window).isEmpty());
        QVERIFY(messageLines(window).first().startsWith("[Error]"));
        QVERIFY(!messageLines(window).contains("Succesfully compiled"));

        window.SetScriptText(ScriptLines.join("\r\n"));
        SessionDriver session(window);
        session.Then([&] {
            // Compiling while a run is on the stack is ignored.
            window.aiRunSyntaxCheck->trigger();
            // The run's own compile replaced the earlier error lines, and the Compile given at the
            // pause added nothing.
            QCOMPARE(messageLines(window), QStringList{"Succesfully compiled"});
            QCOMPARE(window.Debugger().Exec().DebugMode(), ps::dmPaused);
            window.aiRunReset->trigger();
        });
        // This returns only after the step's reset has ended the run.
        window.aiRunStepInto->trigger();
        QCOMPARE(session.StepsLeft(), 0);
        QCOMPARE(window.Debugger().Exec().Status(), ps::isLoaded);
    }

    void watchCommandsKeepNamesUnique() {
        std::optional<QString> answer;
        // The answerer stands in for the name prompt. It returns the current answer, and an empty
        // optional acts as Cancel.
        tav::ide::SetTextAnswerer([&](const QString& prompt, const QString&) {
            // QCOMPARE returns from the function it is in when it fails, so it is wrapped in a
            // void lambda, because the answerer itself must return a value.
            [&] { QCOMPARE(prompt, QStringLiteral("Ime varijable:")); }();
            return answer;
        });
        Tfmide_editor window;
        answer = "A";
        window.aiWatchAdd->trigger();
        answer = "a";
        // Names are compared ignoring case, so "a" clashes with "A", no watch is added, and the
        // count stays 2.
        window.aiWatchAdd->trigger();  // same name in another case: nothing
        answer = "b";
        window.aiWatchAdd->trigger();
        QCOMPARE(window.lvWatches->topLevelItemCount(), 2);
        // Edit and Delete work on the current item, here "b".
        window.lvWatches->setCurrentItem(window.lvWatches->topLevelItem(1));
        QVERIFY(window.aiWatchEdit->isEnabled());
        QString reported;
        tav::SetExceptionPresenter([&](QWidget*, const QString& text) { reported = text; });
        answer = "a";
        window.aiWatchEdit->trigger();
        // Renaming "b" to "a" is refused with an error that names the new name, and the item keeps
        // "b".
        QCOMPARE(reported, QStringLiteral("Već postoji drugi watch koji se zove 'a'"));
        QCOMPARE(window.lvWatches->topLevelItem(1)->text(0), QStringLiteral("b"));
        answer = "B2";
        window.aiWatchEdit->trigger();
        QCOMPARE(window.lvWatches->topLevelItem(1)->text(0), QStringLiteral("B2"));
        answer.reset();  // Cancel changes nothing
        window.aiWatchEdit->trigger();
        QCOMPARE(window.lvWatches->topLevelItem(1)->text(0), QStringLiteral("B2"));
        // Delete removes the current item, "B2", and leaves "A".
        window.aiWatchDelete->trigger();
        QCOMPARE(window.lvWatches->topLevelItemCount(), 1);
        // Both hooks go back to their defaults so other tests get the normal dialogs.
        tav::SetExceptionPresenter(nullptr);
        tav::ide::SetTextAnswerer(nullptr);
    }

    void gutterClickTogglesTheBreakpointOfItsRow() {
        Tfmide_editor window;
        window.SetScriptText(ScriptLines.join("\r\n"));
        window.show();
        // A gutter click at a row toggles that row's breakpoint and moves the caret to that row.
        emit window.ed->gutterClicked(rowOf("second"));
        QVERIFY(window.Debugger().HasBreakPoint("", rowOf("second")));
        QCOMPARE(window.ed->CaretRow(), rowOf("second"));
        emit window.ed->gutterClicked(rowOf("second"));
        QVERIFY(!window.Debugger().HasBreakPoint("", rowOf("second")));
        // The second click removed the only breakpoint, so none is left.
        QCOMPARE(window.Debugger().BreakPointCount(), 0);
    }
};

QTEST_MAIN(DebuggingTest)
#include "debugging_test.moc"
