// Runtime type records and the life cycle of values: layouts and sizes, initializing,
// finalizing and copying (reference counts, ownership of by-reference targets), dynamic arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/runtime/values/type_records.h"
#include "engine/runtime/values/values.h"
#include "platform/exceptions.h"

namespace ps {
namespace {

// Builds a standalone type record for one base-type code and runs CalcSize so FRealSize is filled
// in; the caller owns the returned record.
std::unique_ptr<TPSTypeRec> Simple(std::uint8_t code) {
    auto type = std::make_unique<TPSTypeRec>(nullptr, code);
    type->CalcSize();
    return type;
}

// One parameter row: a base-type code and the FRealSize its record must report after CalcSize.
struct SizeCase {
    std::uint8_t code;
    std::uint32_t size;
};

class RuntimeTypeSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RuntimeTypeSize, FollowsThisMachinesValueSizes) {
    // The streamed BaseTypeName identifies which code failed, since only the row index would show
    // otherwise.
    EXPECT_EQ(Simple(GetParam().code)->FRealSize, GetParam().size) << BaseTypeName(GetParam().code);
}

// Each case is named after BaseTypeName of its code, and gtest requires these names to be distinct
// and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    AllFixedCodes, RuntimeTypeSize,
    ::testing::Values(SizeCase{tcReturnAddress, 16}, SizeCase{tcU8, 1}, SizeCase{tcS8, 1}, SizeCase{tcU16, 2},
                      SizeCase{tcS16, 2}, SizeCase{tcU32, 4}, SizeCase{tcS32, 4}, SizeCase{tcSingle, 4},
                      SizeCase{tcDouble, 8}, SizeCase{tcExtended, 10}, SizeCase{tcAnsiString, 8},
                      SizeCase{tcPointer, 24}, SizeCase{tcPChar, 8}, SizeCase{tcReserved15, 0},
                      SizeCase{tcVariant, 16}, SizeCase{tcS64, 8}, SizeCase{tcChar, 1}, SizeCase{tcWideString, 8},
                      SizeCase{tcWideChar, 2}, SizeCase{tcProcPtr, 24}, SizeCase{tcCurrency, 8},
                      SizeCase{tcClass, 8}, SizeCase{tcInterface, 8}, SizeCase{tcNotificationVariant, 0},
                      SizeCase{tcUnicodeString, 8}),
    [](const ::testing::TestParamInfo<SizeCase>& c) { return std::string(BaseTypeName(c.param.code)); });

// A fixture that owns the type records a test builds.
class RuntimeValues : public ::testing::Test {
protected:
    TPSTypeRec* Type(std::uint8_t code) { return Keep(Simple(code)); }
    // The field list must be in place before CalcSize, which derives FRealFieldOffsets and
    // FRealSize from it in the given order.
    TPSTypeRec_Record* Record(std::vector<TPSTypeRec*> fields) {
        auto rec = std::make_unique<TPSTypeRec_Record>(nullptr);
        rec->FFieldTypes = std::move(fields);
        rec->CalcSize();
        return static_cast<TPSTypeRec_Record*>(Keep(std::move(rec)));
    }
    // The element record must outlive the array record; fixture-made records do, because types_
    // holds them all until the fixture is destroyed.
    TPSTypeRec_Array* DynArray(TPSTypeRec* element) {
        auto arr = std::make_unique<TPSTypeRec_Array>(nullptr, element);
        arr->CalcSize();
        return static_cast<TPSTypeRec_Array*>(Keep(std::move(arr)));
    }
    // FArrayType and FSize have to be set before CalcSize, which multiplies the element size by
    // the count.
    TPSTypeRec_StaticArray* StaticArray(TPSTypeRec* element, std::uint32_t count) {
        auto arr = std::make_unique<TPSTypeRec_StaticArray>(nullptr);
        arr->FArrayType = element;
        arr->FSize = count;
        arr->CalcSize();
        return static_cast<TPSTypeRec_StaticArray*>(Keep(std::move(arr)));
    }
    // FBitSize is set before CalcSize, which turns the bit count into a byte size.
    TPSTypeRec_Set* Set(std::uint32_t bits) {
        auto set = std::make_unique<TPSTypeRec_Set>(nullptr);
        set->FBitSize = bits;
        set->CalcSize();
        return static_cast<TPSTypeRec_Set*>(Keep(std::move(set)));
    }

    // A heap value that is finalized and freed when the test ends.
    std::uint8_t* Value(TPSTypeRec* type) {
        // The value is paired with its type so TearDown can finalize it with the right layout.
        values_.push_back({CreateHeapValue(type), type});
        return static_cast<std::uint8_t*>(values_.back().first);
    }

