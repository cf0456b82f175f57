// tavrin-run: the headless run. Compiles a script with the built-in declarations and the host
// function OutputDebugString, runs it, and on failure prints the compile or runtime report.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/compiler/compiler.h"
#include "engine/runtime/binder.h"
#include "engine/runtime/debug_exec.h"
#include "engine/runtime/errors.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "tools/script_file.h"

namespace {

constexpr const char* kUsage =
    "usage: tavrin-run [--show-output] [--compile-only] [--image FILE] [--debug-data FILE] SCRIPT.kvps\n"
    "Compiles and runs SCRIPT (read as a text file: byte-order mark honoured, otherwise the\n"
    "system code page).\n"
    "  --show-output      print every text the script passes to OutputDebugString as a line\n"
    "  --compile-only     compile and report, do not run\n"
    "  --image FILE       also write the compiled image to FILE\n"
    "  --debug-data FILE  also write the compiled debug data to FILE\n"
    "A failure prints the report: \"Compile error(s):\" and one line per compiler message, or\n"
    "\"Runtime error\", the error with its line, column and bytecode position, and \"::\" with\n"
    "the failing source line.\n"
    "Exit status: 0 success, 1 compile or runtime failure, 2 wrong usage or unreadable file.\n";

struct Options {
    bool showOutput = false;
    bool compileOnly = false;
    std::string imagePath;
    std::string debugDataPath;
    std::string scriptPath;
};

// Parses the command line; false on wrong usage. Sets `help` for --help.
bool ParseOptions(int argc, char** argv, Options& options, bool& help) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") {
            help = true;
            return true;
        }
        if (arg == "--show-output") {
            options.showOutput = true;
        } else if (arg == "--compile-only") {
            options.compileOnly = true;
        } else if (arg == "--image" && i + 1 < argc) {
            options.imagePath = argv[++i];
        } else if (arg == "--debug-data" && i + 1 < argc) {
            options.debugDataPath = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && options.scriptPath.empty()) {
            options.scriptPath = arg;
        } else {
            return false;
        }
    }
    return !options.scriptPath.empty();
}

void PrintReport(const std::vector<std::string>& lines) {
    for (const auto& line : lines) std::fprintf(stderr, "%s\n", line.c_str());
}

std::vector<std::string> CompileReport(const ps::TPSPascalCompiler& compiler) {
    std::vector<std::string> lines{"Compile error(s):"};
    for (std::size_t i = 0; i < compiler.MsgCount(); ++i) lines.push_back(compiler.Msg(i)->MessageToString().str());
    return lines;
}

std::vector<std::string> RuntimeReport(const ps::TPSDebugExec& exec, const std::vector<rtl::UnicodeString>& script) {
    std::uint32_t pos = 0, row = 0, col = 0;
    rtl::AnsiString fileName;
    if (!exec.TranslatePositionEx(exec.ExceptionProcNo(), exec.ExceptionPos(), pos, row, col, fileName)) {
        row = 0;
        col = 0;
    }
    rtl::AnsiString text = ps::ErrorText(exec.ExceptionCode(), exec.ExceptionString().view());
    std::string where = text.str() + " at line " + std::to_string(row) + ", column " + std::to_string(col) +
                        ", bytecode(" + std::to_string(exec.ExceptionProcNo()) + ":" +
                        std::to_string(exec.ExceptionPos()) + ")";
    // Without a translatable position there is no source line to show.
    std::string source = row >= 1 && row <= script.size() ? rtl::Utf16ToUtf8(script[row - 1].view()) : "";
    return {"Runtime error", where, "::" + source};
}

// OutputDebugString(s: string): prints the text as one line when output is shown.
bool g_showOutput = false;

void OutputDebugStringLine(const rtl::UnicodeString& text) {
    if (!g_showOutput) return;
    std::string line = rtl::Utf16ToUtf8(text.view());
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    bool help = false;
    if (!ParseOptions(argc, argv, options, help)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    g_showOutput = options.showOutput;

    tav::ScriptSource script;
    try {
        script = tav::ReadScript(options.scriptPath);
    } catch (const rtl::Exception& e) {
        std::fprintf(stderr, "tavrin-run: %s\n", e.what());
        return 2;
    }

    ps::TPSPascalCompiler compiler;
    compiler.OnUses = [](ps::TPSPascalCompiler& c, const rtl::AnsiString& unit) {
        if (unit == "SYSTEM") {
            c.AddDelphiFunction("procedure OutputDebugString(s: string)");
            return true;
        }
        c.MakeError("", ps::ecUnknownIdentifier, "");
        return false;
    };
    if (!compiler.Compile(script.text)) {
        PrintReport(CompileReport(compiler));
        return 1;
    }
    rtl::AnsiString image, debugData;
    compiler.GetOutput(image);
    compiler.GetDebugOutput(debugData);
    if ((!options.imagePath.empty() && !tav::WriteBytes(options.imagePath, image.view())) ||
        (!options.debugDataPath.empty() && !tav::WriteBytes(options.debugDataPath, debugData.view()))) {
        std::fprintf(stderr, "tavrin-run: cannot write the output file\n");
        return 2;
    }
    if (options.compileOnly) return 0;

    ps::TPSDebugExec exec;
    ps::RegisterDelphiFunction(exec, "OUTPUTDEBUGSTRING", &OutputDebugStringLine, ps::cdRegister);
    if (!exec.LoadData(image.view())) {
        // A script that the runtime cannot bind fails to load: the compile report then lists
        // only the hints and warnings the compiler produced.
        PrintReport(CompileReport(compiler));
        return 1;
    }
    exec.LoadDebugData(debugData.view());
    bool ok = exec.RunScript();
    std::fflush(stdout);
    if (!ok || exec.ExceptionCode() != ps::ErNoError) {
        PrintReport(RuntimeReport(exec, script.lines));
        return 1;
    }
    return 0;
}
