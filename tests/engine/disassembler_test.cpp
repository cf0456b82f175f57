// Disassembler: the full listing of a hand-built image, refusal of malformed images with a
// message naming the fault and its offset, and robustness against truncated or corrupted input.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/common/byte_io.h"
#include "engine/common/disassembler.h"
#include "engine/common/image_format.h"
#include "tests/engine/sample_image.h"

namespace ps {
namespace {

using test::BuildImage;
using test::BuildSampleImage;
using test::ImageParts;

// Disassembles a copy of the bytes in a heap block of exactly their size, so that any read past
// the end is an address-sanitizer error (a std::string would hide it in its spare capacity).
Disassembly DisassembleExact(std::string_view bytes) {
  // The block holds exactly bytes.size() chars and no spare room, so even an empty view gives a
  // zero-length allocation that no byte may be read from.
  const std::unique_ptr<char[]> exact(new char[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), exact.get());
  // The block is freed when this returns, after the disassembly is complete; the tests then read
  // only the returned result.
  return DisassembleImage(std::string_view(exact.get(), bytes.size()));
}

// ByteWriter writes the value in the image's byte order, low bytes first, as the currency case
// below shows: U32(0) + U32(0x80000000) is read as the 64-bit value 0x8000000000000000.
std::string U32(std::uint32_t value) {
  ByteWriter w;
  w.writeU32(value);
  return w.take();
}

// Each int is cut to one char, so 0x9D, 0xFF and 254 each become one byte, and B({0}) gives a
// one-byte string holding a NUL, which a string literal could not express.
std::string B(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// An image of only a header and the given table bytes.
std::string TablesImage(std::uint32_t version, std::uint32_t typeCount, std::uint32_t procCount,
                        std::uint32_t varCount, std::uint32_t mainProcNo,
                        const std::string& tables) {
  // Everything else in ImageParts is left at its defaults, so the image is the header plus exactly
  // `tables`. The first table byte lands at offset 28, right after the 28-byte header, which is
  // why the messages below start counting there.
  ImageParts parts;
  parts.version = version;
  parts.typeCount = typeCount;
  parts.procCount = procCount;
  parts.varCount = varCount;
  parts.mainProcNo = mainProcNo;
  parts.tables = tables;
  return BuildImage(parts);
}

// NoneIndex as the main procedure keeps the main-procedure range check from firing when procCount
// is 0; passing 0 instead is what the "main procedure beyond the table" case does.
std::string TypesImage(std::uint32_t version, std::uint32_t typeCount, const std::string& types) {
  return TablesImage(version, typeCount, 0, 0, NoneIndex, types);
}

// A version-20 image with the given type entries and one script procedure with `code`;
// `trailing` bytes follow the code block.
std::string CodeImage(std::uint32_t typeCount, const std::string& types, const std::string& code,
                      const std::string& trailing = "") {
  // The procedure entry is a flags byte of 0 (a script procedure) followed by two 32-bit fields,
  // offset and length. Its offset field starts one byte past the type entries, and
  // codeOffsetFields records that position.
  ImageParts parts;
  parts.version = 20;
  parts.typeCount = typeCount;
  parts.procCount = 1;
  parts.mainProcNo = 0;
  parts.tables = types + B({0}) + U32(0) + U32(0);
  parts.codeOffsetFields = {types.size() + 1};
  parts.codeBlocks = {code};
  // Trailing bytes go after the whole built image, so they are inside the image but outside the
  // code block; the string-constant case relies on that difference.
  return BuildImage(parts) + trailing;
}

// ---------------------------------------------------------------------------------------------
// The sample image

constexpr std::string_view kSampleTypesHead = R"(type table
  T0 tcU8
  T1 tcS32 export 'INTEGER'
)";

// Only the version-23 listing includes these lines: the version-20 test leaves them out, and
// version 20 makes no room for attribute blocks.
constexpr std::string_view kSampleTypeAttributes = R"(    attribute 'RANGE' (T1(-7), T0(200))
    attribute 'MARKER' ()
)";

// The tail lists T2 to T25, which with the head's T0 and T1 gives the 26 types that SampleHeader
// announces.
constexpr std::string_view kSampleTypesTail = R"(  T2 tcAnsiString
  T3 tcRecord fields T0 T1
  T4 tcStaticArray of T1 count 10 start -1
  T5 tcSet bits 9 bytes 2
  T6 tcClass 'TOBJECT' export 'TOBJECT'
  T7 tcPointer
  T8 tcArray of T1
  T9 tcInterface {00020400-0000-0000-C000-000000000046}
  T10 tcProcPtr func(val, var)
  T11 tcUnicodeString
  T12 tcDouble
  T13 tcExtended
  T14 tcCurrency
  T15 tcS64
  T16 tcChar
  T17 tcWideChar
  T18 tcSingle
  T19 tcS8
  T20 tcU16
  T21 tcS16
  T22 tcU32
  T23 tcPChar
  T24 tcWideString
  T25 tcVariant
)";

