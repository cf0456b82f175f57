// The search and replace commands as the IDE runs them: the dialogs answered by the test, the
// program-wide search state and histories, finding, replacing, Find Next and the failed search.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "ide/code_editor.h"
#include "ide/dialogs/dialog_runner.h"
#include "ide/dialogs/search_commands.h"
#include "ide/dialogs/search_state.h"
#include "ide/dialogs/text_search_dialog.h"

using namespace tav::ide;

namespace {

// What the user does in the search or replace dialog before pressing OK or Cancel.
struct Answer {
    // explicit, so a bare string is never turned into an Answer by accident.
    explicit Answer(QString text = {}) : searchText(std::move(text)) {}
    // Each setter stores its value and returns *this through the comma operator, so answers chain,
    // e.g. Answer("a").Replace("b").Backwards().
    Answer& Replace(QString text) { return replaceText = std::move(text), *this; }
    Answer& Backwards(bool on = true) { return backwards = on, *this; }
    Answer& CaseSensitive(bool on = true) { return caseSensitive = on, *this; }
    Answer& WholeWords(bool on = true) { return wholeWords = on, *this; }
    Answer& FromCaret(bool on = true) { return fromCaret = on, *this; }
    Answer& SelectionOnly(bool on = true) { return selectionOnly = on, *this; }
    Answer& RegularExpression(bool on = true) { return regularExpression = on, *this; }
    // ok defaults to true; only Cancel makes the runner press btnCancel.
    Answer& Cancel() { return ok = false, *this; }

    QString searchText;
    QString replaceText;
    bool backwards = false;
    bool caseSensitive = false;
    bool wholeWords = false;
    bool fromCaret = false;
    bool selectionOnly = false;
    bool regularExpression = false;
    bool ok = true;
};

// Looks the box up by object name; a misspelt or missing name gives null and crashes on use.
void Check(QDialog& dialog, const char* name, bool on) { dialog.findChild<QCheckBox*>(QString::fromLatin1(name))->setChecked(on); }

// Answers every dialog the commands open with `answer`, through the dialog's own controls;
// `seen` receives the dialog's values as they were when it opened.
void AnswerDialogs(const Answer& answer, std::function<void(TTextSearchDialog&)> seen = {}) {
    // The answer and callback are copied into the runner, which outlives this call and answers
    // every dialog until it is replaced or cleared.
    SetModalDialogRunner([answer, seen](QDialog& dialog) {
        // A reference dynamic_cast throws std::bad_cast if the command opens a different dialog;
        // the replace dialog passes because it is also a TTextSearchDialog.
        auto& search = dynamic_cast<TTextSearchDialog&>(dialog);
        // Called before anything is typed, so seen reads the values the dialog opened with, i.e.
        // the program-wide state.
        if (seen) seen(search);
        dialog.findChild<QComboBox*>(QStringLiteral("cbSearchText"))->setEditText(answer.searchText);
        // Only the replace dialog has this box; in the search dialog findChild returns null and
        // the step is skipped.
        if (auto* replace = dialog.findChild<QComboBox*>(QStringLiteral("cbReplaceText"))) replace->setEditText(answer.replaceText);
        const auto directions = dialog.findChild<QWidget*>(QStringLiteral("rgSearchDirection"))->findChildren<QRadioButton*>();
        // The code takes the first radio button in the group as forward and the second as
        // backward.
        directions.at(answer.backwards ? 1 : 0)->setChecked(true);
        Check(dialog, "cbSearchCaseSensitive", answer.caseSensitive);
        Check(dialog, "cbSearchWholeWords", answer.wholeWords);
        Check(dialog, "cbSearchFromCursor", answer.fromCaret);
        Check(dialog, "cbSearchSelectedOnly", answer.selectionOnly);
        Check(dialog, "cbRegularExpression", answer.regularExpression);
        // The button is clicked, so the dialog's own accept logic, such as the history update,
        // runs.
        dialog.findChild<QPushButton*>(QString::fromLatin1(answer.ok ? "btnOK" : "btnCancel"))->click();
        return dialog.result();
    });
}

QString SelectedText(const CodeEditor& editor) { return editor.selectedText(); }

// getSelection fills all four values; when lineFrom comes back negative this returns -1, the same
// not-found value findOptions uses.
int SelectionStartIndex(const CodeEditor& editor) {
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    editor.getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    return lineFrom < 0 ? -1 : indexFrom;
}

}  // namespace

class SearchDialogTest : public QObject {
    Q_OBJECT