    void TearDown() override {
        // Runs in reverse creation order, and before the members are destroyed, so every type
        // record a value refers to is still alive here.
        for (auto it = values_.rbegin(); it != values_.rend(); ++it) DestroyHeapValue(it->first, it->second);
    }

private:
    // Moves ownership into types_ and hands back a raw pointer; because the vector holds
    // unique_ptrs, that address stays valid when the vector grows.
    TPSTypeRec* Keep(std::unique_ptr<TPSTypeRec> type) {
        types_.push_back(std::move(type));
        return types_.back().get();
    }
    std::vector<std::unique_ptr<TPSTypeRec>> types_;
    std::vector<std::pair<void*, TPSTypeRec*>> values_;
};

TEST_F(RuntimeValues, RecordFieldsArePackedWithoutGaps) {
    // Offsets add up with no padding: U8 takes 1 (next 1), S32 takes 4 (next 5), Extended takes 10
    // (next 15), AnsiString takes 8 (next 23), and U16 takes 2, ending at 25.
    auto* rec = Record({Type(tcU8), Type(tcS32), Type(tcExtended), Type(tcAnsiString), Type(tcU16)});
    EXPECT_EQ(rec->FRealFieldOffsets, (std::vector<std::uint32_t>{0, 1, 5, 15, 23}));
    EXPECT_EQ(rec->FRealSize, 25u);
    // A static array of three 25-byte records is 75 bytes, while a dynamic array is a single
    // 8-byte reference whatever its element type.
    EXPECT_EQ(StaticArray(rec, 3)->FRealSize, 75u);
    EXPECT_EQ(DynArray(rec)->FRealSize, 8u);
}

TEST_F(RuntimeValues, SetByteSizeRoundsTheBitCountUp) {
    // The byte size is the bit count divided by 8 and rounded up: 256 gives 32, 9 gives 2, 8 gives
    // 1 and 0 gives 0.
    EXPECT_EQ(Set(256)->FRealSize, 32u);
    EXPECT_EQ(Set(9)->FRealSize, 2u);
    EXPECT_EQ(Set(8)->FRealSize, 1u);
    EXPECT_EQ(Set(0)->FRealSize, 0u);
}

TEST_F(RuntimeValues, TypesTooLargeToHoldAreMarked) {
    // With 8-byte elements the total exceeds what FRealSize can report, so CalcSize stores the
    // SizeTooLarge marker instead of a wrapped-around number.
    auto* big = StaticArray(Type(tcS64), StaticArrayCountLimit - 1);  // 4 GiB
    EXPECT_EQ(big->FRealSize, TPSTypeRec::SizeTooLarge);
}

TEST_F(RuntimeValues, InitializedValuesAreEmpty) {
    auto* rec = Record({Type(tcU8), Type(tcVariant), Type(tcAnsiString), Type(tcPointer)});
    std::uint8_t* p = Value(rec);
    // Every byte, including the variant, string and pointer fields, starts as zero after
    // CreateHeapValue.
    for (std::uint32_t i = 0; i < rec->FRealSize; ++i) ASSERT_EQ(p[i], 0) << "byte " << i;
    // The variant follows the 1-byte U8 field, so it is read at offset 1.
    VariantAt v(p + 1);
    EXPECT_TRUE(v->IsEmpty());
}

TEST_F(RuntimeValues, StringCopiesShareOrCopyByKind) {
    TPSTypeRec* ansi = Type(tcAnsiString);
    TPSTypeRec* unicode = Type(tcUnicodeString);
    TPSTypeRec* wide = Type(tcWideString);
    const rtl::AnsiString text("shared");
    std::uint8_t* a = Value(ansi);
    std::uint8_t* b = Value(ansi);
    StoreAnsi(a, text);
    ASSERT_TRUE(CopyValues(b, a, 1, ansi));
    EXPECT_EQ(LoadRef(a), LoadRef(b));
    // Three holders share the buffer: text, a and b; finalizing b drops the count back to 2 and
    // clears b's slot.
    EXPECT_EQ(text.refCount(), 3);
    FinalizeValue(b, ansi);
    EXPECT_EQ(LoadRef(b), nullptr);
    EXPECT_EQ(text.refCount(), 2);

    std::uint8_t* u1 = Value(unicode);
    std::uint8_t* u2 = Value(unicode);
    StoreUnicode(u1, rtl::UnicodeString(u"uni"));
    ASSERT_TRUE(CopyValues(u2, u1, 1, unicode));
    // UnicodeString copies share the buffer just as AnsiString copies do.
    EXPECT_EQ(LoadRef(u1), LoadRef(u2));

    std::uint8_t* w1 = Value(wide);
    std::uint8_t* w2 = Value(wide);
    StoreWide(w1, rtl::WideString(u"wide"));
    ASSERT_TRUE(CopyValues(w2, w1, 1, wide));
    EXPECT_NE(LoadRef(w1), LoadRef(w2)) << "wide strings are copied on every assignment";
    EXPECT_EQ(BorrowedWide(w2)->view(), u"wide");
}

