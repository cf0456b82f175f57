// TfmMain: the tool's main window. It collects one job (workbook, CSV file with its header flag
// and delimiter, script file, parameter lines) and hands it to a run job (GO runs the script,
// Debug opens it in the script IDE) or shows the CSV file in a preview grid. The three file
// paths and the window's size and location are kept in the settings file below "Form2\".
#pragma once

#include <QAction>
#include <QWidget>

#include <functional>
#include <memory>

#include "host/run_job.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QPlainTextEdit;
class QPushButton;

namespace tav {

class TFileNameBox;
class TFormStorage;
class TSettingsStore;

// Which job a button asks for.
enum class TJobKind { Run, Debug };

// Makes the job object of one button press (tests replace it to observe the configured job).
using TJobFactory = std::function<std::unique_ptr<TtavTavrin>(TJobKind)>;

// The job objects of the program: the unattended run for GO, the IDE path for Debug.
std::unique_ptr<TtavTavrin> CreateStandardJob(TJobKind kind);

// Shows the problem the settings storage had reading its file (if any) in a message box.
void ReportSettingsLoadProblem(QWidget* parent, const TSettingsStore& store);

class TfmMain : public QWidget {
    Q_OBJECT

public:
    // Stores its values in `store` (the data module's storage when none is given).
    explicit TfmMain(QWidget* parent = nullptr, TSettingsStore* store = nullptr);
    ~TfmMain() override;

    void SetJobFactory(TJobFactory factory) { jobFactory_ = std::move(factory); }

    TFileNameBox* XLS_File() const { return XLS_File_; }
    TFileNameBox* CSV_File() const { return CSV_File_; }
    TFileNameBox* KVPS_File() const { return KVPS_File_; }
    QCheckBox* cbNoHeaderRow() const { return cbNoHeaderRow_; }
    QComboBox* cbDelimiter() const { return cbDelimiter_; }
    QPlainTextEdit* Parameters() const { return Parameters_; }
    QPushButton* btGO() const { return btGO_; }
    QPushButton* btDebug() const { return btDebug_; }
    QPushButton* btPreviewData() const { return btPreviewData_; }
    QAction* aiGO() const { return aiGO_; }
    QAction* aiDebug() const { return aiDebug_; }
    QAction* aiPreviewData() const { return aiPreviewData_; }
    bool Busy() const { return busy_; }

    void aiGOExecute();
    void aiDebugExecute();
    void aiPreviewDataExecute();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class BusyScope;

    void FormCreate();
    void CreateControls();
    void CreateActions();
    void CreateFormStorage(TSettingsStore& store);
    void SelectListSeparator();
    // Reads the inputs in the order the job wants them, configures a job and executes it.
    void RunJob(TJobKind kind);

    TFileNameBox* XLS_File_ = nullptr;
    TFileNameBox* CSV_File_ = nullptr;
    TFileNameBox* KVPS_File_ = nullptr;
    QCheckBox* cbNoHeaderRow_ = nullptr;
    QComboBox* cbDelimiter_ = nullptr;
    QPlainTextEdit* Parameters_ = nullptr;
    QPushButton* btGO_ = nullptr;
    QPushButton* btDebug_ = nullptr;
    QPushButton* btPreviewData_ = nullptr;
    QGridLayout* lycMain_ = nullptr;
    QAction* aiGO_ = nullptr;
    QAction* aiDebug_ = nullptr;
    QAction* aiPreviewData_ = nullptr;
    std::unique_ptr<TFormStorage> fsMain_;
    TJobFactory jobFactory_ = CreateStandardJob;
    bool busy_ = false;
};

}  // namespace tav
