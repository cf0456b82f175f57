// The IDE's script host: a TtavDebugScript (debugger component, the tool's plug-ins and
// variables) that reports to its window. When a run starts it lets the window update itself
// (caption, global watches), and it passes every OutputDebugString text to the window.
#pragma once

#include <functional>

#include "engine/component/script_debugger.h"
#include "host/script_host.h"

namespace tav::ide {

class TtavIdeDebugScript : public TtavDebugScript {
public:
    TtavIdeDebugScript() = default;

    // The debugger component the host created.
    ps::TPSScriptDebugger& DebuggerScript() { return static_cast<ps::TPSScriptDebugger&>(Script()); }

    // Set by the window right after creating the host.
    std::function<void()> OnRunStarting;
    std::function<void(const rtl::UnicodeString& text)> OnOutput;

protected:
    void UpdateBeforeRun() override {
        if (OnRunStarting) OnRunStarting();
    }
    void DoOutputDebugString(const rtl::UnicodeString& text) override {
        if (OnOutput) OnOutput(text);
    }
};

}  // namespace tav::ide
