// Registration of types, host procedures, constants and variables, driven through a real
// compilation: the OnUses hook for SYSTEM is where a host registers what scripts may use.
// Also the type grammar as scripts meet it in type sections.
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "engine/common/engine_errors.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/host_interfaces.h"

namespace {

using namespace ps;

// The message that every registration call raises when no OnUses hook is running;
// RegistrationOutsideACompilationRaises compares each call against it.
constexpr const char* kOnlyInOnUses = "This function can only be called from within the OnUses event";

// The message of the ZORCompilerException that `action` raises ("" if none).
std::string RaisedMessage(const std::function<void()>& action) {
    // Only ZORCompilerException is caught, so any other exception still escapes and fails the
    // test. An action that raises nothing gives "", which no expected message equals.
    try {
        action();
    } catch (const ZORCompilerException& e) {
        return e.what();
    }
    return "";
}

// Each test gets a fresh compiler. Registries exist only while Compile runs, so most tests do
// their checks from inside a hook.
class RegistrationTest : public ::testing::Test {
protected:
    // Compiles `script` and runs `body` from the OnUses hook for SYSTEM, where registration is
    // allowed. The registries die with the compilation, so every check on them is in `body`.
    void DuringUses(const std::function<void(TPSPascalCompiler&)>& body, const char* script = "begin end.") {
        // ran guards against a script whose compilation never reaches the SYSTEM hook, which would
        // otherwise pass with no checks run.
        bool ran = false;
        compiler.OnUses = [&](TPSPascalCompiler& self, const AnsiString& name) {
            if (name == "SYSTEM") {
                ran = true;
                // Exceptions from body are reported here instead of escaping into Compile, which
                // turns an exception raised in OnUses into a custom compiler error (see
                // AnExceptionInOnUsesBecomesACustomError).
                try {
                    body(self);
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "unexpected exception: " << e.what();
                }
            }
            return true;
        };
        compiler.Compile(script);
        // The hook captures body and ran by reference. Clearing it keeps a later Compile in the
        // same test from calling it after those locals are gone.
        compiler.OnUses = nullptr;
        EXPECT_TRUE(ran) << "OnUses(SYSTEM) was not called";
    }

    // The first compiler error of the last compilation, as "kind-number param".
    std::string FirstError() const {
        // Messages are scanned in order, and those that are not TPSPascalCompilerError are
        // skipped. The result has the same "number param" shape that Error builds, so a
        // parameterless error is compared as the number followed by one space.
        for (std::size_t i = 0; i < compiler.MsgCount(); ++i) {
            if (auto* e = dynamic_cast<TPSPascalCompilerError*>(compiler.Msg(i))) {
                return std::to_string(int(e->Error())) + " " + e->Param().str();
            }
        }
        return "none";
    }

    static std::string Bytes(const AnsiString& s) { return s.str(); }

    TPSPascalCompiler compiler;
};

std::string Error(TPSPascalCompilerErrorType kind, const std::string& param = "") {
    return std::to_string(int(kind)) + " " + param;
}

// ---- outside a compilation ----

TEST_F(RegistrationTest, RegistrationOutsideACompilationRaises) {
    // The calls taking a type pointer get null. They still raise the OnUses message, so that check
    // comes before any use of the type.
    TPSType* none = nullptr;
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"AddType", [&] { compiler.AddType("T", tcU8); }},
        {"AddTypeS", [&] { compiler.AddTypeS("T", "Byte"); }},
        {"AddTypeCopy", [&] { compiler.AddTypeCopy("T", none); }},
        {"AddTypeCopyN", [&] { compiler.AddTypeCopyN("T", "Byte"); }},
        {"AddFunction", [&] { compiler.AddFunction("procedure P;"); }},
        {"AddDelphiFunction", [&] { compiler.AddDelphiFunction("procedure P;"); }},
        {"AddConstant", [&] { compiler.AddConstant("C", none); }},
        {"AddConstantN", [&] { compiler.AddConstantN("C", "Byte"); }},
        {"AddVariable", [&] { compiler.AddVariable("V", none); }},
        {"AddVariableN", [&] { compiler.AddVariableN("V", "Byte"); }},
        {"AddUsedVariable", [&] { compiler.AddUsedVariable("V", none); }},
        {"AddUsedVariableN", [&] { compiler.AddUsedVariableN("V", "Byte"); }},
        {"AddUsedPtrVariable", [&] { compiler.AddUsedPtrVariable("V", none); }},
        {"AddUsedPtrVariableN", [&] { compiler.AddUsedPtrVariableN("V", "Byte"); }},
    };
    for (auto& [name, call] : calls) EXPECT_EQ(RaisedMessage(call), kOnlyInOnUses) << name;
    // Outside a compilation there is no registry at all, so even a default type such as Byte is
    // not found.
    EXPECT_EQ(compiler.FindType("Byte"), nullptr);  // never raises
}

// The unknown parameter type makes AddFunction raise inside the hook. Compile reports it as
// ecCustomError with the function's name and fails.
TEST_F(RegistrationTest, AnExceptionInOnUsesBecomesACustomError) {
    compiler.OnUses = [](TPSPascalCompiler& c, const AnsiString&) {
        c.AddFunction("procedure P(x: NoSuchType);");
        return true;
    };
    EXPECT_FALSE(compiler.Compile("begin end."));
    EXPECT_EQ(FirstError(), Error(ecCustomError, "Unable to register function P"));
}

// ---- the default types ----

