// The interpreter's instructions on hand-built images: arithmetic in every width, reals,
// currency, the three string kinds, records, arrays, sets, comparisons, jumps, pointers,
// Variants and the errors of malformed operands.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/runtime/exec/exec.h"
#include "engine/runtime/host_calls/object_hooks.h"
#include "engine/runtime/values/values.h"
#include "platform/codepage.h"
#include "platform/object.h"
#include "runtime_test_support.h"

namespace ps {
namespace {

using test::CodeBuilder;
using test::ExecFixture;
using test::Local;
using test::Param;
using test::WriteInteger;

// Plain fixture for the TEST_F cases. Each test builds globals into image and runs one main
// procedure.
class Interpreter : public ExecFixture {};

// ---------------------------------------------------------------------------------------------
// Integer arithmetic

struct IntCase {
    const char* name;
    std::uint8_t code;   // destination type
    std::int64_t initial;
    // One of the co* operators applied by opCalculate.
    std::uint8_t op;
    // Type code of the constant operand. It can differ from the destination's code, so widening
    // and narrowing are exercised.
    std::uint8_t srcCode;
    std::int64_t src;
    std::int64_t expected;  // the destination read as a 64-bit integer
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << c.name; }

class InterpreterIntegers : public ExecFixture, public ::testing::WithParamInterface<IntCase> {};

// Assigns the initial value as a constant of the destination's own type, applies op with a
// constant of srcCode, and reads the global back as a 64-bit integer.
TEST_P(InterpreterIntegers, ComputeInTheDestinationWidth) {
    const IntCase& c = GetParam();
    const std::uint32_t g = image.var(TypeOf(c.code));
    CodeBuilder code;
    WriteInteger(code.op(opAssign).var(g).constant(TypeOf(c.code)), c.code, c.initial);
    WriteInteger(code.op(opCalculate).byte(c.op).var(g).constant(TypeOf(c.srcCode)), c.srcCode, c.src);
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish())) << ErrorString();
    EXPECT_EQ(test::GlobalInt(exec, g), c.expected);
}

// The minimum 32-bit value, written as -2147483647 - 1 so that no literal is outside the int
// range.
constexpr std::int64_t kMin32 = -2147483647 - 1;
constexpr std::int64_t kMax64 = 0x7FFFFFFFFFFFFFFF;

// Wraparound comes from storing in the destination width: 200 + 100 = 300 leaves 44 in a byte, and
// 100 + 100 in a signed byte leaves -56. The operand is not narrowed first: 200 div 300 gives 0,
// where 300 cut to a byte (44) would give 4. Shifts are logical in 32 bits: -8 becomes 0xFFFFFFF8,
// shifts to 0x7FFFFFFC and keeps 0xFC, which is -4. -9000000000 div 7 truncates to -1285714285 and
// leaves remainder -5.
INSTANTIATE_TEST_SUITE_P(
    Widths, InterpreterIntegers,
    ::testing::Values(
        IntCase{"U8AddWraps", tcU8, 200, coAdd, tcS32, 100, 44}, IntCase{"U8SubWraps", tcU8, 5, coSubtract, tcS32, 10, 251},
        IntCase{"U8MulWraps", tcU8, 16, coMultiply, tcU8, 17, 16},
        IntCase{"U8DivIn32Bits", tcU8, 200, coDivide, tcS32, 300, 0},
        IntCase{"U8ShrFillsZeros", tcU8, 0x81, coShiftRight, tcU8, 1, 0x40},
        IntCase{"S8AddWraps", tcS8, 100, coAdd, tcS8, 100, -56},
        IntCase{"S8ShrWidensWithSign", tcS8, -8, coShiftRight, tcS32, 1, -4},
        IntCase{"S8DivMinByMinusOne", tcS8, -128, coDivide, tcS32, -1, -128},
        IntCase{"U16AddWraps", tcU16, 65535, coAdd, tcS32, 1, 0},
        IntCase{"S16AddWraps", tcS16, 32767, coAdd, tcS32, 1, -32768},
        IntCase{"U32SubWraps", tcU32, 0, coSubtract, tcS32, 1, 4294967295},
        IntCase{"U32DividesUnsigned", tcU32, 4000000000, coDivide, tcU32, 3, 1333333333},
        IntCase{"S32AddWraps", tcS32, 2147483647, coAdd, tcS32, 1, kMin32},
        IntCase{"S32DivTruncates", tcS32, -7, coDivide, tcS32, 2, -3},
        IntCase{"S32ModKeepsSign", tcS32, -7, coModulo, tcS32, 2, -1},
        IntCase{"S32MinDivMinusOneWraps", tcS32, kMin32, coDivide, tcS32, -1, kMin32},
        IntCase{"S32ShlUsesLow5Bits", tcS32, 1, coShiftLeft, tcS32, 33, 2},
        IntCase{"S32ShrFillsZeros", tcS32, -1, coShiftRight, tcS32, 28, 15},
        IntCase{"S32And", tcS32, 12, coAnd, tcS32, 10, 8}, IntCase{"S32Or", tcS32, 12, coOr, tcS32, 3, 15},
        IntCase{"S32Xor", tcS32, 12, coXor, tcS32, 10, 6},
        IntCase{"S32FromInt64LowBits", tcS32, 1, coAdd, tcS64, 0x100000002, 3},
        IntCase{"S64AddWraps", tcS64, kMax64, coAdd, tcS64, 1, -kMax64 - 1},
        IntCase{"S64Multiplies", tcS64, 3000000000, coMultiply, tcS32, 3, 9000000000},
        IntCase{"S64ShlBeyond32", tcS64, 1, coShiftLeft, tcS32, 40, 1099511627776},
        IntCase{"S64Div", tcS64, -9000000000, coDivide, tcS32, 7, -1285714285},
        IntCase{"S64Mod", tcS64, -9000000000, coModulo, tcS32, 7, -5},
        IntCase{"S64FromU32ZeroExtended", tcS64, 0, coAdd, tcU32, 4294967295, 4294967295},
        IntCase{"CharAdd", tcChar, 'A', coAdd, tcS32, 2, 'C'},
        IntCase{"WideCharSub", tcWideChar, 0x20AC, coSubtract, tcS32, 1, 0x20AB}),
    [](const ::testing::TestParamInfo<IntCase>& c) { return std::string(c.param.name); });

struct CalcErrorCase {
    const char* name;
    std::uint8_t code;
    std::uint8_t op;
    std::int64_t src;
    TPSError error;
};

void PrintTo(const CalcErrorCase& c, std::ostream* os) { *os << c.name; }

class InterpreterCalcErrors : public ExecFixture, public ::testing::WithParamInterface<CalcErrorCase> {};

// The destination starts at 1, then one calculate with a 32-bit constant must fail with the case's
// error code.
TEST_P(InterpreterCalcErrors, AreReported) {
    const CalcErrorCase& c = GetParam();
    const std::uint32_t g = image.var(TypeOf(c.code));
    CodeBuilder code;
    // The string case skips this assignment because assigning an integer constant to a string
    // fails on its own. The subtract then runs on the empty string.
    if (c.code != tcAnsiString) code.op(opAssign).var(g).constant(tS32).writeI32(1);
    WriteInteger(code.op(opCalculate).byte(c.op).var(g).constant(tS32), tcS32, c.src);
    code.op(opReturn);
    EXPECT_FALSE(RunMain(code.finish()));
    EXPECT_EQ(exec.ExceptionCode(), c.error) << ErrorString();
    EXPECT_EQ(exec.Status(), isPaused) << "an error no block takes pauses the run";
}

