// The IDE's search, replace, go-to and options commands. Each opens its dialog over the IDE
// window, works on the window's code editor and reports a failure (a go-to box or a tab width
// that is not an integer) through the application's global error reporting; none raises.
//
// The search options and the histories are one program-wide state (search_state.h) shared by
// every IDE window; `searchFromCaret` is the window's own flag, false when the window is made:
// a search that does not start from the caret covers the entire text.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tav::ide {

class CodeEditor;
struct SearchState;

using StatusReporter = std::function<void(const QString&)>;

// "Find..." (replace false) and "Replace..." (replace true): the dialog filled from the search
// state; on OK the state takes the dialog's values and, when the search text is not empty, the
// search runs and later searches continue from the caret.
void ExecuteSearchDialog(QWidget* parent, CodeEditor& editor, bool replace, bool& searchFromCaret,
                         const std::function<void(const QString&)>& showStatus);

// "Find Next": the stored search again, always forward and never replacing.
void ExecuteFindNext(CodeEditor& editor, bool& searchFromCaret, const std::function<void(const QString&)>& showStatus);

// "Go to...": the caret moves to the line and column typed; the editor gets the focus back.
void ExecuteGoToDialog(QWidget* parent, CodeEditor& editor);

// "Options": the eight editor options in a dialog; true when OK applied them to the editor.
bool ExecuteOptionsDialog(QWidget* parent, CodeEditor& editor);

// One search (or replace-all when `replace`) with the options and texts of `state`. The scope is
// the selection when selection-only is set and text is selected, else the entire text, or from
// the caret to the end (to the start when searching backwards) when `searchFromCaret`. A match
// is selected and scrolled into view; every match of a replace is replaced without a question,
// all in one undo step. Nothing found: "Text not found" in the status, the information beep, and
// the selection collapses (to its start backwards, to its end forwards) with the caret there.
// Returns the number of matches found (replaced).
int RunSearch(CodeEditor& editor, const SearchState& state, bool replace, bool backwards, bool searchFromCaret,
              const StatusReporter& showStatus);

}  // namespace tav::ide
