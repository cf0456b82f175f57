/*
 * Builds the search and replace dialogs with absolute pixel geometry inside a fixed client area,
 * not with layouts. The replace dialog first runs the search dialog's constructor. It then
 * enlarges the window, shifts every control below the search row down by 30 pixels, and puts its
 * replacement combo in the row this frees. The direction is a two-button group whose IDs 0 and 1
 * mean forwards and backwards. On OK, accept calls the virtual PutTextsAtTopOfHistories, so each
 * dialog pushes all its combos' texts into their histories before it closes.
 */
#include "ide/dialogs/text_search_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "ide/dialogs/history_combo.h"

namespace tav::ide {

namespace {

// ReplaceClientHeight minus SearchClientHeight (210 minus 180, which is 30) is how far the replace
// dialog moves the controls down.
constexpr int ClientWidth = 332;
constexpr int SearchClientHeight = 180;
constexpr int ReplaceClientHeight = 210;

// A caption with its accelerator beside the combo box it leads to.
QComboBox* AddLabelledCombo(QWidget* dialog, const QString& caption, const char* objectName, int top) {
    auto* label = new QLabel(caption, dialog);
    // The label sits 3 pixels below the combo's top so its 17-pixel text lines up with the
    // 22-pixel combo.
    label->setGeometry(8, top + 3, 86, 17);
    QComboBox* combo = NewHistoryCombo(dialog, objectName);
    combo->setGeometry(96, top, 228, 22);
    // The buddy makes the caption's & accelerator move focus to the combo.
    label->setBuddy(combo);
    return combo;
}

QCheckBox* AddCheckBox(QGroupBox* group, const QString& caption, const char* objectName, int row) {
    auto* box = new QCheckBox(caption, group);
    box->setObjectName(QString::fromLatin1(objectName));
    // Rows are 20 pixels apart from y 20 below the group title; row 4 sits at y 100, inside the
    // group's 127-pixel height.
    box->setGeometry(8, 20 + 20 * row, 140, 18);
    return box;
}

QPushButton* AddButton(QWidget* dialog, const QString& caption, const char* objectName, int left) {
    auto* button = new QPushButton(caption, dialog);
    button->setObjectName(QString::fromLatin1(objectName));
    // All buttons share y 149, ending at 174 in the 180-pixel search dialog; the replace dialog
    // moves them down to 179.
    button->setGeometry(left, 149, 75, 25);
    return button;
}

void MoveDown(QWidget* widget, int distance) { widget->move(widget->x(), widget->y() + distance); }

}  // namespace

TTextSearchDialog::TTextSearchDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TextSearchDialog"));
    setWindowTitle(QStringLiteral("Search Text"));
    setFixedSize(ClientWidth, SearchClientHeight);

    cbSearchText = AddLabelledCombo(this, QStringLiteral("&Search for:"), "cbSearchText", RowTop);

    gbSearchOptions = new QGroupBox(QStringLiteral("Options"), this);
    gbSearchOptions->setObjectName(QStringLiteral("gbSearchOptions"));
    gbSearchOptions->setGeometry(8, 40, 154, 127);
    cbSearchCaseSensitive = AddCheckBox(gbSearchOptions, QStringLiteral("C&ase sensitivity"), "cbSearchCaseSensitive", 0);
    cbSearchWholeWords = AddCheckBox(gbSearchOptions, QStringLiteral("&Whole words only"), "cbSearchWholeWords", 1);
    cbSearchFromCursor = AddCheckBox(gbSearchOptions, QStringLiteral("Search from &caret"), "cbSearchFromCursor", 2);
    cbSearchSelectedOnly = AddCheckBox(gbSearchOptions, QStringLiteral("&Selected text only"), "cbSearchSelectedOnly", 3);
    cbRegularExpression = AddCheckBox(gbSearchOptions, QStringLiteral("&Regular expression"), "cbRegularExpression", 4);

    rgSearchDirection = new QGroupBox(QStringLiteral("Direction"), this);
    rgSearchDirection->setObjectName(QStringLiteral("rgSearchDirection"));
    rgSearchDirection->setGeometry(170, 40, 154, 65);
    directionButtons = new QButtonGroup(rgSearchDirection);
    const QString directions[] = {QStringLiteral("&Forward"), QStringLiteral("&Backward")};
    // Button IDs follow the array index, so ID 1 is "&Backward", which SearchBackwards and
    // SetSearchBackwards depend on.
    for (int index = 0; index < 2; ++index) {
        auto* choice = new QRadioButton(directions[index], rgSearchDirection);
        choice->setGeometry(8, 20 + 20 * index, 138, 18);
        directionButtons->addButton(choice, index);
    }
    // Forwards is checked by default; the group is exclusive, so exactly one direction is checked
    // from then on.
    directionButtons->button(0)->setChecked(true);

