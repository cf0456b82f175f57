/*
 * Holds the one program-wide SearchState as a function-local static, created on first use, and the
 * helpers that turn history lists into text and back and put a new entry first.
 */
#include "ide/dialogs/search_state.h"

#include <QRegularExpression>

namespace tav::ide {

SearchState& ProgramSearchState() {
    static SearchState state;
    return state;
}

QString HistoryText(const QStringList& entries) { return entries.mid(0, HistoryLength).join(QStringLiteral("\r\n")); }

QStringList HistoryEntries(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    // Example: "a\r\nb\r\n" splits into "a", "b" and "", and the trailing empty entry is dropped.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QStringList MoveToTop(QStringList entries, const QString& text) {
    if (text.isEmpty()) return entries;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].compare(text, Qt::CaseInsensitive) == 0) {
            entries.removeAt(i);
            break;
        }
    }
    entries.prepend(text);
    return entries;
}

}  // namespace tav::ide