TEST_F(RuntimeValues, FinalizingARecordReleasesItsVariantField) {
    auto* rec = Record({Type(tcU8), Type(tcVariant)});
    const rtl::AnsiString text("held by a variant");
    std::uint8_t* p = Value(rec);
    {
        // The inner block ends this VariantAt's lifetime before the reference count is checked.
        VariantAt v(p + 1);  // an unaligned field
        *v = rtl::Variant(text);
    }
    // One reference belongs to text and one to the variant stored in the record.
    EXPECT_EQ(text.refCount(), 2);
    FinalizeValue(p, rec);
    EXPECT_EQ(text.refCount(), 1);
}

TEST_F(RuntimeValues, StaticArraysCopyElementByElement) {
    auto* arr = StaticArray(Type(tcAnsiString), 3);
    std::uint8_t* a = Value(arr);
    std::uint8_t* b = Value(arr);
    const rtl::AnsiString text("x");
    // Elements sit 8 bytes apart, the size of an AnsiString slot.
    for (int i = 0; i < 3; ++i) StoreAnsi(a + 8 * i, text);
    ASSERT_TRUE(CopyValues(b, a, 1, arr));
    // text plus three elements in a plus three copied into b gives 7; finalizing a releases its
    // three, leaving 4.
    EXPECT_EQ(text.refCount(), 7);
    FinalizeValue(a, arr);
    EXPECT_EQ(text.refCount(), 4);
}

TEST_F(RuntimeValues, ByReferenceCopiesFollowOwnership) {
    TPSTypeRec* ptr = Type(tcPointer);
    TPSTypeRec* integer = Type(tcS32);
    std::int32_t shared = 7;
    std::uint8_t* unowned = Value(ptr);
    std::uint8_t* dest = Value(ptr);
    StorePointer(unowned, PointerValue{&shared, integer, 0});
    ASSERT_TRUE(CopyValues(dest, unowned, 1, ptr));
    // A target the pointer does not own is shared as it is, and the copy is not marked as owning
    // it either.
    EXPECT_EQ(LoadPointer(dest).Target, &shared);
    EXPECT_EQ(LoadPointer(dest).Owned, 0u);

    std::uint8_t* owned = Value(ptr);
    void* target = CreateHeapValue(integer);
    Store<std::int32_t>(target, 42);
    StorePointer(owned, PointerValue{target, integer, PointerOwnedNew});
    ASSERT_TRUE(CopyValues(dest, owned, 1, ptr));
    const PointerValue copy = LoadPointer(dest);
    EXPECT_NE(copy.Target, target) << "an owned target is duplicated";
    EXPECT_EQ(copy.Owned, PointerOwnedByCopy);
    EXPECT_EQ(Load<std::int32_t>(copy.Target), 42);

    std::uint8_t* empty = Value(ptr);
    StorePointer(empty, PointerValue{nullptr, integer, PointerOwnedNew});
    // A null source target makes the copy clear Target, TargetType and Owned in dest.
    ASSERT_TRUE(CopyValues(dest, empty, 1, ptr));  // frees dest's owned duplicate
    const PointerValue cleared = LoadPointer(dest);
    EXPECT_EQ(cleared.Target, nullptr);
    EXPECT_EQ(cleared.TargetType, nullptr);
    EXPECT_EQ(cleared.Owned, 0u);
}

// ---------------------------------------------------------------------------------------------
// Dynamic arrays

class RuntimeDynArrays : public RuntimeValues {
protected:
    // Each test gets fresh array types, kept by the base fixture for the whole test.
    void SetUp() override {
        strings = DynArray(Type(tcAnsiString));
        ints = DynArray(Type(tcS32));
    }
    // Reads the header of the block the value refers to, so the value must hold a non-null
    // reference.
    static std::int32_t RefCount(const void* value) { return DynArrayHeaderOf(LoadRef(value))->RefCount; }
    static std::uint8_t* Elements(const void* value) { return static_cast<std::uint8_t*>(LoadRef(value)); }

    TPSTypeRec_Array* strings = nullptr;
    TPSTypeRec_Array* ints = nullptr;
};

