// tavrin-run: the headless GO. Runs a script against a workbook, a CSV table and parameter
// lines exactly as the main window's GO does (the run job), and prints the job's error text on
// failure.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/component/run_script.h"
#include "host/run_job.h"
#include "host/script_host.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/fallback_codepage.h"
#include "platform/memory_budget.h"
#include "platform/text_file.h"
#include "tools/run_limits.h"
#include "tools/script_file.h"

namespace {

constexpr const char* kUsage =
    "usage: tavrin-run [--workbook FILE] [--csv FILE] [--no-header] [--delimiter TEXT]\n"
    "                  [--param LINE]... [--params-file FILE] [--show-output] [--compile-only]\n"
    "                  [--max-memory SIZE]\n"
    "                  [--image FILE] [--debug-data FILE] [--codepage N] SCRIPT\n"
    "Runs SCRIPT (a text file: byte-order mark honoured, otherwise the system code page) the way\n"
    "the main window's GO does: the workbook is opened, the CSV file loaded, and the script sees\n"
    "them as DOCUMENT and DATA and the parameter lines as PARAMETERS. The workbook is saved and\n"
    "closed when the run ends, also after a runtime error.\n"
    "  --workbook FILE     the workbook (.xlsx, .xlsm) to open and save\n"
    "  --csv FILE          the CSV file to load as DATA\n"
    "  --no-header         the CSV file's first line is data, not column names\n"
    "  --delimiter TEXT    the CSV field delimiter: one character, or \\t for TAB\n"
    "                      (default: the locale's list separator)\n"
    "  --param LINE        a parameter line (may repeat)\n"
    "  --params-file FILE  parameter lines from a text file (after any --param lines)\n"
    "  --show-output       print every text the script passes to OutputDebugString as a line\n"
    "  --compile-only      compile and report, do not open anything or run\n"
    "  --image FILE        also write the compiled image to FILE\n"
    "  --debug-data FILE   also write the compiled debug data to FILE\n"
    "  --max-memory SIZE   the most the script's values (strings, arrays, Variants, objects) may\n"
    "                      hold, in bytes or with the suffix K, M or G; more is the runtime error\n"
    "                      \"Out Of Memory\" (default: a quarter of physical memory, at most 2G)\n"
    "  --codepage N        the Windows code page (1250, 1251, 932, ...) of text files without a\n"
    "                      byte-order mark that are not valid in the system code page, such as\n"
    "                      scripts and CSV files written on Windows (default: the code page that\n"
    "                      TAVRIN_CODEPAGE names, else the one of the language of LC_ALL,\n"
    "                      LC_CTYPE or LANG)\n"
    "A failure prints the error on standard error: the compile report (\"Compile error(s):\" and\n"
    "one line per compiler message), the runtime report (\"Runtime error\", the error with its\n"
    "line, column and bytecode position, and \"::\" with the failing source line), or the\n"
    "workbook's or CSV table's error. SIGINT or SIGTERM stops the script at its next instruction\n"
    "as the runtime error \"Script stopped\" (the workbook is saved as after any runtime error);\n"
    "a second signal ends the program at once.\n"
    "Exit status: 0 success, 1 failure of the run, 2 wrong usage, an unknown code page or an\n"
    "unreadable script.\n";

// Filled by ParseOptions; an empty string means the option was not given.
struct Options {
    std::string workbook;
    std::string csv;
    bool noHeader = false;
    // Kept apart from delimiter so that an explicitly given empty delimiter still reaches the job;
    // without the option the job's own default is used.
    bool hasDelimiter = false;
    std::string delimiter;
    std::vector<std::string> params;
    std::string paramsFile;
    bool showOutput = false;
    bool compileOnly = false;
    std::string imagePath;
    std::string debugDataPath;
    std::size_t maxMemory = 0;  // 0: the default ceiling
    std::string codePage;
    std::string scriptPath;
};

// Parses the command line; false on wrong usage. Sets `help` for --help.
bool ParseOptions(int argc, char** argv, Options& options, bool& help) {
    // --help returns at once, but an argument rejected before it makes the parse fail first. A
    // value option given as the last argument fails hasValue and falls to the final else.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help") {
            help = true;
            return true;
        }
        if (arg == "--show-output") {
            options.showOutput = true;
        } else if (arg == "--compile-only") {
            options.compileOnly = true;
        } else if (arg == "--no-header") {
            options.noHeader = true;
        } else if (arg == "--image" && hasValue) {
            options.imagePath = argv[++i];
        } else if (arg == "--max-memory" && hasValue) {
            // An invalid size, zero or one that does not fit makes the whole command line wrong
            // usage.
            if (!tav::ParseMemorySize(argv[++i], options.maxMemory)) return false;
        } else if (arg == "--debug-data" && hasValue) {
            options.debugDataPath = argv[++i];
        } else if (arg == "--codepage" && hasValue) {
            options.codePage = argv[++i];
        } else if (arg == "--workbook" && hasValue) {
            options.workbook = argv[++i];
        } else if (arg == "--csv" && hasValue) {
            options.csv = argv[++i];
        } else if (arg == "--delimiter" && hasValue) {
            options.hasDelimiter = true;
            options.delimiter = argv[++i];
        } else if (arg == "--param" && hasValue) {
            options.params.push_back(argv[++i]);
        } else if (arg == "--params-file" && hasValue) {
            options.paramsFile = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && options.scriptPath.empty()) {
            options.scriptPath = arg;
        } else {
            return false;
        }
    }
    // Without a script the command line is wrong usage; --help is the only case that succeeds
    // without one.
    return !options.scriptPath.empty();
}

