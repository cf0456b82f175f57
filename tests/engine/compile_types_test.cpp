// The compile-time type model on its own: type classes by base code, image codes, set sizes,
// parameter-list sameness, fresh values, the assignment rules and the constant setters.
#include "engine/compiler/compile_types.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/common/engine_errors.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/host_classes.h"
#include "engine/compiler/host_interfaces.h"

namespace {

using namespace ps;

// Each base code below must come back from NewTypeForBaseCode as the listed class. Every fresh
// type must also start out unnamed, without a declaration position or final type number, and not
// marked used. Several codes share the plain TPSType class, and both variant codes share
// TPSVariantType.
TEST(CompileTypeModel, NewTypeForBaseCodeChoosesTheClassOfTheKind) {
    struct Row {
        std::uint8_t code;
        std::type_index expected;
    };
    const std::vector<Row> rows = {
        {tcU8, typeid(TPSType)},
        {tcAnsiString, typeid(TPSType)},
        {tcPointer, typeid(TPSType)},
        {tcTypeRef, typeid(TPSType)},
        {tcVariant, typeid(TPSVariantType)},
        {tcNotificationVariant, typeid(TPSVariantType)},
        {tcRecord, typeid(TPSRecordType)},
        {tcArray, typeid(TPSArrayType)},
        {tcStaticArray, typeid(TPSStaticArrayType)},
        {tcSet, typeid(TPSSetType)},
        {tcEnum, typeid(TPSEnumType)},
        {tcProcPtr, typeid(TPSProceduralType)},
        {tcClass, typeid(TPSClassType)},
        {tcInterface, typeid(TPSInterfaceType)},
        {tcExtClass, typeid(TPSUndefinedClassType)},
        {tcTypeLink, typeid(TPSTypeLink)},
    };
    for (const Row& row : rows) {
        std::unique_ptr<TPSType> type = NewTypeForBaseCode(row.code);
        // Binding to a reference lets typeid report the dynamic class of the made object, not the
        // static TPSType of the pointer, so the derived classes in the table can be told apart.
        const TPSType& made = *type;
        EXPECT_EQ(std::type_index(typeid(made)), row.expected) << "code " << int(row.code);
        EXPECT_EQ(type->BaseType, row.code);
        EXPECT_TRUE(type->Name.empty());
        EXPECT_EQ(type->DeclarePos, kNoPosition);
        EXPECT_EQ(type->FinalTypeNo, kNoTypeNo);
        EXPECT_FALSE(type->Used);
    }
}

TEST(CompileTypeModel, SetNameKeepsTheSpellingAndHashesTheUpperCaseName) {
    TPSType type(tcU8);
    // SetName keeps the given spelling in OriginalName, stores an upper-cased copy in Name and
    // hashes that copy. So lookups by NameHash compare upper-case names.
    type.SetName("tMyByte_\xE4");
    EXPECT_EQ(type.OriginalName, "tMyByte_\xE4");
    EXPECT_EQ(type.Name, "TMYBYTE_\xE4");  // only a..z change
    EXPECT_EQ(type.NameHash, NameHash("TMYBYTE_\xE4"));
}

TEST(CompileTypeModel, ImageBaseCodeMapsCompilerOnlyCodes) {
    // Only HighValue is set, so the chosen image code depends on the element count alone, which is
    // HighValue plus one.
    auto enumOf = [](std::uint32_t high) {
        TPSEnumType e;
        e.HighValue = high;
        return ImageBaseCode(e);
    };
    EXPECT_EQ(enumOf(1), tcU8);
    // A HighValue of 255 gives 256 elements, the most one byte can hold. The next value, 256,
    // gives 257 elements and moves up to tcU16, and likewise 65536 moves up to tcU32.
    EXPECT_EQ(enumOf(255), tcU8);  // 256 elements
    EXPECT_EQ(enumOf(256), tcU16);
    EXPECT_EQ(enumOf(65535), tcU16);
    EXPECT_EQ(enumOf(65536), tcU32);
    // Type references and notification variants have no image code of their own and are stored as
    // 32-bit values. The ordinary variant and UnicodeString codes pass through unchanged.
    EXPECT_EQ(ImageBaseCode(TPSType(tcTypeRef)), tcU32);
    EXPECT_EQ(ImageBaseCode(TPSVariantType(tcNotificationVariant)), tcU32);
    EXPECT_EQ(ImageBaseCode(TPSVariantType(tcVariant)), tcVariant);
    EXPECT_EQ(ImageBaseCode(TPSType(tcUnicodeString)), tcUnicodeString);

    // The link points at an enumeration with 301 elements. ImageBaseCode therefore follows the
    // link and answers for the target, tcU16, rather than for the link itself.
    TPSEnumType wide;
    wide.HighValue = 300;
    TPSTypeLink link;
    link.LinkTypeNo = &wide;
    EXPECT_EQ(ImageBaseCode(link), tcU16);
    // ResolveTypeLink returns a link's target, returns a non-link type as is, and passes null
    // through.
    EXPECT_EQ(ResolveTypeLink(&link), &wide);
    EXPECT_EQ(ResolveTypeLink(&wide), &wide);
    EXPECT_EQ(ResolveTypeLink(nullptr), nullptr);
}

// The bit count of a set is the element count of its element type, and the byte count rounds it up
// to whole bytes. For example, an enumeration with HighValue 9 has 10 bits, which need 2 bytes.
// Byte and Char give 256 bits in 32 bytes, and a 32-bit integer element gives 0 for both.
TEST(CompileTypeModel, SetSizesFollowTheElementType) {
    TPSType byteType(tcU8), charType(tcChar), intType(tcS32);
    TPSEnumType tenElements;
    tenElements.HighValue = 9;
    TPSEnumType sixteen;
    sixteen.HighValue = 15;
    struct Row {
        TPSType* element;
        std::uint32_t bits;
        std::uint32_t bytes;
    };
    for (const Row& row : std::vector<Row>{{&byteType, 256, 32},
                                           {&charType, 256, 32},
                                           {&tenElements, 10, 2},
                                           {&sixteen, 16, 2},
                                           {&intType, 0, 0}}) {
        TPSSetType set;
        set.SetType = row.element;
        EXPECT_EQ(set.BitSize(), row.bits);
        EXPECT_EQ(set.ByteSize(), row.bytes);
    }
}

// Same compares the result and parameter types by object identity, not by base code. It also
// requires equal parameter counts and equal modes.
TEST(CompileTypeModel, ParameterListsAreTheSameOnlyForTheSameTypeObjectsAndModes) {
    TPSType int1(tcS32), int2(tcS32);
    // The builder fills only Mode and aType for each parameter, which are the fields whose
    // differences the cases below probe.
    auto decl = [](TPSType* result, std::vector<std::pair<TPSParameterMode, TPSType*>> params) {
        TPSParametersDecl d;
        d.Result = result;
        for (auto& [mode, type] : params) {
            TPSParameterDecl& p = d.Params.emplace_back();
            p.Mode = mode;
            p.aType = type;
        }
        return d;
    };
    TPSParametersDecl base = decl(&int1, {{pmIn, &int1}, {pmInOut, &int2}});
    EXPECT_TRUE(base.Same(decl(&int1, {{pmIn, &int1}, {pmInOut, &int2}})));
    EXPECT_FALSE(base.Same(decl(&int2, {{pmIn, &int1}, {pmInOut, &int2}})));  // other result object
    EXPECT_FALSE(base.Same(decl(nullptr, {{pmIn, &int1}, {pmInOut, &int2}})));
    EXPECT_FALSE(base.Same(decl(&int1, {{pmIn, &int1}})));
    EXPECT_FALSE(base.Same(decl(&int1, {{pmIn, &int1}, {pmOut, &int2}})));
    // int1 and int2 both have code tcS32, yet swapping one for the other still makes the lists
    // differ.
    EXPECT_FALSE(base.Same(decl(&int1, {{pmIn, &int2}, {pmInOut, &int2}})));  // same code, other object
}

// The declaration string holds one byte for whether there is a result, then one byte per parameter
// for whether it is passed by reference. Here that is 1 for the result, then InOut 1, In 0, Out 1,
// In 0. With no result and no parameters, only the single 0 byte remains.
TEST(CompileTypeModel, ImportDeclHasAResultByteAndOneByteByReferencePerParameter) {
    TPSType t(tcS32);
    TPSParametersDecl d;
    d.Result = &t;
    // Parameter types are left unset, because the expected bytes depend only on the result and the
    // modes.
    for (TPSParameterMode mode : {pmInOut, pmIn, pmOut, pmIn}) d.Params.emplace_back().Mode = mode;
    EXPECT_EQ(MakeImportDecl(d).str(), std::string("\x01\x01\x00\x01\x00", 5));
    d.Result = nullptr;
    d.Params.clear();
    EXPECT_EQ(MakeImportDecl(d).str(), std::string("\x00", 1));
}

// InitializeVariant must clear every earlier field value, not just the one that matches the type.
TEST(CompileTypeModel, FreshValuesAreZeroAndSetsGetTheirByteSize) {
    TPSEnumType e;
    e.HighValue = 20;
    TPSSetType set;
    set.SetType = &e;
    // The value is filled with junk first, so the checks below show that InitializeVariant clears
    // each field rather than relying on a fresh object.
    TKrRVariant value;
    value.ts64 = -1;
    value.tstring = "junk";
    value.tunistring = u"junk";
    // The element enumeration has HighValue 20, giving 21 elements. That rounds up to 3 bytes, so
    // tstring becomes three zero bytes.
    InitializeVariant(value, &set);
    EXPECT_EQ(value.FType, &set);
    EXPECT_EQ(value.tstring.str(), std::string(3, '\0'));
    EXPECT_TRUE(value.tunistring.empty());
    EXPECT_EQ(value.ts64, 0);

    TPSType longInt(tcS32);
    TPSTypeLink alias;
    alias.LinkTypeNo = &longInt;
    value.ts64 = -1;
    // Passing a link stores the resolved target in FType, not the link. A non-set type leaves
    // tstring empty.
    InitializeVariant(value, &alias);
    EXPECT_EQ(value.FType, &longInt);
    EXPECT_TRUE(value.tstring.empty());
    EXPECT_EQ(value.ts64, 0);
}

// ---- assignment rules ----

class TypeRulesTest : public ::testing::Test {
protected:
    // Each named type is a distinct object. RecA/RecB, EnumA/EnumB, ProcA/ProcB and ExtA/ExtB
    // share a base code, so the table can tell rules that match by object from rules that match by
    // code.
    TypeRulesTest() {
        for (auto [name, code] : std::vector<std::pair<const char*, std::uint8_t>>{
                 {"Byte", tcU8},           {"Word", tcU16},          {"LongWord", tcU32},
                 {"LongInt", tcS32},       {"Int64", tcS64},         {"Single", tcSingle},
                 {"Double", tcDouble},     {"Currency", tcCurrency}, {"AnsiString", tcAnsiString},
                 {"PChar", tcPChar},       {"Char", tcChar},         {"WideChar", tcWideChar},
                 {"WideString", tcWideString}, {"UnicodeString", tcUnicodeString}, {"Pointer", tcPointer},
                 {"Variant", tcVariant},   {"NotifyVariant", tcNotificationVariant},
                 {"RecA", tcRecord},       {"RecB", tcRecord},       {"EnumA", tcEnum},
                 {"EnumB", tcEnum},        {"ProcA", tcProcPtr},     {"ProcB", tcProcPtr},
                 {"ExtA", tcExtClass},     {"ExtB", tcExtClass}}) {
            Add(name, NewTypeForBaseCode(code));
        }
        auto set = [this](const char* name, const char* element) {
            auto s = std::make_unique<TPSSetType>();
            // types.at throws if the element name was not added earlier, so sets and arrays must
            // come after the types they use.
            s->SetType = types.at(element);
            Add(name, std::move(s));
        };
        set("SetOfByte", "Byte");
        set("SetOfEnum", "EnumA");
        auto array = [this](const char* name, const char* element, bool isStatic) {
            std::unique_ptr<TPSArrayType> a;
            // The static array is created as the derived class but held through the TPSArrayType
            // pointer, so ArrayTypeNo is set the same way for both kinds.
            if (isStatic) {
                a = std::make_unique<TPSStaticArrayType>();
            } else {
                a = std::make_unique<TPSArrayType>();
            }
            a->ArrayTypeNo = types.at(element);
            Add(name, std::move(a));
        };
        array("LongIntArray", "LongInt", false);
        array("ByteStaticArray", "Byte", true);
        array("StringArray", "AnsiString", false);
        // Integer is an alias of LongInt. It is used to check that links count as their targets in
        // both directions of assignment.
        auto link = std::make_unique<TPSTypeLink>();
        link->LinkTypeNo = types.at("LongInt");
        Add("Integer", std::move(link));

        // Parents must be added before their children, because the child looks its parent up with
        // at. TBase and TOther have no parent, which makes them unrelated.
        AddClass("TBase", nullptr);
        AddClass("TDerived", classes.at("TBase").get());
        AddClass("TOther", nullptr);
        AddInterface("IBase", nullptr);
        AddInterface("IDerived", interfaces.at("IBase").get());
    }

