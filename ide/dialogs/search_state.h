// The search options and texts that outlive each search dialog and each IDE window: one set
// for the whole program, empty and all false at start, never stored in the settings file.
#pragma once

#include <QString>
#include <QStringList>

namespace tav::ide {

struct SearchState {
    bool backwards = false;
    bool caseSensitive = false;
    bool fromCaret = false;
    bool selectionOnly = false;
    bool wholeWords = false;
    bool regularExpression = false;
    QString searchText;
    QString searchHistory;  // most recent first, joined by CR LF
    QString replaceText;
    QString replaceHistory;
};

// The program's one search state.
SearchState& ProgramSearchState();

// Histories as text: at most this many entries, joined by CR LF without a final line break.
inline constexpr int HistoryLength = 10;
QString HistoryText(const QStringList& entries);
// The lines of a history text (CR LF, LF or CR end a line; a final line break adds no entry).
QStringList HistoryEntries(const QString& text);
// `entries` with `text` at the top: an entry equal to it without regard to case is removed
// first, so the new spelling replaces the old one. An empty text changes nothing.
QStringList MoveToTop(QStringList entries, const QString& text);

}  // namespace tav::ide