// Division and modulo by zero are refused for integers, reals and currency alike. Modulo on a
// real, multiply on a char, subtract on a string and as on an integer are type mismatches.
// Operator byte 11 is not a calculate operator at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterpreterCalcErrors,
    ::testing::Values(CalcErrorCase{"U8ModZero", tcU8, coModulo, 0, ErDivideByZero},
                      CalcErrorCase{"S32DivZero", tcS32, coDivide, 0, ErDivideByZero},
                      CalcErrorCase{"S64DivZero", tcS64, coDivide, 0, ErDivideByZero},
                      CalcErrorCase{"DoubleDivZero", tcDouble, coDivide, 0, ErDivideByZero},
                      CalcErrorCase{"CurrencyDivZero", tcCurrency, coDivide, 0, ErDivideByZero},
                      CalcErrorCase{"DoubleModulo", tcDouble, coModulo, 2, ErTypeMismatch},
                      CalcErrorCase{"CharMultiply", tcChar, coMultiply, 2, ErTypeMismatch},
                      CalcErrorCase{"StringSubtract", tcAnsiString, coSubtract, 2, ErTypeMismatch},
                      CalcErrorCase{"IntegerAs", tcS32, coAs, 0, ErTypeMismatch},
                      CalcErrorCase{"OperatorAbove10", tcS32, 11, 1, erInvalidOpcodeParameter}),
    [](const ::testing::TestParamInfo<CalcErrorCase>& c) { return std::string(c.param.name); });

// The divide is the first instruction of procedure 0. The recorded procedure and position
// therefore point at it. The message text comes from the host's exception.
TEST_F(Interpreter, IntegerDivisionByZeroCarriesThePlatformsText) {
    const std::uint32_t g = image.var(tS32);
    CodeBuilder code;
    code.op(opCalculate).byte(coDivide).var(g).constant(tS32).writeI32(0);
    code.op(opReturn);
    EXPECT_FALSE(RunMain(code.finish()));
    EXPECT_EQ(exec.ExceptionCode(), ErDivideByZero);
    EXPECT_EQ(exec.ExceptionString().view(), "Division by zero");
    EXPECT_TRUE(exec.ExceptionObject()) << "the host exception object is kept";
    EXPECT_EQ(exec.ExceptionProcNo(), 0u);
    EXPECT_EQ(exec.ExceptionPos(), 0u) << "the start of the failing instruction";
}

// ---------------------------------------------------------------------------------------------
// Reals and currency

TEST_F(Interpreter, RealsComputeInLongDoubleAndStoreInTheirWidth) {
    const std::uint32_t d = image.var(tDouble);
    const std::uint32_t s = image.var(tSingle);
    const std::uint32_t e = image.var(tExtended);
    const std::uint32_t fromCurrency = image.var(tDouble);
    // 1 / 4 leaves exactly 0.25 in the double. The currency constants are scaled by 10000, so
    // 15000 stands for 1.5 and 20000 for 2.0, and their product gives the double 3.0.
    CodeBuilder code;
    code.op(opAssign).var(d).constant(tS32).writeI32(1);
    code.op(opCalculate).byte(coDivide).var(d).constant(tS32).writeI32(4);
    code.op(opAssign).var(s).constant(tDouble).writeF64(0.1);
    code.op(opCalculate).byte(coAdd).var(s).constant(tDouble).writeF64(0.2);
    code.op(opAssign).var(e).constant(tS32).writeI32(1);
    code.op(opCalculate).byte(coDivide).var(e).constant(tS32).writeI32(3);
    code.op(opAssign).var(fromCurrency).constant(tCurrency).writeU64(15000);
    code.op(opCalculate).byte(coMultiply).var(fromCurrency).constant(tCurrency).writeU64(20000);
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish())) << ErrorString();
    EXPECT_EQ(Load<double>(test::Global(exec, d).Data()), 0.25);
    EXPECT_EQ(Load<float>(test::Global(exec, s).Data()), 0.1f + 0.2f);
    EXPECT_EQ(LoadExtended(test::Global(exec, e).Data()), 1.0L / 3.0L);
    EXPECT_EQ(Load<double>(test::Global(exec, fromCurrency).Data()), 3.0) << "currency sources are amounts";
}

// Dividing 0 by 0 is invalid and 1e308 * 10 overflows; both become ErMathError. Dividing -1 by 0
// maps instead to ErDivideByZero. Each case builds its own exec and image, so one failed run
// cannot affect the next.
TEST_F(Interpreter, FloatingPointFailuresBecomeMathErrors) {
    struct Case {
        double a, b;
        std::uint8_t op;
        TPSError error;
        const char* text;
    };
    for (const Case& c : {Case{0, 0, coDivide, ErMathError, "Invalid floating point operation"},
                          Case{1e308, 10, coMultiply, ErMathError, "Floating point overflow"},
                          Case{-1, 0, coDivide, ErDivideByZero, "Floating point division by zero"}}) {
        TPSExec local;
        test::RuntimeImage img;
        // Registers a double type in this fresh image, since the fixture's tDouble numbers belong
        // to the fixture's own image.
        const std::uint32_t dbl = img.type(tcDouble);
        const std::uint32_t g = img.var(dbl);
        CodeBuilder code;
        code.op(opAssign).var(g).constant(dbl).writeF64(c.a);
        code.op(opCalculate).byte(c.op).var(g).constant(dbl).writeF64(c.b);
        code.op(opReturn);
        img.main(code.finish());
        ASSERT_TRUE(local.LoadData(img.build()));
        EXPECT_FALSE(local.RunScript());
        EXPECT_EQ(local.ExceptionCode(), c.error);
        EXPECT_EQ(local.ExceptionString().view(), c.text);
    }
}

TEST_F(Interpreter, CurrencyKeepsScaledAmountsRoundedToTheUnit) {
    const std::uint32_t product = image.var(tCurrency);
    const std::uint32_t quotient = image.var(tCurrency);
    const std::uint32_t halfDown = image.var(tCurrency);
    const std::uint32_t halfUp = image.var(tCurrency);
    const std::uint32_t sum = image.var(tCurrency);
    // Currency holds the amount times 10000. So 1.5 * 2 stores 30000, and 10 / 4.0 (the constant
    // 40000) gives 2.5, stored as 25000.
    CodeBuilder code;
    code.op(opAssign).var(product).constant(tDouble).writeF64(1.5);
    code.op(opCalculate).byte(coMultiply).var(product).constant(tS32).writeI32(2);
    code.op(opAssign).var(quotient).constant(tS32).writeI32(10);
    code.op(opCalculate).byte(coDivide).var(quotient).constant(tCurrency).writeU64(40000);
    // One and three units times one half: exact halves, rounded to the even unit.
    code.op(opAssign).var(halfDown).constant(tCurrency).writeU64(1);
    code.op(opCalculate).byte(coMultiply).var(halfDown).constant(tCurrency).writeU64(5000);
    code.op(opAssign).var(halfUp).constant(tCurrency).writeU64(3);
    code.op(opCalculate).byte(coMultiply).var(halfUp).constant(tCurrency).writeU64(5000);
    // 1 + 0.25 gives 1.25, stored as 12500. A real source is taken as its amount, not as a count
    // of units.
    code.op(opAssign).var(sum).constant(tS32).writeI32(1);
    code.op(opCalculate).byte(coAdd).var(sum).constant(tDouble).writeF64(0.25);
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish())) << ErrorString();
    EXPECT_EQ(Load<std::int64_t>(test::Global(exec, product).Data()), 30000);
    EXPECT_EQ(Load<std::int64_t>(test::Global(exec, quotient).Data()), 25000);
    EXPECT_EQ(Load<std::int64_t>(test::Global(exec, halfDown).Data()), 0) << "halves go to the even unit";
    EXPECT_EQ(Load<std::int64_t>(test::Global(exec, halfUp).Data()), 2);
    EXPECT_EQ(Load<std::int64_t>(test::Global(exec, sum).Data()), 12500) << "real sources are amounts";
}

// ---------------------------------------------------------------------------------------------
// Strings

