// Statement lowering beyond the single-statement listings: what break and continue undo on
// their way out of a loop body, name resolution through with subjects, members of host
// interfaces and the other imports the compiler makes, and the variable-use hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/common/disassembler.h"
#include "engine/compiler/compiler.h"
#include "tests/engine/compiler_test_support.h"

namespace {

using namespace ps;
using ps::testing_support::MessageLines;

// The listing from the procedure table on (the type table is the same default one every
// time and is checked by the image listings).
std::string TablesAndCode(TPSPascalCompiler& compiler, const char* script) {
    EXPECT_TRUE(compiler.Compile(script)) << ::testing::PrintToString(MessageLines(compiler));
    AnsiString image;
    if (!compiler.GetOutput(image)) return {};
    const std::string listing = DisassembleImage(image.view()).listing;
    const std::size_t tables = listing.find("procedure table\n");
    return tables == std::string::npos ? listing : listing.substr(tables);
}

std::string CodeOfMain(TPSPascalCompiler& compiler, const char* script) {
    const std::string tables = TablesAndCode(compiler, script);
    const std::size_t code = tables.find("code P0");
    return code == std::string::npos ? tables : tables.substr(code);
}

// A break inside a try inside a case inside a with: the protected part is ended (ehEndTry
// then ehEndFinally), the with item popped, and opPop2Jump removes the case's S and B on its
// way to the pop of the loop's B. A continue inside a case inside another case pops one
// further pair for the outer case before its opPop2Jump to the loop head.
TEST(StatementLoweringTest, BreakAndContinueUndoWhatTheLoopBodyOpened) {
    TPSPascalCompiler compiler;
    const std::string code = CodeOfMain(compiler,
                                        "type R = record x: Integer; end;\n"
                                        "var r: R; i: Integer;\n"
                                        "begin\n"
                                        "  while i < 3 do\n"
                                        "    with r do\n"
                                        "      case x of\n"
                                        "        1: try break; finally end;\n"
                                        "        2: case i of 0: continue; end;\n"
                                        "      end;\n"
                                        "end.");
    EXPECT_EQ(code,
              "code P0 '!MAIN'\n"
              "  0000 opPushType T26\n"
              "  0005 opCompare cmpLess, Base+1, G1, T11(3)\n"
              "  0026 opJumpIfFalse -> 0255, Base+1\n"
              "  0036 opPushType T0\n"
              "  0041 opSetPointer Base+2, G0\n"
              "  0052 opPushType T11\n"
              "  0057 opAssign Base+3, Base+2[0]\n"
              "  0072 opPushType T26\n"
              "  0077 opCompare cmpEqual, Base+4, T11(1), Base+3\n"
              "  0098 opJumpIfFalse -> 0144, Base+4\n"
              "  0108 opPushExceptionHandler finally -> 0137, except none, finally2 none, end -> 0139\n"
              "  0125 opPopExceptionHandler ehEndTry\n"
              "  0127 opPopExceptionHandler ehEndFinally\n"
              "  0129 opPop\n"
              "  0130 opPop2Jump -> 0255\n"
              "  0135 opPopExceptionHandler ehEndTry\n"
              "  0137 opPopExceptionHandler ehEndFinally\n"
              "  0139 opJump -> 0247\n"
              "  0144 opCompare cmpEqual, Base+4, T11(2), Base+3\n"
              "  0165 opJumpIfFalse -> 0247, Base+4\n"
              "  0175 opPushType T11\n"
              "  0180 opAssign Base+5, G1\n"
              "  0191 opPushType T26\n"
              "  0196 opCompare cmpEqual, Base+6, T11(0), Base+5\n"
              "  0217 opJumpIfFalse -> 0240, Base+6\n"
              "  0227 opPop\n"
              "  0228 opPop\n"
              "  0229 opPop\n"
              "  0230 opPop2Jump -> 0005\n"
              "  0235 opJump -> 0240\n"
              "  0240 opPop\n"
              "  0241 opPop\n"
              "  0242 opJump -> 0247\n"
              "  0247 opPop\n"
              "  0248 opPop\n"
              "  0249 opPop\n"
              "  0250 opJump -> 0005\n"
              "  0255 opPop\n"
              "  0256 opReturn\n");
}

// Within one with statement the last subject is searched first: x is the field of b (the
// item Base+2), not of a.
TEST(StatementLoweringTest, WithResolvesNamesFromTheLastSubject) {
    TPSPascalCompiler compiler;
    const std::string code = CodeOfMain(compiler,
                                        "type A = record x: Integer; end; B = record y, x: Integer; end;\n"
                                        "var a: A; b: B;\n"
                                        "begin with a, b do x := 1; end.");
    EXPECT_EQ(code,
              "code P0 '!MAIN'\n"
              "  0000 opPushType T0\n"
              "  0005 opSetPointer Base+1, G0\n"
              "  0016 opPushType T0\n"
              "  0021 opSetPointer Base+2, G1\n"
              "  0032 opAssign Base+2[1], T11(1)\n"
              "  0051 opPop\n"
              "  0052 opPop\n"
              "  0053 opReturn\n");
}

// An interface method is called through an unnamed import "intf:." with the method index (3:
// after the three slots of IUnknown), the calling convention (3, stdcall), the result byte and
// one byte per parameter; the interface value is the first argument. An array of const gets its
// elements by opSetCopyPointer; nil stored into an interface goes through the "class:-" import
// with the fresh temporary by reference; nil into a procedural variable is the empty temporary;
// Copy's AnyString result takes its argument's type (String), so it is written into s directly.
TEST(StatementLoweringTest, InterfaceMembersAndOtherImports) {
    TPSPascalCompiler compiler;
    compiler.OnUses = [](TPSPascalCompiler& self, const AnsiString&) {
        TGUID guid{};
        StringToGUID("{11111111-2222-3333-4444-555555555555}", guid);
        TPSInterface* thing = self.AddInterface(self.FindInterface("IUnknown"), guid, "IThing");
        thing->RegisterMethod("function Count(Scale: Integer): Integer;", cdStdCall);
        self.AddUsedVariableN("Thing", "IThing");
        self.AddDelphiFunction("function Fmt(s: String; args: array of const): String;");
        return true;
    };
    const std::string tables = TablesAndCode(compiler,
                                             "var n: Integer; s: String; p: procedure;\n"
                                             "begin\n"
                                             "  n := Thing.Count(2);\n"
                                             "  s := Fmt('%d', [n]);\n"
                                             "  p := nil;\n"
                                             "  Thing := nil;\n"
                                             "  s := Copy(s, 1, 2);\n"
                                             "end.");
    EXPECT_EQ(tables,
              "procedure table\n"
              "  P0 script at 374 length 284 export '!MAIN' decl '-1'\n"
              "  P1 import '' decl 'intf:.'#3#0#0#0#3#1#0\n"
              "  P2 import 'FMT' decl func(val, val)\n"
              "  P3 import 'SETARRAYLENGTH' decl proc(var, val)\n"
              "  P4 import '' decl 'class:-'\n"
              "  P5 import 'COPY' decl func(val, val, val)\n"
              "variable table\n"
              "  G0 T28 export 'THING'\n"
              "  G1 T11\n"
              "  G2 T17\n"
              "  G3 T29\n"
              "code P0 '!MAIN'\n"
              "  0000 opPushType T11\n"
              "  0005 opAssign Base+1, T11(2)\n"
              "  0020 opPushType T28\n"
              "  0025 opAssign Base+2, G0\n"
              "  0036 opPushVar G1\n"
              "  0042 opCall P1\n"
              "  0047 opPop\n"
              "  0048 opPop\n"
              "  0049 opPop\n"
              "  0050 opPushType T30\n"
              "  0055 opPushType T30\n"
              "  0060 opPushType T11\n"
              "  0065 opAssign Base+3, T11(1)\n"
              "  0080 opPushVar Base+2\n"
              "  0086 opCall P3 'SETARRAYLENGTH'\n"
              "  0091 opPop\n"
              "  0092 opPop\n"
              "  0093 opSetCopyPointer Base+2[0], G1\n"
              "  0108 opAssign Base+1, Base+2\n"
              "  0119 opPop\n"
              "  0120 opPushType T17\n"
              "  0125 opAssign Base+2, T18('%d')\n"
              "  0142 opPushVar G2\n"
              "  0148 opCall P2 'FMT'\n"
              "  0153 opPop\n"
              "  0154 opPop\n"
              "  0155 opPop\n"
              "  0156 opPushType T29\n"
              "  0161 opAssign G3, Base+1\n"
              "  0172 opPop\n"
              "  0173 opPushType T28\n"
              "  0178 opPushType T0\n"
              "  0183 opSetPointer Base+2, Base+1\n"
              "  0194 opCall P4\n"
              "  0199 opPop\n"
              "  0200 opAssign G0, Base+1\n"
              "  0211 opPop\n"
              "  0212 opPushType T11\n"
              "  0217 opAssign Base+1, T11(2)\n"
              "  0232 opPushType T11\n"
              "  0237 opAssign Base+2, T11(1)\n"
              "  0252 opPushType T17\n"
              "  0257 opAssign Base+3, G2\n"
              "  0268 opPushVar G2\n"
              "  0274 opCall P5 'COPY'\n"
              "  0279 opPop\n"
              "  0280 opPop\n"
              "  0281 opPop\n"
              "  0282 opPop\n"
              "  0283 opReturn\n");
}

struct VariableUse {
    TPSVariableType Kind;
    std::int32_t VarNo;
    std::uint32_t ProcNo;
    std::uint32_t Position;
    bool operator==(const VariableUse&) const = default;
};

std::ostream& operator<<(std::ostream& out, const VariableUse& u) {
    return out << "{" << int(u.Kind) << ", " << u.VarNo << ", " << u.ProcNo << ", " << u.Position << "}";
}

// Every use of Result (parameter 0), a parameter, a local or a global reports the variable's
// kind and number, the procedure and the position of the name.
TEST(StatementLoweringTest, VariableHookReportsEveryUse) {
    TPSPascalCompiler compiler;
    std::vector<VariableUse> uses;
    compiler.OnUseVariable = [&](TPSPascalCompiler&, TPSVariableType kind, std::int32_t varNo, std::uint32_t procNo,
                                 std::uint32_t position, const AnsiString& propData) {
        EXPECT_EQ(propData, "");
        uses.push_back({kind, varNo, procNo, position});
    };
    const char* script =
        "var g: Integer; function F(a: Integer): Integer; var l: Integer; begin l := a; Result := g; end; "
        "begin g := F(g); end.";
    ASSERT_TRUE(compiler.Compile(script)) << ::testing::PrintToString(MessageLines(compiler));
    const std::vector<VariableUse> expected = {
        {ivtGlobal, 0, 0xFFFFFFFFu, 4},  // declarations: g, then F's parameter and local
        {ivtParam, 1, 1, 27},
        {ivtVariable, 0, 1, 53},
        {ivtVariable, 0, 1, 71},  // l := a
        {ivtParam, 1, 1, 76},
        {ivtParam, 0, 1, 79},  // Result := g
        {ivtGlobal, 0, 1, 89},
        {ivtGlobal, 0, 0, 103},  // g := F(g) in the main block
        {ivtGlobal, 0, 0, 110},
    };
    EXPECT_EQ(uses, expected);
}

}  // namespace
