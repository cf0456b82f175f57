// The debugging executor: reading debug data (also damaged data), translating bytecode offsets
// to source points, variable cells for watches, and stepping, pausing and stopping at source
// lines. Scripts are compiled with the real compiler and run by the real executor.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/common/byte_io.h"
#include "engine/compiler/compiler.h"
#include "engine/runtime/debug/debug_exec.h"
#include "engine/runtime/values/value_layout.h"
#include "tests/engine/compiler_test_support.h"

namespace ps {
namespace {

// A null list yields an empty vector, so callers can compare a missing list directly against {}.
std::vector<std::string> ListItems(const TPSStringList* list) {
    std::vector<std::string> items;
    if (!list) return items;
    for (std::uint32_t i = 0; i < list->Count(); ++i) items.push_back(list->GetItem(i).str());
    return items;
}

// The Integer a cell holds, following a by-reference item (a var parameter or a function
// result) to its target; fails the test for any other kind of cell.
std::int32_t IntOf(const TPSVariant* cell) {
    // ADD_FAILURE is non-fatal. Returning -1 lets the surrounding callback keep checking after one
    // failed lookup.
    if (!cell) {
        ADD_FAILURE() << "no cell";
        return -1;
    }
    // A pointer-typed cell is a reference, such as a var parameter or Result. The target's type
    // must be a 32-bit signed integer before its value is loaded.
    if (cell->FType->BaseType() == tcPointer) {
        const PointerValue ref = LoadPointer(cell->Data());
        EXPECT_EQ(ref.TargetType->BaseType(), tcS32);
        return Load<std::int32_t>(ref.Target);
    }
    EXPECT_EQ(cell->FType->BaseType(), tcS32);
    return Load<std::int32_t>(cell->Data());
}

struct SourcePoint {
    // The 0xDEAD fields and "untouched" are sentinels. A point still equal to SourcePoint{} after
    // Translate shows that the executor wrote none of its outputs.
    std::uint32_t Pos = 0xDEAD, Row = 0xDEAD, Col = 0xDEAD;
    std::string File = "untouched";
    // Defaulted equality compares all four fields, which lets EXPECT_EQ compare whole points.
    bool operator==(const SourcePoint&) const = default;
};

// Gives gtest a readable form for points that do not match.
void PrintTo(const SourcePoint& p, std::ostream* os) {
    *os << "{pos " << p.Pos << ", row " << p.Row << ", col " << p.Col << ", file '" << p.File << "'}";
}

// Lets a test hand the step-over test a frame base that no frame on the stack has.
class TestDebugExec : public TPSDebugExec {
public:
    // The base is written after StepOver returns, so the field holds the test's value no matter
    // what StepOver stored there.
    void StepOverFromFrameBase(std::int32_t base) {
        StepOver();
        FStepOverStackBase = base;
    }
};

// Each test gets its own executor. debugData keeps the debug bytes the compiler produced.
class DebugExecTest : public ::testing::Test {
protected:
    // Compiles the script and loads image and debug data.
    void Load(const std::string& script) {
        // An ASSERT inside Load returns only from Load. A test calling Load keeps running after a
        // compile failure, with nothing loaded.
        TPSPascalCompiler compiler;
        ASSERT_TRUE(compiler.Compile(AnsiString(script)))
            << ::testing::PrintToString(testing_support::MessageLines(compiler));
        AnsiString image;
        ASSERT_TRUE(compiler.GetOutput(image));
        ASSERT_TRUE(compiler.GetDebugOutput(debugData));
        // Bytecode must be loaded before debug data. DebugDataBeforeLoadingBytecodeIsIgnored shows
        // that debug data loaded first is dropped.
        ASSERT_TRUE(exec.LoadData(image.view()));
        exec.LoadDebugData(debugData.view());
    }

