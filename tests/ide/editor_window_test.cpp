// The IDE window as the user meets it: script text rules, the caption, Comment and Uncomment,
// insertion from the function tree, completion, the close query's paths and the stored
// editor options.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include "ide/comment_code.h"
#include "ide/editor_window.h"
#include "ide/function_reference.h"
#include "ide/text_lines.h"
#include "ide_test_support.h"

using namespace tav::ide;

class EditorWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::SettingsInTemporaryFolder> settings_;

    // Finds a tree entry by its text, anywhere in the tree.
    static QTreeWidgetItem* treeEntry(QTreeWidget& tree, const QString& text) {
        const QList<QTreeWidgetItem*> found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Types through key events into the focused editor, so the edits take the same path as a
    // user's and mark the text modified.
    static void typeText(Tfmide_editor& window, const QString& text) {
        window.ed->setFocus();
        QTest::keyClicks(window.ed, text);
    }

private slots:
    void init() { settings_ = std::make_unique<test::SettingsInTemporaryFolder>(); }
    void cleanup() { settings_.reset(); }

    void scriptTextUsesTemplateForEmptyTextAndCrLfAfterEveryLine() {
        Tfmide_editor window;
        window.SetScriptText(QString());
        // Empty text is replaced by the template, and setting text never marks it modified.
        QCOMPARE(window.ScriptText(), QStringLiteral("begin\r\n\r\nend.\r\n"));
        QVERIFY(!window.ed->isModified());
        // LF, CR and CRLF each end a line. The final CRLF adds no empty fourth line, and
        // ScriptText writes CRLF after every line, the last one included.
        window.SetScriptText(QStringLiteral("a\nb\rc\r\n"));
        QCOMPARE(window.ed->lines(), 3);
        QCOMPARE(window.ScriptText(), QStringLiteral("a\r\nb\r\nc\r\n"));
        QVERIFY(!window.ed->isModified());
    }

    void captionFollowsNameAndModification() {
        Tfmide_editor window;
        window.SetScriptText(QStringLiteral("begin\r\nend."));
        window.SetNaziv(QStringLiteral("x.kvps"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Editor za x.kvps"));
        window.show();
        typeText(window, QStringLiteral("q"));
        // A typed edit adds the mark to the caption "Editor za " plus the name.
        QCOMPARE(window.windowTitle(), QStringLiteral("Editor za x.kvps (izmijenjeno)"));
        // New replaces the text and drops the mark although the text changed.
        window.aiFileNew->trigger();
        QCOMPARE(window.windowTitle(), QStringLiteral("Editor za x.kvps"));
        QCOMPARE(window.ScriptText(), QStringLiteral("begin\r\n\r\nend.\r\n"));
    }

    void statusBarShowsCaretRowAndColumn() {
        Tfmide_editor window;
        window.SetScriptText(QStringLiteral("begin\r\n  x := 1;\r\nend."));
        window.ed->SetCaretRowColumn(2, 5);
        auto* caret = window.StatusBar->findChild<QLabel*>(QStringLiteral("caretPanel"));
        QVERIFY(caret);
        QCOMPARE(caret->text(), QStringLiteral("2:5"));
    }

    // Each row gives a selection and what Comment and Uncomment make of it. Both outputs end every
    // line with CRLF, including a last line that had none.
    void commentAndUncommentRules_data() {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("commented");
        QTest::addColumn<QString>("uncommented");
        QTest::newRow("two whole lines") << QStringLiteral("a\r\nb\r\n") << QStringLiteral("//a\r\n//b\r\n")
                                         << QStringLiteral("a\r\nb\r\n");
        QTest::newRow("no final break gains one")
            << QStringLiteral("a\r\nb") << QStringLiteral("//a\r\n//b\r\n") << QStringLiteral("a\r\nb\r\n");
        // Uncomment removes only the first "//", and only when nothing but blanks comes before it:
        // "  // a // b" keeps its two blanks followed by " a // b".
        QTest::newRow("only the first // after blanks")
            << QStringLiteral("  // a // b") << QStringLiteral("//  // a // b\r\n") << QStringLiteral("   a // b\r\n");
        QTest::newRow("text before // stays")
            << QStringLiteral("x := 1; // note") << QStringLiteral("//x := 1; // note\r\n")
            << QStringLiteral("x := 1; // note\r\n");
        QTest::newRow("empty line inside")
            << QStringLiteral("a\n\nb") << QStringLiteral("//a\r\n//\r\n//b\r\n") << QStringLiteral("a\r\n\r\nb\r\n");
    }

    void commentAndUncommentRules() {
        QFETCH(QString, selection);
        QFETCH(QString, commented);
        QFETCH(QString, uncommented);
        QCOMPARE(CommentLines(selection), commented);
        QCOMPARE(UncommentLines(selection), uncommented);
        // Commenting and then uncommenting gives back the selection with its breaks made CRLF. For
        // example, "a\r\nb" becomes "//a\r\n//b\r\n" and then "a\r\nb\r\n".
        QCOMPARE(UncommentLines(CommentLines(selection)), JoinLinesCrLf(SplitTextLines(selection)));
    }

    void commentCommandPrefixesExactlyTheSelectedLines() {
        Tfmide_editor window;
        window.SetScriptText(QStringLiteral("one\r\ntwo\r\nthree\r\nfour"));
        // The command needs a selection before it is enabled.
        QVERIFY(!window.aiEditCommentCode->isEnabled());
        // Two whole lines whose selection ends at the start of the third.
        window.ed->setSelection(0, 0, 2, 0);
        QVERIFY(window.aiEditCommentCode->isEnabled());
        window.aiEditCommentCode->trigger();
        QCOMPARE(window.ScriptText(), QStringLiteral("//one\r\n//two\r\nthree\r\nfour\r\n"));
        // This selects from "//one" to the end of "//two". The uncommented "one\r\ntwo\r\n" ends
        // in its own CRLF and the row's existing break follows it, so an empty line appears before
        // "three".
        window.ed->setSelection(0, 0, 1, 5);
        window.aiEditUncommentCode->trigger();
        QCOMPARE(window.ScriptText(), QStringLiteral("one\r\ntwo\r\n\r\nthree\r\nfour\r\n"));
    }

    void functionTreeIsSortedPerLevelAndFeedsCompletion() {
        // The roots come out in the order below, and "TAV Classes", the sixth root, lists its four
        // classes in order.
        const std::vector<FunctionNode> tree = ParseFunctionReference(FunctionReferenceText());
        QStringList roots;
        for (const FunctionNode& node : tree) roots.append(node.text);
        QCOMPARE(roots, (QStringList{"Classes Standard", "DateUtils Standard", "Exceptions", "Morvek Functions",
                                     "Stadard Functions", "TAV Classes", "TComponent = class(TPersistent)",
                                     "TObject = class", "TPersistent = class(TObject)", "Variants"}));
        const FunctionNode& tav = tree[5];
        QCOMPARE(tav.children.size(), std::size_t{4});
        QCOMPARE(tav.children[0].text, QStringLiteral("TtavData"));
        QCOMPARE(tav.children[1].text, QStringLiteral("TtavDataRow"));
        QCOMPARE(tav.children[2].text, QStringLiteral("TtavDocument"));
        QCOMPARE(tav.children[3].text, QStringLiteral("TtavSheet"));
        // The entry with trailing blanks keeps them.
        QCOMPARE(tree[3].children[0].text,
                 QStringLiteral("RoundToEx(Value : double; Znamenke : Integer): Double;        "));
        // Completion offers leaf entries from any depth but not category names, and "Rezultat :="
        // is the last item.
        const QStringList items = CompletionItemsOf(tree);
        QCOMPARE(items.last(), QStringLiteral("Rezultat :="));
        QVERIFY(items.contains(QStringLiteral("Length(s : String) : Longint;")));
        QVERIFY(!items.contains(QStringLiteral("TAV Classes")));
        QVERIFY(items.contains(QStringLiteral("Left: Integer;")));  // a leaf two levels down
    }

    void treeDoubleClickInsertsLeafAndLeavesCaretBeforeSemicolon() {
        Tfmide_editor window;
        window.SetScriptText(QStringLiteral("begin\r\n  \r\nend."));
        window.show();
        QTreeWidgetItem* length = treeEntry(*window.tvFunctions, QStringLiteral("Length(s : String) : Longint;"));
        QVERIFY(length);
        // Row 2, column 3 is just after the two-blank indent.
        window.ed->SetCaretRowColumn(2, 3);
        window.InsertFunctionFromTree(length);
        QCOMPARE(window.ed->RowText(2), QStringLiteral("  Length(s : String) : Longint;"));
        // The entry is 29 characters long, so the caret ends at 3 + 29 - 1 = 31, the column of the
        // trailing ";".
        QCOMPARE(window.ed->CaretColumn(), 3 + static_cast<int>(length->text(0).size()) - 1);
        QCOMPARE(window.ed->RowText(2).mid(window.ed->CaretColumn() - 1), QStringLiteral(";"));
        // A selection is replaced.
        window.ed->setSelection(0, 0, 0, 5);
        window.InsertFunctionFromTree(treeEntry(*window.tvFunctions, QStringLiteral("Now: TDateTime;")));
        QCOMPARE(window.ed->RowText(1), QStringLiteral("Now: TDateTime;"));
        // A category inserts nothing.
        const QString before = window.ScriptText();
        // A non-leaf entry inserts nothing.
        window.InsertFunctionFromTree(treeEntry(*window.tvFunctions, QStringLiteral("TAV Classes")));
        QCOMPARE(window.ScriptText(), before);
    }

    void completionReplacesTokenAndPlacesCaret() {
        Tfmide_editor window;
        window.SetScriptText(QStringLiteral("begin\r\n  x := Len\r\n  Rez\r\nend."));
        window.show();
        // Column 11 is just past "  x := Len", and the token "Len" before the caret is replaced by
        // the whole entry.
        window.ed->SetCaretRowColumn(2, 11);
        window.ed->InsertCompletion(QStringLiteral("Length(s : String) : Longint;"));
        QCOMPARE(window.ed->RowText(2), QStringLiteral("  x := Length(s : String) : Longint;"));
        // The row is 36 characters long and the caret is at column 36, on the ";".
        QCOMPARE(window.ed->CaretColumn(), static_cast<int>(window.ed->RowText(2).size()));  // before ";"
        // A row ending in "=" puts the caret one column past it.
        window.ed->SetCaretRowColumn(3, 6);
        window.ed->InsertCompletion(QStringLiteral("Rezultat :="));
        QCOMPARE(window.ed->RowText(3), QStringLiteral("  Rezultat :="));
        // After an entry ending in "=", the caret stands one column past it, so the typed "5"
        // lands after a blank.
        QTest::keyClicks(window.ed, QStringLiteral("5"));
        QCOMPARE(window.ed->RowText(3), QStringLiteral("  Rezultat := 5"));
        QVERIFY(window.ed->CompletionItems().contains(QStringLiteral("Rezultat :=")));
    }

    // Each row gives whether the text is edited, how the window is closed, the answers to its
    // questions, the questions expected and the dialog result.
    void closeQueryPaths_data() {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("expectedQuestions");
        QTest::addColumn<int>("expectedResult");
        const QString save = QStringLiteral("Skripta je izmijenjena. Snimiti izmjene?");
        QTest::newRow("unmodified title-bar close asks nothing")
            << false << "close" << QList<bool>{} << QStringList{} << int(QDialog::Rejected);
        QTest::newRow("modified close, Yes saves")
            << true << "close" << QList<bool>{true} << QStringList{save} << int(QDialog::Accepted);
        QTest::newRow("modified close, No discards")
            << true << "close" << QList<bool>{false} << QStringList{save} << int(QDialog::Rejected);
        // In a Qt caption, "&&" shows as a single ampersand.
        QTest::newRow("Save && Exit never asks")
            << true << "save" << QList<bool>{} << QStringList{} << int(QDialog::Accepted);
        QTest::newRow("Save && Exit without edits saves")
            << false << "save" << QList<bool>{} << QStringList{} << int(QDialog::Accepted);
        QTest::newRow("Exit asks when modified")
            << true << "exit" << QList<bool>{false} << QStringList{save} << int(QDialog::Rejected);
    }

    void closeQueryPaths() {
        QFETCH(bool, edited);
        QFETCH(QString, how);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, expectedQuestions);
        QFETCH(int, expectedResult);
        // Answers are used in order, and a path that asks nothing leaves the recorded list empty.
        test::QuestionRecorder questions(answers);
        Tfmide_editor window;
        window.SetScriptText(QStringLiteral("begin\r\nend."));
        window.show();
        if (edited) typeText(window, QStringLiteral("z"));
        if (how == "close") window.close();
        if (how == "save") window.aiFileSave->trigger();
        if (how == "exit") window.aiFileExit->trigger();
        QCOMPARE(questions.asked, expectedQuestions);
        QVERIFY(!window.isVisible());
        // Accepted marks the paths that save, while No and an unedited close give Rejected.
        QCOMPARE(window.result(), expectedResult);
    }

    void storedOptionsAndPanelSizesSurviveTheWindow() {
        QList<int> sizes;
        {
            // This window is destroyed at the end of the inner scope, after Exit and before the
            // settings are reopened.
            Tfmide_editor window;
            // Without stored values the editor's design settings hold.
            QCOMPARE(window.TabWidth(), 4);
            QVERIFY(window.AutoIndent());
            QVERIFY(!window.WordWrap());
            QCOMPARE(window.ed->TabWidth(), 4);
            window.show();
            // The value is set on the editor directly, and the window's own TabWidth reads the
            // same value after reopening.
            window.ed->SetTabWidth(7);  // as the options dialog does
            window.ed->SetWordWrap(true);
            // After reopening, only the first and third pane sizes are compared.
            window.splMain->setSizes({200, 300, 120});
            sizes = window.splMain->sizes();
            window.aiFileExit->trigger();
        }
        // Reopen reads back the values the first window stored in the temporary folder.
        settings_->Reopen();
        Tfmide_editor window;
        window.show();
        QCOMPARE(window.ed->TabWidth(), 7);
        QVERIFY(window.ed->WordWrap());
        QCOMPARE(window.TabWidth(), 7);
        QCOMPARE(window.splMain->sizes().value(0), sizes.value(0));
        QCOMPARE(window.splMain->sizes().value(2), sizes.value(2));
        // The window stores its values under keys that begin with "fmide_editor\\".
        QVERIFY(tav::dmMain->asXML.ValueExists("fmide_editor\\TabWidth"));
        QVERIFY(tav::dmMain->asXML.ValueExists("fmide_editor\\messages.Height"));
    }

    void outputActionShowsAndHidesThePane() {
        Tfmide_editor window;
        window.show();
        // The output pane starts visible, and the action's check state follows the pane whichever
        // way the pane is changed.
        QVERIFY(window.OutputVisible());
        QVERIFY(window.aiViewOutput->isChecked());
        window.aiViewOutput->trigger();
        QVERIFY(!window.OutputVisible());
        QVERIFY(!window.aiViewOutput->isChecked());
        window.SetOutputVisible(true);
        QVERIFY(window.OutputVisible());
        QVERIFY(window.aiViewOutput->isChecked());
    }

    void actionsCarryTheirCaptionsAndShortcuts() {
        Tfmide_editor window;
        // Each action is paired with its expected caption and shortcut, and "&&" is how a literal
        // ampersand is written in a Qt caption.
        const QList<std::tuple<QAction*, QString, QKeySequence>> expected{
            {window.aiFileSave, "Save && Exit", QKeySequence("Ctrl+S")},
            {window.aiRunSyntaxCheck, "Compile", QKeySequence("Ctrl+F9")},
            {window.aiRunStepOver, "Step Over", QKeySequence("F8")},
            {window.aiRunStepInto, "Step Into", QKeySequence("F7")},
            {window.aiRunReset, "Reset", QKeySequence("Ctrl+F2")},
            {window.aiRunRun, "Run", QKeySequence("F9")},
            {window.aiRunToggleBreakpoint, "Toggle Breakpoint", QKeySequence("F5")},
            {window.aiSearchGoTo, "Go to...", QKeySequence("Ctrl+G")},
        };
        for (const auto& [action, caption, shortcut] : expected) {
            QCOMPARE(action->text(), caption);
            QCOMPARE(action->shortcut(), shortcut);
        }
    }
};

QTEST_MAIN(EditorWindowTest)
#include "editor_window_test.moc"