TEST_F(RegistrationTest, DefaultTypesAreRegisteredInOrderWithTheirCodes) {
    // The rows follow registration order, so row i must be GetType(i). Names are stored
    // upper-cased.
    DuringUses([](TPSPascalCompiler& c) {
        struct Row {
            const char* name;
            std::uint8_t code;
        };
        const std::vector<Row> rows = {
            {"BYTE", tcU8},
            {"BOOLEAN", tcEnum},
            {"LONGBOOL", tcEnum},
            {"WORDBOOL", tcEnum},
            {"BYTEBOOL", tcEnum},
            {"CHAR", tcChar},
            {"WIDECHAR", tcWideChar},
            {"WIDESTRING", tcWideString},
            {"UNICODESTRING", tcUnicodeString},
            {"ANSISTRING", tcAnsiString},
            {"STRING", tcUnicodeString},
            {"NATIVESTRING", tcUnicodeString},
            {"ANYSTRING", tcAnsiString},
            {"SHORTINT", tcS8},
            {"WORD", tcU16},
            {"SMALLINT", tcS16},
            {"LONGINT", tcS32},
            {"___POINTER", tcPointer},
            {"LONGWORD", tcU32},
            {"INTEGER", tcTypeLink},
            {"CARDINAL", tcTypeLink},
            {"TBTSTRING", tcAnsiString},
            {"INT64", tcS64},
            {"SINGLE", tcSingle},
            {"DOUBLE", tcDouble},
            {"EXTENDED", tcExtended},
            {"CURRENCY", tcCurrency},
            {"PCHAR", tcPChar},
            {"VARIANT", tcVariant},
            {"!NOTIFICATIONVARIANT", tcNotificationVariant},
            {"TVARIANTARRAY", tcArray},
        };
        // ASSERT_GE rather than equality allows further types registered after the defaults.
        ASSERT_GE(c.GetTypeCount(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            TPSType* t = c.GetType(i);
            EXPECT_EQ(t->Name, rows[i].name) << i;
            EXPECT_EQ(int(t->BaseType), int(rows[i].code)) << rows[i].name;
            // kNoPosition marks a type that was registered by the host and not declared in script
            // source.
            EXPECT_EQ(t->DeclarePos, kNoPosition) << rows[i].name;
        }
        // Name is the upper-case key, while OriginalName keeps the spelling that was registered.
        EXPECT_EQ(c.GetType(1)->OriginalName, "Boolean");

        // The enum types' HighValue is their largest ordinal. Boolean stops at 1, while LongBool,
        // WordBool and ByteBool use the largest value of a 31-bit, 16-bit and 8-bit field.
        auto high = [&](const char* name) { return static_cast<TPSEnumType*>(c.FindType(name))->HighValue; };
        EXPECT_EQ(high("Boolean"), 1u);
        EXPECT_EQ(high("LongBool"), 2147483647u);
        EXPECT_EQ(high("WordBool"), 65535u);
        EXPECT_EQ(high("ByteBool"), 255u);
        EXPECT_TRUE(c.FindType("Boolean")->ExportName);
        EXPECT_FALSE(c.FindType("Byte")->ExportName);
        EXPECT_EQ(c.FDefaultBoolType, c.FindType("Boolean"));
        // Index 12 in the rows above is ANYSTRING.
        EXPECT_EQ(c.FAnyString, c.GetType(12));
        // FindType ignores case and follows tcTypeLink entries. Integer and Cardinal are links, so
        // looking them up returns LongInt and LongWord themselves.
        EXPECT_EQ(c.FindType("integer"), c.FindType("LongInt"));
        EXPECT_EQ(c.FindType("Cardinal"), c.FindType("LongWord"));
        EXPECT_EQ(static_cast<TPSArrayType*>(c.FindType("TVariantArray"))->ArrayTypeNo, c.FindType("Variant"));
        EXPECT_NE(dynamic_cast<TPSVariantType*>(c.FindType("Variant")), nullptr);
    });
}

TEST_F(RegistrationTest, FalseAndTrueAreConstantsOfBoolean) {
    DuringUses([](TPSPascalCompiler& c) {
        TPSType* boolean = c.FindType("Boolean");
        std::vector<std::pair<std::string, std::uint32_t>> found;
        for (std::size_t i = 0; i < c.GetConstCount(); ++i) {
            TPSConstant* k = c.GetConst(i);
            // Some constants have no Value, so it is checked before its type is read. Filtering on
            // the Boolean type finds exactly FALSE = 0 and TRUE = 1, in that order.
            if (k->Value && k->Value->FType == boolean) found.emplace_back(k->Name.str(), k->Value->tu32);
        }
        const std::vector<std::pair<std::string, std::uint32_t>> expected = {{"FALSE", 0}, {"TRUE", 1}};
        EXPECT_EQ(found, expected);
    });
}

// ___Pointer is used the moment it exists (number 0); the others are used from the newest
// registration back, an alias giving its number to its target: !NotificationVariant 1 ...
// tbtString 9, Cardinal gives LongWord 10, Integer gives LongInt 11, SmallInt 12 ... Byte 27.
TEST_F(RegistrationTest, DefaultTypesTakeTheFirstTypeNumbers) {
    DuringUses([](TPSPascalCompiler& c) {
        const std::vector<std::pair<const char*, std::uint32_t>> numbers = {
            {"___Pointer", 0},  {"!NotificationVariant", 1}, {"Variant", 2},       {"PChar", 3},
            {"Currency", 4},    {"Extended", 5},             {"Double", 6},        {"Single", 7},
            {"Int64", 8},       {"tbtString", 9},            {"LongWord", 10},     {"LongInt", 11},
            {"SmallInt", 12},   {"Word", 13},                {"ShortInt", 14},     {"AnyString", 15},
            {"NativeString", 16}, {"String", 17},            {"AnsiString", 18},   {"UnicodeString", 19},
            {"WideString", 20}, {"WideChar", 21},            {"Char", 22},         {"ByteBool", 23},
            {"WordBool", 24},   {"LongBool", 25},            {"Boolean", 26},      {"Byte", 27},
        };
        for (auto& [name, number] : numbers) {
            TPSType* t = c.FindType(name);
            ASSERT_NE(t, nullptr) << name;
            EXPECT_TRUE(t->Used) << name;
            EXPECT_EQ(t->FinalTypeNo, number) << name;
        }
        TPSType* variantArray = c.FindType("TVariantArray");
        // TVariantArray is not in the numbered list. If it is used at all, its number must come
        // after the 28 numbers 0..27 taken above.
        EXPECT_TRUE(!variantArray->Used || variantArray->FinalTypeNo >= 28);
    });
}

TEST_F(RegistrationTest, TheInternalHostProceduresAreRegisteredUnderTheirInternalNames) {
    DuringUses([](TPSPascalCompiler& c) {
        auto find = [&](const char* name) -> TPSRegProc* {
            for (std::size_t i = 0; i < c.GetRegProcCount(); ++i) {
                if (c.GetRegProc(i)->Name == name) return c.GetRegProc(i);
            }
            return nullptr;
        };
        // The registered procedures are searched linearly by their upper-case name. Each found one
        // is checked for its hash, its parsed declaration and its import bytes.
        TPSRegProc* assigned = find("!ASSIGNED");
        ASSERT_NE(assigned, nullptr);
        EXPECT_EQ(assigned->NameHash, NameHash("!ASSIGNED"));
        EXPECT_EQ(assigned->Decl.Result, c.FindType("Boolean"));
        ASSERT_EQ(assigned->Decl.ParamCount(), 1u);
        EXPECT_EQ(assigned->Decl.Params[0].aType, c.FindType("LongInt"));
        // ImportDecl is one flag byte for "has a result", then one byte per parameter, 1 for
        // var/out and 0 otherwise. "\x01\x00" is a result and one by-value parameter.
        EXPECT_EQ(Bytes(assigned->ImportDecl), std::string("\x01\x00", 2));

        TPSRegProc* set = find("!NOTIFICATIONVARIANTSET");
        ASSERT_NE(set, nullptr);
        // A procedure has no result type, so Decl.Result is null rather than some void type.
        EXPECT_EQ(set->Decl.Result, nullptr);
        ASSERT_EQ(set->Decl.ParamCount(), 2u);
        EXPECT_EQ(set->Decl.Params[0].aType, c.FindType("tbtString"));
        EXPECT_EQ(set->Decl.Params[1].aType, c.FindType("Variant"));

        TPSRegProc* get = find("!NOTIFICATIONVARIANTGET");
        ASSERT_NE(get, nullptr);
        EXPECT_EQ(get->Decl.Result, c.FindType("Variant"));
        EXPECT_EQ(Bytes(get->ImportDecl), std::string("\x01\x00", 2));
    });
}

// ---- types ----

TEST_F(RegistrationTest, AddTypeAndCopiesAndTheTwoSearchOrders) {
    DuringUses([](TPSPascalCompiler& c) {
        // Registration upper-cases Name, keeps OriginalName and gives a host type no source
        // position.
        TPSType* first = c.AddType("tTwice", tcU8);
        EXPECT_EQ(first->Name, "TTWICE");
        EXPECT_EQ(first->OriginalName, "tTwice");
        EXPECT_EQ(first->DeclarePos, kNoPosition);
        EXPECT_NE(dynamic_cast<TPSRecordType*>(c.AddType("TRec", tcRecord)), nullptr);
        TPSType* second = c.AddType("TTwice", tcS32);  // duplicates are not checked
        // FindType searches from the newest registration and FindTypeOldestFirst from the oldest,
        // so the duplicate name resolves differently in each.
        EXPECT_EQ(c.FindType("ttwice"), second);        // newest first
        EXPECT_EQ(c.FindTypeOldestFirst("TTWICE"), first);
        EXPECT_EQ(c.FindType("NoSuchType"), nullptr);
        // An unnamed type is still registered, but an empty search name matches nothing, so such
        // types stay reachable only through the pointer returned.
        c.AddType("", tcU8);  // anonymous types are not found by an empty name
        EXPECT_EQ(c.FindType(""), nullptr);
        EXPECT_EQ(c.FindTypeOldestFirst(""), nullptr);

        TPSType* copy = c.AddTypeCopy("TCopy", c.FindType("Double"));
        // AddTypeCopy does not clone the type; it adds a tcTypeLink that points at it.
        EXPECT_EQ(copy->BaseType, tcTypeLink);
        EXPECT_EQ(static_cast<TPSTypeLink*>(copy)->LinkTypeNo, c.FindType("Double"));
        // A copy of a copy links to the original type, never to a link.
        TPSType* copyOfCopy = c.AddTypeCopy("TCopy2", copy);
        EXPECT_EQ(static_cast<TPSTypeLink*>(copyOfCopy)->LinkTypeNo, c.FindType("Double"));
        // AddTypeCopyN resolves the name through FindType, which already follows the Integer link.
        // The new link therefore targets LongInt, and looking up TCopy3 also gives LongInt.
        TPSType* byName = c.AddTypeCopyN("TCopy3", "Integer");
        EXPECT_EQ(static_cast<TPSTypeLink*>(byName)->LinkTypeNo, c.FindType("LongInt"));
        EXPECT_EQ(c.FindType("TCopy3"), c.FindType("LongInt"));

        // A null type and an unknown type name both raise the same "Invalid Type" message.
        EXPECT_EQ(RaisedMessage([&] { c.AddTypeCopy("TBad", nullptr); }), "Invalid Type");
        EXPECT_EQ(RaisedMessage([&] { c.AddTypeCopyN("TBad", "NoSuchType"); }), "Invalid Type");

        // The type grammar's identifier case takes the earliest registration.
        TPSType* alias = c.AddTypeS("TAlias", "TTwice");
        EXPECT_EQ(static_cast<TPSTypeLink*>(alias)->LinkTypeNo, first);
    });
}

// UseType gives final numbers depth-first, to the parts before the whole. With next as the
// counter, TInner gets next, TElement next+1, the anonymous array next+2 and TOuter next+3,
// leaving the counter at next+4.
TEST_F(RegistrationTest, UseTypeNumbersPartsBeforeTheType) {
    DuringUses([](TPSPascalCompiler& c) {
        TPSType* inner = c.AddTypeS("TInner", "(a1, a2, a3)");
        TPSType* element = c.AddType("TElement", tcSingle);
        TPSType* outer = c.AddTypeS("TOuter", "record x: TInner; y: array of TElement; end");
        EXPECT_FALSE(inner->Used);
        std::uint32_t next = c.FCurrUsedTypeNo;
        EXPECT_EQ(c.UseType(outer), outer);
        EXPECT_EQ(inner->FinalTypeNo, next);
        EXPECT_EQ(element->FinalTypeNo, next + 1);
        TPSType* array = static_cast<TPSRecordType*>(outer)->Fields[1].aType;
        EXPECT_EQ(array->FinalTypeNo, next + 2);
        EXPECT_EQ(outer->FinalTypeNo, next + 3);
        EXPECT_EQ(c.FCurrUsedTypeNo, next + 4);
        // Using it again changes nothing; an alias uses and returns its target.
        c.UseType(outer);
        EXPECT_EQ(c.FCurrUsedTypeNo, next + 4);
        TPSType* alias = c.AddTypeCopy("TOuterAlias", outer);
        EXPECT_EQ(c.UseType(alias), outer);
        EXPECT_EQ(c.UseType(nullptr), nullptr);

        TPSType* proc = c.AddTypeS("TProc", "function(a: TElement; var b: Int64): TInner");
        TPSType* int64 = c.FindType("Int64");
        c.UseType(proc);
        // Int64 is a default type with a number below 28, and the procedural type's parts are
        // already numbered. The procedural type therefore takes the single next number, next+4.
        EXPECT_LT(int64->FinalTypeNo, proc->FinalTypeNo);
        EXPECT_EQ(proc->FinalTypeNo, next + 4);
    });
}

TEST_F(RegistrationTest, AnonymousBaseTypesAreSharedPlainTypes) {
    DuringUses([](TPSPascalCompiler& c) {
        // LongInt is the first plain type of its code.
        EXPECT_EQ(c.AnonymousBaseType(tcS32), c.FindType("LongInt"));
        // Variant is a TPSVariantType, so an unnamed plain type is made, once.
        TPSType* anonymous = c.AnonymousBaseType(tcVariant);
        EXPECT_NE(anonymous, c.FindType("Variant"));
        EXPECT_TRUE(anonymous->Name.empty());
        EXPECT_TRUE(anonymous->Used);
        EXPECT_EQ(c.AnonymousBaseType(tcVariant), anonymous);
    });
}

TEST_F(RegistrationTest, AddTypeSOfRecordsEnumerationsSetsAndArrays) {
    DuringUses([](TPSPascalCompiler& c) {
        // "X, y" declares two fields of one type. An inline enumeration becomes an unnamed tcEnum,
        // and a set of Char has 256 bits, which is 32 bytes.
        auto* rec = dynamic_cast<TPSRecordType*>(
            c.AddTypeS("TPoint", "record X, y: Integer; Tag: (tNone, tSome); Bits: set of Char; end;"));
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->Name, "TPOINT");
        ASSERT_EQ(rec->Fields.size(), 4u);
        EXPECT_EQ(rec->Fields[0].FieldOrgName, "X");
        EXPECT_EQ(rec->Fields[1].FieldOrgName, "y");
        EXPECT_EQ(rec->Fields[1].FieldName, "Y");
        // The field hash is taken from the upper-case name, the same key FieldName holds.
        EXPECT_EQ(rec->Fields[1].FieldNameHash, NameHash("Y"));
        EXPECT_EQ(rec->Fields[0].aType, c.FindType("LongInt"));
        EXPECT_EQ(rec->Fields[1].aType, c.FindType("LongInt"));
        EXPECT_EQ(rec->Fields[2].aType->BaseType, tcEnum);
        EXPECT_TRUE(rec->Fields[2].aType->Name.empty());
        EXPECT_EQ(rec->Fields[3].aType->BaseType, tcSet);
        EXPECT_EQ(static_cast<TPSSetType*>(rec->Fields[3].aType)->ByteSize(), 32u);

        auto* colors = dynamic_cast<TPSEnumType*>(c.AddTypeS("TColor", "(Red, Green, Blue)"));
        ASSERT_NE(colors, nullptr);
        EXPECT_EQ(colors->HighValue, 2u);
        // An enumeration's elements are added as constants of that enum type, in order. The last
        // one added is Blue, with value 2.
        TPSConstant* blue = c.GetConst(c.GetConstCount() - 1);
        EXPECT_EQ(blue->Name, "BLUE");
        EXPECT_EQ(blue->OrgName, "Blue");
        EXPECT_EQ(blue->Value->FType, colors);
        EXPECT_EQ(blue->Value->tu32, 2u);
        EXPECT_EQ(blue->DeclPos, kNoPosition);

        auto* setOfColors = dynamic_cast<TPSSetType*>(c.AddTypeS("TColors", "set of TColor"));
        ASSERT_NE(setOfColors, nullptr);
        EXPECT_EQ(setOfColors->SetType, colors);
        // Three elements need 3 bits, which round up to one byte.
        EXPECT_EQ(setOfColors->BitSize(), 3u);
        EXPECT_EQ(setOfColors->ByteSize(), 1u);

        auto* dynamic = dynamic_cast<TPSArrayType*>(c.AddTypeS("TBytes", "array of Byte"));
        ASSERT_NE(dynamic, nullptr);
        EXPECT_EQ(dynamic->BaseType, tcArray);
        EXPECT_EQ(dynamic->ArrayTypeNo, c.FindType("Byte"));

        auto* matrix = dynamic_cast<TPSStaticArrayType*>(c.AddTypeS("TMatrix", "array[0..9] of array [1..3] of Double"));
        ASSERT_NE(matrix, nullptr);
        // The length is high - low + 1. [0..9] gives 10, [1..0] gives 0 and [-5..-1] gives 5. A
        // nested array becomes the element type of the outer one.
        EXPECT_EQ(matrix->StartOffset, 0);
        EXPECT_EQ(matrix->Length, 10u);
        auto* row = dynamic_cast<TPSStaticArrayType*>(matrix->ArrayTypeNo);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->StartOffset, 1);
        EXPECT_EQ(row->Length, 3u);
        auto* empty = dynamic_cast<TPSStaticArrayType*>(c.AddTypeS("TEmpty", "array[1..0] of Byte"));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->Length, 0u);
        auto* negative = dynamic_cast<TPSStaticArrayType*>(c.AddTypeS("TNeg", "array[-5..-1] of Byte"));
        ASSERT_NE(negative, nullptr);
        EXPECT_EQ(negative->StartOffset, -5);
        EXPECT_EQ(negative->Length, 5u);

        auto* proc = dynamic_cast<TPSProceduralType*>(
            c.AddTypeS("TNotify", "procedure(Sender: Byte; var Count, Total: Integer; out Done: Boolean)"));
        ASSERT_NE(proc, nullptr);
        EXPECT_EQ(proc->ProcDef.Result, nullptr);
        ASSERT_EQ(proc->ProcDef.ParamCount(), 4u);
        // Parameters without a mode are pmIn, var is pmInOut and out is pmOut. A mode applies to
        // every name in its group, so Total is pmInOut like Count.
        EXPECT_EQ(proc->ProcDef.Params[0].Mode, pmIn);
        EXPECT_EQ(proc->ProcDef.Params[1].Mode, pmInOut);
        EXPECT_EQ(proc->ProcDef.Params[2].Name, "TOTAL");
        EXPECT_EQ(proc->ProcDef.Params[2].Mode, pmInOut);
        EXPECT_EQ(proc->ProcDef.Params[3].Mode, pmOut);
        EXPECT_EQ(proc->ProcDef.Params[3].aType, c.FindType("Boolean"));
        auto* func = dynamic_cast<TPSProceduralType*>(c.AddTypeS("TFunc", "function: Double"));
        ASSERT_NE(func, nullptr);
        EXPECT_EQ(func->ProcDef.Result, c.FindType("Double"));
        EXPECT_EQ(func->ProcDef.ParamCount(), 0u);
    });
}

