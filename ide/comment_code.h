// Comment Code and Uncomment Code on a selection's text. Both split the text into lines (CR LF,
// LF or CR; a final line break adds no empty line) and give the lines back joined by CR LF,
// each line followed by one, so a selection that did not end with a line break gains one.
#pragma once

#include <QString>

namespace tav::ide {

// Every line prefixed with "//".
QString CommentLines(const QString& selection);
// In every line that, after its leading blanks, starts with "//", that first "//" removed
// (the blanks before it stay); other lines unchanged.
QString UncommentLines(const QString& selection);

}  // namespace tav::ide