    void Add(const std::string& name, std::unique_ptr<TPSType> type) {
        // The map keeps a raw pointer for lookup by name, while owned keeps the object alive for
        // the whole test.
        types[name] = type.get();
        owned.push_back(std::move(type));
    }
    void AddClass(const std::string& name, TPSCompileTimeClass* parent) {
        auto type = std::make_unique<TPSClassType>();
        // The compile-time class and its TPSClassType point at each other. The class is made with
        // the upper-cased name and a pointer to the type, and the type then gets Cl.
        classes[name] = std::make_unique<TPSCompileTimeClass>(compiler, UpperName(name), parent, type.get());
        type->Cl = classes[name].get();
        Add(name, std::move(type));
    }
    void AddInterface(const std::string& name, TPSInterface* parent) {
        auto type = std::make_unique<TPSInterfaceType>();
        // Each interface gets an all-zero GUID. Its identity in these tests comes from the object
        // and its parent, not from the GUID.
        interfaces[name] = std::make_unique<TPSInterface>(compiler, parent, TGUID{}, AnsiString(name), type.get());
        type->Intf = interfaces[name].get();
        Add(name, std::move(type));
    }

    // compiler is declared first, so it is built before the constructor body passes it to classes
    // and interfaces. It is also destroyed after them.
    TPSPascalCompiler compiler;
    std::vector<std::unique_ptr<TPSType>> owned;
    std::map<std::string, TPSType*> types;
    std::map<std::string, std::unique_ptr<TPSCompileTimeClass>> classes;
    std::map<std::string, std::unique_ptr<TPSInterface>> interfaces;
};

TEST_F(TypeRulesTest, AssignabilityTable) {
    struct Row {
        const char* dest;
        const char* source;
        bool expected;
        // When true, the third argument of TypesAssignable lets enumerations mix with integers, as
        // the rows marked for a constant context show.
        bool enumIntegerMix = false;
    };
    const std::vector<Row> rows = {
        // procedural types only from the same type object; anything to or from a pointer
        {"ProcA", "ProcA", true},
        {"ProcA", "ProcB", false},
        {"Pointer", "RecA", true},
        {"RecA", "Pointer", true},
        // variants both ways
        {"Variant", "RecA", true},
        {"SetOfByte", "NotifyVariant", true},
        // numbers
        {"Byte", "Int64", true},
        {"Int64", "LongWord", true},
        {"Double", "LongInt", true},
        {"Currency", "Single", true},
        {"Single", "Currency", true},
        {"LongInt", "Double", false},
        {"Int64", "Currency", false},
        {"LongInt", "AnsiString", false},
        // 8-bit text from 8-bit text and Char
        {"PChar", "Char", true},
        {"AnsiString", "PChar", true},
        {"PChar", "AnsiString", true},
        // arrays by their element types
        {"LongIntArray", "ByteStaticArray", true},
        {"ByteStaticArray", "LongIntArray", true},
        {"StringArray", "LongIntArray", false},
        {"LongIntArray", "LongInt", false},
        // characters and sets
        {"Char", "Char", true},
        {"SetOfByte", "SetOfEnum", true},
        {"Char", "WideChar", true},
        {"WideChar", "Char", true},
        {"WideChar", "WideChar", true},
        {"Char", "AnsiString", false},
        {"WideChar", "AnsiString", false},
        {"SetOfByte", "Byte", false},
        // 16-bit text
        {"WideString", "Char", true},
        {"UnicodeString", "PChar", true},
        {"WideString", "WideString", true},
        {"UnicodeString", "WideChar", true},
        {"AnsiString", "WideString", true},
        {"Char", "WideString", false},
        {"WideString", "LongInt", false},
        // a UnicodeString source is left to the executor
        {"LongInt", "UnicodeString", true},
        {"RecA", "UnicodeString", true},
        {"AnsiString", "WideChar", true},
        // records only from themselves
        {"RecA", "RecA", true},
        {"RecA", "RecB", false},
        // enumerations, and with integers only where allowed
        {"EnumA", "EnumB", true},
        {"LongInt", "EnumA", false},
        {"LongInt", "EnumA", true, true},
        {"EnumA", "Byte", false},
        {"EnumA", "Int64", true, true},
        {"EnumA", "Double", false, true},
        // classes
        {"TBase", "TDerived", true},
        {"TBase", "TBase", true},
        {"TDerived", "TBase", false},
        {"TBase", "TOther", false},
        {"TBase", "LongWord", true},
        {"TBase", "LongInt", true},
        {"TBase", "Integer", true},
        {"TBase", "Byte", false},
        {"LongInt", "TOther", true},
        {"LongWord", "TOther", true},
        {"Int64", "TOther", false},
        // interfaces accept their descendants and any class
        {"IBase", "IDerived", true},
        {"IBase", "IBase", true},
        {"IDerived", "IBase", false},
        {"IBase", "TOther", true},
        {"IBase", "LongInt", false},
        // hook classes have no hook object here
        {"ExtA", "ExtB", false},
        // aliases count as their targets
        {"Integer", "Byte", true},
        {"Double", "Integer", true},
        {"Integer", "Double", false},
    };
    // Each row is looked up by name and checked, and a failure prints the assignment it tested.
    for (const Row& row : rows) {
        EXPECT_EQ(compiler.TypesAssignable(types.at(row.dest), types.at(row.source), row.enumIntegerMix),
                  row.expected)
            << row.dest << " := " << row.source << (row.enumIntegerMix ? " (constant context)" : "");
    }
    // A missing type on either side is never assignable.
    EXPECT_FALSE(compiler.TypesAssignable(types.at("LongInt"), nullptr));
    EXPECT_FALSE(compiler.TypesAssignable(nullptr, types.at("LongInt")));
}

// ---- constant setters ----

class ConstantSettersTest : public TypeRulesTest {
protected:
    // A fresh constant of the named type.
    TPSConstant& Constant(const char* typeName) {
        auto constant = std::make_unique<TPSConstant>();
        constant->Value = std::make_unique<TKrRVariant>();
        InitializeVariant(*constant->Value, types.at(typeName));
        // The constants are held through unique_ptr, so the reference returned below stays valid
        // when the vector grows and moves its pointers.
        constants.push_back(std::move(constant));
        return *constants.back();
    }

