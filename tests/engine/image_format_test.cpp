// Byte encoding of the image format (ByteWriter / ByteReader) and the format's code tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "engine/common/byte_io.h"
#include "engine/common/image_format.h"

namespace ps {
namespace {

// Builds a byte string from small integers. Each value is narrowed to char, so 0xFF becomes the
// byte with every bit set, and expected encodings can be spelled out byte by byte.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Every multi-byte value is laid out low byte first: 0x0102 becomes 02 01. The 32-bit -2 becomes
// FE FF FF FF through two's complement. Reals are their IEEE bit patterns in the same order, so
// 1.0f, whose pattern is 0x3F800000, ends with 80 3F.
TEST(ImageByteWriter, WritesLittleEndianIntegersAndFloats) {
  ByteWriter w;
  w.writeU8(0xAB);
  w.writeU16(0x0102);
  w.writeU32(0x01020304);
  w.writeI32(-2);
  w.writeU64(0x0102030405060708ull);
  w.writeF32(1.0f);
  w.writeF64(-2.0);
  EXPECT_EQ(w.bytes(), Bytes({0xAB, 0x02, 0x01, 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF,
                              0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  //
                              0x00, 0x00, 0x80, 0x3F,                          // 1.0f
                              0, 0, 0, 0, 0, 0, 0x00, 0xC0}));                 // -2.0
}

// An extended value takes ten bytes, low byte first: eight bytes of mantissa with the integer bit
// stored explicitly, then two bytes of sign and exponent. For -0.5 the sign bit joins exponent
// 0x3FFE to give the final pair FE BF.
TEST(ImageByteWriter, WritesExtendedAsTenX87Bytes) {
  ByteWriter w;
  w.writeExtended(1.0L);   // mantissa with the explicit integer bit, exponent 0x3FFF
  w.writeExtended(-0.5L);  // sign set, exponent 0x3FFE
  EXPECT_EQ(w.bytes(), Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F,  //
                              0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0xBF}));
}

// Short text carries a one-byte length and long text a four-byte length. Wide text carries a
// four-byte count of UTF-16 units, not characters. The second character is a surrogate pair, so
// two characters count as 3, and each unit is stored low byte first.
TEST(ImageByteWriter, WritesTextsWithTheirLengthPrefixes) {
  ByteWriter w;
  w.writeShortText("AB");
  w.writeLongText("xyz");
  w.writeWideText(u"\u00E9\U0001F600");  // one BMP character and one surrogate pair
  EXPECT_EQ(w.bytes(), Bytes({2, 'A', 'B',                 //
                              3, 0, 0, 0, 'x', 'y', 'z',   //
                              3, 0, 0, 0, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE}));
}

// The limit comes from the one-byte length prefix: 255 bytes plus the prefix make 256. The refused
// write must throw before appending anything, which the unchanged size then proves.
TEST(ImageByteWriter, RefusesShortTextOver255Bytes) {
  ByteWriter w;
  EXPECT_NO_THROW(w.writeShortText(std::string(255, 'a')));
  EXPECT_EQ(w.size(), 256u);
  EXPECT_THROW(w.writeShortText(std::string(256, 'a')), std::length_error);
  EXPECT_EQ(w.size(), 256u) << "a refused text writes nothing";
}

// patchU32 overwrites four bytes at an offset and never grows the buffer. In this six-byte buffer,
// offset 2 ends exactly at byte 6 and is allowed. Offset 3 would reach byte 7 and throws.
TEST(ImageByteWriter, PatchesU32InPlaceAndRefusesPatchesBeyondTheEnd) {
  ByteWriter w;
  w.writeU8(0xEE);
  w.writeU32(0);
  w.writeU8(0xEE);
  w.patchU32(1, 0xA1B2C3D4);
  EXPECT_EQ(w.bytes(), Bytes({0xEE, 0xD4, 0xC3, 0xB2, 0xA1, 0xEE}));
  EXPECT_NO_THROW(w.patchU32(2, 0));
  EXPECT_THROW(w.patchU32(3, 0), std::out_of_range);
  EXPECT_THROW(w.patchU32(100, 0), std::out_of_range);
}