TEST_F(Interpreter, StringsConcatenateInTheirOwnKind) {
    const std::uint32_t ansi = image.var(tAnsi);
    const std::uint32_t uni = image.var(tUnicode);
    const std::uint32_t wide = image.var(tWide);
    const std::uint32_t pchar = image.var(tPChar);
    // ansi grows "ab" + "cd" + 'e' + 'F', and the U8 constant is appended as a character. The
    // Unicode string takes an ANSI tail and a wide char. wide and pchar start as copies of uni and
    // ansi, then get their own suffixes.
    CodeBuilder code;
    code.op(opAssign).var(ansi).constant(tAnsi).writeLongText("ab");
    code.op(opCalculate).byte(coAdd).var(ansi).constant(tAnsi).writeLongText("cd");
    code.op(opCalculate).byte(coAdd).var(ansi).constant(tChar).writeU8('e');
    code.op(opCalculate).byte(coAdd).var(ansi).constant(tU8).writeU8('F');
    code.op(opAssign).var(uni).constant(tUnicode).writeWideText(u"h\u00E9");
    code.op(opCalculate).byte(coAdd).var(uni).constant(tAnsi).writeLongText("llo");
    code.op(opCalculate).byte(coAdd).var(uni).constant(tWideChar).writeU16(0x20AC);
    code.op(opAssign).var(wide).var(uni);
    code.op(opCalculate).byte(coAdd).var(wide).constant(tChar).writeU8('!');
    code.op(opAssign).var(pchar).var(ansi);
    code.op(opCalculate).byte(coAdd).var(pchar).constant(tAnsi).writeLongText("?");
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish())) << ErrorString();
    EXPECT_EQ(test::GlobalAnsi(exec, ansi), "abcdeF");
    EXPECT_EQ(test::GlobalUnicode(exec, uni), u"h\u00E9llo\u20AC");
    EXPECT_EQ(test::GlobalUnicode(exec, wide), u"h\u00E9llo\u20AC!");
    EXPECT_EQ(test::GlobalAnsi(exec, pchar), "abcdeF?");
    EXPECT_EQ(test::GlobalAnsi(exec, ansi), "abcdeF") << "the PChar's append did not touch the string it came from";
}

// The process-wide code page is set, then restored with an empty name before any assertion can
// return early, so a failure cannot leak it into later tests. In windows-1252, é is byte 0xE9 and
// € is byte 0x80, and both convert back unchanged.
TEST_F(Interpreter, EightBitConversionsUseTheSystemCodePage) {
    rtl::SetAnsiCodePage("windows-1252");
    const std::uint32_t ansi = image.var(tAnsi);
    const std::uint32_t back = image.var(tUnicode);
    CodeBuilder code;
    code.op(opAssign).var(ansi).constant(tUnicode).writeWideText(u"\u00E9\u20AC");
    code.op(opAssign).var(back).var(ansi);
    code.op(opReturn);
    const bool ran = RunMain(code.finish());
    rtl::SetAnsiCodePage("");
    ASSERT_TRUE(ran) << ErrorString();
    EXPECT_EQ(test::GlobalAnsi(exec, ansi), "\xE9\x80");
    EXPECT_EQ(test::GlobalUnicode(exec, back), u"\u00E9\u20AC");
}

// An integer constant has no conversion to a string. It surfaces as erException with "Type
// Mismatch" in its text, not as ErTypeMismatch.
TEST_F(Interpreter, AStringReaderThatCannotConvertRaisesTypeMismatch) {
    const std::uint32_t ansi = image.var(tAnsi);
    CodeBuilder code;
    code.op(opAssign).var(ansi).constant(tS32).writeI32(5);
    code.op(opReturn);
    EXPECT_FALSE(RunMain(code.finish()));
    EXPECT_EQ(exec.ExceptionCode(), erException);
    EXPECT_EQ(ErrorString(), "Exception: Type Mismatch");
}

// ---------------------------------------------------------------------------------------------
// Assignment conversions

TEST_F(Interpreter, AssignmentConvertsByTheDestinationType) {
    const std::uint32_t byteFromVariant = image.var(tU8);
    const std::uint32_t int64FromSigned = image.var(tS64);
    const std::uint32_t int64FromUnsigned = image.var(tS64);
    const std::uint32_t wordFromChar = image.var(tU16);
    const std::uint32_t variant = image.var(tVariant);
    const std::uint32_t boolVariant = image.var(tVariant);
    const std::uint32_t flag = image.var(tBoolean);
    const std::uint32_t currency = image.var(tCurrency);
    const std::uint32_t fromReal = image.var(tS32);
    // The real-to-integer assignment comes last, so each earlier conversion is stored before the
    // run fails. The sign-extended -2 and the zero-extended 0xFFFFFFFE both land in Int64. 2.71828
    // becomes the currency 27183 because 27182.8 rounds up.
    CodeBuilder code;
    code.op(opAssign).var(variant).constant(tAnsi).writeLongText("A");
    code.op(opAssign).var(byteFromVariant).var(variant);
    code.op(opAssign).var(int64FromSigned).constant(tS32).writeI32(-2);
    code.op(opAssign).var(int64FromUnsigned).constant(tU32).writeU32(0xFFFFFFFE);
    code.op(opAssign).var(wordFromChar).constant(tChar).writeU8('z');
    code.op(opAssign).var(flag).constant(tU8).writeU8(1);
    code.op(opAssign).var(boolVariant).var(flag);
    code.op(opAssign).var(currency).constant(tDouble).writeF64(2.71828);
    code.op(opAssign).var(fromReal).constant(tDouble).writeF64(2.5);
    code.op(opReturn);
    EXPECT_FALSE(RunMain(code.finish())) << "an integer does not take a real";
    EXPECT_EQ(exec.ExceptionCode(), ErTypeMismatch);
    EXPECT_EQ(test::GlobalInt(exec, byteFromVariant), 65) << "a one-character string Variant gives its code";
    EXPECT_EQ(test::GlobalInt(exec, int64FromSigned), -2);
    EXPECT_EQ(test::GlobalInt(exec, int64FromUnsigned), 0xFFFFFFFE);
    EXPECT_EQ(test::GlobalInt(exec, wordFromChar), 'z');
    VariantAt b(test::Global(exec, boolVariant).Data());
    EXPECT_EQ(b->VType, rtl::varBoolean) << "a Byte exported as BOOLEAN becomes a Boolean Variant";
    EXPECT_EQ(Load<std::int64_t>(test::Global(exec, currency).Data()), 27183);
}

// "AB" has two characters, so there is no single character code to store in the byte.
TEST_F(Interpreter, AVariantOfTwoCharactersDoesNotFitAByte) {
    const std::uint32_t b = image.var(tU8);
    const std::uint32_t v = image.var(tVariant);
    CodeBuilder code;
    code.op(opAssign).var(v).constant(tAnsi).writeLongText("AB");
    code.op(opAssign).var(b).var(v);
    code.op(opReturn);
    EXPECT_FALSE(RunMain(code.finish()));
    EXPECT_EQ(ErrorString(), "Exception: Type Mismatch");
}

// 5 + 3 gives 8, and 8 * 0.5 gives the real 4.0. The string "4" then compares equal to it as a
// number. Boolean not of the integer Variant 0 gives the Boolean true.
TEST_F(Interpreter, VariantsComputeAndCompareWithThePlatformRules) {
    const std::uint32_t v = image.var(tVariant);
    const std::uint32_t text = image.var(tVariant);
    const std::uint32_t same = image.var(tU8);
    const std::uint32_t notResult = image.var(tVariant);
    CodeBuilder code;
    code.op(opAssign).var(v).constant(tS32).writeI32(5);
    code.op(opCalculate).byte(coAdd).var(v).constant(tS32).writeI32(3);
    code.op(opCalculate).byte(coMultiply).var(v).constant(tDouble).writeF64(0.5);
    code.op(opAssign).var(text).constant(tAnsi).writeLongText("4");
    code.op(opCompare).byte(cmpEqual).var(same).var(v).var(text);
    code.op(opAssign).var(notResult).constant(tS32).writeI32(0);
    code.op(opBooleanNot).var(notResult);
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish())) << ErrorString();
    VariantAt result(test::Global(exec, v).Data());
    EXPECT_EQ(result->AsDouble(), 4.0);
    EXPECT_EQ(test::GlobalInt(exec, same), 1) << "a string Variant compares with a number as a number";
    VariantAt inverted(test::Global(exec, notResult).Data());
    EXPECT_EQ(inverted->VType, rtl::varBoolean);
    EXPECT_TRUE(inverted->AsBoolean());
}

// ---------------------------------------------------------------------------------------------
// Records, arrays, sets