TEST_F(RegistrationTest, EnumerationsOf256And257ElementsAreWrittenAsByteAndWord) {
    DuringUses([](TPSPascalCompiler& c) {
        auto elements = [](int count, const char* prefix) {
            std::string text = "(";
            // Builds a list such as "(s0, s1, ... s255)". Distinct prefixes keep the element
            // constants of the two types from clashing.
            for (int i = 0; i < count; ++i) text += (i ? ", " : "") + std::string(prefix) + std::to_string(i);
            return text + ")";
        };
        TPSType* small = c.AddTypeS("TSmall", elements(256, "s").c_str());
        TPSType* large = c.AddTypeS("TLarge", elements(257, "l").c_str());
        // 256 elements have ordinals 0..255 and fit a byte, while the 257th element needs 256 and
        // so a 16-bit word.
        EXPECT_EQ(ImageBaseCode(*small), tcU8);
        EXPECT_EQ(ImageBaseCode(*large), tcU16);
    });
}

TEST_F(RegistrationTest, AddTypeSFailuresRaiseWithTheTypeName) {
    DuringUses([](TPSPascalCompiler& c) {
        // The counts are taken before the attempts so the checks after the loop can show that
        // failures leave no partial registrations.
        std::size_t typesBefore = c.GetTypeCount();
        std::size_t constantsBefore = c.GetConstCount();
        const std::vector<const char*> bad = {
            "record end",                      // a record needs a field
            "record a: Byte end",              // the last group needs its ";"
            "record a, a: Byte; end",          // field names are unique
            "record a Byte; end",              // ":" expected
            "array[2..0] of Byte",             // negative element count
            "array[0..9 of Byte",              // "]" expected
            "array[0 9] of Byte",              // ".." expected
            "array[1.5..3] of Byte",           // bounds must be integers
            "array[0..$20000000] of Byte",     // too many elements
            "array Byte",                      // "of" expected
            "array of NoSuchType",             // unknown element type
            "(One, Two",                       // ")" expected
            "(One, Integer)",                  // an element named like a type
            "(Result)",                        // an element named Result
            "()",                              // no element
            "procedure(a Integer)",            // ":" expected
            "procedure(a: NoSuchType)",        // unknown parameter type
            "procedure(a: Integer b: Byte)",   // ";" expected
            "function(a: Integer)",            // a function needs its result
            "NoSuchType",                      // unknown type name
            "5",                               // not a type
            "",                                // nothing at all
        };
        for (const char* decl : bad) {
            // Every failure raises the same message with the type's name, whatever the cause.
            EXPECT_EQ(RaisedMessage([&] { c.AddTypeS("TBad", decl); }), "Unable to register type TBad") << decl;
        }
        // Failed declarations leave nothing behind, and nothing is reported as a compiler message.
        EXPECT_EQ(c.GetTypeCount(), typesBefore);
        EXPECT_EQ(c.GetConstCount(), constantsBefore);
        EXPECT_EQ(c.MsgCount(), 0u);
        EXPECT_EQ(c.FindType("TBad"), nullptr);
    });
}