// Reading in the order of the writes must give back each value. This includes an empty short text
// and a long text with an embedded NUL, which survives because its length is explicit. atEnd shows
// nothing was left unread.
TEST(ImageByteReader, RoundTripsEveryWrittenValue) {
  ByteWriter w;
  w.writeU8(200);
  w.writeU16(65535);
  w.writeU32(4000000000u);
  w.writeI32(std::numeric_limits<std::int32_t>::min());
  w.writeU64(std::numeric_limits<std::uint64_t>::max() - 1);
  w.writeF32(-3.25f);
  w.writeF64(6.02214076e23);
  w.writeShortText("");
  w.writeShortText("short");
  w.writeLongText(std::string("a\0b", 3));
  w.writeWideText(u"");
  w.writeWideText(u"\u017Eaba \U0001F600");
  w.writeBytes("raw");

  ByteReader r(w.bytes());
  EXPECT_EQ(r.readU8(), 200);
  EXPECT_EQ(r.readU16(), 65535);
  EXPECT_EQ(r.readU32(), 4000000000u);
  EXPECT_EQ(r.readI32(), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(r.readU64(), std::numeric_limits<std::uint64_t>::max() - 1);
  EXPECT_EQ(r.readF32(), -3.25f);
  EXPECT_EQ(r.readF64(), 6.02214076e23);
  EXPECT_EQ(r.readShortText(), "");
  EXPECT_EQ(r.readShortText(), "short");
  EXPECT_EQ(r.readLongText(), std::string_view("a\0b", 3));
  EXPECT_EQ(r.readWideText(), u"");
  EXPECT_EQ(r.readWideText(), u"\u017Eaba \U0001F600");
  EXPECT_EQ(r.readBytes(3), "raw");
  EXPECT_TRUE(r.atEnd());
}

// Signed zero, the limits, the smallest denormal and both infinities must each take ten bytes and
// read back equal. The signbit check is needed because 0.0 == -0.0 is true and would hide a lost
// sign.
TEST(ImageByteReader, RoundTripsExtendedValuesBitForBit) {
  const long double values[] = {0.0L,
                                -0.0L,
                                0.1L,
                                -2.5L,
                                std::numeric_limits<long double>::max(),
                                std::numeric_limits<long double>::min(),
                                std::numeric_limits<long double>::denorm_min(),
                                std::numeric_limits<long double>::infinity(),
                                -std::numeric_limits<long double>::infinity()};
  for (long double value : values) {
    ByteWriter w;
    w.writeExtended(value);
    ASSERT_EQ(w.size(), 10u);
    ByteReader r(w.bytes());
    const auto back = r.readExtended();
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, value);
    EXPECT_EQ(std::signbit(*back), std::signbit(value));
  }
  // NaN is checked apart from the others because it never compares equal to itself. Only its
  // NaN-ness has to survive the round trip.
  ByteWriter w;
  w.writeExtended(std::numeric_limits<long double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(*ByteReader(w.bytes()).readExtended()));
}

// Every read, given a buffer one byte too short, fails without moving and without reading
// past the end (the sanitizers would see that read).
TEST(ImageByteReader, ReadsPastTheEndFailAndLeaveThePositionAlone) {
  // Each case pairs a read with a buffer too short for it and a lambda that reports whether the
  // read produced a value.
  struct Case {
    const char* name;
    std::string bytes;  // one byte short of a complete value
    std::function<bool(ByteReader&)> read;
  };
  // The text cases cover both a cut-off length prefix and a cut-off body. The "huge" cases declare
  // far more data than the buffer holds: a count of 0x7FFFFFFF wide units asks for 0xFFFFFFFE
  // bytes. The bounds check must therefore hold for lengths near the top of the 32-bit range.
  const Case cases[] = {
      {"u8", "", [](ByteReader& r) { return r.readU8().has_value(); }},
      {"u16", Bytes({1}), [](ByteReader& r) { return r.readU16().has_value(); }},
      {"u32", Bytes({1, 2, 3}), [](ByteReader& r) { return r.readU32().has_value(); }},
      {"i32", Bytes({1, 2, 3}), [](ByteReader& r) { return r.readI32().has_value(); }},
      {"u64", std::string(7, 'x'), [](ByteReader& r) { return r.readU64().has_value(); }},
      {"f32", Bytes({1, 2, 3}), [](ByteReader& r) { return r.readF32().has_value(); }},
      {"f64", std::string(7, 'x'), [](ByteReader& r) { return r.readF64().has_value(); }},
      {"extended", std::string(9, 'x'),
       [](ByteReader& r) { return r.readExtended().has_value(); }},
      {"bytes", "abc", [](ByteReader& r) { return r.readBytes(4).has_value(); }},
      {"short text body", Bytes({4, 'a', 'b', 'c'}),
       [](ByteReader& r) { return r.readShortText().has_value(); }},
      {"short text length", "", [](ByteReader& r) { return r.readShortText().has_value(); }},
      {"long text body", Bytes({4, 0, 0, 0, 'a', 'b', 'c'}),
       [](ByteReader& r) { return r.readLongText().has_value(); }},
      {"long text length", Bytes({4, 0, 0}),
       [](ByteReader& r) { return r.readLongText().has_value(); }},
      {"long text huge length", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a'}),
       [](ByteReader& r) { return r.readLongText().has_value(); }},
      {"wide text body", Bytes({2, 0, 0, 0, 'a', 0, 'b'}),
       [](ByteReader& r) { return r.readWideText().has_value(); }},
      {"wide text huge count", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}),
       [](ByteReader& r) { return r.readWideText().has_value(); }},
  };
  // A failed read must leave position at 0 and remaining at the full size. So even a length prefix
  // that was read whole is given back when its body is missing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copy into an exact-size heap block so that an overread is an address-sanitizer error.
    const std::unique_ptr<char[]> exact(new char[c.bytes.size() + 1]);
    std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
    // The reader is told the exact data length and works on the heap copy, not on the string that
    // owns the bytes.
    ByteReader r(exact.get(), c.bytes.size());
    EXPECT_FALSE(c.read(r));
    EXPECT_EQ(r.position(), 0u);
    EXPECT_EQ(r.remaining(), c.bytes.size());
  }
}