TEST_F(Interpreter, RecordsCopyFieldByFieldAndCompareByBytes) {
    const std::uint32_t rec = image.recordType({tU8, tAnsi, tS32});
    const std::uint32_t other = image.recordType({tU8, tAnsi, tS32});
    const std::uint32_t a = image.var(rec);
    const std::uint32_t b = image.var(rec);
    const std::uint32_t c = image.var(other);
    const std::uint32_t equalAfterCopy = image.var(tU8);
    const std::uint32_t equalAfterChange = image.var(tU8);
    // Fields are packed with no padding. The string reference follows the byte at offset 1, and
    // the integer sits at offset 9. rec and other have identical fields but are distinct types.
    CodeBuilder code;
    code.op(opAssign).element(a, 0).constant(tU8).writeU8(7);
    code.op(opAssign).element(a, 1).constant(tAnsi).writeLongText("name");
    code.op(opAssign).element(a, 2).constant(tS32).writeI32(-9);
    code.op(opAssign).var(b).var(a);
    // Equality right after the copy gives 1. After a's integer changes to 1, the same comparison
    // gives 0.
    code.op(opCompare).byte(cmpEqual).var(equalAfterCopy).var(a).var(b);
    code.op(opAssign).element(a, 2).constant(tS32).writeI32(1);
    code.op(opCompare).byte(cmpEqual).var(equalAfterChange).var(a).var(b);
    code.op(opAssign).var(c).var(a);  // another record type, even of the same layout
    code.op(opReturn);
    EXPECT_FALSE(RunMain(code.finish()));
    EXPECT_EQ(exec.ExceptionCode(), ErTypeMismatch);
    TPSVariant& copy = test::Global(exec, b);
    EXPECT_EQ(Load<std::uint8_t>(copy.Data()), 7);
    EXPECT_EQ(BorrowedAnsi(copy.Data() + 1)->view(), "name");
    EXPECT_EQ(Load<std::int32_t>(copy.Data() + 9), -9) << "the copy keeps its own field";
    EXPECT_EQ(LoadRef(copy.Data() + 1), LoadRef(test::Global(exec, a).Data() + 1)) << "string fields are shared";
    EXPECT_EQ(test::GlobalInt(exec, equalAfterCopy), 1);
    EXPECT_EQ(test::GlobalInt(exec, equalAfterChange), 0);
}

// The sum is element 2 (30) plus element 0 (10), which is 40. The later read at index 3 fails
// before it writes, so sum keeps 40.
TEST_F(Interpreter, StaticArrayElementsByConstantAndByVariableIndex) {
    const std::uint32_t arr = image.staticArrayType(tS32, 3, 1);
    const std::uint32_t a = image.var(arr);
    const std::uint32_t index = image.var(tU8);
    const std::uint32_t sum = image.var(tS32);
    CodeBuilder code;
    code.op(opAssign).element(a, 0).constant(tS32).writeI32(10);
    code.op(opAssign).element(a, 1).constant(tS32).writeI32(20);
    code.op(opAssign).element(a, 2).constant(tS32).writeI32(30);
    code.op(opAssign).var(index).constant(tU8).writeU8(2);
    code.op(opAssign).var(sum).elementByVar(a, index);
    code.op(opCalculate).byte(coAdd).var(sum).element(a, 0);
    code.op(opAssign).var(index).constant(tU8).writeU8(3);
    code.op(opAssign).var(sum).elementByVar(a, index);
    code.op(opReturn);
    EXPECT_FALSE(RunMain(code.finish()));
    EXPECT_EQ(exec.ExceptionCode(), ErOutOfRange) << "index 3 of three elements";
    EXPECT_EQ(test::GlobalInt(exec, sum), 40);
}

// a := s copies the two elements, so a later write to s[0] is not seen in a. b := a shares a's
// block, raising its count to 2. The write to a[1] is then seen through b, since no copy is made
// on write.
TEST_F(Interpreter, DynamicArraysShareOnAssignmentAndCopyFromStaticArrays) {
    const std::uint32_t fixed = image.staticArrayType(tS32, 2);
    const std::uint32_t dyn = image.arrayType(tS32);
    const std::uint32_t s = image.var(fixed);
    const std::uint32_t a = image.var(dyn);
    const std::uint32_t b = image.var(dyn);
    CodeBuilder code;
    code.op(opAssign).element(s, 0).constant(tS32).writeI32(1);
    code.op(opAssign).element(s, 1).constant(tS32).writeI32(2);
    code.op(opAssign).var(a).var(s);  // a copy of the elements
    code.op(opAssign).element(s, 0).constant(tS32).writeI32(100);
    code.op(opAssign).var(b).var(a);  // shares a's block
    code.op(opAssign).element(a, 1).constant(tS32).writeI32(200);
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish())) << ErrorString();
    TPSVariant& va = test::Global(exec, a);
    TPSVariant& vb = test::Global(exec, b);
    ASSERT_EQ(DynArrayGetLength(va.Data(), va.FType), 2);
    const auto* elements = static_cast<const std::uint8_t*>(LoadRef(va.Data()));
    EXPECT_EQ(Load<std::int32_t>(elements), 1) << "the static array's later change is not seen";
    EXPECT_EQ(LoadRef(va.Data()), LoadRef(vb.Data()));
    EXPECT_EQ(Load<std::int32_t>(static_cast<const std::uint8_t*>(LoadRef(vb.Data())) + 4), 200);
    EXPECT_EQ(DynArrayHeaderOf(LoadRef(va.Data()))->RefCount, 2);
}

// The array was never given a length, so even element 0 is out of range.
TEST_F(Interpreter, AnEmptyDynamicArrayHasNoElements) {
    const std::uint32_t a = image.var(image.arrayType(tS32));
    const std::uint32_t g = image.var(tS32);
    CodeBuilder code;
    code.op(opAssign).var(g).element(a, 0);
    code.op(opReturn);
    EXPECT_FALSE(RunMain(code.finish()));
    EXPECT_EQ(exec.ExceptionCode(), ErOutOfRange);
}

// A 16-element set is two bytes, with bit n for element n, low byte first. {0..3} (0x000F) plus
// {8, 15} (0x8100) gives 0x810F, and removing {0} leaves 0x810E. Intersecting with {2, 3, 15}
// (0x800C) gives 0x800C. 3 is in t and 4 is not in s. s contains t but is not contained in it.
// Testing element 16 fails, so the assignment to o never runs.
TEST_F(Interpreter, SetsUniteSubtractIntersectAndTestMembership) {
    const std::uint32_t set = image.setType(16);
    const std::uint32_t other = image.setType(16);
    const std::uint32_t s = image.var(set);
    const std::uint32_t t = image.var(set);
    const std::uint32_t has3 = image.var(tU8);
    const std::uint32_t has4 = image.var(tU8);
    const std::uint32_t superset = image.var(tU8);
    const std::uint32_t subset = image.var(tU8);
    const std::uint32_t o = image.var(other);
    CodeBuilder code;
    code.op(opAssign).var(s).constant(set).writeBytes(std::string("\x0F\x00", 2));         // {0..3}
    code.op(opCalculate).byte(coAdd).var(s).constant(set).writeBytes(std::string("\x00\x81", 2));  // {8, 15}
    code.op(opCalculate).byte(coSubtract).var(s).constant(set).writeBytes(std::string("\x01\x00", 2));  // - {0}
    code.op(opAssign).var(t).var(s);
    code.op(opCalculate).byte(coMultiply).var(t).constant(set).writeBytes(std::string("\x0C\x80", 2));  // * {2,3,15}
    // For cmpIn the element is the first source and the set follows as a separate operand, written
    // with code.var.
    code.op(opCompare).byte(cmpIn).var(has3).constant(tU8).writeU8(3);
    code.var(t);
    code.op(opCompare).byte(cmpIn).var(has4).constant(tS32).writeI32(4);
    code.var(s);
    code.op(opCompare).byte(cmpGreaterEqual).var(superset).var(s).var(t);
    code.op(opCompare).byte(cmpLessEqual).var(subset).var(s).var(t);
    code.op(opCompare).byte(cmpIn).var(has4).constant(tU8).writeU8(16);
    code.var(s);
    code.op(opAssign).var(o).var(s);
    code.op(opReturn);
    EXPECT_FALSE(RunMain(code.finish()));
    EXPECT_EQ(exec.ExceptionCode(), erOutofRecordRange) << "element 16 of a 16-element set";
    EXPECT_EQ(Load<std::uint16_t>(test::Global(exec, s).Data()), 0x810E);
    EXPECT_EQ(Load<std::uint16_t>(test::Global(exec, t).Data()), 0x800C);
    EXPECT_EQ(test::GlobalInt(exec, has3), 1);
    EXPECT_EQ(test::GlobalInt(exec, has4), 0);
    EXPECT_EQ(test::GlobalInt(exec, superset), 1);
    EXPECT_EQ(test::GlobalInt(exec, subset), 0);
}

