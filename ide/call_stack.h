// The call stack of a paused script: the current procedure with its source point, then each
// caller with the point of its call, read from the executor's frame chain (every frame base
// holds the return address: the calling procedure, the position to return to and the caller's
// frame base) and translated to rows through the debug data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ps {
class TPSDebugExec;
}

namespace tav::ide {

struct CallStackFrame {
    std::string procedure;  // as declared; "(main)" for the main program
    std::uint32_t row = 0;  // 0 when no source point is known
    std::uint32_t col = 0;
};

// Innermost frame first; empty when no script procedure is running.
std::vector<CallStackFrame> ReadCallStack(ps::TPSDebugExec& exec);

}  // namespace tav::ide
