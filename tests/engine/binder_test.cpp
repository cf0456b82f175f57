// The template binder: C++ functions and member functions registered on the executor and
// called from scripts compiled by the compiler, whose host declarations come from
// AddDelphiFunction. Each script leaves its answer in the host variable R, read back by name.
#include <gtest/gtest.h>

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "engine/compiler/compiler.h"
#include "engine/runtime/exec/errors.h"
#include "engine/runtime/exec/exec.h"
#include "engine/runtime/host_calls/binder.h"
#include "engine/runtime/values/value_readers.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/variant.h"
#include "tests/engine/compiler_test_support.h"
#include "tests/engine/script_runner.h"

namespace ps {
namespace {

// Forward declarations let the IsScriptRecord specializations below name these types before their
// definitions further down.
struct Point;
struct Sized;

}  // namespace

// Marks Point as a record the binder may pass. The specialization is written in ps, outside the
// unnamed namespace, because an explicit specialization must be declared in a namespace that
// encloses the template. It also has to come before any registration that uses Point, so the
// binder never sees the primary template's value for it.
template <>
inline constexpr bool binder::IsScriptRecord<Point> = true;
// Sized is marked as a record too, so it passes the binder's record check. It is refused only
// because its two 64-bit fields make it larger than the script's TPoint.
template <>
inline constexpr bool binder::IsScriptRecord<Sized> = true;

namespace {

// ---- Host functions of every parameter and result kind ----

std::int32_t Twice(std::int32_t i) { return 2 * i; }
// Both operands promote to int before adding, so SumBytes(200, -100) gives 100, and the Byte and
// ShortInt arguments must arrive with their signedness intact.
std::int16_t SumBytes(std::uint8_t a, std::int8_t b) { return static_cast<std::int16_t>(a + b); }
// The subtraction runs in int: 65535 - (-1) = 65536, which fits neither Word nor SmallInt but fits
// the Integer result. It only comes out right if 65535 arrives unsigned and -1 arrives signed.
// This one is registered with cdPascal.
std::int32_t WordDiff(std::uint16_t a, std::int16_t b) { return a - b; }
// 4294967294 + 1 = 4294967295, the top of the unsigned 32-bit range, so the result reads back
// correctly only if the binder keeps the value unsigned.
std::uint32_t NextCardinal(std::uint32_t a) { return a + 1; }
// The argument 3000000000 is already outside 32-bit range, and tripling it gives 9000000000, so
// all 64 bits must cross in both directions.
std::int64_t TripleBig(std::int64_t a) { return a * 3; }
bool Negate(bool b) { return !b; }
// The float quotient widens to double on return: HalfOf(3) is 1.5, which is exact in both widths.
double HalfOf(float x) { return x / 2; }
// 0.25 * 4 is exactly 1, so the Extended result compares as "1" with no rounding noise.
long double Quadruple(double x) { return x * 4; }
// 1.5 * 1.5 = 2.25 is exact in float, so narrowing to Single loses nothing.
float Square(long double x) { return static_cast<float>(x * x); }
// Doubling the scaled integer directly avoids any floating-point step: 1.25 becomes 2.5.
rtl::Currency DoublePrice(rtl::Currency c) { return rtl::Currency::FromScaled(c.Scaled * 2); }
rtl::AnsiString Greet(rtl::AnsiString s) { return "Hello, " + s; }
rtl::UnicodeString Doubled(const rtl::UnicodeString& s) { return s + s; }
rtl::WideString Bracketed(rtl::WideString s) { return u"[" + s + u"]"; }
// Adds through Variant arithmetic, so an integer stays integral (41 to 42) and a float stays
// fractional (1.5 to 2.5).
rtl::Variant VarPlusOne(rtl::Variant v) { return v + rtl::Variant(1); }

// File-scope state shared by Store and Stored, so one host call can observe another's effect.
// BinderRunner does not reset it; the only case that reads it writes it first in the same script.
std::int32_t stored = 0;
void Store(std::int32_t i) { stored = i; }
std::int32_t Stored() { return stored; }

// ---- By reference ----

void IncBy(std::int32_t& i, std::int32_t d) { i += d; }
// The uint8 increment truncates back to 8 bits, so 255 becomes 0, and that wrapped value must be
// written back to the script's Byte.
void IncByte(std::uint8_t& b) { ++b; }
void Toggle(bool& b) { b = !b; }
void ScaleBy(double& x, double f) { x *= f; }
// The added constant exceeds 32-bit range, so BumpBig(1) giving 10000000001 proves the whole
// 64-bit slot is read and written back.
void BumpBig(std::int64_t& x) { x += 10000000000; }
void AppendAnsi(rtl::AnsiString& s, rtl::AnsiString t) { s += t; }
void AppendUnicode(rtl::UnicodeString& s, const rtl::UnicodeString& t) { s += t; }
void AppendWide(rtl::WideString& s, rtl::WideString t) { s += t; }
// Multiplies through Variant arithmetic in place: 21 becomes 42 in the caller's Variant.
void DoubleVariant(rtl::Variant& v) { v = v * rtl::Variant(2); }
// Both references are written back after the call, and so is the result. Trace for X = 1, R = 2:
// the swap makes X = 2 and R = 1, the sum is 3, and the script then forms 1*100 + 2*10 + 3 = 123.
std::int32_t SwapSum(std::int32_t& a, std::int32_t& b) {
    std::swap(a, b);
    return a + b;
}
// Used with out parameters. Both values must reach the script: 7 in R plus 1000 once S equals
// 'out' gives 1007.
void GetPair(std::int32_t& a, rtl::AnsiString& s) {
    a = 7;
    s = "out";
}

// Writes the reference before throwing. The exception test expects R to stay 5, so the binder must
// not copy i back when the call ends in an exception.
void FailAfterChange(std::int32_t& i) {
    i = 99;
    throw rtl::Exception("host failed");
}

// ---- Registered against declarations they do not fit ----

bool mismatchCalled = false;
// Registered as CountMismatch, whose declaration has one parameter while this function takes two.
std::int32_t TwoArgs(std::int32_t a, std::int32_t b) {
    mismatchCalled = true;
    return a + b;
}
// Registered as RefMismatch, which the script declares with a var parameter.
void ByValue(std::int32_t) { mismatchCalled = true; }
// Registered as ValueMismatch, which is declared by value. It writes 99, so a call that slipped
// through would also change R from 5.
void ByRef(std::int32_t& i) {
    mismatchCalled = true;
    i = 99;
}
// Registered as ResultMismatch, which the script declares as a procedure.
std::int32_t WithResult(std::int32_t i) {
    mismatchCalled = true;
    return i;
}
// Registered as MissingResult, which the script declares as a function with an Integer result.
void WithoutResult(std::int32_t) { mismatchCalled = true; }

// ---- Arrays, sets and records ----

std::int32_t SumInts(std::span<const std::int32_t> values) {
    // Serves SumInts, SumOpen, ArrayAsSet and VarOpenMismatch. A dynamic array, an open-array
    // literal or a dynamic array passed as an open array all arrive as a read-only span. An empty
    // array gives 0, so the EmptyDynamicArray case yields 0 + 7 = 7.
    std::int32_t sum = 0;
    for (std::int32_t v : values) sum += v;
    return sum;
}
rtl::AnsiString JoinStrings(const std::vector<rtl::AnsiString>& parts) {
    // A ';' follows every element, so ['x', 'yz'] gives "x;yz;" and an empty array gives an empty
    // string.
    rtl::AnsiString out;
    for (const rtl::AnsiString& part : parts) out += part + ";";
    return out;
}
double AverageOf(std::span<const double> values) {
    // An empty span returns -1 instead of dividing by zero. For [1.5, 2.5, 5] the sum is 9, and 9
    // / 3 = 3.
    double sum = 0;
    for (double v : values) sum += v;
    return values.empty() ? -1 : sum / static_cast<double>(values.size());
}
std::vector<std::int32_t> Countdown(std::int32_t n) {
    // Counts down from n to 1, so Countdown(3) is {3, 2, 1}. Any n of 0 or below gives an empty
    // vector, which the script sees as an array of length 0.
    std::vector<std::int32_t> out;
    for (std::int32_t i = n; i > 0; --i) out.push_back(i);
    return out;
}
// The vector is taken by reference, so the binder must copy the grown contents, and the new
// length, back into the script array: ['a'] plus two calls gives "a;b;c;".
void AppendWord(std::vector<rtl::AnsiString>& words, rtl::AnsiString word) { words.push_back(word); }
std::int32_t CountStrings(std::span<const rtl::UnicodeString> values) {
    // Only the element count matters, so the open array of strings just has to arrive with the
    // right size.
    return static_cast<std::int32_t>(values.size());
}

// The ordinals of the set's members, as digits.
rtl::AnsiString Members(binder::SetBytes set) {
    // Scans every bit of every byte the set occupies. The ordinals are appended in decimal with no
    // separator, so [cRed, cBlue] (ordinals 0 and 2) gives "02" and an empty set gives an empty
    // string.
    rtl::AnsiString out;
    for (std::uint32_t k = 0; k < set.Bytes.size() * 8; ++k) {
        if (set.Contains(k)) out += rtl::AnsiString(std::to_string(k));
    }
    return out;
}
// Reports how many bytes the binder handed over. A set of Byte has 256 possible members, which is
// 32 bytes.
std::int32_t SetSize(binder::SetBytes set) { return static_cast<std::int32_t>(set.Bytes.size()); }
// Include changes the by-reference set, and the change must reach the script: [cGreen] (ordinal 1)
// plus 2 gives "12".
void AddMember(binder::SetBytes& set, std::uint8_t ordinal) { set.Include(ordinal); }

// Each argument of an array of const as "tag:value".
rtl::AnsiString Describe(std::span<const rtl::TVarRec> args) {
    // Each entry is written as its numeric VType, a colon, the value and a space, so the expected
    // strings encode the tags: 0 integer, 3 extended, 16 Int64, 11 AnsiString, 17 UnicodeString, 2
    // char, 6 PChar and 13 Variant. Extended values print through std::to_string with six
    // decimals, so 2.5 shows as "2.500000". A Word argument arrives tagged as an integer.
    std::string out;
    for (const rtl::TVarRec& a : args) {
        out += std::to_string(a.VType) + ":";
        switch (a.VType) {
            case rtl::vtInteger: out += std::to_string(a.VInteger); break;
            case rtl::vtExtended: out += std::to_string(static_cast<double>(*a.VExtended)); break;
            case rtl::vtInt64: out += std::to_string(*a.VInt64); break;
            case rtl::vtChar: out += a.VChar; break;
            case rtl::vtAnsiString: out += rtl::AnsiString::viewRaw(a.VAnsiString); break;
            case rtl::vtUnicodeString:
                out += rtl::Utf16ToUtf8(rtl::UnicodeString::viewRaw(a.VUnicodeString));
                break;
            case rtl::vtPChar: out += a.VPChar; break;
            case rtl::vtVariant: out += rtl::Utf16ToUtf8(rtl::VarToUnicodeStr(*a.VVariant).view()); break;
            default: out += "?"; break;
        }
        out += " ";
    }
    return rtl::AnsiString(out);
}

// Field order and widths follow TPoint's X, Y: Integer. The by-reference case relies on this when
// it reads back the moved coordinates.
struct Point {
    std::int32_t X;
    std::int32_t Y;
};
// Its two 64-bit fields are larger than TPoint, so a script TPoint is refused for it with "Type
// Mismatch".
struct Sized {
    std::int64_t A;
    std::int64_t B;
};

// Also registered as NamedArea, where a TNamed record, whose Name field is an AnsiString, must be
// refused instead of being read as a Point. For P = (6, 7) the area is 42.
std::int32_t PointArea(const Point& p) { return p.X * p.Y; }
// Moves X and Y in opposite directions so both fields must be written back: (1, 10) moved by 3
// becomes (4, 7), which reads as 407.
void MovePoint(Point& p, std::int32_t dx) {
    p.X += dx;
    p.Y -= dx;
}
// Takes a const reference, but it is registered against a var record declaration, and the call is
// refused before it runs.
void ConstPoint(const Point&) { mismatchCalled = true; }
std::int32_t WrongSize(const Sized& s) {
    mismatchCalled = true;
    return static_cast<std::int32_t>(s.A);
}

// Bound through RegisterDelphiMethod to the runner's own instance, so its total persists across
// calls within one script. Add returns the running total after adding. In BoundMethod, 2 and 5
// make 7, and AccTotal * 10 = 70 is read before AccAdd(1) raises the total to 8, giving 78.
class Accumulator {
public:
    std::int32_t Add(std::int32_t i) { return total_ += i; }
    std::int32_t Total() const { return total_; }

private:
    std::int32_t total_ = 0;
};

// Name and definition pairs passed to AddTypeS in array order. TColors refers to TColor, so TColor
// has to be added first.
const char* const kHostTypes[][2] = {
    {"TIntArray", "array of Integer"},
    {"TStrArray", "array of AnsiString"},
    {"TColor", "(cRed, cGreen, cBlue)"},
    {"TColors", "set of TColor"},
    {"TWide", "set of Byte"},
    {"TPoint", "record X, Y: Integer; end"},
    {"TNamed", "record Name: AnsiString; N: Integer; end"},
};

// Pascal headers compiled into the SYSTEM unit. Each name here has a matching registration in
// RegisterAll, and several headers deliberately disagree with the C++ signature bound to them.
const char* const kHostDeclarations[] = {
    "function SumInts(a: TIntArray): Integer;",
    "function JoinStrings(const a: TStrArray): AnsiString;",
    "function SumOpen(a: array of Integer): Integer;",
    "function AverageOf(a: array of Double): Double;",
    "function CountStrings(a: array of string): Integer;",
    "function Members(s: TColors): AnsiString;",
    "function SetSize(s: TWide): Integer;",
    "procedure AddMember(var s: TColors; k: Byte);",
    "function PointArea(const p: TPoint): Integer;",
    "procedure MovePoint(var p: TPoint; dx: Integer);",
    "function NamedArea(const p: TNamed): Integer;",
    "function ArrayAsSet(s: TColors): Integer;",
    "function VarOpenMismatch(var a: array of Integer): Integer;",
    "procedure VarRecordMismatch(var p: TPoint);",
    "function Describe(a: array of const): AnsiString;",
    "function Countdown(n: Integer): TIntArray;",
    "procedure AppendWord(var a: TStrArray; w: AnsiString);",
    "function WrongRecordSize(const p: TPoint): Integer;",
    "function Twice(i: Integer): Integer;",
    "function SumBytes(a: Byte; b: ShortInt): SmallInt;",
    "function WordDiff(a: Word; b: SmallInt): Integer;",
    "function NextCardinal(a: Cardinal): Cardinal;",
    "function TripleBig(a: Int64): Int64;",
    "function Negate(b: Boolean): Boolean;",
    "function HalfOf(x: Single): Double;",
    "function Quadruple(x: Double): Extended;",
    "function Square(x: Extended): Single;",
    "function DoublePrice(c: Currency): Currency;",
    "function Greet(s: AnsiString): AnsiString;",
    "function Doubled(const s: UnicodeString): UnicodeString;",
    "function Bracketed(s: WideString): WideString;",
    "function VarPlusOne(v: Variant): Variant;",
    "procedure Store(i: Integer);",
    "function Stored: Integer;",
    "procedure IncBy(var i: Integer; d: Integer);",
    "procedure IncByte(var b: Byte);",
    "procedure Toggle(var b: Boolean);",
    "procedure ScaleBy(var x: Double; f: Double);",
    "procedure BumpBig(var x: Int64);",
    "procedure AppendAnsi(var s: AnsiString; t: AnsiString);",
    "procedure AppendUnicode(var s: UnicodeString; const t: UnicodeString);",
    "procedure AppendWide(var s: WideString; t: WideString);",
    "procedure DoubleVariant(var v: Variant);",
    "function SwapSum(var a: Integer; var b: Integer): Integer;",
    "procedure GetPair(out a: Integer; out s: AnsiString);",
    "function AccAdd(i: Integer): Integer;",
    "function AccTotal: Integer;",
    "function Triple(i: Integer): Integer;",
    "procedure FailAfterChange(var i: Integer);",
    "function CountMismatch(i: Integer): Integer;",
    "procedure RefMismatch(var i: Integer);",
    "procedure ValueMismatch(i: Integer);",
    "procedure ResultMismatch(i: Integer);",
    "function MissingResult(i: Integer): Integer;",
};

using HostScript = testing_support::RunnerScript;

// Runs scripts against an executor with every host function of this file bound; the SYSTEM unit
// declares the host types and functions.
class BinderRunner : public testing_support::ScriptRunner {
public:
    // mismatchCalled is global, so it is cleared for every runner before any script can set it.
    // The registrations happen here, but OnSystem only runs when a script is compiled. Types are
    // added before the declarations because the declarations refer to them.
    BinderRunner() {
        mismatchCalled = false;
        RegisterAll();
        OnSystem = [](TPSPascalCompiler& self) {
            for (const auto& type : kHostTypes) self.AddTypeS(AnsiString(type[0]), AnsiString(type[1]));
            for (const char* decl : kHostDeclarations) self.AddDelphiFunction(AnsiString(decl));
        };
    }

