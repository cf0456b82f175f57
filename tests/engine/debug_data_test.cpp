// The debug data written beside the code: at each procedure body's "begin" the parameter names
// (a function's "Result" first) and the local names, a position record before each statement's
// code and at the closing "end" of every body, and at the end the procedure and global variable
// name tables. Checked byte for byte against records built from the script text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/common/byte_io.h"
#include "engine/compiler/compiler.h"
#include "tests/engine/compiler_test_support.h"

namespace {

using namespace ps;
using ps::testing_support::MessageLines;

// Byte offset in the script of a 1-based row and column.
std::uint32_t PositionOf(const std::string& script, std::uint32_t row, std::uint32_t col) {
    std::size_t offset = 0;
    for (std::uint32_t r = 1; r < row; ++r) offset = script.find('\n', offset) + 1;
    return static_cast<std::uint32_t>(offset + col - 1);
}

// Builds the expected records.
class DebugRecords {
public:
    explicit DebugRecords(std::string script) : script_(std::move(script)) {}

    DebugRecords& Names(std::uint8_t kind, const std::vector<std::string>& names) {
        out_.writeU8(kind);
        for (const std::string& name : names) {
            out_.writeBytes(name);
            out_.writeU8(1);
        }
        out_.writeU8(0);
        return *this;
    }
    DebugRecords& ProcNames(std::uint8_t kind, std::uint32_t procNo, const std::vector<std::string>& names) {
        out_.writeU8(kind);
        out_.writeU32(procNo);
        for (const std::string& name : names) {
            out_.writeBytes(name);
            out_.writeU8(1);
        }
        out_.writeU8(0);
        return *this;
    }
    DebugRecords& Position(std::uint32_t procNo, std::uint32_t codeOffset, std::uint32_t row, std::uint32_t col) {
        out_.writeU8(4);
        out_.writeU8(1);  // empty file name
        out_.writeU32(procNo);
        out_.writeU32(codeOffset);
        out_.writeU32(PositionOf(script_, row, col));
        out_.writeU32(row);
        out_.writeU32(col);
        return *this;
    }
    const std::string& Bytes() const { return out_.bytes(); }

private:
    std::string script_;
    ByteWriter out_;
};

std::string DebugOutputOf(TPSPascalCompiler& compiler, const std::string& script) {
    EXPECT_TRUE(compiler.Compile(AnsiString(script))) << ::testing::PrintToString(MessageLines(compiler));
    AnsiString debug;
    EXPECT_TRUE(compiler.GetDebugOutput(debug));
    return debug.str();
}

TEST(DebugDataTest, FunctionProcedureAndMainBlockRecords) {
    const std::string script =
        "var gCount: Integer;\n"
        "function Twice(aValue: Integer): Integer;\n"
        "var tmp: Integer;\n"
        "begin\n"
        "  Result := aValue;\n"
        "end;\n"
        "procedure Show(b: Byte);\n"
        "begin\n"
        "  gCount := Twice(b);\n"
        "end;\n"
        "begin\n"
        "  Show(1);\n"
        "end.";
    TPSPascalCompiler compiler;
    const std::string debug = DebugOutputOf(compiler, script);

    DebugRecords expected(script);
    // Twice (procedure 1): Result first, then its parameter; one local. Its code starts with
    // the local's opPushType (5 bytes); Result := aValue is one opAssign of 11 bytes.
    expected.ProcNames(2, 1, {"Result", "aValue"}).ProcNames(3, 1, {"tmp"});
    expected.Position(1, 5, 5, 3).Position(1, 16, 6, 1);
    // Show (procedure 2): no result, no locals. gCount := Twice(b) is the LongInt argument item
    // (opPushType 5 + opAssign 11), opPushVar gCount (6), opCall (5) and two opPop: 29 bytes.
    expected.ProcNames(2, 2, {"b"}).ProcNames(3, 2, {});
    expected.Position(2, 0, 9, 3).Position(2, 29, 10, 1);
    // The main block has no name records; Show(1) is a Byte item (5), opAssign of the constant
    // (15), opCall (5) and opPop: 26 bytes.
    expected.Position(0, 0, 12, 3).Position(0, 26, 13, 1);
    // The name tables: the main program is the empty name, the others as declared.
    expected.Names(0, {"", "Twice", "Show"}).Names(1, {"gCount"});
    EXPECT_EQ(debug, expected.Bytes());
}

TEST(DebugDataTest, ImportedProceduresAndHostVariablesAreListedAsRegistered) {
    TPSPascalCompiler compiler;
    compiler.OnUses = [](TPSPascalCompiler& self, const AnsiString&) {
        self.AddUsedVariableN("HostValue", "Integer");
        return true;
    };
    const std::string script = "var s: String;\nbegin s := IntToStr(HostValue); end.";
    const std::string debug = DebugOutputOf(compiler, script);
    DebugRecords expected(script);
    // IntToStr(HostValue): the Int64 argument item (5 + 11), opPushVar s (6), opCall (5), two pops.
    expected.Position(0, 0, 2, 7).Position(0, 29, 2, 33);
    expected.Names(0, {"", "IntToStr"}).Names(1, {"HostValue", "s"});
    EXPECT_EQ(debug, expected.Bytes());
}

// Statements that record a position, and the extra points: the "until" of repeat and the end of
// a while body. Break, continue, try, labels and compound statements record none.
TEST(DebugDataTest, StatementPointsInSourceOrder) {
    const std::string script =
        "label L;\n"
        "var i: Integer;\n"
        "begin\n"
        "  L:\n"
        "  try\n"
        "    while i < 2 do begin i := i + 1; break; end;\n"
        "  finally\n"
        "    repeat i := 0; until True;\n"
        "  end;\n"
        "  if i = 0 then exit;\n"
        "  goto L;\n"
        "end.";
    TPSPascalCompiler compiler;
    const std::string debug = DebugOutputOf(compiler, script);
    DebugRecords expected(script);
    // Code offsets: try's opPushExceptionHandler is 17 bytes; while pushes B (5), so its
    // condition starts at 22; opCompare (21) and opJumpIfFalse (10) put the body at 53; the
    // assignment is 27 bytes and break an opJump of 5, so the end of the body is at 85.
    expected.Position(0, 17, 6, 5);   // while
    expected.Position(0, 53, 6, 26);  // i := i + 1
    expected.Position(0, 85, 6, 48);  // after the body, before the jump back
    // After the jump back (5), pop B (1) and ehEndTry (2) the finally part starts at 93 with
    // repeat's B (5); i := 0 is 15 bytes, so "until" is at 113. The condition (opAssign 12,
    // opJumpIfFalse 10), pop B and ehEndFinally (2) end the try at 138.
    expected.Position(0, 93, 8, 5);    // repeat
    expected.Position(0, 98, 8, 12);   // i := 0
    expected.Position(0, 113, 8, 20);  // until
    // if: B (5), opCompare (21), opSetFlag (7), pop, opJumpIfFlag (5): exit at 177, goto at 178.
    expected.Position(0, 138, 10, 3);   // if
    expected.Position(0, 177, 10, 17);  // exit
    expected.Position(0, 178, 11, 3);   // goto
    expected.Position(0, 183, 12, 1);   // end
    expected.Names(0, {""}).Names(1, {"i"});
    EXPECT_EQ(debug, expected.Bytes());
}

TEST(DebugDataTest, WriteLineHookVetoesAndTranslateHookRewrites) {
    TPSPascalCompiler compiler;
    compiler.OnWriteLine = [](TPSPascalCompiler&, std::uint32_t position) { return position != 6; };
    compiler.OnTranslateLineInfo = [](TPSPascalCompiler&, std::uint32_t& pos, std::uint32_t& row, std::uint32_t& col,
                                      AnsiString& fileName) {
        pos += 100;
        row += 10;
        col += 1;
        fileName = "inc.kvps";
    };
    const std::string script = "begin exit; exit; end.";
    const std::string debug = DebugOutputOf(compiler, script);
    ByteWriter expected;
    // The first exit (position 6) is vetoed; the second and the final end are rewritten.
    for (auto [offset, position] : {std::pair{1u, 12u}, std::pair{2u, 18u}}) {
        expected.writeU8(4);
        expected.writeBytes("inc.kvps");
        expected.writeU8(1);
        expected.writeU32(0);
        expected.writeU32(offset);
        expected.writeU32(position + 100);
        expected.writeU32(11);
        expected.writeU32(position + 2);
    }
    expected.writeBytes(std::string("\0\1\0\1\0", 5));
    EXPECT_EQ(debug, expected.bytes());
}

}  // namespace
