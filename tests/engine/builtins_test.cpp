// The built-in procedures as scripts see them: each case is a script compiled by the compiler
// and run by the executor, which registers the built-ins itself. The script leaves its answer
// in the host variable R, read back by name; failing cases check the recorded error.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "engine/compiler/compiler.h"
#include "engine/runtime/exec/errors.h"
#include "engine/runtime/exec/exec.h"
#include "engine/runtime/values/value_layout.h"
#include "engine/runtime/values/value_readers.h"
#include "platform/codepage.h"
#include "platform/variant.h"
#include "tests/engine/compiler_test_support.h"
#include "tests/engine/script_runner.h"

namespace ps {
namespace {

// The built-ins need no host declarations besides R.
using BuiltinScript = testing_support::RunnerScript;
using BuiltinRunner = testing_support::ScriptRunner;

// Shared by both parameterized suites: each case is named after its Label through TestNameOf, so a
// failure points at the case by name rather than by index.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    return testing_support::TestNameOf(param.param.Label);
}

// ---------------------------------------------------------------------------------------------
// Results

struct ResultCase {
    // Gives the test name (through CaseName) and the printed form of the case. Labels in one
    // instantiation must map to distinct names, since gtest rejects duplicate parameterized test
    // names.
    const char* Label;
    // As the cases use it, the first text is the host type given to R, the second the script's
    // declarations and the third its body, which is printed on failure.
    BuiltinScript Script;
    // Compared as text with runner.Result(), so it is written the way the runner renders R's type:
    // Double 1.5 as "1.5", an Integer -2 as "-2".
    const char* Expected;
};

// gtest prints parameters in failure messages; printing only the label keeps them readable instead
// of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const ResultCase& c) { return out << c.Label; }

// Empty fixture: every case builds its own runner, so no state passes from one case to the next.
class BuiltinResults : public ::testing::TestWithParam<ResultCase> {};

TEST_P(BuiltinResults, ScriptSeesExpectedValue) {
    const ResultCase& c = GetParam();
    BuiltinRunner runner;
    // A script that fails to compile stops the case here, before RunScript could run anything.
    ASSERT_TRUE(runner.Load(c.Script));
    // On failure the recorded error text is shown, which tells a failing built-in apart from a
    // wrong result.
    ASSERT_TRUE(runner.exec.RunScript()) << runner.Error();
    // Printing the body identifies which script produced the wrong value.
    EXPECT_EQ(runner.Result(), c.Expected) << c.Script.Body;
}

// Round rounds halves to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. StrToInt skips leading
// blanks and reads '$' as hex, so 42 + 16 = 58. Inc and Dec wrap at the variable's own width: Byte
// 255 becomes 0, ShortInt -128 becomes 127, and Cardinal 4294967295 becomes 0 even though it is
// read into an Int64 R. Trunc(Pi * 100000) keeps five decimals, 314159, and Sqrt(16) + Sin(0) +
// Cos(0) = 4 + 0 + 1 = 5.
const ResultCase kNumberCases[] = {
    {"IntToStr of five thousand million", {"String", "", "R := IntToStr(5000000000);"}, "5000000000"},
    {"Int64ToStr negative", {"String", "", "R := Int64ToStr(-9000000000);"}, "-9000000000"},
    {"StrToInt of a non-number is -1", {"Integer", "", "R := StrToInt('abc');"}, "-1"},
    {"StrToInt with blanks and hex", {"Integer", "", "R := StrToInt('  42') + StrToInt('$10');"}, "58"},
    {"StrToIntDef of a non-number", {"Integer", "", "R := StrToIntDef('abc', 7);"}, "7"},
    {"StrToIntDef of a number", {"Integer", "", "R := StrToIntDef('-12', 7);"}, "-12"},
    {"StrToInt64", {"Int64", "", "R := StrToInt64('123456789012');"}, "123456789012"},
    {"Round half to even down", {"Integer", "", "R := Round(2.5);"}, "2"},
    {"Round half to even up", {"Integer", "", "R := Round(3.5);"}, "4"},
    {"Round negative half", {"Integer", "", "R := Round(-2.5);"}, "-2"},
    {"Round non-half", {"Integer", "", "R := Round(2.6);"}, "3"},
    {"Trunc towards zero", {"Integer", "", "R := Trunc(-2.7);"}, "-2"},
    {"Int keeps a real", {"Double", "", "R := Int(-2.7);"}, "-2"},
    {"Abs", {"Double", "", "R := Abs(-1.5);"}, "1.5"},
    {"Pi", {"Integer", "", "R := Trunc(Pi * 100000);"}, "314159"},
    {"Sqrt Sin Cos", {"Double", "", "R := Sqrt(16) + Sin(0) + Cos(0);"}, "5"},
    {"StrToFloat with point", {"Double", "", "R := StrToFloat('2.25');"}, "2.25"},
    {"FloatToStr twelve decimals", {"String", "", "R := FloatToStr(0.1);"}, "0.100000000000"},
    {"FloatToStr of 1.5", {"String", "", "R := FloatToStr(1.5);"}, "1.500000000000"},
    {"FloatToStr negative", {"String", "", "R := FloatToStr(-2);"}, "-2.000000000000"},
    {"Inc wraps a Byte", {"Integer", "var b: Byte;", "b := 255; Inc(b); R := b;"}, "0"},
    {"Dec wraps a ShortInt", {"Integer", "var s: ShortInt;", "s := -128; Dec(s); R := s;"}, "127"},
    {"Inc and Dec on Integer", {"Integer", "var i: Integer;", "i := 5; Inc(i); Inc(i); Dec(i); R := i;"}, "6"},
    {"Inc on Cardinal", {"Int64", "var c: Cardinal;", "c := 4294967295; Inc(c); R := c;"}, "0"},
};
// All three result lists share one fixture and test body. The instantiation prefix keeps their
// names apart.
INSTANTIATE_TEST_SUITE_P(Numbers, BuiltinResults, ::testing::ValuesIn(kNumberCases),
                         CaseName<ResultCase>);

// Strings are indexed from 1. Copy clamps: from 4 with count 10 on 'abcde' gives 'de', start 0
// acts as 1, and start 6 is past the end and gives ''. Pos gives 3, then 0 for an absent and 0 for
// an empty needle: '3' + '0' + '0' = "300". Delete(s, 2, 3) on 'abcdef' removes 'bcd'. The StrSet
// case shows t still reads 'abc' after s[1] is written. Replicate with a count of 0 or -1 gives
// ''.
const ResultCase kStringCases[] = {
    {"Copy clamps the count", {"String", "", "R := Copy('abcde', 4, 10);"}, "de"},
    {"Copy from 0 starts at 1", {"String", "", "R := Copy('abcde', 0, 2);"}, "ab"},
    {"Copy beyond the end", {"String", "", "R := '[' + Copy('abcde', 6, 1) + ']';"}, "[]"},
    {"Copy of a WideString", {"WideString", "var w: WideString;", "w := 'abcde'; R := Copy(w, 2, 3);"}, "bcd"},
    {"Copy of a UnicodeString",
     {"UnicodeString", "var u: UnicodeString;", "u := 'abcde'; R := Copy(u, 2, 3);"},
     "bcd"},
    {"Pos found and absent",
     {"String", "", "R := IntToStr(Pos('cd', 'abcde')) + IntToStr(Pos('x', 'abc')) + IntToStr(Pos('', 'abc'));"},
     "300"},
    {"Pos in a WideString", {"Integer", "var w: WideString;", "w := 'abcabc'; R := Pos('ca', w);"}, "3"},
    {"Delete in the middle", {"String", "var s: String;", "s := 'abcdef'; Delete(s, 2, 3); R := s;"}, "aef"},
    {"Delete beyond the end", {"String", "var s: String;", "s := 'abcdef'; Delete(s, 5, 10); R := s;"}, "abcd"},
    {"Delete from 0 does nothing", {"String", "var s: String;", "s := 'abc'; Delete(s, 0, 2); R := s;"}, "abc"},
    {"Delete in a WideString",
     {"WideString", "var w: WideString;", "w := 'abcdef'; Delete(w, 1, 2); R := w;"},
     "cdef"},
    {"Insert in the middle", {"String", "var s: String;", "s := 'abcd'; Insert('XY', s, 3); R := s;"}, "abXYcd"},
    {"Insert beyond the end appends", {"String", "var s: String;", "s := 'abcd'; Insert('Z', s, 99); R := s;"}, "abcdZ"},
    {"Insert in a UnicodeString",
     {"UnicodeString", "var u: UnicodeString;", "u := 'ad'; Insert('bc', u, 2); R := u;"},
     "abcd"},
    {"StrGet reads a character", {"Char", "var s: String;", "s := 'abc'; R := s[2];"}, "b"},
    {"StrSet writes a private copy",
     {"String", "var s, t: String;", "s := 'abc'; t := s; s[1] := 'X'; R := s + t;"},
     "Xbcabc"},
    {"WStrGet on a WideString", {"Integer", "var w: WideString;", "w := 'abc'; R := Ord(w[3]);"}, "99"},
    {"WStrSet on a UnicodeString",
     {"UnicodeString", "var u: UnicodeString;", "u := 'abc'; u[2] := 'Z'; R := u;"},
     "aZc"},
    {"UpperCase 8-bit", {"String", "", "R := UpperCase('abc-XyZ1');"}, "ABC-XYZ1"},
    {"UpperCase WideString", {"WideString", "var w: WideString;", "w := 'abc-x'; R := UpperCase(w);"}, "ABC-X"},
    {"UpperCase UnicodeString",
     {"UnicodeString", "var u: UnicodeString;", "u := 'abc-x'; R := UpperCase(u);"},
     "ABC-X"},
    {"LowerCase 8-bit", {"String", "", "R := LowerCase('ABC-xYz1');"}, "abc-xyz1"},
    {"LowerCase WideString", {"WideString", "var w: WideString;", "w := 'ABC'; R := LowerCase(w);"}, "abc"},
    {"LowerCase UnicodeString", {"UnicodeString", "var u: UnicodeString;", "u := 'ABC'; R := LowerCase(u);"}, "abc"},
    {"Trim 8-bit", {"String", "", "R := '[' + Trim(#9'  a b '#13#10) + ']';"}, "[a b]"},
    {"Trim WideString", {"WideString", "var w: WideString;", "w := '  a b  '; R := Trim(w);"}, "a b"},
    {"Trim UnicodeString", {"UnicodeString", "var u: UnicodeString;", "u := #1' ab '#32; R := Trim(u);"}, "ab"},
    {"Trim of blanks only", {"String", "", "R := '[' + Trim('   ') + ']';"}, "[]"},
    {"AnsiUppercase and AnsiLowercase", {"String", "", "R := AnsiUppercase('abc') + AnsiLowercase('DEF');"}, "ABCdef"},
    {"Padl already long enough", {"String", "", "R := Padl('abc', 2);"}, "abc"},
    {"Padl", {"String", "", "R := '[' + Padl('ab', 4) + ']';"}, "[  ab]"},
    {"Padr", {"String", "", "R := '[' + Padr('ab', 4) + ']';"}, "[ab  ]"},
    {"Padz", {"String", "var s: String;", "s := '7'; R := Padz(s, 3);"}, "007"},
    {"Padz WideString", {"WideString", "var w: WideString;", "w := '42'; R := Padz(w, 5);"}, "00042"},
    // A one-character argument gives a string result of its kind, not a character.
    {"Padz of a character literal", {"String", "", "R := Padz('7', 3);"}, "007"},
    {"Trim of a blank character", {"String", "", "R := '[' + Trim(' ') + ']';"}, "[]"},
    {"Padl of a WideChar", {"UnicodeString", "var c: WideChar;", "c := 'w'; R := Padl(c, 3) + UpperCase(c);"}, "  wW"},
    {"Replicate and StringOfChar",
     {"String", "", "R := Replicate('x', 3) + '|' + StringOfChar('y', 0) + '|' + Replicate('z', -1);"},
     "xxx||"},
};
INSTANTIATE_TEST_SUITE_P(Strings, BuiltinResults, ::testing::ValuesIn(kStringCases),
                         CaseName<ResultCase>);

// The first case packs three lengths into digits: 4*100 + 3*10 + 2 = 432. A Variant holding 12345
// has the length of its text, 5. array[2..5] has 4 elements. SizeOf gives 4*100 + 8*10 + 16 - 16 =
// 480. After a is shortened, b keeps its 2 elements and b[1] = 9, giving 29. High of an empty
// dynamic array is -1, one below its Low of 0.
const ResultCase kLengthAndBoundCases[] = {
    {"Length of the three string kinds",
     {"Integer", "var s: String; w: WideString; u: UnicodeString;",
      "s := 'abcd'; w := 'abc'; u := 'ab'; R := Length(s) * 100 + Length(w) * 10 + Length(u);"},
     "432"},
    {"Length of a Variant holding 12345", {"Integer", "var v: Variant;", "v := 12345; R := Length(v);"}, "5"},
    {"Length of a static array", {"Integer", "var a: array[2..5] of Byte;", "R := Length(a);"}, "4"},
    {"SetLength and Length of a dynamic array",
     {"Integer", "var a: array of Integer;", "SetLength(a, 3); a[2] := 7; R := Length(a) * 10 + a[2];"},
     "37"},
    {"SetLength shortens a string", {"String", "var s: String;", "s := 'abcd'; SetLength(s, 2); R := s;"}, "ab"},
    {"SetLength lengthens a WideString",
     {"Integer", "var w: WideString;", "w := 'ab'; SetLength(w, 5); R := Length(w);"},
     "5"},
    {"SetLength of a UnicodeString to 0",
     {"Integer", "var u: UnicodeString;", "u := 'ab'; SetLength(u, 0); R := Length(u);"},
     "0"},
    {"SetLength keeps a shared array intact",
     {"Integer", "var a, b: array of Integer;",
      "SetLength(a, 2); a[1] := 9; b := a; SetLength(a, 1); R := Length(b) * 10 + b[1];"},
     "29"},
    {"High of Byte", {"Int64", "var x: Byte;", "R := High(x);"}, "255"},
    {"Low of ShortInt", {"Int64", "var x: ShortInt;", "R := Low(x);"}, "-128"},
    {"High of ShortInt", {"Int64", "var x: ShortInt;", "R := High(x);"}, "127"},
    {"High of Word", {"Int64", "var x: Word;", "R := High(x);"}, "65535"},
    {"Low of SmallInt", {"Int64", "var x: SmallInt;", "R := Low(x);"}, "-32768"},
    {"High of Cardinal", {"Int64", "var x: Cardinal;", "R := High(x);"}, "4294967295"},
    {"Low and High of Integer", {"String", "var x: Integer;", "R := IntToStr(Low(x)) + ' ' + IntToStr(High(x));"},
     "-2147483648 2147483647"},
    {"High of an empty dynamic array", {"Int64", "var a: array of Integer;", "R := High(a);"}, "-1"},
    {"Low and High of a dynamic array",
     {"String", "var a: array of Integer;", "SetLength(a, 4); R := IntToStr(Low(a)) + ' ' + IntToStr(High(a));"},
     "0 3"},
    {"Low and High of a static array",
     {"String", "var a: array[2..5] of Byte;", "R := IntToStr(Low(a)) + ' ' + IntToStr(High(a));"},
     "2 5"},
    {"Low and High of a string",
     {"String", "var s: AnsiString;", "s := 'abc'; R := IntToStr(Low(s)) + ' ' + IntToStr(High(s));"},
     "1 3"},
    {"GetArrayLength and SetArrayLength",
     {"Integer", "var a: array of String;", "SetArrayLength(a, 6); R := GetArrayLength(a);"},
     "6"},
    {"SizeOf", {"Integer", "var i: Integer; d: Double; v: Variant;", "R := SizeOf(i) * 100 + SizeOf(d) * 10 + SizeOf(v) - 16;"},
     "480"},
    {"Assigned of an 8-bit string",
     {"String", "var s: AnsiString;",
      "if Assigned(s) then R := 'yes' else R := 'no'; s := 'x'; if Assigned(s) then R := R + 'yes';"},
     "noyes"},
};
INSTANTIATE_TEST_SUITE_P(LengthsAndBounds, BuiltinResults, ::testing::ValuesIn(kLengthAndBoundCases),
                         CaseName<ResultCase>);

// In the nested case, RaiseLastException leaves the inner except part before 'not here' is
// assigned. The outer handler appends ExceptionParam to the still-empty R, giving "inner". For
// erCustomError, ExceptionToString returns the parameter itself. VarType packs two codes as t *
// 1000 + second, so 256003 splits into 256 for the text and 3 for the integer.
const ResultCase kExceptionAndVariantCases[] = {
    {"RaiseException caught with its type and param",
     {"String", "",
      "try RaiseException(erCustomError, 'boom'); except\n"
      "  if ExceptionType = erCustomError then R := ExceptionParam; end;"},
     "boom"},
    {"ExceptionType of a division by zero",
     {"String", "var i: Integer;",
      "i := 0; try i := 1 div i; except if ExceptionType = ErDivideByZero then R := 'div'; end;"},
     "div"},
    {"RaiseLastException passes the error outwards",
     {"String", "",
      "try try RaiseException(erCustomError, 'inner'); except RaiseLastException; R := 'not here'; end;\n"
      "except R := R + ExceptionParam; end;"},
     "inner"},
    {"RaiseLastException outside except does nothing", {"String", "", "RaiseLastException; R := 'on';"}, "on"},
    {"ExceptionToString",
     {"String", "", "R := ExceptionToString(erCustomError, 'x') + '|' + ExceptionToString(ErTypeMismatch, '');"},
     "x|Type Mismatch"},
    {"Null and VarIsNull",
     {"String", "var v: Variant;", "v := Null; if VarIsNull(v) and not VarIsEmpty(v) then R := 'null';"},
     "null"},
    {"Unassigned and VarIsEmpty",
     {"String", "var v: Variant;", "v := 1; v := Unassigned; if VarIsEmpty(v) then R := 'empty';"},
     "empty"},
    {"VarType",
     {"Integer", "var v: Variant; t: Integer;", "v := 'text'; t := VarType(v); v := 5; R := t * 1000 + VarType(v);"},
     "256003"},
};
INSTANTIATE_TEST_SUITE_P(ExceptionsAndVariants, BuiltinResults, ::testing::ValuesIn(kExceptionAndVariantCases),
                         CaseName<ResultCase>);

// ---------------------------------------------------------------------------------------------
// Errors

struct ErrorCase {
    const char* Label;
    BuiltinScript Script;
    // Compared with exec.ExceptionCode() after the failed run.
    TPSError Code;
    // Compared exactly with runner.Error(). For erException the text carries the "Exception: "
    // prefix.
    const char* Text;
};

// Same printing as for ResultCase: only the label appears in gtest messages.
std::ostream& operator<<(std::ostream& out, const ErrorCase& c) { return out << c.Label; }

class BuiltinErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(BuiltinErrors, RunStopsWithError) {
    const ErrorCase& c = GetParam();
    BuiltinRunner runner;
    // Every error case must compile and load, so the failure under test happens at run time inside
    // the built-in.
    ASSERT_TRUE(runner.Load(c.Script));
    EXPECT_FALSE(runner.exec.RunScript());
    EXPECT_EQ(runner.exec.ExceptionCode(), c.Code) << runner.Error();
    EXPECT_EQ(runner.Error(), c.Text);
    // Every error script ends with R := 1 after the failing call, and every one declares R as
    // Integer. R still reading "0" shows the run stopped at the failure.
    EXPECT_EQ(runner.Result(), "0") << "the statement after the failing call must not run";
}

// Index 0 and length + 1 are both outside a 1-based string, and an empty string has no index 1.
// StrToFloat accepts a point only, so '1,5' fails. Round of 1e30 does not fit in 64 bits and
// raises ErMathError. Length of an Integer is rejected as a type mismatch, while High of a Double
// and GetArrayLength of a string fail as calls.
const ErrorCase kErrorCases[] = {
    {"StrGet at 0", {"Integer", "var s: String; c: Char;", "s := 'abc'; c := s[0]; R := 1;"}, erCustomError,
     "Out of string range"},
    {"StrGet after the end", {"Integer", "var s: String; c: Char;", "s := 'abc'; c := s[4]; R := 1;"}, erCustomError,
     "Out of string range"},
    {"StrSet after the end", {"Integer", "var s: String;", "s := 'abc'; s[4] := 'x'; R := 1;"}, erCustomError,
     "Out of string range"},
    {"WStrGet after the end", {"Integer", "var w: WideString;", "w := 'ab'; R := Ord(w[3]); R := 1;"}, erCustomError,
     "Out of string range"},
    {"StrGet of an empty string", {"Integer", "var s: String; c: Char;", "c := s[1]; R := 1;"}, erCustomError,
     "Out of string range"},
    {"StrToFloat of a non-number", {"Integer", "var d: Double;", "d := StrToFloat('1,5'); R := 1;"}, erException,
     "Exception: Invalid float"},
    {"StrToInt64 of a non-number", {"Integer", "var i: Int64;", "i := StrToInt64('12a'); R := 1;"}, erException,
     "Exception: '12a' is not a valid integer value"},
    {"RaiseException without handler", {"Integer", "", "RaiseException(erCustomError, 'stop here'); R := 1;"},
     erCustomError, "stop here"},
    {"Length of an Integer", {"Integer", "var i: Integer;", "R := Length(i); R := 1;"}, ErTypeMismatch,
     "Type Mismatch"},
    {"High of a Double", {"Integer", "var d: Double;", "R := High(d); R := 1;"}, erCouldNotCallProc,
     "Could not call proc"},
    {"GetArrayLength of a string", {"Integer", "var s: String;", "R := GetArrayLength(s); R := 1;"},
     erCouldNotCallProc, "Could not call proc"},
    {"Round of a value beyond 64 bits", {"Integer", "", "R := Round(1e30); R := 1;"}, ErMathError,
     "Math error"},
};
INSTANTIATE_TEST_SUITE_P(Builtins, BuiltinErrors, ::testing::ValuesIn(kErrorCases), CaseName<ErrorCase>);

// ---------------------------------------------------------------------------------------------
// Registration

TEST(BuiltinRegistration, BuiltinsAreRegisteredAgainAfterClearFunctionList) {
    BuiltinRunner runner;
    // Clears the function list before loading. Load and the run succeeding show IntToStr and
    // Length are still available to scripts after clearing.
    runner.exec.ClearFunctionList();
    ASSERT_TRUE(runner.Load({"String", "", "R := IntToStr(Length('abc'));"}));
    ASSERT_TRUE(runner.exec.RunScript()) << runner.Error();
    EXPECT_EQ(runner.Result(), "3");
}

// Builds the compiler by hand instead of runner.Load, so that R can be declared a Variant and the
// script can index a Variant.
TEST(BuiltinRegistration, VariantIndexingNeedsTheHostsVarArrayGet) {
    BuiltinRunner runner;
    TPSPascalCompiler compiler;
    // OnUses is called with each unit name. Only "SYSTEM" adds R, and returning true accepts every
    // unit.
    compiler.OnUses = [](TPSPascalCompiler& self, const AnsiString& name) {
        if (name == "SYSTEM") self.AddUsedVariableN("R", "Variant");
        return true;
    };
    // Compilation succeeds. The missing procedure only shows when the image is loaded.
    ASSERT_TRUE(compiler.Compile("var v: Variant; begin R := v[0]; end."));
    AnsiString image;
    compiler.GetOutput(image);
    // Indexing a Variant compiles to an import of VARARRAYGET. The executor does not register it,
    // so LoadData rejects the image.
    EXPECT_FALSE(runner.exec.LoadData(image.view()));
    EXPECT_EQ(runner.exec.ExceptionCode(), erCannotImport);
    EXPECT_EQ(runner.Error(), "Cannot Import VARARRAYGET");
}

// Notification variants: reads and writes of such a variable go to the executor's events.
TEST(BuiltinRegistration, NotificationVariantsGoToTheEvents) {
    BuiltinRunner runner;
    std::string written;
    // Called for each write to NV with the variable's name and the Variant value; 42 is turned
    // into text, giving "NV=42".
    runner.exec.SetOnSetNVariant([&written](TPSExec*, const rtl::AnsiString& name, rtl::Variant& v) {
        written = name.str() + "=" + rtl::VarToStr(v).str();
    });
    // Answers each read of NV with "read " plus the name, which the script then copies into R.
    runner.exec.SetOnGetNVariant([](TPSExec*, const rtl::AnsiString& name, rtl::Variant& v) {
        v = rtl::Variant(rtl::AnsiString("read ") + name.view());
    });
    TPSPascalCompiler compiler;
    compiler.OnUses = [](TPSPascalCompiler& self, const AnsiString& name) {
        if (name == "SYSTEM") {
            self.AddUsedVariableN("R", "String");
            // The "!NotificationVariant" type makes NV such a variable, so its reads and writes go
            // to the two events set above.
            self.AddUsedVariableN("NV", "!NotificationVariant");
        }
        return true;
    };
    // On failure the compiler's messages are printed, since the script never reached the runner.
    ASSERT_TRUE(compiler.Compile("begin NV := 42; R := NV; end."))
        << ::testing::PrintToString(testing_support::MessageLines(compiler));
    AnsiString image;
    compiler.GetOutput(image);
    // The events must be set before RunScript. Here they are set even before loading.
    ASSERT_TRUE(runner.exec.LoadData(image.view())) << runner.Error();
    ASSERT_TRUE(runner.exec.RunScript()) << runner.Error();
    // Checks both directions: the write reached OnSetNVariant and the read came from
    // OnGetNVariant.
    EXPECT_EQ(written, "NV=42");
    EXPECT_EQ(runner.Result(), "read NV");
}

TEST(BuiltinRegistration, NotificationVariantWithoutEventCannotBeCalled) {
    BuiltinRunner runner;
    TPSPascalCompiler compiler;
    compiler.OnUses = [](TPSPascalCompiler& self, const AnsiString& name) {
        if (name == "SYSTEM") self.AddUsedVariableN("NV", "!NotificationVariant");
        return true;
    };
    // The same image as above but with no events set: compiling and loading still succeed.
    ASSERT_TRUE(compiler.Compile("begin NV := 1; end."));
    AnsiString image;
    compiler.GetOutput(image);
    ASSERT_TRUE(runner.exec.LoadData(image.view()));
    // Writing NV with no event to call stops the run with erCouldNotCallProc.
    EXPECT_FALSE(runner.exec.RunScript());
    EXPECT_EQ(runner.exec.ExceptionCode(), erCouldNotCallProc);
}

// A late-bound object that records its calls: member "Join" joins its arguments' texts,
// property "Value" is read and written.
class RecordingDispatch : public rtl::IDispatch {
public:
    // Always refuses and clears obj. The test hands the object to the script only as a plain
    // IDispatch pointer.
    rtl::HRESULT QueryInterface(const rtl::TGUID&, void** obj) override {
        *obj = nullptr;
        return rtl::E_NOINTERFACE;
    }
    // Only counts. The object lives on the stack, so neither method frees it.
    std::uint32_t AddRef() override { return ++refs; }
    std::uint32_t Release() override { return --refs; }
    // Matches only these exact spellings; any other name reports no such member.
    bool HasMember(std::u16string_view name) override { return name == u"JOIN" || name == u"Join" || name == u"Value"; }
    // Records one line per call: the name, "put" for a property write or "call" otherwise, then
    // each argument's text, marked "(8-bit)" when it arrives as an 8-bit string. Every call
    // returns the AnsiString "result".
    rtl::Variant Invoke(std::u16string_view name, rtl::InvokeKind kind, std::span<rtl::Variant> args,
                        std::span<const std::u16string_view>) override {
        std::string call = rtl::Utf16ToUtf8(name) + (kind == rtl::InvokeKind::PropertyPut ? " put" : " call");
        for (rtl::Variant& arg : args) {
            call += " " + rtl::Utf16ToUtf8(rtl::VarToUnicodeStr(arg).view());
            if (arg.VType == rtl::varString) call += "(8-bit)";
        }
        calls.push_back(call);
        return rtl::Variant(rtl::AnsiString("result"));
    }

