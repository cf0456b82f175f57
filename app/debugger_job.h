// TtavDebugger: the run job of the Debug button. It opens the same workbook and CSV table as
// an unattended run, but instead of running the script it hands the script and both objects
// to the script IDE, and frees the table and the workbook (which saves and closes it) when the
// IDE is done. The job's parameter lines do not reach the IDE.
#pragma once

#include "host/run_job.h"

namespace tav {

class TtavData;
class TtavDocument;

class TtavDebugger : public TtavTavrin {
protected:
    void DoExecute() override;
    // Shows the script in the IDE with the workbook and the table bound to its host (either
    // may be nullptr) and returns when the IDE closes.
    virtual void EditScriptInIDE(TtavDocument* document, TtavData* data);
};

}  // namespace tav