    // When expectFound is false, TranslatePositionEx must report no match. The outputs start at
    // the sentinels, so any field it writes anyway makes the comparison fail.
    SourcePoint Translate(std::uint32_t proc, std::uint32_t offset, bool expectFound = true) {
        SourcePoint p;
        rtl::AnsiString fn("untouched");
        EXPECT_EQ(exec.TranslatePositionEx(proc, offset, p.Pos, p.Row, p.Col, fn), expectFound);
        p.File = fn.str();
        return p;
    }

    // Lookups use mixed case ("G", "T", "result") and find the current procedure's names before
    // globals, as ALocalHidesAGlobalOfTheSameName checks.
    std::int32_t Global(std::string_view name) { return IntOf(exec.FindVisibleVar(name)); }

    TestDebugExec exec;
    AnsiString debugData;
};

// ---------------------------------------------------------------------------------------------
// Debug data built by hand: position tables with known offsets, and damaged strings.

class DebugDataBytes {
public:
    DebugDataBytes& Names(std::uint8_t kind, const std::vector<std::string>& names) {
        out_.writeU8(kind);
        NameList(names);
        return *this;
    }
    DebugDataBytes& ProcNames(std::uint8_t kind, std::uint32_t procNo, const std::vector<std::string>& names) {
        out_.writeU8(kind);
        out_.writeU32(procNo);
        NameList(names);
        return *this;
    }
    DebugDataBytes& Position(std::uint32_t procNo, std::uint32_t offset, std::uint32_t row, std::uint32_t col,
                             std::string_view file = {}) {
        out_.writeU8(4);
        // The file name's bytes are followed by byte 1. An empty name is therefore the single byte
        // 1, the form the compiler writes.
        out_.writeBytes(file);
        out_.writeU8(1);
        out_.writeU32(procNo);
        out_.writeU32(offset);
        // Row 2, column 3 gives position 203, so each expected point shows which record it came
        // from.
        out_.writeU32(row * 100 + col);  // a source position that tells the entries apart
        out_.writeU32(row);
        out_.writeU32(col);
        return *this;
    }
    DebugDataBytes& Raw(std::string_view bytes) {
        out_.writeBytes(bytes);
        return *this;
    }
    std::string Bytes() const { return out_.bytes(); }

private:
    // Each name is followed by byte 1, and byte 0 closes the list, so an empty list is just 0.
    void NameList(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            out_.writeBytes(name);
            out_.writeU8(1);
        }
        out_.writeU8(0);
    }
    ByteWriter out_;
};

// Two script procedures (main and P) give procedure numbers 0 and 1.
constexpr const char* kTwoProcedures = "procedure P; begin end;\nbegin P; end.";

// Procedure 1 gets records at offsets 4, 10, 10 and 20. A translation reports the last record
// whose offset is at or before the asked offset.
TEST_F(DebugExecTest, TranslatesOffsetsToTheLastSourcePointAtOrBefore) {
    Load(kTwoProcedures);
    exec.LoadDebugData(DebugDataBytes()
                           .Position(1, 4, 2, 3)
                           .Position(1, 10, 3, 5, "unit.pas")
                           .Position(1, 10, 9, 9)  // same offset: never reported
                           .Position(1, 20, 4, 1)
                           .Bytes());
    struct Case {
        std::uint32_t offset;
        SourcePoint expected;
    };
    // Before the first record, a match is still reported, but with zero position, row and column
    // and an empty file name.
    const Case cases[] = {
        {0, {0, 0, 0, ""}},             // before the first record
        {3, {0, 0, 0, ""}},             // just before it
        {4, {203, 2, 3, ""}},           // exact
        {7, {203, 2, 3, ""}},           // between records: the one before
        {10, {305, 3, 5, "unit.pas"}},  // exact, first of two
        {15, {909, 9, 9, ""}},          // after both entries at 10: the last one passed
        {20, {401, 4, 1, ""}},          // the last record
        {0xFFFFFFFFu, {401, 4, 1, ""}}, // after the last
    };
    // The short form must return the same source position as the extended form, and 0 where no
    // record precedes the offset.
    for (const Case& c : cases) {
        EXPECT_EQ(Translate(1, c.offset), c.expected) << "offset " << c.offset;
        EXPECT_EQ(exec.TranslatePosition(1, c.offset), c.expected.Pos) << "offset " << c.offset;
    }
    // Main has no records, and procedure 2 does not exist: no translation, outputs untouched.
    EXPECT_EQ(Translate(0, 4, false), SourcePoint{});
    EXPECT_EQ(Translate(2, 4, false), SourcePoint{});
    // With no record at all, the short form returns 0.
    EXPECT_EQ(exec.TranslatePosition(0, 4), 0u);
}

TEST_F(DebugExecTest, CompiledScriptTranslatesARuntimeErrorToItsRow) {
    Load("var g: Integer;\n"
         "begin\n"
         "  g := 0;\n"
         "  g := 10 div g;\n"
         "  g := 5;\n"
         "end.");
    // The division by zero on row 4 fails the run. The exception's procedure and offset then
    // translate to that statement's start, row 4 and column 3.
    EXPECT_FALSE(exec.RunScript());
    ASSERT_EQ(exec.ExceptionCode(), ErDivideByZero);
    const SourcePoint p = Translate(exec.ExceptionProcNo(), exec.ExceptionPos());
    EXPECT_EQ(p.Row, 4u);
    EXPECT_EQ(p.Col, 3u);
    // Compiled scripts record an empty file name.
    EXPECT_EQ(p.File, "");
}

// Damaged strings keep what was read before the damage; an unknown kind drops everything.
struct MalformedCase {
    std::string label;
    std::string tail;  // appended to a valid prefix
    std::vector<std::string> procNames;
    std::vector<std::string> globalNames;
    bool secondPositionKept;
};

// Names the main procedure "" and P, and gives procedure 1 one record at offset 0, row 1, column
// 6, position 106.
std::string ValidPrefix() {
    return DebugDataBytes().Names(0, {"", "P"}).Position(1, 0, 1, 6).Bytes();
}

// The full tail is a 22-byte position record followed by the name list. Keeping 15 bytes (kind,
// name terminator, procedure, offset, position, and one byte of the row) cuts the record inside
// its row field.
std::string TruncatedPosition() {
    const std::string full = DebugDataBytes().Position(1, 8, 1, 14).Names(1, {"G"}).Bytes();
    return full.substr(0, 15);
}

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.label; }

