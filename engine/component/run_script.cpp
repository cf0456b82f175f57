// Compile-and-run with its report texts.
#include "engine/component/run_script.h"

#include <string>

#include "platform/codepage.h"

namespace ps {

std::vector<rtl::AnsiString> CompileReport(TPSScript& script) {
    std::vector<rtl::AnsiString> lines{"Compile error(s):"};
    // One line per compiler message, from index 0 up, in the compiler's order.
    for (std::uint32_t i = 0; i < script.CompilerMessageCount(); ++i) lines.push_back(script.CompilerErrorToStr(i));
    return lines;
}

std::vector<rtl::AnsiString> RuntimeReport(TPSScript& script) {
    const std::uint32_t row = script.ExecErrorRow();
    const std::string where = script.ExecErrorToString().str() + " at line " + std::to_string(row) + ", column " +
                              std::to_string(script.ExecErrorCol()) + ", bytecode(" +
                              std::to_string(script.ExecErrorProcNo()) + ":" +
                              std::to_string(script.ExecErrorByteCodePosition()) + ")";
    rtl::AnsiString source;
    const rtl::TStringList& lines = script.Script();
    // Rows count from 1. A row of 0 or past the script's end leaves the source empty, so the third
    // line is just "::".
    if (row >= 1 && row <= static_cast<std::uint32_t>(lines.Count())) {
        // The source line is turned from UTF-16 into the ANSI code page.
        source = rtl::UnicodeToAnsi(lines.Get(static_cast<int>(row - 1)).view());
    }
    return {"Runtime error", rtl::AnsiString(where), "::" + source};
}

rtl::AnsiString ReportText(const std::vector<rtl::AnsiString>& lines) {
    std::string text;
    for (const rtl::AnsiString& line : lines) text += line.str() + "\r\n";
    return rtl::AnsiString(text);
}

TPSRunResult CompileAndRun(TPSScript& script, bool compileOnly) {
    if (!script.Compile()) return {TPSRunOutcome::CompileFailed, CompileReport(script)};
    // A compile-only success gives the default result: Succeeded, with an empty report.
    if (compileOnly) return {};
    // Runs only after a successful compile; a run failure reports the position of the error.
    if (!script.Execute()) return {TPSRunOutcome::RunFailed, RuntimeReport(script)};
    return {};
}

}  // namespace ps