    btnOK = AddButton(this, QStringLiteral("OK"), "btnOK", 170);
    btnOK->setDefault(true);
    btnCancel = AddButton(this, QStringLiteral("Cancel"), "btnCancel", 249);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Focus is given to the search text so that typing goes there when the dialog opens.
    cbSearchText->setFocus();
}

QString TTextSearchDialog::SearchText() const { return cbSearchText->currentText(); }
void TTextSearchDialog::SetSearchText(const QString& text) { cbSearchText->setEditText(text); }
QString TTextSearchDialog::SearchTextHistory() const { return ComboHistory(*cbSearchText); }
void TTextSearchDialog::SetSearchTextHistory(const QString& history) { SetComboHistory(*cbSearchText, history); }
bool TTextSearchDialog::SearchBackwards() const { return directionButtons->checkedId() == 1; }
void TTextSearchDialog::SetSearchBackwards(bool backwards) { directionButtons->button(backwards ? 1 : 0)->setChecked(true); }
bool TTextSearchDialog::SearchCaseSensitive() const { return cbSearchCaseSensitive->isChecked(); }
void TTextSearchDialog::SetSearchCaseSensitive(bool on) { cbSearchCaseSensitive->setChecked(on); }
bool TTextSearchDialog::SearchFromCursor() const { return cbSearchFromCursor->isChecked(); }
void TTextSearchDialog::SetSearchFromCursor(bool on) { cbSearchFromCursor->setChecked(on); }
bool TTextSearchDialog::SearchInSelectionOnly() const { return cbSearchSelectedOnly->isChecked(); }
void TTextSearchDialog::SetSearchInSelectionOnly(bool on) { cbSearchSelectedOnly->setChecked(on); }
bool TTextSearchDialog::SearchWholeWords() const { return cbSearchWholeWords->isChecked(); }
void TTextSearchDialog::SetSearchWholeWords(bool on) { cbSearchWholeWords->setChecked(on); }
bool TTextSearchDialog::SearchRegularExpression() const { return cbRegularExpression->isChecked(); }
void TTextSearchDialog::SetSearchRegularExpression(bool on) { cbRegularExpression->setChecked(on); }

void TTextSearchDialog::accept() {
    // A virtual call, so the replace dialog also records its replacement text before
    // QDialog::accept closes the dialog.
    PutTextsAtTopOfHistories();
    QDialog::accept();
}

void TTextSearchDialog::PutTextsAtTopOfHistories() { PutComboTextAtTop(*cbSearchText); }

// Only the groups and buttons move; the search combo stays in the top row, which leaves space
// below it.
void TTextSearchDialog::MakeRoomForRow(int clientHeight, int rowHeight) {
    setFixedSize(ClientWidth, clientHeight);
    // The casts give the braced list a single element type so that it can be iterated.
    for (QWidget* widget : {static_cast<QWidget*>(gbSearchOptions), static_cast<QWidget*>(rgSearchDirection),
                            static_cast<QWidget*>(btnOK), static_cast<QWidget*>(btnCancel)}) {
        MoveDown(widget, rowHeight);
    }
}

TTextReplaceDialog::TTextReplaceDialog(QWidget* parent) : TTextSearchDialog(parent) {
    setObjectName(QStringLiteral("TextReplaceDialog"));
    setWindowTitle(QStringLiteral("Replace text"));
    // With 210 and 30, the groups move from y 40 to 70 and the buttons from 149 to 179.
    MakeRoomForRow(ReplaceClientHeight, ReplaceClientHeight - SearchClientHeight);
    // The new row starts at 37 (8 plus 29) and ends at 59, inside the 30 pixels freed above the
    // groups.
    cbReplaceText = AddLabelledCombo(this, QStringLiteral("&Replace with:"), "cbReplaceText", RowTop + RowPitch);
    // The search combo is private to the base class, so it is looked up by object name; without
    // this the replacement combo, created last, would come after the buttons in tab order.
    setTabOrder(findChild<QComboBox*>(QStringLiteral("cbSearchText")), cbReplaceText);
}

QString TTextReplaceDialog::ReplaceText() const { return cbReplaceText->currentText(); }
void TTextReplaceDialog::SetReplaceText(const QString& text) { cbReplaceText->setEditText(text); }
QString TTextReplaceDialog::ReplaceTextHistory() const { return ComboHistory(*cbReplaceText); }
void TTextReplaceDialog::SetReplaceTextHistory(const QString& history) { SetComboHistory(*cbReplaceText, history); }

void TTextReplaceDialog::PutTextsAtTopOfHistories() {
    // The base class runs first, so the search text is recorded before the replacement text.
    TTextSearchDialog::PutTextsAtTopOfHistories();
    PutComboTextAtTop(*cbReplaceText);
}

}  // namespace tav::ide
