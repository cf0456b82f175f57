// The IDE window's actions (captions and shortcuts), its main menu and its context menus.
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTreeWidget>

#include "app/support/error_report.h"
#include "ide/editor_window.h"

namespace tav::ide {

// Creates an action owned by the window and wires its trigger to the handler through runCommand,
// so an error the handler raises is reported with the window as parent instead of leaving the
// slot; the object name lets a test or the settings find the action by name.
QAction* Tfmide_editor::makeAction(const char* name, const char* caption, const QKeySequence& shortcut,
                                   void (Tfmide_editor::*handler)()) {
    auto* action = new QAction(QString::fromUtf8(caption), this);
    action->setObjectName(QString::fromUtf8(name));
    action->setShortcut(shortcut);
    // With WindowShortcut, the key works while any widget inside this window has focus, including
    // the editor, the watch list and the message list.
    action->setShortcutContext(Qt::WindowShortcut);
    // A null handler leaves the action with no connection, so triggering it does nothing.
    if (handler)
        connect(action, &QAction::triggered, this,
                [this, handler] { runCommand([this, handler] { (this->*handler)(); }); });
    // Adding the action to the window itself keeps its shortcut active without relying on a menu
    // being open or on the menu bar holding it.
    QWidget::addAction(action);
    return action;
}

void Tfmide_editor::createActions() {
    aiFileNew = makeAction("aiFileNew", "New", QKeySequence(Qt::CTRL | Qt::Key_N), &Tfmide_editor::aiFileNewExecute);
    aiFileNew->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    // In a Qt caption "&&" shows one literal ampersand, so the menu reads "Save & Exit".
    aiFileSave =
        makeAction("aiFileSave", "Save && Exit", QKeySequence(Qt::CTRL | Qt::Key_S), &Tfmide_editor::aiFileSaveExecute);
    aiFileSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    aiFileExit = makeAction("aiFileExit", "Exit", QKeySequence(), &Tfmide_editor::aiFileExitExecute);
    aiFileExit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    aiEditCommentCode =
        makeAction("aiEditCommentCode", "Comment Code", QKeySequence(), &Tfmide_editor::aiEditCommentCodeExecute);
    aiEditUncommentCode =
        makeAction("aiEditUncommentCode", "Uncomment Code", QKeySequence(), &Tfmide_editor::aiEditUncommentCodeExecute);
    aiSearchFind =
        makeAction("aiSearchFind", "Find...", QKeySequence(Qt::CTRL | Qt::Key_F), &Tfmide_editor::aiSearchFindExecute);
    aiSearchReplace =
        makeAction("aiSearchReplace", "Replace...", QKeySequence(), &Tfmide_editor::aiSearchReplaceExecute);
    aiSearchFindNext =
        makeAction("aiSearchFindNext", "Find Next", QKeySequence(Qt::Key_F3), &Tfmide_editor::aiSearchFindNextExecute);
    aiSearchGoTo =
        makeAction("aiSearchGoTo", "Go to...", QKeySequence(Qt::CTRL | Qt::Key_G), &Tfmide_editor::aiSearchGoToExecute);
    aiViewOutput = makeAction("aiViewOutput", "Output", QKeySequence(), &Tfmide_editor::aiViewOutputExecute);
    // Output is a checkable toggle that starts checked; running it flips the pane through
    // SetOutputVisible.
    aiViewOutput->setCheckable(true);
    aiViewOutput->setChecked(true);
    aiRunSyntaxCheck = makeAction("aiRunSyntaxCheck", "Compile", QKeySequence(Qt::CTRL | Qt::Key_F9),
                                  &Tfmide_editor::aiRunSyntaxCheckExecute);
    aiRunStepOver =
        makeAction("aiRunStepOver", "Step Over", QKeySequence(Qt::Key_F8), &Tfmide_editor::aiRunStepOverExecute);
    aiRunStepInto =
        makeAction("aiRunStepInto", "Step Into", QKeySequence(Qt::Key_F7), &Tfmide_editor::aiRunStepIntoExecute);
    aiRunPause = makeAction("aiRunPause", "Pause", QKeySequence(), &Tfmide_editor::aiRunPauseExecute);
    aiRunReset =
        makeAction("aiRunReset", "Reset", QKeySequence(Qt::CTRL | Qt::Key_F2), &Tfmide_editor::aiRunResetExecute);
    // Run and Compile share F9, told apart by Ctrl; Run also serves to resume a paused script.
    aiRunRun = makeAction("aiRunRun", "Run", QKeySequence(Qt::Key_F9), &Tfmide_editor::aiRunRunExecute);
    aiRunToggleBreakpoint = makeAction("aiRunToggleBreakpoint", "Toggle Breakpoint", QKeySequence(Qt::Key_F5),
                                       &Tfmide_editor::aiRunToggleBreakpointExecute);
    aiWatchAdd = makeAction("aiWatchAdd", "Add Watch...", QKeySequence(), &Tfmide_editor::aiWatchAddExecute);
    aiWatchEdit = makeAction("aiWatchEdit", "Edit Watch...", QKeySequence(), &Tfmide_editor::aiWatchEditExecute);
    aiWatchDelete = makeAction("aiWatchDelete", "Delete Watch", QKeySequence(), &Tfmide_editor::aiWatchDeleteExecute);
    aiToolsOptions = makeAction("aiToolsOptions", "Options", QKeySequence(), &Tfmide_editor::aiToolsOptionsExecute);

    // Enabled states follow the selection in the editor and in the watch list.
    connect(ed, &QsciScintilla::selectionChanged, this, &Tfmide_editor::updateActions);
    // Selecting or clearing watches changes whether Edit Watch and Delete Watch can run.
    connect(lvWatches, &QTreeWidget::itemSelectionChanged, this, &Tfmide_editor::updateActions);
}

// Comment and Uncomment act only on selected text, so they are enabled only when the editor has a
// selection. Edit Watch and Delete Watch need a selected row in the watch list, so their state
// follows that selection.
void Tfmide_editor::updateActions() {
    const bool selected = ed->hasSelectedText();
    aiEditCommentCode->setEnabled(selected);
    aiEditUncommentCode->setEnabled(selected);
    const bool watchSelected = !lvWatches->selectedItems().isEmpty();
    aiWatchEdit->setEnabled(watchSelected);
    aiWatchDelete->setEnabled(watchSelected);
}

// The main menu and both context menus hold the same action objects, so an action's enabled state,
// check state and shortcut are the same wherever it appears.
void Tfmide_editor::buildMenus() {
    QMenu* file = MainMenu1->addMenu(QStringLiteral("&File"));
    file->addActions({aiFileNew, aiFileSave, aiFileExit});
    QMenu* edit = MainMenu1->addMenu(QStringLiteral("Edit"));
    edit->addActions({aiEditCommentCode, aiEditUncommentCode});
    QMenu* search = MainMenu1->addMenu(QStringLiteral("&Search"));
    search->addActions({aiSearchFind, aiSearchReplace, aiSearchFindNext});
    search->addSeparator();
    search->addAction(aiSearchGoTo);
    QMenu* view = MainMenu1->addMenu(QStringLiteral("&View"));
    view->addAction(aiViewOutput);
    QMenu* run = MainMenu1->addMenu(QStringLiteral("&Run"));
    // The Run menu lists the run commands in this order, with the Watches submenu after the
    // separator.
    run->addActions(
        {aiRunSyntaxCheck, aiRunStepOver, aiRunStepInto, aiRunPause, aiRunReset, aiRunRun, aiRunToggleBreakpoint});
    run->addSeparator();
    QMenu* watches = run->addMenu(QStringLiteral("Watches"));
    watches->addActions({aiWatchAdd, aiWatchEdit, aiWatchDelete});
    QMenu* tools = MainMenu1->addMenu(QStringLiteral("Tools"));
    tools->addAction(aiToolsOptions);

    popEditor = new QMenu(this);
    popEditor->setObjectName(QStringLiteral("popEditor"));
    // The editor's context menu opens with its own item, followed by the shared Comment and
    // Uncomment actions.
    popEditor->addAction(QStringLiteral("Clear Selection"));
    popEditor->addActions({aiEditCommentCode, aiEditUncommentCode});
    // The request gives a position in the editor's viewport coordinates, which is mapped to screen
    // coordinates for the popup.
    connect(ed, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popEditor->popup(ed->viewport()->mapToGlobal(at)); });
    popWatches = new QMenu(this);
    popWatches->setObjectName(QStringLiteral("popWatches"));
    popWatches->addActions({aiWatchAdd, aiWatchEdit, aiWatchDelete});
    // The watch list maps its position the same way, so the menu opens where the user clicked in
    // the list.
    connect(lvWatches, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popWatches->popup(lvWatches->viewport()->mapToGlobal(at)); });
}

// Every action handler goes through here, as does the resume in the pause loop, so any error is
// shown by RunReportingErrors against this window and ends only that command.
void Tfmide_editor::runCommand(const std::function<void()>& command) { RunReportingErrors(this, command); }

}  // namespace tav::ide