    // Member objects are initialized before the constructor body calls RegisterAll, so the address
    // bound there already refers to a live object. The binding lasts only as long as this runner.
    Accumulator accumulator;

private:
    // Some C++ functions are bound under several script names: SumInts serves four and PointArea
    // two. The *Mismatch names and WrongRecordSize are paired with functions they do not fit, to
    // provoke refusals. Most bindings use cdRegister, and a few use the other conventions.
    void RegisterAll() {
        RegisterDelphiFunction(exec, "Twice", &Twice, cdRegister);
        RegisterDelphiFunction(exec, "SumInts", &SumInts, cdRegister);
        RegisterDelphiFunction(exec, "JoinStrings", &JoinStrings, cdRegister);
        RegisterDelphiFunction(exec, "SumOpen", &SumInts, cdRegister);
        RegisterDelphiFunction(exec, "AverageOf", &AverageOf, cdRegister);
        RegisterDelphiFunction(exec, "CountStrings", &CountStrings, cdRegister);
        RegisterDelphiFunction(exec, "Members", &Members, cdRegister);
        RegisterDelphiFunction(exec, "SetSize", &SetSize, cdRegister);
        RegisterDelphiFunction(exec, "AddMember", &AddMember, cdRegister);
        RegisterDelphiFunction(exec, "PointArea", &PointArea, cdRegister);
        RegisterDelphiFunction(exec, "MovePoint", &MovePoint, cdRegister);
        RegisterDelphiFunction(exec, "NamedArea", &PointArea, cdRegister);
        RegisterDelphiFunction(exec, "ArrayAsSet", &SumInts, cdRegister);
        RegisterDelphiFunction(exec, "VarOpenMismatch", &SumInts, cdRegister);
        RegisterDelphiFunction(exec, "VarRecordMismatch", &ConstPoint, cdRegister);
        RegisterDelphiFunction(exec, "Describe", &Describe, cdRegister);
        RegisterDelphiFunction(exec, "Countdown", &Countdown, cdRegister);
        RegisterDelphiFunction(exec, "AppendWord", &AppendWord, cdRegister);
        RegisterDelphiFunction(exec, "WrongRecordSize", &WrongSize, cdRegister);
        RegisterDelphiFunction(exec, "SumBytes", &SumBytes, cdRegister);
        RegisterDelphiFunction(exec, "WordDiff", &WordDiff, cdPascal);
        RegisterDelphiFunction(exec, "NextCardinal", &NextCardinal, cdCdecl);
        RegisterDelphiFunction(exec, "TripleBig", &TripleBig, cdStdCall);
        RegisterDelphiFunction(exec, "Negate", &Negate, cdSafeCall);
        RegisterDelphiFunction(exec, "HalfOf", &HalfOf, cdRegister);
        RegisterDelphiFunction(exec, "Quadruple", &Quadruple, cdRegister);
        RegisterDelphiFunction(exec, "Square", &Square, cdRegister);
        RegisterDelphiFunction(exec, "DoublePrice", &DoublePrice, cdRegister);
        RegisterDelphiFunction(exec, "Greet", &Greet, cdRegister);
        RegisterDelphiFunction(exec, "Doubled", &Doubled, cdRegister);
        RegisterDelphiFunction(exec, "Bracketed", &Bracketed, cdRegister);
        RegisterDelphiFunction(exec, "VarPlusOne", &VarPlusOne, cdRegister);
        RegisterDelphiFunction(exec, "Store", &Store, cdRegister);
        RegisterDelphiFunction(exec, "Stored", &Stored, cdRegister);
        RegisterDelphiFunction(exec, "IncBy", &IncBy, cdRegister);
        RegisterDelphiFunction(exec, "IncByte", &IncByte, cdRegister);
        RegisterDelphiFunction(exec, "Toggle", &Toggle, cdRegister);
        RegisterDelphiFunction(exec, "ScaleBy", &ScaleBy, cdRegister);
        RegisterDelphiFunction(exec, "BumpBig", &BumpBig, cdRegister);
        RegisterDelphiFunction(exec, "AppendAnsi", &AppendAnsi, cdRegister);
        RegisterDelphiFunction(exec, "AppendUnicode", &AppendUnicode, cdRegister);
        RegisterDelphiFunction(exec, "AppendWide", &AppendWide, cdRegister);
        RegisterDelphiFunction(exec, "DoubleVariant", &DoubleVariant, cdRegister);
        RegisterDelphiFunction(exec, "SwapSum", &SwapSum, cdRegister);
        RegisterDelphiFunction(exec, "GetPair", &GetPair, cdRegister);
        RegisterDelphiMethod(exec, "AccAdd", &accumulator, &Accumulator::Add, cdRegister);
        RegisterDelphiMethod(exec, "AccTotal", &accumulator, &Accumulator::Total, cdRegister);
        // A lambda without captures is accepted like a plain function pointer.
        RegisterDelphiFunction(
            exec, "Triple", [](std::int32_t i) { return 3 * i; }, cdRegister);
        RegisterDelphiFunction(exec, "FailAfterChange", &FailAfterChange, cdRegister);
        RegisterDelphiFunction(exec, "CountMismatch", &TwoArgs, cdRegister);
        RegisterDelphiFunction(exec, "RefMismatch", &ByValue, cdRegister);
        RegisterDelphiFunction(exec, "ValueMismatch", &ByRef, cdRegister);
        RegisterDelphiFunction(exec, "ResultMismatch", &WithResult, cdRegister);
        RegisterDelphiFunction(exec, "MissingResult", &WithoutResult, cdRegister);
    }
};

// Label names the test instance. Script holds the type of R, any extra var declarations and the
// statement body. Expected is R's value as text, as Result returns it.
struct BinderCase {
    const char* Label;
    HostScript Script;
    const char* Expected;
};

// Lets gtest print the label for a failing case instead of the raw bytes of the struct.
void PrintTo(const BinderCase& c, std::ostream* os) { *os << c.Label; }

// Turns the label into the instance name through TestNameOf.
std::string CaseName(const ::testing::TestParamInfo<BinderCase>& param) {
    return testing_support::TestNameOf(param.param.Label);
}

class BinderCallTest : public ::testing::TestWithParam<BinderCase> {};

// Every case gets a fresh runner, so the accumulator and mismatchCalled start clean. A failed run
// streams the executor's error text.
TEST_P(BinderCallTest, ScriptSeesTheHostResult) {
    const BinderCase& c = GetParam();
    BinderRunner runner;
    ASSERT_TRUE(runner.Run(c.Script)) << runner.Error();
    EXPECT_EQ(runner.Result(), c.Expected);
}

// ---- Parameters and results by value ----

const BinderCase kByValueCases[] = {
    {"Integer", {"Integer", "", "R := Twice(21);"}, "42"},
    {"NegativeInteger", {"Integer", "", "R := Twice(-4);"}, "-8"},
    {"ByteAndShortInt", {"Integer", "", "R := SumBytes(200, -100);"}, "100"},
    {"WordAndSmallInt", {"Integer", "", "R := WordDiff(65535, -1);"}, "65536"},
    {"Cardinal", {"Cardinal", "", "R := NextCardinal(4294967294);"}, "4294967295"},
    {"Int64", {"Int64", "", "R := TripleBig(3000000000);"}, "9000000000"},
    {"Boolean", {"Integer", "", "if Negate(False) then R := 1 else R := 2;"}, "1"},
    {"BooleanTrue", {"Integer", "", "if Negate(True) then R := 1 else R := 2;"}, "2"},
    {"SingleToDouble", {"Double", "", "R := HalfOf(3);"}, "1.5"},
    {"DoubleToExtended", {"Extended", "", "R := Quadruple(0.25);"}, "1"},
    {"ExtendedToSingle", {"Single", "", "R := Square(1.5);"}, "2.25"},
    {"Currency", {"Currency", "", "R := DoublePrice(1.25);"}, "2.5"},
    {"AnsiString", {"AnsiString", "", "R := Greet('Ann');"}, "Hello, Ann"},
    {"UnicodeString", {"UnicodeString", "", "R := Doubled('ab');"}, "abab"},
    {"WideString", {"WideString", "", "R := Bracketed('w');"}, "[w]"},
    {"VariantInteger", {"Variant", "", "R := VarPlusOne(41);"}, "42"},
    {"VariantDouble", {"Variant", "", "R := VarPlusOne(1.5);"}, "2.5"},
    {"ProcedureWithoutResult", {"Integer", "", "Store(9); R := Stored;"}, "9"},
    {"CapturelessLambda", {"Integer", "", "R := Triple(14);"}, "42"},
    {"BoundMethod", {"Integer", "", "AccAdd(2); AccAdd(5); R := AccTotal * 10 + AccAdd(1);"}, "78"},
};
// The same labels, such as "Integer", occur in several tables, and the instantiation prefixes keep
// the generated names distinct.
INSTANTIATE_TEST_SUITE_P(ByValue, BinderCallTest, ::testing::ValuesIn(kByValueCases), CaseName);

// ---- var and out parameters changed by the host ----

const BinderCase kByReferenceCases[] = {
    {"Integer", {"Integer", "", "R := 5; IncBy(R, 3);"}, "8"},
    {"ByteWraps", {"Byte", "", "R := 255; IncByte(R);"}, "0"},
    {"Boolean", {"Integer", "var B: Boolean;", "B := True; Toggle(B); if B then R := 1 else R := 0;"}, "0"},
    {"Double", {"Double", "", "R := 1.5; ScaleBy(R, 3);"}, "4.5"},
    {"Int64", {"Int64", "", "R := 1; BumpBig(R);"}, "10000000001"},
    {"AnsiString", {"AnsiString", "", "R := 'ab'; AppendAnsi(R, 'cd');"}, "abcd"},
    {"UnicodeString", {"UnicodeString", "", "R := 'ab'; AppendUnicode(R, 'cd');"}, "abcd"},
    {"WideString", {"WideString", "", "R := 'ab'; AppendWide(R, 'cd');"}, "abcd"},
    {"Variant", {"Variant", "", "R := 21; DoubleVariant(R);"}, "42"},
    {"TwoVarsAndResult",
     {"Integer", "var X, Y: Integer;", "X := 1; R := 2; Y := SwapSum(X, R); R := R * 100 + X * 10 + Y;"},
     "123"},
    {"OutParameters",
     {"Integer", "var S: AnsiString;", "GetPair(R, S); if S = 'out' then R := R + 1000;"},
     "1007"},
};
// IncByte is declared with a var parameter, so R has to be a Byte for the ByteWraps case to wrap
// at 255.
INSTANTIATE_TEST_SUITE_P(ByReference, BinderCallTest, ::testing::ValuesIn(kByReferenceCases), CaseName);

// ---- Dynamic arrays, open arrays, sets and records ----

const BinderCase kCompoundCases[] = {
    {"DynamicArrayAsSpan",
     {"Integer", "var A: TIntArray;", "SetLength(A, 3); A[0] := 1; A[1] := 20; A[2] := 300; R := SumInts(A);"},
     "321"},
    {"EmptyDynamicArray", {"Integer", "var A: TIntArray;", "R := SumInts(A) + 7;"}, "7"},
    {"DynamicArrayOfStrings",
     {"AnsiString", "var A: TStrArray;", "SetLength(A, 2); A[0] := 'x'; A[1] := 'yz'; R := JoinStrings(A);"},
     "x;yz;"},
    {"DynamicArrayResult",
     {"Integer", "var A: TIntArray;", "A := Countdown(3); R := Length(A) * 1000 + A[0] * 100 + A[1] * 10 + A[2];"},
     "3321"},
    {"EmptyDynamicArrayResult", {"Integer", "var A: TIntArray;", "A := Countdown(0); R := Length(A) + 5;"}, "5"},
    {"DynamicArrayByReference",
     {"AnsiString", "var A: TStrArray;",
      "SetLength(A, 1); A[0] := 'a'; AppendWord(A, 'b'); AppendWord(A, 'c'); R := JoinStrings(A);"},
     "a;b;c;"},
    {"OpenArrayOfIntegers", {"Integer", "", "R := SumOpen([4, 5, 6]);"}, "15"},
    {"OpenArrayFromDynamicArray",
     {"Integer", "var A: TIntArray;", "SetLength(A, 2); A[0] := 8; A[1] := 9; R := SumOpen(A);"},
     "17"},
    {"OpenArrayOfDoubles", {"Double", "", "R := AverageOf([1.5, 2.5, 5]);"}, "3"},
    {"OpenArrayOfStrings", {"Integer", "", "R := CountStrings(['a', 'b', 'c', 'd']);"}, "4"},
    {"ArrayOfConstIntegersAndFloats", {"AnsiString", "var I: Integer; W: Word; D: Double;",
      "I := -2; W := 7; D := 2.5; R := Describe([W, I, D]);"},
     "0:7 0:-2 3:2.500000 "},
    {"ArrayOfConstStringsAndInt64",
     {"AnsiString", "var B: Int64; S: AnsiString; U: UnicodeString; C: Char;",
      "B := 5000000000; S := 'ab'; U := 'uv'; C := 'z'; R := Describe([B, S, U, C]);"},
     "16:5000000000 11:ab 17:uv 2:z "},
    {"ArrayOfConstLiterals", {"AnsiString", "", "R := Describe([7, -2, 2.5, 'ab']);"},
     "0:7 0:-2 3:2.500000 11:ab "},
    {"EmptyArrayOfConst", {"AnsiString", "", "R := 'e' + Describe([]);"}, "e"},
    {"ArrayOfConstVariantAndPChar", {"AnsiString", "var V: Variant; P: PChar; E: PChar;",
      "V := 42; P := 'pc'; R := Describe([V, P, E]);"},
     "13:42 6:pc 6: "},
    {"SetMembers", {"AnsiString", "", "R := Members([cRed, cBlue]);"}, "02"},
    {"EmptySet", {"AnsiString", "", "R := 'e' + Members([]);"}, "e"},
    {"SetOfByteSize", {"Integer", "var S: TWide;", "R := SetSize(S);"}, "32"},
    {"SetByReference",
     {"AnsiString", "var S: TColors;", "S := [cGreen]; AddMember(S, 2); R := Members(S);"},
     "12"},
    {"RecordByConstReference",
     {"Integer", "var P: TPoint;", "P.X := 6; P.Y := 7; R := PointArea(P);"},
     "42"},
    {"RecordByReference",
     {"Integer", "var P: TPoint;", "P.X := 1; P.Y := 10; MovePoint(P, 3); R := P.X * 100 + P.Y;"},
     "407"},
};
// In ArrayOfConstVariantAndPChar, E is never assigned, and the expected "6: " shows it still
// passes with the PChar tag and an empty value.
INSTANTIATE_TEST_SUITE_P(Compound, BinderCallTest, ::testing::ValuesIn(kCompoundCases), CaseName);

// Values whose script type does not fit the C++ parameter: the shape matches, so the host
// refuses the value itself with "Type Mismatch" and is never called.
struct TypeMismatchCase {
    // No expected value is needed, because every case must end with R at 5.
    const char* Label;
    HostScript Script;
};

void PrintTo(const TypeMismatchCase& c, std::ostream* os) { *os << c.Label; }

class BinderTypeMismatchTest : public ::testing::TestWithParam<TypeMismatchCase> {};

// Load compiles and loads without running, so RunScript is checked separately. Each script sets R
// := 5 first, so a result of 5 proves execution stopped at the refused call. mismatchCalled
// staying false proves the host never ran.
TEST_P(BinderTypeMismatchTest, ValueIsRefused) {
    BinderRunner runner;
    ASSERT_TRUE(runner.Load(GetParam().Script));
    EXPECT_FALSE(runner.exec.RunScript());
    EXPECT_EQ(runner.exec.ExceptionCode(), erException) << runner.Error();
    EXPECT_EQ(runner.exec.ExceptionString().str(), "Type Mismatch");
    EXPECT_FALSE(mismatchCalled);
    EXPECT_EQ(runner.Result(), "5");
}

// A record with an AnsiString field, a set passed where a span is expected, and a record of a
// different size each match the declared shape but not the C++ value type.
const TypeMismatchCase kTypeMismatchCases[] = {
    {"RecordOwningAString", {"Integer", "var P: TNamed;", "R := 5; P.N := 1; R := NamedArea(P);"}},
    {"SetForAnArray", {"Integer", "", "R := 5; R := ArrayAsSet([cRed]);"}},
    {"RecordOfAnotherSize", {"Integer", "var P: TPoint;", "R := 5; P.X := 1; R := WrongRecordSize(P);"}},
};
// Names each instance after its label, in the same way as CaseName.
INSTANTIATE_TEST_SUITE_P(Binder, BinderTypeMismatchTest, ::testing::ValuesIn(kTypeMismatchCases),
                         [](const ::testing::TestParamInfo<TypeMismatchCase>& param) {
                             return testing_support::TestNameOf(param.param.Label);
                         });

// A host exception ends the run with erException and its message; the caller's variable keeps
// its value because the write-back never happens.
TEST(BinderExceptionTest, HostExceptionStopsTheScript) {
    // FailAfterChange sets its reference to 99 and then throws. R must still be 5, and the
    // trailing R := 6 must never run.
    BinderRunner runner;
    ASSERT_TRUE(runner.Load({"Integer", "", "R := 5; FailAfterChange(R); R := 6;"}));
    EXPECT_FALSE(runner.exec.RunScript());
    EXPECT_EQ(runner.exec.ExceptionCode(), erException) << runner.Error();
    EXPECT_EQ(runner.exec.ExceptionString().str(), "host failed");
    EXPECT_EQ(runner.Result(), "5");
}

// ---- Declarations that disagree with the C++ signature ----

struct MismatchCase {
    // All the cases share one declaration section, P and A, so only the body varies.
    const char* Label;
    const char* Body;
};

void PrintTo(const MismatchCase& c, std::ostream* os) { *os << c.Label; }

class BinderMismatchTest : public ::testing::TestWithParam<MismatchCase> {};

// These disagreements are in the call's shape (parameter count, var versus value, presence of a
// result), and they fail with erCouldNotCallProc instead of the value-level "Type Mismatch".
TEST_P(BinderMismatchTest, CallFailsWithoutCallingTheHost) {
    BinderRunner runner;
    ASSERT_TRUE(runner.Load({"Integer", "var P: TPoint; A: TIntArray;", GetParam().Body}));
    EXPECT_FALSE(runner.exec.RunScript());
    EXPECT_EQ(runner.exec.ExceptionCode(), erCouldNotCallProc) << runner.Error();
    EXPECT_FALSE(mismatchCalled);
    EXPECT_EQ(runner.Result(), "5");
}

// The last two cases pass a var open array where the C++ side expects a read-only span, and a var
// record where it expects a const reference.
const MismatchCase kMismatchCases[] = {
    {"ParameterCount", "R := 5; R := CountMismatch(1);"},
    {"VarDeclaredValueInCpp", "R := 5; RefMismatch(R);"},
    {"ValueDeclaredReferenceInCpp", "R := 5; ValueMismatch(R);"},
    {"ResultInCppOnly", "R := 5; ResultMismatch(R);"},
    {"ResultDeclaredOnly", "R := 5; R := MissingResult(1);"},
    {"VarOpenArrayForSpan", "R := 5; R := VarOpenMismatch(A);"},
    {"VarRecordForConstReference", "R := 5; VarRecordMismatch(P);"},
};
INSTANTIATE_TEST_SUITE_P(Binder, BinderMismatchTest, ::testing::ValuesIn(kMismatchCases),
                         [](const ::testing::TestParamInfo<MismatchCase>& param) {
                             return testing_support::TestNameOf(param.param.Label);
                         });

// ---- Calling conventions ----

TEST(BinderRegistrationTest, KeepsValidCallingConventionsAndRefusesOthers) {
    // A separate executor, so none of the BinderRunner registrations interfere.
    TPSExec exec;
    // Each of the values 0 to 4 is accepted. The record's Ext1 carries a NativeBinding holding the
    // same value, and Ext2 stays null. Registering "Twice" repeatedly in this loop is accepted
    // each time.
    for (std::uint8_t cc = 0; cc <= 4; ++cc) {
        TProcRec* rec = RegisterDelphiFunction(exec, "Twice", &Twice, static_cast<TPSCallingConvention>(cc));
        ASSERT_NE(rec, nullptr) << int{cc};
        EXPECT_EQ(static_cast<binder::NativeBinding*>(rec->Ext1)->CallingConvention, cc);
        EXPECT_EQ(rec->Ext2, nullptr);
    }
    // Values outside 0 to 4 make registration return nullptr instead of producing a record.
    for (std::uint8_t cc : {std::uint8_t{5}, std::uint8_t{255}}) {
        EXPECT_EQ(RegisterDelphiFunction(exec, "Twice", &Twice, static_cast<TPSCallingConvention>(cc)), nullptr)
            << int{cc};
    }
}

TEST(BinderRegistrationTest, UnregisteredConventionLeavesTheImportUnbound) {
    TPSExec exec;
    // After the refused registration nothing is bound to Twice. The script below still compiles
    // against the declaration, and loading its image fails with erCannotImport.
    EXPECT_EQ(RegisterDelphiFunction(exec, "Twice", &Twice, static_cast<TPSCallingConvention>(7)), nullptr);
    TPSPascalCompiler compiler;
    // Supplies the Twice declaration when the SYSTEM unit is used, and accepts every unit name.
    compiler.OnUses = [](TPSPascalCompiler& self, const AnsiString& name) {
        if (name == "SYSTEM") self.AddDelphiFunction("function Twice(i: Integer): Integer;");
        return true;
    };
    ASSERT_TRUE(compiler.Compile("var X: Integer; begin X := Twice(1); end."));
    AnsiString image;
    compiler.GetOutput(image);
    EXPECT_FALSE(exec.LoadData(image.view()));
    EXPECT_EQ(exec.ExceptionCode(), erCannotImport);
}

}  // namespace
}  // namespace ps
