// The IDE window's views of a paused script: the watch list (names the user chose and the
// script's global variables, with their watch texts), the call stack, and the watch text of
// the name under the mouse shown as a tooltip.
#include <QCoreApplication>
#include <QHelpEvent>
#include <QListWidget>
#include <QToolTip>
#include <QTreeWidget>

#include "ide/call_stack.h"
#include "ide/editor_window.h"
#include "ide/ide_text.h"
#include "ide/question_box.h"
#include "platform/exceptions.h"

namespace tav::ide {

namespace {

// Column 0 of each watch row holds the name the user typed; column 1 holds the debugger's text for
// it, and RefreshWatches writes only that column.
constexpr int NameColumn = 0;
constexpr int ValueColumn = 1;

// The input boxes for watch names use the application's name as their caption.
QString watchCaption() { return QCoreApplication::applicationName(); }

}  // namespace

// Scans the top-level rows in order and compares names without regard to case, so "Total" and
// "total" are one watch; nullptr when no row matches.
QTreeWidgetItem* Tfmide_editor::findWatch(const QString& name) const {
    for (int i = 0; i < lvWatches->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvWatches->topLevelItem(i);
        if (item->text(NameColumn).compare(name, Qt::CaseInsensitive) == 0) return item;
    }
    return nullptr;
}

// A name already present in any case adds nothing; a new row's value stays empty until the next
// RefreshWatches.
void Tfmide_editor::AddWatch(const QString& name) {
    if (findWatch(name)) return;
    new QTreeWidgetItem(lvWatches, {name, QString()});
}

// Asks the debugger about every top-level row. The name goes to the engine in the ANSI code page
// and the answer comes back through AnsiToQString.
void Tfmide_editor::RefreshWatches() {
    ps::TPSScriptDebugger& debugger = Debugger();
    for (int i = 0; i < lvWatches->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvWatches->topLevelItem(i);
        const rtl::AnsiString name = QStringToAnsi(item->text(NameColumn));
        item->setText(ValueColumn, AnsiToQString(debugger.GetVarContents(name.view())));
    }
}

void Tfmide_editor::aiWatchAddExecute() {
    const std::optional<QString> name = AskText(this, watchCaption(), QStringLiteral("Ime varijable:"), QString());
    // Cancel leaves the list as it was.
    if (!name) return;
    AddWatch(*name);
    // Values can be read only while a script runs or is paused; otherwise the new row keeps an
    // empty value.
    if (runningOrPaused()) RefreshWatches();
}

void Tfmide_editor::aiWatchEditExecute() {
    QTreeWidgetItem* selected = lvWatches->currentItem();
    if (!selected) return;
    const std::optional<QString> name =
        AskText(this, watchCaption(), QStringLiteral("Ime varijable:"), selected->text(NameColumn));
    if (!name) return;
    QTreeWidgetItem* other = findWatch(*name);
    // Renaming onto another row's name throws before anything changes. Renaming a row to its own
    // name in a different case passes, because findWatch returns the selected row itself.
    if (other && other != selected)
        throw rtl::Exception(QStringLiteral("Već postoji drugi watch koji se zove '%1'").arg(*name).toStdString());
    selected->setText(NameColumn, *name);
    if (runningOrPaused()) RefreshWatches();
}

// qDeleteAll frees each selected item, and a QTreeWidgetItem's destructor takes it out of the
// tree.
void Tfmide_editor::aiWatchDeleteExecute() { qDeleteAll(lvWatches->selectedItems()); }

// Rebuilds the list from scratch, one line per frame in ReadCallStack's order, for example "Put
// (12:5)" for procedure Put at row 12, column 5.
void Tfmide_editor::RefreshCallStack() {
    lvCallStack->clear();
    for (const CallStackFrame& frame : ReadCallStack(Debugger().Exec()))
        lvCallStack->addItem(QStringLiteral("%1 (%2:%3)")
                                 .arg(AnsiToQString(rtl::AnsiString(frame.procedure)))
                                 .arg(frame.row)
                                 .arg(frame.col));
}

// Takes a 1-based row and column. It returns an empty text unless the debugger is running and
// paused.
QString Tfmide_editor::WatchTipAt(int row, int column) {
    ps::TPSScriptDebugger& debugger = Debugger();
    if (!debugger.Running() || debugger.Exec().DebugMode() != ps::dmPaused) return {};
    const long position = ed->positionFromLineIndex(row - 1, column - 1);
    // With onlyWordCharacters true, a position on a space or operator gives end <= start, so no
    // tip is shown.
    const long start = ed->SendScintilla(QsciScintilla::SCI_WORDSTARTPOSITION, position, true);
    const long end = ed->SendScintilla(QsciScintilla::SCI_WORDENDPOSITION, position, true);
    if (end <= start) return {};
    int line = 0, startIndex = 0, endIndex = 0;
    // The word's start and end lie on one line, so the line the second call writes matches the
    // first.
    ed->lineIndexFromPosition(static_cast<int>(start), &line, &startIndex);
    ed->lineIndexFromPosition(static_cast<int>(end), &line, &endIndex);
    const QString name = ed->text(line).mid(startIndex, endIndex - startIndex);
    const rtl::AnsiString text = debugger.GetVarContents(QStringToAnsi(name).view());
    // This is the debugger's answer for a name it cannot resolve, and no tooltip is shown for it.
    if (text.view() == "Unknown Identifier") return {};
    return name + QStringLiteral(" = ") + AnsiToQString(text);
}

bool Tfmide_editor::eventFilter(QObject* watched, QEvent* event) {
    // Only tooltip events on the editor's viewport are handled here; every other event goes to
    // QDialog.
    if (watched == ed->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // SCI_POSITIONFROMPOINTCLOSE returns -1 when the mouse is not close to text, so no tip is
        // looked up.
        const long position = ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMPOINTCLOSE,
                                                static_cast<unsigned long>(help->pos().x()), help->pos().y());
        QString tip;
        if (position >= 0) {
            int line = 0, index = 0;
            ed->lineIndexFromPosition(static_cast<int>(position), &line, &index);
            // Adds 1 because WatchTipAt takes a 1-based row and column, while
            // lineIndexFromPosition gives 0-based values.
            tip = WatchTipAt(line + 1, index + 1);
        }
        // An empty tip hides any tooltip still showing for an earlier word.
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), tip, ed->viewport());
        }
        // Returning true stops Qt's default tooltip handling for the viewport.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tav::ide
