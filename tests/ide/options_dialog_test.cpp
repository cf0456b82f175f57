// The editor options dialog: read from the editor, written back only on OK, a tab width that is
// not a number leaving the editor as it was, and the chosen options reaching the settings file
// the way the IDE window saves them.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/settings/settings_store.h"
#include "app/support/error_report.h"
#include "app/support/form_storage.h"
#include "ide/code_editor.h"
#include "ide/dialogs/dialog_runner.h"
#include "ide/dialogs/options_dialog.h"
#include "ide/dialogs/search_commands.h"

using namespace tav::ide;

namespace {

// The eight options of an editor, in the dialog's order.
struct EditorOptions {
    // The field order is also the positional order used by OptionsOf and Flipped; moving a field
    // here without changing both would silently swap values between options.
    bool autoIndent, wordWrap, trimTrailingSpaces, showSpecialCharacters;
    int tabWidth;
    bool smartTabs, tabIndent, tabsToSpaces;
    // The defaulted == compares every field, so one QCOMPARE checks all eight options at once.
    bool operator==(const EditorOptions&) const = default;
};

EditorOptions OptionsOf(const CodeEditor& editor) {
    return {editor.AutoIndent(), editor.WordWrap(), editor.TrimTrailingSpaces(), editor.ShowSpecialCharacters(),
            editor.TabWidth(), editor.SmartTabs(), editor.TabIndent(), editor.TabsToSpaces()};
}

// Only the seven check boxes are listed; the tab width, the eighth option, is a line edit. The
// order matches the expected array in dialogShowsTheEditorsSettings.
const char* const CheckBoxNames[] = {"cbAutoIndent", "cbWordWrap", "cbTrimTrailingSpaces", "cbShowSpecialCharacters",
                                     "cbSmartTabs", "cbTabIndent", "cbTabsToSpaces"};

// Every box of the dialog flipped and the tab width typed, then OK or Cancel.
void AnswerFlippingEverything(const QString& tabWidth, bool ok) {
    // Captured by value, because the runner outlives this call and runs only once the command
    // opens the dialog.
    SetModalDialogRunner([tabWidth, ok](QDialog& dialog) {
        for (const char* name : CheckBoxNames) {
            auto* box = dialog.findChild<QCheckBox*>(QString::fromLatin1(name));
            // Flipping instead of setting a fixed value makes every option differ from where it
            // began, so any option the dialog fails to write back shows up in the comparison.
            box->setChecked(!box->isChecked());
        }
        dialog.findChild<QLineEdit*>(QStringLiteral("edTabWidth"))->setText(tabWidth);
        // The button is clicked, so the dialog's own OK handling, including the tab width check,
        // runs.
        dialog.findChild<QPushButton*>(QString::fromLatin1(ok ? "btOK" : "btCancel"))->click();
        return dialog.result();
    });
}

// Builds the result expected after AnswerFlippingEverything: every flag inverted and the tab width
// set to the typed number.
EditorOptions Flipped(EditorOptions options, int tabWidth) {
    return {!options.autoIndent, !options.wordWrap, !options.trimTrailingSpaces, !options.showSpecialCharacters,
            tabWidth, !options.smartTabs, !options.tabIndent, !options.tabsToSpaces};
}

}  // namespace

class OptionsDialogTest : public QObject {
    Q_OBJECT

    QStringList reported;

private slots:
    void init() {
        reported.clear();
        // Error messages are collected rather than shown, so the tests can assert on what was
        // reported.
        tav::SetExceptionPresenter([this](QWidget*, const QString& text) { reported << text; });
    }
    void cleanup() {
        // The runner and presenter capture test state; they are cleared so the next slot starts
        // without them.
        SetModalDialogRunner(nullptr);
        tav::SetExceptionPresenter(nullptr);
    }

