// Program structure and declarations, compiled from whole scripts: every script of the table
// must produce exactly the listed message lines, and compile or fail as stated. Further tests
// look at what declarations leave behind: procedures, locals, labels, hooks and attributes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/common/byte_io.h"
#include "engine/common/engine_errors.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/procedure_labels.h"
#include "platform/exceptions.h"
#include "tests/engine/compiler_test_support.h"

namespace {

using namespace ps;
using ps::testing_support::MessageLines;
using ps::testing_support::TestNameOf;

// Compiles whole scripts with TPSPascalCompiler and checks the outcome, the exact message lines
// and what the compiler's registries hold afterwards. The table cases turn bit flags from this
// enum into the AllowNoBegin, AllowNoEnd and AllowUnit switches before each compile. The registry
// tests read procedures, locals, labels and attributes inside OnBeforeCleanup, which runs within
// Compile before that state is freed. The hook tests record what OnUseVariable,
// OnFunctionStart/OnFunctionEnd and OnExternalProc receive. The attribute tests register an
// attribute type from OnUses, and expect that hook to be called even for scripts without a uses
// clause.
enum Switches : unsigned { kDefaults = 0, kNoBegin = 1, kNoEnd = 2, kUnits = 4 };

// One table row: a test label, the script text, whether Compile must succeed, every message line
// in order (hints included), and the option bits; Options defaults to kDefaults, so most rows
// leave it out.
struct ScriptCase {
    const char* Label;
    const char* Script;
    bool Compiles;
    std::vector<std::string> Messages;
    unsigned Options = kDefaults;
};

// Lets gtest print a failing case as its label and script text instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const ScriptCase& c) { return out << c.Label << ": " << c.Script; }

// Units known to the hook: BROKEN raises an error, FAILING answers false, every other name is
// accepted.
bool AnswerUses(TPSPascalCompiler&, const AnsiString& name) {
    // The exception text becomes the error message itself, placed at the unit name: "uses Broken"
    // gives "(1:6): Unit BROKEN cannot be loaded". The match on the upper-case spelling shows the
    // compiler passes the name upper-cased.
    if (name == "BROKEN") throw rtl::Exception("Unit BROKEN cannot be loaded");
    // A false answer makes the compile fail with no message at all, as the UsesHookAnswersFalse
    // row expects an empty list.
    return !(name == "FAILING");
}

// Positions are row:column, both counted from 1, and point at the token found where something else
// was needed. For example, in "program P begin end." the missing semicolon is reported at column
// 11, where 'begin' starts. The casing of names in messages is pinned exactly: unused-variable
// hints upper-case the name, while most duplicate-identifier errors keep the spelling at the
// second declaration. Tokenizer errors are followed by the error from the construct that then
// meets the end of the text, so those rows list two lines.
const ScriptCase kScriptCases[] = {
    // ---- program structure ----
    {"EmptyText", "", false, {"[Error] (1:1): Unexpected end of file"}},
    {"EmptyTextWithNoEnd", "", true, {}, kNoEnd},
    {"DeclarationsWithNoEnd", "const C = 1; var v: Integer;", true, {"[Hint] (1:18): Variable 'V' never used"}, kNoEnd},
    {"MainBlockOnly", "begin end.", true, {}},
    {"EmptyStatements", "begin ;; ; end.", true, {}},
    {"ProgramHeader", "program Demo; begin end.", true, {}},
    {"ProgramHeaderWithoutName", "program ; begin end.", false, {"[Error] (1:9): Identifier expected"}},
    {"ProgramHeaderWithoutSemicolon", "program P begin end.", false, {"[Error] (1:11): Semicolon (';') expected"}},
    {"SecondProgramHeader", "program P; program Q; begin end.", false, {"[Error] (1:12): 'BEGIN' expected"}},
    {"MissingPeriod", "begin end", false, {"[Error] (1:10): period ('.') expected"}},
    {"TextAfterFinalEndIsIgnored", "begin end. whatever follows", true, {}},
    {"EndOfTextInsideMainBlock", "begin", false, {"[Error] (1:6): Unexpected end of file"}},
    {"DeclarationsWithoutMainBlock", "var a: Integer;", false, {"[Error] (1:16): Unexpected end of file"}},
    {"EndWithoutBegin", "end.", false, {"[Error] (1:1): 'BEGIN' expected"}},
    {"EndWithoutBeginAllowed", "var a: Integer; end.", true, {"[Hint] (1:5): Variable 'A' never used"}, kNoBegin},
    {"EndWithoutBeginNeedsPeriod", "end;", false, {"[Error] (1:4): period ('.') expected"}, kNoBegin},
    {"UnitNotAllowed", "unit U; begin end.", false, {"[Error] (1:1): 'BEGIN' expected"}},
    {"UnitWithImplementation",
     "unit U; interface procedure P; implementation procedure P; begin end; end.",
     true,
     {},
     kUnits},
    {"UnitInterfaceProcNeverImplemented",
     "unit U; interface procedure P; implementation end.",
     false,
     {"[Error] (1:29): Unsatisfied Forward P"},
     kUnits},
    {"ImplementationOutsideUnit", "implementation begin end.", false, {"[Error] (1:1): 'BEGIN' expected"}},
    {"UnknownSectionToken", "x; begin end.", false, {"[Error] (1:1): 'BEGIN' expected"}},

    // ---- uses clause ----
    {"UsesClause", "uses Alpha, Beta; begin end.", true, {}},
    {"UsesAfterProgramHeader", "program P; uses Alpha; begin end.", true, {}},
    {"UsesSystem", "uses SYSTEM; begin end.", false, {"[Error] (1:6): Duplicate identifier 'SYSTEM'"}},
    {"UsesNameTwice", "uses Alpha, alpha; begin end.", false, {"[Error] (1:13): Duplicate identifier 'ALPHA'"}},
    {"UsesHookRaises", "uses Broken; begin end.", false, {"[Error] (1:6): Unit BROKEN cannot be loaded"}},
    {"UsesHookAnswersFalse", "uses Failing; begin end.", false, {}},
    {"UsesWithoutSemicolon", "uses Alpha begin end.", false, {"[Error] (1:12): Semicolon (';') expected"}},
    {"UsesWithoutName", "uses ; begin end.", false, {"[Error] (1:6): Identifier expected"}},
    {"SecondUsesClause", "uses Alpha; uses Beta; begin end.", false, {"[Error] (1:13): 'BEGIN' expected"}},
    {"UsesAfterVarSection", "var a: Integer; uses X; begin end.", false, {"[Error] (1:17): 'BEGIN' expected"}},

    // ---- constants ----
    {"ConstSection", "const A = 1; B = A + 1; begin end.", true, {}},
    {"TypedConstant", "const C: Integer = 5; begin end.", false, {"[Error] (1:8): is ('=') expected"}},
    {"ConstWithoutSemicolon", "const C = 1 begin end.", false, {"[Error] (1:13): Semicolon (';') expected"}},
    {"ConstWithoutName", "const ; begin end.", false, {"[Error] (1:7): Identifier expected"}},
    {"ConstTwice", "const C = 1; C = 2; begin end.", false, {"[Error] (1:14): Duplicate identifier 'C'"}},
    {"ConstNamedLikeHostProcedure",
     "const IntToStr = 1; begin end.",
     false,
     {"[Error] (1:7): Duplicate identifier 'IntToStr'"}},
    {"ConstNamedLikeProcedure",
     "procedure P; begin end; const P = 1; begin end.",
     false,
     {"[Error] (1:31): Duplicate identifier 'P'"}},
    {"ConstNamedLikeType", "const Byte = 1; begin end.", true, {}},
    {"ConstUnknownName", "const C = X; begin end.", false, {"[Error] (1:11): Unknown identifier ''"}},
    {"ConstDivideByZero", "const C = 1 div 0; begin end.", false, {"[Error] (1:18): Divide by Zero"}},
    {"ConstTypeMismatch", "const C = 'a' + 1; begin end.", false, {"[Error] (1:18): Type mismatch"}},
    {"ConstMissingCloseRound", "const C = (1 + 2; begin end.", false, {"[Error] (1:17): Closing parenthesis expected"}},
    {"ConstAdjacentStrings", "const C = 'a' 'b'; begin end.", false, {"[Error] (1:15): Syntax error"}},

    // ---- types ----
    {"TypeSection", "type TInt = Integer; TList = array of TInt; begin end.", true, {}},
    {"TypeNamedLikeDefaultType",
     "type Integer = Byte; begin end.",
     false,
     {"[Error] (1:6): Duplicate identifier 'Integer'"}},
    {"TypeTwice", "type T = Integer; T = Byte; begin end.", false, {"[Error] (1:19): Duplicate identifier 'T'"}},
    {"TypeNamedLikeProcedure",
     "procedure P; begin end; type P = Integer; begin end.",
     false,
     {"[Error] (1:30): Duplicate identifier 'P'"}},
    {"TypeWithoutIs", "type T Integer; begin end.", false, {"[Error] (1:8): is ('=') expected"}},
    {"TypeWithoutSemicolon", "type T = Integer begin end.", false, {"[Error] (1:18): Semicolon (';') expected"}},
    {"TypeWithoutName", "type ; begin end.", false, {"[Error] (1:6): Identifier expected"}},
    {"ArrayWithoutOf", "type T = array Integer; begin end.", false, {"[Error] (1:16): 'OF' expected"}},
    {"ArrayWithoutCloseBlock",
     "type T = array[1..2 of Integer; begin end.",
     false,
     {"[Error] (1:21): Closing square bracket (']') expected"}},

    // ---- variables ----
    {"UnusedGlobal", "var v: Integer; begin end.", true, {"[Hint] (1:5): Variable 'V' never used"}},
    {"UnusedGlobalsInOrder",
     "var First, second: Byte;\r\n  third: String; begin end.",
     true,
     {"[Hint] (1:5): Variable 'FIRST' never used", "[Hint] (1:12): Variable 'SECOND' never used",
      "[Hint] (2:3): Variable 'THIRD' never used"}},
    {"VariableAndTypeShareName",
     "type T = Integer; var T: Integer; begin end.",
     true,
     {"[Hint] (1:23): Variable 'T' never used"}},
    {"VariableTwiceInGroup", "var a, a: Integer; begin end.", false, {"[Error] (1:8): Duplicate identifier 'a'"}},
    {"VariableTwice", "var a: Integer; a: Byte; begin end.", false, {"[Error] (1:17): Duplicate identifier 'a'"}},
    {"VariableNamedResult", "var Result: Integer; begin end.", false, {"[Error] (1:5): Duplicate identifier 'Result'"}},
    {"VariableNamedLikeConstant",
     "const c = 1; var C: Integer; begin end.",
     false,
     {"[Error] (1:18): Duplicate identifier 'C'"}},
    {"VariableNamedLikeEnumElement",
     "var True: Boolean; begin end.",
     false,
     {"[Error] (1:5): Duplicate identifier 'True'"}},
    {"VariableNamedLikeProcedure",
     "procedure P; begin end; var p: Integer; begin end.",
     false,
     {"[Error] (1:29): Duplicate identifier 'p'"}},
    {"ProcedureNamedLikeVariable",
     "var Foo: Integer; procedure foo; begin end; begin end.",
     false,
     {"[Error] (1:29): Duplicate identifier 'FOO'"}},
    {"VariableWithoutColon", "var a Integer; begin end.", false, {"[Error] (1:7): colon (':') expected"}},
    {"VariableWithoutSemicolon", "var a: Integer begin end.", false, {"[Error] (1:16): Semicolon (';') expected"}},
    {"VariableNameMissingAfterComma", "var a, : Integer; begin end.", false, {"[Error] (1:8): Identifier expected"}},
    {"VarSectionWithoutName", "var ; begin end.", false, {"[Error] (1:5): Identifier expected"}},
    {"VariableOfUnknownType", "var a: Foo; begin end.", false, {"[Error] (1:8): Unknown type 'Foo'"}},

    // ---- labels ----
    {"LabelNeverPlaced", "label L; begin end.", false, {"[Error] (1:20): Label 'L' not set"}},
    {"LabelWithoutComma", "label L M; begin end.", false, {"[Error] (1:9): comma (',') expected"}},
    {"LabelTwice", "label L, L; begin end.", false, {"[Error] (1:10): Duplicate identifier 'L'"}},
    {"LabelNamedLikeVariable",
     "var L: Integer; label L; begin end.",
     false,
     {"[Error] (1:23): Duplicate identifier 'L'"}},
    {"LabelWithoutName", "label ; begin end.", false, {"[Error] (1:7): Identifier expected"}},
    {"ProcedureLabelNeverPlaced",
     "procedure P; label L; begin end; begin end.",
     false,
     {"[Error] (1:34): Label 'L' not set"}},
    {"ProcedureLabelNamedLikeLocal",
     "procedure P; var x: Byte; label X; begin end; begin end.",
     false,
     {"[Error] (1:33): Duplicate identifier 'X'"}},
    {"ProcedureLabelNamedLikeProcedure",
     "procedure Go; label go; begin end; begin end.",
     false,
     {"[Error] (1:21): Duplicate identifier 'go'"}},

    // ---- procedures ----
    {"ProcedureDeclaration",
     "procedure P(a: Integer; var b: String; const c: Byte; out d: Word); begin end; begin end.",
     true,
     {}},
    {"ProcedureTwice",
     "procedure P; begin end; procedure P; begin end; begin end.",
     false,
     {"[Error] (1:35): Duplicate identifier 'P'"}},
    {"ProcedureWithoutName", "procedure ; begin end.", false, {"[Error] (1:11): Identifier expected"}},
    {"ProcedureWithoutSemicolon",
     "procedure P begin end; begin end.",
     false,
     {"[Error] (1:13): Semicolon (';') expected"}},
    {"ProcedureBodyWithoutSemicolon",
     "procedure P; begin end begin end.",
     false,
     {"[Error] (1:24): Semicolon (';') expected"}},
    {"ProcedureWithLocalConst",
     "procedure P; const C = 1; begin end; begin end.",
     false,
     {"[Error] (1:14): 'BEGIN' expected"}},
    {"ProcedureExported", "procedure P; export; begin end; begin end.", true, {}},
    {"ProcedureExportWithoutSemicolon",
     "procedure P; export begin end; begin end.",
     false,
     {"[Error] (1:21): Semicolon (';') expected"}},
    {"FunctionResultNeverUsed",
     "function F: Integer; begin end; begin end.",
     true,
     {"[Hint] (1:10): Variable 'Result' never used"}},
    {"FunctionWithoutColon",
     "function F Integer; begin end; begin end.",
     false,
     {"[Error] (1:12): colon (':') expected"}},
    {"UnusedLocals",
     "procedure P; var a: Integer; b: Byte; begin end; begin end.",
     true,
     {"[Hint] (1:18): Variable 'A' never used", "[Hint] (1:30): Variable 'B' never used"}},
    {"UnusedLocalThenResult",
     "function F: Byte; var a: Byte; begin end; begin end.",
     true,
     {"[Hint] (1:23): Variable 'A' never used", "[Hint] (1:10): Variable 'Result' never used"}},
    {"LocalNamedLikeGlobal",
     "var a: Integer; procedure P; var a: Byte; begin end; begin end.",
     true,
     {"[Hint] (1:34): Variable 'A' never used", "[Hint] (1:5): Variable 'A' never used"}},
    {"ParameterTwice",
     "procedure P(a, a: Integer); begin end; begin end.",
     false,
     {"[Error] (1:16): Duplicate identifier 'a'"}},
    {"ParameterNamedResult",
     "procedure P(Result: Integer); begin end; begin end.",
     false,
     {"[Error] (1:13): Duplicate identifier 'Result'"}},
    {"ParameterNamedLikeProcedure",
     "procedure P(p: Integer); begin end; begin end.",
     false,
     {"[Error] (1:13): Duplicate identifier 'p'"}},
    {"LocalNamedLikeParameter",
     "procedure P(a: Integer); var a: Byte; begin end; begin end.",
     false,
     {"[Error] (1:30): Duplicate identifier 'a'"}},
    {"ParameterListNotClosed",
     "procedure P(a: Integer begin end; begin end.",
     false,
     {"[Error] (1:24): Semicolon (';') expected"}},
    {"ParameterWithoutColon",
     "procedure P(a Integer); begin end; begin end.",
     false,
     {"[Error] (1:15): colon (':') expected"}},
    {"ForwardNeverImplemented", "procedure P; forward; begin end.", false, {"[Error] (1:11): Unsatisfied Forward P"}},
    {"ForwardImplemented",
     "procedure P(a: Integer); forward; procedure P(b: Integer); begin end; begin end.",
     true,
     {}},
    {"ForwardParameterMismatch",
     "procedure P(a: Integer); forward; procedure P(a: Byte); begin end; begin end.",
     false,
     {"[Error] (1:57): Forward Parameter Mismatch"}},
    {"ForwardResultMismatch",
     "function F: Integer; forward; function F: Byte; begin end; begin end.",
     false,
     {"[Error] (1:49): Forward Parameter Mismatch"}},
    {"ForwardTwice",
     "procedure P; forward; procedure P; forward; begin end.",
     false,
     {"[Error] (1:36): 'BEGIN' expected"}},
    {"ForwardWithoutSemicolon", "procedure P; forward begin end.", false, {"[Error] (1:22): Semicolon (';') expected"}},
    {"ExternalWithoutHook", "procedure P; external 'lib'; begin end.", false, {"[Error] (1:28): "}},
    {"ExternalWithoutString", "procedure P; external 5; begin end.", false, {"[Error] (1:23): String Expected"}},
    {"ExternalWithoutSemicolon",
     "procedure P; external 'lib' begin end.",
     false,
     {"[Error] (1:29): Semicolon (';') expected"}},
    {"UnknownAttribute",
     "[Foo(1)] procedure P; begin end; begin end.",
     false,
     {"[Error] (1:2): Unknown identifier 'Foo'"}},

    // ---- tokenizer errors and the construct that meets the end of the text ----
    {"ScanErrorBetweenSections", "var a: Integer; !", false, {"[Error] (1:17): Syntax error"}},
    {"StringErrorInConstant",
     "const C = 'abc",
     false,
     {"[Error] (1:11): String error", "[Error] (1:11): Syntax error"}},
    {"CommentErrorInBlock",
     "begin { x",
     false,
     {"[Error] (1:7): Comment error", "[Error] (1:7): Unexpected end of file"}},
    {"CharErrorInConstant",
     "const C = #65x; begin end.",
     false,
     {"[Error] (1:11): Char error", "[Error] (1:11): Syntax error"}},
};

// Parameterized over kScriptCases; each row runs as its own test.
class DeclarationScriptTest : public ::testing::TestWithParam<ScriptCase> {};

// Uses a fresh compiler per row, so no messages or registrations carry over between scripts.
TEST_P(DeclarationScriptTest, GivesExactlyTheListedMessages) {
    const ScriptCase& c = GetParam();
    TPSPascalCompiler compiler;
    // Each option bit is tested on its own, so kNoBegin | kNoEnd would set both switches.
    compiler.AllowNoBegin = (c.Options & kNoBegin) != 0;
    compiler.AllowNoEnd = (c.Options & kNoEnd) != 0;
    compiler.AllowUnit = (c.Options & kUnits) != 0;
    // Installed for every row, including scripts without a uses clause, so the hook can be called
    // with names like SYSTEM that it simply accepts.
    compiler.OnUses = AnswerUses;
    EXPECT_EQ(compiler.Compile(c.Script), c.Compiles);
    // Compares the full list, so an extra hint or a missing second error fails the row as surely
    // as a wrong text.
    EXPECT_EQ(MessageLines(compiler), c.Messages);
    AnsiString image;
    // The output image is expected to be available only after a successful compile, so GetOutput's
    // result must equal the compile result.
    EXPECT_EQ(compiler.GetOutput(image), c.Compiles);
}

INSTANTIATE_TEST_SUITE_P(Scripts, DeclarationScriptTest, ::testing::ValuesIn(kScriptCases),
                         [](const ::testing::TestParamInfo<ScriptCase>& param) {
                             // Each row's test name is built from its Label, so labels have to
                             // stay unique for the suite to instantiate.
                             return TestNameOf(param.param.Label);
                         });

// ---- what declarations leave in the registries ----

// Compiles a script and lets `inspect` look at the registries before they are freed.
class DeclarationRegistryTest : public ::testing::Test {
protected:
    // The hook captures `inspected` and `inspect` by reference, which is sound only while Compile
    // runs, since the hook fires inside it. The expectation on `inspected` fails the test if the
    // compiler never reached cleanup. Failed compiles still reach it, as the label test relies on.
    bool CompileAndInspect(const char* script, const std::function<void(TPSPascalCompiler&)>& inspect) {
        bool inspected = false;
        compiler.OnBeforeCleanup = [&](TPSPascalCompiler& self) {
            inspected = true;
            inspect(self);
        };
        const bool ok = compiler.Compile(script);
        EXPECT_TRUE(inspected);
        return ok;
    }

