/*
 * The main window creates its actions first, then its controls (each push button mirrors one
 * action), lays them out on a grid, and sets up form storage for the file boxes and the placement.
 * GO and Debug go through RunJob, which reads the inputs, configures a job made by the replaceable
 * factory and executes it inside a BusyScope. Preview CSV shows the preview under the same scope.
 * While busy_ is set the three actions stay disabled and closeEvent refuses to close the window.
 * Exceptions from jobs, the preview and saving the placement are passed to RunReportingErrors.
 */
#include "app/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <stdexcept>

#include "app/csv_preview.h"
#include "app/debugger_job.h"
#include "app/file_name_box.h"
#include "app/qt_text.h"
#include "app/settings/settings_store.h"
#include "app/support/error_report.h"
#include "app/support/form_storage.h"
#include "app/window_run.h"
#include "platform/classes/strings.h"
#include "platform/format_settings.h"

namespace tav {

namespace {

// The window's size before the stored placement is restored.
constexpr QSize DesignSize(669, 246);

// Filters in the "Text|patterns" form that DialogFileFilter converts for each box's browse dialog.
const QString WorkbookFilter = QStringLiteral("Excel (*.xls; *xlsx)|*.xls;*xlsx|Any file (*.*)|*.*");
const QString CsvFilter = QStringLiteral("Excell(*.csv)|*.csv");
const QString ScriptFilter = QStringLiteral("Kelvane Script (*.kvps)|*.kvps");

// A push button that shows an action's caption and state and triggers it.
QPushButton* CreateActionButton(QAction* action, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(action->text(), parent);
    button->setObjectName(name);
    // Not auto-default, so Enter is routed by keyPressEvent rather than by whichever button has
    // focus.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // Keeps the button's caption and enabled state in step with its action, so when BusyScope
    // disables the actions, the buttons are disabled too.
    QObject::connect(action, &QAction::changed, button, [button, action] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
    });
    return button;
}

QLabel* CreateCaption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* caption = new QLabel(text, parent);
    caption->setBuddy(buddy);
    return caption;
}

}  // namespace

std::unique_ptr<TtavTavrin> CreateStandardJob(TJobKind kind) {
    // Any kind other than Debug gets the unattended run.
    if (kind == TJobKind::Debug) return std::make_unique<TtavDebugger>();
    return std::make_unique<TtavWindowRun>();
}

void ReportSettingsLoadProblem(QWidget* parent, const TSettingsStore& store) {
    // An empty problem means the file was read or did not exist, so nothing is shown.
    if (store.LoadProblem().empty()) return;
    ShowException(parent, std::runtime_error(store.LoadProblem()));
}