// The helper always starts 433 bytes after main, main's length. For version 23 that gives 457 +
// 433 = 890, and 890 + 38 = 928, the image size asserted below.
std::string SampleProcAndVarTables(std::uint32_t mainOffset, std::uint32_t helperOffset) {
  return R"(procedure table
  P0 import 'PRINT' decl proc(val)
  P1 import '' decl 'class:TOBJECT|FREE'
    attribute 'HOST' (T2('free'))
  P2 script at )" +
         std::to_string(mainOffset) + R"( length 433 export '!MAIN' decl '-1'
  P3 script at )" +
         std::to_string(helperOffset) + R"( length 38 export 'HELPER' decl '1 @1 !1'
    attribute 'OBSOLETE' ()
variable table
  G0 T1
  G1 T3 export 'REC'
  G2 T8
  G3 T7
  G4 T10
)";
}

// Offsets are counted from the start of each procedure's block, so each block starts at 0000 and
// jump targets use the same numbering. Main's last instruction, opReturn at 0432, is one byte
// long, hence length 433. HELPER's opReturn at 0037 gives 38.
constexpr std::string_view kSampleCode = R"(code P2 '!MAIN'
  0000 opPushType T1
  0005 opPush G0
  0011 opPushVar G1[1]
  0021 opCall P3 'HELPER'
  0026 opPop
  0027 opPop
  0028 opAssign G0, T1(42)
  0043 opCalculate coSubtract, G0, T1(-5)
  0059 opCompare cmpLess, Base+1, G0, T22(100)
  0080 opJumpIfFalse -> 0110, Base+1
  0090 opJumpIfTrue -> 0110, G2[Base-1]
  0104 opCallVar G4
  0110 opSetPointer G3, G0
  0121 opBooleanNot G0
  0127 opNegate G2[0]
  0137 opSetFlag G0, invert 1
  0144 opJumpIfFlag -> 0149
  0149 opPushExceptionHandler finally -> 0173, except none, finally2 none, end -> 0176
  0166 opCall P0 'PRINT'
  0171 opPopExceptionHandler ehEndTry
  0173 opNop
  0174 opPopExceptionHandler ehEndFinally
  0176 opBitwiseNot G0
  0182 opSetCopyPointer G3, G1
  0193 opIncrement G0
  0199 opDecrement G1[1]
  0209 opPushType T1
  0214 opPopJump -> 0219
  0219 opPush T0(255)
  0226 opPush T19(-128)
  0233 opPush T20(65535)
  0241 opPush T21(-32768)
  0249 opPush T22(4294967295)
  0259 opPush T1(-2147483648)
  0269 opPush T15(-9223372036854775807)
  0283 opPush T18(1.5)
  0293 opPush T12(0.1)
  0307 opPush T13(-2.5)
  0323 opPush T14(-12.3456)
  0337 opPush T16('A')
  0344 opPush T17(#8364)
  0352 opPush T2('it''s'#10)
  0367 opPush T23('')
  0377 opPush T11('h'#233'llo')
  0397 opPush T24('w')
  0409 opPush T5([0,3,8])
  0417 opPush T10(P3)
  0427 opPop2Jump -> 0432
  0432 opReturn
code P3 'HELPER'
  0000 opDecrement Base-2
  0006 opCompare cmpGreater, Base-3, Base-2, T1(0)
  0027 opJumpIfTrue -> 0000, Base-3
  0037 opReturn
)";

// The counts follow the tables below: 26 types T0 to T25, 4 procedures P0 to P3, 5 variables G0 to
// G4, and P2 as main.
std::string SampleHeader(std::uint32_t version) {
  return "magic KRPS\nversion " + std::to_string(version) +
         "\ntypes 26\nprocs 4\nvars 5\nmain P2\n";
}

// The sample image's code is written by a builder that checks each instruction against its
// opcode's row in the instruction table: a missing, extra or wrongly sized argument is refused.
TEST(DisasmSampleImage, ItsCodeBuilderRefusesArgumentsOutsideTheOpcodeShape) {
  // `fits` says whether finish() is expected to accept the single instruction that `build` writes.
  struct Case {
    const char* what;
    void (*build)(test::CodeBuilder&);
    bool fits;
  };
  // The bad shapes are a missing operand, an extra operand, a byte where a 32-bit number belongs,
  // and a byte and a variable swapped; each must throw std::logic_error.
  const Case cases[] = {
      {"two operands", [](test::CodeBuilder& c) { c.op(opAssign).var(0).var(1); }, true},
      {"operator and two operands", [](test::CodeBuilder& c) { c.op(opCalculate).byte(coAdd).var(0).var(1); }, true},
      {"four handler jumps", [](test::CodeBuilder& c) { c.op(opPushExceptionHandler).noJump().noJump().noJump().noJump(); }, true},
      {"no arguments", [](test::CodeBuilder& c) { c.op(opReturn); }, true},
      {"an operand short", [](test::CodeBuilder& c) { c.op(opAssign).var(0); }, false},
      {"an argument too many", [](test::CodeBuilder& c) { c.op(opPop).var(0); }, false},
      {"a byte where a number goes", [](test::CodeBuilder& c) { c.op(opCall).byte(1); }, false},
      {"arguments out of order", [](test::CodeBuilder& c) { c.op(opSetFlag).byte(1).var(0); }, false},
  };
  // Each case gets a new builder, so a refused instruction cannot affect the next case.
  for (const Case& c : cases) {
    test::CodeBuilder code;
    c.build(code);
    if (c.fits) {
      EXPECT_NO_THROW(code.finish()) << c.what;
    } else {
      EXPECT_THROW(code.finish(), std::logic_error) << c.what;
    }
  }
}

// Version 23 is the newest accepted version, and its tables include type attribute blocks.
TEST(DisasmSampleImage, ListsVersion23WithAttributeBlocks) {
  // The listing must match the concatenated expected text exactly, whitespace included.
  const std::string image = BuildSampleImage(23);
  const Disassembly result = DisassembleExact(image);
  ASSERT_TRUE(result.ok) << result.error;
  // Code follows the tables: 28 header + 258 type + 139 procedure + 32 variable bytes.
  const std::string expected = SampleHeader(23) + std::string(kSampleTypesHead) +
                               std::string(kSampleTypeAttributes) + std::string(kSampleTypesTail) +
                               SampleProcAndVarTables(457, 890) + std::string(kSampleCode);
  // The expected code offsets come from the byte counts in the comment above: 28 + 258 + 139 + 32
  // = 457 for main.
  EXPECT_EQ(result.listing, expected);
  EXPECT_EQ(image.size(), 928u);
}

// Version 20 takes the same tables without type attribute blocks, so everything after the types
// moves down by 144 bytes.
TEST(DisasmSampleImage, ListsVersion20WithoutTypeAttributeBlocks) {
  const std::string image = BuildSampleImage(20);
  const Disassembly result = DisassembleExact(image);
  ASSERT_TRUE(result.ok) << result.error;
  // The 144 bytes of type attribute blocks are gone, so the code starts at 457 - 144.
  const std::string expected = SampleHeader(20) + std::string(kSampleTypesHead) +
                               std::string(kSampleTypesTail) + SampleProcAndVarTables(313, 746) +
                               std::string(kSampleCode);
  // The helper moves by the same amount: 890 - 144 = 746.
  EXPECT_EQ(result.listing, expected);
}

// Changing one byte is enough because the version is a 32-bit field at offset 4 stored low byte
// first, and both 23 and 20 fit in that byte.
TEST(DisasmSampleImage, ReadingTheVersion23TablesAsVersion20Fails) {
  std::string image = BuildSampleImage(23);
  // The tables still hold version-23 attribute blocks, but the reader now expects none.
  image[ImageHeader::VersionOffset] = 20;
  const Disassembly result = DisassembleExact(image);
  // T0's code byte is at 28. Its four-byte attribute count of zero at 29 to 32 is now taken as
  // T1's entry, so the first byte, 0, is rejected as a type code.
  ASSERT_FALSE(result.ok);
  // T0's empty attribute count (four zero bytes) is read as type 1's code byte.
  EXPECT_EQ(result.error, "invalid base type code 0 at offset 29 in type 1");
}

// Every prefix of the sample image is refused: either a table runs out of bytes, or (once a
// script procedure's entry is complete) its code block no longer fits.
TEST(DisasmSampleImage, RefusesEveryTruncation) {
  // Group 2 captures the offset the message names, so it can be compared with the prefix length.
  const std::regex truncated(
      "truncated (header|type table|attribute block|procedure table|variable table) "
      "at offset ([0-9]+)( .*)?");
  // Only procedures 2 and 3 are script procedures with code blocks; P0 and P1 are imports.
  const std::regex outside("code block outside the image .* in procedure [23]");
  for (std::uint32_t version : {20u, 23u}) {
    const std::string image = BuildSampleImage(version);
    // Every proper prefix is tried, from the empty input up to one byte short of the whole image.
    for (std::size_t length = 0; length < image.size(); ++length) {
      SCOPED_TRACE("version " + std::to_string(version) + ", prefix " + std::to_string(length));
      const Disassembly result = DisassembleExact(std::string_view(image).substr(0, length));
      ASSERT_FALSE(result.ok);
      std::smatch match;
      if (std::regex_match(result.error, match, truncated)) {
        // The named offset may not lie past the end of the prefix: the reader stopped at or before
        // the cut.
        EXPECT_LE(std::stoul(match[2]), length) << result.error;
      } else {
        // A message that is not a truncation must be the code-block bounds check, which is reached
        // once a complete script procedure entry points past the shortened image.
        EXPECT_TRUE(std::regex_match(result.error, outside)) << result.error;
      }
    }
  }
}

// Single-byte corruptions anywhere must give a listing or a refusal, never a crash or a read
// outside the image (checked by the sanitizers).
TEST(DisasmSampleImage, SurvivesEverySingleByteCorruption) {
  // 928 positions times 5 values gives 4640 disassemblies, each into its own exact-size block.
  const std::string image = BuildSampleImage(23);
  int refused = 0;
  for (std::size_t at = 0; at < image.size(); ++at) {
    // The values cover zero, one, both sides of the 0x80 export flag, and all bits set.
    for (unsigned char value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      std::string corrupt = image;
      corrupt[at] = static_cast<char>(value);
      const Disassembly result = DisassembleExact(corrupt);
      // Exactly one outcome is allowed: a success with an empty error, or a refusal with a
      // message.
      ASSERT_NE(result.ok, !result.error.empty()) << "at " << at;
      refused += result.ok ? 0 : 1;
    }
  }
  // At least one corruption must be refused; a wrong magic byte, for example, always is.
  EXPECT_GT(refused, 0);
}

// ---------------------------------------------------------------------------------------------
// Specific malformed images

struct Malformed {
  // The name is used in the test's name and when a failing case is printed.
  const char* name;
  // The complete image bytes passed to the disassembler.
  std::string image;
  // The full error text the disassembler must produce for this image.
  const char* error;
};

// Makes gtest print the case name instead of dumping the image bytes when a case fails.
void PrintTo(const Malformed& malformed, std::ostream* out) { *out << malformed.name; }

// The image is taken by value, so the sample passed in is not changed.
std::string WithByte(std::string image, std::size_t at, char value) {
  image[at] = value;
  return image;
}

// The header fields named here are magic at offset 0, version at 4 and main procedure at 20.
std::vector<Malformed> MalformedHeaders() {
  const std::string sample = BuildSampleImage();
  // The 27-byte prefix is one byte short of the header; byte 3 is the magic's last letter; 11 and
  // 24 lie just outside the accepted range of 12 to 23.
  return {
      {"header shorter than 28 bytes", sample.substr(0, 27),
       "truncated header at offset 27 (28 bytes needed)"},
      {"empty input", "", "truncated header at offset 0 (28 bytes needed)"},
      {"wrong magic", WithByte(sample, 3, 'X'), "invalid magic 'KRPX' at offset 0"},
      {"version 11", TypesImage(11, 0, ""),
       "unsupported version 11 at offset 4 (accepted 12 to 23)"},
      {"version 24", TypesImage(24, 0, ""),
       "unsupported version 24 at offset 4 (accepted 12 to 23)"},
      {"main procedure beyond the table", TablesImage(23, 0, 0, 0, 0, ""),
       "main procedure P0 out of range at offset 20 (procedure count 0)"},
  };
}

// A type entry starts with a code byte whose high bit is the export flag and whose low seven bits
// are the code, so 0x9D is read as 29 and 0xFF as 127.
std::vector<Malformed> MalformedTypes() {
  // Messages give the offset of the field at fault. For the later-type record in version 23, T0
  // takes bytes 28 to 32 (code plus empty attribute count), T1's code is at 33, its count at 34,
  // field 0 at 38 and field 1 at 42. A type may refer only to types listed before it.
  return {
      {"code 0", TypesImage(20, 1, B({0x00})), "invalid base type code 0 at offset 28 in type 0"},
      {"code 15", TypesImage(20, 1, B({0x0F})),
       "invalid base type code 15 at offset 28 in type 0"},
      {"code 27", TypesImage(20, 1, B({0x1B})),
       "invalid base type code 27 at offset 28 in type 0"},
      {"code 29", TypesImage(20, 1, B({29})), "invalid base type code 29 at offset 28 in type 0"},
      {"code 29 with export flag", TypesImage(20, 1, B({0x9D})),
       "invalid base type code 29 at offset 28 in type 0"},
      {"code 127 with export flag", TypesImage(20, 1, B({0xFF})),
       "invalid base type code 127 at offset 28 in type 0"},
      {"record without fields", TypesImage(20, 1, B({tcRecord}) + U32(0)),
       "record without fields at offset 29 in type 0"},
      {"record field of its own type", TypesImage(20, 1, B({tcRecord}) + U32(1) + U32(0)),
       "forward type reference T0 at offset 33 in type 0"},
      {"record field of a later type",
       TypesImage(23, 3, B({tcU8}) + U32(0) + B({tcRecord}) + U32(2) + U32(0) + U32(2)),
       "forward type reference T2 at offset 42 in type 1"},
      {"array of a later type", TypesImage(20, 2, B({tcArray}) + U32(1) + B({tcU8})),
       "forward type reference T1 at offset 29 in type 0"},
      {"static array of 0x20000000 elements",
       TypesImage(20, 2, B({tcU8, tcStaticArray}) + U32(0) + U32(0x20000000) + U32(0)),
       "static array count 536870912 (must be below 536870912) at offset 34 in type 1"},
      {"set of 257 bits", TypesImage(20, 1, B({tcSet}) + U32(257)),
       "set of 257 bits (at most 256) at offset 29 in type 0"},
      {"class name of 256 bytes",
       TypesImage(20, 1, B({tcClass}) + U32(256) + std::string(256, 'A')),
       "class name length 256 (at most 255) at offset 29 in type 0"},
      {"parameter info of 256 bytes",
       TypesImage(20, 1, B({tcProcPtr}) + U32(256) + std::string(256, '\0')),
       "parameter info length 256 (at most 255) at offset 29 in type 0"},
      {"class name beyond the image", TypesImage(20, 1, B({tcClass}) + U32(5) + "AB"),
       "truncated type table at offset 33 in type 0"},
      {"interface GUID cut short", TypesImage(20, 1, B({tcInterface}) + std::string(15, 'g')),
       "truncated type table at offset 29 in type 0"},
      {"export name over 0x40000000 bytes", TypesImage(20, 1, B({0x8A}) + U32(0x40000001)),
       "export name length 1073741825 (at most 1073741824) at offset 29 in type 0"},
      {"export name beyond the image", TypesImage(20, 1, B({0x8A}) + U32(3) + "AB"),
       "truncated type table at offset 33 in type 0"},
      {"missing type entry", TypesImage(20, 2, B({tcU8})),
       "truncated type table at offset 29 in type 1"},
  };
}

// The attribute is: count 1, a name of length 1, "A", and one value, so the value's type number
// always lands at offset 29 + 13 = 42 when the type code is at 28.
std::vector<Malformed> MalformedAttributes() {
  const std::string oneAttribute = U32(1) + U32(1) + "A" + U32(1);
  // Version 21 already expects an attribute block after each type. The procedure case is a flags
  // byte at 28, a name length byte at 29 and 'P' at 30, which leaves the attribute block at 31
  // with nothing there.
  return {
      {"version 21 type without attribute block", TypesImage(21, 1, B({tcU8})),
       "truncated attribute block at offset 29 in type 0"},
      {"attribute name beyond the image", TypesImage(23, 1, B({tcU8}) + U32(1) + U32(100) + "A"),
       "truncated attribute block at offset 33 in type 0"},
      {"attribute value of a later type", TypesImage(23, 2, B({tcS32}) + oneAttribute + U32(1)),
       "attribute value type T1 out of range at offset 42 in type 0"},
      {"attribute value of a type without encoding",
       TypesImage(23, 1, B({tcVariant}) + oneAttribute + U32(0)),
       "attribute value of type T0 (tcVariant) has no encoding at offset 42 in type 0"},
      {"attribute value cut short", TypesImage(23, 1, B({tcS32}) + oneAttribute + U32(0) + "ab"),
       "truncated attribute block at offset 46 in type 0"},
      {"procedure attribute block missing",
       TablesImage(20, 0, 1, 0, NoneIndex, B({ProcFlagImported | ProcFlagAttributes, 1, 'P'})),
       "truncated attribute block at offset 31 in procedure 0"},
  };
}

// Each image is 37 bytes long: the 28-byte header, then a flags byte at 28, the code offset at 29
// and the length at 33. Bounds errors name offset 29.
std::vector<Malformed> MalformedProcsAndVars() {
  auto scriptProc = [](std::uint32_t offset, std::uint32_t length) {
    return TablesImage(20, 0, 1, 0, 0, B({0}) + U32(offset) + U32(length));
  };
  // The wrapping case matters because 28 + 0xFFFFFFFF wraps to 27 in 32-bit arithmetic, yet it
  // must still be refused. For script exports, the name length follows the length field at 37, and
  // an empty name moves the declaration length to 41.
  return {
      {"empty code block", scriptProc(28, 0), "empty code block at offset 29 in procedure 0"},
      {"code block at the image end", scriptProc(37, 1),
       "code block outside the image (offset 37, length 1, image 37 bytes) at offset 29 in "
       "procedure 0"},
      {"code block reaching beyond the image", scriptProc(28, 10),
       "code block outside the image (offset 28, length 10, image 37 bytes) at offset 29 in "
       "procedure 0"},
      {"code block length wrapping around", scriptProc(28, 0xFFFFFFFF),
       "code block outside the image (offset 28, length 4294967295, image 37 bytes) at offset "
       "29 in procedure 0"},
      {"import declaration longer than the rest",
       TablesImage(20, 0, 1, 0, NoneIndex,
                   B({ProcFlagImported | ProcFlagExportInfo, 1, 'P'}) + U32(10) + "ab"),
       "truncated procedure table at offset 31 in procedure 0"},
      {"import name beyond the image",
       TablesImage(20, 0, 1, 0, NoneIndex, B({ProcFlagImported, 9, 'P'})),
       "truncated procedure table at offset 29 in procedure 0"},
      {"script export name over 0x40000000 bytes",
       TablesImage(20, 0, 1, 0, NoneIndex,
                   B({ProcFlagExportInfo}) + U32(28) + U32(1) + U32(0x40000001)),
       "export name length 1073741825 (at most 1073741824) at offset 37 in procedure 0"},
      {"script export declaration over 0x40000000 bytes",
       TablesImage(20, 0, 1, 0, NoneIndex,
                   B({ProcFlagExportInfo}) + U32(28) + U32(1) + U32(0) + U32(0x40000001)),
       "export declaration length 1073741825 (at most 1073741824) at offset 41 in procedure 0"},
      {"variable of an unknown type", TablesImage(20, 1, 0, 1, NoneIndex, B({tcU8}) + U32(5) + B({0})),
       "type T5 out of range at offset 29 in variable 0"},
      {"variable flags missing", TablesImage(20, 1, 0, 1, NoneIndex, B({tcU8}) + U32(0)),
       "truncated variable table at offset 33 in variable 0"},
      {"variable export name beyond the image",
       TablesImage(20, 1, 0, 2, NoneIndex, B({tcU8}) + U32(0) + B({0}) + U32(0) + B({1}) + U32(4)),
       "truncated variable table at offset 39 in variable 1"},
  };
}

// The code offsets in these messages count from the block start. A truncated instruction is
// reported at the offset of its opcode, not at the byte that ran short: opIncrement at 0001 in
// "operand cut after its kind".
std::vector<Malformed> MalformedCode() {
  const std::string variantAndString = B({tcVariant, tcAnsiString});
  // In the no-encoding case, one-byte opPop at 0000 puts opPush at 0001, and the error names the
  // operand at 0002. In the string case the length 5 needs bytes that exist only in the trailing
  // "cde", past the block's end.
  return {
      {"opcode 10", CodeImage(0, "", B({10})), "invalid opcode 10 at 0000 in procedure 0"},
      {"opcode 27", CodeImage(0, "", B({opNop, 27})), "invalid opcode 27 at 0001 in procedure 0"},
      {"opcode 254", CodeImage(0, "", B({opReturn, opNop, 254})),
       "invalid opcode 254 at 0002 in procedure 0"},
      {"operand kind 4", CodeImage(0, "", B({opPush, 4}) + U32(0)),
       "invalid operand kind 4 at 0001 in procedure 0"},
      {"constant of an unknown type", CodeImage(0, "", B({opPush, okConstant}) + U32(9)),
       "constant type T9 out of range at 0001 in procedure 0"},
      {"constant of a type without encoding",
       CodeImage(2, variantAndString, B({opPop, opPush, okConstant}) + U32(0) + std::string(16, 0)),
       "constant of type T0 (tcVariant) has no encoding at 0002 in procedure 0"},
      {"call with a short procedure number", CodeImage(0, "", B({opCall, 1, 2})),
       "truncated instruction at 0000 in procedure 0"},
      {"operand cut after its kind", CodeImage(0, "", B({opNop, opIncrement, okVariable, 0})),
       "truncated instruction at 0001 in procedure 0"},
      {"element without its index",
       CodeImage(0, "", B({opIncrement, okElement}) + U32(0) + B({1, 0})),
       "truncated instruction at 0000 in procedure 0"},
      {"exception handler with three offsets",
       CodeImage(0, "", B({opPushExceptionHandler}) + U32(0) + U32(0) + U32(0)),
       "truncated instruction at 0000 in procedure 0"},
      {"set flag without its invert byte", CodeImage(0, "", B({opSetFlag, okVariable}) + U32(0)),
       "truncated instruction at 0000 in procedure 0"},
      // The string's bytes exist in the image after the block, but not inside the block.
      {"string constant running past the block",
       CodeImage(2, variantAndString, B({opPush, okConstant}) + U32(1) + U32(5) + "ab", "cde"),
       "truncated instruction at 0000 in procedure 0"},
  };
}

// Parameterized over Malformed; the five groups below each instantiate it.
class DisasmRefuses : public ::testing::TestWithParam<Malformed> {};

TEST_P(DisasmRefuses, WithMessageNamingFaultAndOffset) {
  // DisassembleExact makes any read past the malformed image's end visible to the sanitizer.
  const Disassembly result = DisassembleExact(GetParam().image);
  EXPECT_FALSE(result.ok) << result.listing;
  EXPECT_EQ(result.error, GetParam().error);
  // A refusal may not return a partial listing.
  EXPECT_TRUE(result.listing.empty());
}

// gtest test names may contain only letters, digits and underscores, so every other character of
// the case name becomes '_'.
std::string CaseName(const ::testing::TestParamInfo<Malformed>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

// Each group gets its own prefix, so names such as "code_0" in Types and "opcode_10" in Code stay
// apart.
INSTANTIATE_TEST_SUITE_P(Header, DisasmRefuses, ::testing::ValuesIn(MalformedHeaders()), CaseName);
INSTANTIATE_TEST_SUITE_P(Types, DisasmRefuses, ::testing::ValuesIn(MalformedTypes()), CaseName);
INSTANTIATE_TEST_SUITE_P(Attributes, DisasmRefuses, ::testing::ValuesIn(MalformedAttributes()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(ProcsAndVars, DisasmRefuses,
                         ::testing::ValuesIn(MalformedProcsAndVars()), CaseName);
INSTANTIATE_TEST_SUITE_P(Code, DisasmRefuses, ::testing::ValuesIn(MalformedCode()), CaseName);

// ---------------------------------------------------------------------------------------------
// Boundaries that are accepted

TEST(DisasmAccepts, OldestAndNewestVersionsOfAnEmptyImage) {
  // 12 and 23 are the ends of the accepted version range from the header messages.
  for (std::uint32_t version : {12u, 23u}) {
    const Disassembly result = DisassembleExact(TypesImage(version, 0, ""));
    ASSERT_TRUE(result.ok) << result.error;
    // With all counts 0 the three table headings still appear, and NoneIndex is listed as "main
    // none".
    EXPECT_EQ(result.listing, "magic KRPS\nversion " + std::to_string(version) +
                                  "\ntypes 0\nprocs 0\nvars 0\nmain none\n"
                                  "type table\nprocedure table\nvariable table\n");
  }
}

// 0x8A is tcAnsiString with the export flag set, followed by a name of length 1, "S".
TEST(DisasmAccepts, TypeEntriesAtTheirLimits) {
  // The byte count of a set is bits rounded up to whole bytes: 256 bits give 32 bytes and 0 give
  // 0. The static array count 0x1FFFFFFF is one below the refused 0x20000000.
  const std::string types = B({0x8A}) + U32(1) + "S" +                 // exported AnsiString
                            B({tcSet}) + U32(256) +                     // largest set
                            B({tcSet}) + U32(0) +                       // empty set
                            B({tcStaticArray}) + U32(0) + U32(0x1FFFFFFF) + U32(0x7FFFFFFF) +
                            B({tcClass}) + U32(255) + std::string(255, 'C') +
                            B({tcProcPtr}) + U32(2) + B({2, 1});  // not a call shape
  // Six entries, T0 to T5, matching the type count.
  const Disassembly result = DisassembleExact(TypesImage(20, 6, types));
  ASSERT_TRUE(result.ok) << result.error;
  // The parameter bytes 2, 1 do not form a call shape such as the sample's func(val, var), so they
  // are printed raw as #2#1.
  EXPECT_NE(result.listing.find("\n  T0 tcAnsiString export 'S'\n"
                                "  T1 tcSet bits 256 bytes 32\n"
                                "  T2 tcSet bits 0 bytes 0\n"
                                "  T3 tcStaticArray of T0 count 536870911 start 2147483647\n"
                                "  T4 tcClass '" + std::string(255, 'C') + "'\n"
                                "  T5 tcProcPtr #2#1\n"),
            std::string::npos)
      << result.listing;
}

// Below 0x40000000 an operand is a global. From 0x40000000 it is Base minus (0x60000000 - n), so
// 0x40000000 gives Base-536870912 and 0x5FFFFFFF gives Base-1. From 0x60000000 it is Base plus (n
// - 0x60000000), so 0xFFFFFFFF gives Base+2684354559.
TEST(DisasmAccepts, VariableNumbersAtTheEdgesOfEachRange) {
  const std::string code = B({opAssign, okVariable}) + U32(0x3FFFFFFF) + B({okVariable}) +
                           U32(0x40000000) + B({opAssign, okVariable}) + U32(0x60000000) +
                           B({okElementByVar}) + U32(0xFFFFFFFF) + U32(0x5FFFFFFF);
  const Disassembly result = DisassembleExact(CodeImage(0, "", code));
  ASSERT_TRUE(result.ok) << result.error;
  // The second instruction is at 0011 because the first takes 1 opcode byte plus two operands of 1
  // kind byte and 4 number bytes each.
  EXPECT_NE(result.listing.find("  0000 opAssign G1073741823, Base-536870912\n"
                                "  0011 opAssign Base, Base+2684354559[Base-1]\n"),
            std::string::npos)
      << result.listing;
}

// Constants whose text needs care: extremes, unusual float encodings, unknown operators.
TEST(DisasmAccepts, ConstantsAndOperatorsDecodeReadably) {
  // `bytes` is the constant's encoding, which follows the opPush, okConstant and type number.
  struct Case {
    BaseType type;
    std::string bytes;
    const char* text;
  };
  // Currency is a 64-bit integer scaled by 10000, so the smallest int64 reads as
  // -922337203685477.5808. The first extended value has a nonzero exponent but a clear integer
  // bit, so it is shown as raw bytes, high byte first.
  const Case cases[] = {
      {tcCurrency, U32(0) + U32(0x80000000), "-922337203685477.5808"},
      {tcCurrency, U32(10000) + U32(0), "1.0000"},
      {tcExtended, std::string(8, '\0') + B({0x01, 0x40}), "x87:40010000000000000000"},
      {tcExtended, B({0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F}), "nan"},
      {tcDouble, U32(0) + U32(0xFFF00000), "-inf"},
      {tcSingle, U32(1), "1e-45"},
      {tcChar, B({0}), "#0"},
      {tcWideChar, B({'\'', 0}), "''''"},
      {tcSet, B({0x80}), "[7]"},
      {tcAnsiString, U32(3) + B({'a', 0xC3, 0xA9}), "'a'#195#169"},
  };
  // Each case builds a one-type image whose T0 has the case's type.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A set entry also needs its bit count, 8 here, so the byte 0x80 sets element 7; every other
    // type is just its code byte.
    const std::string types = c.type == tcSet ? B({tcSet}) + U32(8) : B({c.type});
    const Disassembly result =
        DisassembleExact(CodeImage(1, types, B({opPush, okConstant}) + U32(0) + c.bytes));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_NE(result.listing.find("  0000 opPush T0(" + std::string(c.text) + ")\n"),
              std::string::npos)
        << result.listing;
  }

  // Operator 11 and handler kind 9 have no names, so they are printed as their numbers;
  // opPopExceptionHandler lands at 0012, after 1 + 1 + 5 + 5 bytes.
  const std::string code = B({opCalculate, 11, okVariable}) + U32(0) + B({okVariable}) + U32(1) +
                           B({opPopExceptionHandler, 9});
  const Disassembly result = DisassembleExact(CodeImage(0, "", code));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_NE(result.listing.find("  0000 opCalculate co#11, G0, G1\n"
                                "  0012 opPopExceptionHandler eh#9\n"),
            std::string::npos)
      << result.listing;
}

// The type table puts T0 at 28 and T1 at 29, the proc flags at 30 and its code offset 28 at 31, so
// the block with length 2 is exactly the two type code bytes.
TEST(DisasmAccepts, CodeBlockMayOverlapTheTablesAndTrailingBytesAreIgnored) {
  // The code block is the type table itself (tcS16 = opPop, tcExtended = opReturn): only the
  // block's bounds are checked, as the loader does.
  const std::string image =
      TablesImage(20, 2, 1, 0, 0, B({tcS16, tcExtended, 0}) + U32(28) + U32(2)) + "junk";
  // The four "junk" bytes after the image must not cause a refusal.
  const Disassembly result = DisassembleExact(image);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_NE(result.listing.find("code P0\n  0000 opPop\n  0001 opReturn\n"), std::string::npos)
      << result.listing;
}

}  // namespace
}  // namespace ps
