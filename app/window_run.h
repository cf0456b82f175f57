// The unattended run as the main window starts it: a TtavTavrin whose script host lets the
// window system's pending events through while the script runs. The run stays on the window's
// thread (the engine is single-threaded); from the script's line handler the window is
// repainted and can be moved, at most every few milliseconds so that tight loops stay fast.
#pragma once

#include "host/run_job.h"

namespace tav {

class TtavWindowRun : public TtavTavrin {
protected:
    std::unique_ptr<TtavScript> CreateHost() const override;
};

}  // namespace tav
