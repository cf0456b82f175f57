/*
 * Implements the IDE's find, replace, go-to and options commands on top of Scintilla messages sent
 * through CodeEditor. A search dialog is filled from the program-wide SearchState and copied back
 * on OK. RunSearch then builds an EditorSearch from that state, works out the scope as a range of
 * document positions, and either selects the first match or replaces every match. It reports "not
 * found" when the count is zero. The caller's searchFromCaret flag takes the dialog's value on OK
 * and becomes true after a search, so Find Next carries on from the caret.
 */
#include "ide/dialogs/search_commands.h"

#include <memory>

#include "app/support/error_report.h"
#include "ide/code_editor.h"
#include "ide/dialogs/dialog_runner.h"
#include "ide/dialogs/editor_search.h"
#include "ide/dialogs/goto_line_dialog.h"
#include "ide/dialogs/options_dialog.h"
#include "ide/dialogs/search_state.h"
#include "ide/dialogs/text_search_dialog.h"

namespace tav::ide {

namespace {

// Sends a message with no arguments and treats its result as a document position or length.
long SendPosition(const CodeEditor& editor, unsigned int message) { return editor.SendScintilla(message); }

TextRange Selection(const CodeEditor& editor) {
    // Scintilla reports the selection's start and end ordered, so start never exceeds end,
    // whichever side the caret is on.
    return {SendPosition(editor, QsciScintillaBase::SCI_GETSELECTIONSTART), SendPosition(editor, QsciScintillaBase::SCI_GETSELECTIONEND)};
}

void Select(CodeEditor& editor, long anchor, long caret) {
    // SCI_SETSEL takes the anchor as wParam and the caret as lParam; the caret ends up at `caret`,
    // and equal values give an empty selection.
    editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
}

// The selection when only the selection is searched and there is one; else the entire text,
// or the part between the caret and the end the search runs to.
TextRange SearchScope(const CodeEditor& editor, bool selectionOnly, bool backwards, bool fromCaret) {
    const TextRange selection = Selection(editor);
    // Selection-only with nothing selected falls through to the whole text, and a selection that
    // is used ignores fromCaret.
    if (selectionOnly && selection.start != selection.end) return selection;
    // Example: with a 100-character text and the caret at 40, from-caret gives [40,100] forwards
    // and [0,40] backwards.
    TextRange scope{0, SendPosition(editor, QsciScintillaBase::SCI_GETLENGTH)};
    if (fromCaret) {
        const long caret = SendPosition(editor, QsciScintillaBase::SCI_GETCURRENTPOS);
        (backwards ? scope.end : scope.start) = caret;
    }
    return scope;
}

// Selects a match with the caret on the side the search runs to, so that the next search from
// the caret goes on past it.
void SelectMatch(CodeEditor& editor, TextRange match, bool backwards) {
    const long line = editor.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(match.start));
    // Makes the match's first line visible, unfolding and scrolling it into view under the
    // editor's visibility policy.
    editor.SendScintilla(QsciScintillaBase::SCI_ENSUREVISIBLEENFORCEPOLICY, static_cast<unsigned long>(line));
    if (backwards) {
        Select(editor, match.end, match.start);
    } else {
        Select(editor, match.start, match.end);
    }
}

// Returns a count (0 or 1) so that find and replace-all give RunSearch the same kind of result.
int FindFirstMatch(CodeEditor& editor, EditorSearch& search, TextRange scope, bool backwards) {
    const std::optional<TextRange> match = search.Find(scope, backwards);
    if (!match) return 0;
    SelectMatch(editor, *match, backwards);
    return 1;
}

// Every match of the scope replaced, one after another, as one undo step. After an empty match
// the search goes on one character further, so that an expression matching nothing cannot stop
// the run.
int ReplaceAllMatches(CodeEditor& editor, EditorSearch& search, TextRange scope, bool backwards, const QString& replacement) {
    int replaced = 0;
    long caret = -1;
    // Every replacement between here and endUndoAction becomes one undo step; each break leaves
    // the loop and still reaches the end call.
    editor.beginUndoAction();
    // An empty range (start equal to end) is still searched, so an empty match at the very end can
    // be found; the loop stops only once the range is inverted or nothing matches.
    for (TextRange rest = scope; rest.start <= rest.end;) {
        const std::optional<TextRange> match = search.Find(rest, backwards);
        if (!match) break;
        const long matchLength = match->end - match->start;
        // `inserted` is used as the replacement's length in positions, which shifts everything
        // after the match.
        const long inserted = search.ReplaceFound(replacement);
        ++replaced;
        if (backwards) {
            caret = match->start;
            // Backwards, an empty match at the range start leaves nowhere further back to go;
            // otherwise the range end moves to the match start, so the text just rewritten falls
            // outside the rest.
            if (matchLength == 0 && match->start == rest.start) break;
            // SCI_POSITIONBEFORE steps back one whole character, so a multi-byte character is
            // never split.
            rest.end = matchLength == 0 ? editor.SendScintilla(QsciScintillaBase::SCI_POSITIONBEFORE, static_cast<unsigned long>(match->start))
                                        : match->start;
        } else {
            // Example: scope [0,20], match [5,8] and 5 positions inserted give caret 10, rest.end
            // 22 and rest.start 10.
            caret = match->start + inserted;
            rest.end += inserted - matchLength;
            // An empty match sitting at the end of the range cannot move on, so the run stops
            // instead of repeating.
            if (matchLength == 0 && caret == rest.end) break;
            rest.start = matchLength == 0 ? editor.SendScintilla(QsciScintillaBase::SCI_POSITIONAFTER, static_cast<unsigned long>(caret)) : caret;
        }
    }
    editor.endUndoAction();
    // The caret collapses after the last text inserted when going forwards, or at the start of the
    // earliest match replaced when going backwards; with no replacement the selection is left
    // alone.
    if (replaced > 0) Select(editor, caret, caret);
    return replaced;
}

void ReportNotFound(CodeEditor& editor, bool backwards, const StatusReporter& showStatus) {
    InformationBeep();
    showStatus(QStringLiteral("Text not found"));
    const TextRange selection = Selection(editor);
    // Forwards the selection collapses to its end and backwards to its start, so the caret sits
    // where the failed search stopped.
    const long collapsed = backwards ? selection.start : selection.end;
    Select(editor, collapsed, collapsed);
}

void FillSearchDialog(TTextSearchDialog& dialog, const SearchState& state) {
    dialog.SetSearchBackwards(state.backwards);
    dialog.SetSearchCaseSensitive(state.caseSensitive);
    dialog.SetSearchFromCursor(state.fromCaret);
    dialog.SetSearchInSelectionOnly(state.selectionOnly);
    dialog.SetSearchRegularExpression(state.regularExpression);
    dialog.SetSearchText(state.searchText);
    dialog.SetSearchTextHistory(state.searchHistory);
    // Only the replace dialog has replacement fields; a plain search dialog leaves them untouched
    // in both directions.
    if (auto* replaceDialog = dynamic_cast<TTextReplaceDialog*>(&dialog)) {
        replaceDialog->SetReplaceText(state.replaceText);
        replaceDialog->SetReplaceTextHistory(state.replaceHistory);
    }
    dialog.SetSearchWholeWords(state.wholeWords);
}

void TakeSearchDialogValues(const TTextSearchDialog& dialog, SearchState& state) {
    state.backwards = dialog.SearchBackwards();
    state.caseSensitive = dialog.SearchCaseSensitive();
    state.fromCaret = dialog.SearchFromCursor();
    state.selectionOnly = dialog.SearchInSelectionOnly();
    state.wholeWords = dialog.SearchWholeWords();
    state.regularExpression = dialog.SearchRegularExpression();
    state.searchText = dialog.SearchText();
    state.searchHistory = dialog.SearchTextHistory();
    if (auto* replaceDialog = dynamic_cast<const TTextReplaceDialog*>(&dialog)) {
        state.replaceText = replaceDialog->ReplaceText();
        state.replaceHistory = replaceDialog->ReplaceTextHistory();
    }
}

}  // namespace

