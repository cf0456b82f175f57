// Script values turned into Variants (what host functions taking a Variant receive): the
// Variant type follows the value's base code, Boolean and TDateTime by export name, arrays
// become one-dimensional Variant arrays, and the kinds without a Variant form are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/runtime/host_calls/binder.h"
#include "engine/runtime/values/values.h"
#include "platform/codepage.h"
#include "platform/variant_array.h"

namespace ps {
namespace {

// One row of the parameterised table: Code and ExportName build the type record, Fill writes the
// raw value into a zeroed buffer, and the resulting Variant must have type Expected and, when Text
// is set, print as Text.
struct VariantCase {
    const char* Label;
    std::uint8_t Code;
    const char* ExportName;
    void (*Fill)(void* p);
    rtl::TVarType Expected;
    const char* Text;  // nullptr: the text depends on regional settings
};

// Lets gtest name a failing case by its label instead of dumping the struct's raw bytes.
void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.Label; }

// Writes a compile-time constant of type T at p, so each integer and character case can stay a
// plain function pointer in the table.
template <typename T, T Value>
void Put(void* p) {
    Store<T>(p, Value);
}
void PutOnePointFive(void* p) { Store<float>(p, 1.5f); }
void PutDouble(void* p) { Store<double>(p, 2.25); }
void PutExtended(void* p) { StoreExtended(p, 0.5L); }
// Stores the address of the literal, so the PChar case must read "abc" up to its terminating zero.
void PutText(void* p) { StoreRef(p, const_cast<char*>("abc")); }

class ValueToVariantTest : public ::testing::TestWithParam<VariantCase> {};

// The Boolean and TDateTime cases differ from Byte and Double only by the export name, so the name
// alone must switch the Variant type.
TEST_P(ValueToVariantTest, FollowsTheBaseCode) {
    const VariantCase& c = GetParam();
    TPSExec exec;
    TPSTypeRec type(&exec, c.Code);
    type.CalcSize();
    type.SetExportName(c.ExportName);
    // Thirty-two zeroed, 16-aligned bytes fit every value in the table; for the string cases the
    // zero fill leaves an empty reference, which must become an empty string.
    alignas(16) unsigned char value[32] = {};
    c.Fill(value);
    const rtl::Variant v = binder::ValueAsVariant(value, &type);
    EXPECT_EQ(v.VarType(), c.Expected);
    // The date case has no Text because its printed form depends on regional settings.
    if (c.Text) {
        // VarToUnicodeStr yields UTF-16, and converting it to UTF-8 lets it match the table's
        // narrow literals.
        EXPECT_EQ(rtl::Utf16ToUtf8(rtl::VarToUnicodeStr(v).view()), c.Text);
    }
}

// Currency shows the scaling: the raw int64 12500 must print as "1.25", so the stored integer is
// read as ten-thousandths.
const VariantCase kVariantCases[] = {
    {"BooleanByExportName", tcU8, "BOOLEAN", &Put<std::uint8_t, 1>, rtl::varBoolean, "True"},
    {"Byte", tcU8, "", &Put<std::uint8_t, 200>, rtl::varByte, "200"},
    {"ShortInt", tcS8, "", &Put<std::int8_t, -5>, rtl::varShortInt, "-5"},
    {"Word", tcU16, "", &Put<std::uint16_t, 65535>, rtl::varWord, "65535"},
    {"SmallInt", tcS16, "", &Put<std::int16_t, -300>, rtl::varSmallInt, "-300"},
    {"Cardinal", tcU32, "", &Put<std::uint32_t, 4000000000u>, rtl::varLongWord, "4000000000"},
    {"Integer", tcS32, "", &Put<std::int32_t, -7>, rtl::varInteger, "-7"},
    {"SingleAsDouble", tcSingle, "", &PutOnePointFive, rtl::varDouble, "1.5"},
    {"Double", tcDouble, "", &PutDouble, rtl::varDouble, "2.25"},
    {"DateTimeByExportName", tcDouble, "TDATETIME", &PutDouble, rtl::varDate, nullptr},
    {"ExtendedAsDouble", tcExtended, "", &PutExtended, rtl::varDouble, "0.5"},
    {"Int64", tcS64, "", &Put<std::int64_t, 5000000000>, rtl::varInt64, "5000000000"},
    {"Currency", tcCurrency, "", &Put<std::int64_t, 12500>, rtl::varCurrency, "1.25"},
    {"CharAsOneCharString", tcChar, "", &Put<char, 'a'>, rtl::varString, "a"},
    {"WideCharAsOneCharOleString", tcWideChar, "", &Put<char16_t, u'w'>, rtl::varOleStr, "w"},
    {"PCharUpToTheZero", tcPChar, "", &PutText, rtl::varString, "abc"},
    {"EmptyAnsiString", tcAnsiString, "", &Put<std::uint8_t, 0>, rtl::varString, ""},
    {"EmptyWideString", tcWideString, "", &Put<std::uint8_t, 0>, rtl::varOleStr, ""},
    {"EmptyUnicodeString", tcUnicodeString, "", &Put<std::uint8_t, 0>, rtl::varUString, ""},
};
// The name generator calls each instance after its Label, for example
// Values/ValueToVariantTest/Currency.
INSTANTIATE_TEST_SUITE_P(Values, ValueToVariantTest, ::testing::ValuesIn(kVariantCases),
                         [](const ::testing::TestParamInfo<VariantCase>& param) {
                             return std::string(param.param.Label);
                         });

// The date variant keeps the value as days.
TEST(ValueToVariantDateTest, DateKeepsTheValue) {
    TPSExec exec;
    TPSTypeRec type(&exec, tcDouble);
    type.CalcSize();
    type.SetExportName("TDATETIME");
    alignas(8) unsigned char value[8];
    // 45000.5 has to come back unchanged from AsDouble, so the date Variant stores the script's
    // day count with no epoch shift.
    Store<double>(value, 45000.5);
    EXPECT_DOUBLE_EQ(binder::ValueAsVariant(value, &type).AsDouble(), 45000.5);
}

// Each listed kind, and also an empty record, must throw rtl::Exception instead of producing a
// Variant.
TEST(ValueToVariantKindsTest, KindsWithoutAVariantFormAreRefused) {
    TPSExec exec;
    for (std::uint8_t code : {std::uint8_t{tcReturnAddress}, std::uint8_t{tcProcPtr}, std::uint8_t{tcSet},
                              std::uint8_t{tcClass}, std::uint8_t{tcInterface}, std::uint8_t{tcPointer}}) {
        std::unique_ptr<TPSTypeRec> type;
        // A set needs its own record class, and FBitSize has to be set before CalcSize so that the
        // set gets a size.
        if (code == tcSet) {
            auto set = std::make_unique<TPSTypeRec_Set>(&exec);
            set->FBitSize = 8;
            type = std::move(set);
        } else {
            type = std::make_unique<TPSTypeRec>(&exec, code);
        }
        type->CalcSize();
        alignas(16) unsigned char value[64] = {};  // a by-reference item without a target
        // Printing the code in the failure message shows which kind failed to throw.
        EXPECT_THROW(binder::ValueAsVariant(value, type.get()), rtl::Exception) << int{code};
    }
    TPSTypeRec_Record record(&exec);
    record.CalcSize();
    alignas(16) unsigned char value[8] = {};
    EXPECT_THROW(binder::ValueAsVariant(value, &record), rtl::Exception);
}

// A missing type record gives a null Variant rather than an exception.
TEST(ValueToVariantKindsTest, NoTypeRecordIsNull) {
    unsigned char value[8] = {};
    EXPECT_TRUE(binder::ValueAsVariant(value, nullptr).IsNull());
}

// Static and dynamic arrays: one dimension, bounds 0 to length - 1, elements by the same table.
TEST(ValueToVariantArrayTest, ArraysBecomeOneDimensionalVariantArrays) {
    TPSExec exec;
    TPSTypeRec boolean(&exec, tcU8);
    boolean.CalcSize();
    boolean.SetExportName("BOOLEAN");
    TPSTypeRec_StaticArray fixed(&exec);
    fixed.FArrayType = &boolean;
    fixed.FSize = 3;
    fixed.FStartOffset = 5;  // the declared low bound does not carry over
    fixed.CalcSize();
    // Three consecutive one-byte flags fit the one-byte BOOLEAN element type.
    const unsigned char flags[3] = {1, 0, 1};
    const rtl::Variant a = binder::ValueAsVariant(flags, &fixed);
    ASSERT_TRUE(a.IsArray());
    ASSERT_EQ(a.VArray->DimCount(), 1);
    EXPECT_EQ(a.VArray->Bounds()[0].LowBound, 0);
    EXPECT_EQ(a.VArray->Bounds()[0].ElementCount, 3);
    EXPECT_EQ(a.VArray->Elements()[0].VarType(), rtl::varBoolean);
    // The middle flag, 0, must read back as False.
    EXPECT_FALSE(a.VArray->Elements()[1].AsBoolean());

    TPSTypeRec wide(&exec, tcS64);
    wide.CalcSize();
    TPSTypeRec_Array dynamic(&exec, &wide);
    dynamic.CalcSize();
    // These eight bytes hold the dynamic array reference; after DynArraySetLength, LoadRef gives
    // the first element's address, where 7 is written.
    alignas(8) unsigned char ref[8] = {};
    DynArraySetLength(ref, &dynamic, 2);
    Store<std::int64_t>(LoadRef(ref), 7);
    const rtl::Variant d = binder::ValueAsVariant(ref, &dynamic);
    ASSERT_TRUE(d.IsArray());
    EXPECT_EQ(d.VArray->Bounds()[0].ElementCount, 2);
    EXPECT_EQ(d.VArray->Elements()[0].AsInt64(), 7);
    // Only the type of the second element is checked, not its value.
    EXPECT_EQ(d.VArray->Elements()[1].VarType(), rtl::varInt64);
    // Releases the storage that DynArraySetLength allocated.
    FinalizeValue(ref, &dynamic);

    // One element without a Variant form fails the whole array.
    TPSTypeRec procedural(&exec, tcProcPtr);
    procedural.CalcSize();
    TPSTypeRec_StaticArray handlers(&exec);
    handlers.FArrayType = &procedural;
    handlers.FSize = 1;
    handlers.CalcSize();
    alignas(16) unsigned char none[64] = {};
    // One procedural element makes the whole array throw, just as the scalar tcProcPtr case does.
    EXPECT_THROW(binder::ValueAsVariant(none, &handlers), rtl::Exception);
}

}  // namespace
}  // namespace ps
