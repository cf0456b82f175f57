// The debug data the compiler writes beside the bytecode, as the debugging executor keeps it:
// per procedure its parameter and local variable names and a table of source positions, plus
// the names of all procedures and global variables. This file holds the tables, the reader of
// the byte string and the position lookups; the executor in debug_exec.h owns the tables.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/common/ps_list.h"
#include "platform/ansi_string.h"

namespace ps {

class TPSProcRec;

// One source point: where the code at a bytecode offset of a procedure came from.
struct TPositionData {
    rtl::AnsiString FileName;  // empty unless a line-translation hook supplied one
    std::uint32_t Position = 0;  // bytecode offset within the procedure
    std::uint32_t Row = 0;
    std::uint32_t Col = 0;
    std::uint32_t SourcePosition = 0;  // offset in the script text
};

// Everything known about one procedure: its names and its position table, in the order read
// (which is ascending bytecode offset, as the compiler writes it).
struct TPSProcDebugInfo {
    explicit TPSProcDebugInfo(TPSProcRec* proc) : Proc(proc) {}

    TPSProcRec* Proc;  // the executor's procedure record this belongs to
    TPSStringList ParamNames;  // "Result" first for a function
    TPSStringList VarNames;
    std::vector<TPositionData> Positions;
};

using TPSProcDebugInfoList = std::vector<std::unique_ptr<TPSProcDebugInfo>>;

// The first record of the procedure, or nullptr.
TPSProcDebugInfo* FindProcDebugInfo(const TPSProcDebugInfoList& list, const TPSProcRec* proc) noexcept;

// ---------------------------------------------------------------------------------------------
// Reading the byte string

// Where the reader puts what it reads, and how it maps procedure numbers to records.
struct DebugDataTarget {
    TPSStringList& ProcNames;
    TPSStringList& GlobalVarNames;
    TPSProcDebugInfoList& Procs;
    // The procedure record with this number, or nullptr when there is none.
    std::function<TPSProcRec*(std::uint32_t)> ProcByNumber;
};

enum class DebugDataOutcome {
    Complete,     // every record was read
    Truncated,    // the string ended inside a record; the records before it were kept
    Stopped,      // procedure number -1 or an unknown procedure; what was read was kept
    UnknownKind,  // a kind byte outside 0..4: the caller drops everything
};

// Reads the records into the target, appending names and positions as they are read.
DebugDataOutcome ReadDebugData(std::string_view data, DebugDataTarget& target);

// ---------------------------------------------------------------------------------------------
// Position lookups

// The first entry whose bytecode offset equals the offset, or nullptr.
const TPositionData* FindExactPosition(const std::vector<TPositionData>& table, std::uint32_t offset) noexcept;

// The source point of a bytecode offset: the exact entry when there is one, else the last
// entry before it; before the first entry, an empty point (all zero, no file name).
TPositionData SourcePointAt(const std::vector<TPositionData>& table, std::uint32_t offset);

}  // namespace ps