// skip and seek accept a target equal to the size, which is the end, but nothing beyond it. From
// position 3, a skip of 4 would end at 7 of 6 bytes, so it is refused and the position stays at 3.
TEST(ImageByteReader, SeeksAndSkipsOnlyWithinTheBuffer) {
  ByteReader r(std::string_view("abcdef"));
  EXPECT_TRUE(r.skip(2));
  EXPECT_EQ(r.readBytes(1), "c");
  EXPECT_FALSE(r.skip(4));
  EXPECT_EQ(r.position(), 3u);
  EXPECT_TRUE(r.seek(6));
  EXPECT_TRUE(r.atEnd());
  EXPECT_FALSE(r.readU8().has_value());
  EXPECT_FALSE(r.seek(7));
  EXPECT_TRUE(r.seek(0));
  EXPECT_EQ(r.readBytes(6), "abcdef");
}

// All 256 byte values are scanned. A code is valid in an image when it is at most 28 and not one
// of the three listed codes. Finalization is needed exactly for the listed set. A code with the
// high bit set is invalid as it stands, and masking 0x8A with BaseTypeMask yields tcAnsiString.
TEST(ImageFormatTables, TypeCodesValidInAnImageAndNeedingFinalization) {
  const std::set<int> invalid = {tcReturnAddress, tcReserved15, tcNotificationVariant};
  const std::set<int> finalized = {10, 11, 12, 13, 16, 19, 22, 26, 28};
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const auto byte = static_cast<std::uint8_t>(code);
    EXPECT_EQ(IsValidImageTypeCode(byte), code <= 28 && !invalid.contains(code));
    EXPECT_EQ(NeedsFinalization(byte), finalized.contains(code));
  }
  EXPECT_FALSE(IsValidImageTypeCode(0x8A)) << "the export flag must be masked off first";
  EXPECT_EQ(0x8A & BaseTypeMask, tcAnsiString);
}

// Each base type that has a constant encoding gets a layout and a fixed size. The text and set
// layouts carry size 0 because their size is not fixed by the base type. All other byte values
// must map to Invalid, so a code with no encoding is refused.
TEST(ImageFormatTables, ConstantEncodingPerBaseType) {
  struct Case {
    BaseType code;
    ConstantLayout layout;
    std::uint32_t size;
  };
  const Case cases[] = {
      {tcU8, ConstantLayout::Fixed, 1},          {tcS8, ConstantLayout::Fixed, 1},
      {tcChar, ConstantLayout::Fixed, 1},        {tcU16, ConstantLayout::Fixed, 2},
      {tcS16, ConstantLayout::Fixed, 2},         {tcWideChar, ConstantLayout::Fixed, 2},
      {tcU32, ConstantLayout::Fixed, 4},         {tcS32, ConstantLayout::Fixed, 4},
      {tcSingle, ConstantLayout::Fixed, 4},      {tcProcPtr, ConstantLayout::Fixed, 4},
      {tcDouble, ConstantLayout::Fixed, 8},      {tcS64, ConstantLayout::Fixed, 8},
      {tcCurrency, ConstantLayout::Fixed, 8},    {tcExtended, ConstantLayout::Fixed, 10},
      {tcAnsiString, ConstantLayout::AnsiText, 0}, {tcPChar, ConstantLayout::AnsiText, 0},
      {tcWideString, ConstantLayout::WideText, 0}, {tcUnicodeString, ConstantLayout::WideText, 0},
      {tcSet, ConstantLayout::SetBitmap, 0},
  };
  // Collects the covered codes so that the second loop checks only the remaining byte values.
  std::set<int> encodable;
  for (const Case& c : cases) {
    SCOPED_TRACE(BaseTypeName(c.code));
    EXPECT_EQ(ConstantEncodingOf(c.code).Layout, c.layout);
    EXPECT_EQ(ConstantEncodingOf(c.code).FixedSize, c.size);
    encodable.insert(c.code);
  }
  for (int code = 0; code < 256; ++code) {
    if (encodable.contains(code)) continue;
    EXPECT_EQ(ConstantEncodingOf(static_cast<std::uint8_t>(code)).Layout, ConstantLayout::Invalid)
        << code;
  }
}