int RunSearch(CodeEditor& editor, const SearchState& state, bool replace, bool backwards, bool searchFromCaret,
              const StatusReporter& showStatus) {
    // Clears any earlier status text, such as a previous "Text not found", before the new search
    // reports.
    showStatus(QString());
    EditorSearch search(editor, state.searchText, {state.caseSensitive, state.wholeWords, state.regularExpression});
    const TextRange scope = SearchScope(editor, state.selectionOnly, backwards, searchFromCaret);
    const int found = replace ? ReplaceAllMatches(editor, search, scope, backwards, state.replaceText)
                              : FindFirstMatch(editor, search, scope, backwards);
    if (found == 0) ReportNotFound(editor, backwards, showStatus);
    return found;
}

void ExecuteSearchDialog(QWidget* parent, CodeEditor& editor, bool replace, bool& searchFromCaret,
                         const std::function<void(const QString&)>& showStatus) {
    showStatus(QString());
    SearchState& state = ProgramSearchState();
    // The dialog type is chosen at run time but handled through the base class; its replace-only
    // parts are reached by dynamic_cast in the helpers.
    const std::unique_ptr<TTextSearchDialog> dialog =
        replace ? std::make_unique<TTextReplaceDialog>(parent) : std::make_unique<TTextSearchDialog>(parent);
    FillSearchDialog(*dialog, state);
    // On Cancel, neither the shared state nor searchFromCaret changes.
    if (RunModalDialog(*dialog) != QDialog::Accepted) return;
    TakeSearchDialogValues(*dialog, state);
    // The flag takes the dialog's value even when the text is empty and no search runs.
    searchFromCaret = state.fromCaret;
    if (state.searchText.isEmpty()) return;
    RunSearch(editor, state, replace, state.backwards, searchFromCaret, showStatus);
    // After any search, found or not, later searches start from the caret.
    searchFromCaret = true;
}

void ExecuteFindNext(CodeEditor& editor, bool& searchFromCaret, const std::function<void(const QString&)>& showStatus) {
    // The flag is only read here and passed by value, so Find Next never changes it; the direction
    // is forwards whatever the stored state says.
    RunSearch(editor, ProgramSearchState(), false, false, searchFromCaret, showStatus);
}

void ExecuteGoToDialog(QWidget* parent, CodeEditor& editor) {
    {
        TfrmGotoLine dialog(parent);
        dialog.SetChar(editor.CaretColumn());
        dialog.SetLine(editor.CaretRow());
        if (RunModalDialog(dialog) == QDialog::Accepted) {
            RunReportingErrors(parent, [&] {
                // CaretXY gives the column as x and the line as y; a failure in it or in moving
                // the caret is reported by RunReportingErrors instead of escaping.
                const QPoint columnAndLine = dialog.CaretXY();
                editor.SetCaretRowColumn(columnAndLine.y(), columnAndLine.x());
            });
        }
    }
    editor.setFocus();
}

bool ExecuteOptionsDialog(QWidget* parent, CodeEditor& editor) {
    TfmOptions dialog(parent);
    dialog.GetSettings(editor);
    if (RunModalDialog(dialog) != QDialog::Accepted) return false;
    // Returns the result of RunReportingErrors unchanged, so a tab width that fails to convert is
    // reported here rather than raised.
    return RunReportingErrors(parent, [&] { dialog.SetSettings(editor); });
}

}  // namespace tav::ide