    std::vector<std::unique_ptr<TPSConstant>> constants;
};

// Runs `action` and returns the message of the ZORCompilerException it raises ("" if none).
std::string RaisedMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const ZORCompilerException& e) {
        return e.what();
    }
    return "";
}

TEST_F(ConstantSettersTest, IntegerSettersNarrowConvertAndScale) {
    struct Row {
        const char* type;
        std::function<void(TPSConstant&)> set;
        std::function<bool(const TKrRVariant&)> check;
        const char* what;
    };
    // Each row sets one integer or float value through one setter and checks the field that
    // matches the constant's type. Narrowing keeps the low bits, and Currency is stored scaled by
    // 10000. So SetInt(7) stores 70000, and 1.23456 becomes 12345.6, which rounds to 12346.
    const std::vector<Row> rows = {
        {"Byte", [](auto& c) { c.SetInt(-1); }, [](auto& v) { return v.tu8 == 0xFF; }, "low byte"},
        {"Word", [](auto& c) { c.SetInt(0x12345); }, [](auto& v) { return v.tu16 == 0x2345; }, "low 16 bits"},
        {"LongInt", [](auto& c) { c.SetInt(-5); }, [](auto& v) { return v.ts32 == -5; }, "32 bits"},
        {"EnumA", [](auto& c) { c.SetUInt(2); }, [](auto& v) { return v.tu32 == 2; }, "enumeration"},
        {"Int64", [](auto& c) { c.SetInt(-2); }, [](auto& v) { return v.ts64 == -2; }, "sign widened"},
        {"Int64", [](auto& c) { c.SetUInt(0xFFFFFFFFu); }, [](auto& v) { return v.ts64 == 0xFFFFFFFFll; },
         "zero widened"},
        {"Double", [](auto& c) { c.SetInt(-3); }, [](auto& v) { return v.tdouble == -3.0; }, "to double"},
        {"Single", [](auto& c) { c.SetUInt(4000000000u); }, [](auto& v) { return v.tsingle == 4e9f; },
         "unsigned to single"},
        {"Currency", [](auto& c) { c.SetInt(7); }, [](auto& v) { return v.tcurrency == 70000; }, "scaled"},
        {"LongWord", [](auto& c) { c.SetInt64(0x100000001ll); }, [](auto& v) { return v.tu32 == 1; },
         "Int64 cut to 32 bits"},
        {"Int64", [](auto& c) { c.SetInt64(-0x100000000ll); }, [](auto& v) { return v.ts64 == -0x100000000ll; },
         "Int64 kept"},
        {"Currency", [](auto& c) { c.SetExtended(1.23456L); }, [](auto& v) { return v.tcurrency == 12346; },
         "rounded to 4 decimals"},
        {"Double", [](auto& c) { c.SetExtended(0.5L); }, [](auto& v) { return v.tdouble == 0.5; }, "extended"},
    };
    for (const Row& row : rows) {
        // A fresh constant per row keeps one row's stored value from leaking into the next check.
        TPSConstant& c = Constant(row.type);
        row.set(c);
        EXPECT_TRUE(row.check(*c.Value)) << row.type << ": " << row.what;
    }
}

