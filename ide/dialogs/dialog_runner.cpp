/*
 * Routes modal dialogs and the search beep through replaceable functions, and falls back to
 * QDialog::exec and QApplication::beep when none is set.
 */
#include "ide/dialogs/dialog_runner.h"

#include <QApplication>
#include <QDialog>

namespace tav::ide {

namespace {

// These are function-local statics that start empty, so the defaults apply until a replacement is
// set.
std::function<int(QDialog&)>& modalRunner() {
    static std::function<int(QDialog&)> runner;
    return runner;
}

std::function<void()>& beepReplacement() {
    static std::function<void()> beep;
    return beep;
}

}  // namespace

int RunModalDialog(QDialog& dialog) { return modalRunner() ? modalRunner()(dialog) : dialog.exec(); }

void SetModalDialogRunner(std::function<int(QDialog&)> runner) { modalRunner() = std::move(runner); }

void InformationBeep() {
    if (beepReplacement()) {
        beepReplacement()();
        return;
    }
    QApplication::beep();
}

void SetInformationBeep(std::function<void()> beep) { beepReplacement() = std::move(beep); }

}  // namespace tav::ide