// Both sets have 16 elements, but they are different types, so combining them is a type mismatch.
TEST_F(Interpreter, SetsOfAnotherTypeDoNotMix) {
    const std::uint32_t s = image.var(image.setType(16));
    const std::uint32_t o = image.var(image.setType(16));
    CodeBuilder code;
    code.op(opCalculate).byte(coAdd).var(s).var(o);
    code.op(opReturn);
    EXPECT_FALSE(RunMain(code.finish()));
    EXPECT_EQ(exec.ExceptionCode(), ErTypeMismatch);
}

// cmpIn over an array of Variants tests each element by equality. The real 9.0 matches the string
// Variant "9" numerically. 8 matches neither 7 nor "9".
TEST_F(Interpreter, InTestsAnArrayOfVariantsByEquality) {
    const std::uint32_t variants = image.staticArrayType(tVariant, 2);
    const std::uint32_t list = image.var(variants);
    const std::uint32_t found = image.var(tU8);
    const std::uint32_t missing = image.var(tU8);
    CodeBuilder code;
    code.op(opAssign).element(list, 0).constant(tS32).writeI32(7);
    code.op(opAssign).element(list, 1).constant(tAnsi).writeLongText("9");
    code.op(opCompare).byte(cmpIn).var(found).constant(tDouble).writeF64(9.0);
    code.var(list);
    code.op(opCompare).byte(cmpIn).var(missing).constant(tS32).writeI32(8);
    code.var(list);
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish())) << ErrorString();
    EXPECT_EQ(test::GlobalInt(exec, found), 1);
    EXPECT_EQ(test::GlobalInt(exec, missing), 0);
}

// ---------------------------------------------------------------------------------------------
// Comparisons

struct CompareCase {
    const char* name;
    std::uint8_t op;
    std::uint8_t leftCode;
    // The constant's value bytes, encoded as its type code expects; the constant helpers below
    // produce them.
    std::string left;  // the constant's encoded bytes
    std::uint8_t rightCode;
    std::string right;
    bool expected;
};

void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

// Encodes value in the width of the given type code. take() hands over the written bytes.
std::string Int(std::uint8_t code, std::int64_t value) {
    ByteWriter w;
    WriteInteger(w, code, value);
    return w.take();
}
std::string Real(double value) {
    ByteWriter w;
    w.writeF64(value);
    return w.take();
}
// A long text with its four-byte length prefix, as string constants are stored.
std::string Text(std::string_view text) {
    ByteWriter w;
    w.writeLongText(text);
    return w.take();
}
// A wide text with its four-byte count of UTF-16 units.
std::string WText(std::u16string_view text) {
    ByteWriter w;
    w.writeWideText(text);
    return w.take();
}

class InterpreterCompare : public ExecFixture, public ::testing::WithParamInterface<CompareCase> {};

// Compares two constants into a U16 global, which holds 1 for true and 0 for false.
TEST_P(InterpreterCompare, GivesTheBooleanOfTheLeftTypesRule) {
    const CompareCase& c = GetParam();
    const std::uint32_t result = image.var(tU16);
    CodeBuilder code;
    code.op(opCompare).byte(c.op).var(result);
    code.constant(TypeOf(c.leftCode)).writeBytes(c.left);
    code.constant(TypeOf(c.rightCode)).writeBytes(c.right);
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish())) << ErrorString();
    EXPECT_EQ(test::GlobalInt(exec, result), c.expected ? 1 : 0);
}

// The right operand follows the left's rule. -1 read as unsigned equals 0xFFFFFFFF. A byte of 65
// equals "A", and 'a' sorts below "ab" as strings. The byte 0xE9 sorts above 'z' because bytes
// compare unsigned. The currency 15000 equals 1.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterpreterCompare,
    ::testing::Values(
        CompareCase{"S32Greater", cmpGreater, tcS32, Int(tcS32, 5), tcS32, Int(tcS32, 3), true},
        CompareCase{"S32LessNegative", cmpLess, tcS32, Int(tcS32, -5), tcU8, Int(tcU8, 3), true},
        CompareCase{"U32ReadsRightUnsigned", cmpEqual, tcU32, Int(tcU32, 0xFFFFFFFF), tcS32, Int(tcS32, -1), true},
        CompareCase{"S8Signed", cmpLess, tcS8, Int(tcS8, -1), tcS32, Int(tcS32, 0), true},
        CompareCase{"S64", cmpGreaterEqual, tcS64, Int(tcS64, 0x100000000), tcS32, Int(tcS32, 7), true},
        CompareCase{"DoubleAgainstInteger", cmpGreaterEqual, tcDouble, Real(0.5), tcS32, Int(tcS32, 0), true},
        CompareCase{"CurrencyAgainstDouble", cmpEqual, tcCurrency, Int(tcS64, 15000), tcDouble, Real(1.5), true},
        CompareCase{"StringsOrdinal", cmpLess, tcAnsiString, Text("abc"), tcAnsiString, Text("abd"), true},
        CompareCase{"StringsCaseSensitive", cmpNotEqual, tcAnsiString, Text("a"), tcAnsiString, Text("A"), true},
        CompareCase{"StringBytesUnsigned", cmpGreater, tcAnsiString, Text("\xE9"), tcAnsiString, Text("z"), true},
        CompareCase{"CharAsString", cmpEqual, tcChar, Int(tcChar, 'a'), tcAnsiString, Text("a"), true},
        CompareCase{"CharShorterString", cmpLess, tcChar, Int(tcChar, 'a'), tcAnsiString, Text("ab"), true},
        CompareCase{"ByteAgainstString", cmpEqual, tcU8, Int(tcU8, 65), tcAnsiString, Text("A"), true},
        CompareCase{"UnicodeAgainstAnsi", cmpGreater, tcUnicodeString, WText(u"b"), tcAnsiString, Text("a"), true},
        CompareCase{"WideCharAsString", cmpEqual, tcWideChar, Int(tcWideChar, 0x20AC), tcUnicodeString,
                    WText(u"\u20AC"), true},
        CompareCase{"LessEqualOnEqual", cmpLessEqual, tcS16, Int(tcS16, -3), tcS16, Int(tcS16, -3), true},
        CompareCase{"GreaterOnEqual", cmpGreater, tcU16, Int(tcU16, 9), tcU16, Int(tcU16, 9), false}),
    [](const ::testing::TestParamInfo<CompareCase>& c) { return std::string(c.param.name); });

TEST_F(Interpreter, ComparisonsStoreIntoEveryBooleanDestination) {
    const std::uint32_t asVariant = image.var(tVariant);
    const std::uint32_t asInteger = image.var(tS32);
    const std::uint32_t asString = image.var(tAnsi);
    CodeBuilder code;
    // Each destination gets the result of 1 = 1. The third, a string, cannot hold it, and it fails
    // after the first two are stored.
    for (std::uint32_t dest : {asVariant, asInteger, asString}) {
        code.op(opCompare).byte(cmpEqual).var(dest).constant(tS32).writeI32(1);
        code.constant(tS32).writeI32(1);
    }
    code.op(opReturn);
    EXPECT_FALSE(RunMain(code.finish()));
    EXPECT_EQ(exec.ExceptionCode(), ErTypeMismatch) << "a string cannot hold the result";
    VariantAt v(test::Global(exec, asVariant).Data());
    EXPECT_EQ(v->VType, rtl::varBoolean);
    EXPECT_TRUE(v->AsBoolean());
    EXPECT_EQ(test::GlobalInt(exec, asInteger), 1);
}