    // Starts at 1 for the reference held by the stack owner.
    std::uint32_t refs = 1;
    // Filled in call order, so the expected list also checks the order of calls.
    std::vector<std::string> calls;
};

TEST(BuiltinRegistration, IDispatchInvokeCallsByNameWithTheArguments) {
    BuiltinRunner runner;
    TPSPascalCompiler compiler;
    compiler.OnUses = [](TPSPascalCompiler& self, const AnsiString& name) {
        if (name == "SYSTEM") {
            self.AddUsedVariableN("R", "String");
            // D is a host Variant that the test fills after loading, before the script runs.
            self.AddUsedVariableN("D", "Variant");
        }
        return true;
    };
    ASSERT_TRUE(compiler.Compile("begin R := D.Join(1, 'x'); D.Value := 2; end."))
        << ::testing::PrintToString(testing_support::MessageLines(compiler));
    AnsiString image;
    compiler.GetOutput(image);
    ASSERT_TRUE(runner.exec.LoadData(image.view())) << runner.Error();
    // Declared after LoadData, because D's storage exists only once the image is loaded. The next
    // line overwrites D's Variant in place with the object.
    RecordingDispatch object;
    *VariantAt(runner.exec.GetVar2("D")->Data()) = rtl::Variant(static_cast<rtl::IDispatch*>(&object));
    ASSERT_TRUE(runner.exec.RunScript()) << runner.Error();
    // R receives the "result" returned by the Join call.
    EXPECT_EQ(runner.Result(), "result");
    // Join gets 1 and 'x' (the 'x' carries no 8-bit mark), then the assignment becomes a property
    // put of 2 on Value.
    EXPECT_EQ(object.calls, (std::vector<std::string>{"Join call 1 x", "Value put 2"}));
    // Locals are destroyed in reverse order, so object goes before runner. Clear empties the
    // executor's data while object still exists.
    runner.exec.Clear();
}

TEST(BuiltinRegistration, IDispatchInvokeOnAnEmptyVariantFails) {
    BuiltinRunner runner;
    TPSPascalCompiler compiler;
    compiler.OnUses = [](TPSPascalCompiler& self, const AnsiString& name) {
        if (name == "SYSTEM") self.AddUsedVariableN("D", "Variant");
        return true;
    };
    // D is never given a value, so it stays an empty Variant when the script runs.
    ASSERT_TRUE(compiler.Compile("begin D.Join(1); end."));
    AnsiString image;
    compiler.GetOutput(image);
    ASSERT_TRUE(runner.exec.LoadData(image.view())) << runner.Error();
    // Invoking a member on the empty Variant stops the run with erException and the text checked
    // below.
    EXPECT_FALSE(runner.exec.RunScript());
    EXPECT_EQ(runner.exec.ExceptionCode(), erException);
    EXPECT_EQ(runner.Error(), "Exception: Variant is null, cannot invoke");
}

}  // namespace
}  // namespace ps