TEST_F(RegistrationTest, SetDeclarationErrorsAreReportedEvenForDeclarationStrings) {
    DuringUses([](TPSPascalCompiler& c) {
        struct Row {
            const char* decl;
            TPSPascalCompilerErrorType error;
        };
        // Unlike the other AddTypeS failures, set declaration errors also leave exactly one
        // compiler message, with an empty parameter, besides raising.
        const std::vector<Row> rows = {
            {"set of Integer", ecTypeMismatch},
            {"set Byte", ecOfExpected},
            {"set of NoSuchType", ecUnknownIdentifier},
            {"set of 5", ecIdentifierExpected},
        };
        for (const Row& row : rows) {
            std::size_t before = c.MsgCount();
            EXPECT_EQ(RaisedMessage([&] { c.AddTypeS("TSet", row.decl); }), "Unable to register type TSet");
            ASSERT_EQ(c.MsgCount(), before + 1) << row.decl;
            auto* error = dynamic_cast<TPSPascalCompilerError*>(c.Msg(before));
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->Error(), row.error) << row.decl;
            EXPECT_TRUE(error->Param().empty());
        }
    });
}

TEST_F(RegistrationTest, AnonymousDynamicArraysOfUsedElementsShareTheOpenArrayType) {
    DuringUses([](TPSPascalCompiler& c) {
        // Creating the procedure registers the open-array type for LongInt elements, and that type
        // is then shared with record fields.
        TPSRegProc* proc = c.AddDelphiFunction("procedure P(a: array of Integer);");
        TPSType* open = proc->Decl.Params[0].aType;
        // LongInt is used, so an anonymous "array of Integer" is the open-array type ...
        auto* rec = static_cast<TPSRecordType*>(c.AddTypeS("TR", "record a: array of Integer; b: array of WordBool; end;"));
        EXPECT_EQ(rec->Fields[0].aType, open);
        // ... but enumerations have no open-array type, and a named array is always new.
        EXPECT_NE(rec->Fields[1].aType, open);
        EXPECT_TRUE(rec->Fields[1].aType->Name.empty());
        TPSType* named = c.AddTypeS("TInts", "array of Integer");
        EXPECT_NE(named, open);
    });
}