    CodeEditor* editor = nullptr;
    // The per-window flag passed by reference to both commands; the commands set it, e.g. to true
    // after the first search that succeeds.
    bool searchFromCaret = false;
    // Each text the commands send to the status line, in order; an empty string means the status
    // was cleared.
    QStringList statuses;
    // Counts calls to the information beep, which the tests expect whenever a search finds
    // nothing.
    int beeps = 0;

    void search(const Answer& answer, bool replace = false) {
        AnswerDialogs(answer);
        // The runner is installed before the command runs, because the command opens its dialog
        // through it.
        ExecuteSearchDialog(nullptr, *editor, replace, searchFromCaret, [this](const QString& text) { statuses << text; });
    }
    // Find Next opens no dialog; it repeats the search held in the program-wide state.
    void findNext() { ExecuteFindNext(*editor, searchFromCaret, [this](const QString& text) { statuses << text; }); }

private slots:
    void init() {
        // The search state lasts for the whole program, so it is reset here; otherwise texts,
        // options and histories would carry over from the test before.
        ProgramSearchState() = SearchState();
        editor = new CodeEditor;
        searchFromCaret = false;
        statuses.clear();
        beeps = 0;
        // The beep only counts, so no real sound is made.
        SetInformationBeep([this] { ++beeps; });
    }
    void cleanup() {
        delete editor;
        SetModalDialogRunner(nullptr);
        // The runner and beep capture this fixture; both are cleared so they cannot outlive it.
        SetInformationBeep(nullptr);
    }

    void historyTextRules_data() {
        QTest::addColumn<QString>("history");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // The history is a CRLF-joined list with the newest entry first.
        QTest::newRow("new text goes on top") << "b\r\nc" << "a" << "a\r\nb\r\nc";
        QTest::newRow("same text is not repeated") << "a\r\nb" << "a" << "a\r\nb";
        // An entry typed again is moved, not copied: a,b,c plus c gives c,a,b.
        QTest::newRow("older entry moves to the top") << "a\r\nb\r\nc" << "c" << "c\r\na\r\nb";
        // Matching ignores case but keeps the new spelling: Alpha is dropped and ALPHA goes on
        // top.
        QTest::newRow("case is ignored, new spelling kept") << "a\r\nAlpha\r\nb" << "ALPHA" << "ALPHA\r\na\r\nb";
        QTest::newRow("empty text changes nothing") << "a\r\nb" << "" << "a\r\nb";
        QTest::newRow("empty history") << "" << "x" << "x";
        // LF, CR and CRLF each split entries, a trailing break adds no empty entry, and the result
        // is always joined with CRLF.
        QTest::newRow("any line break reads as one") << "a\nb\rc\r\n" << "d" << "d\r\na\r\nb\r\nc";
        // At most ten entries: ten plus "11" gives 11 and 1 to 9, and the oldest, "10", falls off.
        QTest::newRow("eleventh entry pushes the oldest out") << "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10" << "11"
                                                              << "11\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9";
    }
    void historyTextRules() {
        QFETCH(QString, history);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        TTextSearchDialog dialog;
        dialog.SetSearchTextHistory(history);
        dialog.SetSearchText(typed);
        // The history is expected to be updated on accept, with no command involved.
        dialog.accept();
        QCOMPARE(dialog.SearchTextHistory(), expected);
        QCOMPARE(dialog.SearchText(), typed);
    }

    void historiesLastForTheProgram() {
        editor->setText("alpha beta gamma");
        // Worked through: alpha; beta,alpha; ALPHA,beta (alpha replaced, case ignored);
        // beta,ALPHA, which the next line checks.
        for (const char* text : {"alpha", "beta", "ALPHA", "beta"}) search(Answer(text));
        QCOMPARE(ProgramSearchState().searchHistory, QStringLiteral("beta\r\nALPHA"));
        // Eleven more texts on top of two entries: the list is capped at ten, so t11 to t2 remain
        // and t1, beta and ALPHA are pushed out.
        for (int i = 1; i <= 11; ++i) search(Answer(QStringLiteral("t%1").arg(i)));
        const QStringList entries = ProgramSearchState().searchHistory.split("\r\n");
        QCOMPARE(entries.size(), 10);
        QCOMPARE(entries.first(), QStringLiteral("t11"));
        QCOMPARE(entries.last(), QStringLiteral("t2"));

        // A second window (a new editor, its own caret flag) sees the same state.
        CodeEditor other;
        bool otherFromCaret = false;
        QString shownHistory;
        // The dialog is cancelled; it is opened only to read the history it shows.
        AnswerDialogs(Answer().Cancel(), [&](TTextSearchDialog& dialog) { shownHistory = dialog.SearchTextHistory(); });
        // Uses a different editor and flag, so the only thing connecting it to the earlier
        // searches is the program-wide state.
        ExecuteSearchDialog(nullptr, other, false, otherFromCaret, [](const QString&) {});
        QCOMPARE(shownHistory, ProgramSearchState().searchHistory);
    }

