// One call that compiles and runs a script with a script component, and the report texts of a
// failure, shared by the headless runner, the script host and the tests:
//   compile failure: "Compile error(s):", then one line per compiler message
//                    ("[Error] (3:5): ...", hints and warnings included, in their order);
//   runtime failure: "Runtime error", then "<error text> at line R, column C, bytecode(P:O)",
//                    then "::" followed by the script's line R (nothing after "::" when the
//                    position has no line).
#pragma once

#include <vector>

#include "engine/component/script.h"
#include "platform/ansi_string.h"

namespace ps {

enum class TPSRunOutcome { Succeeded, CompileFailed, RunFailed };

struct TPSRunResult {
    TPSRunOutcome Outcome = TPSRunOutcome::Succeeded;
    std::vector<rtl::AnsiString> Report;  // empty on success
};

// Compiles the component's script and, unless compileOnly, runs it.
TPSRunResult CompileAndRun(TPSScript& script, bool compileOnly = false);

std::vector<rtl::AnsiString> CompileReport(TPSScript& script);
std::vector<rtl::AnsiString> RuntimeReport(TPSScript& script);
// The lines as one text, every line followed by CR LF.
rtl::AnsiString ReportText(const std::vector<rtl::AnsiString>& lines);

}  // namespace ps
