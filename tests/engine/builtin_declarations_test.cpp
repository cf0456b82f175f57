// The declarations every compilation starts with: the built-in procedures (their result and
// var-parameter shape, the hand-built parameter lists), the variant type codes, the exception
// kinds and the interfaces IUnknown, IInterface and IDispatch.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/compiler/compiler.h"
#include "engine/compiler/host_interfaces.h"
#include "tests/engine/compiler_test_support.h"

namespace {

using namespace ps;
using ps::testing_support::MessageLines;

// Runs `inspect` on the registries of a compilation of `script`.
bool Inspect(const std::function<void(TPSPascalCompiler&)>& inspect, const char* script = "begin end.") {
    // OnBeforeCleanup runs while the compiler's registries are still filled, so the callback can
    // query them. The inspected flag makes the test fail if the hook never fires. The return value
    // is the compile result.
    TPSPascalCompiler compiler;
    bool inspected = false;
    compiler.OnBeforeCleanup = [&](TPSPascalCompiler& self) {
        inspected = true;
        inspect(self);
    };
    const bool ok = compiler.Compile(script);
    EXPECT_TRUE(inspected);
    return ok;
}

// ImportDecl as text: "R" for a function, "P" for a procedure, then per parameter "v" (var or
// out) or "-" (by value).
std::string Shape(const AnsiString& importDecl) {
    // Byte 0 of ImportDecl is the result flag and each further byte is a parameter's var flag, any
    // nonzero byte counting as set. For example, Delete gives "Pv--": a procedure whose first
    // parameter is var and whose other two are by value.
    std::string shape;
    for (std::size_t i = 0; i < importDecl.size(); ++i) {
        if (i == 0) {
            shape += importDecl[0] ? 'R' : 'P';
        } else {
            shape += importDecl[i] ? 'v' : '-';
        }
    }
    return shape;
}

// Shape uses the encoding produced by the Shape function.
struct BuiltinShape {
    const char* Name;
    const char* Shape;
};

// Names are given in their declared case and upper-cased before lookup.
const BuiltinShape kBuiltinShapes[] = {
    {"IntToStr", "R-"},      {"StrToInt", "R-"},         {"StrToIntDef", "R--"},     {"Pos", "R--"},
    {"Copy", "R---"},        {"Delete", "Pv--"},         {"Insert", "P-v-"},         {"StrGet", "Rv-"},
    {"StrSet", "P--v"},      {"UpperCase", "R-"},        {"LowerCase", "R-"},        {"Trim", "R-"},
    {"Length", "R-"},        {"SetLength", "Pv-"},       {"Low", "R-"},              {"High", "R-"},
    {"Dec", "Pv"},           {"Inc", "Pv"},              {"Sin", "R-"},              {"Cos", "R-"},
    {"Sqrt", "R-"},          {"Round", "R-"},            {"Trunc", "R-"},            {"Int", "R-"},
    {"Pi", "R"},             {"Abs", "R-"},              {"StrToFloat", "R-"},       {"FloatToStr", "R-"},
    {"Padl", "R--"},         {"Padr", "R--"},            {"Padz", "R--"},            {"Replicate", "R--"},
    {"StringOfChar", "R--"}, {"RaiseLastException", "P"}, {"RaiseException", "P--"}, {"ExceptionType", "R"},
    {"ExceptionParam", "R"}, {"ExceptionProc", "R"},     {"ExceptionPos", "R"},      {"ExceptionToString", "R--"},
    {"AnsiUppercase", "R-"}, {"AnsiLowercase", "R-"},    {"StrToInt64", "R-"},       {"Int64ToStr", "R-"},
    {"SizeOf", "R-"},        {"WStrGet", "Rv-"},         {"WStrSet", "P--v"},        {"GetArrayLength", "Rv"},
    {"SetArrayLength", "Pv-"}, {"Unassigned", "R"},      {"VarIsEmpty", "R-"},       {"Null", "R"},
    {"VarIsNull", "R-"},     {"VarType", "R-"},          {"IDispatchInvoke", "R----"}, {"StrGet2", "R--"},
    {"VarArrayGet", "Rv-"},  {"VarArraySet", "P--v"},    {"!ASSIGNED", "R-"},
};

TEST(BuiltinDeclarationsTest, EveryBuiltinIsRegisteredWithItsShape) {
    Inspect([](TPSPascalCompiler& self) {
        for (const BuiltinShape& builtin : kBuiltinShapes) {
            TPSRegProc* found = nullptr;
            // The registry keeps upper-case names, so the table name is converted before
            // comparison.
            const AnsiString name = UpperName(builtin.Name);
            int registrations = 0;
            // Scans the whole registry instead of stopping at the first hit, so a duplicate
            // registration is counted and reported.
            for (std::size_t i = 0; i < self.GetRegProcCount(); ++i) {
                if (self.GetRegProc(i)->Name == name) {
                    found = self.GetRegProc(i);
                    ++registrations;
                }
            }
            ASSERT_NE(found, nullptr) << builtin.Name;
            EXPECT_EQ(registrations, 1) << builtin.Name;
            EXPECT_EQ(Shape(found->ImportDecl), builtin.Shape) << builtin.Name;
            // The stored ImportDecl must equal what MakeImportDecl derives from the declaration,
            // so the two can never drift apart.
            EXPECT_EQ(found->ImportDecl, MakeImportDecl(found->Decl)) << builtin.Name;
        }
    });
}

struct HandBuiltParameters {
    const char* Name;
    // Each entry is built the same way as the strings in the test below: original name, then "in"
    // or "var", then the type name.
    std::vector<std::string> Parameters;  // "OrgName mode type", type "untyped" when none
};

TEST(BuiltinDeclarationsTest, DeclarationsWithoutParameterListGetTheirParametersByHand) {
    // These procedures are registered without a usable parameter list, so their parameters are
    // built by hand. Most are untyped, so they accept any argument; SetLength's NewLength is the
    // exception, typed LONGINT.
    const HandBuiltParameters expected[] = {
        {"LENGTH", {"s in untyped"}},
        {"SETLENGTH", {"s var untyped", "NewLength in LONGINT"}},
        {"LOW", {"x in untyped"}},
        {"HIGH", {"x in untyped"}},
        {"DEC", {"x var untyped"}},
        {"INC", {"x var untyped"}},
        {"SIZEOF", {"Data in untyped"}},
        {"GETARRAYLENGTH", {"arr var untyped"}},
        {"SETARRAYLENGTH", {"arr var untyped", "count in untyped"}},
    };
    Inspect([&](TPSPascalCompiler& self) {
        for (const HandBuiltParameters& proc : expected) {
            TPSParametersDecl* decl = self.UseExternalProc(proc.Name);
            ASSERT_NE(decl, nullptr) << proc.Name;
            std::vector<std::string> parameters;
            for (const TPSParameterDecl& p : decl->Params) {
                // Each parameter keeps the invariant that Name is the upper-cased OrgName.
                EXPECT_EQ(p.Name, UpperName(p.OrgName.view()));
                // Every mode other than pmIn is printed as "var".
                parameters.push_back(p.OrgName.str() + (p.Mode == pmIn ? " in " : " var ") +
                                     (p.aType ? p.aType->Name.str() : std::string("untyped")));
            }
            EXPECT_EQ(parameters, proc.Parameters) << proc.Name;
        }
        // Length returns LongInt while High returns Int64, so an Int64 range does not get
        // truncated.
        EXPECT_EQ(self.UseExternalProc("Length")->Result, self.FindType("LongInt"));
        EXPECT_EQ(self.UseExternalProc("High")->Result, self.FindType("Int64"));
    });
}

TEST(BuiltinDeclarationsTest, DeclarationsNameTheirTypes) {
    Inspect([](TPSPascalCompiler& self) {
        // VarType and ExceptionType return the named types declared alongside them rather than
        // plain ordinals.
        EXPECT_EQ(self.UseExternalProc("VarType")->Result, self.FindType("Word"));
        EXPECT_EQ(self.UseExternalProc("ExceptionType")->Result, self.FindType("TKRException"));
        TPSParametersDecl* invoke = self.UseExternalProc("IDispatchInvoke");
        ASSERT_EQ(invoke->ParamCount(), 4u);
        EXPECT_EQ(invoke->Params[0].aType, self.FindType("IDispatch"));
        // The fourth parameter uses an internal open-array-of-Variant type whose name begins with
        // '!'.
        EXPECT_EQ(invoke->Params[3].aType->Name, "!OPENARRAYOFVARIANT");
        EXPECT_EQ(invoke->Result, self.FindType("Variant"));
        // Copy's first parameter is the compiler's generic string type, so any string kind can be
        // passed.
        EXPECT_EQ(self.UseExternalProc("Copy")->Params[0].aType, self.FAnyString);
    });
}

TEST(BuiltinDeclarationsTest, VarTypeIsWordWithItsConstantsInOrder) {
    Inspect([](TPSPascalCompiler& self) {
        TPSType* word = self.FindType("Word");
        // TVarType is the same type object as Word, not a copy.
        EXPECT_EQ(self.FindType("TVarType"), word);
        // The list follows registration order, not numeric order: varAny (257) comes before
        // varString (256). Any other constant of type Word would show up in the collected list and
        // fail the comparison. 0x4000 is 16384.
        const std::vector<std::pair<std::string, unsigned>> expected = {
            {"varEmpty", 0},      {"varNull", 1},       {"varSmallInt", 2},  {"varInteger", 3},  {"varSingle", 4},
            {"varDouble", 5},     {"varCurrency", 6},   {"varDate", 7},      {"varOleStr", 8},   {"varDispatch", 9},
            {"varError", 10},     {"varBoolean", 11},   {"varVariant", 12},  {"varUnknown", 13}, {"varShortInt", 16},
            {"varByte", 17},      {"varWord", 18},      {"varLongWord", 19}, {"varInt64", 20},   {"varStrArg", 72},
            {"varAny", 257},      {"varString", 256},   {"varTypeMask", 4095}, {"varArray", 8192},
            {"varByRef", 0x4000}, {"varUString", 258},
        };
        std::vector<std::pair<std::string, unsigned>> actual;
        for (std::size_t i = 0; i < self.GetConstCount(); ++i) {
            const TPSConstant* constant = self.GetConst(i);
            // Only constants typed Word are collected, which picks out the variant codes from
            // every other constant.
            if (constant->Value->FType != word) continue;
            actual.emplace_back(constant->OrgName.str(), constant->Value->tu16);
        }
        EXPECT_EQ(actual, expected);
    });
}

TEST(BuiltinDeclarationsTest, ExceptionTypeEnumeratesTheRuntimeErrors) {
    Inspect([](TPSPascalCompiler& self) {
        TPSType* type = self.FindType("TKRException");
        ASSERT_NE(type, nullptr);
        ASSERT_EQ(type->BaseType, tcEnum);
        // HighValue 24 means 25 members, one per expected name.
        EXPECT_EQ(static_cast<TPSEnumType*>(type)->HighValue, 24u);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < self.GetConstCount(); ++i) {
            const TPSConstant* constant = self.GetConst(i);
            if (constant->Value->FType != type) continue;
            // Each constant's value must equal its position among the collected ones, so
            // registration order must match ordinal order.
            EXPECT_EQ(constant->Value->tu32, names.size());
            names.push_back(constant->OrgName.str());
        }
        // The names keep their declared capitalisation, since OrgName is compared.
        const std::vector<std::string> expected = {
            "ErNoError",          "erCannotImport",         "erInvalidType",      "ErInternalError",
            "erInvalidHeader",    "erInvalidOpcode",        "erInvalidOpcodeParameter", "erNoMainProc",
            "erOutOfGlobalVarsRange", "erOutOfProcRange",   "ErOutOfRange",       "erOutOfStackRange",
            "ErTypeMismatch",     "erUnexpectedEof",        "erVersionError",     "ErDivideByZero",
            "ErMathError",        "erCouldNotCallProc",     "erOutofRecordRange", "erOutOfMemory",
            "erException",        "erNullPointerException", "erNullVariantError", "erInterfaceNotSupported",
            "erCustomError",
        };
        EXPECT_EQ(names, expected);
    });
}