// ---- host procedures ----

TEST_F(RegistrationTest, AddFunctionBuildsTheRegistrationAndItsImportDecl) {
    // ImportDecl here is "\x01\x01\x00\x00": result, var s, a, b. Integer resolves to LongInt both
    // as a parameter type and as the result type.
    DuringUses([](TPSPascalCompiler& c) {
        TPSRegProc* f = c.AddFunction("function F(var s: String; a, b: Integer): Integer");
        EXPECT_EQ(f->Name, "F");
        EXPECT_EQ(f->OrgName, "F");
        EXPECT_EQ(f->NameHash, NameHash("F"));
        EXPECT_TRUE(f->ExportName);
        EXPECT_EQ(Bytes(f->ImportDecl), std::string("\x01\x01\x00\x00", 4));
        ASSERT_EQ(f->Decl.ParamCount(), 3u);
        EXPECT_EQ(f->Decl.Params[0].OrgName, "s");
        EXPECT_EQ(f->Decl.Params[0].Name, "S");
        EXPECT_EQ(f->Decl.Params[0].aType, c.FindType("String"));
        EXPECT_EQ(f->Decl.Params[2].aType, c.FindType("LongInt"));
        EXPECT_EQ(f->Decl.Result, c.FindType("LongInt"));
        EXPECT_EQ(c.GetRegProc(c.GetRegProcCount() - 1), f);

        // Text after the header, here an external clause, is ignored. The header gives
        // "\x00\x01\x00": no result, out x by reference and const y by value.
        TPSRegProc* p = c.AddFunction("procedure DoIt(out x: Byte; const y: Double); external 'ignored'");
        EXPECT_EQ(p->Name, "DOIT");
        EXPECT_EQ(p->OrgName, "DoIt");
        EXPECT_EQ(Bytes(p->ImportDecl), std::string("\x00\x01\x00", 3));
        EXPECT_EQ(p->Decl.Params[0].Mode, pmOut);
        EXPECT_EQ(p->Decl.Params[1].Mode, pmIn);

        // Empty parentheses give no parameters, so only the result flag byte 0 remains.
        EXPECT_EQ(Bytes(c.AddFunction("procedure NoParams()")->ImportDecl), std::string("\x00", 1));
        // The newest registration of a type name is taken.
        TPSType* newer = c.AddType("Integer", tcU8);
        EXPECT_EQ(c.AddFunction("procedure Q(a: Integer)")->Decl.Params[0].aType, newer);
    });
}

TEST_F(RegistrationTest, AddFunctionFailuresNameTheProcedure) {
    DuringUses([](TPSPascalCompiler& c) {
        // The message carries whatever name was read before the failure, which is empty when the
        // header breaks before a procedure name. None of these failures adds a compiler message.
        const std::vector<std::pair<const char*, const char*>> rows = {
            {"function F(a: NoSuchType): Integer", "Unable to register function F"},
            {"function F(a: Integer)", "Unable to register function F"},
            {"function F(a: array of Integer): Integer", "Unable to register function F"},  // no open arrays here
            {"procedure P(a: const)", "Unable to register function P"},                     // nor untyped parameters
            {"procedure P(a Integer)", "Unable to register function P"},
            {"procedure P(a: Integer", "Unable to register function P"},
            {"constructor Create", "Unable to register function "},
            {"procedure ;", "Unable to register function "},
            {"", "Unable to register function "},
        };
        for (const auto& row : rows) {
            const char* header = row.first;
            EXPECT_EQ(RaisedMessage([&] { c.AddFunction(header); }), row.second) << header;
        }
        EXPECT_EQ(c.MsgCount(), 0u);
    });
}

