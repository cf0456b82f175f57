// Script text as lines: split at CR LF, LF or CR (a final line break adds no empty line) and
// joined with CR LF after every line, the last one included, as the IDE hands text over.
#pragma once

#include <QString>
#include <QStringList>

namespace tav::ide {

QStringList SplitTextLines(const QString& text);
QString JoinLinesCrLf(const QStringList& lines);

}  // namespace tav::ide
