// Constant expressions and their folding, compiled as "const C = <expression>;": each case
// gives the folded constant's type and value, or the one error line the expression produces.
// Host constants of narrower types (registered from the unit hook) show arithmetic in the
// width of the left operand's type.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/compiler/compiler.h"
#include "platform/codepage.h"
#include "tests/engine/compiler_test_support.h"

namespace {

using namespace ps;
using ps::testing_support::MessageLines;
using ps::testing_support::TestNameOf;

// "TYPENAME value" of a compile-time value: integers in decimal, reals in shortest form,
// currency as its scaled amount, characters and strings as UTF-8 text, wide characters as U+XXXX.
std::string Render(const TKrRVariant& value) {
    // A type link that resolves to nothing renders as "<no type>", so the case fails with a
    // readable mismatch instead of dereferencing null.
    const TPSType* type = ResolveTypeLink(value.FType);
    if (!type) return "<no type>";
    std::string text;
    char buffer[64];
    // The base type decides which union field is read, and each case reads only the field of its
    // own type. Enumerations render as their ordinal through tu32, which is why Boolean constants
    // appear as "BOOLEAN 0" or "BOOLEAN 1".
    switch (type->BaseType) {
        case tcU8: text = std::to_string(value.tu8); break;
        case tcS8: text = std::to_string(value.tS8); break;
        case tcU16: text = std::to_string(value.tu16); break;
        case tcS16: text = std::to_string(value.ts16); break;
        case tcU32: text = std::to_string(value.tu32); break;
        case tcS32: text = std::to_string(value.ts32); break;
        case tcS64: text = std::to_string(value.ts64); break;
        case tcEnum: text = std::to_string(value.tu32); break;
        // Currency prints its stored scaled integer rather than a decimal. CUR, registered as 1.5,
        // is stored as 15000, so CUR * 2 renders as "CURRENCY 30000" and CUR + 1 as 25000.
        case tcCurrency: text = std::to_string(value.tcurrency); break;
        // %.9g, %.17g and %.18Lg give enough significant digits to tell apart neighbouring single,
        // double and extended values. %g also drops trailing zeros, so 3.0 renders as "EXTENDED
        // 3".
        case tcSingle: std::snprintf(buffer, sizeof buffer, "%.9g", double(value.tsingle)); text = buffer; break;
        case tcDouble: std::snprintf(buffer, sizeof buffer, "%.17g", value.tdouble); text = buffer; break;
        case tcExtended: std::snprintf(buffer, sizeof buffer, "%.18Lg", value.textended); text = buffer; break;
        // A char is a single byte, so "#65" renders as "CHAR A".
        case tcChar: text = std::string(1, value.tchar); break;
        case tcAnsiString: text = value.tstring.str(); break;
        case tcWideChar:
            // The code is printed as at least four hex digits, so #300 (0x12C) renders as
            // "U+012C".
            std::snprintf(buffer, sizeof buffer, "U+%04X", unsigned(value.twidechar));
            text = buffer;
            break;
        // Wide and Unicode strings are converted to UTF-8, so expected texts are written as byte
        // escapes: 'a'#300 is expected as "a\xC4\xAC".
        case tcWideString: text = rtl::Utf16ToUtf8(value.twidestring); break;
        case tcUnicodeString: text = rtl::Utf16ToUtf8(value.tunistring); break;
        // A base type not handled above shows its numeric code, so an unexpected result type is
        // visible in the failure output.
        default: text = "<code " + std::to_string(type->BaseType) + ">"; break;
    }
    // The type's own name comes first, giving for example "LONGINT 7" or "BOOLEAN 1".
    return type->Name.str() + " " + text;
}

// One row of the table. An Expected that starts with "[" marks an error case, and the test body
// branches on that first character.
struct ConstantCase {
    const char* Label;
    const char* Expression;
    std::string Expected;  // "TYPENAME value", or the error line
    const char* Prelude = "";  // constants declared before C
};

// Lets gtest print the label and the expression when a parameterized case fails.
std::ostream& operator<<(std::ostream& out, const ConstantCase& c) { return out << c.Label << ": " << c.Expression; }

// Errors name the token after the whole expression for folding failures; "const C = " puts the
// expression at column 11.
const ConstantCase kConstantCases[] = {
    // ---- precedence, associativity and unary operators ----
    {"MulBeforeAdd", "1 + 2 * 3", "LONGINT 7"},
    {"Parentheses", "(1 + 2) * 3", "LONGINT 9"},
    {"SubtractionIsLeftAssociative", "10 - 2 - 3", "LONGINT 5"},
    {"MultiplicativeIsLeftAssociative", "2 * 3 div 4", "LONGINT 1"},
    {"MinusTakesTheWholeTerm", "-2 * 3", "LONGINT -6"},
    {"MinusOfShiftedTerm", "-1 shr 1", "LONGINT 0"},
    {"ShiftOfNegatedFactor", "(-1) shr 1", "LONGINT 2147483647"},
    {"DoubleMinus", "- -3", "LONGINT 3"},
    {"NotOfZero", "not 0", "LONGINT -1"},
    {"NotBindsToTheFactor", "not 5 + 1", "LONGINT -5"},
    {"RelationalIsLeftAssociative", "1 < 2 = True", "BOOLEAN 1"},

    // ---- integer arithmetic ----
    {"SlashDividesIntegersAsIntegers", "7 / 2", "LONGINT 3"},
    {"Div", "7 div 2", "LONGINT 3"},
    {"DivOfNegatedTerm", "-7 div 2", "LONGINT -3"},
    {"Mod", "7 mod 3", "LONGINT 1"},
    {"ModTakesTheDividendsSign", "(-7) mod 3", "LONGINT -1"},
    {"Shl", "1 shl 4", "LONGINT 16"},
    {"Shr", "256 shr 4", "LONGINT 16"},
    {"ShiftCountUsesLowFiveBits", "1 shl 33", "LONGINT 2"},
    {"And", "6 and 3", "LONGINT 2"},
    {"Or", "6 or 3", "LONGINT 7"},
    {"Xor", "6 xor 3", "LONGINT 5"},
    {"LongIntWraps", "2147483647 + 1", "LONGINT -2147483648"},
    {"LongWordWraps", "4294967295 + 1", "LONGWORD 0"},
    {"NegatedLongWordStaysLongWord", "-2147483648", "LONGWORD 2147483648"},
    {"Int64Wraps", "$7FFFFFFFFFFFFFFF + 1", "INT64 -9223372036854775808"},
    {"ResultHasTheLeftType", "1 + 4294967296", "LONGINT 1"},
    {"BooleanAnd", "True and False", "BOOLEAN 0"},
    {"BooleanXor", "True xor False", "BOOLEAN 1"},

    // ---- reals ----
    {"IntegerTimesReal", "2 * 1.5", "EXTENDED 3"},
    {"RealDivision", "7.0 / 2", "EXTENDED 3.5"},
    {"IntegerLeftTakesTheRealType", "7 / 2.0", "EXTENDED 3.5"},
    {"DivOfRealsDividesExactly", "7.5 div 2", "EXTENDED 3.75"},
    {"NegatedReal", "-1.5", "EXTENDED -1.5"},

    // ---- strings and comparisons ----
    {"StringConcatenation", "'ab' + 'cd'", "ANSISTRING abcd"},
    {"CharsConcatenate", "'a' + 'b'", "ANSISTRING ab"},
    {"WideOperandGivesWideString", "'a' + #300", "WIDESTRING a\xC4\xAC"},
    {"IntegerEquality", "1 + 2 = 3", "BOOLEAN 1"},
    {"IntegerAgainstReal", "3 > 3.5", "BOOLEAN 0"},
    {"CharOrder", "'a' < 'b'", "BOOLEAN 1"},
    {"StringEquality", "'abc' = 'abc'", "BOOLEAN 1"},
    {"StringOrderIsOrdinal", "'b' >= 'abc'", "BOOLEAN 1"},
    {"WideStringInequality", "'ab'#300 <> 'ab'", "BOOLEAN 1"},
    {"EnumerationEquality", "True <> False", "BOOLEAN 1"},

    // ---- literal types ----
    {"LargestLongInt", "2147483647", "LONGINT 2147483647"},
    {"SmallestLongWordLiteral", "2147483648", "LONGWORD 2147483648"},
    {"LargestLongWordLiteral", "4294967295", "LONGWORD 4294967295"},
    {"Int64Literal", "4294967296", "INT64 4294967296"},
    {"HexLiteral", "$FF", "LONGINT 255"},
    {"HexLongWordLiteral", "$80000000", "LONGWORD 2147483648"},
    {"TooLargeLiteralIsZero", "99999999999999999999", "LONGINT 0"},
    {"RealLiteral", "1.0", "EXTENDED 1"},
    {"ExponentLiteral", "1e3", "EXTENDED 1000"},
    {"CharCode", "#65", "CHAR A"},
    {"HexCharCode", "#$41", "CHAR A"},
    {"OneCharacterString", "'x'", "CHAR x"},
    {"EmptyString", "''", "ANSISTRING "},
    {"DoubledQuote", "'it''s'", "ANSISTRING it's"},
    {"CharCodeRun", "#13#10", "ANSISTRING \r\n"},
    {"MixedRun", "'a'#66'c'", "ANSISTRING aBc"},
    {"WideCharCode", "#300", "WIDECHAR U+012C"},
    {"WideRun", "'ab'#300", "UNICODESTRING ab\xC4\xAC"},

    // ---- named constants ----
    {"NamedConstant", "A * 2", "LONGINT 10", "A = 5;"},
    {"OneCharacterStringConstantReadsAsChar", "A", "CHAR x", "A = 'x' + '';"},
    {"NewestConstantOfTheName", "DUP", "WORD 2"},

    // ---- host constants of narrower types ----
    {"ByteWraps", "B200 + 100", "BYTE 44"},
    {"ShortIntShiftsAs32Bits", "SM1 shr 1", "SHORTINT -1"},
    {"WordWraps", "W * 0 - 1", "WORD 65535"},
    {"CurrencyTimesInteger", "CUR * 2", "CURRENCY 30000"},
    {"CurrencyPlusInteger", "CUR + 1", "CURRENCY 25000"},
    {"CurrencyDivided", "CUR / 4", "CURRENCY 3750"},
    {"IntegerTakesCurrencyType", "1 + CUR", "CURRENCY 25000"},

    // ---- errors ----
    {"DivideByZero", "1 / 0", "[Error] (1:16): Divide by Zero"},
    {"ModByZero", "1 mod 0", "[Error] (1:18): Divide by Zero"},
    {"RealDivideByZero", "1.0 / 0", "[Error] (1:18): Divide by Zero"},
    {"DivideByZeroAfterWholeExpression", "(2 div 0) + 1", "[Error] (1:24): Divide by Zero"},
    {"SmallestLongIntDividedByMinusOne", "(-2147483647 - 1) div -1", "[Error] (1:35): Internal error (Integer overflow)"},
    {"ExtendedOverflow", "1e4000 * 1e4000", "[Error] (1:26): Math Error"},
    {"SingleOverflow", "SG * 1e10", "[Error] (1:20): Math Error"},
    {"ModOfReal", "1.0 mod 2", "[Error] (1:20): Type mismatch"},
    {"NotOfBoolean", "not True", "[Error] (1:19): Type mismatch"},
    {"MinusOfString", "-'a'", "[Error] (1:15): Type mismatch"},
    {"StringPlusInteger", "'a' + 1", "[Error] (1:18): Type mismatch"},
    {"IntegerPlusString", "1 + 'a'", "[Error] (1:18): Type mismatch"},
    {"BooleanPlusInteger", "True + 1", "[Error] (1:19): Type mismatch"},
    {"EnumerationOrder", "True < False", "[Error] (1:23): Type mismatch"},
    {"UnaryPlus", "+1", "[Error] (1:11): Syntax error"},
    {"MissingOperand", "1 +", "[Error] (1:14): Syntax error"},
    {"MissingCloseRound", "(1 + 2", "[Error] (1:17): Closing parenthesis expected"},
    {"UnknownName", "Unknown", "[Error] (1:11): Unknown identifier ''"},
    {"VariableIsNoConstant", "V", "[Error] (1:11): Unknown identifier ''"},
    {"AdjacentStrings", "'a' 'b'", "[Error] (1:15): Syntax error"},
};

// Runs from the OnUses hook, so these names exist only while a unit is being used. The narrow
// types make arithmetic happen in the width of the left operand: B200 + 100 = 300 wraps to 44 in a
// Byte. V is a variable, so naming it as a constant gives "Unknown identifier".
void RegisterHostConstants(TPSPascalCompiler& self) {
    self.AddConstantN("B200", "Byte")->SetUInt(200);
    self.AddConstantN("SM1", "ShortInt")->SetInt(-1);
    self.AddConstantN("W", "Word")->SetUInt(3);
    // The Currency value is set through an extended value and then rendered scaled, so 1.5 becomes
    // 15000.
    self.AddConstantN("CUR", "Currency")->SetExtended(1.5L);
    // 1e30 fits a Single, but SG * 1e10 = 1e40 does not, which produces the "Math Error" case.
    self.AddConstantN("SG", "Single")->SetExtended(1e30L);
    self.AddConstantN("DUP", "Byte")->SetUInt(1);
    // DUP is registered twice, first as Byte and then as Word. The NewestConstantOfTheName case
    // expects "WORD 2", so the later registration wins.
    self.AddConstantN("DUP", "Word")->SetUInt(2);
    self.AddUsedVariableN("V", "Integer");
}

// The value of constant C after compiling `const <prelude> C = <expression>; begin end.`
class ConstantExpressionTest : public ::testing::TestWithParam<ConstantCase> {
protected:
    // Both hooks are installed before Compile, because the compiler invokes them while it
    // compiles. rendered stays empty when no constant named C is found.
    bool CompileConstant(const ConstantCase& c, std::string& rendered) {
        // Returning true accepts the unit request after the host constants have been added.
        compiler.OnUses = [](TPSPascalCompiler& self, const AnsiString&) {
            RegisterHostConstants(self);
            return true;
        };
        compiler.OnBeforeCleanup = [&](TPSPascalCompiler& self) {
            // The list is scanned from the last constant back, so the newest constant named C
            // wins. The "i-- > 0" form also covers an empty list without the unsigned index
            // wrapping.
            for (std::size_t i = self.GetConstCount(); i-- > 0;) {
                if (self.GetConst(i)->Name == "C") {
                    rendered = Render(*self.GetConst(i)->Value);
                    return;
                }
            }
        };
        // A space is added only after a non-empty prelude. With "A = 5;" the script is "const A =
        // 5; C = A * 2; begin end.". Without a prelude, "const C = " puts the expression at column
        // 11, which is the base of the error columns in the table.
        const std::string script = std::string("const ") + c.Prelude + (*c.Prelude ? " " : "") + "C = " +
                                   c.Expression + "; begin end.";
        return compiler.Compile(script.c_str());
    }

