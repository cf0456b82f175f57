// Tfmide_editor: the script IDE, one window opened modally on one script. The user edits the
// script (function tree, completion, comment and uncomment, search), compiles, runs, steps and
// pauses it against the bound workbook and CSV table, watches variables and the call stack,
// and leaves with Save && Exit (the positive result: the caller saves the text) or any other
// way (the edits are kept only when the user agrees to save them when asked).
//
// The window's code is split by concern:
//   editor_window.cpp           construction, layout, public properties
//   editor_window_actions.cpp   actions with captions and shortcuts, menus, context menus
//   editor_window_editing.cpp   function tree, completion, comment/uncomment, New, Save, Exit
//   editor_window_close.cpp     caption, status bar, close query
//   editor_window_settings.cpp  settings stored under "fmide_editor\"
//   editor_window_debug.cpp     compile, run, step, pause, reset, breakpoints, messages
//   editor_window_watches.cpp   watches, the call stack and the watch tooltip
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "ide/code_editor.h"
#include "ide/ide_debug_script.h"

class QAction;
class QListWidget;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QSplitter;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace tav {
class TFormStorage;
}

namespace tav::ide {

enum TEvaluationPhase { epNoEvaluation, epEvaluateNow, epNeedEvaluation };

class Tfmide_editor : public QDialog {
    Q_OBJECT
public:
    // The window stores its settings in the program's settings storage (dmMain), which must
    // exist.
    explicit Tfmide_editor(QWidget* parent = nullptr);
    ~Tfmide_editor() override;

    // ---- public properties ----
    TtavIdeDebugScript& DebugScript() { return *FMyScript; }
    // The editor's lines, each followed by CR LF. Setting an empty text puts the template
    // "begin", "", "end."; either way the text counts as unmodified.
    QString ScriptText() const;
    void SetScriptText(const QString& text);
    const QString& Naziv() const { return FNaziv; }
    void SetNaziv(const QString& value);
    bool OutputVisible() const;
    void SetOutputVisible(bool visible);
    // The editor options as stored values (applied to the editor when the window opens).
    bool AutoIndent() const;
    void SetAutoIndent(bool value);
    bool ShowSpecialCharacters() const;
    void SetShowSpecialCharacters(bool value);
    bool SmartTabs() const;
    void SetSmartTabs(bool value);
    bool TabIndent() const;
    void SetTabIndent(bool value);
    bool TabsToSpaces() const;
    void SetTabsToSpaces(bool value);
    int TabWidth() const;
    void SetTabWidth(int value);
    bool TrimTrailingSpaces() const;
    void SetTrimTrailingSpaces(bool value);
    bool WordWrap() const;
    void SetWordWrap(bool value);

    // The execution row (0: none) and the pending watch refresh, as the debugger left them.
    int ActiveLine() const { return FActiveLine; }
    TEvaluationPhase Evaluation() const { return NeedEvaluation; }
    // The IDE's debugger component.
    ps::TPSScriptDebugger& Debugger() { return FMyScript->DebuggerScript(); }

    // ---- controls (named as the window's design names them) ----
    QMenuBar* MainMenu1 = nullptr;
    QWidget* paScript = nullptr;
    QTreeWidget* tvFunctions = nullptr;
    QSplitter* splMain = nullptr;  // holds paScript, Panel1 and paDebug (splLeft1, splRight1)
    QWidget* Panel1 = nullptr;
    QSplitter* splCentre = nullptr;  // holds ed, the output panel (splOutput) and messages (splBottom)
    CodeEditor* ed = nullptr;
    QWidget* paOutput = nullptr;
    QPlainTextEdit* output = nullptr;
    QListWidget* messages = nullptr;
    QWidget* paDebug = nullptr;
    QTreeWidget* lvWatches = nullptr;
    QListWidget* lvCallStack = nullptr;
    QStatusBar* StatusBar = nullptr;
    QMenu* popEditor = nullptr;
    QMenu* popWatches = nullptr;

