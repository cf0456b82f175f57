/*
 * Builds a fixed-size go-to dialog with two text boxes and two buttons at fixed pixel positions.
 * Go to accepts the dialog and Cancel rejects it. The getters convert the box text through
 * TextToInteger, and the setters write decimal numbers. CaretXY packs the column as x and the line
 * as y.
 */
#include "ide/dialogs/goto_line_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ide/dialogs/integer_text.h"

namespace tav::ide {

namespace {

// The label sits at the given left edge and its box 110 pixels to the right of it, both on one
// row.
QLineEdit* AddNumberBox(QWidget* dialog, const QString& caption, const char* objectName, int left) {
    auto* label = new QLabel(caption, dialog);
    label->setGeometry(left, 12, 106, 17);
    auto* box = new QLineEdit(dialog);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setGeometry(left + 110, 9, 96, 24);
    label->setBuddy(box);
    return box;
}

QPushButton* AddButton(QWidget* dialog, const QString& caption, const char* objectName, int left) {
    auto* button = new QPushButton(caption, dialog);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setGeometry(left, 56, 80, 27);
    return button;
}

}  // namespace

TfrmGotoLine::TfrmGotoLine(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmGotoLine"));
    setWindowTitle(QStringLiteral("Go to Line"));
    setFixedSize(438, 93);
    edtLineNumber = AddNumberBox(this, QStringLiteral("Line Number"), "edtLineNumber", 8);
    edtCharNumber = AddNumberBox(this, QStringLiteral("Column Number"), "edtCharNumber", 222);
    btnGoto = AddButton(this, QStringLiteral("Go to"), "btnGoto", 264);
    // As the default button, Go to is triggered by Enter in either box.
    btnGoto->setDefault(true);
    btnCancel = AddButton(this, QStringLiteral("Cancel"), "btnCancel", 350);
    connect(btnGoto, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// A box that does not hold an integer makes the getter fail rather than return a value.
int TfrmGotoLine::Line() const { return TextToInteger(edtLineNumber->text()); }
void TfrmGotoLine::SetLine(int line) { edtLineNumber->setText(QString::number(line)); }
int TfrmGotoLine::Char() const { return TextToInteger(edtCharNumber->text()); }
void TfrmGotoLine::SetChar(int column) { edtCharNumber->setText(QString::number(column)); }

QPoint TfrmGotoLine::CaretXY() const {
    // The column is read first, so when both boxes are invalid the column box's conversion error
    // is the one raised.
    const int column = Char();
    return QPoint(column, Line());
}

void TfrmGotoLine::SetCaretXY(QPoint columnAndLine) {
    SetChar(columnAndLine.x());
    SetLine(columnAndLine.y());
}

void TfrmGotoLine::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The focus is set after the base showEvent, once the dialog is visible.
    edtLineNumber->setFocus();
}

}  // namespace tav::ide