    TPSPascalCompiler compiler;
};

TEST_P(ConstantExpressionTest, FoldsToTheExpectedValueOrError) {
    const ConstantCase& c = GetParam();
    std::string rendered;
    const bool ok = CompileConstant(c, rendered);
    // An error case must fail to compile and produce exactly one message equal to Expected. A
    // value case must succeed with no message of any kind and render exactly as Expected.
    if (c.Expected.starts_with("[")) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(MessageLines(compiler), std::vector<std::string>{c.Expected});
    } else {
        EXPECT_TRUE(ok);
        EXPECT_EQ(MessageLines(compiler), std::vector<std::string>{});
        EXPECT_EQ(rendered, c.Expected);
    }
}

// TestNameOf turns each label into a valid gtest name. Labels that collapse to the same name would
// clash, so labels must stay distinct after the mapping.
INSTANTIATE_TEST_SUITE_P(Expressions, ConstantExpressionTest, ::testing::ValuesIn(kConstantCases),
                         [](const ::testing::TestParamInfo<ConstantCase>& param) {
                             return TestNameOf(param.param.Label);
                         });

// String literals of a UTF-8 source: decoded into a wide literal only when UTF8Decode is set.
TEST(ConstantLiteralDecodingTest, Utf8DecodeMakesStringLiteralsWide) {
    // A fresh compiler is created for each setting, so neither UTF8Decode nor the hook carries
    // over between the two runs.
    for (const bool decode : {false, true}) {
        TPSPascalCompiler compiler;
        compiler.UTF8Decode = decode;
        std::string rendered;
        compiler.OnBeforeCleanup = [&](TPSPascalCompiler& self) {
            // The last constant is read without checking its name, so this relies on C being the
            // newest constant when the hook runs.
            rendered = Render(*self.GetConst(self.GetConstCount() - 1)->Value);
        };
        // The literal holds two UTF-8 bytes. When decoded, they form the single UTF-16 unit
        // U+00E4, so the literal becomes a WIDECHAR. Without decoding, it stays a two-byte
        // ANSISTRING.
        EXPECT_TRUE(compiler.Compile("const C = '\xC3\xA4'; begin end."));
        EXPECT_EQ(rendered, decode ? "WIDECHAR U+00E4" : "ANSISTRING \xC3\xA4") << "UTF8Decode " << decode;
    }
}

}  // namespace