    // ---- actions ----
    QAction* aiFileNew = nullptr;
    QAction* aiFileSave = nullptr;
    QAction* aiFileExit = nullptr;
    QAction* aiEditCommentCode = nullptr;
    QAction* aiEditUncommentCode = nullptr;
    QAction* aiSearchFind = nullptr;
    QAction* aiSearchReplace = nullptr;
    QAction* aiSearchFindNext = nullptr;
    QAction* aiSearchGoTo = nullptr;
    QAction* aiViewOutput = nullptr;
    QAction* aiRunSyntaxCheck = nullptr;
    QAction* aiRunStepOver = nullptr;
    QAction* aiRunStepInto = nullptr;
    QAction* aiRunPause = nullptr;
    QAction* aiRunReset = nullptr;
    QAction* aiRunRun = nullptr;
    QAction* aiRunToggleBreakpoint = nullptr;
    QAction* aiWatchAdd = nullptr;
    QAction* aiWatchEdit = nullptr;
    QAction* aiWatchDelete = nullptr;
    QAction* aiToolsOptions = nullptr;

    // ---- commands a test or the menus run (each as its action does) ----
    void InsertFunctionFromTree(QTreeWidgetItem* item);
    void JumpToMessage(const QString& line);
    // Adds a watch unless one of that name (any letter case) exists.
    void AddWatch(const QString& name);
    void RefreshWatches();
    void RefreshCallStack();
    // The watch text shown when the mouse rests on a name while the script is paused; empty
    // when there is none.
    QString WatchTipAt(int row, int column);

protected:
    // Every way of closing passes the close query here; `result` may turn into Accepted.
    void done(int result) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // editor_window.cpp
    void buildLayout();
    QWidget* buildFunctionPanel();
    QWidget* buildCentrePanel();
    QWidget* buildDebugPanel();
    // editor_window_actions.cpp
    void createActions();
    QAction* makeAction(const char* name, const char* caption, const QKeySequence& shortcut,
                        void (Tfmide_editor::*handler)());
    void buildMenus();
    void updateActions();
    // editor_window_editing.cpp
    void loadFunctions();
    void aiFileNewExecute();
    void aiFileSaveExecute();
    void aiFileExitExecute();
    void aiEditCommentCodeExecute();
    void aiEditUncommentCodeExecute();
    void replaceSelectedLines(const std::function<QString(const QString&)>& change);
    void aiViewOutputExecute();
    void showStatus(const QString& text);
    void aiSearchFindExecute();
    void aiSearchReplaceExecute();
    void aiSearchFindNextExecute();
    void aiSearchGoToExecute();
    void aiToolsOptionsExecute();
    // editor_window_close.cpp
    void edStatusChange();
    void updateCaption();
    bool closeQuery(int& result);
    // editor_window_settings.cpp
    void createFormStorage();
    std::function<void(const QString&)> panelSizeSetter(QSplitter*& splitter, int index, int stretching);
    void editorOptionsToStoredValues();
    void storedValuesToEditor();
    // editor_window_debug.cpp
    void connectDebugger();
    bool runningOrPaused() const;
    bool compileStep();
    bool runStep();
    void aiRunSyntaxCheckExecute();
    void aiRunRunExecute();
    void aiRunStepIntoExecute();
    void aiRunStepOverExecute();
    void aiRunPauseExecute();
    void aiRunResetExecute();
    void aiRunToggleBreakpointExecute();
    void refreshLineMarks();
    void bringRowIntoView(int row);
    void lineInfo(std::uint32_t row);
    void idleTurn();
    void afterRun();
    void runStarting();
    void addMessage(const QString& text);
    // Runs a command; an error it raises is reported and ends it.
    void runCommand(const std::function<void()>& command);
    // editor_window_watches.cpp
    void aiWatchAddExecute();
    void aiWatchEditExecute();
    void aiWatchDeleteExecute();
    QTreeWidgetItem* findWatch(const QString& name) const;

    bool FSearchFromCaret = false;
    int FActiveLine = 0;
    bool FResume = false;
    TEvaluationPhase NeedEvaluation = epNoEvaluation;
    QString FNaziv;
    std::unique_ptr<TtavIdeDebugScript> FMyScript;
    std::unique_ptr<TFormStorage> fsIDE;
    bool functionsLoaded_ = false;
    std::vector<std::function<void()>> pendingPanelSizes_;
};

}  // namespace tav::ide