    void replaceHistoryKeepsItsOwnList() {
        editor->setText("a b");
        // "a b" becomes "x b", then "x X"; "q" is not found, yet it still goes into the search
        // history.
        search(Answer("a").Replace("x"), true);
        search(Answer("b").Replace("X"), true);
        search(Answer("q").Replace(""), true);
        // x and X match when case is ignored, so X replaces x; the empty replacement "" adds
        // nothing.
        QCOMPARE(ProgramSearchState().replaceHistory, QStringLiteral("X"));
        QCOMPARE(ProgramSearchState().searchHistory, QStringLiteral("q\r\nb\r\na"));
        // The stored replace text is the last one typed, here empty, even though the history keeps
        // X.
        QCOMPARE(ProgramSearchState().replaceText, QString());
    }

    void replaceAllIsOneUndoStep() {
        editor->setText("a1 a2\r\na3 a4 a5");
        // The caret sits inside the text, but the flag is still false, so the first replace covers
        // all five matches.
        editor->setCursorPosition(1, 5);
        search(Answer("a").Replace("b"), true);
        QCOMPARE(editor->text(), QStringLiteral("b1 b2\r\nb3 b4 b5"));
        QCOMPARE(beeps, 0);
        QVERIFY(!statuses.contains("Text not found"));
        // A successful replace sets the flag, so the next search starts from the caret.
        QVERIFY(searchFromCaret);
        editor->undo();
        QCOMPARE(editor->text(), QStringLiteral("a1 a2\r\na3 a4 a5"));
        // A single undo restores all five replacements and leaves nothing more to undo, so Replace
        // All is one step.
        QVERIFY(!editor->isUndoAvailable());
    }

