// How the IDE's dialogs are shown and how a failed search sounds. Both go through replaceable
// functions so that tests can answer a modal dialog (fill its controls, then accept or reject
// it) and count the beeps without a user, a window system or a sound device.
#pragma once

#include <functional>

class QDialog;

namespace tav::ide {

// Shows `dialog` modally and returns its result (QDialog::Accepted or QDialog::Rejected).
int RunModalDialog(QDialog& dialog);
// Replaces the modal run; nullptr restores QDialog::exec.
void SetModalDialogRunner(std::function<int(QDialog&)> runner);

// The information beep of a search that found nothing.
void InformationBeep();
// Replaces the beep; nullptr restores the system beep.
void SetInformationBeep(std::function<void()> beep);

}  // namespace tav::ide