class MalformedDebugData : public DebugExecTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedDebugData, KeepsWhatWasReadBeforeTheDamage) {
    Load(kTwoProcedures);
    const MalformedCase& c = GetParam();
    // The valid prefix is read first. Each tail then damages or extends what follows it.
    exec.LoadDebugData(ValidPrefix() + c.tail);
    EXPECT_EQ(ListItems(&exec.ProcNames()), c.procNames);
    EXPECT_EQ(ListItems(&exec.GlobalVarNames()), c.globalNames);
    // When everything is dropped, procedure 1 has no records, so no translation exists.
    if (c.procNames.empty()) {
        EXPECT_EQ(Translate(1, 0, false), SourcePoint{});
    } else {
        // The prefix's own record always survives. Offset 8 falls back to it (column 6) unless the
        // second record was read whole.
        EXPECT_EQ(Translate(1, 0), (SourcePoint{106, 1, 6, ""}));
        // The second position (offset 8, column 14) only when it was read whole.
        EXPECT_EQ(Translate(1, 8).Col, c.secondPositionKept ? 14u : 6u);
    }
}

// In the NameListWithoutClosingByte tail, G and its terminator are kept but the unclosed "H" is
// not. A position for procedure 0xFFFFFFFF, or names for procedure 7 that does not exist, stops
// reading before the global names. Kind 5 drops even the procedure names read earlier.
INSTANTIATE_TEST_SUITE_P(
    DebugExec, MalformedDebugData,
    ::testing::Values(
        MalformedCase{"Complete", DebugDataBytes().Position(1, 8, 1, 14).Names(1, {"G"}).Bytes(), {"", "P"}, {"G"},
                      true},
        MalformedCase{"EndsInsidePositionRecord", TruncatedPosition(), {"", "P"}, {}, false},
        MalformedCase{"NameListWithoutClosingByte", DebugDataBytes().Raw("\x01G\x01H").Bytes(), {"", "P"}, {"G"},
                      false},
        MalformedCase{"ProcedureNumberMinusOne",
                      DebugDataBytes().Position(0xFFFFFFFFu, 8, 1, 14).Names(1, {"G"}).Bytes(), {"", "P"}, {}, false},
        MalformedCase{"UnknownProcedure", DebugDataBytes().ProcNames(2, 7, {"x"}).Names(1, {"G"}).Bytes(), {"", "P"},
                      {}, false},
        MalformedCase{"UnknownKindDropsEverything", DebugDataBytes().Names(1, {"G"}).Raw("\x05").Bytes(), {}, {},
                      false}),
    [](const ::testing::TestParamInfo<MalformedCase>& param) { return param.param.label; });