TEST(BuiltinDeclarationsTest, InterfacesCarryTheirParentsGuidsAndPlaceholderSlots) {
    const TGUID unknownGuid = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    const TGUID dispatchGuid = {0, 0x04, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    Inspect([&](TPSPascalCompiler& self) {
        TPSInterface* unknown = self.FindInterface("IUnknown");
        TPSInterface* intf = self.FindInterface("IInterface");
        TPSInterface* dispatch = self.FindInterface("IDispatch");
        // IInterface has no parent even though it shares IUnknown's GUID, while IDispatch inherits
        // from IUnknown.
        EXPECT_EQ(unknown->FInheritedFrom, nullptr);
        EXPECT_EQ(intf->FInheritedFrom, nullptr);
        EXPECT_EQ(dispatch->FInheritedFrom, unknown);
        // IDispatch carries one slot more than IUnknown.
        EXPECT_EQ(unknown->FItems.size(), 3u);
        EXPECT_EQ(intf->FItems.size(), 3u);
        EXPECT_EQ(dispatch->FItems.size(), 4u);
        EXPECT_EQ(unknown->FGuid, unknownGuid);
        EXPECT_EQ(intf->FGuid, unknownGuid);
        EXPECT_EQ(dispatch->FGuid, dispatchGuid);
        // Only IDispatch is flagged for export, and its interface type is the same object FindType
        // returns.
        EXPECT_TRUE(dispatch->FType->ExportName);
        EXPECT_FALSE(unknown->FType->ExportName);
        EXPECT_EQ(dispatch->FType, self.FindType("IDispatch"));
    });
}

TEST(BuiltinDeclarationsTest, ScriptsUseTheBuiltinTypesAndConstants) {
    TPSPascalCompiler compiler;
    std::string folded;
    compiler.OnBeforeCleanup = [&](TPSPascalCompiler& self) {
        // The last registered constant is the script's C. varArray (8192) or varByRef (16384)
        // folds to 24576, typed WORD.
        const TPSConstant* c = self.GetConst(self.GetConstCount() - 1);
        folded = c->Value->FType->Name.str() + " " + std::to_string(c->Value->tu16);
    };
    EXPECT_TRUE(compiler.Compile("const C = varArray or varByRef;\n"
                                 "var t: TVarType; e: TKRException; d: IDispatch;\n"
                                 "begin end."));
    EXPECT_EQ(folded, "WORD 24576");
    // Each unused variable gives a hint at its position on the script's second row, columns 5, 18
    // and 35.
    const std::vector<std::string> hints = {"[Hint] (2:5): Variable 'T' never used",
                                            "[Hint] (2:18): Variable 'E' never used",
                                            "[Hint] (2:35): Variable 'D' never used"};
    EXPECT_EQ(MessageLines(compiler), hints);
}

}  // namespace
