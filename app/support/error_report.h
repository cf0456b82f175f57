// The application's global error reporting: an error that ends a user action is shown as a
// message box with the error's text; the window that started the action stays as it was.
#pragma once

#include <exception>
#include <functional>

#include <QString>

class QWidget;

namespace tav {

// Shows `error` (its message text) in a modal message box over `parent`.
void ShowException(QWidget* parent, const std::exception& error);

// Runs `action`; an error it raises is shown by ShowException and swallowed. Returns whether
// the action ended without an error.
bool RunReportingErrors(QWidget* parent, const std::function<void()>& action);

// Tests replace the message box by a recorder (nullptr restores the box).
using ExceptionPresenter = std::function<void(QWidget* parent, const QString& text)>;
void SetExceptionPresenter(ExceptionPresenter presenter);

}  // namespace tav