TEST_F(RegistrationTest, AddDelphiFunctionReadsOpenArraysAndUntypedParameters) {
    DuringUses([](TPSPascalCompiler& c) {
        TPSRegProc* format = c.AddDelphiFunction(
            "function Format( const Format : string; const Args : array of const) : string; // comment");
        EXPECT_EQ(format->Name, "FORMAT");
        TPSType* ofConst = format->Decl.Params[1].aType;
        ASSERT_NE(ofConst, nullptr);
        EXPECT_EQ(ofConst->Name, "!OPENARRAYOFCONST");
        EXPECT_TRUE(ofConst->ExportName);
        EXPECT_EQ(static_cast<TPSArrayType*>(ofConst)->ArrayTypeNo, c.FindType("___Pointer"));

        TPSRegProc* first = c.AddDelphiFunction("procedure A(x: array of Integer);");
        TPSRegProc* second = c.AddDelphiFunction("procedure B(var y: array of LongInt; z: array of Cardinal);");
        TPSType* ints = first->Decl.Params[0].aType;
        ASSERT_NE(ints, nullptr);
        // An open array is named after the element's type code. Integer and LongInt share the S32
        // type, and Cardinal gives U32 over LongWord, the link's target.
        EXPECT_EQ(ints->Name, "!OPENARRAYOFS32");
        EXPECT_EQ(second->Decl.Params[0].aType, ints);  // one shared type
        EXPECT_EQ(second->Decl.Params[1].aType->Name, "!OPENARRAYOFU32");
        EXPECT_EQ(static_cast<TPSArrayType*>(second->Decl.Params[1].aType)->ArrayTypeNo, c.FindType("LongWord"));
        // The var open array counts as by-reference (1) and the plain one as by-value (0), with 0
        // first for no result.
        EXPECT_EQ(Bytes(second->ImportDecl), std::string("\x00\x01\x00", 3));

        // An array of String is chosen by element code 10 but declared with String.
        TPSType* strings = c.AddDelphiFunction("procedure S(a: array of AnsiString);")->Decl.Params[0].aType;
        EXPECT_EQ(strings->Name, "!OPENARRAYOFSTRING");
        EXPECT_EQ(static_cast<TPSArrayType*>(strings)->ArrayTypeNo, c.FindType("String"));
        TPSType* variants = c.AddDelphiFunction("procedure V(a: array of Variant);")->Decl.Params[0].aType;
        EXPECT_EQ(variants->Name, "!OPENARRAYOFVARIANT");
        c.AddTypeS("TMyRec", "record a: Byte; end");
        TPSType* records = c.AddDelphiFunction("procedure R(a: array of TMyRec);")->Decl.Params[0].aType;
        // A record element adds the record's name to the open-array type's name, and the element
        // type is the record itself.
        EXPECT_EQ(records->Name, "!OPENARRAYOFRECORD_TMYREC");
        EXPECT_EQ(static_cast<TPSArrayType*>(records)->ArrayTypeNo, c.FindType("TMyRec"));

        // An untyped "const" parameter gets a null type. The mode still comes from its own
        // keyword, so var b is pmInOut.
        TPSRegProc* untyped = c.AddDelphiFunction("procedure U(const a: const; var b: const);");
        ASSERT_EQ(untyped->Decl.ParamCount(), 2u);
        EXPECT_EQ(untyped->Decl.Params[0].aType, nullptr);
        EXPECT_EQ(untyped->Decl.Params[1].aType, nullptr);
        EXPECT_EQ(untyped->Decl.Params[1].Mode, pmInOut);
    });
}

TEST_F(RegistrationTest, AddDelphiFunctionFailuresQuoteTheWholeDeclaration) {
    DuringUses([](TPSPascalCompiler& c) {
        const std::vector<const char*> bad = {
            "procedure P(a: array of Boolean);",  // no open-array form for enumerations
            "procedure P(a: array of TVariantArray);",
            "procedure P(a: array Integer);",
            "function F(a: Integer);",
            "function F: NoSuchType;",
            "procedure P(a: Integer b: Integer);",
            "constructor Create;",  // only for classes
            "begin",
        };
        for (const char* decl : bad) {
            // Unlike AddFunction, the message quotes the whole declaration text, not just the
            // procedure name.
            EXPECT_EQ(RaisedMessage([&] { c.AddDelphiFunction(decl); }),
                      std::string("Unable to register function ") + decl);
        }
        EXPECT_EQ(c.MsgCount(), 0u);
        // A failed open-array parameter leaves no open-array type registered.
        EXPECT_EQ(c.FindType("!OPENARRAYOFBOOLEAN"), nullptr);
    });
}

TEST_F(RegistrationTest, ProcedureHeadersOfClassesAcceptConstructors) {
    DuringUses([](TPSPascalCompiler& c) {
        TPSType* classType = c.AddType("TThing", tcClass);
        TPSPascalParser parser;
        parser.SetText("constructor Create(AOwner: TThing); virtual;");
        AnsiString name;
        TPSParametersDecl decl;
        bool isConstructor = false;
        // Given a class name and type, the parser accepts a constructor, whose result is the class
        // type itself.
        ASSERT_TRUE(c.ParseProcedureHeader(parser, "TTHING", classType, name, decl, &isConstructor));
        EXPECT_TRUE(isConstructor);
        EXPECT_EQ(name, "Create");
        EXPECT_EQ(decl.Result, classType);
        // Parsing stops at the token after the header, so the caller can go on to read directives
        // such as "virtual".
        EXPECT_EQ(parser.CurrTokenID(), CSTI_SemiColon);  // left at the token after the header

        parser.SetText("function GetName: AnsiString;");
        ASSERT_TRUE(c.ParseProcedureHeader(parser, "TTHING", classType, name, decl, &isConstructor));
        EXPECT_FALSE(isConstructor);
        EXPECT_EQ(decl.Result, c.FindType("AnsiString"));
    });
}

TEST_F(RegistrationTest, PropertyDeclarationsNameTheirIndexParameters) {
    DuringUses([](TPSPascalCompiler& c) {
        TPSParametersDecl decl;
        // The first word is the property's type, and each further word is an index parameter named
        // param1, param2, ... with mode pmIn.
        ASSERT_TRUE(c.ParsePropertyDeclaration("String Integer Byte", decl));
        EXPECT_EQ(decl.Result, c.FindType("String"));
        ASSERT_EQ(decl.ParamCount(), 2u);
        EXPECT_EQ(decl.Params[0].OrgName, "param1");
        EXPECT_EQ(decl.Params[0].Name, "PARAM1");
        EXPECT_EQ(decl.Params[0].aType, c.FindType("LongInt"));
        EXPECT_EQ(decl.Params[1].OrgName, "param2");
        EXPECT_EQ(decl.Params[1].aType, c.FindType("Byte"));
        EXPECT_EQ(decl.Params[1].Mode, pmIn);

        ASSERT_TRUE(c.ParsePropertyDeclaration("Double", decl));
        EXPECT_EQ(decl.ParamCount(), 0u);
        // An unknown type name or an empty string fails instead of raising.
        EXPECT_FALSE(c.ParsePropertyDeclaration("String NoSuchType", decl));
        EXPECT_FALSE(c.ParsePropertyDeclaration("", decl));
    });
}

