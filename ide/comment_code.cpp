/*
 * Prefixes "//" to each line, or removes one "//" from each line, of the selected text, splitting
 * and rejoining it with the shared line helpers.
 */
#include "ide/comment_code.h"

#include "ide/text_lines.h"

namespace tav::ide {

QString CommentLines(const QString& selection) {
    QStringList lines = SplitTextLines(selection);
    for (QString& line : lines) line.prepend(QStringLiteral("//"));
    return JoinLinesCrLf(lines);
}

QString UncommentLines(const QString& selection) {
    QStringList lines = SplitTextLines(selection);
    for (QString& line : lines) {
        qsizetype first = 0;
        while (first < line.size() && line[first] <= u' ') ++first;
        if (line.mid(first, 2) == QStringLiteral("//")) line.remove(first, 2);
    }
    return JoinLinesCrLf(lines);
}

}  // namespace tav::ide
