// Editing commands of the IDE window: the function tree and the completion list it feeds,
// Comment and Uncomment, New, Save && Exit, Exit, the output pane, and the search, go-to and
// options commands (their dialogs live in ide/dialogs).
#include <QStatusBar>
#include <QTreeWidget>

#include "ide/dialogs/search_commands.h"

#include "ide/comment_code.h"
#include "ide/editor_window.h"
#include "ide/function_reference.h"

namespace tav::ide {

// The function tree and the completion list are filled when the window is first shown.
void Tfmide_editor::showEvent(QShowEvent* event) {
    if (!functionsLoaded_) {
        functionsLoaded_ = true;
        loadFunctions();
    }
    QDialog::showEvent(event);
    for (const auto& applySize : pendingPanelSizes_) applySize();
    pendingPanelSizes_.clear();
}

void Tfmide_editor::loadFunctions() {
    const std::vector<FunctionNode> functions = ParseFunctionReference(FunctionReferenceText());
    FillFunctionTree(*tvFunctions, functions);
    ed->SetCompletionItems(CompletionItemsOf(functions));
}

void Tfmide_editor::InsertFunctionFromTree(QTreeWidgetItem* item) {
    if (!item || item->childCount() > 0) return;
    ed->setFocus();
    if (ed->hasSelectedText()) {
        ed->replaceSelectedText(item->text(0));
    } else {
        ed->insert(item->text(0));
        int line = 0, index = 0;
        ed->getCursorPosition(&line, &index);
        ed->setCursorPosition(line, index + static_cast<int>(item->text(0).size()));
    }
    ed->SendScintilla(QsciScintilla::SCI_CHARLEFT);
}

void Tfmide_editor::replaceSelectedLines(const std::function<QString(const QString&)>& change) {
    if (!ed->hasSelectedText()) return;
    ed->replaceSelectedText(change(ed->selectedText()));
}

void Tfmide_editor::aiEditCommentCodeExecute() { replaceSelectedLines(CommentLines); }

void Tfmide_editor::aiEditUncommentCodeExecute() { replaceSelectedLines(UncommentLines); }

void Tfmide_editor::aiFileNewExecute() { SetScriptText(QString()); }

void Tfmide_editor::aiFileSaveExecute() { accept(); }

void Tfmide_editor::aiFileExitExecute() {
    aiRunResetExecute();
    reject();
}

void Tfmide_editor::aiViewOutputExecute() { SetOutputVisible(!OutputVisible()); }

void Tfmide_editor::showStatus(const QString& text) { StatusBar->showMessage(text, 5000); }

void Tfmide_editor::aiSearchFindExecute() {
    ExecuteSearchDialog(this, *ed, false, FSearchFromCaret, [this](const QString& text) { showStatus(text); });
}

void Tfmide_editor::aiSearchReplaceExecute() {
    ExecuteSearchDialog(this, *ed, true, FSearchFromCaret, [this](const QString& text) { showStatus(text); });
}

void Tfmide_editor::aiSearchFindNextExecute() {
    ExecuteFindNext(*ed, FSearchFromCaret, [this](const QString& text) { showStatus(text); });
}

void Tfmide_editor::aiSearchGoToExecute() { ExecuteGoToDialog(this, *ed); }

void Tfmide_editor::aiToolsOptionsExecute() { ExecuteOptionsDialog(this, *ed); }

}  // namespace tav::ide