// Valid opcodes are 0 through 26 except 10, plus 255. Every byte value is checked, so a gap or an
// extra entry in the opcode table is caught.
TEST(ImageFormatTables, OpcodesAreExactlyZeroToTwentySixWithoutTenPlusNop) {
  for (int code = 0; code < 256; ++code) {
    const bool expected = (code <= 26 && code != 10) || code == 255;
    EXPECT_EQ(IsValidOpcode(static_cast<std::uint8_t>(code)), expected) << code;
  }
  EXPECT_EQ(OpcodeName(opPushExceptionHandler), "opPushExceptionHandler");
  EXPECT_EQ(OpcodeName(opNop), "opNop");
}

// Sizes follow the pointer width. A string is one pointer and a pointer value is three. A
// procedure pointer is a 4-byte number, 4 bytes of padding and a two-pointer method, which is 24
// bytes on a 64-bit build. Records, static arrays and sets report 0 because their size is
// computed.
TEST(ImageFormatTables, ValueSizesFollowTheSixtyFourBitLayout) {
  EXPECT_EQ(FixedValueSize(tcExtended), 10u);
  EXPECT_EQ(FixedValueSize(tcUnicodeString), sizeof(void*));
  EXPECT_EQ(FixedValueSize(tcPointer), 3 * sizeof(void*));
  EXPECT_EQ(FixedValueSize(tcProcPtr), 4 + 4 + 2 * sizeof(void*)) << "number, padding, method";
  for (BaseType computed : {tcRecord, tcStaticArray, tcSet}) {
    EXPECT_TRUE(IsValueSizeComputed(computed));
    EXPECT_EQ(FixedValueSize(computed), 0u);
  }
  EXPECT_FALSE(IsValueSizeComputed(tcS32));
  // SetByteSize rounds the element count up to whole bytes: 256 elements give 32, 9 give 2, and 0
  // gives 0.
  EXPECT_EQ(SetByteSize(256), 32u);
  EXPECT_EQ(SetByteSize(9), 2u);
  EXPECT_EQ(SetByteSize(0), 0u);
  // A stack item is the type reference plus the value, rounded up.
  EXPECT_EQ(AlignToStackItem(ReferenceSize + FixedValueSize(tcU8)), 16u);
  // Rounding takes the total from 16 to 24 between the 8-byte Int64 value and the 10-byte extended
  // value, while a one-byte value stays at 16.
  EXPECT_EQ(AlignToStackItem(ReferenceSize + FixedValueSize(tcExtended)), 24u);
  EXPECT_EQ(AlignToStackItem(ReferenceSize + FixedValueSize(tcS64)), 16u);
}

// Numbers up to 0x3FFFFFFF are globals. From 0x40000000 on they are stack-relative, with
// 0x60000000 as distance zero. So 0x60000001 gives +1, 0x5FFFFFFF gives -1, and 0x40000000 gives
// -0x20000000.
TEST(ImageFormatTables, VariableNumbersSplitIntoGlobalsAndStackRelative) {
  EXPECT_TRUE(IsGlobalVarNumber(0x3FFFFFFF));
  EXPECT_FALSE(IsGlobalVarNumber(0x40000000));
  EXPECT_EQ(StackRelativeDistance(0x60000001), 1);
  EXPECT_EQ(StackRelativeDistance(0x5FFFFFFF), -1);
  EXPECT_EQ(StackRelativeDistance(0x40000000), -0x20000000);
}

}  // namespace
}  // namespace ps
