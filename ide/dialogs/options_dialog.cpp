/*
 * Builds the editor-options dialog as a fixed-size form of check boxes and one tab-width text
 * field above a right-aligned OK/Cancel row, and copies values between those controls and a
 * CodeEditor. The constructor only lays out the widgets and wires OK to accept and Cancel to
 * reject, so the controls hold no real values until GetSettings has run. The expected order is
 * GetSettings, then showing the dialog, then SetSettings only if it was accepted.
 */
#include "ide/dialogs/options_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ide/code_editor.h"
#include "ide/dialogs/integer_text.h"

namespace tav::ide {

namespace {

// Each box is its own label-less row, so its caption is the only text on that row; the object name
// is set from the same identifier as the member that keeps it.
QCheckBox* AddCheckBox(QFormLayout* layout, const QString& caption, const char* objectName) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(QString::fromLatin1(objectName));
    layout->addRow(box);
    return box;
}

// A button with the style's standard glyph for what it does.
QPushButton* AddGlyphButton(QHBoxLayout* row, const QString& caption, QStyle::StandardPixmap glyph, const char* objectName) {
    auto* button = new QPushButton(caption);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setIcon(button->style()->standardIcon(glyph));
    row->addWidget(button);
    return button;
}

}  // namespace

// The window flags give a title and a close button only, with the fixed-size hint, so there are no
// minimise or maximise buttons.
TfmOptions::TfmOptions(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("fmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    // The size is fixed at 434 by 272, so the stretch added below, not the window, takes up any
    // spare height.
    setFixedSize(434, 272);

    auto* layout = new QVBoxLayout(this);
    auto* rows = new QFormLayout;
    rows->setLabelAlignment(Qt::AlignLeft);
    cbAutoIndent = AddCheckBox(rows, QStringLiteral("Auto indent mode"), "cbAutoIndent");
    cbWordWrap = AddCheckBox(rows, QStringLiteral("Word wrap"), "cbWordWrap");
    cbTrimTrailingSpaces = AddCheckBox(rows, QStringLiteral("Trim trailing spaces"), "cbTrimTrailingSpaces");
    cbShowSpecialCharacters = AddCheckBox(rows, QStringLiteral("Show special characters"), "cbShowSpecialCharacters");
    edTabWidth = new QLineEdit;
    edTabWidth->setObjectName(QStringLiteral("edTabWidth"));
    edTabWidth->setFrame(false);
    // The tab width is the only labelled row, and it accepts any text; nothing checks it until
    // SetSettings converts it.
    rows->addRow(QStringLiteral("Tab width"), edTabWidth);
    cbSmartTabs = AddCheckBox(rows, QStringLiteral("Smart tabs"), "cbSmartTabs");
    cbTabIndent = AddCheckBox(rows, QStringLiteral("Tab indent"), "cbTabIndent");
    cbTabsToSpaces = AddCheckBox(rows, QStringLiteral("Tabs to spaces"), "cbTabsToSpaces");
    layout->addLayout(rows);
    // This stretch keeps the button row at the bottom of the fixed-height dialog, below the form
    // rows.
    layout->addStretch();

    auto* buttons = new QHBoxLayout;
    // A leading stretch pushes both buttons to the right edge.
    buttons->addStretch();
    btOK = AddGlyphButton(buttons, QStringLiteral("OK"), QStyle::SP_DialogOkButton, "btOK");
    // As the default button, OK is also triggered by the Enter key.
    btOK->setDefault(true);
    btCancel = AddGlyphButton(buttons, QStringLiteral("Cancel"), QStyle::SP_DialogCancelButton, "btCancel");
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(buttons);
}

void TfmOptions::GetSettings(const CodeEditor& editor) {
    cbAutoIndent->setChecked(editor.AutoIndent());
    cbWordWrap->setChecked(editor.WordWrap());
    cbTrimTrailingSpaces->setChecked(editor.TrimTrailingSpaces());
    cbShowSpecialCharacters->setChecked(editor.ShowSpecialCharacters());
    // The tab width is shown as decimal text; for example, a width of 4 becomes "4", and
    // SetSettings turns it back into an integer.
    edTabWidth->setText(QString::number(editor.TabWidth()));
    cbSmartTabs->setChecked(editor.SmartTabs());
    cbTabIndent->setChecked(editor.TabIndent());
    cbTabsToSpaces->setChecked(editor.TabsToSpaces());
}

void TfmOptions::SetSettings(CodeEditor& editor) const {
    editor.SetTabWidth(TextToInteger(edTabWidth->text()));
    editor.SetWordWrap(cbWordWrap->isChecked());
    editor.SetAutoIndent(cbAutoIndent->isChecked());
    editor.SetTrimTrailingSpaces(cbTrimTrailingSpaces->isChecked());
    editor.SetShowSpecialCharacters(cbShowSpecialCharacters->isChecked());
    editor.SetSmartTabs(cbSmartTabs->isChecked());
    editor.SetTabIndent(cbTabIndent->isChecked());
    editor.SetTabsToSpaces(cbTabsToSpaces->isChecked());
}

}  // namespace tav::ide