// Chooses the code page of text files that are not valid in the system code page: --codepage,
// else TAVRIN_CODEPAGE, else the user's language. False after printing why it cannot.
bool ChooseFallbackCodePage(const Options& options) {
    // SetFallbackCodePage is called only for --codepage. FallbackCodePage is called in every case,
    // so a bad TAVRIN_CODEPAGE is also reported here, just without the "--codepage: " prefix.
    const bool fromOption = !options.codePage.empty();
    try {
        if (fromOption) rtl::SetFallbackCodePage(rtl::CodePageOfNumber(options.codePage));
        rtl::FallbackCodePage();  // reads TAVRIN_CODEPAGE when there is no option
        return true;
    } catch (const rtl::Exception& e) {
        std::fprintf(stderr, "tavrin-run: %s%s\n", fromOption ? "--codepage: " : "", e.what());
        return false;
    }
}

// Prints an error text (lines ending in CR LF) as lines on standard error.
void PrintError(const rtl::AnsiString& text) {
    // Drops a CR only when an LF follows it, so "a\r\nb" becomes "a\nb\n"; a lone CR is kept. A
    // final newline is added when it is missing.
    std::string out = text.str();
    std::string lines;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
        lines += out[i];
    }
    if (!lines.empty() && lines.back() != '\n') lines += '\n';
    std::fputs(lines.c_str(), stderr);
}

// The script host of this run: OutputDebugString texts become lines when asked for.
class RunnerHost : public tav::TtavScript {
public:
    // The base is built with DeferInitialize, and Initialize runs in the body, after show_ has
    // been set.
    explicit RunnerHost(bool show) : tav::TtavScript(DeferInitialize{}), show_(show) { Initialize(); }

protected:
    // Each text becomes one UTF-8 line on stdout when show_ is set; otherwise it is dropped.
    void DoOutputDebugString(const rtl::UnicodeString& text) override {
        if (!show_) return;
        const std::string line = rtl::Utf16ToUtf8(text.view());
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }

private:
    bool show_;
};

class RunnerJob : public tav::TtavTavrin {
public:
    explicit RunnerJob(bool show) : show_(show) {}

protected:
    // Each host the job creates gets the --show-output choice.
    std::unique_ptr<tav::TtavScript> CreateHost() const override { return std::make_unique<RunnerHost>(show_); }

private:
    bool show_;
};

