// The IDE path of a run job. The workbook and the table are held by owners, so whatever the
// IDE step raises, the table and then the workbook are released in that order.
#include "app/debugger_job.h"

#include <QApplication>

#include "csv/tav_data.h"
#include "ide/debug_job.h"
#include "workbook/tav_document.h"

namespace tav {

void TtavDebugger::DoExecute() {
    CheckScriptPath();
    std::unique_ptr<TtavDocument> document;
    if (!XLS_File().empty()) document = std::make_unique<TtavDocument>(XLS_File());
    std::unique_ptr<TtavData> data;
    if (!CSV_File().empty()) data = std::make_unique<TtavData>(CSV_File(), CSVHasHeader(), CSVFieldDelimiter());
    EditScriptInIDE(document.get(), data.get());
    // Closed here on success so that an error while saving the workbook reaches the caller.
    data.reset();
    if (document) document->Close();
}

void TtavDebugger::EditScriptInIDE(TtavDocument* document, TtavData* data) {
    ide::EditScriptInIde(KVPS_File(), document, data, QApplication::activeWindow());
}

}  // namespace tav
