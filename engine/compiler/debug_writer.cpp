// The debug data written beside the code: per procedure its parameter and local names, a
// position record before each statement's code, and at the end the procedure and global
// variable name tables. Integers are uint32 little-endian; a name list is each name followed by
// byte 1, closed by byte 0.
#include <iterator>

#include "engine/common/byte_io.h"
#include "engine/common/debug_format.h"
#include "engine/compiler/compiler.h"

namespace ps {

namespace {

using namespace debug_format;

void WriteName(ByteWriter& out, std::string_view name) {
    out.writeBytes(name);
    out.writeU8(kNameEnd);
}

// The name under which a procedure is listed: empty for the main program, the declared
// spelling of a script procedure, the registered spelling of a host procedure.
AnsiString DebugProcedureName(const TPSProcedure& proc) {
    if (auto* internal = AsInternal(&proc)) {
        return internal->Name == MainProcName ? AnsiString() : internal->OriginalName;
    }
    const TPSRegProc* registration = static_cast<const TPSExternalProcedure&>(proc).RegProc;
    return registration ? registration->OrgName : AnsiString();
}

}  // namespace

void TPSPascalCompiler::WriteDebugProcedureNames(const TPSInternalProcedure& proc, std::uint32_t procNo) {
    ByteWriter out;
    out.writeU8(kParameterNames);
    out.writeU32(procNo);
    if (proc.Decl.Result) WriteName(out, "Result");
    for (const TPSParameterDecl& param : proc.Decl.Params) WriteName(out, param.OrgName.view());
    out.writeU8(kListEnd);
    out.writeU8(kLocalVariableNames);
    out.writeU32(procNo);
    for (const auto& local : proc.ProcVars) {
        if (!local->Name.empty()) WriteName(out, local->OrgName.view());
    }
    out.writeU8(kListEnd);
    AppendDebugData(out.bytes());
}

void TPSPascalCompiler::WriteDebugPosition(std::uint32_t procNo, const TPSInternalProcedure& proc) {
    std::uint32_t position = FParser.CurrTokenPos();
    std::uint32_t row = FParser.Row();
    std::uint32_t col = FParser.Col();
    if (OnWriteLine && !OnWriteLine(*this, position)) return;
    AnsiString fileName;
    if (OnTranslateLineInfo) OnTranslateLineInfo(*this, position, row, col, fileName);
    // There is a record for every statement, so it is put together on the stack rather than in
    // a ByteWriter, whose buffer would come from the heap each time.
    const std::uint32_t numbers[] = {procNo, static_cast<std::uint32_t>(proc.Data.size()), position, row, col};
    char tail[1 + 4 * std::size(numbers)];
    tail[0] = static_cast<char>(kNameEnd);
    for (std::size_t i = 0; i < std::size(numbers); ++i) StoreU32(tail + 1 + 4 * i, numbers[i]);
    const char kind = static_cast<char>(kPosition);
    AppendDebugData(std::string_view(&kind, 1));
    AppendDebugData(fileName.view());
    AppendDebugData(std::string_view(tail, sizeof tail));
}

void TPSPascalCompiler::WriteDebugNameTables() {
    ByteWriter out;
    out.writeU8(kProcedureNames);
    for (const auto& proc : FProcs) WriteName(out, DebugProcedureName(*proc).view());
    out.writeU8(kListEnd);
    out.writeU8(kGlobalVariableNames);
    for (const auto& var : FVars) WriteName(out, var->OrgName.view());
    out.writeU8(kListEnd);
    AppendDebugData(out.bytes());
    FlushDebugData();
}

void TPSPascalCompiler::AppendDebugData(std::string_view bytes) {
    constexpr std::size_t kFlushSize = 8192;
    FDebugPending.append(bytes);
    if (FDebugPending.size() >= kFlushSize) FlushDebugData();
}

void TPSPascalCompiler::FlushDebugData() {
    FDebugOutput += std::string_view(FDebugPending);
    FDebugPending.clear();
}

}  // namespace ps