    void dialogShowsTheEditorsSettings() {
        CodeEditor editor;
        editor.SetTabWidth(7);
        editor.SetWordWrap(true);
        editor.SetSmartTabs(true);
        editor.SetTabsToSpaces(false);
        TfmOptions dialog;
        // GetSettings copies the editor's current options into the dialog's controls.
        dialog.GetSettings(editor);
        QCOMPARE(dialog.findChild<QLineEdit*>("edTabWidth")->text(), QStringLiteral("7"));
        // Follows CheckBoxNames. Word wrap, smart tabs and tabs-to-spaces come from the setters
        // above; auto indent, trim, special characters and tab indent are the editor's starting
        // values, expected here to be true, true, false and true.
        const bool expected[] = {true, true, true, false, true, true, false};
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(dialog.findChild<QCheckBox*>(QString::fromLatin1(CheckBoxNames[i]))->isChecked(), expected[i]);
        }
    }

    void okAppliesEveryOptionAtOnce() {
        CodeEditor editor;
        const EditorOptions before = OptionsOf(editor);
        AnswerFlippingEverything("8", true);
        // Returns true when OK was accepted and the options were applied.
        QVERIFY(ExecuteOptionsDialog(nullptr, editor));
        QCOMPARE(OptionsOf(editor), Flipped(before, 8));
        QVERIFY(reported.isEmpty());
    }

    void cancelLeavesTheEditorUnchanged() {
        CodeEditor editor;
        const EditorOptions before = OptionsOf(editor);
        AnswerFlippingEverything("8", false);
        // Cancel returns false, and none of the flipped boxes or the typed width reach the editor.
        QVERIFY(!ExecuteOptionsDialog(nullptr, editor));
        QCOMPARE(OptionsOf(editor), before);
    }

    void tabWidthThatIsNoNumberChangesNothing_data() {
        QTest::addColumn<QString>("typed");
        // Letters, an empty box and a fraction all fail integer parsing; "4.5" shows that a
        // decimal number is rejected, not rounded.
        QTest::newRow("letters") << "abc";
        QTest::newRow("empty") << "";
        QTest::newRow("fraction") << "4.5";
    }
    void tabWidthThatIsNoNumberChangesNothing() {
        QFETCH(QString, typed);
        CodeEditor editor;
        const EditorOptions before = OptionsOf(editor);
        AnswerFlippingEverything(typed, true);
        // OK was pressed, yet the command returns false and applies nothing, not even the check
        // boxes that were validly flipped.
        QVERIFY(!ExecuteOptionsDialog(nullptr, editor));
        QCOMPARE(OptionsOf(editor), before);
        // One report, in the same wording the go-to dialog uses, with the typed text inside quotes
        // (an empty box gives '').
        QCOMPARE(reported, QStringList({QStringLiteral("'%1' is not a valid integer value").arg(typed)}));
    }

    void tabWidthFollowsTheEditorsRange() {
        CodeEditor editor;
        // 0 parses as an integer, so it is not reported; the editor is expected to clamp it to its
        // minimum rather than refuse it.
        AnswerFlippingEverything("0", true);
        QVERIFY(ExecuteOptionsDialog(nullptr, editor));
        QCOMPARE(editor.TabWidth(), CodeEditor::MinTabWidth);
    }

    void tabsToSpacesReachesTheSettingsFile() {
        QTemporaryDir folder;
        const std::string fileName = folder.filePath("Tavrin.xml").toStdString();
        {
            // The braces end the store, window, editor and storage before the file is opened, so
            // the file is read only after every object writing it is gone.
            tav::TSettingsStore store(fileName);
            QWidget window;
            CodeEditor editor(&window);
            // Every stored key gets the "fmide_editor\" prefix; the reread below uses the same
            // full key, for example "fmide_editor\TabsToSpaces".
            tav::TFormStorage storage(store, window, "fmide_editor\\");
            // The defaults here (true and 4) are the values the dialog below changes, so a save
            // without the dialog's changes would leave them in the file.
            storage.AddStoredValue("TabsToSpaces", true);
            storage.AddStoredValue("TabWidth", 4);
            // Copies the editor's current values into the stored values just before saving, the
            // same way the IDE window saves them.
            storage.OnBeforeSave = [&] {
                storage.SetStoredValue("TabsToSpaces", editor.TabsToSpaces());
                storage.SetStoredValue("TabWidth", editor.TabWidth());
            };
            // This runner accepts directly instead of clicking OK; the test expects the width and
            // box to be applied that way too, since ExecuteOptionsDialog must return true.
            SetModalDialogRunner([](QDialog& dialog) {
                dialog.findChild<QCheckBox*>("cbTabsToSpaces")->setChecked(false);
                dialog.findChild<QLineEdit*>("edTabWidth")->setText("8");
                dialog.accept();
                return dialog.result();
            });
            QVERIFY(ExecuteOptionsDialog(&window, editor));
            // Saving runs OnBeforeSave first, so the file gets the values the dialog set (false
            // and 8), not the defaults.
            storage.SaveFormPlacement();
        }
        QFile file(QString::fromStdString(fileName));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray xml = file.readAll();
        // A boolean is written as the word FALSE; QVERIFY2 prints the whole XML if the element is
        // missing.
        QVERIFY2(xml.contains("<TabsToSpaces>FALSE</TabsToSpaces>"), xml.constData());
        QVERIFY2(xml.contains("<TabWidth>8</TabWidth>"), xml.constData());

        // The next window applies the stored value: Tab then inserts a real tab character.
        tav::TSettingsStore reread(fileName);
        // The default passed in is true, so this check fails if the key was never written.
        QVERIFY(!reread.ReadBoolean("fmide_editor\\TabsToSpaces", true));
        CodeEditor next;
        // Applied the way the next window would apply it, with the same defaults as above.
        next.SetTabsToSpaces(reread.ReadBoolean("fmide_editor\\TabsToSpaces", true));
        next.SetTabWidth(reread.ReadInteger("fmide_editor\\TabWidth", 4));
        next.clear();
        // With tabs-to-spaces off, the Tab key inserts a real tab character instead of spaces up
        // to the tab width.
        QTest::keyClick(&next, Qt::Key_Tab);
        QCOMPARE(next.text(), QStringLiteral("\t"));
        QCOMPARE(next.TabWidth(), 8);
    }
};

QTEST_MAIN(OptionsDialogTest)
#include "options_dialog_test.moc"
