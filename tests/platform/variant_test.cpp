/*
 * Pins down Variant, a 16-byte value made of a type code and an eight-byte payload, against tables
 * of expected results: its layout, how it holds strings, interfaces and arrays, its conversions,
 * arithmetic, unary operators, comparisons and arrays. The fixture fixes separators and date and
 * time formats in FormatSettings before each test and restores the saved copy afterwards, because
 * every conversion between text and numbers or dates reads them. The helpers describe and
 * conversionCells reduce a result to "<type code>:<text>" or an exception to "!<class tag>:
 * <message>", so each table row is a plain string comparison.
 */
#include "platform/variant.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/float_format.h"
#include "platform/variant_array.h"

namespace rtl {
namespace {

// Every test runs with the same regional settings; the tables below were produced by the
// platform with these settings.
class VariantTest : public ::testing::Test {
protected:
    // The whole FormatSettings is saved first, since tests below change further fields mid-test
    // and TearDown must undo those changes too.
    void SetUp() override {
        saved_ = FormatSettings;
        FormatSettings.DecimalSeparator = u'.';
        FormatSettings.ThousandSeparator = u',';
        FormatSettings.DateSeparator = u'-';
        FormatSettings.TimeSeparator = u':';
        // With this short date format a date prints as day, month and two-digit year without
        // padding, as in "15-3-24" in the tables.
        FormatSettings.ShortDateFormat = u"d-m-yy";
        FormatSettings.LongTimeFormat = u"hh:nn:ss";
    }
    // Copies the saved settings back, undoing both SetUp's changes and any made inside the test.
    void TearDown() override { FormatSettings = saved_; }

private:
    TFormatSettings saved_;
};

std::string utf8(const UnicodeString& s) { return Utf16ToUtf8(s.view()); }

// "<type code>:<text>", or the error class and message.
std::string className(const std::exception& e) {
    // The first matching check wins, so a class that matches several of these dynamic_casts is
    // reported under the earliest tag.
    if (dynamic_cast<const EVariantTypeCastError*>(&e)) return "TypeCast";
    if (dynamic_cast<const EVariantInvalidOpError*>(&e)) return "InvalidOp";
    if (dynamic_cast<const EVariantBadIndexError*>(&e)) return "BadIndex";
    if (dynamic_cast<const EVariantInvalidArgError*>(&e)) return "InvalidArg";
    if (dynamic_cast<const EVariantArrayCreateError*>(&e)) return "ArrayCreate";
    if (dynamic_cast<const EVariantError*>(&e)) return "VariantError";
    if (dynamic_cast<const EZeroDivide*>(&e)) return "EZeroDivide";
    if (dynamic_cast<const EDivByZero*>(&e)) return "EDivByZero";
    if (dynamic_cast<const EInvalidOp*>(&e)) return "EInvalidOp";
    if (dynamic_cast<const EOverflow*>(&e)) return "EOverflow";
    // Any other exception still reaches the caller's message text, only with this generic tag.
    return "other";
}

// Builds "<decimal type code>:<VarToStr text>" for a result, so integer 5 becomes "3:5". An
// exception of any std::exception kind becomes "!" plus its class tag, ": " and what(), letting
// success and failure be compared as one string.
std::string describe(const std::function<Variant()>& compute) {
    try {
        Variant v = compute();
        // VarToStr is also applied to the result, so a result that has no text form shows up as a
        // failure here.
        return std::to_string(v.VarType()) + ":" + VarToStr(v).str();
    } catch (const std::exception& e) {
        return "!" + className(e) + ": " + e.what();
    }
}

// ---- Layout and life cycle ----

TEST_F(VariantTest, LayoutIsTheTypeCodeThenAnEightBytePayload) {
    // These asserts fix the binary layout at compile time: 16 bytes in all, the type code at
    // offset 0 and the payload at offset 8.
    static_assert(sizeof(Variant) == 16);
    static_assert(offsetof(Variant, VType) == 0);
    static_assert(offsetof(Variant, VInt64) == 8);
    Variant v(0x1122334455667788LL);
    unsigned char bytes[16];
    std::memcpy(bytes, &v, sizeof bytes);
    // The byte after the type code is zero: the code fits in its low byte for an Int64.
    EXPECT_EQ(bytes[0], varInt64);
    EXPECT_EQ(bytes[1], 0);
    // The 64-bit payload is laid out least significant byte first, so 0x88 sits at offset 8 and
    // 0x11 at offset 15.
    EXPECT_EQ(bytes[8], 0x88);  // little-endian payload at offset 8
    EXPECT_EQ(bytes[15], 0x11);
}

TEST_F(VariantTest, ZeroFilledStorageIsAnEmptyVariant) {
    // Zero bytes mean type code 0, the Empty code, so storage cleared with memset counts as a
    // valid Variant without any constructor having run.
    alignas(Variant) unsigned char cell[sizeof(Variant)];
    std::memset(cell, 0, sizeof cell);
    // std::launder is needed to use a pointer to bytes that never held a constructed Variant as
    // one.
    auto* v = std::launder(reinterpret_cast<Variant*>(cell));
    EXPECT_TRUE(v->IsEmpty());
    EXPECT_EQ(v->AsInteger(), 0);
    EXPECT_EQ(VarToStr(*v), "");
    // A zero-filled cell can be assigned to and released in place.
    *v = Variant("text");
    EXPECT_EQ(v->VarType(), varString);
    // The explicit destructor call releases the string, because the storage is a plain byte array
    // with no destructor of its own.
    v->~Variant();
}

// The free functions Unassigned() and Null() and the static members give the same values.
TEST_F(VariantTest, BasicQueries) {
    EXPECT_TRUE(Variant().IsEmpty());
    EXPECT_TRUE(Unassigned().IsEmpty());
    EXPECT_TRUE(Null().IsNull());
    EXPECT_TRUE(VarIsNull(Variant::Null()));
    EXPECT_TRUE(VarIsEmpty(Variant::Unassigned()));
    // Null and Empty are distinct states: Null does not count as empty.
    EXPECT_FALSE(VarIsEmpty(Variant::Null()));
    EXPECT_EQ(VarType(Variant(1.5)), varDouble);
    Variant v(7);
    v.Clear();
    EXPECT_TRUE(v.IsEmpty());
}

TEST_F(VariantTest, ConstructionPicksThePlatformsTypeCodes) {
    struct Case {
        Variant value;
        TVarType expected;
    };
    // Each C++ type maps to one type code: long and long long both give Int64, long double is
    // narrowed to Double, a char becomes an 8-bit string, and a char16_t becomes an OLE string
    // while a u"" literal becomes a UnicodeString.
    const Case cases[] = {
        {Variant(true), varBoolean},
        {Variant(static_cast<signed char>(1)), varShortInt},
        {Variant(static_cast<unsigned char>(1)), varByte},
        {Variant(static_cast<short>(1)), varSmallInt},
        {Variant(static_cast<unsigned short>(1)), varWord},
        {Variant(1), varInteger},
        {Variant(1u), varLongWord},
        {Variant(1L), varInt64},
        {Variant(1LL), varInt64},
        {Variant(1.0f), varSingle},
        {Variant(1.0), varDouble},
        {Variant(1.0L), varDouble},
        {Variant(Currency::FromInt64(1)), varCurrency},
        {Variant::FromDate(1.0), varDate},
        {Variant(AnsiString("a")), varString},
        {Variant("a"), varString},
        {Variant('a'), varString},
        {Variant(UnicodeString(u"a")), varUString},
        {Variant(u"a"), varUString},
        {Variant(WideString(u"a")), varOleStr},
        {Variant(u'a'), varOleStr},
        {Variant::FromError(5), varError},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.VarType(), c.expected);
    EXPECT_EQ(Variant(true).VBoolean, -1);  // the platform's True is all bits set
    EXPECT_EQ(Variant(false).VBoolean, 0);
    // Currency is stored as a whole number scaled by 10000, so 1.5 is held as 15000.
    EXPECT_EQ(Variant(Currency::FromDouble(1.5)).VCurrency, 15000);
}

// Trace of the count: constructing a raises it to 2 and copying into b to 3; assigning 5 to b
// releases one (2); moving a into c passes the reference over without a change, and leaving the
// block releases the remaining two (1).
TEST_F(VariantTest, StringReferencesAreCountedAndReleased) {
    AnsiString ansi("shared text");
    ASSERT_EQ(ansi.refCount(), 1);
    {
        Variant a(ansi);
        EXPECT_EQ(ansi.refCount(), 2);
        Variant b = a;
        EXPECT_EQ(ansi.refCount(), 3);
        b = Variant(5);
        EXPECT_EQ(ansi.refCount(), 2);
        Variant c(std::move(a));
        EXPECT_TRUE(a.IsEmpty());  // NOLINT(bugprone-use-after-move): a moved-from Variant is empty
        EXPECT_EQ(ansi.refCount(), 2);
        EXPECT_EQ(c.AsAnsiString(), "shared text");
        EXPECT_EQ(c.AsAnsiString().raw(), ansi.raw());  // read back without a copy
    }
    EXPECT_EQ(ansi.refCount(), 1);

    UnicodeString wide(u"unicode");
    {
        Variant a(wide);
        Variant b;
        b = a;
        // One reference for wide itself and one each for a and b.
        EXPECT_EQ(wide.refCount(), 3);
        Variant& same = b;
        b = same;  // self-assignment keeps the value
        EXPECT_EQ(utf8(b.AsUnicodeString()), "unicode");
        EXPECT_EQ(wide.refCount(), 3);
    }
    EXPECT_EQ(wide.refCount(), 1);
}

// OLE strings are not shared through a count: copying duplicates the block, so clearing a leaves
// b's text intact.
TEST_F(VariantTest, OleStringsAreCopiedWithTheVariant) {
    Variant a(WideString(u"ole"));
    Variant b = a;
    EXPECT_NE(a.VOleStr, b.VOleStr);  // each Variant owns its own block
    EXPECT_EQ(b.AsWideString(), u"ole");
    a.Clear();
    EXPECT_EQ(b.AsWideString(), u"ole");
}

// An automation object that counts its references.
class CountedDispatch : public IDispatch {
public:
    // Follows the COM contract: a found interface is stored and AddRef'd before S_OK, and an
    // unknown one leaves the output null with E_NOINTERFACE.
    HRESULT QueryInterface(const TGUID& iid, void** obj) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *obj = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return static_cast<std::uint32_t>(++refs); }
    // Release only counts down and never deletes, because the objects live on the stack; refs lets
    // the tests watch every AddRef and Release.
    std::uint32_t Release() override { return static_cast<std::uint32_t>(--refs); }
    bool HasMember(std::u16string_view name) override { return name == u"Value"; }
    // Answers any call with 42, whatever the name, kind or arguments.
    Variant Invoke(std::u16string_view, InvokeKind, std::span<Variant>, std::span<const std::u16string_view>) override {
        return Variant(42);
    }
    int refs = 0;
};

// Trace: each Variant holding the object adds one reference (a, b, unknown give 3). AsDispatch on
// the IUnknown Variant goes through QueryInterface, whose AddRef must be balanced because the
// count stays 3. Clearing b gives 2, and leaving the scope releases the rest, back to 0.
TEST_F(VariantTest, InterfacesAreAddRefedAndReleased) {
    CountedDispatch object;
    {
        Variant a(static_cast<IDispatch*>(&object));
        EXPECT_EQ(a.VarType(), varDispatch);
        EXPECT_EQ(object.refs, 1);
        Variant b = a;
        EXPECT_EQ(object.refs, 2);
        EXPECT_EQ(b.AsDispatch(), &object);
        Variant unknown(static_cast<IUnknown*>(&object));
        EXPECT_EQ(unknown.VarType(), varUnknown);
        EXPECT_EQ(object.refs, 3);
        EXPECT_EQ(unknown.AsDispatch(), &object);  // asked through QueryInterface, borrowed
        EXPECT_EQ(object.refs, 3);
        b.Clear();
        EXPECT_EQ(object.refs, 2);
    }
    EXPECT_EQ(object.refs, 0);
    // Empty and Null give a null interface rather than raising, and a Variant made from a null
    // IDispatch keeps its Dispatch type code.
    EXPECT_EQ(Variant().AsDispatch(), nullptr);
    EXPECT_EQ(Variant::Null().AsDispatch(), nullptr);
    Variant nil(static_cast<IDispatch*>(nullptr));
    EXPECT_EQ(nil.VarType(), varDispatch);
    EXPECT_EQ(nil.AsDispatch(), nullptr);
}

// A Dispatch Variant has no number or text reading, and operators reject it. The messages name the
// source and target types; an integer read reports Int64 as the target.
TEST_F(VariantTest, InterfacesOnlyConvertToInterfaces) {
    CountedDispatch object;
    Variant v(static_cast<IDispatch*>(&object));
    EXPECT_EQ(describe([&] { return Variant(v.AsInteger()); }),
              "!TypeCast: Could not convert variant of type (Dispatch) into type (Int64)");
    EXPECT_EQ(describe([&] { return Variant(VarToStr(v)); }),
              "!TypeCast: Could not convert variant of type (Dispatch) into type (String)");
    EXPECT_EQ(describe([&] { return Variant(Variant(5).AsDispatch()); }),
              "!TypeCast: Could not convert variant of type (Integer) into type (Dispatch)");
    EXPECT_EQ(describe([&] { return v + Variant(1); }), "!InvalidOp: Invalid variant operation Dispatch + Integer");
    EXPECT_EQ(describe([&] { return Variant(v == v); }), "!InvalidOp: Invalid variant operation Dispatch = Dispatch");
}

// ---- Conversions ----

struct ConversionRow {
    // One row of the conversion table: a label for failure messages, the value, and the cells
    // expected from conversionCells.
    const char* name;
    Variant value;
    std::vector<std::string> expected;  // one cell per column of conversionCells
};

// Reads v through every accessor in a fixed column order and gives one cell per column, so one row
// of strings describes the whole conversion behaviour of a value. Each read has its own try, so a
// failing column is recorded and the later columns still run.
std::vector<std::string> conversionCells(const Variant& v) {
    struct Column {
        const char* okLabel;
        const char* failLabel;
        std::function<std::string()> read;
    };
    // The failure label differs from the success label only for SmallInt ("Small"), which the
    // expected rows must match exactly.
    const Column columns[] = {
        {"Int", "Int", [&] { return std::to_string(v.AsInteger()); }},
        {"I64", "I64", [&] { return std::to_string(v.AsInt64()); }},
        {"Byte", "Byte", [&] { return std::to_string(v.AsByte()); }},
        {"SmallInt", "Small", [&] { return std::to_string(v.AsSmallInt()); }},
        {"Dbl", "Dbl", [&] { return utf8(FloatToStr(v.AsDouble())); }},
        {"Cur", "Cur", [&] { return utf8(CurrToStr(v.AsCurrency())); }},
        {"Bool", "Bool", [&] { return std::string(v.AsBoolean() ? "True" : "False"); }},
        {"Str", "Str", [&] { return v.AsAnsiString().str(); }},
        {"WStr", "WStr", [&] { return Utf16ToUtf8(v.AsWideString().view()); }},
        {"Date", "Date", [&] { return utf8(FloatToStr(v.AsDate())); }},
        {"VarToStr", "VarToStr", [&] { return VarToStr(v).str(); }},
    };
    std::vector<std::string> cells;
    for (const Column& c : columns) {
        try {
            cells.push_back(std::string(c.okLabel) + "=" + c.read());
        } catch (const std::exception& e) {
            // A failure cell joins the column label, "!", the class tag from className and the
            // exception message.
            cells.push_back(std::string(c.failLabel) + "!" + className(e) + ": " + e.what());
        }
    }
    return cells;
}

// Each row was produced by the platform's casts of a Variant of the named type and value.
TEST_F(VariantTest, ConversionTableMatchesThePlatform) {
    // Integer narrowing keeps the low bits: 300 as Byte gives 300 - 256 = 44, and 5000000000 gives
    // 705032704 as Integer (minus 2^32) and -3584 as SmallInt. Floats round halves to even (2.5 to
    // 2, 3.5 to 4), and 1e20 has no integer reading. Text reads hex only as an integer ("$FF"),
    // "12,5" reads as 125 because the comma is the thousand separator, and no text here reads as a
    // date. For the dated row, 45366.57 rounds to 45367, whose Byte is 45367 - 177 * 256 = 55.
    const ConversionRow rows[] = {
        {"Empty", Variant(),
         {"Int=0", "I64=0", "Byte=0", "SmallInt=0", "Dbl=0", "Cur=0", "Bool=False", "Str=", "WStr=", "Date=0", "VarToStr="}},
        {"Null", Variant::Null(),
         {"Int!TypeCast: Could not convert variant of type (Null) into type (Int64)", "I64!TypeCast: Could not convert variant of type (Null) into type (Int64)", "Byte!TypeCast: Could not convert variant of type (Null) into type (Int64)", "Small!TypeCast: Could not convert variant of type (Null) into type (Int64)", "Dbl!TypeCast: Could not convert variant of type (Null) into type (Double)", "Cur!TypeCast: Could not convert variant of type (Null) into type (Currency)", "Bool!TypeCast: Could not convert variant of type (Null) into type (Boolean)", "Str!TypeCast: Could not convert variant of type (Null) into type (String)", "WStr!TypeCast: Could not convert variant of type (Null) into type (OleStr)", "Date!TypeCast: Could not convert variant of type (Null) into type (Date)", "VarToStr="}},
        {"True", Variant(true),
         {"Int=-1", "I64=-1", "Byte=255", "SmallInt=-1", "Dbl=-1", "Cur=-1", "Bool=True", "Str=True", "WStr=True", "Date=-1", "VarToStr=True"}},
        {"False", Variant(false),
         {"Int=0", "I64=0", "Byte=0", "SmallInt=0", "Dbl=0", "Cur=0", "Bool=False", "Str=False", "WStr=False", "Date=0", "VarToStr=False"}},
        {"SmallInt -5", Variant(short(-5)),
         {"Int=-5", "I64=-5", "Byte=251", "SmallInt=-5", "Dbl=-5", "Cur=-5", "Bool=True", "Str=-5", "WStr=-5", "Date=-5", "VarToStr=-5"}},
        {"Integer 300", Variant(300),
         {"Int=300", "I64=300", "Byte=44", "SmallInt=300", "Dbl=300", "Cur=300", "Bool=True", "Str=300", "WStr=300", "Date=300", "VarToStr=300"}},
        {"Integer -1", Variant(-1),
         {"Int=-1", "I64=-1", "Byte=255", "SmallInt=-1", "Dbl=-1", "Cur=-1", "Bool=True", "Str=-1", "WStr=-1", "Date=-1", "VarToStr=-1"}},
        {"Int64 5e9", Variant(5000000000LL),
         {"Int=705032704", "I64=5000000000", "Byte=0", "SmallInt=-3584", "Dbl=5000000000", "Cur=5000000000", "Bool=True", "Str=5000000000", "WStr=5000000000", "Date!VariantError: Invalid variant type cast", "VarToStr=5000000000"}},
        {"Byte 200", Variant(static_cast<unsigned char>(200)),
         {"Int=200", "I64=200", "Byte=200", "SmallInt=200", "Dbl=200", "Cur=200", "Bool=True", "Str=200", "WStr=200", "Date=200", "VarToStr=200"}},
        {"ShortInt -3", Variant(static_cast<signed char>(-3)),
         {"Int=-3", "I64=-3", "Byte=253", "SmallInt=-3", "Dbl=-3", "Cur=-3", "Bool=True", "Str=-3", "WStr=-3", "Date=-3", "VarToStr=-3"}},
        {"Word 65535", Variant(static_cast<unsigned short>(65535)),
         {"Int=65535", "I64=65535", "Byte=255", "SmallInt=-1", "Dbl=65535", "Cur=65535", "Bool=True", "Str=65535", "WStr=65535", "Date=65535", "VarToStr=65535"}},
        {"LongWord 4e9", Variant(4000000000u),
         {"Int=-294967296", "I64=4000000000", "Byte=0", "SmallInt=10240", "Dbl=4000000000", "Cur=4000000000", "Bool=True", "Str=4000000000", "WStr=4000000000", "Date!VariantError: Invalid variant type cast", "VarToStr=4000000000"}},
        {"Single 1.5", Variant(1.5f),
         {"Int=2", "I64=2", "Byte=2", "SmallInt=2", "Dbl=1.5", "Cur=1.5", "Bool=True", "Str=1.5", "WStr=1.5", "Date=1.5", "VarToStr=1.5"}},
        {"Double 2.5", Variant(2.5),
         {"Int=2", "I64=2", "Byte=2", "SmallInt=2", "Dbl=2.5", "Cur=2.5", "Bool=True", "Str=2.5", "WStr=2.5", "Date=2.5", "VarToStr=2.5"}},
        {"Double 3.5", Variant(3.5),
         {"Int=4", "I64=4", "Byte=4", "SmallInt=4", "Dbl=3.5", "Cur=3.5", "Bool=True", "Str=3.5", "WStr=3.5", "Date=3.5", "VarToStr=3.5"}},
        {"Double 2.6", Variant(2.6),
         {"Int=3", "I64=3", "Byte=3", "SmallInt=3", "Dbl=2.6", "Cur=2.6", "Bool=True", "Str=2.6", "WStr=2.6", "Date=2.6", "VarToStr=2.6"}},
        {"Double -2.5", Variant(-2.5),
         {"Int=-2", "I64=-2", "Byte=254", "SmallInt=-2", "Dbl=-2.5", "Cur=-2.5", "Bool=True", "Str=-2.5", "WStr=-2.5", "Date=-2.5", "VarToStr=-2.5"}},
        {"Double 0.1", Variant(0.1),
         {"Int=0", "I64=0", "Byte=0", "SmallInt=0", "Dbl=0.1", "Cur=0.1", "Bool=True", "Str=0.1", "WStr=0.1", "Date=0.1", "VarToStr=0.1"}},
        {"Double 1e20", Variant(1e20),
         {"Int!EInvalidOp: Invalid floating point operation", "I64!EInvalidOp: Invalid floating point operation", "Byte!EInvalidOp: Invalid floating point operation", "Small!EInvalidOp: Invalid floating point operation", "Dbl=1E20", "Cur!VariantError: Invalid variant type cast", "Bool=True", "Str=1E20", "WStr=1E20", "Date!VariantError: Invalid variant type cast", "VarToStr=1E20"}},
        {"Double 3e9", Variant(3e9),
         {"Int=-1294967296", "I64=3000000000", "Byte=0", "SmallInt=24064", "Dbl=3000000000", "Cur=3000000000", "Bool=True", "Str=3000000000", "WStr=3000000000", "Date!VariantError: Invalid variant type cast", "VarToStr=3000000000"}},
        {"Currency 12.3456", Variant(Currency::FromScaled(123456)),
         {"Int=12", "I64=12", "Byte=12", "SmallInt=12", "Dbl=12.3456", "Cur=12.3456", "Bool=True", "Str=12.3456", "WStr=12.3456", "Date=12.3456", "VarToStr=12.3456"}},
        {"Currency 2.5", Variant(Currency::FromScaled(25000)),
         {"Int=2", "I64=2", "Byte=2", "SmallInt=2", "Dbl=2.5", "Cur=2.5", "Bool=True", "Str=2.5", "WStr=2.5", "Date=2.5", "VarToStr=2.5"}},
        {"Date", Variant::FromDate(EncodeDate(2024, 3, 15) + EncodeTime(13, 45, 30, 0)),
         {"Int=45367", "I64=45367", "Byte=55", "SmallInt=-20169", "Dbl=45366.5732638889", "Cur=45366.5733", "Bool=True", "Str=15-3-24 13:45:30", "WStr=15-3-24 13:45:30", "Date=45366.5732638889", "VarToStr=15-3-24 13:45:30"}},
        {"DateOnly", Variant::FromDate(EncodeDate(2024, 3, 15)),
         {"Int=45366", "I64=45366", "Byte=54", "SmallInt=-20170", "Dbl=45366", "Cur=45366", "Bool=True", "Str=15-3-24", "WStr=15-3-24", "Date=45366", "VarToStr=15-3-24"}},
        {"TimeOnly", Variant::FromDate(EncodeTime(13, 45, 30, 0)),
         {"Int=1", "I64=1", "Byte=1", "SmallInt=1", "Dbl=0.573263888888889", "Cur=0.5733", "Bool=True", "Str=13:45:30", "WStr=13:45:30", "Date=0.573263888888889", "VarToStr=13:45:30"}},
        {"Str 123", Variant("123"),
         {"Int=123", "I64=123", "Byte=123", "SmallInt=123", "Dbl=123", "Cur=123", "Bool=True", "Str=123", "WStr=123", "Date!VariantError: Invalid variant type cast", "VarToStr=123"}},
        {"Str -7", Variant("-7"),
         {"Int=-7", "I64=-7", "Byte=249", "SmallInt=-7", "Dbl=-7", "Cur=-7", "Bool=True", "Str=-7", "WStr=-7", "Date!VariantError: Invalid variant type cast", "VarToStr=-7"}},
        {"Str 12.5", Variant("12.5"),
         {"Int!VariantError: Invalid variant type cast", "I64!VariantError: Invalid variant type cast", "Byte!VariantError: Invalid variant type cast", "Small!VariantError: Invalid variant type cast", "Dbl=12.5", "Cur=12.5", "Bool=True", "Str=12.5", "WStr=12.5", "Date!VariantError: Invalid variant type cast", "VarToStr=12.5"}},
        {"Str 2.5", Variant("2.5"),
         {"Int!VariantError: Invalid variant type cast", "I64!VariantError: Invalid variant type cast", "Byte!VariantError: Invalid variant type cast", "Small!VariantError: Invalid variant type cast", "Dbl=2.5", "Cur=2.5", "Bool=True", "Str=2.5", "WStr=2.5", "Date!VariantError: Invalid variant type cast", "VarToStr=2.5"}},
        {"Str 12,5", Variant("12,5"),
         {"Int!VariantError: Invalid variant type cast", "I64!VariantError: Invalid variant type cast", "Byte!VariantError: Invalid variant type cast", "Small!VariantError: Invalid variant type cast", "Dbl=125", "Cur=125", "Bool!VariantError: Invalid variant type cast", "Str=12,5", "WStr=12,5", "Date!VariantError: Invalid variant type cast", "VarToStr=12,5"}},
        {"Str abc", Variant("abc"),
         {"Int!VariantError: Invalid variant type cast", "I64!VariantError: Invalid variant type cast", "Byte!VariantError: Invalid variant type cast", "Small!VariantError: Invalid variant type cast", "Dbl!VariantError: Invalid variant type cast", "Cur!VariantError: Invalid variant type cast", "Bool!VariantError: Invalid variant type cast", "Str=abc", "WStr=abc", "Date!VariantError: Invalid variant type cast", "VarToStr=abc"}},
        {"Str empty", Variant(""),
         {"Int!VariantError: Invalid variant type cast", "I64!VariantError: Invalid variant type cast", "Byte!VariantError: Invalid variant type cast", "Small!VariantError: Invalid variant type cast", "Dbl!VariantError: Invalid variant type cast", "Cur!VariantError: Invalid variant type cast", "Bool!VariantError: Invalid variant type cast", "Str=", "WStr=", "Date!VariantError: Invalid variant type cast", "VarToStr="}},
        {"Str True", Variant("True"),
         {"Int!VariantError: Invalid variant type cast", "I64!VariantError: Invalid variant type cast", "Byte!VariantError: Invalid variant type cast", "Small!VariantError: Invalid variant type cast", "Dbl!VariantError: Invalid variant type cast", "Cur!VariantError: Invalid variant type cast", "Bool=True", "Str=True", "WStr=True", "Date!VariantError: Invalid variant type cast", "VarToStr=True"}},
        {"Str false", Variant("false"),
         {"Int!VariantError: Invalid variant type cast", "I64!VariantError: Invalid variant type cast", "Byte!VariantError: Invalid variant type cast", "Small!VariantError: Invalid variant type cast", "Dbl!VariantError: Invalid variant type cast", "Cur!VariantError: Invalid variant type cast", "Bool=False", "Str=false", "WStr=false", "Date!VariantError: Invalid variant type cast", "VarToStr=false"}},
        {"Str 1e3", Variant("1e3"),
         {"Int!VariantError: Invalid variant type cast", "I64!VariantError: Invalid variant type cast", "Byte!VariantError: Invalid variant type cast", "Small!VariantError: Invalid variant type cast", "Dbl=1000", "Cur=1000", "Bool=True", "Str=1e3", "WStr=1e3", "Date!VariantError: Invalid variant type cast", "VarToStr=1e3"}},
        {"Str $FF", Variant("$FF"),
         {"Int=255", "I64=255", "Byte=255", "SmallInt=255", "Dbl!VariantError: Invalid variant type cast", "Cur!VariantError: Invalid variant type cast", "Bool!VariantError: Invalid variant type cast", "Str=$FF", "WStr=$FF", "Date!VariantError: Invalid variant type cast", "VarToStr=$FF"}},
        {"Str 300", Variant("300"),
         {"Int=300", "I64=300", "Byte=44", "SmallInt=300", "Dbl=300", "Cur=300", "Bool=True", "Str=300", "WStr=300", "Date!VariantError: Invalid variant type cast", "VarToStr=300"}},
        {"Str 99999999999", Variant("99999999999"),
         {"Int=1215752191", "I64=99999999999", "Byte=255", "SmallInt=-6145", "Dbl=99999999999", "Cur=99999999999", "Bool=True", "Str=99999999999", "WStr=99999999999", "Date!VariantError: Invalid variant type cast", "VarToStr=99999999999"}},
        {"Str 2024-03-15", Variant("2024-03-15"),
         {"Int!VariantError: Invalid variant type cast", "I64!VariantError: Invalid variant type cast", "Byte!VariantError: Invalid variant type cast", "Small!VariantError: Invalid variant type cast", "Dbl!VariantError: Invalid variant type cast", "Cur!VariantError: Invalid variant type cast", "Bool!VariantError: Invalid variant type cast", "Str=2024-03-15", "WStr=2024-03-15", "Date!VariantError: Invalid variant type cast", "VarToStr=2024-03-15"}},
        {"Str 15/03/2024", Variant("03/15/2024"),
         {"Int!VariantError: Invalid variant type cast", "I64!VariantError: Invalid variant type cast", "Byte!VariantError: Invalid variant type cast", "Small!VariantError: Invalid variant type cast", "Dbl!VariantError: Invalid variant type cast", "Cur!VariantError: Invalid variant type cast", "Bool!VariantError: Invalid variant type cast", "Str=03/15/2024", "WStr=03/15/2024", "Date!VariantError: Invalid variant type cast", "VarToStr=03/15/2024"}},
        {"WStr 42", Variant(WideString(u"42")),
         {"Int=42", "I64=42", "Byte=42", "SmallInt=42", "Dbl=42", "Cur=42", "Bool=True", "Str=42", "WStr=42", "Date!VariantError: Invalid variant type cast", "VarToStr=42"}},
        {"WStr x", Variant(WideString(u"x")),
         {"Int!VariantError: Invalid variant type cast", "I64!VariantError: Invalid variant type cast", "Byte!VariantError: Invalid variant type cast", "Small!VariantError: Invalid variant type cast", "Dbl!VariantError: Invalid variant type cast", "Cur!VariantError: Invalid variant type cast", "Bool!VariantError: Invalid variant type cast", "Str=x", "WStr=x", "Date!VariantError: Invalid variant type cast", "VarToStr=x"}},
        {"UStr 42", Variant(UnicodeString(u"42")),
         {"Int=42", "I64=42", "Byte=42", "SmallInt=42", "Dbl=42", "Cur=42", "Bool=True", "Str=42", "WStr=42", "Date!VariantError: Invalid variant type cast", "VarToStr=42"}},    };
    for (const ConversionRow& row : rows) {
        std::vector<std::string> cells = conversionCells(row.value);
        // ASSERT stops the row before indexing if the column count and the expected row disagree.
        ASSERT_EQ(cells.size(), row.expected.size());
        for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(cells[i], row.expected[i]) << row.name;
    }
}

// Text reads use FormatSettings when called: thousand separators are skipped wherever they stand,
// "1E-400" underflows to 0 while "1E400" raises EOverflow, and hex, trailing tabs and "Inf" are
// rejected.
TEST_F(VariantTest, TextToNumberFollowsTheRegionalSeparators) {
    struct Case {
        const char* text;
        const char* asDouble;
    } cases[] = {
        {"1,234.5", "5:1234.5"},  // thousand separators are skipped wherever they stand
        {"1,2,3", "5:123"},
        {".5", "5:0.5"},
        {"5.", "5:5"},
        {"+5", "5:5"},
        {"1e3", "5:1000"},
        {"1E400", "!EOverflow: Floating point overflow"},
        {"1E-400", "5:0"},
        {"0x10", "!VariantError: Invalid variant type cast"},
        {"12\t", "!VariantError: Invalid variant type cast"},
        {"Inf", "!VariantError: Invalid variant type cast"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe([&] { return Variant(Variant(c.text).AsDouble()); }), c.asDouble) << c.text;

    // Swapping the separators changes the next reads at once: "1.5" now has a thousand separator
    // and reads as 15, and VarToStr writes a comma.
    FormatSettings.DecimalSeparator = u',';
    FormatSettings.ThousandSeparator = u'.';
    EXPECT_EQ(Variant("1,5").AsDouble(), 1.5);
    EXPECT_EQ(Variant("1.5").AsDouble(), 15);
    EXPECT_EQ(Variant("1.234,5").AsDouble(), 1234.5);
    EXPECT_EQ(VarToStr(Variant(1.5)), "1,5");
}

// "$" marks hex, also after a minus sign. "3000000000" is read as 64 bits and cut to its low 32
// bits: 3000000000 - 4294967296 = -1294967296. Text beyond the Int64 range, or a sign or "$" with
// no digits, raises EVariantError.
TEST_F(VariantTest, TextToIntegerIsPascalNotation) {
    EXPECT_EQ(Variant("$10").AsInteger(), 16);
    EXPECT_EQ(Variant("-$10").AsInteger(), -16);
    EXPECT_EQ(Variant("3000000000").AsInteger(), -1294967296);  // read as 64 bits, low 32 bits kept
    EXPECT_EQ(Variant("9223372036854775807").AsInt64(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Variant("-9223372036854775808").AsInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_THROW(Variant("9223372036854775808").AsInt64(), EVariantError);
    EXPECT_THROW(Variant("99999999999999999999").AsInteger(), EVariantError);
    EXPECT_THROW(Variant("+").AsInteger(), EVariantError);
    EXPECT_THROW(Variant("$").AsInteger(), EVariantError);
}

// The words True and False are matched without regard to case, a number reads as true unless it is
// zero, and the spaces around " 12 " are accepted; other words such as "yes" raise.
TEST_F(VariantTest, TextToBooleanAcceptsWordsAndNumbers) {
    EXPECT_TRUE(Variant("TRUE").AsBoolean());
    EXPECT_FALSE(Variant("False").AsBoolean());
    EXPECT_FALSE(Variant("0").AsBoolean());
    EXPECT_FALSE(Variant("0.0").AsBoolean());
    EXPECT_TRUE(Variant(" 12 ").AsBoolean());
    EXPECT_EQ(describe([] { return Variant(Variant("yes").AsBoolean()); }), "!VariantError: Invalid variant type cast");
    EXPECT_TRUE(Variant(0.5).AsBoolean());
    EXPECT_FALSE(Variant(0.0).AsBoolean());
}

// A date must lie within the range of valid dates: 2958465.5 is accepted but 2958466.0 and
// -693594.0 raise, as does an Int64 of 5e9. Text is read with ShortDateFormat and the date
// separator, and plain numeric text is no date.
TEST_F(VariantTest, DatesConvertWithinTheRangeOfValidDates) {
    EXPECT_EQ(describe([] { return Variant::FromDate(Variant(5000000000LL).AsDate()); }),
              "!VariantError: Invalid variant type cast");
    EXPECT_EQ(Variant(2958465.5).AsDate(), 2958465.5);  // 9999-12-31 12:00
    EXPECT_THROW(Variant(2958466.0).AsDate(), EVariantError);
    EXPECT_THROW(Variant(-693594.0).AsDate(), EVariantError);
    FormatSettings.ShortDateFormat = u"dd/mm/yyyy";
    FormatSettings.DateSeparator = u'/';
    EXPECT_EQ(Variant("05/03/2024").AsDate(), EncodeDate(2024, 3, 5));
    EXPECT_DOUBLE_EQ(Variant("05/03/2024 07:08:09").AsDate(), EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 0));
    EXPECT_DOUBLE_EQ(Variant("07:08").AsDate(), EncodeTime(7, 8, 0, 0));
    EXPECT_THROW(Variant("45366.5").AsDate(), EVariantError);
    FormatSettings.LongTimeFormat = u"hh:nn:ss";
    // VarToStr prints date and time, drops the time at midnight and the date when the date part is
    // 0; -1.5 prints as day -1 at 12:00, taking the time from the fraction's absolute value.
    EXPECT_EQ(VarToStr(Variant::FromDate(EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 0))), "05/03/2024 07:08:09");
    EXPECT_EQ(VarToStr(Variant::FromDate(0.0)), "00:00:00");
    EXPECT_EQ(VarToStr(Variant::FromDate(-1.5)), "29/12/1899 12:00:00");
}

// Halves go to the even neighbour for doubles and Currency alike: 3.5 gives 4 and -2.5 gives -2,
// while -2.5001 is past the half and gives -3. Values with no integer reading, 1e20 or NaN, raise
// EInvalidOp.
TEST_F(VariantTest, FloatsBecomeIntegersByRoundingHalvesToEven) {
    EXPECT_EQ(Variant(0.5).AsInteger(), 0);
    EXPECT_EQ(Variant(1.5).AsInteger(), 2);
    EXPECT_EQ(Variant(-1.5).AsInteger(), -2);
    EXPECT_EQ(Variant(Currency::FromScaled(35000)).AsInteger(), 4);
    EXPECT_EQ(Variant(Currency::FromScaled(-25000)).AsInteger(), -2);
    EXPECT_EQ(Variant(Currency::FromScaled(-25001)).AsInteger(), -3);
    EXPECT_EQ(describe([] { return Variant(Variant(1e20).AsInt64()); }), "!EInvalidOp: Invalid floating point operation");
    EXPECT_EQ(describe([] { return Variant(Variant(std::numeric_limits<double>::quiet_NaN()).AsInteger()); }),
              "!EInvalidOp: Invalid floating point operation");
}

TEST_F(VariantTest, SingleAndLongDoubleRoundTrip) {
    EXPECT_EQ(Variant(1.5f).AsSingle(), 1.5f);
    EXPECT_EQ(VarToStr(Variant(0.1f)), "0.100000001490116");  // the single's exact value, 15 digits
    // A long double is held as a double, so reading it back gives the double-rounded 0.1.
    EXPECT_EQ(Variant(0.1L).AsExtended(), static_cast<long double>(0.1));
    EXPECT_EQ(Variant("2.5").AsSingle(), 2.5f);
}

// A char or char16_t becomes one-character text; the 8-bit form of a wide character comes from
// UnicodeToAnsi, so it follows the current code page.
TEST_F(VariantTest, CharactersBecomeOneCharacterStrings) {
    EXPECT_EQ(Variant('A').AsAnsiString(), "A");
    EXPECT_EQ(Variant(u'\u00e9').AsWideString(), u"\u00e9");
    EXPECT_EQ(Variant(u'\u00e9').AsAnsiString(), UnicodeToAnsi(u"\u00e9"));
}

// VarAsType returns a Variant with exactly the requested code, or raises. 300 as Byte wraps to 44,
// -1 as LongWord to 4294967295, Empty becomes 0 or empty text, and converting to Null or Empty
// drops the value. Integer 5 as a Date is five days after day 0 and prints as 4-1-00.
TEST_F(VariantTest, VarAsTypeConvertsToTheRequestedCode) {
    struct Case {
        Variant value;
        TVarType type;
        const char* expected;
    };
    const Case cases[] = {
        {Variant("12.5"), varInteger, "!VariantError: Invalid variant type cast"},
        {Variant(1.5), varString, "256:1.5"},
        {Variant(1.5), varOleStr, "8:1.5"},
        {Variant(1.5), varUString, "258:1.5"},
        {Variant(1), varBoolean, "11:True"},
        {Variant(300), varByte, "17:44"},
        {Variant(-1), varLongWord, "19:4294967295"},
        {Variant::Null(), varInteger, "!TypeCast: Could not convert variant of type (Null) into type (Integer)"},
        {Variant(), varInteger, "3:0"},
        {Variant(), varString, "256:"},
        {Variant(5), varNull, "1:"},
        {Variant(5), varEmpty, "0:"},
        {Variant(5), varCurrency, "6:5"},
        {Variant(5), varDate, "7:4-1-00"},
        {Variant(5), varDispatch, "!TypeCast: Could not convert variant of type (Integer) into type (Dispatch)"},
        {Variant(5), varError, "!TypeCast: Could not convert variant of type (Integer) into type (Error)"},
        {Variant(1e20), varInt64, "!EInvalidOp: Invalid floating point operation"},
        {Variant("x"), varString, "256:x"},
        {VarArrayOf({1}), varInteger, "!VariantError: Invalid variant type cast"},
    };
    // Each row runs inside describe, so the type code of the converted value is checked along with
    // its text.
    for (const Case& c : cases) EXPECT_EQ(describe([&] { return VarAsType(c.value, c.type); }), c.expected);
}

// VarToStr and its Unicode and wide forms turn Null into empty text, while AsAnsiString raises for
// the same value.
TEST_F(VariantTest, VarToStrGivesNullAsEmptyText) {
    EXPECT_EQ(VarToStr(Variant::Null()), "");
    EXPECT_EQ(utf8(VarToUnicodeStr(Variant::Null())), "");
    EXPECT_TRUE(VarToWideStr(Variant::Null()).empty());
    EXPECT_THROW(Variant::Null().AsAnsiString(), EVariantTypeCastError);
    // Length of a Variant counts the characters of this text form.
    EXPECT_EQ(VarToStr(Variant(12345)).size(), 5u);
}

// VarTypeAsText names a code, combines array and reference flags with the element type, and prints
// a code without a name as "$" and four hex digits.
TEST_F(VariantTest, TypeNames) {
    struct Case {
        TVarType type;
        const char* name;
    } cases[] = {
        {varEmpty, "Empty"},       {varSmallInt, "Smallint"},  {varLongWord, "DWord"},
        {varOleStr, "OleStr"},     {varString, "String"},      {varUString, "UnicodeString"},
        {varArray | varVariant, "Array of Variant"},           {varByRef | varInteger, "Ref to Integer"},
        {varStrArg, "$0048"},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8(VarTypeAsText(c.type)), c.name);
}

// ---- Arithmetic ----

struct OperandCase {
    // A named operand that the arithmetic, unary and comparison tables refer to by string.
    const char* name;
    Variant value;
};

// The operands of the arithmetic and comparison tables.
Variant operand(const std::string& name) {
    // Built once on the first call and then shared; names are searched in order, so every table
    // refers to the same values.
    static const std::vector<OperandCase> operands = {
        {"Empty", Variant()},
        {"Null", Variant::Null()},
        {"True", Variant(true)},
        {"False", Variant(false)},
        {"Int7", Variant(7)},
        {"Int-2", Variant(-2)},
        {"Int0", Variant(0)},
        {"Byte200", Variant(static_cast<unsigned char>(200))},
        {"ShortInt-3", Variant(static_cast<signed char>(-3))},
        {"Word9", Variant(static_cast<unsigned short>(9))},
        {"LongWord4e9", Variant(4000000000u)},
        {"I64_5e9", Variant(5000000000LL)},
        {"Sgl1.5", Variant(1.5f)},
        {"Dbl2.5", Variant(2.5)},
        {"Dbl0", Variant(0.0)},
        {"Cur1.5", Variant(Currency::FromScaled(15000))},
        {"Date", Variant::FromDate(45366.5)},
        {"S10", Variant("10")},
        {"S2.5", Variant("2.5")},
        {"Sabc", Variant("abc")},
        {"W3", Variant(WideString(u"3"))},
        {"U4", Variant(UnicodeString(u"4"))},
    };
    for (const OperandCase& o : operands)
        if (name == o.name) return o.value;
    // An unknown name fails the test but returns Empty so the remaining rows still run.
    ADD_FAILURE() << "no operand " << name;
    return Variant();
}

// The cast relies on TVarOp's values running from 0 in this same order, from Add to xor.
TVarOp opNamed(const std::string& op) {
    const char* names[] = {"+", "-", "*", "/", "div", "mod", "shl", "shr", "and", "or", "xor"};
    for (int i = 0; i < 11; ++i)
        if (op == names[i]) return static_cast<TVarOp>(i);
    // An unknown operator fails the test and falls back to Add so the row still produces a result.
    ADD_FAILURE() << "no operator " << op;
    return TVarOp::Add;
}

struct ArithmeticCase {
    const char* left;
    const char* op;
    const char* right;
    // The expected string uses the format of describe, so a failing row shows both results in
    // full.
    const char* expected;  // "<result type code>:<text>" or "!<error>: <message>"
};

// Looks both operands up by name and applies the operator through VarBinaryOp; the trailing
// message names the row that failed.
void checkArithmetic(const ArithmeticCase& c) {
    EXPECT_EQ(describe([&] { return VarBinaryOp(operand(c.left), operand(c.right), opNamed(c.op)); }), c.expected)
        << c.left << " " << c.op << " " << c.right;
}

// Each result was produced by the platform's Variant operators on the same operands.
TEST_F(VariantTest, ArithmeticMatchesThePlatform) {
    // Type codes in these results: 1 Null, 3 Integer, 5 Double, 6 Currency, 7 Date, 8 OleStr, 11
    // Boolean, 20 Int64, 256 String. "/" gives a Double unless Currency is on the left, as in 1.5
    // / 7 = 0.2143 to four places. Date plus 7 stays a Date a week later, and Date minus Date is a
    // Double. div and mod truncate toward zero, and mod takes the dividend's sign (7 mod -2 = 1).
    // "+" joins two strings but "-" reads them as numbers. -2 shr 7 shifts in zeros: 0xFFFFFFFE /
    // 128 = 33554431. Null spreads except where and or or can decide alone.
    const ArithmeticCase cases[] = {
        {"Int7", "+", "Int-2", "3:5"},
        {"Int7", "+", "Byte200", "3:207"},
        {"Int7", "+", "LongWord4e9", "20:4000000007"},
        {"Int7", "+", "I64_5e9", "20:5000000007"},
        {"Int7", "+", "Sgl1.5", "5:8.5"},
        {"Int7", "+", "Dbl2.5", "5:9.5"},
        {"Int7", "+", "Cur1.5", "6:8.5"},
        {"Int7", "+", "Date", "7:22-3-24 12:00:00"},
        {"Int7", "+", "S10", "5:17"},
        {"Int7", "+", "S2.5", "5:9.5"},
        {"Int7", "+", "Sabc", "!VariantError: Invalid variant type cast"},
        {"Int7", "+", "W3", "5:10"},
        {"S10", "+", "S10", "256:1010"},
        {"S10", "+", "W3", "8:103"},
        {"W3", "+", "S10", "8:310"},
        {"S10", "-", "S10", "5:0"},
        {"S10", "*", "S2.5", "5:25"},
        {"Cur1.5", "*", "Cur1.5", "6:2.25"},
        {"Cur1.5", "*", "Dbl2.5", "6:3.75"},
        {"Cur1.5", "+", "Dbl2.5", "6:4"},
        {"Cur1.5", "/", "Int7", "6:0.2143"},
        {"Int7", "/", "Cur1.5", "5:4.66666666666667"},
        {"Cur1.5", "/", "Cur1.5", "6:1"},
        {"Date", "-", "Date", "5:0"},
        {"Date", "+", "Date", "7:31-5-48"},
        {"Date", "-", "Int7", "7:8-3-24 12:00:00"},
        {"Date", "*", "Int7", "5:317565.5"},
        {"Date", "/", "Int7", "5:6480.92857142857"},
        {"LongWord4e9", "*", "LongWord4e9", "5:1.6E19"},
        {"I64_5e9", "*", "Int7", "20:35000000000"},
        {"Int7", "/", "Int-2", "5:-3.5"},
        {"Int7", "/", "Int0", "!EZeroDivide: Floating point division by zero"},
        {"Int0", "/", "Int0", "!EInvalidOp: Invalid floating point operation"},
        {"Dbl0", "/", "Dbl0", "!EInvalidOp: Invalid floating point operation"},
        {"Cur1.5", "/", "Int0", "!EZeroDivide: Floating point division by zero"},
        {"Int7", "div", "Int-2", "3:-3"},
        {"Int-2", "div", "Int7", "3:0"},
        {"Int7", "mod", "Int-2", "3:1"},
        {"Int-2", "mod", "Int7", "3:-2"},
        {"Dbl2.5", "div", "Int7", "3:0"},
        {"S10", "div", "Int7", "3:1"},
        {"S2.5", "div", "Int7", "!VariantError: Invalid variant type cast"},
        {"Int7", "div", "Int0", "!EDivByZero: Division by zero"},
        {"Int7", "mod", "Int0", "!EDivByZero: Division by zero"},
        {"Int7", "shl", "Int7", "3:896"},
        {"Int-2", "shr", "Int7", "3:33554431"},
        {"I64_5e9", "shr", "Int7", "20:39062500"},
        {"Int7", "and", "Int-2", "3:6"},
        {"Int7", "or", "Byte200", "3:207"},
        {"Int7", "xor", "Int-2", "3:-7"},
        {"S10", "and", "Int7", "3:2"},
        {"Sabc", "+", "Sabc", "256:abcabc"},
        {"Sabc", "-", "Int7", "!VariantError: Invalid variant type cast"},
        {"Sgl1.5", "*", "Sgl1.5", "5:2.25"},
        {"ShortInt-3", "+", "ShortInt-3", "3:-6"},
        {"Word9", "*", "Word9", "3:81"},
        {"Byte200", "+", "Byte200", "3:400"},
        {"I64_5e9", "div", "Int7", "20:714285714"},
        {"LongWord4e9", "mod", "Int7", "20:3"},
        {"Null", "+", "Int7", "1:"},
        {"Int7", "-", "Null", "1:"},
        {"Null", "*", "Sabc", "1:"},
        {"Null", "and", "False", "11:False"},
        {"False", "and", "Null", "11:False"},
        {"Null", "and", "Int0", "3:0"},
        {"Null", "and", "True", "1:"},
        {"Null", "or", "True", "11:True"},
        {"Null", "or", "False", "1:"},
        {"Null", "xor", "True", "1:"},
        {"True", "and", "True", "11:True"},
        {"True", "and", "False", "11:False"},
        {"True", "or", "S10", "11:True"},
        {"S10", "and", "True", "11:True"},
        {"True", "xor", "False", "11:True"},
        {"Int7", "/", "Dbl0", "!EZeroDivide: Floating point division by zero"},
        {"LongWord4e9", "+", "Date", "!VariantError: Invalid variant type cast"},
        {"Date", "+", "S2.5", "!VariantError: Invalid variant type cast"},
        {"Int7", "shl", "Sabc", "!VariantError: Invalid variant type cast"},
    };
    for (const ArithmeticCase& c : cases) checkArithmetic(c);
}

// A 32-bit result that would overflow becomes Int64 (2147483647 + 1 = 2147483648), an Int64 that
// would overflow becomes a Double, and small types add as Integer (32767 + 1 = 32768).
TEST_F(VariantTest, IntegerResultsWidenInsteadOfOverflowing) {
    Variant maxInt(std::numeric_limits<std::int32_t>::max()), minInt(std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(describe([&] { return maxInt + Variant(1); }), "20:2147483648");
    EXPECT_EQ(describe([&] { return maxInt * Variant(2); }), "20:4294967294");
    EXPECT_EQ(describe([&] { return minInt - Variant(1); }), "20:-2147483649");
    EXPECT_EQ(describe([&] { return Variant(std::numeric_limits<std::int64_t>::max()) + Variant(1); }),
              "5:9.22337203685478E18");
    EXPECT_EQ(describe([&] { return Variant(static_cast<short>(32767)) + Variant(static_cast<short>(1)); }), "3:32768");
    EXPECT_EQ(describe([&] { return Variant(static_cast<unsigned char>(255)) + Variant(static_cast<unsigned char>(1)); }),
              "3:256");
    // Negation and integer division wrap around as the processor does.
    EXPECT_EQ(describe([&] { return -minInt; }), "3:-2147483648");
    // MinInt div -1 cannot be held in 32 bits and stays at -2147483648 rather than widening.
    EXPECT_EQ(describe([&] { return VarBinaryOp(minInt, Variant(-1), TVarOp::IntDivide); }), "3:-2147483648");
}

TEST_F(VariantTest, ShiftsAndIntegerDivisionOfOtherKinds) {
    struct Case {
        Variant left;
        TVarOp op;
        Variant right;
        const char* expected;
    };
    const Case cases[] = {
        {Variant(1), TVarOp::ShiftLeft, Variant(33), "3:2"},  // the count is taken modulo 32
        {Variant(-8), TVarOp::ShiftRight, Variant(1), "3:2147483644"},
        {Variant(1LL), TVarOp::ShiftLeft, Variant(40), "20:1099511627776"},
        {Variant(2.5), TVarOp::IntDivide, Variant(1), "3:2"},
        {Variant(3.5), TVarOp::IntDivide, Variant(1), "3:4"},
        {Variant("10"), TVarOp::IntDivide, Variant("3"), "3:3"},
        {Variant("$10"), TVarOp::IntDivide, Variant(1), "3:16"},
        {Variant("4294967296"), TVarOp::IntDivide, Variant(1), "20:4294967296"},
        {Variant(-7), TVarOp::Modulus, Variant(2), "3:-1"},
        {Variant(7), TVarOp::Modulus, Variant(-2), "3:1"},
        {Variant(-7), TVarOp::IntDivide, Variant(2), "3:-3"},
        {Variant(Currency::FromInt64(10)), TVarOp::Multiply, Variant(Currency::FromInt64(10)), "6:100"},
        {Variant(Currency::FromInt64(1)), TVarOp::Divide, Variant(3), "6:0.3333"},
        {Variant(0.5), TVarOp::Add, Variant(Currency::FromInt64(1)), "6:1.5"},
        {Variant(7), TVarOp::Divide, Variant(2), "5:3.5"},
        {Variant(6), TVarOp::Divide, Variant(2), "5:3"},
        {Variant("1"), TVarOp::Subtract, Variant("2"), "5:-1"},
        {Variant(1e308), TVarOp::Multiply, Variant(10), "!EOverflow: Floating point overflow"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe([&] { return VarBinaryOp(c.left, c.right, c.op); }), c.expected);
}

// The result takes the widest string kind among the operands, ordered String, then UnicodeString
// (258), then OleStr (8).
TEST_F(VariantTest, StringConcatenationKeepsTheWidestStringKind) {
    EXPECT_EQ(describe([] { return Variant("a") + Variant("b"); }), "256:ab");
    EXPECT_EQ(describe([] { return Variant(u"a") + Variant(u"b"); }), "258:ab");
    EXPECT_EQ(describe([] { return Variant("a") + Variant(u"b"); }), "258:ab");
    EXPECT_EQ(describe([] { return Variant(u"a") + Variant(WideString(u"b")); }), "8:ab");
    EXPECT_EQ(describe([] { return Variant(WideString(u"a")) + Variant("b"); }), "8:ab");
    AnsiString left("left");
    {
        Variant sum = Variant(left) + Variant("!");
        EXPECT_EQ(sum.AsAnsiString(), "left!");
    }
    EXPECT_EQ(left.refCount(), 1);  // the operands' references are all given back
}

// Where the platform's own rules are inconsistent, this system uses one rule:
// Empty takes part as 0 (or as an empty text next to a text in "+"), and a Boolean takes part
// in arithmetic as the integer -1 or 0.
TEST_F(VariantTest, EmptyTakesPartAsZero) {
    // Empty plus a number gives that number, Empty next to a text in "+" joins as empty text, and
    // "-" reads the text as a number (-10). Empty + Empty is Integer 0. With Null it follows the
    // same rules as 0: Null and Empty gives 0 like Null and Int0.
    const ArithmeticCase cases[] = {
        {"Empty", "+", "Int7", "3:7"},
        {"Int7", "-", "Empty", "3:7"},
        {"Empty", "+", "Dbl2.5", "5:2.5"},
        {"Empty", "+", "S10", "256:10"},
        {"W3", "+", "Empty", "8:3"},
        {"Empty", "-", "S10", "5:-10"},
        {"Empty", "+", "Empty", "3:0"},
        {"Empty", "/", "Int7", "5:0"},
        {"Int7", "/", "Empty", "!EZeroDivide: Floating point division by zero"},
        {"Int7", "div", "Empty", "!EDivByZero: Division by zero"},
        {"Empty", "+", "Null", "1:"},
        {"Null", "or", "Empty", "1:"},
        {"Null", "and", "Empty", "3:0"},
    };
    for (const ArithmeticCase& c : cases) checkArithmetic(c);
}

TEST_F(VariantTest, BooleansTakePartInArithmeticAsIntegers) {
    // True takes part as -1: True + True is -2, 7 + True is 6 and 7 / True is -7.0. With an
    // integer, and works bitwise (-1 and 7 = 7), while two Booleans keep a Boolean result.
    const ArithmeticCase cases[] = {
        {"True", "+", "True", "3:-2"},
        {"Int7", "+", "True", "3:6"},
        {"True", "+", "Int7", "3:6"},
        {"Int7", "*", "False", "3:0"},
        {"Int7", "/", "True", "5:-7"},
        {"Int7", "/", "False", "!EZeroDivide: Floating point division by zero"},
        {"True", "+", "Dbl2.5", "5:1.5"},
        {"True", "and", "Int7", "3:7"},
        {"Int7", "and", "True", "3:7"},
    };
    for (const ArithmeticCase& c : cases) checkArithmetic(c);
}

TEST_F(VariantTest, UnaryOperators) {
    // not on a float, Currency or Date rounds to an integer and complements it (2.5 to 2, then -3;
    // the date 45366.5 to 45366, then -45367). Unsigned kinds complement within their width (255 -
    // 200 = 55 for a Byte). Text that reads as an integer is complemented ("10" gives -11), and
    // text that reads only as a Boolean is negated as one ("2.5" gives False).
    struct Case {
        const char* operand;
        const char* negated;
        const char* inverted;
    } cases[] = {
        {"Empty", "2:0", "16:-1"},
        {"Null", "1:", "1:"},
        {"True", "2:-1", "11:False"},
        {"False", "2:0", "11:True"},
        {"Int7", "3:-7", "3:-8"},
        {"Int-2", "3:2", "3:1"},
        {"Byte200", "2:-200", "17:55"},
        {"ShortInt-3", "16:3", "16:2"},
        {"Word9", "3:-9", "18:65526"},
        {"LongWord4e9", "20:-4000000000", "19:294967295"},
        {"I64_5e9", "20:-5000000000", "20:-5000000001"},
        {"Sgl1.5", "5:-1.5", "3:-3"},
        {"Dbl2.5", "5:-2.5", "3:-3"},
        {"Cur1.5", "6:-1.5", "3:-3"},
        {"Date", "7:15-10-75 12:00:00", "3:-45367"},
        {"S10", "5:-10", "3:-11"},
        {"S2.5", "5:-2.5", "11:False"},
        {"Sabc", "!VariantError: Invalid variant type cast", "!InvalidOp: Invalid variant operation not String"},
        {"W3", "5:-3", "3:-4"},
        {"Int0", "3:0", "3:-1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe([&] { return VarNegate(operand(c.operand)); }), c.negated) << "-" << c.operand;
        // Negation and complement are checked for every operand, each inside describe so one
        // failure does not stop the other.
        EXPECT_EQ(describe([&] { return VarNot(operand(c.operand)); }), c.inverted) << "not " << c.operand;
    }
}

// ---- Comparison ----

struct ComparisonCase {
    Variant left;
    Variant right;
    // One letter per operator, in the order of TVarCompareOp, e.g. "FTTTFF" for a left value below
    // the right.
    const char* operators;  // the results of = <> < <= > >= as T and F
    TVariantRelationship relationship;
};

// Applies each of the six compare operators in turn and builds the letter string, relying on
// TVarCompareOp running 0 to 5 in that order.
std::string comparisonResults(const Variant& left, const Variant& right) {
    std::string results;
    for (int op = 0; op < 6; ++op) results += VarCompare(left, right, static_cast<TVarCompareOp>(op)) ? 'T' : 'F';
    return results;
}

// Each row was produced by the platform's Variant comparisons.
TEST_F(VariantTest, ComparisonMatchesThePlatform) {
    using R = TVariantRelationship;
    // Null sorts below every other value and equals Null; Empty sorts below 0, below empty text
    // and below Null. A text against a number compares numerically, two texts compare as text and
    // case counts ("abc" > "ABC"). A Boolean on the left counts as -1 or 0, and against a text it
    // compares by its text "True". VarCompareValue reports vrNotEqual where Null meets a non-Null,
    // although the operators still order it below.
    const ComparisonCase cases[] = {
        {Variant::Null(), Variant(1), "FTTTFF", R::vrNotEqual},
        {Variant(1), Variant::Null(), "FTFFTT", R::vrNotEqual},
        {Variant::Null(), Variant::Null(), "TFFTFT", R::vrEqual},
        {Variant(), Variant(), "TFFTFT", R::vrEqual},
        {Variant(), Variant(0), "FTTTFF", R::vrNotEqual},
        {Variant(), Variant(""), "FTTTFF", R::vrNotEqual},
        {Variant(), Variant::Null(), "FTTTFF", R::vrNotEqual},
        {Variant::Null(), Variant(), "FTFFTT", R::vrNotEqual},
        {Variant("10"), Variant(9), "FTFFTT", R::vrGreaterThan},
        {Variant(7), Variant("10"), "FTTTFF", R::vrLessThan},
        {Variant("10"), Variant("9"), "FTTTFF", R::vrLessThan},  // texts compare as texts
        {Variant("abc"), Variant("ABC"), "FTFFTT", R::vrGreaterThan},
        {Variant("abc"), Variant(WideString(u"abc")), "TFFTFT", R::vrEqual},
        {Variant(""), Variant("b"), "FTTTFF", R::vrLessThan},
        {Variant(7), Variant(7.0), "TFFTFT", R::vrEqual},
        {Variant(7), Variant(Currency::FromInt64(7)), "TFFTFT", R::vrEqual},
        {Variant(5000000000LL), Variant(7), "FTFFTT", R::vrGreaterThan},
        {Variant(true), Variant(false), "FTFFTT", R::vrGreaterThan},
        {Variant(true), Variant(-1), "TFFTFT", R::vrEqual},
        {Variant(true), Variant(0), "FTTTFF", R::vrLessThan},
        {Variant(7), Variant(true), "TFFTFT", R::vrEqual},  // a number before a Boolean counts as one
        {Variant(-1), Variant(false), "FTFFTT", R::vrGreaterThan},
        {Variant(2.5), Variant(true), "FTFFTT", R::vrGreaterThan},
        {Variant(true), Variant("True"), "TFFTFT", R::vrEqual},
        {Variant(true), Variant("abc"), "FTTTFF", R::vrLessThan},  // "True" < "abc"
        {Variant(true), Variant("10"), "FTFFTT", R::vrGreaterThan},
        {Variant::FromDate(7.0), Variant(7), "TFFTFT", R::vrEqual},
        {Variant::FromDate(7.0), Variant(9), "FTTTFF", R::vrLessThan},
    };
    for (const ComparisonCase& c : cases) {
        EXPECT_EQ(comparisonResults(c.left, c.right), c.operators) << VarToStr(c.left) << " ? " << VarToStr(c.right);
        EXPECT_EQ(VarCompareValue(c.left, c.right), c.relationship) << VarToStr(c.left) << " ? " << VarToStr(c.right);
    }
}

// A text with no number reading raises when compared with a number, empty text included; 5e9 has
// no Date reading, so comparing it with a Date raises too.
TEST_F(VariantTest, ComparingATextThatIsNoNumberWithANumberFails) {
    EXPECT_THROW(VarCompare(Variant(7), Variant("abc"), TVarCompareOp::Equal), EVariantError);
    EXPECT_THROW(VarCompare(Variant(""), Variant(0), TVarCompareOp::Less), EVariantError);
    EXPECT_THROW(VarCompareValue(Variant("x"), Variant(1.5)), EVariantError);
    EXPECT_THROW(VarCompare(Variant(5000000000LL), Variant::FromDate(1.0), TVarCompareOp::Equal), EVariantError);
}

// NaN relates to nothing: VarCompareValue gives vrNotEqual, = and < are false and <> is true, even
// for NaN against itself.
TEST_F(VariantTest, NaNIsNotComparable) {
    Variant nan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(VarCompareValue(nan, Variant(1.0)), TVariantRelationship::vrNotEqual);
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(VarCompare(nan, Variant(1.0), TVarCompareOp::NotEqual));
    EXPECT_FALSE(nan < Variant(1.0));
}

// The class operators give the same results as the free functions: 7 % 4 is 3, and 7 / 2 is the
// Double 3.5.
TEST_F(VariantTest, OperatorsOfTheClass) {
    EXPECT_TRUE(Variant(3) + Variant(4) == Variant(7));
    EXPECT_TRUE(Variant(10) - Variant(4) > Variant(5));
    EXPECT_TRUE(Variant(2) * Variant(3) <= Variant(6));
    EXPECT_TRUE(Variant(7) / Variant(2) >= Variant(3.5));
    EXPECT_TRUE(Variant(7) % Variant(4) < Variant(4));
    EXPECT_EQ((-Variant(5)).AsInteger(), -5);
}

// ---- Arrays ----

TEST_F(VariantTest, ArrayCreationAndBounds) {
    // Bounds come in low and high pairs, one pair per dimension; new elements of a Variant array
    // are Empty.
    Variant a = VarArrayCreate({1, 3}, varVariant);
    EXPECT_EQ(a.VarType(), varArray | varVariant);
    EXPECT_TRUE(VarIsArray(a));
    EXPECT_EQ(VarArrayDimCount(a), 1);
    EXPECT_EQ(VarArrayLowBound(a, 1), 1);
    EXPECT_EQ(VarArrayHighBound(a, 1), 3);
    EXPECT_TRUE(VarArrayGet(a, 1).IsEmpty());
    VarArrayPut(a, Variant(10), 1);
    VarArrayPut(a, Variant("x"), 2);
    VarArrayPut(a, Variant(2.5), 3);
    EXPECT_EQ(describe([&] { return VarArrayGet(a, 1); }), "3:10");
    EXPECT_EQ(describe([&] { return VarArrayGet(a, 2); }), "256:x");
    EXPECT_EQ(describe([&] { return VarArrayGet(a, 3); }), "5:2.5");
}

// An index outside low..high or a dimension number outside 1..count raises BadIndex. A scalar has
// 0 dimensions but raises InvalidArg for bounds or elements. Creation fails for a low bound above
// the high one, an odd number of bounds, or String or Null elements. Arrays have no text or number
// reading and take part in no operator.
TEST_F(VariantTest, ArrayErrors) {
    Variant a = VarArrayCreate({1, 3}, varVariant);
    Variant scalar(5);
    struct Case {
        std::function<Variant()> action;
        const char* expected;
    };
    const Case cases[] = {
        {[&] { return VarArrayGet(a, 0); }, "!BadIndex: Variant array bounds error"},
        {[&] { return VarArrayGet(a, 4); }, "!BadIndex: Variant array bounds error"},
        {[&] { VarArrayPut(a, Variant(1), 4); return Variant(); }, "!BadIndex: Variant array bounds error"},
        {[&] { return Variant(VarArrayLowBound(a, 2)); }, "!BadIndex: Variant array bounds error"},
        {[&] { return Variant(VarArrayHighBound(a, 0)); }, "!BadIndex: Variant array bounds error"},
        {[&] { return Variant(VarArrayDimCount(scalar)); }, "3:0"},
        {[&] { return Variant(VarArrayLowBound(scalar, 1)); }, "!InvalidArg: Invalid argument"},
        {[&] { return VarArrayGet(scalar, 1); }, "!InvalidArg: Invalid argument"},
        {[&] { return VarArrayCreate({5, 1}, varInteger); }, "!ArrayCreate: Variant array cannot be created"},
        {[&] { return VarArrayCreate({1, 2, 3}, varInteger); }, "!ArrayCreate: Variant array cannot be created"},
        {[&] { return VarArrayCreate({0, 2}, varString); }, "!ArrayCreate: Variant array cannot be created"},
        {[&] { return VarArrayCreate({0, 2}, varNull); }, "!ArrayCreate: Variant array cannot be created"},
        {[&] { return Variant(VarToStr(a)); }, "!VariantError: Invalid variant type cast"},
        {[&] { return Variant(a.AsInteger()); }, "!VariantError: Invalid variant type cast"},
        {[&] { return a + Variant(1); }, "!InvalidOp: Invalid variant operation Array of Variant + Integer"},
        {[&] { return Variant(a == a); }, "!InvalidOp: Invalid variant operation Array of Variant = Array of Variant"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(c.action), c.expected);
}

// Assignment copies every element, so a change to b leaves a as it was, and clearing a leaves c's
// copy intact.
TEST_F(VariantTest, ArraysAreCopiedOnAssignment) {
    Variant a = VarArrayOf({Variant(1), Variant("two")});
    Variant b = a;
    VarArrayPut(b, Variant(99), 0);
    EXPECT_EQ(VarArrayGet(a, 0).AsInteger(), 1);
    EXPECT_EQ(VarArrayGet(b, 0).AsInteger(), 99);
    Variant c;
    c = a;
    a.Clear();
    EXPECT_EQ(VarArrayGet(c, 1).AsAnsiString(), "two");
    // An array inside an array is copied with it.
    Variant outer = VarArrayOf({c});
    Variant copy = outer;
    // VarArrayGet returns a copy of the inner array, so writing to it changes neither copy nor
    // outer.
    Variant inner = VarArrayGet(copy, 0);
    VarArrayPut(inner, Variant(5), 0);
    EXPECT_EQ(VarArrayGet(VarArrayGet(outer, 0), 0).AsInteger(), 1);
}

// A typed array converts each value on put and on get: new elements read as 0 or empty text of the
// element type, "42" is stored as the Integer 42, and text with no number reading raises on put.
TEST_F(VariantTest, TypedArraysConvertWhatTheyStore) {
    Variant ints = VarArrayCreate({0, 2}, varInteger);
    EXPECT_EQ(ints.VarType(), varArray | varInteger);
    EXPECT_EQ(describe([&] { return VarArrayGet(ints, 0); }), "3:0");
    VarArrayPut(ints, Variant("42"), 1);
    EXPECT_EQ(describe([&] { return VarArrayGet(ints, 1); }), "3:42");
    EXPECT_EQ(describe([&] { VarArrayPut(ints, Variant("abc"), 2); return Variant(); }),
              "!VariantError: Invalid variant type cast");
    Variant strings = VarArrayCreate({0, 1}, varOleStr);
    EXPECT_EQ(describe([&] { return VarArrayGet(strings, 0); }), "8:");
    Variant doubles = VarArrayCreate({0, 1}, varDouble);
    VarArrayPut(doubles, Variant(3), 0);
    EXPECT_EQ(describe([&] { return VarArrayGet(doubles, 0); }), "5:3");
}

TEST_F(VariantTest, MultiDimensionalArrays) {
    // The four bounds give dimension 1 the range 0..1 and dimension 2 the range 1..3; an element
    // is addressed by one index per dimension.
    Variant m = VarArrayCreate({0, 1, 1, 3}, varVariant);
    EXPECT_EQ(VarArrayDimCount(m), 2);
    EXPECT_EQ(VarArrayLowBound(m, 2), 1);
    EXPECT_EQ(VarArrayHighBound(m, 2), 3);
    const std::int32_t at13[] = {1, 3}, at01[] = {0, 1};
    VarArrayPut(m, Variant("z"), at13);
    VarArrayPut(m, Variant(4), at01);
    EXPECT_EQ(VarArrayGet(m, at13).AsAnsiString(), "z");
    EXPECT_EQ(VarArrayGet(m, at01).AsInteger(), 4);
    // A single index into a two-dimensional array is an invalid argument rather than a bounds
    // error.
    EXPECT_EQ(describe([&] { return VarArrayGet(m, 1); }), "!InvalidArg: Invalid argument");
    const std::int32_t outside[] = {2, 1};
    EXPECT_EQ(describe([&] { return VarArrayGet(m, outside); }), "!BadIndex: Variant array bounds error");
    // Growing the last dimension keeps every element where it was.
    VarArrayRedim(m, 5);
    EXPECT_EQ(VarArrayHighBound(m, 2), 5);
    EXPECT_EQ(VarArrayGet(m, at13).AsAnsiString(), "z");
    EXPECT_EQ(VarArrayGet(m, at01).AsInteger(), 4);
}

// VarArrayOf makes a one-dimensional Variant array starting at 0. VarArrayRedim sets the new high
// bound, filling added elements with Empty; shrinking to 0 leaves one element, and an empty
// VarArrayOf has high bound -1.
TEST_F(VariantTest, VarArrayOfAndRedim) {
    Variant a = VarArrayOf({Variant(1), Variant("two"), Variant(3.5)});
    EXPECT_EQ(a.VarType(), varArray | varVariant);
    EXPECT_EQ(VarArrayLowBound(a, 1), 0);
    EXPECT_EQ(VarArrayHighBound(a, 1), 2);
    EXPECT_EQ(VarArrayGet(a, 1).VarType(), varString);
    VarArrayRedim(a, 4);
    EXPECT_EQ(VarArrayHighBound(a, 1), 4);
    EXPECT_TRUE(VarArrayGet(a, 4).IsEmpty());
    EXPECT_EQ(VarArrayGet(a, 1).AsAnsiString(), "two");
    VarArrayRedim(a, 0);
    EXPECT_EQ(VarArrayHighBound(a, 1), 0);
    Variant none = VarArrayOf(std::span<const Variant>());
    EXPECT_EQ(VarArrayLowBound(none, 1), 0);
    EXPECT_EQ(VarArrayHighBound(none, 1), -1);
}

// Trace: the text plus ten elements makes 11, and copying the array adds ten more (21). Redim of b
// to 4 drops five elements (16), and leaving the block releases every remaining element, back to
// 1.
TEST_F(VariantTest, ArrayElementsReleaseTheirStrings) {
    AnsiString text("element");
    {
        Variant a = VarArrayCreate({0, 9}, varVariant);
        for (std::int32_t i = 0; i < 10; ++i) VarArrayPut(a, Variant(text), i);
        EXPECT_EQ(text.refCount(), 11);
        Variant b = a;
        EXPECT_EQ(text.refCount(), 21);
        VarArrayRedim(b, 4);
        EXPECT_EQ(text.refCount(), 16);
    }
    EXPECT_EQ(text.refCount(), 1);
}

TEST_F(VariantTest, ArrayDataGivesTheElementsInOrder) {
    Variant a = VarArrayOf({Variant(1), Variant(2), Variant(3)});
    // VArray points to the array data, whose Elements span lists the elements in index order.
    std::span<const Variant> elements = static_cast<const VarArrayData*>(a.VArray)->Elements();
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[2].AsInteger(), 3);
}

}  // namespace
}  // namespace rtl
