/*
 * Asks the user questions through an installed answerer when there is one, and otherwise through
 * Qt's standard message and input dialogs. Each answerer lives in a function-local static, so one
 * setting holds for every later question in the process.
 */
#include "ide/question_box.h"

#include <QInputDialog>
#include <QMessageBox>

namespace tav::ide {

namespace {

YesNoAnswerer& yesNoAnswerer() {
    static YesNoAnswerer answerer;
    return answerer;
}

TextAnswerer& textAnswerer() {
    static TextAnswerer answerer;
    return answerer;
}

}  // namespace

void SetYesNoAnswerer(YesNoAnswerer answerer) { yesNoAnswerer() = std::move(answerer); }
void SetTextAnswerer(TextAnswerer answerer) { textAnswerer() = std::move(answerer); }

bool AskYesNo(QWidget* parent, const QString& question) {
    if (yesNoAnswerer()) return yesNoAnswerer()(question);
    return QMessageBox::question(parent, QString(), question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> AskText(QWidget* parent, const QString& caption, const QString& prompt, const QString& initial) {
    // An answerer receives only the prompt and the initial text, not the caption or parent.
    if (textAnswerer()) return textAnswerer()(prompt, initial);
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, initial, &ok);
    // Cancel gives no value, while OK with an empty field gives an empty string.
    if (!ok) return std::nullopt;
    return text;
}

}  // namespace tav::ide
