/*
 * Turns an exception that ends a user action into a message. messageOf takes the platform error's
 * Message or else what(). ShowException hands the text to a process-wide presenter when one is
 * set, or else to a modal critical box titled with the application name. RunReportingErrors wraps
 * an action so that a std::exception is shown and reported as false; throws of other types pass
 * through.
 */
#include "app/support/error_report.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "platform/exceptions.h"

namespace tav {

namespace {

ExceptionPresenter& presenter() {
    // A function-local static built on first use, so SetExceptionPresenter and ShowException share
    // one presenter, which starts empty.
    static ExceptionPresenter instance;
    return instance;
}

QString messageOf(const std::exception& error) {
    // Texts of the platform's errors are in the locale's code page, which is UTF-8 here.
    if (auto platformError = dynamic_cast<const rtl::Exception*>(&error)) {
        return QString::fromUtf8(platformError->Message().c_str());
    }
    return QString::fromUtf8(error.what());
}

}  // namespace

void SetExceptionPresenter(ExceptionPresenter replacement) { presenter() = std::move(replacement); }

void ShowException(QWidget* parent, const std::exception& error) {
    const QString text = messageOf(error);
    if (presenter()) {
        presenter()(parent, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.exec();
}

bool RunReportingErrors(QWidget* parent, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const std::exception& error) {
        ShowException(parent, error);
        return false;
    }
}

}  // namespace tav
