// An editable combo box whose drop-down list is a history of texts, read and written as one
// text (entries joined by CR LF, at most ten read) the way the search state keeps it.
#pragma once

#include <QString>

class QComboBox;
class QWidget;

namespace tav::ide {

// An editable combo box that never adds entries on its own (the dialog decides on OK).
QComboBox* NewHistoryCombo(QWidget* parent, const char* objectName);

QString ComboHistory(const QComboBox& combo);
// Replaces the list by the lines of `history`; the typed text stays.
void SetComboHistory(QComboBox& combo, const QString& history);
// Puts the typed text at the top of the list (an entry equal to it without regard to case
// moves there); an empty text leaves the list alone.
void PutComboTextAtTop(QComboBox& combo);

}  // namespace tav::ide