    // Host procedures appear in the same list as TPSExternalProcedure, so the cast separates the
    // two. A wrong index then throws instead of dereferencing null.
    static TPSInternalProcedure& ScriptProc(TPSPascalCompiler& self, std::size_t procNo) {
        auto* proc = dynamic_cast<TPSInternalProcedure*>(self.GetProc(procNo));
        if (!proc) throw std::logic_error("not a script procedure");
        return *proc;
    }

    // Shared by CompileAndInspect and the test body, so a test can read the messages of the
    // compile it just inspected.
    TPSPascalCompiler compiler;
};

// A procedure's code starts with one opPushType and a 32-bit final type number for each local, in
// declaration order, and ends with opReturn because the body is empty.
TEST_F(DeclarationRegistryTest, ProcedureCodeStartsWithOnePushTypePerLocalInOrder) {
    const bool ok = CompileAndInspect("procedure P; var a: Integer; b: Byte; s: String; begin end; begin end.",
                                      [](TPSPascalCompiler& self) {
        TPSInternalProcedure& proc = ScriptProc(self, 1);
        ByteWriter expected;
        // The local declared as Integer is expected to push the LongInt type, so Integer resolves
        // to LongInt's final type number.
        for (const char* typeName : {"LongInt", "Byte", "String"}) {
            expected.writeU8(opPushType);
            expected.writeU32(self.FindType(typeName)->FinalTypeNo);
        }
        expected.writeU8(opReturn);
        EXPECT_EQ(proc.Data.str(), expected.bytes());
        // The main block declares no locals, so its code is the single return opcode.
        EXPECT_EQ(ScriptProc(self, 0).Data.str(), std::string(1, char(opReturn)));
    });
    EXPECT_TRUE(ok);
}

// Number 0 is always the main block. Script procedures follow in declaration order, and host
// procedures are appended only when looked up.
TEST_F(DeclarationRegistryTest, ProceduresGetNumbersInDeclarationOrderAfterMain) {
    const bool ok = CompileAndInspect(
        "procedure First(a: Integer; var b: Byte); begin end;\n"
        "function second: String; begin end;\n"
        "begin end.",
        [](TPSPascalCompiler& self) {
            ASSERT_EQ(self.GetProcCount(), 3u);
            EXPECT_EQ(ScriptProc(self, 0).Name, "!MAIN");
            TPSInternalProcedure& first = ScriptProc(self, 1);
            // Name is stored upper-cased for lookup, while OriginalName keeps the spelling from
            // the script.
            EXPECT_EQ(first.Name, "FIRST");
            EXPECT_EQ(first.OriginalName, "First");
            ASSERT_EQ(first.Decl.ParamCount(), 2u);
            EXPECT_EQ(first.Decl.Params[0].OrgName, "a");
            // A plain parameter is pmIn and a var parameter pmInOut. A procedure has a null
            // Result, while a function's Result is its return type.
            EXPECT_EQ(first.Decl.Params[0].Mode, pmIn);
            EXPECT_EQ(first.Decl.Params[0].aType, self.FindType("LongInt"));
            EXPECT_EQ(first.Decl.Params[1].Mode, pmInOut);
            EXPECT_EQ(first.Decl.Params[1].aType, self.FindType("Byte"));
            EXPECT_EQ(first.Decl.Result, nullptr);
            TPSInternalProcedure& second = ScriptProc(self, 2);
            EXPECT_EQ(second.Decl.Result, self.FindType("String"));
            // Row 2, column 10 is where the name 'second' starts after "function " (9 characters)
            // on the second line, not the keyword.
            EXPECT_EQ(second.DeclareRow, 2u);
            EXPECT_EQ(second.DeclareCol, 10u);
            // The lookup is case-insensitive: the lower-case "second" finds procedure 2.
            EXPECT_EQ(self.FindProc("second"), 2);
        });
    EXPECT_TRUE(ok);
}

// The main procedure's position is its 'begin'. "var a: Byte;" fills offsets 0–11 and the newline
// is at 12, so the two spaces take 13–14 and 'begin' sits at 15, which is row 2, column 3.
TEST_F(DeclarationRegistryTest, MainBlockBeginIsTheMainProcedurePosition) {
    const bool ok = CompileAndInspect("var a: Byte;\n  begin end.", [](TPSPascalCompiler& self) {
        TPSInternalProcedure& main = ScriptProc(self, 0);
        EXPECT_EQ(main.DeclarePos, 15u);
        EXPECT_EQ(main.DeclareRow, 2u);
        EXPECT_EQ(main.DeclareCol, 3u);
    });
    EXPECT_TRUE(ok);
}

// Host procedures such as IntToStr and Copy are expected to be known to the compiler but absent
// from the procedure list until first looked up. The first lookup appends an external entry, and
// later lookups in any case reuse it.
TEST_F(DeclarationRegistryTest, FindProcAppendsAHostProcedureOnceOnFirstUse) {
    CompileAndInspect("procedure Mine; begin end; begin end.", [](TPSPascalCompiler& self) {
        EXPECT_EQ(self.FindProc("MINE"), 1);
        // An unknown name gives -1 and leaves the count unchanged, which the next assertion
        // checks.
        EXPECT_EQ(self.FindProc("NoSuchProcedure"), -1);
        ASSERT_EQ(self.GetProcCount(), 2u);
        const std::int32_t intToStr = self.FindProc("IntToStr");
        EXPECT_EQ(intToStr, 2);
        EXPECT_EQ(self.FindProc("INTTOSTR"), 2);
        EXPECT_EQ(self.GetProcCount(), 3u);
        auto* external = dynamic_cast<TPSExternalProcedure*>(self.GetProc(2));
        ASSERT_NE(external, nullptr);
        EXPECT_EQ(external->RegProc->Name, "INTTOSTR");

        // UseExternalProc appends the host procedure as FindProc does and hands back its parameter
        // declaration, here Copy's three parameters.
        TPSParametersDecl* decl = self.UseExternalProc("Copy");
        ASSERT_NE(decl, nullptr);
        EXPECT_EQ(decl->ParamCount(), 3u);
        EXPECT_EQ(self.GetProcCount(), 4u);
        // It gives nullptr both for a script procedure's name and for an unknown name, so it only
        // serves host procedures.
        EXPECT_EQ(self.UseExternalProc("Mine"), nullptr);
        EXPECT_EQ(self.UseExternalProc("NoSuchProcedure"), nullptr);
    });
}

// The two-parameter IntToStr added from OnUses must be the one found, not the one-parameter
// version known before.
TEST_F(DeclarationRegistryTest, ALaterHostRegistrationWinsTheLookup) {
    compiler.OnUses = [](TPSPascalCompiler& self, const AnsiString&) {
        self.AddFunction("function IntToStr(a, b: Integer): String;");
        return true;
    };
    CompileAndInspect("begin end.", [](TPSPascalCompiler& self) {
        TPSParametersDecl* decl = self.UseExternalProc("IntToStr");
        ASSERT_NE(decl, nullptr);
        EXPECT_EQ(decl->ParamCount(), 2u);
    });
}

// Declared labels get upper-case names and the kLabelNotPlaced offset. Afterwards the test
// replaces the main code with 11 zero bytes and places labels and gotos by hand to check how
// ResolveLabels computes jumps.
TEST_F(DeclarationRegistryTest, LabelsAreRecordedUnplacedAndGotosPatchedToTheirTarget) {
    const bool ok = CompileAndInspect("label A, b; begin end.", [](TPSPascalCompiler& self) {
        TPSInternalProcedure& main = ScriptProc(self, 0);
        ASSERT_EQ(main.Labels.Count(), 2u);
        // kLabelNotPlaced marks a label no statement has set yet; an unset label fails the
        // compile.
        EXPECT_EQ(LabelOffset(main.Labels.GetItem(0)), kLabelNotPlaced);
        EXPECT_EQ(LabelName(main.Labels.GetItem(1)), "B");
        // FindLabel returns the label's index in the procedure's list, found by its upper-case
        // name.
        EXPECT_EQ(FindLabel(main, "B"), 1);

        // Two jumps: one whose displacement fills bytes 1..4 targets B placed at offset 0, one
        // whose displacement fills bytes 6..9 targets A placed at offset 11.
        main.Data = AnsiString(std::string(11, '\0'));
        // Arguments are procedure, label index, code offset: B (index 1) at offset 0, then A
        // (index 0) at offset 11.
        PlaceLabel(main, 1, 0);
        PlaceLabel(main, 0, 11);
        // A goto's position is the offset just past its 4-byte field, and the stored displacement
        // is target minus that position. The goto ending at 5 and aiming at B (0) stores 0 − 5 =
        // −5 in bytes 1..4. The one ending at 10 and aiming at A (11) stores 11 − 10 = 1 in bytes
        // 6..9.
        AddGoto(main, 5, 1);
        AddGoto(main, 10, 0);
        // Succeeds because both gotos now point at placed labels.
        EXPECT_TRUE(self.ResolveLabels(main));
        ByteReader code(main.Data.view());
        code.seek(1);
        EXPECT_EQ(code.readI32(), -5);
        code.seek(6);
        EXPECT_EQ(code.readI32(), 1);
    });
    // The real compile still fails: the script never sets its labels, and the expected list holds
    // a single error, for A, at column 23, just past the 22-character text, though B is never set
    // either.
    EXPECT_FALSE(ok);
    EXPECT_EQ(MessageLines(compiler), std::vector<std::string>{"[Error] (1:23): Label 'A' not set"});
}

// ---- hooks ----

struct VariableUse {
    // Kind, the variable's number within its scope, the owning procedure and the zero-based offset
    // of its name, exactly as passed to OnUseVariable.
    TPSVariableType Kind;
    std::int32_t VarNo;
    std::uint32_t ProcNo;
    std::uint32_t Position;
    // Defaulted equality lets EXPECT_EQ compare whole vectors of events, and the printer below
    // makes mismatches readable.
    bool operator==(const VariableUse&) const = default;
};

std::ostream& operator<<(std::ostream& out, const VariableUse& u) {
    return out << "{" << int(u.Kind) << ", " << u.VarNo << ", " << u.ProcNo << ", " << u.Position << "}";
}

// Globals are reported with procedure number 0xFFFFFFFF and numbered 0, 1 in order. Parameters and
// locals are numbered from 0 within their own procedure, and every position is the zero-based
// offset of the name.
TEST(DeclarationHooksTest, VariableHookNumbersGlobalsParametersAndLocals) {
    TPSPascalCompiler compiler;
    std::vector<VariableUse> uses;
    // Every event is recorded in call order; no declaration here is expected to carry property
    // data.
    compiler.OnUseVariable = [&](TPSPascalCompiler&, TPSVariableType kind, std::int32_t varNo, std::uint32_t procNo,
                                 std::uint32_t position, const AnsiString& propData) {
        EXPECT_TRUE(propData.empty());
        uses.push_back({kind, varNo, procNo, position});
    };
    //                       0         1         2         3         4         5         6         7
    //                       0123456789012345678901234567890123456789012345678901234567890123456789012345
    const char* script = "var g, h: Byte; procedure P(x, y: Byte); var l: Byte; begin end; "
                         "function F(q: Byte): Byte; begin end; begin end.";
    // The result is not checked, since only the reported events matter here.
    compiler.Compile(script);
    // F's only parameter q, at offset 76, is reported as number 1, not 0, and F's result produces
    // no event. The main block reports nothing.
    const std::vector<VariableUse> expected = {
        {ivtGlobal, 0, 0xFFFFFFFFu, 4},  {ivtGlobal, 1, 0xFFFFFFFFu, 7},
        {ivtParam, 0, 1, 28},            {ivtParam, 1, 1, 31},
        {ivtVariable, 0, 1, 45},         {ivtParam, 1, 2, 76},
    };
    EXPECT_EQ(uses, expected);
}

// Start events carry the name as written, the zero-based offset of the keyword, and its 1-based
// row:column. A forward declaration gets a start but no end, and its later body gets its own start
// and end.
TEST(DeclarationHooksTest, FunctionHooksReportEveryProcedureWithItsKeywordPosition) {
    TPSPascalCompiler compiler;
    std::vector<std::string> events;
    compiler.OnFunctionStart = [&](const AnsiString& name, std::uint32_t pos, std::uint32_t row, std::uint32_t col) {
        events.push_back("start " + name.str() + " " + std::to_string(pos) + " " + std::to_string(row) + ":" +
                         std::to_string(col));
    };
    compiler.OnFunctionEnd = [&](const AnsiString& name, std::uint32_t, std::uint32_t, std::uint32_t) {
        events.push_back("end " + name.str());
    };
    // The first line is 23 characters plus a newline, so 'function' starts at 24. The second line
    // is 31 characters plus a newline, which puts the second 'procedure' at 24 + 32 = 56.
    EXPECT_TRUE(compiler.Compile("procedure Fwd; forward;\nfunction Body: Byte; begin end;\n"
                                 "procedure Fwd; begin end; begin end."));
    const std::vector<std::string> expected = {"start Fwd 0 1:1", "start Body 24 2:1", "end Body",
                                               "start Fwd 56 3:1", "end Fwd"};
    EXPECT_EQ(events, expected);
}

// With OnExternalProc set, an external declaration compiles, unlike the table's
// ExternalWithoutHook row. The hook gets the parameter declaration, the name as written and the
// library string with its doubled quote reduced to one, and returns the registration the procedure
// then uses.
TEST(DeclarationHooksTest, ExternalProcedureTakesTheHooksRegistration) {
    TPSPascalCompiler compiler;
    std::string seenName;
    std::string seenExternal;
    std::size_t seenParams = 0;
    compiler.OnExternalProc = [&](TPSPascalCompiler&, TPSParametersDecl& decl, const AnsiString& name,
                                  const AnsiString& external) -> TPSRegProc* {
        seenName = name.str();
        seenExternal = external.str();
        seenParams = decl.ParamCount();
        auto* proc = new TPSRegProc();
        proc->OrgName = name;
        // The upper-case name and its hash are what FindProc("MESSAGEBOX") below matches against.
        proc->Name = UpperName(name.view());
        proc->NameHash = NameHash(proc->Name.view());
        proc->Decl = decl;
        proc->ImportDecl = MakeImportDecl(decl);
        return proc;
    };
    // Starts at -2, distinct from FindProc's -1, so a cleanup hook that never ran cannot pass for
    // a failed lookup.
    std::int32_t found = -2;
    compiler.OnBeforeCleanup = [&](TPSPascalCompiler& self) { found = self.FindProc("MESSAGEBOX"); };
    EXPECT_TRUE(compiler.Compile("procedure MessageBox(Text: String; Flags: Integer); external 'user''s lib'; "
                                 "begin end."));
    EXPECT_EQ(seenName, "MessageBox");
    EXPECT_EQ(seenExternal, "user's lib");
    EXPECT_EQ(seenParams, 2u);
    // The external procedure is entered directly after the main block, as procedure 1.
    EXPECT_EQ(found, 1);
    EXPECT_EQ(MessageLines(compiler), std::vector<std::string>{});
}

// ---- attributes ----

class AttributeTest : public ::testing::TestWithParam<std::tuple<const char*, std::vector<std::string>>> {};

// The attribute type Tag has a visible LongInt field, a hidden Byte field and a visible
// String field.
void RegisterTag(TPSPascalCompiler& self) {
    // The upper-case name and hash let scripts write the attribute in any case, as "[tag(3, 'z')]"
    // does below.
    TPSAttributeType* tag = self.AddAttributeType();
    tag->OrgName = "Tag";
    tag->Name = "TAG";
    tag->NameHash = NameHash("TAG");
    // Each field stores its spelling as written, its upper-case name and that name's hash, and
    // resolves its type by name through FindType. A hidden field takes no argument in the script,
    // so Tag is written with exactly two values.
    auto field = [&](const char* name, const char* type, bool hidden) {
        TPSAttributeTypeField f;
        f.FieldOrgName = name;
        f.FieldName = UpperName(name);
        f.FieldNameHash = NameHash(f.FieldName.view());
        f.FieldType = self.FindType(type);
        f.Hidden = hidden;
        tag->Fields.push_back(f);
    };
    field("Id", "LongInt", false);
    field("Secret", "Byte", true);
    field("Text", "String", false);
}

// Only the message lines are compared; the compile result is left unchecked because the message
// list already shows success or failure.
TEST_P(AttributeTest, AttributesBeforeProceduresAndTypes) {
    const auto& [script, messages] = GetParam();
    TPSPascalCompiler compiler;
    // The Tag type is registered from OnUses, even though none of these scripts has a uses clause.
    compiler.OnUses = [](TPSPascalCompiler& self, const AnsiString&) {
        RegisterTag(self);
        return true;
    };
    compiler.Compile(script);
    EXPECT_EQ(MessageLines(compiler), messages);
}

// Attributes are accepted before a procedure and before a type, including in a type section that
// then declares a procedure. Errors point at the token after the bad value: in "[Tag('x', 'x')]"
// the mismatch is reported at column 9, the comma. An attribute before a var section gives 'BEGIN'
// expected at 'var', column 15.
INSTANTIATE_TEST_SUITE_P(
    Scripts, AttributeTest,
    ::testing::Values(
        std::make_tuple("[Tag(1, 'x')] procedure P; begin end; begin end.", std::vector<std::string>{}),
        std::make_tuple("type [Tag(2, 'y')] T = Integer; begin end.", std::vector<std::string>{}),
        std::make_tuple("type [tag(3, 'z')] procedure P; begin end; begin end.", std::vector<std::string>{}),
        std::make_tuple("[Tag 1, 'x')] procedure P; begin end; begin end.",
                        std::vector<std::string>{"[Error] (1:6): opening parenthesis ('(')expected"}),
        std::make_tuple("[Tag('x', 'x')] procedure P; begin end; begin end.",
                        std::vector<std::string>{"[Error] (1:9): Type mismatch"}),
        std::make_tuple("[Tag(1)] procedure P; begin end; begin end.",
                        std::vector<std::string>{"[Error] (1:7): comma (',') expected"}),
        std::make_tuple("[Tag(1, 'x'] procedure P; begin end; begin end.",
                        std::vector<std::string>{"[Error] (1:12): Closing parenthesis expected"}),
        std::make_tuple("[Tag(1, 'x') procedure P; begin end; begin end.",
                        std::vector<std::string>{"[Error] (1:14): Closing square bracket (']') expected"}),
        std::make_tuple("[Tag(1, 'x')] var a: Integer; begin end.",
                        std::vector<std::string>{"[Error] (1:15): 'BEGIN' expected"})));

// An attribute holds one value per field, hidden ones included, and constant expressions are
// evaluated: 3 + 4 is stored as 7 and 'a' + 'b' as "ab".
TEST(AttributeValuesTest, VisibleFieldsTakeTheValuesAndHiddenFieldsZero) {
    TPSPascalCompiler compiler;
    compiler.OnUses = [](TPSPascalCompiler& self, const AnsiString&) {
        RegisterTag(self);
        return true;
    };
    bool checked = false;
    compiler.OnBeforeCleanup = [&](TPSPascalCompiler& self) {
        // Procedure 1 is P, the first script procedure after the main block.
        TPSProcedure* proc = self.GetProc(1);
        ASSERT_EQ(proc->Attributes.Count(), 1u);
        const TPSAttribute& attribute = *proc->Attributes.Items[0];
        ASSERT_EQ(attribute.Values.size(), 3u);
        EXPECT_EQ(attribute.Values[0]->ts32, 7);
        EXPECT_EQ(attribute.Values[1]->FType, self.FindType("Byte"));
        // The hidden Byte field, which the script cannot supply, holds zero.
        EXPECT_EQ(attribute.Values[1]->tu8, 0);
        EXPECT_EQ(attribute.Values[2]->FType, self.FindType("String"));
        EXPECT_EQ(attribute.Values[2]->tunistring, u"ab");
        checked = true;
    };
    EXPECT_TRUE(compiler.Compile("[Tag(3 + 4, 'a' + 'b')] procedure P; begin end; begin end."));
    EXPECT_TRUE(checked);
}

}  // namespace