TEST_F(Interpreter, ComparisonsOutsideTheirTableAreTypeMismatches) {
    const std::uint32_t rec = image.recordType({tS32});
    const std::uint32_t r = image.var(rec);
    const std::uint32_t result = image.var(tU8);
    // cmpGreater on a record is a type mismatch, and op 8 is outside the comparison table. Each op
    // runs on a copy of the fixture image with its own exec, so the first failure cannot affect
    // the second.
    for (std::uint8_t op : {std::uint8_t{cmpGreater}, std::uint8_t{8}}) {
        TPSExec local;
        test::RuntimeImage img = image;
        CodeBuilder code;
        code.op(opCompare).byte(op).var(result).var(r).var(r);
        code.op(opReturn);
        img.main(code.finish());
        ASSERT_TRUE(local.LoadData(img.build()));
        EXPECT_FALSE(local.RunScript());
        EXPECT_EQ(local.ExceptionCode(), op == 8 ? erInvalidOpcodeParameter : ErTypeMismatch);
    }
}

// ---------------------------------------------------------------------------------------------
// In-place instructions

TEST_F(Interpreter, UnaryInstructionsWorkInTheOperandsWidth) {
    const std::uint32_t notZero = image.var(tU8);
    const std::uint32_t notFive = image.var(tS32);
    const std::uint32_t negByte = image.var(tS8);
    const std::uint32_t negDouble = image.var(tDouble);
    const std::uint32_t negCurrency = image.var(tCurrency);
    const std::uint32_t complement = image.var(tU16);
    const std::uint32_t incByte = image.var(tU8);
    const std::uint32_t decInt64 = image.var(tS64);
    // not 0 gives 1 and not 5 gives 0. Negating -128 in a signed byte wraps to -128. Complementing
    // 0 in 16 bits gives 65535. 255 + 1 in a byte gives 0, and 0 - 1 in Int64 gives -1.
    // Incrementing the double comes last, so every earlier result is stored before it fails.
    CodeBuilder code;
    code.op(opBooleanNot).var(notZero);
    code.op(opAssign).var(notFive).constant(tS32).writeI32(5);
    code.op(opBooleanNot).var(notFive);
    code.op(opAssign).var(negByte).constant(tS8).writeU8(0x80);
    code.op(opNegate).var(negByte);
    code.op(opAssign).var(negDouble).constant(tDouble).writeF64(2.5);
    code.op(opNegate).var(negDouble);
    code.op(opAssign).var(negCurrency).constant(tCurrency).writeU64(12345);
    code.op(opNegate).var(negCurrency);
    code.op(opBitwiseNot).var(complement);
    code.op(opAssign).var(incByte).constant(tU8).writeU8(255);
    code.op(opIncrement).var(incByte);
    code.op(opDecrement).var(decInt64);
    code.op(opIncrement).var(negDouble);
    code.op(opReturn);
    EXPECT_FALSE(RunMain(code.finish()));
    EXPECT_EQ(exec.ExceptionCode(), ErTypeMismatch) << "reals are not incremented";
    EXPECT_EQ(test::GlobalInt(exec, notZero), 1);
    EXPECT_EQ(test::GlobalInt(exec, notFive), 0);
    EXPECT_EQ(test::GlobalInt(exec, negByte), -128);
    EXPECT_EQ(test::GlobalReal(exec, negDouble), -2.5L);
    EXPECT_EQ(Load<std::int64_t>(test::Global(exec, negCurrency).Data()), -12345);
    EXPECT_EQ(test::GlobalInt(exec, complement), 65535);
    EXPECT_EQ(test::GlobalInt(exec, incByte), 0);
    EXPECT_EQ(test::GlobalInt(exec, decInt64), -1);
}

// An in-place instruction whose operand is a constant has nowhere to write, so the operand itself
// is refused.
TEST_F(Interpreter, ConstantsCannotBeChanged) {
    CodeBuilder code;
    code.op(opIncrement).constant(tS32).writeI32(1);
    code.op(opReturn);
    EXPECT_FALSE(RunMain(code.finish()));
    EXPECT_EQ(exec.ExceptionCode(), erInvalidOpcodeParameter);
}

// ---------------------------------------------------------------------------------------------
// Jumps

TEST_F(Interpreter, ConditionalJumpsMakeLoops) {
    const std::uint32_t i = image.var(tS32);
    const std::uint32_t sum = image.var(tS32);
    const std::uint32_t more = image.var(tU8);
    CodeBuilder code;
    code.label("loop");
    code.op(opIncrement).var(i);
    code.op(opCalculate).byte(coAdd).var(sum).var(i);
    code.op(opCompare).byte(cmpLess).var(more).var(i).constant(tS32).writeI32(10);
    code.op(opJumpIfTrue).jump("loop").var(more);
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish())) << ErrorString();
    EXPECT_EQ(test::GlobalInt(exec, sum), 55);
}

TEST_F(Interpreter, TheJumpFlagIsSetTestedAndInverted) {
    const std::uint32_t trace = image.var(tS32);
    const std::uint32_t zero = image.var(tU16);
    // The flag is false, so the first jump is not taken and trace gets 1. The inverted flag takes
    // the second jump, which skips 10. zero is 0, so opJumpIfFalse skips 100, and the plain jump
    // skips 1000. The total is 1.
    CodeBuilder code;
    code.op(opSetFlag).var(zero).byte(0);  // flag := false
    code.op(opJumpIfFlag).jump("skip1");
    code.op(opCalculate).byte(coAdd).var(trace).constant(tS32).writeI32(1);
    code.label("skip1");
    code.op(opSetFlag).var(zero).byte(1);  // flag := not false
    code.op(opJumpIfFlag).jump("skip2");
    code.op(opCalculate).byte(coAdd).var(trace).constant(tS32).writeI32(10);
    code.label("skip2");
    code.op(opJumpIfFalse).jump("skip3").var(zero);
    code.op(opCalculate).byte(coAdd).var(trace).constant(tS32).writeI32(100);
    code.label("skip3");
    code.op(opJump).jump("end");
    code.op(opCalculate).byte(coAdd).var(trace).constant(tS32).writeI32(1000);
    code.label("end");
    code.op(opNop);
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish())) << ErrorString();
    EXPECT_EQ(test::GlobalInt(exec, trace), 1);
}

// Only small integers serve as jump conditions, so an Int64 is refused with erInvalidType.
TEST_F(Interpreter, ConditionsMustBeSmallIntegers) {
    const std::uint32_t big = image.var(tS64);
    CodeBuilder code;
    code.op(opJumpIfTrue).jump("x").var(big);
    code.label("x");
    code.op(opReturn);
    EXPECT_FALSE(RunMain(code.finish()));
    EXPECT_EQ(exec.ExceptionCode(), erInvalidType);
}

// ---------------------------------------------------------------------------------------------
// Pointers

TEST_F(Interpreter, PointersReferToTheirTargetsOrOwnACopy) {
    const std::uint32_t target = image.var(tS32);
    const std::uint32_t p = image.var(tPointer);
    const std::uint32_t q = image.var(tPointer);
    const std::uint32_t seen = image.var(tS32);
    // After the set, assigning through p writes 6 into target. q then owns its own copy holding 6.
    // The later write of 7 to target is not seen through q.
    CodeBuilder code;
    code.op(opAssign).var(target).constant(tS32).writeI32(5);
    code.op(opSetPointer).var(p).var(target);
    code.op(opAssign).var(p).constant(tS32).writeI32(6);  // through the pointer
    code.op(opSetCopyPointer).var(q).var(p);               // q owns a copy of the target
    code.op(opAssign).var(target).constant(tS32).writeI32(7);
    code.op(opAssign).var(seen).var(q);
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish())) << ErrorString();
    EXPECT_EQ(test::GlobalInt(exec, target), 7);
    EXPECT_EQ(test::GlobalInt(exec, seen), 6);
    const PointerValue owner = LoadPointer(test::Global(exec, q).Data());
    EXPECT_NE(owner.Owned, 0u);
    EXPECT_NE(owner.Target, test::Global(exec, target).Data());
}

// The pointer was never set, so writing through it is a null pointer error.
TEST_F(Interpreter, AnEmptyPointerIsANullPointerError) {
    const std::uint32_t p = image.var(tPointer);
    CodeBuilder code;
    code.op(opAssign).var(p).constant(tS32).writeI32(1);
    code.op(opReturn);
    EXPECT_FALSE(RunMain(code.finish()));
    EXPECT_EQ(exec.ExceptionCode(), erNullPointerException);
}