// Compiles the script's text (tav::ReadComponentScriptText) with the tool's host (nothing opened)
// and writes the image and debug data when asked. False after printing the compile report.
bool CompileScript(const Options& options, const rtl::AnsiString& text, int& status) {
    // The compile host never shows output: it only compiles.
    RunnerHost host(false);
    // This script is never run (a run compiles its own), so its executor needs no debug data;
    // the compiler still writes it for --debug-data.
    host.Script().SetUseDebugInfo(false);
    // The text goes to the component whole: nothing here needs it as Script lines.
    if (!host.Script().CompileText(text)) {
        PrintError(ps::ReportText(ps::CompileReport(host.Script())));
        status = 1;
        return false;
    }
    rtl::AnsiString image, debugData;
    host.Script().Comp().GetOutput(image);
    host.Script().Comp().GetDebugOutput(debugData);
    // A failure to write either file gives the same message and status 2.
    if ((!options.imagePath.empty() && !tav::WriteBytes(options.imagePath, image.view())) ||
        (!options.debugDataPath.empty() && !tav::WriteBytes(options.debugDataPath, debugData.view()))) {
        std::fprintf(stderr, "tavrin-run: cannot write the output file\n");
        status = 2;
        return false;
    }
    return true;
}

int RunJob(const Options& options) {
    // Paths not given reach the job as empty strings.
    RunnerJob job(options.showOutput);
    job.SetKVPS_File(rtl::Utf8ToUtf16(options.scriptPath));
    job.SetXLS_File(rtl::Utf8ToUtf16(options.workbook));
    job.SetCSV_File(rtl::Utf8ToUtf16(options.csv));
    job.SetCSVHasHeader(!options.noHeader);
    try {
        // The delimiter text and the parameters file can throw here; that is reported with status
        // 2 before anything runs.
        if (options.hasDelimiter) job.SetCSVFieldDelimiterAsString(rtl::Utf8ToUtf16(options.delimiter));
        rtl::TStringList parameters;
        for (const std::string& line : options.params) parameters.Add(rtl::Utf8ToUtf16(line));
        if (!options.paramsFile.empty()) {
            // Lines from the file come after the --param lines, as the usage text states.
            for (const rtl::UnicodeString& line : rtl::ReadTextFile(options.paramsFile).lines) parameters.Add(line);
        }
        job.SetParameters(parameters);
    } catch (const rtl::Exception& e) {
        std::fprintf(stderr, "tavrin-run: %s\n", e.what());
        return 2;
    }
    try {
        job.Execute();
    } catch (const rtl::Exception& e) {
        // stdout is flushed first, so lines the script wrote come out before the error text.
        std::fflush(stdout);
        PrintError(e.Message());
        return 1;
    }
    std::fflush(stdout);
    return 0;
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
    // The memory ceiling and the stop signals are set before the script is read or compiled, so
    // they also hold during the compile.
    if (options.maxMemory != 0) rtl::SetMemoryCeiling(options.maxMemory);
    tav::InstallStopSignals();
    // Must come before the script is read, because a script without a byte-order mark may need the
    // fallback code page to be decoded.
    if (!ChooseFallbackCodePage(options)) return 2;
    rtl::AnsiString scriptText;
    try {
        scriptText = tav::ReadComponentScriptText(options.scriptPath);
    } catch (const rtl::Exception& e) {
        std::fprintf(stderr, "tavrin-run: %s\n", e.what());
        return 2;
    }
    // Compiles here only for --compile-only or when an output file was asked for; after writing
    // the files, the run still goes ahead unless --compile-only was given.
    if (options.compileOnly || !options.imagePath.empty() || !options.debugDataPath.empty()) {
        int status = 0;
        if (!CompileScript(options, scriptText, status)) return status;
        if (options.compileOnly) return 0;
    }
    // The text is released, since the job reads and compiles the script from scriptPath itself.
    scriptText = {};  // the run job reads the script itself
    return RunJob(options);
}
