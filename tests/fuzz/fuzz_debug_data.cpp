// Feeds arbitrary bytes as debug data to the debugging executor, beside a fixed image compiled
// from a small script with procedures, parameters, locals and globals. Damaged data is never an
// error (reading keeps what it read, or drops everything); whatever was kept must serve every
// lookup the debugger makes: source points of any offset, the names of the current procedure's
// variables and their cells, and a run that reports each source point it reaches.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/compiler/compiler.h"
#include "engine/runtime/debug/debug_exec.h"

namespace {

constexpr const char* kScript =
    "program p;\n"
    "var g: Integer; s: string; a: array of Integer;\n"
    "function Twice(x: Integer; const t: string): Integer;\n"
    "var l: Integer;\n"
    "begin\n"
    "  l := x * 2;\n"
    "  Result := l + Length(t);\n"
    "end;\n"
    "procedure Fill(var v: array of Integer);\n"
    "var i: Integer;\n"
    "begin\n"
    "  for i := 0 to High(v) do v[i] := Twice(i, s);\n"
    "end;\n"
    "begin\n"
    "  s := 'ab';\n"
    "  SetLength(a, 3);\n"
    "  Fill(a);\n"
    "  g := Twice(a[2], s);\n"
    "end.\n";

rtl::AnsiString gImage;

// Every lookup the debugger makes at a source point, on whatever names and positions it kept.
void LookEverywhere(const ps::TPSDebugExec& exec) {
    for (const ps::TPSStringList* names : {exec.CurrentProcVars(), exec.CurrentProcParams()}) {
        if (!names) continue;
        for (std::uint32_t i = 0; i < names->Count(); ++i) (void)exec.FindVisibleVar(names->GetItem(i).view());
    }
    for (std::uint32_t i = 0; i < 8; ++i) {
        (void)exec.GetProcVar(i);
        (void)exec.GetProcParam(i);
        (void)exec.GetGlobalVar(i);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ps::TPSPascalCompiler compiler;
    if (!compiler.Compile(kScript) || !compiler.GetOutput(gImage)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ps::TPSDebugExec exec;
    if (!exec.LoadData(gImage.view())) std::abort();
    exec.LoadDebugData(std::string_view(reinterpret_cast<const char*>(data), size));
    exec.SetInstructionBudget(5000);
    std::uint32_t points = 0;
    exec.SetOnSourceLine([&points](ps::TPSDebugExec* sender, const rtl::AnsiString&, std::uint32_t, std::uint32_t,
                                   std::uint32_t) {
        ++points;
        LookEverywhere(*sender);
    });
    exec.RunScript();
    exec.Stop();
    for (std::uint32_t proc = 0; proc <= exec.GetProcCount(); ++proc) {
        for (const std::uint32_t offset : {0u, 1u, 7u, 100u, 0xFFFFFFFFu}) {
            std::uint32_t pos = 0, row = 0, col = 0;
            rtl::AnsiString file;
            (void)exec.TranslatePositionEx(proc, offset, pos, row, col, file);
            (void)exec.TranslatePosition(proc, offset);
        }
    }
    for (std::uint32_t i = 0; i < exec.ProcNames().Count(); ++i) (void)exec.ProcNames().GetItem(i);
    for (std::uint32_t i = 0; i < exec.GlobalVarNames().Count(); ++i) (void)exec.GlobalVarNames().GetItem(i);
    return 0;
}
