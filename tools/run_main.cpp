// tavrin-run: the headless run. Compiles a script with the built-in declarations and the host
// function OutputDebugString, runs it, and on failure prints the compile or runtime report.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/component/run_script.h"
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

void PrintReport(const std::vector<rtl::AnsiString>& lines) {
    for (const auto& line : lines) std::fprintf(stderr, "%s\n", line.c_str());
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

    ps::TPSScript component;
    for (const rtl::UnicodeString& line : script.lines) component.Script().Add(line);
    component.OnCompile = [](ps::TPSScript* sender) {
        sender->AddFunction(&OutputDebugStringLine, "procedure OutputDebugString(s: string)");
    };
    // A script that the runtime cannot bind fails to load within Compile: the compile report
    // then lists only the hints and warnings the compiler produced.
    const ps::TPSRunResult compiled = ps::CompileAndRun(component, true);
    if (compiled.Outcome != ps::TPSRunOutcome::Succeeded) {
        PrintReport(compiled.Report);
        return 1;
    }
    rtl::AnsiString image, debugData;
    component.Comp().GetOutput(image);
    component.Comp().GetDebugOutput(debugData);
    if ((!options.imagePath.empty() && !tav::WriteBytes(options.imagePath, image.view())) ||
        (!options.debugDataPath.empty() && !tav::WriteBytes(options.debugDataPath, debugData.view()))) {
        std::fprintf(stderr, "tavrin-run: cannot write the output file\n");
        return 2;
    }
    if (options.compileOnly) return 0;
    const bool ran = component.Execute();
    std::fflush(stdout);
    if (!ran) {
        PrintReport(ps::RuntimeReport(component));
        return 1;
    }
    return 0;
}
