// The executor runs instructions decoded once, and where nothing observes single instructions
// it runs some sequences as one. None of that may change what a script does: each script below
// runs once unobserved (decoded, with sequences) and once with a RunLine hook (one instruction
// at a time), and both runs must end with the same result, error, error position and, for the
// observed run, the instruction count the hook saw must not depend on how often it ran before.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/script_runner.h"

namespace ps {
namespace {

using testing_support::RunnerScript;
using testing_support::ScriptRunner;

struct Outcome {
    bool Ok = false;
    std::string Result;
    std::string Error;
    std::uint32_t Position = 0;
    std::uint64_t Lines = 0;

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "{ok " << o.Ok << ", R '" << o.Result << "', error '" << o.Error << "' @" << o.Position << "}";
}

Outcome RunOnce(const RunnerScript& script, bool observed, int runs = 1) {
    ScriptRunner runner;
    Outcome outcome;
    if (!runner.Load(script)) return outcome;
    if (observed) runner.exec.SetOnRunLine([&outcome](TPSExec*) { ++outcome.Lines; });
    for (int i = 0; i < runs; ++i) outcome.Ok = runner.exec.RunScript();
    outcome.Result = runner.Result();
    outcome.Error = runner.Error();
    outcome.Position = runner.exec.ExceptionPos();
    return outcome;
}

struct Case {
    const char* Name;
    RunnerScript Script;
    bool Ok;
    const char* Result;
    const char* Error;  // nullptr: no error expected
};

const Case kCases[] = {
    {"if on integers, both ways",
     {"Integer", "var i, a, b: Integer;",
      "a := 0; b := 0; for i := 1 to 20 do begin if i < 7 then a := a + i else b := b + i; "
      "if i >= 15 then a := a + 100; if i = 10 then b := b * 2; if i <> 3 then a := a + 1; end; R := a * 1000 + b;"},
     true, "640223", nullptr},
    {"if on strings and Int64 does not take the integer shortcut",
     {"Integer", "var s: string; x: Int64; n: Integer;",
      "s := 'abc'; x := 5; n := 0; if s < 'abd' then n := n + 1; if s = 'abc' then n := n + 10; "
      "if x > 4 then n := n + 100; if x <= 4 then n := n + 1000; R := n;"},
     true, "111", nullptr},
    {"loops of every kind and conditions in variables",
     {"Integer", "var i, j, n: Integer; b: Boolean;",
      "n := 0; for i := 10 downto 1 do for j := i to 12 do n := n + j; i := 0; "
      "while i < 50 do begin i := i + 3; b := i mod 2 = 0; if b then n := n + 1; end; "
      "repeat i := i - 7 until i < 0; R := n * 100 + i;"},
     true, "62295", nullptr},
    {"records and static arrays through pointers",
     {"Integer",
      "type TP = record X, Y: Integer; end; TA = array[1..5] of TP; var a: TA; i: Integer; c: Byte;",
      "for i := 1 to 5 do begin a[i].X := i; a[i].Y := i * i; end; c := 2; a[c].X := a[c + 1].Y; "
      "R := a[2].X * 100 + a[5].Y;"},
     true, "925", nullptr},
    {"var parameters and recursion",
     {"Integer", "procedure Add(var t: Integer; v: Integer); begin t := t + v; end;\n"
                 "function F(n: Integer): Integer; begin if n < 2 then Result := n else Result := F(n - 1) + F(n - 2); end;",
      "R := 0; Add(R, F(15)); Add(R, 3);"},
     true, "613", nullptr},
    {"division by zero inside a loop reports its own instruction",
     {"Integer", "var i, d: Integer;", "R := 0; d := 3; for i := 1 to 10 do begin d := d - 1; R := R + 12 div d; end;"},
     false, "18", "divide by Zero"},
    {"an index out of range in an element operand",
     {"Integer", "var a: array[0..3] of Integer; i: Integer;", "R := 0; for i := 0 to 4 do begin a[i] := i; R := R + a[i]; end;"},
     false, "6", "Out Of Range"},
    {"a dynamic array index out of range",
     {"Integer", "var a: array of Integer; i: Integer;",
      "SetArrayLength(a, 3); R := 0; for i := 0 to 5 do begin R := R + i; a[i] := R; end;"},
     false, "6", "Out Of Range"},
    {"a path of fields and elements that leaves the array",
     {"Integer",
      "type TP = record X, Y: Integer; end; TQ = record P: TP; N: Integer; end; var a: array[0..2] of TQ; i: Integer;",
      "R := 0; for i := 0 to 3 do begin a[i].P.Y := i * 2; R := R + a[i].P.Y; end;"},
     false, "6", "Out Of Range"},
    {"paths through a var parameter and a dynamic array",
     {"Integer",
      "type TP = record X, Y: Integer; end; TQ = record P: TP; N: Integer; end; TA = array of TQ;\n"
      "procedure Fill(var q: TQ; v: Integer); begin q.P.X := v; q.P.Y := v * 10; q.N := q.P.X + q.P.Y; end;\n"
      "var a: TA; i: Integer;",
      "SetArrayLength(a, 4); R := 0; for i := 0 to 3 do begin Fill(a[i], i + 1); R := R + a[i].N + a[i].P.Y; end;"},
     true, "210", nullptr},
    {"an exception caught inside a loop",
     {"Integer", "var i, d: Integer;",
      "R := 0; for i := -2 to 2 do try d := 10 div i; R := R + d; except R := R + 1000; end;"},
     true, "1000", nullptr},
    // Variants holding Integers and Doubles take a direct path; the results, the Variant types
    // and the errors are those of the general Variant rules.
    {"Variant arithmetic, comparison and assignment on Integers and Doubles",
     {"string", "var v, w, x: Variant; i: Integer; t: string;",
      "R := ''; v := 7; w := v * 3 + 1; t := w; R := R + IntToStr(VarType(w)) + ':' + t + ' ';\n"
      "w := v mod 4; t := w; R := R + t + ' '; i := -1; w := v; w := w mod i; t := w; R := R + t + ' ';\n"
      "w := v; w := w / 2; t := w; R := R + IntToStr(VarType(w)) + ':' + t + ' ';\n"
      "v := 2147483647; w := v + 1; t := w; R := R + IntToStr(VarType(w)) + ':' + t + ' ';\n"
      "w := v * v; t := w; R := R + IntToStr(VarType(w)) + ':' + t + ' ';\n"
      "w := -2147483647; w := w - 2; t := w; R := R + IntToStr(VarType(w)) + ':' + t + ' ';\n"
      "x := 0.5; w := x + 3; t := w; R := R + IntToStr(VarType(w)) + ':' + t + ' ';\n"
      "w := 3; w := w * x; t := w; R := R + t + ' '; w := w * 0.25; t := w; R := R + t + ' ';\n"
      "if v > w then R := R + 'gt '; if w = 0 then R := R + 'zero ';\n"
      "w := 5; if w >= 5 then R := R + 'ge '; if w < v then R := R + 'lt ';\n"
      "v := 'abc'; v := 5; w := Null; x := v; v := w; if VarIsNull(v) then R := R + 'null '; t := x; R := R + t;"},
     true, "3:22 3 0 5:3.5 20:2147483648 20:4611686014132420609 20:-2147483649 5:3.5 1.5 0.375 gt ge lt null 5",
     nullptr},
    {"Variant mod by zero",
     {"Integer", "var v, w: Variant; i: Integer;", "R := 1; v := 10; i := 0; w := v mod i; R := 2;"},
     false, "1", "divide by Zero"},
    {"Variant division by zero",
     {"Integer", "var v, w: Variant;", "R := 1; v := 10; w := 0; w := v / w; R := 2;"},
     false, "1", "divide by Zero"},
    {"a Variant product beyond the Double range",
     {"Integer", "var v, w, x: Variant;", "R := 1; x := 1e308; v := 10; w := x * v; R := 2;"},
     false, "1", "Math error"},
    // Z := X + Y on 16-bit strings joins into Z directly; Z may be X (it grows in place, also
    // by itself) or Y, or a string of the other kind, a var parameter or empty.
    {"string concatenation into its operands",
     {"string",
      "procedure Twice(var s: string); begin s := s + s; end;\n"
      "function Join(a: string; b: WideString): string; var t: string;\n"
      "begin t := a; t := t + b; t := b + t; Result := t + ''; end;\n"
      "var s, t: string; w: WideString; i: Integer;",
      "s := 'ab'; for i := 1 to 4 do s := s + s; R := IntToStr(Length(s)) + ' ';\n"
      "t := 'x'; t := s + t; t := t + s; R := R + IntToStr(Length(t)) + ' ';\n"
      "w := 'w'; w := w + s; w := w + w; s := s + w; R := R + IntToStr(Length(s)) + IntToStr(Length(w)) + ' ';\n"
      "t := 'cd'; Twice(t); Twice(t); R := R + t + ' ' + Join('1', '2') + ' ';\n"
      "s := ''; s := s + s; t := ''; t := t + 'q'; s := t + s; R := R + s + '.' + t;"},
     true, "32 65 9866 cdcdcdcd 212 q.q", nullptr},
    // An instruction that runs from its bytes (here opBitwiseNot) right after one that finished
    // inline (x := x) reports its error at itself, also when a handler catches it.
    {"an error of an instruction without a decoded form after one finished inline",
     {"Integer", "var i: Integer; v: Variant;",
      "R := 0; for i := 1 to 4 do try if i < 3 then v := True else v := 'abc'; R := R + 1; v := not v; "
      "except R := R + 10 * i; end;"},
     true, "74", nullptr},
    // if on a comparison whose left operand is a temporary (a number, a string that must be
    // released, a Variant that changes what it holds) runs as one; a comparison that fails
    // reports at itself.
    {"conditions on temporaries",
     {"Integer", "var i: Integer; s: string; v: Variant; x: Double;",
      "R := 0; s := 'ab'; for i := 1 to 6 do begin if i * 2 > 7 then R := R + 1;\n"
      "if s + 'x' = 'abx' then R := R + 10; x := i / 4; if x + 0.5 >= 1.5 then R := R + 100;\n"
      "if i < 4 then v := i else v := 'q' + IntToStr(i);\n"
      "if i < 4 then begin if v + 1 = 3 then R := R + 1000; end else if v + '!' = 'q5!' then R := R + 10000; end;"},
     true, "11363", nullptr},
    {"a failing condition on a temporary",
     {"Integer", "var v: Variant; i: Integer;",
      "R := 0; for i := 1 to 3 do begin if i = 3 then v := 'abc' else v := i; if v + v > 1 then R := R + 1; end;"},
     false, "2", "Exception: Invalid variant type cast"},
    // Z := X + Y + ... ends with the temporary's store into Z and its pop: its characters are
    // handed to Z (a string of either kind, an element, a var parameter); an 8-bit Z copies.
    {"string chains handed over by their temporary",
     {"string",
      "type TA = array of string;\n"
      "procedure Build(var t: string; n: Integer); var i: Integer; begin for i := 1 to n do t := t + IntToStr(i) + '.'; end;\n"
      "var s, u: string; w: WideString; a: AnsiString; arr: TA; i: Integer; c: WideChar;",
      "s := ''; w := ''; a := ''; c := 'z'; SetArrayLength(arr, 2);\n"
      "for i := 1 to 5 do begin s := s + IntToStr(i) + ','; w := w + IntToStr(i * 2) + c; a := a + IntToStr(i) + '-';\n"
      "arr[i mod 2] := arr[i mod 2] + 'x' + IntToStr(i); u := s + 'y' + 'z'; end;\n"
      "Build(s, 3); R := s + ' ' + w + ' ' + a + ' ' + arr[0] + ' ' + arr[1] + ' ' + u;"},
     true, "1,2,3,4,5,1.2.3. 2z4z6z8z10z 1-2-3-4-5- x2x4 x1x3x5 1,2,3,4,5,yz", nullptr},
    // The loop learns where each instruction went on; errors that leave a procedure for an
    // outer call of the same one, and a twin procedure of the same layout, must not make it
    // continue in the wrong place.
    {"errors caught by outer calls of the same and of a twin procedure",
     {"Integer",
      "function Probe(n: Integer): Integer;\n"
      "begin if n = 0 then Result := 10 div n else try Result := Probe(n - 1) + 1; except Result := 100 * n; end; end;\n"
      "function Twin(n: Integer): Integer;\n"
      "begin if n = 0 then Result := 10 div n else try Result := Twin(n - 1) + 2; except Result := 200 * n; end; end;\n"
      "var i: Integer;",
      "R := 0; for i := 1 to 5 do R := R + Probe(i) + Twin(i);"},
     true, "1530", nullptr},
    // A calculation specialised for its Double operands on its first runs still reports the
    // overflow of a later run at itself.
    {"a Double product that overflows after some rounds",
     {"Integer", "var x, y: Double; i: Integer;",
      "R := 0; x := 1e300; y := 10; for i := 1 to 20 do begin x := x * y; R := R + 1; end;"},
     false, "8", "Math error"},
    // Calculations and assignments on var parameters learn the type of the value referred
    // to: the parameter refers to other variables from call to call, and an overflow through
    // it after some calls is still reported at the calculation.
    {"var parameters referring to other variables from call to call",
     {"string",
      "procedure Acc(var t: Integer; var f: Double; var v: Variant; k: Integer);\n"
      "begin t := t + k; t := t * 2; v := v + k; f := f * 1e100; end;\n"
      "var a, b, i: Integer; x, y: Double; v: Variant;",
      "R := ''; a := 0; b := 0; x := 1; y := 1; v := 0; for i := 1 to 8 do begin\n"
      "if i mod 2 = 1 then Acc(a, x, v, i) else Acc(b, y, v, i);\n"
      "R := R + IntToStr(a) + ',' + IntToStr(b) + ' '; end;"},
     false, "2,0 2,4 10,4 10,16 30,16 30,44 ", "Math error"},
    // Doubles are added and multiplied in the extended format and then rounded to Double:
    // 1 + (2^-53 + 2^-105) rounds twice, to 1, and a sum just above the largest Double that
    // rounds down to it is no overflow; the specialised form must keep both.
    {"Double arithmetic rounds through the extended format",
     {"string", "var x, y, z, big, top, step: Double; i, k: Integer;",
      "R := ''; for i := 1 to 3 do begin\n"
      "y := 1; for k := 1 to 53 do y := y * 0.5; z := 1; for k := 1 to 105 do z := z * 0.5; y := y + z;\n"
      "x := 1; x := x + y; if x = 1 then R := R + 'e' else R := R + 'n';\n"
      "top := 1.7976931348623157e308; big := top; step := 9e291; big := big + step; big := big - step;\n"
      "big := big + step; if big = top then R := R + 'm ' else R := R + 'x ';\n"
      "end; step := 1.5e292; big := big + step;"},
     false, "em em em ", "Math error"},
    // Calculations, assignments and comparisons learn their operands' types on their first
    // runs; a Variant that then holds a Double or a string, and a Byte that wraps, must still
    // take the general rules.
    {"learnt forms when a Variant changes what it holds",
     {"string", "var v, w: Variant; i: Integer; x: Int64; b: Byte; s: string;",
      "R := ''; x := 0; b := 250; for i := 1 to 8 do begin\n"
      "if i < 4 then v := i else if i < 6 then v := i + 0.5 else v := 'n' + IntToStr(i); w := v;\n"
      "if i < 6 then begin w := w * 2; if w > 5 then R := R + 'g'; if w = 4 then R := R + 'e'; end;\n"
      "x := x + i; b := b + i; if b > 3 then R := R + 'b'; s := w; R := R + s + ' '; end;\n"
      "R := R + IntToStr(x) + ' ' + IntToStr(b);"},
     true, "b2 eb4 g6 gb9 gb11 bn6 bn7 bn8 36 30", nullptr},
    // mod on a Variant holding a Double rounds it first (halves to even); beyond 32 bits and
    // for a divisor that rounds to zero the general rules decide. (The expected text comes
    // from the general rules alone.)
    {"Variant mod with Doubles",
     {"string", "var v, w, x: Variant; s: string; i: Integer;",
      "R := ''; for i := 1 to 2 do begin\n"
      "v := 7.5; w := v mod 4; s := w; R := R + s + ' '; v := 6.5; w := v mod 4; s := w; R := R + s + ' ';\n"
      "v := -2.5; w := v mod 3; s := w; R := R + s + ' '; v := 10; x := 2.5; w := v mod x; s := w; R := R + s + ' ';\n"
      "v := 3000000000.0; w := v mod 7; s := w; R := R + s + ' '; v := 9.75; w := v mod -1; s := w; R := R + s + ' ';\n"
      "end; v := 5.5; x := 0.4; w := v mod x;"},
     false, "0 2 -2 0 4 0 0 2 -2 0 4 0 ", "divide by Zero"},
    // An expression computed into a temporary and used at once (added into a variable, stored,
    // or compared by an if) runs without the temporary where its operands are plain Integers,
    // Doubles or Variants holding numbers; the temporary may be on either side of the
    // comparison, and an operand or destination may be a local or a var parameter.
    {"Integer temporaries used at once",
     {"Integer",
      "procedure Acc(var a: Integer; i, k: Integer); var t: Integer;\n"
      "begin t := k; a := a + (i * i) mod 7; t := (t + i) * 2 - t; if (i * 3) mod 4 = 1 then a := a + t; end;\n"
      "var i, a, k: Integer;",
      "R := 0; a := 0; k := 3; for i := 1 to 12 do begin Acc(a, i, k); k := (k * i + 1) mod 5 + k;\n"
      "if (i * 3) mod 4 = 1 then R := R + 1; if 5 < i * 2 then R := R + 10; end; R := R + a * 1000 + k;"},
     true, "113129", nullptr},
    // An Integer expression stored into an array index (a LongWord temporary) or into a Double.
    {"Integer temporaries stored into an index or a Double",
     {"string", "var arr: array[0..20] of Integer; i, k: Integer; x: Double;",
      "R := ''; k := 3; x := 0; for i := 0 to 20 do arr[i] := 0;\n"
      "for i := 1 to 12 do begin arr[(i + k) div 2] := arr[(i * 3) mod 7] + i; x := (i * 3) mod 7; x := x + (i * 5) div 2; end;\n"
      "for i := 0 to 9 do R := R + IntToStr(arr[i]) + ','; R := R + ' ' + IntToStr(Trunc(x));"},
     true, "0,0,2,4,11,12,12,12,0,0, 31", nullptr},
    // Arguments computed into temporaries that stay for the call (more steps than a chain
    // takes at once, another temporary inside, a Variant that holds a string on later rounds).
    {"temporaries computed for the arguments of a call",
     {"string",
      "function F(a: Integer; x: Double; v: Variant): Double; begin Result := a + x + v; end;\n"
      "var i, k, n: Integer; s, y: Double; w: Variant;",
      "R := ''; k := 2; y := 0.5; for n := 1 to 2 do begin if n = 1 then w := 3 else w := '3'; s := 0;\n"
      "for i := 1 to 5 do s := s + F(i * k + 1 - k * 2 + i - 3, y * i - 1, w * i + 2); R := R + IntToStr(Trunc(s * 10)) + ' '; end;"},
     true, "725 725 ", nullptr},
    {"an integer division by zero inside a temporary's expression",
     {"Integer", "var i, a: Integer;", "R := 0; a := 0; for i := 1 to 9 do begin a := a + 100 div (i - 6); R := a; end;"},
     false, "-228", "divide by Zero"},
    {"Double temporaries used at once",
     {"string", "var x, y, z, four, two: Double; i, n: Integer;",
      "R := ''; x := 0.5; y := 0.25; four := 4; two := 2; n := 0;\n"
      "for i := 1 to 6 do begin z := x + i * y; y := two * x * y; x := y - x * i;\n"
      "if z + y > four then n := n + 1; if four < z * two then n := n + 100; end;\n"
      "R := IntToStr(n) + ' ' + IntToStr(Trunc(z * 1000)) + ' ' + IntToStr(Trunc(y * 1000)) + ' ' + IntToStr(Trunc(x * 1000));\n"
      "y := 1e30; for i := 1 to 5 do begin x := y * i; y := two * y * x; R := R + '.'; end;"},
     false, "101 -9190 -108156 30953...", "Math error"},
    // A Variant holding a string, an Int64 or a Double (or an integer result beyond 32 bits)
    // takes the general rules inside the expression.
    {"Variant temporaries when the Variants change what they hold",
     {"string", "var v, w, x, acc, f: Variant; i: Integer; s: string;",
      "acc := 0; f := 0.0; w := '7'; R := '';\n"
      "for i := 1 to 12 do begin if i = 9 then v := IntToStr(i) else if i = 10 then v := 2.5 else v := i * 100000;\n"
      "acc := (acc + v div 2) mod 1000003; f := f + (v mod 10) * 0.25; if v mod 3 = 0 then acc := acc + 1;\n"
      "if 4 > v mod 7 then acc := acc + 1000; w := v * w + 1; if i = 3 then w := '5'; x := 9000; x := v * x;\n"
      "s := w; R := R + s + ' '; end; s := acc; R := R + s; s := f; R := R + ' ' + s;\n"
      "s := x; R := R + ' ' + s + ':' + IntToStr(VarType(x));"},
     true,
     "700001 140000200001 5 2000001 1000000500001 6.000003000006E17 4.2000021000042E23 3.36000168000336E29 "
     "3.02400151200302E30 7.56000378000756E30 8.31600415800832E36 9.97920498960998E42 956004 2.75 10800000000:20",
     nullptr},
};

class DecodedRunTest : public ::testing::TestWithParam<Case> {};

TEST_P(DecodedRunTest, ObservedAndUnobservedRunsAgree) {
    const Case& c = GetParam();
    Outcome fast = RunOnce(c.Script, false);
    Outcome observed = RunOnce(c.Script, true);
    EXPECT_EQ(fast.Ok, c.Ok);
    EXPECT_EQ(fast.Result, c.Result);
    EXPECT_EQ(fast.Error, c.Error ? std::string(c.Error) : ErrorText(ErNoError, {}).str());
    EXPECT_GT(observed.Lines, 0u);
    observed.Lines = 0;
    EXPECT_EQ(fast, observed);
}

INSTANTIATE_TEST_SUITE_P(Scripts, DecodedRunTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) { return "case" + std::to_string(param.index); });

// The decoded instructions stay with the loaded procedures: a second run of the same loaded
// script does what the first did, and an observed second run sees as many instructions.
TEST(DecodedRun, SecondRunOfALoadedScriptRepeatsTheFirst) {
    const RunnerScript script{"Integer", "var i, n: Integer;",
                              "n := 0; for i := 1 to 30 do if i mod 3 = 0 then n := n + i; R := n;"};
    EXPECT_EQ(RunOnce(script, false, 2).Result, "165");
    const Outcome once = RunOnce(script, true, 1);
    const Outcome twice = RunOnce(script, true, 2);
    EXPECT_EQ(twice.Result, "165");
    EXPECT_EQ(twice.Lines, 2 * once.Lines);
}

}  // namespace
}  // namespace ps
