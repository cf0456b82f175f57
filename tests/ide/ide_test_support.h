// What the IDE's tests share: a settings storage in a temporary folder (the IDE window keeps
// its settings there) and answerers that stand in for the question and input boxes.
#pragma once

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include "app/settings/settings_store.h"
#include "ide/question_box.h"

namespace tav::ide::test {

class SettingsInTemporaryFolder {
public:
    SettingsInTemporaryFolder() : module_(std::make_unique<TdmMain>(FileName().toStdString())) {
        dmMain = module_.get();
    }
    ~SettingsInTemporaryFolder() { dmMain = nullptr; }
    QString FileName() const { return folder_.filePath(QStringLiteral("Tavrin.xml")); }
    QString Folder() const { return folder_.path(); }
    // A fresh storage read from the file, as the next program start would see it.
    void Reopen() {
        dmMain = nullptr;
        module_ = std::make_unique<TdmMain>(FileName().toStdString());
        dmMain = module_.get();
    }

private:
    QTemporaryDir folder_;
    std::unique_ptr<TdmMain> module_;
};

// Answers Yes/No questions from a list (in order) and records the questions asked.
class QuestionRecorder {
public:
    explicit QuestionRecorder(QList<bool> answers = {}) : answers_(std::move(answers)) {
        SetYesNoAnswerer([this](const QString& question) {
            asked.append(question);
            return answers_.isEmpty() ? false : answers_.takeFirst();
        });
    }
    ~QuestionRecorder() { SetYesNoAnswerer(nullptr); }
    QStringList asked;

private:
    QList<bool> answers_;
};

}  // namespace tav::ide::test