// Each text setter converts its argument into whichever field the constant's own type uses, so one
// constant accepts several setters in turn.
TEST_F(ConstantSettersTest, TextSettersStoreByTheConstantsType) {
    {
        TPSConstant& c = Constant("AnsiString");
        c.SetString("abc");
        EXPECT_EQ(c.Value->tstring, "abc");
        c.SetChar('x');
        EXPECT_EQ(c.Value->tstring, "x");
        c.SetWideChar(u'A');
        EXPECT_EQ(c.Value->tstring, "A");
        c.SetWideString(u"wide");
        EXPECT_EQ(c.Value->tstring, "wide");
        c.SetUnicodeString(u"uni");
        EXPECT_EQ(c.Value->tstring, "uni");
    }
    {
        TPSConstant& c = Constant("Char");
        // A Char constant keeps only the first character of a string, and an empty string stores
        // the zero character.
        c.SetString("qrs");
        EXPECT_EQ(c.Value->tchar, 'q');
        c.SetString("");
        EXPECT_EQ(c.Value->tchar, '\0');
        c.SetChar('z');
        EXPECT_EQ(c.Value->tchar, 'z');
    }
    for (const char* type : {"WideString", "UnicodeString"}) {
        TPSConstant& c = Constant(type);
        // The lambda picks the field that matches the current type name, so one loop body serves
        // both 16-bit string types.
        auto stored = [&] { return std::string(type) == "WideString" ? c.Value->twidestring : c.Value->tunistring; };
        c.SetString("ab");
        EXPECT_EQ(stored(), u"ab") << type;
        c.SetChar('c');
        EXPECT_EQ(stored(), u"c") << type;
        c.SetWideChar(u'\u0416');
        EXPECT_EQ(stored(), u"\u0416") << type;
        c.SetWideString(u"\u0416x");
        EXPECT_EQ(stored(), u"\u0416x") << type;
        c.SetUnicodeString(u"y\u0416");
        EXPECT_EQ(stored(), u"y\u0416") << type;
    }
    {
        TPSConstant& c = Constant("WideChar");
        c.SetString("B");
        EXPECT_EQ(c.Value->twidechar, u'B');
        c.SetWideChar(u'\u0416');
        EXPECT_EQ(c.Value->twidechar, u'\u0416');
    }
}