    void replaceKeepsToItsScope_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caretIndex");
        QTest::addColumn<bool>("fromCaret");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<QString>("expected");
        // Caret index counts characters in "aaaa"; without from-caret the caret is ignored in
        // either direction.
        QTest::newRow("entire text although the caret is inside") << "aaaa" << 2 << false << false << "bbbb";
        // Forward from index 2: only the a's at 2 and 3 are replaced, giving aabb.
        QTest::newRow("from the caret forward") << "aaaa" << 2 << true << false << "aabb";
        // Backward from index 3: the a's at 0, 1 and 2 are replaced, giving bbba.
        QTest::newRow("from the caret backward") << "aaaa" << 3 << true << true << "bbba";
        QTest::newRow("entire text backward") << "aaaa" << 3 << false << true << "bbbb";
    }
    void replaceKeepsToItsScope() {
        QFETCH(QString, text);
        QFETCH(int, caretIndex);
        QFETCH(bool, fromCaret);
        QFETCH(bool, backwards);
        QFETCH(QString, expected);
        editor->setText(text);
        editor->setCursorPosition(0, caretIndex);
        search(Answer("a").Replace("b").Backwards(backwards).FromCaret(fromCaret), true);
        QCOMPARE(editor->text(), expected);
    }

    void replaceInSelectionOnly() {
        editor->setText("a a a a a");
        // Columns 2 to 7 of "a a a a a" hold the a's at 2, 4 and 6; the ones at 0 and 8 are
        // outside, so exactly three become bb.
        editor->setSelection(0, 2, 0, 7);
        search(Answer("a").Replace("bb").SelectionOnly(), true);
        QCOMPARE(editor->text(), QStringLiteral("a bb bb bb a"));
    }

    void regularExpressionsUseTheEditorsEngine() {
        editor->setText("x1 y22 z333");
        // \1 is the group's digits in the editor's own expression syntax; the letter lies outside
        // the group and is dropped, so x1 becomes <1>.
        search(Answer("[a-z](\\d+)").Replace("<\\1>").RegularExpression(), true);
        QCOMPARE(editor->text(), QStringLiteral("<1> <22> <333>"));
        // Without the option the same text is looked for literally.
        editor->setText("a[a-z]b");
        // Without the option the brackets are plain characters: "[a-z]" is matched as five literal
        // characters and replaced by "-".
        search(Answer("[a-z]").Replace("-"), true);
        QCOMPARE(editor->text(), QStringLiteral("a-b"));
    }

    void expressionMatchingNothingEndsTheReplace() {
        editor->setText("abc");
        // x* matches the empty text at each of the four positions in "abc" (before a, b and c, and
        // at the end), so four dashes go in.
        search(Answer("x*").Replace("-").RegularExpression(), true);
        QCOMPARE(editor->text(), QStringLiteral("-a-b-c-"));
        editor->setText("abc");
        // With an empty replacement nothing changes, and the replace is expected to end and not to
        // run forever on the empty matches.
        search(Answer("x*").Replace("").RegularExpression(), true);
        QCOMPARE(editor->text(), QStringLiteral("abc"));
    }

    void findOptions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("wholeWords");
        QTest::addColumn<int>("foundAt");  // -1: not found
        // Case ignored: "Begin" at index 3 is the first match; with case matched only "begin" at
        // index 9 qualifies.
        QTest::newRow("case ignored") << "xx Begin begin" << "begin" << false << false << 3;
        QTest::newRow("case matched") << "xx Begin begin" << "begin" << true << false << 9;
        // Without whole words the "end" inside "ending" matches at 0; with whole words only the
        // separate word at 7 does.
        QTest::newRow("part of a word") << "ending end" << "end" << false << false << 0;
        QTest::newRow("whole words") << "ending end" << "end" << false << true << 7;
        // Case-sensitive "End" appears nowhere: no selection (-1) and one beep.
        QTest::newRow("nothing") << "ending end" << "End" << true << false << -1;
    }
    void findOptions() {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, wholeWords);
        QFETCH(int, foundAt);
        editor->setText(text);
        search(Answer(pattern).CaseSensitive(caseSensitive).WholeWords(wholeWords));
        QCOMPARE(SelectionStartIndex(*editor), foundAt);
        QCOMPARE(beeps, foundAt < 0 ? 1 : 0);
    }

    void firstSearchCoversTheEntireTextThenGoesOnFromTheCaret() {
        editor->setText("one two one two one");
        // The caret at index 15 is past two of the three matches, yet the first search starts at
        // the top.
        editor->setCursorPosition(0, 15);
        search(Answer("one"));
        // The match at 0 shows the caret was ignored; the flag then turns true so Find Next goes
        // on from the selection.
        QCOMPARE(SelectionStartIndex(*editor), 0);
        QVERIFY(searchFromCaret);
        findNext();
        QCOMPARE(SelectionStartIndex(*editor), 8);
        findNext();
        QCOMPARE(SelectionStartIndex(*editor), 16);
        QCOMPARE(SelectedText(*editor), QStringLiteral("one"));
        // No match after index 16 and no wrap to the top: a beep and "Text not found".
        findNext();
        QCOMPARE(beeps, 1);
        QCOMPARE(statuses.last(), QStringLiteral("Text not found"));
    }

    void findNextAfterABackwardSearchGoesForward() {
        editor->setText("one two one two one");
        editor->setCursorPosition(0, 14);
        // Matches lie at 0, 8 and 16; searching backward from index 14 finds the one at 8.
        search(Answer("one").Backwards().FromCaret());
        QCOMPARE(SelectionStartIndex(*editor), 8);
        // Backward again from the caret: the match before.
        search(Answer("one").Backwards().FromCaret());
        QCOMPARE(SelectionStartIndex(*editor), 0);
        // Three Find Next calls are expected to end on the match at 16 without a beep, while the
        // stored direction below stays backward.
        findNext();
        findNext();
        findNext();
        QCOMPARE(SelectionStartIndex(*editor), 16);
        QCOMPARE(beeps, 0);
        QVERIFY(ProgramSearchState().backwards);
    }

    void emptySearchTextChangesOnlyTheOptions() {
        editor->setText("find me, find me");
        // Selects columns 5 to 7 so the check below can show that an empty search leaves the
        // selection exactly as it was.
        editor->setSelection(0, 5, 0, 7);
        search(Answer("find"));
        const QString before = editor->text();
        int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
        editor->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
        statuses.clear();
        // Set to true so the check below shows that an empty search resets it to false.
        searchFromCaret = true;
        search(Answer("").Backwards().CaseSensitive().WholeWords().SelectionOnly().RegularExpression());
        const SearchState& state = ProgramSearchState();
        // All five options are stored although the search text is empty, but the text itself is
        // not, and no history entry is added for it.
        QVERIFY(state.backwards && state.caseSensitive && state.wholeWords && state.selectionOnly && state.regularExpression);
        QCOMPARE(state.searchText, QString());
        QCOMPARE(state.searchHistory, QStringLiteral("find"));
        QVERIFY(!searchFromCaret);
        QCOMPARE(editor->text(), before);
        int lineFrom2 = 0, indexFrom2 = 0, lineTo2 = 0, indexTo2 = 0;
        editor->getSelection(&lineFrom2, &indexFrom2, &lineTo2, &indexTo2);
        QCOMPARE(QList<int>({lineFrom2, indexFrom2, lineTo2, indexTo2}), QList<int>({lineFrom, indexFrom, lineTo, indexTo}));
        QCOMPARE(beeps, 0);
        // The only status text is the empty one from opening the dialog: no "Text not found" and
        // no beep.
        QCOMPARE(statuses, QStringList({QString()}));  // only the status cleared as the dialog opened
    }

    void reopeningShowsThePreviousValues() {
        editor->setText("abc");
        editor->setCursorPosition(0, 3);
        search(Answer("b.").Replace("Q").Backwards().CaseSensitive().FromCaret().RegularExpression(),
               true);
        // An Answer is reused only to hold what the reopened dialog showed.
        Answer shown;
        AnswerDialogs(Answer().Cancel(), [&](TTextSearchDialog& dialog) {
            shown.searchText = dialog.SearchText();
            // The command is run with replace set to true below, so the dialog is the replace
            // dialog and this cast holds.
            shown.replaceText = dynamic_cast<TTextReplaceDialog&>(dialog).ReplaceText();
            shown.backwards = dialog.SearchBackwards();
            shown.caseSensitive = dialog.SearchCaseSensitive();
            shown.fromCaret = dialog.SearchFromCursor();
            shown.selectionOnly = dialog.SearchInSelectionOnly();
            shown.wholeWords = dialog.SearchWholeWords();
            shown.regularExpression = dialog.SearchRegularExpression();
        });
        ExecuteSearchDialog(nullptr, *editor, true, searchFromCaret, [](const QString&) {});
        QCOMPARE(shown.searchText, QStringLiteral("b."));
        QCOMPARE(shown.replaceText, QStringLiteral("Q"));
        QVERIFY(shown.backwards && shown.caseSensitive && shown.fromCaret && shown.regularExpression);
        QVERIFY(!shown.selectionOnly && !shown.wholeWords);
        // From the caret at index 3 going backward, "b." matches "bc", which becomes Q; so the
        // first run did replace.
        QCOMPARE(editor->text(), QStringLiteral("aQ"));
    }

    void cancelChangesNothing() {
        editor->setText("abc abc");
        search(Answer("abc").WholeWords().Cancel());
        // Cancel stores neither the text, the whole-word option nor a history entry, and moves
        // nothing in the editor.
        QCOMPARE(ProgramSearchState().searchText, QString());
        QVERIFY(!ProgramSearchState().wholeWords);
        QCOMPARE(ProgramSearchState().searchHistory, QString());
        QVERIFY(!editor->hasSelectedText());
        QVERIFY(!searchFromCaret);
    }

    void textNotFoundCollapsesTheSelection_data() {
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<int>("caretIndex");
        // The selection runs from index 2 to 6; a failed forward search collapses it to its end, a
        // backward one to its start.
        QTest::newRow("forward: to its end") << false << 6;
        QTest::newRow("backward: to its start") << true << 2;
    }
    void textNotFoundCollapsesTheSelection() {
        QFETCH(bool, backwards);
        QFETCH(int, caretIndex);
        editor->setText("abcdefgh");
        editor->setSelection(0, 2, 0, 6);
        search(Answer("zz").Backwards(backwards).FromCaret());
        QCOMPARE(beeps, 1);
        QCOMPARE(statuses.last(), QStringLiteral("Text not found"));
        QVERIFY(!editor->hasSelectedText());
        // CaretColumn counts from 1, so index 6 reads as 7 and index 2 as 3.
        QCOMPARE(editor->CaretColumn(), caretIndex + 1);
    }

    void replaceThatFindsNothingReportsIt() {
        editor->setText("abc");
        search(Answer("z").Replace("y"), true);
        QCOMPARE(beeps, 1);
        QCOMPARE(statuses.last(), QStringLiteral("Text not found"));
        QCOMPARE(editor->text(), QStringLiteral("abc"));
        // A replace that finds nothing beeps and reports, and adds no undo step.
        QVERIFY(!editor->isUndoAvailable());
    }
};

QTEST_MAIN(SearchDialogTest)
#include "search_dialog_test.moc"
