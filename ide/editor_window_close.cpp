// The IDE window's caption and status bar, which follow every status change of the editor,
// and the close query that every way of closing the window passes.
#include <QLabel>
#include <QStatusBar>

#include "app/support/error_report.h"
#include "app/support/form_storage.h"
#include "ide/editor_window.h"
#include "ide/question_box.h"

namespace tav::ide {

void Tfmide_editor::edStatusChange() {
    updateCaption();
    if (auto* caret = StatusBar->findChild<QLabel*>(QStringLiteral("caretPanel")))
        caret->setText(QStringLiteral("%1:%2").arg(ed->CaretRow()).arg(ed->CaretColumn()));
}

void Tfmide_editor::updateCaption() {
    const QString caption =
        ed->isModified() ? QStringLiteral("Editor za %1 (izmijenjeno)") : QStringLiteral("Editor za %1");
    setWindowTitle(caption.arg(FNaziv));
}

bool Tfmide_editor::closeQuery(int& result) {
    if (runningOrPaused()) {
        if (!AskYesNo(this, QStringLiteral("Skripta se izvršava. Prekinuti izvršavanje?"))) return false;
        Debugger().Stop();
    }
    if (ed->isModified() && result != QDialog::Accepted &&
        AskYesNo(this, QStringLiteral("Skripta je izmijenjena. Snimiti izmjene?")))
        result = QDialog::Accepted;
    return true;
}

void Tfmide_editor::done(int result) {
    if (!closeQuery(result)) return;
    RunReportingErrors(this, [this] { fsIDE->SaveFormPlacement(); });
    QDialog::done(result);
}

}  // namespace tav::ide