TEST_F(ConstantSettersTest, SetSetResizesToTheSetsByteSize) {
    // One element means one bit, which fits in one byte. SetSet then cuts the two given bytes down
    // to that size, leaving only 0x05.
    TPSConstant& c = Constant("SetOfEnum");  // EnumA has HighValue 0: one byte
    c.SetSet(AnsiString(std::string_view("\x05\x07", 2)));
    EXPECT_EQ(c.Value->tstring.str(), std::string("\x05", 1));
    TPSConstant& chars = Constant("SetOfByte");
    // SetOfByte needs 256 bits, which is 32 bytes. The one given byte is kept, and the remaining
    // 31 bytes are filled with zeros.
    chars.SetSet(AnsiString(std::string_view("\x81", 1)));
    ASSERT_EQ(chars.Value->tstring.size(), 32u);
    EXPECT_EQ(static_cast<unsigned char>(chars.Value->tstring[0]), 0x81);
    EXPECT_EQ(chars.Value->tstring[31], '\0');
}

TEST_F(ConstantSettersTest, SettersRefuseOtherTypesAndMissingValues) {
    const char* mismatch = "Constant Value Type Mismatch";
    struct Row {
        const char* type;
        std::function<void(TPSConstant&)> set;
    };
    // Each setter is refused for a type it does not convert to, with the same type-mismatch
    // message. Note that PChar refuses both SetInt64 and SetString.
    const std::vector<Row> refused = {
        {"AnsiString", [](auto& c) { c.SetInt(1); }},
        {"Variant", [](auto& c) { c.SetUInt(1); }},
        {"PChar", [](auto& c) { c.SetInt64(1); }},
        {"LongInt", [](auto& c) { c.SetExtended(1); }},
        {"Int64", [](auto& c) { c.SetExtended(1); }},
        {"Byte", [](auto& c) { c.SetString("a"); }},
        {"PChar", [](auto& c) { c.SetString("a"); }},
        {"WideChar", [](auto& c) { c.SetChar('a'); }},
        {"Char", [](auto& c) { c.SetWideChar(u'a'); }},
        {"WideChar", [](auto& c) { c.SetWideString(u"a"); }},
        {"Char", [](auto& c) { c.SetUnicodeString(u"a"); }},
        {"Byte", [](auto& c) { c.SetSet("a"); }},
    };
    for (const Row& row : refused) {
        TPSConstant& c = Constant(row.type);
        EXPECT_EQ(RaisedMessage([&] { row.set(c); }), mismatch) << row.type;
    }

    // A default TPSConstant has no Value, so every setter must fail with the not-assigned message
    // before it looks at any type.
    TPSConstant empty;
    const std::vector<std::function<void()>> setters = {
        [&] { empty.SetInt(1); },          [&] { empty.SetUInt(1); },         [&] { empty.SetInt64(1); },
        [&] { empty.SetExtended(1); },     [&] { empty.SetString("a"); },     [&] { empty.SetChar('a'); },
        [&] { empty.SetWideChar(u'a'); },  [&] { empty.SetWideString(u"a"); }, [&] { empty.SetUnicodeString(u"a"); },
        [&] { empty.SetSet("a"); },
    };
    for (const auto& set : setters) EXPECT_EQ(RaisedMessage(set), "Constant Value is not assigned");
}

}  // namespace
