/*
 * Keeps an editable combo box's list in step with a history text through the search-state helpers.
 * The list is converted to and from that text, and entries are reordered with MoveToTop, while the
 * typed text is kept across each rebuild.
 */
#include "ide/dialogs/history_combo.h"

#include <QComboBox>

#include "ide/dialogs/search_state.h"

namespace tav::ide {

namespace {

QStringList comboEntries(const QComboBox& combo) {
    QStringList entries;
    entries.reserve(combo.count());
    for (int i = 0; i < combo.count(); ++i) entries.append(combo.itemText(i));
    return entries;
}

void replaceComboEntries(QComboBox& combo, const QStringList& entries) {
    // clear() would wipe the edit text, so it is saved first. The index is then set to -1 so that
    // no entry is selected and the typed text stays in the box.
    const QString typed = combo.currentText();
    combo.clear();
    combo.addItems(entries);
    combo.setCurrentIndex(-1);
    combo.setEditText(typed);
}

}  // namespace

QComboBox* NewHistoryCombo(QWidget* parent, const char* objectName) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(objectName));
    combo->setEditable(true);
    // NoInsert stops Enter from adding the typed text to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(HistoryLength);
    return combo;
}

QString ComboHistory(const QComboBox& combo) { return HistoryText(comboEntries(combo)); }

void SetComboHistory(QComboBox& combo, const QString& history) { replaceComboEntries(combo, HistoryEntries(history)); }

void PutComboTextAtTop(QComboBox& combo) {
    const QString typed = combo.currentText();
    if (typed.isEmpty()) return;
    replaceComboEntries(combo, MoveToTop(comboEntries(combo), typed));
}

}  // namespace tav::ide
