// Helpers shared by the window tests: files in a temporary folder and a recorder of the
// messages the application's error reporting would show.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "app/support/error_report.h"

namespace tav::test {

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
}

inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Records every error text instead of showing a message box, for the lifetime of the object.
class ReportedErrors {
public:
    ReportedErrors() {
        SetExceptionPresenter([this](QWidget*, const QString& text) { texts << text; });
    }
    ~ReportedErrors() { SetExceptionPresenter(nullptr); }
    ReportedErrors(const ReportedErrors&) = delete;
    ReportedErrors& operator=(const ReportedErrors&) = delete;
    QStringList texts;
};

// Runs `inspect` on the next modal window once it is shown, then closes that window.
inline void WhenModalShown(std::function<void(QWidget&)> inspect) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, inspect] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        inspect(*modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
    });
    poll->start(10);
}

}  // namespace tav::test
