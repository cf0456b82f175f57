// Every compile error of expressions and statements, produced by a small script: the exact
// message lines (kind, row and column, text) and whether the script still compiles. Errors stand
// at the token where the parser noticed them, except argument errors (at the argument), the
// and/or warnings (at the left operand) and folding errors (at the token after the expression).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/compiler/compiler.h"
#include "tests/engine/compiler_test_support.h"

namespace {

using namespace ps;
using ps::testing_support::MessageLines;
using ps::testing_support::TestNameOf;

// One row of the table: Label names the gtest case, Script is compiled whole, Messages are the
// expected lines once hints are dropped, and Compiles is the expected return of Compile.
struct ErrorCase {
    // Goes through TestNameOf to become the parameter name, so no two rows may share a Label,
    // because gtest rejects duplicate parameter names.
    const char* Label;
    // Each script is a single line, so every expected row is 1. Columns count from 1: in "begin x
    // := 1; end." the unknown 'x' sits at column 7.
    const char* Script;
    // Compared as a whole vector, so order and count both matter. An empty vector means the script
    // gives no message at all besides hints.
    std::vector<std::string> Messages;
    // Defaults to false, so the error rows leave it out. Only the warning rows and the rows that
    // expect no message set it to true.
    bool Compiles = false;
};

// Lets gtest print a failing parameter as "Label: Script" instead of a byte dump of the struct.
std::ostream& operator<<(std::ostream& out, const ErrorCase& c) { return out << c.Label << ": " << c.Script; }

// The expected column is where each message stands. In "x := 1 div 0;" the folding error is at 35,
// the ';' after the expression. In "x := 1 + 4 / 0 * 2;" it is at 41, after the whole expression
// rather than after the 0. In "a := b and True" the warning is at 31, the left operand b.
const ErrorCase kErrorCases[] = {
    // ---- names ----
    {"UnknownName", "begin x := 1; end.", {"[Error] (1:7): Unknown identifier 'x'"}},
    {"ResultOutsideFunction", "var x: Integer; begin x := Result; end.", {"[Error] (1:28): Unknown identifier 'Result'"}},
    {"UnknownField", "type R = record a: Integer; end; var r: R; begin r.b := 1; end.",
     {"[Error] (1:52): Unknown identifier 'B'"}},
    {"AddressOfUnknown", "var x: Integer; begin x := @Foo; end.", {"[Error] (1:29): Unknown identifier 'Foo'"}},
    {"AddressOfHostProcedure", "var x: Integer; begin x := @IntToStr; end.",
     {"[Error] (1:29): Unknown identifier 'IntToStr'"}},
    {"AddressWithoutName", "var x: Integer; begin x := @; end.", {"[Error] (1:29): Identifier expected"}},
    {"GotoUndeclaredLabel", "begin goto L; end.", {"[Error] (1:12): Unknown identifier 'L'"}},
    {"ForVariableIsType", "begin for Integer := 1 to 3 do ; end.", {"[Error] (1:11): Variable Expected"}},
    {"ForVariableIsConstant", "const C = 1; begin for C := 1 to 3 do ; end.", {"[Error] (1:24): Variable Expected"}},
    {"FunctionNameIsACall", "function F: Integer; begin F := 1; end; begin end.",
     {"[Error] (1:30): Identifier expected"}},

    // ---- expression syntax ----
    {"FactorSyntax", "var x: Integer; begin x := ); end.", {"[Error] (1:28): Syntax error"}},
    {"PlusWithoutOperand", "var x: Integer; begin x := +; end.", {"[Error] (1:29): Syntax error"}},
    {"UnclosedParenthesis", "var x: Integer; begin x := (1 + 2; end.", {"[Error] (1:34): Closing parenthesis expected"}},
    {"UnclosedArrayConstructor", "var v: Variant; begin v := [1, 2; end.",
     {"[Error] (1:33): Closing square bracket (']') expected"}},
    {"RangeInArrayConstructor", "var v: Variant; begin v := [1..2]; end.",
     {"[Error] (1:30): Closing square bracket (']') expected"}},
    {"UnclosedIndex", "var a: array of Integer; begin a[1 := 1; end.",
     {"[Error] (1:36): Closing square bracket (']') expected"}},
    {"ArgumentSeparator", "var s: String; begin s := IntToStr(1 2); end.", {"[Error] (1:38): comma (',') expected"}},
    {"ChrWithoutParenthesis", "var c: Char; begin c := Chr 65; end.",
     {"[Error] (1:29): opening parenthesis ('(')expected"}},
    {"ChrUnclosed", "var c: Char; begin c := Chr(65; end.", {"[Error] (1:31): Closing parenthesis expected"}},
    {"PeriodAfterInteger", "var x: Integer; begin x.y := 1; end.", {"[Error] (1:24): Semicolon (';') expected"}},
    {"IndexAfterInteger", "var x: Integer; begin x[1] := 1; end.", {"[Error] (1:24): Semicolon (';') expected"}},
    {"IndexAfterRecord", "type R = record a: Integer; end; var r: R; i: Integer; begin i := r[1]; end.",
     {"[Error] (1:68): Semicolon (';') expected"}},
    {"CallOfInteger", "var x: Integer; begin x(1); end.", {"[Error] (1:24): Type mismatch"}},

    // ---- types ----
    {"AssignStringToInteger", "var x: Integer; begin x := 'a'; end.", {"[Error] (1:31): Type mismatch"}},
    {"AssignDoubleToInteger", "var x: Integer; d: Double; begin x := d; end.", {"[Error] (1:40): Type mismatch"}},
    {"OperatorOperands", "var x: Integer; begin x := 'a' * 2; end.", {"[Error] (1:35): Type mismatch"}},
    {"NilEqualsNil", "var b: Boolean; begin b := nil = nil; end.", {"[Error] (1:37): Type mismatch"}},
    {"NotOfString", "var x: Integer; begin x := not 'a'; end.", {"[Error] (1:35): Type mismatch"}},
    {"IndexNotInteger", "var a: array of Integer; begin a['x'] := 1; end.", {"[Error] (1:37): Type mismatch"}},
    {"ChrOfChar", "var c: Char; begin c := Chr('a'); end.", {"[Error] (1:33): Type mismatch"}},
    {"OrdOfReal", "var x: Integer; begin x := Ord(1.5); end.", {"[Error] (1:36): Type mismatch"}},
    {"SuccOfDouble", "var d: Double; begin d := Succ(d); end.", {"[Error] (1:34): Type mismatch"}},
    {"AssignedOfInteger", "var x: Integer; b: Boolean; begin b := Assigned(x); end.", {"[Error] (1:51): Type mismatch"}},
    {"AssignedOfLiteral", "var b: Boolean; begin b := Assigned(1); end.", {"[Error] (1:37): Identifier expected"}},
    {"StringElementNotChar", "var s: String; begin s[1] := 65; end.", {"[Error] (1:32): Type mismatch"}},
    {"StringElementOfConstant", "begin 'abc'[1] := 'x'; end.", {"[Error] (1:7): Identifier expected"}},
    {"ConditionNotBoolean", "var x: Integer; begin if x then x := 1; end.", {"[Error] (1:28): Type mismatch"}},
    {"ForBooleanVariable", "var b: Boolean; begin for b := False to True do ; end.", {"[Error] (1:29): Type mismatch"}},
    {"ForCharEnd", "var i: Integer; begin for i := 1 to 'a' do ; end.", {"[Error] (1:41): Type mismatch"}},
    {"ForStartNotAssignable", "var i: Integer; begin for i := 'a' to 2 do ; end.", {"[Error] (1:36): Type mismatch"}},
    {"WithInteger", "var x: Integer; begin with x do ; end.", {"[Error] (1:30): Class type expected"}},

    // ---- calls ----
    {"TooManyArguments", "begin IntToStr(1, 2); end.", {"[Error] (1:21): Invalid number of parameters"}},
    {"MissingArguments", "var s: String; begin s := IntToStr; end.", {"[Error] (1:35): Invalid number of parameters"}},
    {"LiteralForVarParameter", "procedure P(var a: Integer); begin end; begin P(1); end.",
     {"[Error] (1:49): Variable Expected"}},
    {"WrongVarParameterType", "procedure P(var a: Integer); var b: Byte; begin P(b); end; begin end.",
     {"[Error] (1:51): Type mismatch"}},
    {"WrongValueArgument", "procedure P(a: Integer); begin end; begin P('x'); end.", {"[Error] (1:45): Type mismatch"}},
    {"ProcedureAsValue", "procedure P; begin end; var x: Integer; begin x := P; end.", {"[Error] (1:53): No result"}},
    {"ProcedureAsOperand", "procedure P; begin end; var x: Integer; begin x := P + 1; end.",
     {"[Error] (1:57): No result"}},

    // ---- folding ----
    {"DivideByZero", "var x: Integer; begin x := 1 div 0; end.", {"[Error] (1:35): Divide by Zero"}},
    {"SlashByZeroAfterWholeExpression", "var x: Integer; begin x := 1 + 4 / 0 * 2; end.",
     {"[Error] (1:41): Divide by Zero"}},
    {"FloatOverflow", "var x: Single; begin x := Single(1e39); end.", {"[Error] (1:39): Math Error"}},

    // ---- and/or warnings (the script compiles) ----
    {"AndTrue", "var a, b: Boolean; begin a := b and True; end.", {"[Warning] (1:31): \"and True\" is not needed"},
     true},
    {"TrueAnd", "var a, b: Boolean; begin a := True and b; end.", {"[Warning] (1:31): \"True and\" is not needed"},
     true},
    {"AndFalse", "var a, b: Boolean; begin a := b and False; end.",
     {"[Warning] (1:31): Calculation always evaluates to False"}, true},
    {"OrTrue", "var a, b: Boolean; begin a := b or True; end.",
     {"[Warning] (1:31): Calculation always evaluates to True"}, true},
    {"OrFalse", "var a, b: Boolean; begin a := b or False; end.", {"[Warning] (1:31): \"or False\" is not needed"},
     true},
    {"FalseOr", "var a, b: Boolean; begin a := False or b; end.", {"[Warning] (1:31): \"False or\" is not needed"},
     true},

    // ---- statements ----
    {"StatementStartsWithLiteral", "begin 1 + 2; end.", {"[Error] (1:7): Identifier expected"}},
    {"ParenthesisedValueStatement", "begin (1 + 2); end.", {"[Error] (1:14): Internal error (20)"}},
    {"ComparisonStatement", "var x: Integer; begin x = 1; end.", {"[Error] (1:28): Internal error (20)"}},
    {"ConstantStatement", "const C = 1; begin C; end.", {"[Error] (1:21): Internal error (20)"}},
    {"VariableWithoutAssignment", "var x: Integer; begin x; end.", {"[Error] (1:24): Assignment expected"}},
    {"StatementsWithoutSeparator", "var x, y: Integer; begin x := 1 y := 2 end.", {}, true},
    {"OneStatementBodyNeedsSeparator", "var c: Boolean; x, y: Integer; begin while c do x := 1 y := 2; end.",
     {"[Error] (1:56): Semicolon (';') expected"}},
    {"RepeatThenWithoutSemicolon", "var c: Boolean; x: Integer; begin repeat if c then x := 1 until c; end.",
     {"[Error] (1:59): Semicolon (';') expected"}},
    {"RepeatThenWithSemicolon", "var c: Boolean; x: Integer; begin repeat if c then x := 1; until c; end.", {}, true},
    {"ElseWithoutIf", "begin else end.", {"[Error] (1:7): Identifier expected"}},
    {"ElseAfterSemicolon", "var c: Boolean; x: Integer; begin if c then x := 1; else x := 2; end.",
     {"[Error] (1:53): Identifier expected"}},
    {"UntilOutsideRepeat", "begin until; end.", {"[Error] (1:7): Identifier expected"}},
    {"EndInsideRepeat", "var x: Integer; begin repeat x := 2; end.", {"[Error] (1:38): Identifier expected"}},
    {"EndInsideProtectedPart", "var x: Integer; begin try x := 1; end.", {"[Error] (1:35): Identifier expected"}},
    {"ExceptOutsideTry", "begin except end.", {"[Error] (1:7): 'END' expected"}},
    {"EndOfTextInBlock", "var x: Integer; begin if x > 1 then", {"[Error] (1:36): Unexpected end of file"}},
    {"MainBlockWithoutPeriod", "begin end", {"[Error] (1:10): period ('.') expected"}},
    {"MissingThen", "var x: Integer; begin if x > 1 x := 1; end.", {"[Error] (1:32): 'THEN' expected"}},
    {"WhileMissingDo", "var x: Integer; begin while x > 1 x := 1; end.", {"[Error] (1:35): 'DO' expected"}},
    {"ForWithoutVariable", "begin for 1 := 1 to 3 do ; end.", {"[Error] (1:11): Identifier expected"}},
    {"ForWithoutAssignment", "var x: Integer; begin for x = 1 to 3 do ; end.", {"[Error] (1:29): Assignment expected"}},
    {"ForWithoutTo", "var x: Integer; begin for x := 1 x 3 do ; end.", {"[Error] (1:34): 'TO' expected"}},
    {"ForWithoutDo", "var x: Integer; begin for x := 1 to 3 x := 1; end.", {"[Error] (1:39): 'DO' expected"}},
    {"CaseWithoutOf", "var x: Integer; begin case x 1: ; end; end.", {"[Error] (1:30): 'OF' expected"}},
    {"CaseLabelWithoutColon", "var x: Integer; begin case x of 1 x := 1; end; end.",
     {"[Error] (1:35): colon (':') expected"}},
    {"CaseElseTwoStatements", "var x: Integer; begin case x of 1: ; else x := 1; x := 2; end; end.",
     {"[Error] (1:51): 'END' expected"}},
    {"CaseLabelTypeMismatch", "var x: Integer; begin case x of 'a': ; end; end.", {"[Error] (1:36): Type mismatch"}},
    {"WithWithoutDo", "type R = record a: Integer; end; var r: R; begin with r a := 1; end.",
     {"[Error] (1:57): 'DO' expected"}},
    {"MainEndTakenByTry", "var x: Integer; begin try x := 1; except x := 2; x := 3; end.",
     {"[Error] (1:61): Identifier expected"}},
    {"TryHandlerTwice", "var x: Integer; begin try x := 1; except x := 2; except x := 3; end; end.",
     {"[Error] (1:50): 'END' expected"}},
    {"LabelWithoutColon", "label L; var x: Integer; begin L x := 1; end.", {"[Error] (1:34): colon (':') expected"}},
    {"BreakOutsideLoop", "begin break; end.", {"[Error] (1:7): Not in a loop"}},
    {"ContinueOutsideLoop", "procedure P; begin Continue; end; begin end.", {"[Error] (1:20): Not in a loop"}},
    {"GotoIntoLoop", "label L; var i: Integer; begin goto L; for i := 1 to 2 do begin L: end; end.",
     {"[Error] (1:71): Invalid jump"}},
    {"GotoOutOfLoop", "label L; var i: Integer; begin while i < 2 do goto L; L: end.", {"[Error] (1:53): Invalid jump"}},
    {"GotoOutOfTryPart", "label L; var i: Integer; begin try goto L; finally end; L: end.",
     {"[Error] (1:44): Invalid jump"}},
    {"GotoWithinLoop", "label L; var i: Integer; begin while i < 2 do begin L: i := 1; goto L end; end.", {}, true},
};

// The fixture holds no state; each case builds its own compiler inside the test body.
class ExpressionErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Compiles the case's script, then checks both the success flag and the exact list of non-hint
// messages.
TEST_P(ExpressionErrorTest, GivesExactlyTheListedMessages) {
    const ErrorCase& c = GetParam();
    // A new compiler for each case keeps messages from earlier scripts out of this case's list.
    TPSPascalCompiler compiler;
    // EXPECT rather than ASSERT, so a wrong success flag still lets the message comparison run and
    // report too.
    EXPECT_EQ(compiler.Compile(c.Script), c.Compiles);
    // The lines come back in the same "[Kind] (row:col): text" form that the table spells out.
    std::vector<std::string> lines = MessageLines(compiler);
    // Hints about unused variables are not what these cases look at.
    std::erase_if(lines, [](const std::string& line) { return line.rfind("[Hint]", 0) == 0; });
    // Whole-vector equality. For StatementsWithoutSeparator the list must be empty after the hints
    // are removed, even though the script compiles.
    EXPECT_EQ(lines, c.Messages);
}

// Gives names of the form Scripts/ExpressionErrorTest.GivesExactlyTheListedMessages/<name>, so a
// single case can be picked with --gtest_filter.
INSTANTIATE_TEST_SUITE_P(Scripts, ExpressionErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& param) {
                             // Each parameter name comes from the row's Label alone, never from
                             // its position in the table.
                             return TestNameOf(param.param.Label);
                         });

}  // namespace