// While a job runs: its actions are disabled (pending events are processed during a run, so a
// second click must not start a second job), and a long run shows the busy cursor.
class TfmMain::BusyScope {
public:
    BusyScope(TfmMain& form, bool showBusyCursor) : form_(form), busyCursor_(showBusyCursor) {
        // busy_ is set before the actions are disabled, and the destructor clears it only after
        // re-enabling them.
        form_.busy_ = true;
        SetActionsEnabled(false);
        if (busyCursor_) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyScope() {
        // The destructor undoes the constructor in reverse order. It also runs when the job
        // throws, so the actions come back enabled and the override cursor is restored exactly
        // once.
        if (busyCursor_) QApplication::restoreOverrideCursor();
        SetActionsEnabled(true);
        form_.busy_ = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    void SetActionsEnabled(bool enabled) {
        // Only the three job actions are switched; the file boxes and the other inputs stay
        // editable.
        for (QAction* action : {form_.aiGO_, form_.aiDebug_, form_.aiPreviewData_}) action->setEnabled(enabled);
    }

    TfmMain& form_;
    bool busyCursor_;
};

TfmMain::TfmMain(QWidget* parent, TSettingsStore* store) : QWidget(parent) {
    // Without an explicit store, the window uses the storage of the global data module. The
    // program must therefore create TdmMain first, or construction throws std::logic_error.
    if (store == nullptr) {
        if (dmMain == nullptr) throw std::logic_error("the data module must exist before the main window");
        store = &dmMain->asXML;
    }
    setObjectName(QStringLiteral("fmMain"));
    // The actions must exist before CreateControls, because each push button is built from its
    // action.
    CreateActions();
    CreateControls();
    resize(DesignSize);
    FormCreate();
    // Set up only after the controls exist, because its stored properties capture the file boxes.
    CreateFormStorage(*store);
    fsMain_->RestoreFormPlacement();
}

TfmMain::~TfmMain() = default;

void TfmMain::CreateActions() {
    aiGO_ = new QAction(QStringLiteral("GO"), this);
    aiGO_->setObjectName(QStringLiteral("aiGO"));
    aiDebug_ = new QAction(QStringLiteral("Debug"), this);
    aiDebug_->setObjectName(QStringLiteral("aiDebug"));
    aiPreviewData_ = new QAction(QStringLiteral("Preview CSV"), this);
    aiPreviewData_->setObjectName(QStringLiteral("aiPreviewData"));
    connect(aiGO_, &QAction::triggered, this, &TfmMain::aiGOExecute);
    connect(aiDebug_, &QAction::triggered, this, &TfmMain::aiDebugExecute);
    connect(aiPreviewData_, &QAction::triggered, this, &TfmMain::aiPreviewDataExecute);
}

void TfmMain::CreateControls() {
    XLS_File_ = new TFileNameBox(QStringLiteral("XLS_File"), WorkbookFilter, this);
    CSV_File_ = new TFileNameBox(QStringLiteral("CSV_File"), CsvFilter, this);
    KVPS_File_ = new TFileNameBox(QStringLiteral("KVPS_File"), ScriptFilter, this);
    cbNoHeaderRow_ = new QCheckBox(QStringLiteral("No Header Row"), this);
    cbNoHeaderRow_->setObjectName(QStringLiteral("cbNoHeaderRow"));
    cbDelimiter_ = new QComboBox(this);
    cbDelimiter_->setObjectName(QStringLiteral("cbDelimiter"));
    cbDelimiter_->setEditable(true);
    // Typed text is used as it stands but is never added to the list.
    cbDelimiter_->setInsertPolicy(QComboBox::NoInsert);
    // The entry "\t" is turned into TAB by the delimiter rule.
    cbDelimiter_->addItems({QStringLiteral(";"), QStringLiteral(","), QStringLiteral("\\t")});
    Parameters_ = new QPlainTextEdit(this);
    Parameters_->setObjectName(QStringLiteral("Parameters"));
    Parameters_->setFrameShape(QFrame::NoFrame);
    // Tab moves focus instead of being typed into the parameter lines.
    Parameters_->setTabChangesFocus(true);
    btGO_ = CreateActionButton(aiGO_, QStringLiteral("btGO"), this);
    // With no push button focused, keyPressEvent triggers GO when Enter is pressed.
    btGO_->setDefault(true);
    btDebug_ = CreateActionButton(aiDebug_, QStringLiteral("btDebug"), this);
    btPreviewData_ = CreateActionButton(aiPreviewData_, QStringLiteral("btPreviewData"), this);

    lycMain_ = new QGridLayout(this);
    lycMain_->setObjectName(QStringLiteral("lycMain"));
    lycMain_->addWidget(CreateCaption(QStringLiteral("XLS File"), XLS_File_, this), 0, 0);
    // Column 1 stretches. The workbook, script and parameter rows span columns 1 to 4, while the
    // CSV row shares them with the header check box and the delimiter.
    lycMain_->addWidget(XLS_File_, 0, 1, 1, 4);
    lycMain_->addWidget(CreateCaption(QStringLiteral("CSV File"), CSV_File_, this), 1, 0);
    lycMain_->addWidget(CSV_File_, 1, 1);
    lycMain_->addWidget(cbNoHeaderRow_, 1, 2);
    lycMain_->addWidget(CreateCaption(QStringLiteral("Delimiter"), cbDelimiter_, this), 1, 3);
    lycMain_->addWidget(cbDelimiter_, 1, 4);
    lycMain_->addWidget(CreateCaption(QStringLiteral("KVPS File"), KVPS_File_, this), 2, 0);
    lycMain_->addWidget(KVPS_File_, 2, 1, 1, 4);
    lycMain_->addWidget(CreateCaption(QStringLiteral("Parameters"), Parameters_, this), 3, 0, Qt::AlignTop);
    lycMain_->addWidget(Parameters_, 3, 1, 1, 4);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(btGO_);
    buttons->addWidget(btDebug_);
    buttons->addWidget(btPreviewData_);
    lycMain_->addLayout(buttons, 4, 0, 1, 5, Qt::AlignBottom);
    lycMain_->setColumnStretch(1, 1);
    // The parameter row takes any spare height, and the button row stays pinned to the bottom.
    lycMain_->setRowStretch(3, 1);
}

void TfmMain::FormCreate() {
    setWindowTitle(QStringLiteral("Tavrin 1.4.1"));
    SelectListSeparator();
}

void TfmMain::SelectListSeparator() {
    // The format settings' list separator becomes a one-character text. It is added to the choices
    // only when it is missing (";" or "," already exist) and is then selected.
    const QString separator(QChar(rtl::FormatSettings.ListSeparator));
    if (cbDelimiter_->findText(separator, Qt::MatchExactly) < 0) cbDelimiter_->addItem(separator);
    cbDelimiter_->setCurrentText(separator);
}

void TfmMain::CreateFormStorage(TSettingsStore& store) {
    // Values are stored below the prefix "Form2\", and each box's property is its object name plus
    // ".Text", e.g. "CSV_File.Text".
    fsMain_ = std::make_unique<TFormStorage>(store, *this, "Form2\\");
    for (TFileNameBox* box : {CSV_File_, XLS_File_, KVPS_File_}) {
        fsMain_->AddStoredProperty(
            box->objectName().toStdString() + ".Text", [box] { return box->Text(); },
            [box](const QString& text) { box->SetText(text); });
    }
}

void TfmMain::RunJob(TJobKind kind) {
    // The inputs are copied before the job is made, so the job sees the values from the moment of
    // the click.
    const QString scriptFile = KVPS_File_->Text();
    const bool noHeaderRow = cbNoHeaderRow_->isChecked();
    const QString delimiter = cbDelimiter_->currentText();
    const QString csvFile = CSV_File_->Text();
    const QString workbookFile = XLS_File_->Text();
    RunReportingErrors(this, [&] {
        // jobFactory_ is CreateStandardJob unless SetJobFactory replaced it.
        std::unique_ptr<TtavTavrin> job = jobFactory_(kind);
        job->SetXLS_File(ToUnicodeString(workbookFile));
        job->SetCSV_File(ToUnicodeString(csvFile));
        job->SetKVPS_File(ToUnicodeString(scriptFile));
        job->SetCSVHasHeader(!noHeaderRow);
        // The raw delimiter text goes to the job's own rule, which raises for an invalid
        // delimiter; that error is handled by RunReportingErrors.
        job->SetCSVFieldDelimiterAsString(ToUnicodeString(delimiter));
        rtl::TStringList parameters;
        // The parameter text is split into lines by the string list's SetText.
        parameters.SetText(ToUnicodeString(Parameters_->toPlainText()));
        job->SetParameters(parameters);
        // The IDE is a modal window of its own: only the unattended run shows the busy cursor.
        BusyScope busy(*this, kind == TJobKind::Run);
        job->Execute();
    });
}

void TfmMain::aiGOExecute() { RunJob(TJobKind::Run); }

void TfmMain::aiDebugExecute() { RunJob(TJobKind::Debug); }

void TfmMain::aiPreviewDataExecute() {
    const QString delimiter = cbDelimiter_->currentText();
    const bool noHeaderRow = cbNoHeaderRow_->isChecked();
    const QString csvFile = CSV_File_->Text();
    RunReportingErrors(this, [&] {
        // No busy cursor, because the preview is a modal window the user works in.
        BusyScope busy(*this, false);
        ShowCsvPreview(this, delimiter, noHeaderRow, csvFile);
    });
}

void TfmMain::closeEvent(QCloseEvent* event) {
    // A running script holds the window's inputs and the workbook: the window stays open.
    if (busy_) {
        // Ignoring the event keeps the window open; the placement is not saved either.
        event->ignore();
        return;
    }
    // A failure to save the placement is reported, but the window still closes.
    RunReportingErrors(this, [this] { fsMain_->SaveFormPlacement(); });
    event->accept();
}

void TfmMain::keyPressEvent(QKeyEvent* event) {
    // Enter that no control used presses the focused button, otherwise the default button GO.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            // A disabled focused button swallows the key without triggering anything.
            if (button->isEnabled()) button->click();
        } else if (aiGO_->isEnabled()) {
            aiGO_->trigger();
        }
        // Enter is always consumed here, even when nothing was pressed, so it never reaches the
        // parent widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tav
