// The IDE path of the debug run job: the IDE window opened modally on a script file, with the
// job's workbook and CSV table bound to its script host. Only when the window closes with its
// positive result (Save && Exit, or Yes to saving the changes) is the text written back: in the
// encoding the file was read in, with that encoding's byte-order mark if it has one and CR LF
// after every line. Any other result leaves the file byte for byte as it was.
#pragma once

#include <functional>

#include "platform/unicode_string.h"

class QWidget;

namespace tav {
class TtavDocument;
class TtavData;
}  // namespace tav

namespace tav::ide {

class Tfmide_editor;

// Shows the window modally and returns its result; tests answer for the user here.
using ShowIdeModal = std::function<int(Tfmide_editor& window)>;

// Returns the window's result. A file that cannot be read or written raises the platform's
// file error; the window is released whatever fails.
int EditScriptInIde(const rtl::UnicodeString& scriptFile, TtavDocument* document, TtavData* data,
                    QWidget* parent = nullptr, const ShowIdeModal& show = {});

}  // namespace tav::ide