// With 8-byte slots, element 1 is at offset 8 and element 4 is at offset 32; growing keeps the old
// elements and zeroes the new ones.
TEST_F(RuntimeDynArrays, GrowingInitializesAndShrinkingFinalizes) {
    std::uint8_t* a = Value(strings);
    const rtl::AnsiString text("element");
    DynArraySetLength(a, strings, 2);
    ASSERT_EQ(DynArrayGetLength(a, strings), 2);
    EXPECT_EQ(LoadRef(Elements(a) + 8), nullptr);
    StoreAnsi(Elements(a) + 8, text);
    DynArraySetLength(a, strings, 5);
    EXPECT_EQ(BorrowedAnsi(Elements(a) + 8)->view(), "element");
    EXPECT_EQ(LoadRef(Elements(a) + 32), nullptr);
    // Shrinking to 1 finalizes element 1, so text is left as the string's only holder.
    DynArraySetLength(a, strings, 1);
    EXPECT_EQ(text.refCount(), 1) << "the dropped element released its string";
    DynArraySetLength(a, strings, 0);
    // Length 0 releases the block and leaves a null reference.
    EXPECT_EQ(LoadRef(a), nullptr);
}

TEST_F(RuntimeDynArrays, AssignmentSharesTheBlock) {
    std::uint8_t* a = Value(ints);
    std::uint8_t* b = Value(ints);
    DynArraySetLength(a, ints, 3);
    ASSERT_TRUE(CopyValues(b, a, 1, ints));
    EXPECT_EQ(LoadRef(a), LoadRef(b));
    // After the copy, a and b both refer to one block whose count is 2.
    EXPECT_EQ(RefCount(a), 2);
    FinalizeValue(b, ints);
    EXPECT_EQ(RefCount(a), 1);
}

TEST_F(RuntimeDynArrays, ResizingASharedArrayLeavesTheOtherHolderIntact) {
    std::uint8_t* a = Value(ints);
    std::uint8_t* b = Value(ints);
    DynArraySetLength(a, ints, 3);
    for (int i = 0; i < 3; ++i) Store<std::int32_t>(Elements(a) + 4 * i, 10 + i);
    ASSERT_TRUE(CopyValues(b, a, 1, ints));
    // b shares a's block, so resizing b gives it a block of its own holding a copy of element 0
    // (10); a keeps all three elements, with 12 at index 2.
    DynArraySetLength(b, ints, 1);
    EXPECT_NE(LoadRef(a), LoadRef(b));
    EXPECT_EQ(DynArrayGetLength(a, ints), 3);
    EXPECT_EQ(Load<std::int32_t>(Elements(a) + 8), 12);
    EXPECT_EQ(DynArrayGetLength(b, ints), 1);
    EXPECT_EQ(Load<std::int32_t>(Elements(b)), 10);
    EXPECT_EQ(RefCount(a), 1);
    EXPECT_EQ(RefCount(b), 1);
}

TEST_F(RuntimeDynArrays, ABlockWithNegativeCountIsNeverReleased) {
    // The block is made by hand: a count of -1 in its first 4 bytes and a length of 2 in the next
    // 4, with the elements starting after DynArrayHeaderSize.
    alignas(8) std::uint8_t block[DynArrayHeaderSize + 8] = {};
    Store<std::int32_t>(block, -1);
    Store<std::int32_t>(block + 4, 2);
    std::uint8_t* a = Value(ints);
    std::uint8_t* b = Value(ints);
    StoreRef(a, block + DynArrayHeaderSize);
    ASSERT_TRUE(CopyValues(b, a, 1, ints));
    // Copying from a block whose count is negative leaves that count as it was.
    EXPECT_EQ(Load<std::int32_t>(block), -1);
    DynArraySetLength(a, ints, 0);
    EXPECT_EQ(LoadRef(a), nullptr);
    EXPECT_EQ(Load<std::int32_t>(block + 4), 2) << "the static block is untouched";
    DynArraySetLength(b, ints, 3);  // a fresh block takes the two elements
    // Growing from such a block allocates a new one instead of resizing the stack buffer.
    EXPECT_NE(Elements(b), block + DynArrayHeaderSize);
    EXPECT_EQ(DynArrayGetLength(b, ints), 3);
}

TEST_F(RuntimeDynArrays, NonArrayTypesAreInvalidArrays) {
    std::uint8_t* p = Value(Type(tcS32));
    try {
        // Reaching the FAIL means no exception was thrown for a type that is not a dynamic array.
        DynArrayGetLength(p, Type(tcS32));
        FAIL() << "expected an exception";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message().view(), "Invalid array");
    }
    // DynArraySetLength rejects the same non-array type.
    EXPECT_THROW(DynArraySetLength(p, Type(tcS32), 1), rtl::Exception);
}

}  // namespace
}  // namespace ps