TEST_F(Interpreter, ByReferenceItemsStayValidWhenTheStackBufferMoves) {
    const std::uint32_t result = image.var(tS32);
    // 600 extended items, at 24 bytes each after stack-item rounding, add about 14400 bytes above
    // Local(2). The assignment through Local(2) must still reach Local(1).
    CodeBuilder code;
    code.op(opPushType).u32(tS32);                  // Local(1)
    code.op(opPushVar).var(Local(1));               // Local(2) refers to Local(1)
    for (int i = 0; i < 600; ++i) code.op(opPushType).u32(tExtended);  // far beyond 4096 bytes
    code.op(opAssign).var(Local(2)).constant(tS32).writeI32(77);
    code.op(opAssign).var(result).var(Local(1));
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish())) << ErrorString();
    EXPECT_EQ(test::GlobalInt(exec, result), 77);
}

// ---------------------------------------------------------------------------------------------
// Class tests through the object hooks

struct FakeObject {
    // The object's own class name.
    const char* className;
    // Its only parent's name, or null for none. A single level of inheritance is modelled.
    const char* parentName;
};

// True when the name is the object's class or its direct parent. A null parent matches nothing.
bool FakeInheritsFrom(void* object, std::string_view className) {
    const auto* o = static_cast<const FakeObject*>(object);
    return className == o->className || (o->parentName && className == o->parentName);
}

// The object is a TDERIVED whose parent is TBASE. "is TBASE" gives 1, "is TOTHER" gives 0, and "as
// TDERIVED" passes, while "as TOTHER" fails. The hook is swapped in just for the run and restored
// before any assertion, so later tests see the previous hook.
TEST_F(Interpreter, ClassTestsAndCastsAskTheObjectModel) {
    const std::uint32_t base = image.classType("TBASE");
    const std::uint32_t derived = image.classType("TDERIVED");
    const std::uint32_t other = image.classType("TOTHER");
    const std::uint32_t obj = image.var(base);
    const std::uint32_t isBase = image.var(tU8);
    const std::uint32_t isOther = image.var(tU8);
    CodeBuilder code;
    code.op(opCompare).byte(cmpIs).var(isBase).var(obj).constant(tU32).writeU32(base);
    code.op(opCompare).byte(cmpIs).var(isOther).var(obj).constant(tU32).writeU32(other);
    code.op(opCalculate).byte(coAs).var(obj).constant(tU32).writeU32(derived);
    code.op(opCalculate).byte(coAs).var(obj).constant(tU32).writeU32(other);
    code.op(opReturn);
    image.main(code.finish());
    ASSERT_TRUE(LoadImage());
    FakeObject object{"TDERIVED", "TBASE"};
    StoreRef(test::Global(exec, obj).Data(), &object);
    const auto previous = ObjectHooks().InheritsFrom;
    ObjectHooks().InheritsFrom = FakeInheritsFrom;
    const bool ran = exec.RunScript();
    ObjectHooks().InheritsFrom = previous;
    EXPECT_FALSE(ran);
    EXPECT_EQ(exec.ExceptionCode(), ErTypeMismatch) << "the cast to an unrelated class fails";
    EXPECT_EQ(test::GlobalInt(exec, isBase), 1);
    EXPECT_EQ(test::GlobalInt(exec, isOther), 0);
}

// ---------------------------------------------------------------------------------------------
// Interfaces

// A reference-counted interface that counts its references.
class CountedDispatch : public rtl::IDispatch {
public:
    // Answers only IUnknown and IDispatch, adding one reference for each success and clearing obj
    // otherwise.
    rtl::HRESULT QueryInterface(const rtl::TGUID& iid, void** obj) override {
        if (iid == rtl::IID_IUnknown || iid == rtl::IID_IDispatch) {
            AddRef();
            *obj = this;
            return rtl::S_OK;
        }
        *obj = nullptr;
        return rtl::E_NOINTERFACE;
    }
    // Only counts. Nothing is ever freed, since the object lives on the test's stack.
    std::uint32_t AddRef() override { return ++refs; }
    std::uint32_t Release() override { return --refs; }
    bool HasMember(std::u16string_view) override { return false; }
    rtl::Variant Invoke(std::u16string_view, rtl::InvokeKind, std::span<rtl::Variant>,
                        std::span<const std::u16string_view>) override {
        return {};
    }
    // Starts at 1 for the creator's own reference.
    std::uint32_t refs = 1;
};

// Lets the plain hook function tell the test's object apart from any other.
CountedDispatch* objectInterface = nullptr;

// Returns nothing for other objects. For the test object it queries, and on success that query
// adds a reference.
rtl::IUnknown* FakeGetInterface(void* object, const rtl::TGUID& iid) {
    if (object != objectInterface) return nullptr;
    void* intf = nullptr;
    objectInterface->QueryInterface(iid, &intf);
    return static_cast<rtl::IUnknown*>(intf);
}

TEST_F(Interpreter, InterfacesAreCountedAndBecomeVariants) {
    // The IDispatch type's GUID in the image is the platform's IID taken as its raw 16 bytes.
    const std::string dispatchGuid(reinterpret_cast<const char*>(&rtl::IID_IDispatch), 16);
    const std::uint32_t dispatch = image.interfaceType("IDISPATCH", dispatchGuid);
    const std::uint32_t object = image.classType("TTHING");
    const std::uint32_t a = image.var(dispatch);
    const std::uint32_t b = image.var(dispatch);
    const std::uint32_t v = image.var(tVariant);
    const std::uint32_t fromVariant = image.var(dispatch);
    const std::uint32_t fromObject = image.var(dispatch);
    const std::uint32_t obj = image.var(object);
    const std::uint32_t same = image.var(tU8);
    CodeBuilder code;
    code.op(opAssign).var(b).var(a);
    code.op(opAssign).var(v).var(a);
    code.op(opAssign).var(fromVariant).var(v);
    code.op(opCompare).byte(cmpEqual).var(same).var(a).var(fromVariant);
    code.op(opAssign).var(fromObject).var(obj);
    code.op(opAssign).var(obj).constant(tU32).writeU32(0);
    code.op(opReturn);
    image.main(code.finish());
    ASSERT_TRUE(LoadImage());
    CountedDispatch intf;
    objectInterface = &intf;
    const auto previous = ObjectHooks().GetInterface;
    ObjectHooks().GetInterface = FakeGetInterface;
    // StoreRef writes the pointer without counting, so this AddRef is the reference that a holds
    // and that clearing releases. obj holds the same object uncounted.
    intf.AddRef();
    StoreRef(test::Global(exec, a).Data(), static_cast<rtl::IUnknown*>(&intf));
    StoreRef(test::Global(exec, obj).Data(), &intf);
    const bool ran = exec.RunScript();
    ObjectHooks().GetInterface = previous;
    ASSERT_TRUE(ran) << ErrorString();
    EXPECT_EQ(test::GlobalInt(exec, same), 1);
    VariantAt variant(test::Global(exec, v).Data());
    EXPECT_EQ(variant->VType, rtl::varDispatch);
    // The test's own reference, a, b, the Variant, fromVariant and fromObject.
    EXPECT_EQ(intf.refs, 6u);
    exec.Clear();
    EXPECT_EQ(intf.refs, 1u) << "clearing the globals released every reference";
}

TEST_F(Interpreter, AnObjectWithoutTheInterfaceIsNotSupported) {
    const std::uint32_t intfType = image.interfaceType("IFOO", std::string(16, '\x11'));
    const std::uint32_t object = image.classType("TTHING");
    const std::uint32_t i = image.var(intfType);
    const std::uint32_t obj = image.var(object);
    CodeBuilder code;
    code.op(opAssign).var(i).var(obj);
    code.op(opReturn);
    image.main(code.finish());
    ASSERT_TRUE(LoadImage());
    // Assigning an object that implements no interfaces to an interface variable fails with
    // erInterfaceNotSupported.
    rtl::TObject withoutInterfaces;  // script objects are TObjects; this one implements nothing
    StoreRef(test::Global(exec, obj).Data(), static_cast<rtl::TObject*>(&withoutInterfaces));
    EXPECT_FALSE(exec.RunScript());
    EXPECT_EQ(exec.ExceptionCode(), erInterfaceNotSupported);
}

