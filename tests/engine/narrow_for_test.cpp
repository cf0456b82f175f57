// For loops over variables narrower than 32 bits: a loop that reaches the last value of the
// variable's type runs its body once for it and ends (the variable would otherwise wrap to the
// first value and pass the loop's test again), and leaves the variable at that last value; a
// loop that ends before it steps one past the end value as every loop does. Each script runs
// twice: first with a RunLine hook and an instruction budget (one instruction at a time; a loop
// that does not end runs out of budget and fails the case instead of hanging it), then, when
// that run ended, unobserved (decoded instructions, sequences run as one). Loops over 32- and
// 64-bit and Variant variables keep their exact code, and the narrow types the language does not
// count with stay rejected.
#include <gtest/gtest.h>

#include <string>

#include "engine/common/disassembler.h"
#include "tests/engine/compiler_test_support.h"
#include "tests/engine/script_runner.h"

namespace ps {
namespace {

using testing_support::MessageLines;
using testing_support::RunnerScript;
using testing_support::ScriptRunner;
using testing_support::TestNameOf;

// Far more instructions than any case needs (the largest runs 65,536 bodies).
constexpr std::uint64_t kBudget = 20'000'000;

struct LoopCase {
    const char* Label;
    const char* Declarations;
    const char* Body;      // leaves the result in R (a String)
    const char* Expected;  // "<body runs> <variable afterwards>" for most cases
};

std::ostream& operator<<(std::ostream& out, const LoopCase& c) { return out << c.Label; }

const LoopCase kLoopCases[] = {
    {"Byte 250 to 255", "var b: Byte; n: Integer;", "n := 0; for b := 250 to 255 do n := n + 1; R := IntToStr(n) + ' ' + IntToStr(b);",
     "6 255"},
    {"Byte 5 downto 0", "var b: Byte; n: Integer;", "n := 0; for b := 5 downto 0 do n := n + 1; R := IntToStr(n) + ' ' + IntToStr(b);",
     "6 0"},
    {"Byte over its whole range sums every value once", "var b: Byte; n: Integer;",
     "n := 0; for b := 0 to 255 do n := n + b; R := IntToStr(n) + ' ' + IntToStr(b);", "32640 255"},
    {"ShortInt to 127", "var s: ShortInt; n: Integer;",
     "n := 0; for s := 120 to 127 do n := n + 1; R := IntToStr(n) + ' ' + IntToStr(s);", "8 127"},
    {"ShortInt downto -128", "var s: ShortInt; n: Integer;",
     "n := 0; for s := -125 downto -128 do n := n + 1; R := IntToStr(n) + ' ' + IntToStr(s);", "4 -128"},
    {"Word to 65535", "var w: Word; n: Integer;",
     "n := 0; for w := 65530 to 65535 do n := n + 1; R := IntToStr(n) + ' ' + IntToStr(w);", "6 65535"},
    {"Word downto 0", "var w: Word; n: Integer;",
     "n := 0; for w := 2 downto 0 do n := n + 1; R := IntToStr(n) + ' ' + IntToStr(w);", "3 0"},
    {"SmallInt to 32767", "var s: SmallInt; n: Integer;",
     "n := 0; for s := 32760 to 32767 do n := n + 1; R := IntToStr(n) + ' ' + IntToStr(s);", "8 32767"},
    {"SmallInt downto -32768", "var s: SmallInt; n: Integer;",
     "n := 0; for s := -32766 downto -32768 do n := n + 1; R := IntToStr(n) + ' ' + IntToStr(s);", "3 -32768"},
    // Loops that end before the type's last value step one past the end value, as before.
    {"Byte ending below its top steps one past the end", "var b: Byte; n: Integer;",
     "n := 0; for b := 1 to 10 do n := n + 1; R := IntToStr(n) + ' ' + IntToStr(b);", "10 11"},
    {"ShortInt downto ending above its bottom", "var s: ShortInt; n: Integer;",
     "n := 0; for s := 3 downto -3 do n := n + 1; R := IntToStr(n) + ' ' + IntToStr(s);", "7 -4"},
    {"Byte that does not start runs no body", "var b: Byte; n: Integer;",
     "n := 0; for b := 255 to 254 do n := n + 1; R := IntToStr(n) + ' ' + IntToStr(b);", "0 255"},
    // An end value beyond the type is compared as it stands; the variable stops at its top.
    {"Byte to an end value beyond its type", "var b: Byte; n, e: Integer;",
     "n := 0; e := 1000; for b := 250 to e do n := n + 1; R := IntToStr(n) + ' ' + IntToStr(b);", "6 255"},
    {"ShortInt downto an end value below its type", "var s: ShortInt; n: Integer;",
     "n := 0; for s := -127 downto -200 do n := n + 1; R := IntToStr(n) + ' ' + IntToStr(s);", "2 -128"},
    {"continue at the last value ends the loop", "var b: Byte; n: Integer;",
     "n := 0; for b := 250 to 255 do begin if b = 255 then continue; n := n + 1; end; R := IntToStr(n) + ' ' + IntToStr(b);",
     "5 255"},
    {"break leaves the variable where it broke", "var b: Byte; n: Integer;",
     "n := 0; for b := 250 to 255 do begin if b = 253 then break; n := n + 1; end; R := IntToStr(n) + ' ' + IntToStr(b);",
     "3 253"},
    {"nested loops over the whole Byte range", "var b, c: Byte; n: Integer;",
     "n := 0; for b := 0 to 255 do for c := 255 downto 0 do n := n + 1; R := IntToStr(n) + ' ' + IntToStr(b) + ' ' + IntToStr(c);",
     "65536 255 0"},
    {"a record field and an array element as variables",
     "type TRec = record B: Byte; end; var rec: TRec; a: array[1..3] of ShortInt; n: Integer;",
     "n := 0; for rec.B := 253 to 255 do n := n + 1; for a[2] := -126 downto -128 do n := n + 10; "
     "R := IntToStr(n) + ' ' + IntToStr(rec.B) + ' ' + IntToStr(a[2]);",
     "33 255 -128"},
    {"a local variable of a procedure",
     "function Count: Integer; var w: Word; begin Result := 0; for w := 65533 to 65535 do Result := Result + w; "
     "Result := Result * 10 + w - 65535; end;",
     "R := IntToStr(Count);", "1966020"},
    {"a body that sets the variable to the top ends after it", "var b: Byte; n: Integer;",
     "n := 0; for b := 1 to 10 do begin n := n + 1; if b = 3 then b := 255; end; R := IntToStr(n) + ' ' + IntToStr(b);",
     "3 255"},
    // Wide variables are untouched: past the end as before.
    {"Integer loop ends one past the end", "var i, n: Integer;",
     "n := 0; for i := 250 to 255 do n := n + 1; R := IntToStr(n) + ' ' + IntToStr(i);", "6 256"},
    {"Int64 downto ends one below the end", "var i: Int64; n: Integer;",
     "n := 0; for i := 2 downto 0 do n := n + 1; R := IntToStr(n) + ' ' + IntToStr(i);", "3 -1"},
};

struct LoopRun {
    bool Ok = false;
    std::string Result;
    std::string Error;
    bool OutOfBudget = false;
};

// Observed runs count instructions against the budget; unobserved ones have no budget, as a
// budget, like the hook, makes the executor run one instruction at a time.
LoopRun RunLoop(const LoopCase& c, bool observed) {
    ScriptRunner runner;
    LoopRun run;
    if (!runner.Load(RunnerScript{"String", c.Declarations, c.Body})) return run;
    std::uint64_t lines = 0;
    if (observed) {
        runner.exec.SetOnRunLine([&lines](TPSExec*) { ++lines; });
        runner.exec.SetInstructionBudget(kBudget);
    }
    run.Ok = runner.exec.RunScript();
    run.Result = runner.Result();
    run.Error = runner.Error();
    run.OutOfBudget = lines >= kBudget;
    return run;
}

class NarrowForLoops : public ::testing::TestWithParam<LoopCase> {};

TEST_P(NarrowForLoops, RunTheLastValueOnceAndEnd) {
    const LoopCase& c = GetParam();
    const LoopRun observed = RunLoop(c, true);
    ASSERT_FALSE(observed.OutOfBudget) << "the loop did not end: " << c.Body;
    EXPECT_TRUE(observed.Ok) << observed.Error;
    EXPECT_EQ(observed.Result, c.Expected) << "one instruction at a time: " << c.Body;
    const LoopRun unobserved = RunLoop(c, false);
    EXPECT_TRUE(unobserved.Ok) << unobserved.Error;
    EXPECT_EQ(unobserved.Result, c.Expected) << "decoded, sequences as one: " << c.Body;
}

INSTANTIATE_TEST_SUITE_P(Cases, NarrowForLoops, ::testing::ValuesIn(kLoopCases),
                         [](const ::testing::TestParamInfo<LoopCase>& param) { return TestNameOf(param.param.Label); });

// The language counts only with integer types and Variant: Char, WideChar, enumeration and
// Boolean loop variables are compile errors (reported at the ":=" after the variable), so none
// of them can reach a loop at all.
struct RejectedCase {
    const char* Label;
    const char* Script;
    const char* Message;
};

std::ostream& operator<<(std::ostream& out, const RejectedCase& c) { return out << c.Label; }

const RejectedCase kRejectedCases[] = {
    {"Char to #255", "var c: Char;\nbegin\n  for c := #250 to #255 do ;\nend.", "[Error] (3:9): Type mismatch"},
    {"WideChar", "var c: WideChar;\nbegin\n  for c := 'a' to 'z' do ;\nend.", "[Error] (3:9): Type mismatch"},
    {"enumeration to its last value",
     "type TColor = (Red, Green, Blue);\nvar c: TColor;\nbegin\n  for c := Red to Blue do ;\nend.",
     "[Error] (4:9): Type mismatch"},
    {"Boolean", "var f: Boolean;\nbegin\n  for f := False to True do ;\nend.", "[Error] (3:9): Type mismatch"},
};

class RejectedLoopVariables : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedLoopVariables, AreTypeMismatches) {
    const RejectedCase& c = GetParam();
    TPSPascalCompiler compiler;
    EXPECT_FALSE(compiler.Compile(AnsiString(c.Script)));
    EXPECT_EQ(MessageLines(compiler), std::vector<std::string>{c.Message});
}

INSTANTIATE_TEST_SUITE_P(Cases, RejectedLoopVariables, ::testing::ValuesIn(kRejectedCases),
                         [](const ::testing::TestParamInfo<RejectedCase>& param) {
                             return TestNameOf(param.param.Label);
                         });

// ---------------------------------------------------------------------------------------------
// Code

// The instructions of every procedure of the script's image.
std::string CodeListing(const char* script) {
    TPSPascalCompiler compiler;
    if (!compiler.Compile(AnsiString(script))) return ::testing::PrintToString(MessageLines(compiler));
    AnsiString image;
    compiler.GetOutput(image);
    const Disassembly listing = DisassembleImage(image.view());
    if (!listing.ok) return listing.error;
    const std::size_t code = listing.listing.find("code P0");
    return code == std::string::npos ? listing.listing : listing.listing.substr(code);
}

// Loops over Integer, Cardinal, Int64 and Variant variables, up and down, with continue and
// break, global and local: the listing below is what the compiler wrote for this script before
// narrow loops got their own continue point, byte for byte (the disassembler shows every byte
// of an instruction: opcode, comparison, operands, constants and jump targets).
TEST(ForLoopCode, WideVariablesKeepTheirExactCode) {
    const char* script =
        "var i: Integer; c: Cardinal; q: Int64; v: Variant; n: Integer;\n"
        "procedure Down; var k: LongInt; begin for k := n downto 1 do begin if k = 2 then continue; n := n + k; end; end;\n"
        "begin\n"
        "  for i := 1 to 3 do n := n + i;\n"
        "  for c := 10 downto n do if c = 4 then break;\n"
        "  for q := n to 5 do n := n + 1;\n"
        "  for v := 1 to 2 do n := n + 1;\n"
        "  Down;\n"
        "end.";
    EXPECT_EQ(CodeListing(script),
              "code P0 '!MAIN'\n"
              "  0000 opAssign G0, T11(1)\n"
              "  0015 opPushType T26\n"
              "  0020 opCompare cmpLessEqual, Base+1, G0, T11(3)\n"
              "  0041 opJumpIfFalse -> 0085, Base+1\n"
              "  0051 opAssign G4, G4\n"
              "  0062 opCalculate coAdd, G4, G0\n"
              "  0074 opIncrement G0\n"
              "  0080 opJump -> 0020\n"
              "  0085 opPop\n"
              "  0086 opAssign G1, T11(10)\n"
              "  0101 opPushType T26\n"
              "  0106 opCompare cmpGreaterEqual, Base+1, G1, G4\n"
              "  0123 opJumpIfFalse -> 0188, Base+1\n"
              "  0133 opPushType T26\n"
              "  0138 opCompare cmpEqual, Base+2, G1, T11(4)\n"
              "  0159 opSetFlag Base+2, invert 1\n"
              "  0166 opPop\n"
              "  0167 opJumpIfFlag -> 0177\n"
              "  0172 opJump -> 0188\n"
              "  0177 opDecrement G1\n"
              "  0183 opJump -> 0106\n"
              "  0188 opPop\n"
              "  0189 opAssign G2, G4\n"
              "  0200 opPushType T26\n"
              "  0205 opCompare cmpLessEqual, Base+1, G2, T11(5)\n"
              "  0226 opJumpIfFalse -> 0274, Base+1\n"
              "  0236 opAssign G4, G4\n"
              "  0247 opCalculate coAdd, G4, T11(1)\n"
              "  0263 opIncrement G2\n"
              "  0269 opJump -> 0205\n"
              "  0274 opPop\n"
              "  0275 opAssign G3, T11(1)\n"
              "  0290 opPushType T26\n"
              "  0295 opCompare cmpLessEqual, Base+1, G3, T11(2)\n"
              "  0316 opJumpIfFalse -> 0364, Base+1\n"
              "  0326 opAssign G4, G4\n"
              "  0337 opCalculate coAdd, G4, T11(1)\n"
              "  0353 opIncrement G3\n"
              "  0359 opJump -> 0295\n"
              "  0364 opPop\n"
              "  0365 opCall P1 'DOWN'\n"
              "  0370 opReturn\n"
              "code P1 'DOWN'\n"
              "  0000 opPushType T11\n"
              "  0005 opAssign Base+1, G4\n"
              "  0016 opPushType T26\n"
              "  0021 opCompare cmpGreaterEqual, Base+2, Base+1, T11(1)\n"
              "  0042 opJumpIfFalse -> 0130, Base+2\n"
              "  0052 opPushType T26\n"
              "  0057 opCompare cmpEqual, Base+3, Base+1, T11(2)\n"
              "  0078 opSetFlag Base+3, invert 1\n"
              "  0085 opPop\n"
              "  0086 opJumpIfFlag -> 0096\n"
              "  0091 opJump -> 0119\n"
              "  0096 opAssign G4, G4\n"
              "  0107 opCalculate coAdd, G4, Base+1\n"
              "  0119 opDecrement Base+1\n"
              "  0125 opJump -> 0021\n"
              "  0130 opPop\n"
              "  0131 opReturn\n");
}

// A narrow loop: the continue point (0074, where continue jumps) first compares the variable
// with the last value of its own type (T27 Byte: 255; T14 ShortInt: -128) into the loop's B and
// leaves the loop when there is no next value; then it steps and jumps to the head as before.
// Everything before the continue point is the code the loop always had.
TEST(ForLoopCode, NarrowVariablesTestForANextValueBeforeTheStep) {
    const char* script =
        "var b: Byte; s: ShortInt; n: Integer;\n"
        "begin\n"
        "  for b := 250 to 255 do n := n + b;\n"
        "  for s := 5 downto -128 do n := n + 1;\n"
        "end.";
    EXPECT_EQ(CodeListing(script),
              "code P0 '!MAIN'\n"
              "  0000 opAssign G0, T11(250)\n"
              "  0015 opPushType T26\n"
              "  0020 opCompare cmpLessEqual, Base+1, G0, T11(255)\n"
              "  0041 opJumpIfFalse -> 0113, Base+1\n"
              "  0051 opAssign G2, G2\n"
              "  0062 opCalculate coAdd, G2, G0\n"
              "  0074 opCompare cmpLess, Base+1, G0, T27(255)\n"
              "  0092 opJumpIfFalse -> 0113, Base+1\n"
              "  0102 opIncrement G0\n"
              "  0108 opJump -> 0020\n"
              "  0113 opPop\n"
              "  0114 opAssign G1, T11(5)\n"
              "  0129 opPushType T26\n"
              "  0134 opCompare cmpGreaterEqual, Base+1, G1, T11(-128)\n"
              "  0155 opJumpIfFalse -> 0231, Base+1\n"
              "  0165 opAssign G2, G2\n"
              "  0176 opCalculate coAdd, G2, T11(1)\n"
              "  0192 opCompare cmpGreater, Base+1, G1, T14(-128)\n"
              "  0210 opJumpIfFalse -> 0231, Base+1\n"
              "  0220 opDecrement G1\n"
              "  0226 opJump -> 0134\n"
              "  0231 opPop\n"
              "  0232 opReturn\n");
}

}  // namespace
}  // namespace ps
