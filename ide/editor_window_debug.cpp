// Debugging in the IDE window: compile, run, step into, step over, pause and reset on the
// window's debugger component, breakpoints, the execution row, the message list and the jump
// from a message to its position.
//
// A run is nested inside the command that starts it. The window stays responsive because the
// debugger's line handler (while the script runs freely) and its idle handler (while it is
// paused) serve the window's pending events, so commands run re-entrantly inside the running
// script's call stack and only change the debugger's mode; the executor acts on it at its next
// instruction.
#include <QCoreApplication>
#include <QListWidget>
#include <QPlainTextEdit>

#include "ide/editor_window.h"
#include "ide/ide_text.h"
#include "platform/number_conversion.h"

namespace tav::ide {

void Tfmide_editor::connectDebugger() {
    ps::TPSScriptDebugger& debugger = Debugger();
    debugger.OnLineInfo = [this](rtl::TObject*, const rtl::AnsiString&, std::uint32_t, std::uint32_t row,
                                 std::uint32_t) { lineInfo(row); };
    debugger.OnBreakpoint = [this](rtl::TObject*, const rtl::AnsiString&, std::uint32_t, std::uint32_t row,
                                   std::uint32_t) { bringRowIntoView(static_cast<int>(row)); };
    debugger.OnIdle = [this](rtl::TObject*) { idleTurn(); };
    debugger.OnAfterExecute = [this](ps::TPSScript*) { afterRun(); };
    FMyScript->OnRunStarting = [this] { runStarting(); };
    FMyScript->OnOutput = [this](const rtl::UnicodeString& text) { output->appendPlainText(ToQString(text)); };
    connect(ed, &CodeEditor::gutterClicked, this, [this](int row) {
        ed->SetCaretRowColumn(row, 1);
        aiRunToggleBreakpoint->trigger();
    });
}

bool Tfmide_editor::runningOrPaused() const {
    const ps::TPSStatus status = FMyScript->DebuggerScript().Exec().Status();
    return status == ps::isRunning || status == ps::isPaused;
}

void Tfmide_editor::addMessage(const QString& text) { messages->addItem(text); }

bool Tfmide_editor::compileStep() {
    ps::TPSScriptDebugger& debugger = Debugger();
    rtl::TStringList lines;
    lines.SetText(ToUnicode(ScriptText()));
    debugger.SetScript(lines);
    const bool compiled = debugger.Compile();
    messages->clear();
    for (std::uint32_t i = 0; i < debugger.CompilerMessageCount(); ++i)
        addMessage(AnsiToQString(debugger.CompilerMessages(i)->MessageToString()));
    if (compiled) addMessage(QStringLiteral("Succesfully compiled"));
    return compiled;
}

bool Tfmide_editor::runStep() {
    output->clear();
    ps::TPSScriptDebugger& debugger = Debugger();
    const bool executed = debugger.Execute();
    if (executed) {
        addMessage(QStringLiteral("Succesfully executed"));
    } else {
        addMessage(QStringLiteral("[Runtime error] %1(%2:%3), bytecode(%4:%5): %6")
                       .arg(FNaziv)
                       .arg(debugger.ExecErrorRow())
                       .arg(debugger.ExecErrorCol())
                       .arg(debugger.ExecErrorProcNo())
                       .arg(debugger.ExecErrorByteCodePosition())
                       .arg(AnsiToQString(debugger.ExecErrorToString())));
    }
    return executed;
}

// Compiling frees the program the executor runs, so it waits until no run is on the stack.
void Tfmide_editor::aiRunSyntaxCheckExecute() {
    if (Debugger().Running()) return;
    compileStep();
}

void Tfmide_editor::aiRunRunExecute() {
    if (Debugger().Running()) {
        FResume = true;
        return;
    }
    if (compileStep()) runStep();
}

void Tfmide_editor::aiRunStepIntoExecute() {
    if (runningOrPaused()) {
        Debugger().StepInto();
    } else if (compileStep()) {
        Debugger().StepInto();
        runStep();
    }
    NeedEvaluation = epNeedEvaluation;
}

void Tfmide_editor::aiRunStepOverExecute() {
    if (runningOrPaused()) {
        Debugger().StepOver();
    } else if (compileStep()) {
        // From a standing start the run stops at its first line, as a step into does.
        Debugger().StepInto();
        runStep();
    }
    NeedEvaluation = epNeedEvaluation;
}

void Tfmide_editor::aiRunPauseExecute() {
    if (Debugger().Exec().Status() != ps::isRunning) return;
    Debugger().Pause();
    Debugger().StepInto();
}

void Tfmide_editor::aiRunResetExecute() {
    if (runningOrPaused()) Debugger().Stop();
}

void Tfmide_editor::aiRunToggleBreakpointExecute() {
    ps::TPSScriptDebugger& debugger = Debugger();
    const int row = ed->CaretRow();
    if (debugger.HasBreakPoint(debugger.MainFileName(), row)) {
        debugger.ClearBreakPoint(debugger.MainFileName(), row);
    } else {
        debugger.SetBreakPoint(debugger.MainFileName(), row);
    }
    refreshLineMarks();
}

void Tfmide_editor::refreshLineMarks() {
    ps::TPSScriptDebugger& debugger = Debugger();
    std::vector<int> rows;
    for (std::int32_t i = 0; i < debugger.BreakPointCount(); ++i) {
        const ps::TPSBreakPointInfo& breakpoint = debugger.BreakPoint(i);
        if (breakpoint.FileName() == debugger.MainFileName()) rows.push_back(breakpoint.Line());
    }
    ed->ShowLineMarks(rows, FActiveLine);
}

void Tfmide_editor::bringRowIntoView(int row) {
    FActiveLine = row;
    const int top = ed->TopRow();
    const int rowsInWindow = ed->RowsInWindow();
    if (row < top + 2 || row > top + rowsInWindow - 2) ed->SetTopRow(row - rowsInWindow / 2);
    ed->SetCaretRowColumn(row, 1);
    refreshLineMarks();
    RefreshCallStack();
}

void Tfmide_editor::lineInfo(std::uint32_t row) {
    const ps::TDebugMode mode = Debugger().Exec().DebugMode();
    if (mode == ps::dmStepInto || mode == ps::dmPaused) {
        bringRowIntoView(static_cast<int>(row));
    } else {
        QCoreApplication::processEvents();
    }
}

// One turn of the pause loop. It waits for the next event only when nothing is pending for
// the turn itself (a resume, a watch refresh), so a paused script costs no processor time.
void Tfmide_editor::idleTurn() {
    const bool turnPending = FResume || NeedEvaluation != epNoEvaluation;
    QCoreApplication::processEvents(turnPending ? QEventLoop::AllEvents
                                                : QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (FResume) {
        FResume = false;
        if (Debugger().Running()) runCommand([this] { Debugger().Resume(); });
        FActiveLine = 0;
        refreshLineMarks();
    }
    if (NeedEvaluation != epNoEvaluation) {
        if (NeedEvaluation == epEvaluateNow) RefreshWatches();
        NeedEvaluation = NeedEvaluation == epNeedEvaluation ? epEvaluateNow : epNoEvaluation;
    }
}

void Tfmide_editor::afterRun() {
    setWindowTitle(QStringLiteral("Editor"));
    FActiveLine = 0;
    refreshLineMarks();
    lvCallStack->clear();
}

void Tfmide_editor::runStarting() {
    setWindowTitle(QStringLiteral("Editor - Running"));
    const ps::TPSStringList& globals = Debugger().Exec().GlobalVarNames();
    for (std::uint32_t i = 0; i < globals.Count(); ++i) AddWatch(AnsiToQString(globals.GetItem(i)));
}

// "[Runtime error] x.kvps(3:5), ..." and compiler messages "... (3:5): ..." carry their
// position between the first "(", ":" and ")"; any other line jumps to the start.
void Tfmide_editor::JumpToMessage(const QString& line) {
    const qsizetype open = line.indexOf(u'('), colon = line.indexOf(u':'), close = line.indexOf(u')');
    int row = 1, column = 1;
    if (open >= 0 && colon >= 0 && close >= 0 && open < colon && colon < close) {
        row = rtl::StrToInt(ToUnicode(line.mid(open + 1, colon - open - 1).trimmed()).view());
        column = rtl::StrToInt(ToUnicode(line.mid(colon + 1, close - colon - 1).trimmed()).view());
    }
    ed->SetCaretRowColumn(row, column);
    ed->setFocus();
}

}  // namespace tav::ide
