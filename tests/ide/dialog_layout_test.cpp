// The dialogs as the user sees them: caption, fixed client size, captions of the controls in
// their order, every control inside the client area and clear of its neighbours. With
// TAVRIN_SCREENSHOT_DIR set, each dialog is also saved there as dialog_<name>.png.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "ide/code_editor.h"
#include "ide/dialogs/goto_line_dialog.h"
#include "ide/dialogs/options_dialog.h"
#include "ide/dialogs/text_search_dialog.h"

using namespace tav::ide;

namespace {

// The texts of the dialog's labels, buttons and groups in reading order (top to bottom, then
// left to right), as they are written with their accelerators.
QStringList CaptionsInReadingOrder(QWidget& dialog) {
    // Holds a captioned widget's top-left corner in dialog coordinates, together with its text.
    struct Caption {
        QPoint at;
        QString text;
    };
    QList<Caption> captions;
    // findChildren searches recursively, so captions inside group boxes are included, and mapping
    // to the dialog puts them on one scale with the top-level controls.
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
        if (auto* group = qobject_cast<QGroupBox*>(widget)) text = group->title();
        // Widgets without a caption, such as edits and combo boxes, are left out.
        if (!text.isEmpty()) captions.append({widget->mapTo(&dialog, QPoint(0, 0)), text});
    }
    // Sorts by row and then by column, and the stable sort keeps the findChildren order for
    // widgets at the same point. Groups that stand side by side interleave: "Options" and
    // "Direction" come before "C&ase sensitivity" and "&Forward", the first rows inside each
    // group.
    std::stable_sort(captions.begin(), captions.end(), [](const Caption& a, const Caption& b) {
        return a.at.y() != b.at.y() ? a.at.y() < b.at.y() : a.at.x() < b.at.x();
    });
    QStringList texts;
    for (const Caption& caption : captions) texts << caption.text;
    return texts;
}

// Every visible control lies inside its parent, and controls of one parent do not overlap.
void VerifyControlsFit(QWidget& dialog) {
    // Every widget of the dialog, and the dialog itself, is checked as the parent of its direct
    // children.
    QList<QWidget*> parents = dialog.findChildren<QWidget*>();
    parents << &dialog;
    for (QWidget* parent : parents) {
        QList<QWidget*> controls;
        for (QObject* child : parent->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            // Only shown, non-window widgets whose parent widget is this one are checked, so
            // hidden controls may overlap freely.
            if (widget && widget->isVisible() && !widget->isWindow() && widget->parentWidget() == parent) controls << widget;
        }
        for (QWidget* control : controls) {
            // A child's geometry is in its parent's coordinates, so it has to lie inside the
            // parent's own rect.
            QVERIFY2(parent->rect().contains(control->geometry()), qPrintable(control->objectName() + " " + control->metaObject()->className()));
            for (QWidget* neighbour : controls) {
                if (neighbour == control || control->isAncestorOf(neighbour)) continue;
                // Each pair is checked in both orders. Controls that only touch at an edge pass,
                // because intersects needs a shared area.
                QVERIFY2(!control->geometry().intersects(neighbour->geometry()),
                         qPrintable(control->metaObject()->className() + QString(" ") + control->objectName() + " overlaps " +
                                    neighbour->metaObject()->className() + " " + neighbour->objectName()));
            }
        }
    }
}

void SaveScreenshot(QWidget& dialog, const char* name) {
    const QString folder = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // Without the variable no screenshot is taken and the check passes.
    if (folder.isEmpty()) return;
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The short wait after exposure gives the dialog time to paint before it is grabbed.
    QTest::qWait(200);
    QVERIFY(dialog.grab().save(folder + QStringLiteral("/dialog_%1.png").arg(QString::fromLatin1(name))));
}

void VerifyDialog(QDialog& dialog, const QString& caption, QSize clientSize, const QStringList& captions, const char* name) {
    // The dialog is shown first, because VerifyControlsFit skips widgets that are not visible.
    dialog.show();
    QCOMPARE(dialog.windowTitle(), caption);
    // Equal size, minimum and maximum mean the dialog cannot be resized.
    QCOMPARE(dialog.size(), clientSize);
    QCOMPARE(dialog.minimumSize(), clientSize);
    QCOMPARE(dialog.maximumSize(), clientSize);
    QCOMPARE(CaptionsInReadingOrder(dialog), captions);
    VerifyControlsFit(dialog);
    SaveScreenshot(dialog, name);
}

}  // namespace

class DialogLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void searchDialog() {
        TTextSearchDialog dialog;
        // The history is one string with CRLF between its entries.
        dialog.SetSearchTextHistory("begin\r\nend");
        dialog.SetSearchText("begin");
        VerifyDialog(dialog, "Search Text", QSize(332, 180),
                     {"&Search for:", "Options", "Direction", "C&ase sensitivity", "&Forward", "&Whole words only",
                      "&Backward", "Search from &caret", "&Selected text only", "&Regular expression", "OK", "Cancel"},
                     "search");
        QVERIFY(dialog.findChild<QComboBox*>("cbSearchText")->isEditable());
        // A new search dialog searches forward.
        QVERIFY(!dialog.SearchBackwards());
    }

    void replaceDialog() {
        TTextReplaceDialog dialog;
        dialog.SetSearchText("a");
        dialog.SetReplaceText("b");
        VerifyDialog(dialog, "Replace text", QSize(332, 210),
                     {"&Search for:", "&Replace with:", "Options", "Direction", "C&ase sensitivity", "&Forward",
                      "&Whole words only", "&Backward", "Search from &caret", "&Selected text only", "&Regular expression",
                      "OK", "Cancel"},
                     "replace");
        QVERIFY(dialog.findChild<QComboBox*>("cbReplaceText")->isEditable());
    }

    void gotoDialog() {
        TfrmGotoLine dialog;
        dialog.SetCaretXY(QPoint(5, 12));
        VerifyDialog(dialog, "Go to Line", QSize(438, 93), {"Line Number", "Column Number", "Go to", "Cancel"}, "goto");
    }

    void optionsDialog() {
        CodeEditor editor;
        TfmOptions dialog;
        // The dialog takes its values from the editor before it is shown.
        dialog.GetSettings(editor);
        VerifyDialog(dialog, "Options", QSize(434, 272),
                     {"Auto indent mode", "Word wrap", "Trim trailing spaces", "Show special characters", "Tab width",
                      "Smart tabs", "Tab indent", "Tabs to spaces", "OK", "Cancel"},
                     "options");
        QVERIFY(!dialog.findChild<QLineEdit*>("edTabWidth")->hasFrame());
    }
};

QTEST_MAIN(DialogLayoutTest)
#include "dialog_layout_test.moc"