// Three S32 elements become a Variant array with high bound 2. That array then fills a dynamic
// Int64 array of length 3. With 8-byte elements, offsets 0 and 16 are elements 0 and 2, holding 4
// and -6.
TEST_F(Interpreter, ArraysTravelThroughVariantArrays) {
    const std::uint32_t fixed = image.staticArrayType(tS32, 3);
    const std::uint32_t dyn = image.arrayType(tS64);
    const std::uint32_t s = image.var(fixed);
    const std::uint32_t v = image.var(tVariant);
    const std::uint32_t d = image.var(dyn);
    CodeBuilder code;
    code.op(opAssign).element(s, 0).constant(tS32).writeI32(4);
    code.op(opAssign).element(s, 2).constant(tS32).writeI32(-6);
    code.op(opAssign).var(v).var(s);
    code.op(opAssign).var(d).var(v);
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish())) << ErrorString();
    VariantAt variant(test::Global(exec, v).Data());
    ASSERT_TRUE(variant->IsArray());
    EXPECT_EQ(rtl::VarArrayHighBound(*variant, 1), 2);
    TPSVariant& arr = test::Global(exec, d);
    ASSERT_EQ(DynArrayGetLength(arr.Data(), arr.FType), 3);
    const auto* elements = static_cast<const std::uint8_t*>(LoadRef(arr.Data()));
    EXPECT_EQ(Load<std::int64_t>(elements), 4);
    EXPECT_EQ(Load<std::int64_t>(elements + 16), -6);
}

// ---------------------------------------------------------------------------------------------
// Malformed code

struct BadCodeCase {
    // Case name, shown by PrintTo and used as the test name.
    const char* name;
    // The main procedure's raw code bytes.
    std::string code;
    TPSError error;
};

void PrintTo(const BadCodeCase& c, std::ostream* os) { *os << c.name; }

// Built with the fixture's type numbers: tS32 is type 5, tVariant 17, and the test adds a
// procedural type as type 20, so the image has 21 types.
std::vector<BadCodeCase> BadCode() {
    // Runs a writer on a fresh builder with unchecked() called first. finish() yields the bytes,
    // so malformed sequences reach the interpreter as written.
    const auto build = [](const std::function<void(CodeBuilder&)>& write) {
        CodeBuilder c;
        c.unchecked();
        write(c);
        return c.finish();
    };
    // Code that runs off its end, an opcode outside the table, a jump to 1000 or one with a
    // one-byte offset are each refused. Global 5 exceeds the single G0. Type 21 is one past types
    // 0 through 20. Type 17, the Variant, has no constant encoding. An S32 constant with only two
    // bytes is cut short. Calling procedure 1 exceeds the table, and a procedural constant naming
    // procedure 0 cannot be called.
    return {
        {"EndsWithoutReturn", build([](CodeBuilder& c) { c.op(opNop); }), ErOutOfRange},
        {"Opcode10", build([](CodeBuilder& c) { c.byte(10); }), erInvalidOpcode},
        {"Opcode200", build([](CodeBuilder& c) { c.byte(200); }), erInvalidOpcode},
        {"JumpOutside", build([](CodeBuilder& c) { c.op(opJump).u32(1000); }), ErOutOfRange},
        {"JumpOffsetShort", build([](CodeBuilder& c) { c.op(opJump).byte(1); }), ErOutOfRange},
        {"PopAtFrameBase", build([](CodeBuilder& c) { c.op(opPop); }), erOutOfStackRange},
        {"PushTypeBeyondTheTable", build([](CodeBuilder& c) { c.op(opPushType).u32(21); c.op(opReturn); }),
         erInvalidType},
        {"GlobalOutOfRange", build([](CodeBuilder& c) { c.op(opPush).var(5); c.op(opReturn); }),
         erOutOfGlobalVarsRange},
        {"LocalOutOfRange", build([](CodeBuilder& c) { c.op(opPush).var(Local(3)); c.op(opReturn); }),
         erOutOfGlobalVarsRange},
        {"ElementOfLocalOutOfRange", build([](CodeBuilder& c) { c.op(opPush).element(Local(3), 0); c.op(opReturn); }),
         erOutOfStackRange},
        {"ElementOfAnInteger", build([](CodeBuilder& c) { c.op(opPush).element(0, 0); c.op(opReturn); }),
         erInvalidType},
        {"OperandShort", build([](CodeBuilder& c) { c.op(opPush).byte(0).byte(0); }), ErOutOfRange},
        {"UnknownOperandKind", build([](CodeBuilder& c) { c.op(opPush).byte(9).u32(0); c.op(opReturn); }),
         erInvalidOpcodeParameter},
        {"ConstantOfUnknownType", build([](CodeBuilder& c) { c.op(opPush).constant(21); c.op(opReturn); }),
         erInvalidType},
        {"ConstantWithoutEncoding", build([](CodeBuilder& c) { c.op(opPush).constant(17); c.op(opReturn); }),
         erInvalidType},
        {"ConstantShort", build([](CodeBuilder& c) { c.op(opPush).constant(5).writeU16(1); }), ErOutOfRange},
        {"AssignToConstant",
         build([](CodeBuilder& c) {
             // The destination is an S32 constant and G0 is the source, so the write target is
             // refused as a constant.
             c.op(opAssign).constant(5).writeI32(1);
             c.var(0);
             c.op(opReturn);
         }),
         erInvalidOpcodeParameter},
        {"CallBeyondTheTable", build([](CodeBuilder& c) { c.op(opCall).u32(1); }), erOutOfProcRange},
        {"CallVarOnAnInteger", build([](CodeBuilder& c) { c.op(opCallVar).var(0); }), ErTypeMismatch},
        {"CallVarOfTheMainProcedure",
         build([](CodeBuilder& c) { c.op(opCallVar).constant(20).writeU32(0); }), erOutOfProcRange},
        {"PopHandlerWithoutHandler", build([](CodeBuilder& c) { c.op(opPopExceptionHandler).byte(0); }),
         ErOutOfRange},
        {"HandlerOffsetOutside",
         build([](CodeBuilder& c) {
             // The handler's first offset, 500, lies past the end of the code, so pushing the
             // handler fails before anything raises.
             c.op(opPushExceptionHandler).u32(500).noJump().noJump().u32(0);
             c.op(opReturn);
         }),
         ErOutOfRange},
    };
}

class InterpreterBadCode : public ExecFixture, public ::testing::WithParamInterface<BadCodeCase> {};

// The case bytes assume G0 as the only global and type 20 as the procedural type. These two lines
// must run first and in this order.
TEST_P(InterpreterBadCode, IsReportedAsARuntimeError) {
    image.var(tS32);                 // G0
    image.procPtrType(std::string(1, '\0'));  // type 20, for the procedural constant
    EXPECT_FALSE(RunMain(GetParam().code));
    EXPECT_EQ(exec.ExceptionCode(), GetParam().error) << ErrorString();
    EXPECT_EQ(exec.Status(), isPaused);
}

TEST_F(Interpreter, AConstantOfALargeTypeWithoutEncodingIsRefusedBeforeItsValueIsMade) {
    // Almost 1 GiB of Integers: no constant of it exists, and the value is not made (cleared)
    // just to be refused.
    const std::uint32_t large = image.staticArrayType(tS32, 0x0FFFFFFF);
    // 0x0FFFFFFF Integers of 4 bytes each are 1073741820 bytes.
    CodeBuilder code;
    code.unchecked();
    code.op(opPush).constant(large);
    code.op(opReturn);
    // The peak resident size may grow by less than 256 MiB (256 * 1024 KiB), far below the 1 GiB a
    // made and cleared value would touch.
    const long before = test::PeakResidentKiB();
    EXPECT_FALSE(RunMain(code.finish()));
    EXPECT_EQ(exec.ExceptionCode(), erInvalidType) << ErrorString();
    EXPECT_LT(test::PeakResidentKiB() - before, 256L * 1024) << "the refused value was allocated and cleared";
}

// All cases are built once when the suite is instantiated and are named by their name field.
INSTANTIATE_TEST_SUITE_P(Cases, InterpreterBadCode, ::testing::ValuesIn(BadCode()),
                         [](const ::testing::TestParamInfo<BadCodeCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace ps