// Without bytecode there are no procedures, so the debug data is discarded.
TEST_F(DebugExecTest, DebugDataBeforeLoadingBytecodeIsIgnored) {
    exec.LoadDebugData(ValidPrefix());
    EXPECT_EQ(exec.ProcNames().Count(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Names and variable cells at a source point

TEST_F(DebugExecTest, NamesAndCellsOfTheCurrentProcedure) {
    Load("var g: Integer;\n"             // 1
         "function Twice(a: Integer): Integer;\n"
         "var t: Integer;\n"
         "begin\n"
         "  t := a * 2;\n"               // 5
         "  Result := t;\n"              // 6
         "end;\n"                        // 7
         "begin\n"
         "  g := 4;\n"                   // 9
         "  g := g + Twice(21);\n"       // 10
         "end.");                        // 11
    // The main program's name is the empty string. Only Twice is named after it.
    EXPECT_EQ(ListItems(&exec.ProcNames()), (std::vector<std::string>{"", "Twice"}));
    EXPECT_EQ(ListItems(&exec.GlobalVarNames()), std::vector<std::string>{"g"});

    int checks = 0;
    // The source-line event fires before the line runs. At row 10, g is still 4. At row 7, the
    // closing "end" of Twice, both t and Result hold 42.
    exec.SetOnSourceLine([&](TPSDebugExec* sender, const AnsiString&, std::uint32_t, std::uint32_t row, std::uint32_t) {
        EXPECT_EQ(sender, &exec);
        if (row == 10) {
            // The main body has position records only: no parameter or local names.
            EXPECT_TRUE(ListItems(exec.CurrentProcVars()).empty());
            EXPECT_TRUE(ListItems(exec.CurrentProcParams()).empty());
            EXPECT_EQ(Global("G"), 4);
            ++checks;
        } else if (row == 7) {
            EXPECT_EQ(ListItems(exec.CurrentProcParams()), (std::vector<std::string>{"Result", "a"}));
            EXPECT_EQ(ListItems(exec.CurrentProcVars()), std::vector<std::string>{"t"});
            // Index 0 is Result, so index 1 is the parameter a.
            EXPECT_EQ(IntOf(exec.GetProcParam(1)), 21);
            EXPECT_EQ(Global("a"), 21);
            EXPECT_EQ(Global("T"), 42);
            // Result is a reference cell, so IntOf follows it to the value 42.
            EXPECT_EQ(Global("result"), 42);
            EXPECT_EQ(Global("g"), 4);
            EXPECT_EQ(exec.FindVisibleVar("nosuch"), nullptr);
            ++checks;
        }
    });
    ASSERT_TRUE(exec.RunScript());
    EXPECT_EQ(checks, 2);
    // g ends as 4 + Twice(21) = 46. There is only one global, so index 1 gives null.
    EXPECT_EQ(IntOf(exec.GetGlobalVar(0)), 46);
    EXPECT_EQ(exec.GetGlobalVar(1), nullptr);
}

TEST_F(DebugExecTest, ALocalHidesAGlobalOfTheSameName) {
    Load("var x: Integer;\n"
         "procedure P;\n"
         "var X: Integer;\n"
         "begin\n"
         "  X := 7;\n"
         "end;\n"  // 6
         "begin\n"
         "  x := 1;\n"
         "  P;\n"
         "end.");
    std::vector<std::int32_t> seen;
    exec.SetOnSourceLine([&](TPSDebugExec*, const AnsiString&, std::uint32_t, std::uint32_t row, std::uint32_t) {
        // At P's closing "end", the name "x" finds P's local X, which holds 7. After the run, the
        // same lookup finds the global, which holds 1.
        if (row == 6) seen.push_back(Global("x"));
    });
    ASSERT_TRUE(exec.RunScript());
    EXPECT_EQ(seen, std::vector<std::int32_t>{7});
    EXPECT_EQ(Global("x"), 1);
}

// ---------------------------------------------------------------------------------------------
// Stepping: the idle handler records the row of each pause and gives the next command.

constexpr const char* kCallScript =
    "var g: Integer;\n"                 // 1
    "procedure Add(n: Integer);\n"      // 2
    "begin\n"                           // 3
    "  g := g + n;\n"                   // 4
    "  g := g * 2;\n"                   // 5
    "end;\n"                            // 6
    "begin\n"                           // 7
    "  g := 1;\n"                       // 8
    "  Add(3);\n"                       // 9
    "  g := g - 1;\n"                   // 10
    "end.";                             // 11

// Down(2) recurses to n = 0, and each return runs "g := g * 10 + n": g goes 0, 1, 12. Adding 1000
// on row 10 gives 1012.
constexpr const char* kRecursiveScript =
    "var g: Integer;\n"                 // 1
    "procedure Down(n: Integer);\n"     // 2
    "begin\n"                           // 3
    "  if n > 0 then\n"                 // 4
    "    Down(n - 1);\n"                // 5
    "  g := g * 10 + n;\n"              // 6
    "end;\n"                            // 7
    "begin\n"                           // 8
    "  Down(2);\n"                      // 9
    "  g := g + 1000;\n"                // 10
    "end.";                             // 11

struct StepCase {
    std::string label;
    const char* script;
    // The character at index k is issued at the k-th pause, the first pause coming from the
    // StepInto before the run. Pauses beyond the string run freely.
    std::string commands;  // one per pause after the first: i(nto), o(ver), r(un); then run
    std::vector<std::uint32_t> rows;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.label << " " << c.commands; }

class Stepping : public DebugExecTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(Stepping, PausesAtTheExpectedRows) {
    const StepCase& c = GetParam();
    Load(c.script);
    std::vector<std::uint32_t> rows;
    std::size_t next = 0;
    // The idle handler is called at each pause. It records the row and sets the next mode before
    // returning.
    exec.SetOnIdleCall([&](TPSDebugExec* sender) {
        EXPECT_EQ(sender->Status(), isRunning);
        rows.push_back(sender->CurrentRow());
        const char command = next < c.commands.size() ? c.commands[next++] : 'r';
        if (command == 'i') sender->StepInto();
        else if (command == 'o') sender->StepOver();
        else sender->Run();
    });
    // A step requested before RunScript makes the first executed line, row 8 or row 9, a pause.
    exec.StepInto();  // accepted before the run: stops at the first line
    ASSERT_TRUE(exec.RunScript());
    EXPECT_EQ(rows, c.rows);
    // After a finished run, the status returns to isLoaded.
    EXPECT_EQ(exec.Status(), isLoaded);
}

// Stepping into Add visits its rows 4, 5 and the closing "end" at 6, then returns to 10. Stepping
// over a call pauses next in the same procedure. Stepping over Add's last line lands on the
// caller's next row, 10.
INSTANTIATE_TEST_SUITE_P(
    DebugExec, Stepping,
    ::testing::Values(
        StepCase{"IntoEveryLine", kCallScript, "iiiiiii", {8, 9, 4, 5, 6, 10, 11}},
        StepCase{"OverTheCall", kCallScript, "oooo", {8, 9, 10, 11}},
        StepCase{"OverInsideTheCallee", kCallScript, "iioo", {8, 9, 4, 5, 6}},
        StepCase{"OverTheLastLineReturnsToTheCaller", kCallScript, "iiiio", {8, 9, 4, 5, 6, 10}},
        StepCase{"RunEndsStepping", kCallScript, "ir", {8, 9}},
        // Stepping over the recursive call stays in the same activation (n = 2), although the
        // callee is the same procedure.
        StepCase{"OverARecursiveCall", kRecursiveScript, "iioooo", {9, 4, 5, 6, 7, 10, 11}},
        StepCase{"IntoARecursiveCall", kRecursiveScript, "iii", {9, 4, 5, 4}}),
    [](const ::testing::TestParamInfo<StepCase>& param) { return param.param.label; });

TEST_F(DebugExecTest, StepOverARecursiveCallStopsInTheSameActivation) {
    Load(kRecursiveScript);
    std::vector<std::pair<std::uint32_t, std::int32_t>> stops;  // row, n
    std::string commands = "iio";
    std::size_t next = 0;
    exec.SetOnIdleCall([&](TPSDebugExec* sender) {
        // Row 9 is in the main block, which has no n, so -1 stands for "no value".
        stops.emplace_back(sender->CurrentRow(), sender->CurrentRow() == 9 ? -1 : Global("n"));
        const char command = next < commands.size() ? commands[next++] : 'r';
        if (command == 'i') sender->StepInto();
        else if (command == 'o') sender->StepOver();
        else sender->Run();
    });
    exec.StepInto();
    ASSERT_TRUE(exec.RunScript());
    // The pause after stepping over Down(n - 1) is row 6 with n = 2. The inner activation's row 6,
    // with n = 1, ran without pausing.
    const std::vector<std::pair<std::uint32_t, std::int32_t>> expected{{9, -1}, {4, 2}, {5, 2}, {6, 2}};
    EXPECT_EQ(stops, expected);
    EXPECT_EQ(Global("g"), 1012);
}

TEST_F(DebugExecTest, BrokenFrameChainFailsTheRun) {
    Load(kCallScript);
    exec.SetOnSourceLine([](TPSDebugExec* sender, const AnsiString&, std::uint32_t, std::uint32_t row, std::uint32_t) {
        // Inside Add the walk passes Add's frame, then main's (base -1), and finds no frame.
        if (row == 4) static_cast<TestDebugExec*>(sender)->StepOverFromFrameBase(-5);
    });
    // The broken walk surfaces as a failed run with an exception code and message, not as an
    // abort.
    EXPECT_FALSE(exec.RunScript());
    EXPECT_EQ(exec.ExceptionCode(), erException);
    EXPECT_EQ(exec.ExceptionString().str(), "Expected return address at stack base");
}

// A pause requested from the source-line event (as a breakpoint does) waits before the line's
// first instruction runs.
TEST_F(DebugExecTest, PauseFromSourceLineWaitsBeforeTheLineRuns) {
    Load(kRecursiveScript);
    std::vector<std::pair<std::int32_t, std::int32_t>> pauses;  // n, g
    exec.SetOnSourceLine([](TPSDebugExec* sender, const AnsiString&, std::uint32_t, std::uint32_t row, std::uint32_t) {
        // Each of the three activations reaches row 6 once and pauses there, innermost first.
        if (row == 6) sender->Pause();
    });
    exec.SetOnIdleCall([&](TPSDebugExec* sender) {
        // While the idle handler waits, the mode is dmPaused and the script still counts as
        // running.
        EXPECT_EQ(sender->DebugMode(), dmPaused);
        EXPECT_EQ(sender->Status(), isRunning);
        pauses.emplace_back(Global("n"), Global("g"));
        sender->Run();
    });
    ASSERT_TRUE(exec.RunScript());
    // Inner activations finish first; g is still the value before each "g := g * 10 + n".
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected{{0, 0}, {1, 0}, {2, 1}};
    EXPECT_EQ(pauses, expected);
    EXPECT_EQ(Global("g"), 1012);
}

TEST_F(DebugExecTest, StopWhilePausedEndsTheRun) {
    Load(kCallScript);
    int idleCalls = 0;
    exec.SetOnIdleCall([&](TPSDebugExec* sender) {
        ++idleCalls;
        // Stopping at the first pause, row 8, ends the run. RunScript still returns true, the
        // status and mode are reset, and the stack is emptied.
        sender->Stop();
    });
    exec.StepInto();
    ASSERT_TRUE(exec.RunScript());
    EXPECT_EQ(idleCalls, 1);
    EXPECT_EQ(exec.Status(), isLoaded);
    EXPECT_EQ(exec.DebugMode(), dmRun);
    EXPECT_EQ(exec.Stack().Count(), 0u);
    EXPECT_EQ(Global("g"), 0) << "the line the run was stopped at must not run";
}

TEST_F(DebugExecTest, PauseWithoutIdleHandlerDoesNotWait) {
    Load(kCallScript);
    std::vector<std::uint32_t> rows;
    // Without an idle handler, Pause never waits. Every line still runs, so g ends as (1 + 3) * 2
    // - 1 = 7.
    exec.SetOnSourceLine([&](TPSDebugExec* sender, const AnsiString&, std::uint32_t, std::uint32_t row, std::uint32_t) {
        rows.push_back(row);
        sender->Pause();
    });
    ASSERT_TRUE(exec.RunScript());
    EXPECT_EQ(rows, (std::vector<std::uint32_t>{8, 9, 4, 5, 6, 10, 11}));
    EXPECT_EQ(exec.DebugMode(), dmPaused);  // Pause changes the mode only
    EXPECT_EQ(Global("g"), 7);
}

// ---------------------------------------------------------------------------------------------
// The per-instruction hook is installed only when something observes the run.

struct HookCase {
    std::string label;
    std::function<void(TPSDebugExec&)> setup;
    bool hooked;
};

void PrintTo(const HookCase& c, std::ostream* os) { *os << c.label; }

class RunLineHook : public DebugExecTest, public ::testing::WithParamInterface<HookCase> {};

TEST_P(RunLineHook, InstalledOnlyWhenObserved) {
    Load(kCallScript);
    GetParam().setup(exec);
    // Whether the hook is installed is checked before the run, right after the setup.
    EXPECT_EQ(exec.HasRunLineHook(), GetParam().hooked);
    ASSERT_TRUE(exec.RunScript());
    EXPECT_EQ(Global("g"), 7);
    // The current point is tracked only by the hook.
    EXPECT_EQ(exec.CurrentRow(), GetParam().hooked && exec.DebugEnabled() ? 11u : 0u);
}

// A source-line handler that does nothing is still enough to count as an observer.
const auto kNoSourceLine = [](TPSDebugExec*, const AnsiString&, std::uint32_t, std::uint32_t, std::uint32_t) {};

// Each observer on its own installs the hook: a source-line event, an idle handler, a pending
// step, or a line event. Disabling debugging removes the hook even when a source-line event is
// set, and CurrentRow then stays 0.
INSTANTIATE_TEST_SUITE_P(
    DebugExec, RunLineHook,
    ::testing::Values(
        HookCase{"NoObserver", [](TPSDebugExec&) {}, false},
        HookCase{"SourceLineEvent", [](TPSDebugExec& e) { e.SetOnSourceLine(kNoSourceLine); }, true},
        HookCase{"IdleHandler", [](TPSDebugExec& e) { e.SetOnIdleCall([](TPSDebugExec*) {}); }, true},
        HookCase{"StepRequested", [](TPSDebugExec& e) { e.StepInto(); }, true},
        HookCase{"LineEvent", [](TPSDebugExec& e) { e.SetOnRunLine([](TPSExec*) {}); }, true},
        HookCase{"DebuggingDisabled",
                 [](TPSDebugExec& e) {
                     e.SetOnSourceLine(kNoSourceLine);
                     e.SetDebugEnabled(false);
                 },
                 false}),
    [](const ::testing::TestParamInfo<HookCase>& param) { return param.param.label; });

}  // namespace
}  // namespace ps
