// The IDE's questions to the user: a Yes/No confirmation and a one-line input box. Tests put
// answerers in place of the boxes, so that every path of a question can be driven.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tav::ide {

// A confirmation with the buttons Yes and No; true for Yes.
bool AskYesNo(QWidget* parent, const QString& question);

// An input box with a caption, a prompt and a starting text; the text on OK, nothing on Cancel.
std::optional<QString> AskText(QWidget* parent, const QString& caption, const QString& prompt, const QString& initial);

// Answerers that replace the boxes (nullptr restores the boxes).
using YesNoAnswerer = std::function<bool(const QString& question)>;
void SetYesNoAnswerer(YesNoAnswerer answerer);
using TextAnswerer = std::function<std::optional<QString>(const QString& prompt, const QString& initial)>;
void SetTextAnswerer(TextAnswerer answerer);

}  // namespace tav::ide