TEST_F(RegistrationTest, MakeDeclWritesResultAndParameterTypeNames) {
    DuringUses([](TPSPascalCompiler& c) {
        TPSRegProc* f = c.AddDelphiFunction("function F(var s: String; a: Integer; out b: Byte; const u: const): Double;");
        // MakeDecl writes the result type's name, or "0" for none, then for each parameter "!" for
        // var/out or "@" otherwise, followed by the resolved type name. The untyped const
        // parameter adds a bare "@".
        EXPECT_EQ(c.MakeDecl(f->Decl), "DOUBLE !STRING @LONGINT !BYTE @");
        TPSRegProc* p = c.AddDelphiFunction("procedure P;");
        EXPECT_EQ(c.MakeDecl(p->Decl), "0");
    });
}

// ---- constants and variables ----

TEST_F(RegistrationTest, ConstantsStartWithAZeroValueOfTheirType) {
    DuringUses([](TPSPascalCompiler& c) {
        // A new constant holds a zero value of its type, here LongInt. SetInt writes through the
        // same object that the registry lists.
        TPSConstant* k = c.AddConstantN("MaxRows", "Integer");
        EXPECT_EQ(k->Name, "MAXROWS");
        EXPECT_EQ(k->OrgName, "MaxRows");
        EXPECT_EQ(k->NameHash, NameHash("MAXROWS"));
        EXPECT_EQ(k->DeclPos, kNoPosition);
        ASSERT_NE(k->Value, nullptr);
        EXPECT_EQ(k->Value->FType, c.FindType("LongInt"));
        EXPECT_EQ(k->Value->ts32, 0);
        k->SetInt(1000);
        EXPECT_EQ(c.GetConst(c.GetConstCount() - 1)->Value->ts32, 1000);

        TPSConstant* s = c.AddConstant("Flags", c.AddTypeS("TFlags", "set of Char"));
        // A set of Char constant stores its value as a 32-byte string, one bit per element.
        EXPECT_EQ(s->Value->tstring.size(), 32u);

        // A null type or an unknown type name refuses the constant with its name in the message.
        EXPECT_EQ(RaisedMessage([&] { c.AddConstant("Bad", nullptr); }), "Unable to register constant Bad");
        EXPECT_EQ(RaisedMessage([&] { c.AddConstantN("Bad", "NoSuchType"); }), "Unable to register constant Bad");
    });
}

TEST_F(RegistrationTest, VariablesAreExportedAndUseTheirTypes) {
    DuringUses([](TPSPascalCompiler& c) {
        TPSType* rec = c.AddTypeS("TRow", "record Cells: array of Variant; end");
        EXPECT_FALSE(rec->Used);
        // AddVariable marks the type used but not the variable. ExportName is the upper-case name.
        TPSVar* v = c.AddVariable("Document", rec);
        EXPECT_EQ(v->Name, "DOCUMENT");
        EXPECT_EQ(v->OrgName, "Document");
        EXPECT_EQ(v->NameHash, NameHash("DOCUMENT"));
        EXPECT_EQ(v->ExportName, "DOCUMENT");
        EXPECT_EQ(v->aType, rec);
        EXPECT_TRUE(rec->Used);
        EXPECT_FALSE(v->Used);
        EXPECT_FALSE(v->SaveAsPointer);
        EXPECT_EQ(v->DeclarePos, kNoPosition);

        // The Used variants also mark the variable used, and the Ptr variants set SaveAsPointer as
        // well.
        TPSVar* used = c.AddUsedVariableN("Data", "Cardinal");
        EXPECT_TRUE(used->Used);
        EXPECT_FALSE(used->SaveAsPointer);
        EXPECT_EQ(used->aType, c.FindType("LongWord"));

        TPSVar* pointer = c.AddUsedPtrVariableN("Parameters", "TVariantArray");
        EXPECT_TRUE(pointer->Used);
        EXPECT_TRUE(pointer->SaveAsPointer);
        EXPECT_TRUE(c.FindType("TVariantArray")->Used);
        EXPECT_EQ(c.GetVar(c.GetVarCount() - 1), pointer);

        const std::vector<std::pair<std::function<void()>, const char*>> refused = {
            {[&] { c.AddVariable("Dup", nullptr); }, "Invalid type for variable Dup"},
            {[&] { c.AddVariableN("Dup", "NoSuchType"); }, "Invalid type for variable Dup"},
            {[&] { c.AddUsedVariableN("Dup", "NoSuchType"); }, "Invalid type for variable Dup"},
            {[&] { c.AddUsedPtrVariable("Dup", nullptr); }, "Invalid type for variable Dup"},
            {[&] { c.AddVariableN("document", "Byte"); }, "Duplicate identifier 'document'"},
            {[&] { c.AddUsedVariableN("DATA", "Byte"); }, "Duplicate identifier 'DATA'"},
            {[&] { c.AddUsedPtrVariableN("Parameters", "Byte"); }, "Duplicate identifier 'Parameters'"},
            {[&] { c.AddVariableN("Result", "Byte"); }, "Duplicate identifier 'Result'"},
        };
        // Type checks raise "Invalid type". Names are compared ignoring case, and Result is
        // refused like a duplicate. The message quotes the name as written, and no refused call
        // adds a variable.
        std::size_t count = c.GetVarCount();
        for (auto& [call, message] : refused) EXPECT_EQ(RaisedMessage(call), message);
        EXPECT_EQ(c.GetVarCount(), count);
    });
}

// ---- Variant dynamic invocation hooks ----

TEST_F(RegistrationTest, VariantTypesNameTheDynamicInvocationTypes) {
    DuringUses([](TPSPascalCompiler& c) {
        auto* variant = dynamic_cast<TPSVariantType*>(c.FindType("Variant"));
        ASSERT_NE(variant, nullptr);
        // The parameter type for dynamic calls is the open array of Variant. It is marked used and
        // returned again on every call.
        TPSType* params = variant->GetDynInvokeParamType(c);
        ASSERT_NE(params, nullptr);
        EXPECT_EQ(params->Name, "!OPENARRAYOFVARIANT");
        EXPECT_TRUE(params->Used);
        EXPECT_EQ(static_cast<TPSArrayType*>(params)->ArrayTypeNo, c.FindType("Variant"));
        EXPECT_EQ(variant->GetDynInvokeParamType(c), params);
        EXPECT_EQ(variant->GetDynIvokeResulType(c), c.FindType("Variant"));
        // The host procedure IDISPATCHINVOKE becomes a used procedure with a number.
        std::int32_t procNo = variant->GetDynInvokeProcNo(c, "Visible", nullptr);
        ASSERT_GE(procNo, 0);
        auto* invoke = dynamic_cast<TPSExternalProcedure*>(c.GetProc(static_cast<std::size_t>(procNo)));
        ASSERT_NE(invoke, nullptr);
        EXPECT_EQ(invoke->RegProc->Name, "IDISPATCHINVOKE");
        TPSType* self = variant->GetDynIvokeSelfType(c);
        // Both sides may be null if no IDispatch type is registered, so Used is checked only for a
        // found type.
        EXPECT_EQ(self, c.FindType("IDispatch"));
        if (self) {
            EXPECT_TRUE(self->Used);
        }
    });
}

// ---- the type grammar in script type sections ----

TEST_F(RegistrationTest, TypeSectionErrors) {
    struct Row {
        const char* type;
        std::string error;
    };
    const std::vector<Row> rows = {
        {"record end", Error(ecIdentifierExpected)},
        {"record a: Byte end", Error(ecSemicolonExpected)},
        {"record a, A: Byte; end", Error(ecDuplicateIdentifier, "A")},
        {"record a Byte; end", Error(ecColonExpected)},
        {"array[2..0] of Byte", Error(ecTypeMismatch)},
        {"array[1.5..3] of Byte", Error(ecTypeMismatch)},
        {"array[0..9 of Byte", Error(ecCloseBlockExpected)},
        {"array[0 9] of Byte", Error(ecPeriodExpected)},
        {"array Byte", Error(ecOfExpected)},
        {"array of Foo", Error(ecUnknownType, "Foo")},
        {"(a, b", Error(ecCloseRoundExpected)},
        {"(a, Integer)", Error(ecDuplicateIdentifier, "Integer")},
        {"set of Integer", Error(ecTypeMismatch)},
        {"set Byte", Error(ecOfExpected)},
        {"set of Foo", Error(ecUnknownIdentifier)},
        {"procedure(a: Foo)", Error(ecUnknownIdentifier, "Foo")},
        {"procedure(a Integer)", Error(ecColonExpected)},
        {"procedure(a: Integer b: Byte)", Error(ecSemicolonExpected)},
        {"procedure(var)", Error(ecIdentifierExpected)},
        {"Foo", Error(ecUnknownType, "Foo")},
        {"5", Error(ecIdentifierExpected)},
        {"interface(Foo) ['{00000000-0000-0000-C000-000000000046}'] end", Error(ecUnknownType, "Foo")},
        {"interface(Integer) ['{00000000-0000-0000-C000-000000000046}'] end", Error(ecTypeMismatch)},
        {"interface IUnknown end", Error(ecOpenRoundExpected)},
        {"interface(5) end", Error(ecIdentifierExpected)},
        {"interface(IUnknown ['{00000000-0000-0000-C000-000000000046}'] end", Error(ecCloseRoundExpected)},
        {"interface(IUnknown) '{00000000-0000-0000-C000-000000000046}' end", Error(ecOpenBlockExpected)},
        {"interface(IUnknown) [5] end", Error(ecStringExpected)},
        {"interface(IUnknown) ['{00000000-0000-0000-C000-000000000046}' end", Error(ecCloseBlockExpected)},
        {"interface(IUnknown) ['{00000000-0000-0000-C000-000000000046}'] procedure; end", Error(ecIdentifierExpected)},
        {"interface(IUnknown) ['{00000000-0000-0000-C000-000000000046}'] begin end",
         Error(ecCustomError, "Invalid method")},
        {"interface(IUnknown) ['{00000000-0000-0000-C000-000000000046}'] function F(a): Byte; end",
         Error(ecColonExpected)},
        {"interface(IUnknown) ['{00000000-0000-0000-C000-000000000046}'] function F: Foo; end",
         Error(ecUnknownType, "FOO")},
        {"interface(IUnknown) ['{00000000-0000-0000-C000-000000000046}'] procedure P(a: array Byte); end",
         Error(ecOfExpected)},
        {"interface(IUnknown) ['not a guid'] end", Error(ecCustomError, InvalidGUIDMessage("not a guid").str())},
    };
    for (const Row& row : rows) {
        // Each row is placed as the only type declaration of an otherwise empty program. The check
        // covers only the first compiler error, with its parameter as the code reports it.
        std::string script = std::string("type T = ") + row.type + ";\nbegin end.";
        EXPECT_FALSE(compiler.Compile(script.c_str())) << row.type;
        EXPECT_EQ(FirstError(), row.error) << row.type;
    }
}

TEST_F(RegistrationTest, ScriptTypesCarryTheirNamesPosition) {
    bool checked = false;
    // The registries still exist when OnBeforeCleanup runs, so the script's types are inspected
    // there.
    compiler.OnBeforeCleanup = [&](TPSPascalCompiler& c) {
        TPSType* rec = c.FindType("TRec");
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->OriginalName, "TRec");
        // Rows and columns start at 1 and DeclarePos at 0. TRec is on row 2 after two spaces, so
        // column 3, and at offset 5 ("type\n") + 2 = 7.
        EXPECT_EQ(rec->DeclareRow, 2u);
        EXPECT_EQ(rec->DeclareCol, 3u);
        EXPECT_EQ(rec->DeclarePos, 7u);
        TPSType* field = static_cast<TPSRecordType*>(rec)->Fields[0].aType;
        EXPECT_EQ(field->DeclareRow, 2u);  // an anonymous type stands where it starts
        // The inline enum "(x, y)" starts at column 20 of "  TRec = record a: (x, y)", and Dark
        // likewise begins at column 20 of "  TShade = (Light, Dark);".
        EXPECT_EQ(field->DeclareCol, 20u);
        TPSType* shade = c.FindType("TShade");
        ASSERT_NE(shade, nullptr);
        EXPECT_EQ(shade->DeclareRow, 3u);
        // TMyInt = Integer makes TMyInt the same type as LongInt.
        EXPECT_EQ(c.FindType("TMyInt"), c.FindType("LongInt"));
        for (std::size_t i = 0; i < c.GetConstCount(); ++i) {
            if (c.GetConst(i)->Name == "DARK") {
                EXPECT_EQ(c.GetConst(i)->DeclRow, 3u);
                EXPECT_EQ(c.GetConst(i)->DeclCol, 20u);
            }
        }
        checked = true;
    };
    EXPECT_TRUE(compiler.Compile("type\n  TRec = record a: (x, y); end;\n  TShade = (Light, Dark);\n  TMyInt = Integer;\n"
                                 "begin end."))
        << FirstError();
    EXPECT_TRUE(checked);
}

}  // namespace
