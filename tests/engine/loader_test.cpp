// LoadData: one malformed image per check of the loader with the error it reports, and the
// loaded tables, import binding and lookups of well-formed images.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/common/names.h"
#include "engine/runtime/exec/exec.h"
#include "runtime_test_support.h"
#include "sample_image.h"

namespace ps {
namespace {

using test::BuildImage;
using test::ImageParts;
using test::RuntimeImage;

// An image of the given counts whose tables are the bytes `tables` (no code blocks).
std::string Raw(const std::string& tables, std::uint32_t types, std::uint32_t procs = 0, std::uint32_t vars = 0,
                std::uint32_t mainProc = NoneIndex, std::uint32_t version = ImageVersionWritten) {
    // Only the header fields and the table bytes are set. The cases below rely on the header's
    // counts deciding how many entries the loader reads from `tables`. A count larger than the
    // entries present therefore drives the loader past the end of the image.
    ImageParts parts;
    parts.version = version;
    parts.typeCount = types;
    parts.procCount = procs;
    parts.varCount = vars;
    parts.mainProcNo = mainProc;
    parts.tables = tables;
    return BuildImage(parts);
}

// Table bytes written by a function of a writer.
std::string Bytes(const std::function<void(ByteWriter&)>& write) {
    // The callback fills a fresh writer and its buffer is taken whole, so each case can write its
    // table bytes inline as a lambda.
    ByteWriter w;
    write(w);
    return w.take();
}

// One tcS32 type entry with an empty attribute block (version 23).
void IntType(ByteWriter& w) {
    // The zero word is the attribute count. Many cases use this entry as type 0, the element or
    // field type that later entries refer to.
    w.writeU8(tcS32);
    w.writeU32(0);
}

// `error` is the code ExceptionCode must report after the refused load. `param` is the expected
// ExceptionString, which is empty except where an import cannot be bound.
struct LoadCase {
    std::string name;
    std::string image;
    TPSError error;
    std::string param;
};

// gtest prints a parameter through this overload, so a failure shows the case name rather than the
// raw image bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

std::vector<LoadCase> HeaderCases() {
    // `good` is a header-only image with no entries. Each header case breaks one field of it.
    // ShortHeader keeps 27 bytes, one fewer than the 28-byte header.
    const std::string good = Raw("", 0);
    std::string wrongMagic = good;
    wrongMagic[0] = 'X';
    // Versions 11 and 24 fall outside the versions the loader accepts. MainProcOutOfRange names
    // procedure 0 in an image that has no procedures.
    return {
        {"ShortHeader", good.substr(0, 27), erInvalidHeader, ""},
        {"WrongMagic", wrongMagic, erInvalidHeader, ""},
        {"Version11", Raw("", 0, 0, 0, NoneIndex, 11), erInvalidHeader, ""},
        {"Version24", Raw("", 0, 0, 0, NoneIndex, 24), erInvalidHeader, ""},
        {"MainProcOutOfRange", Raw("", 0, 0, 0, 0), erNoMainProc, ""},
    };
}

std::vector<LoadCase> TypeCases() {
    std::vector<LoadCase> cases;
    // Each byte stands alone as the whole table of a one-type image and is not a code the loader
    // accepts, so the load stops at the code byte with erInvalidType.
    for (int code : {0x00, 0x0F, 0x1B, 0x1D, 0x7F, 0x80, 0x8F, 0x9B, 0xFF})
        cases.push_back({"InvalidCode" + std::to_string(code), Raw(std::string(1, static_cast<char>(code)), 1),
                         erInvalidType, ""});
    // Each of these helper cases is a one-type image whose bytes end inside the entry, so the read
    // runs out with erUnexpectedEof.
    const auto eof = [&](std::string name, const std::function<void(ByteWriter&)>& write) {
        cases.push_back({std::move(name), Raw(Bytes(write), 1), erUnexpectedEof, ""});
    };
    eof("MissingCodeByte", [](ByteWriter&) {});
    // The record's field count needs four bytes and only two are present.
    eof("RecordCountShort", [](ByteWriter& w) { w.writeU8(tcRecord); w.writeU16(1); });
    // A zero field count followed by nothing, so the image ends before the rest of the entry.
    eof("RecordWithoutFields", [](ByteWriter& w) { w.writeU8(tcRecord); w.writeU32(0); });
    // One field is declared, but its type index has two of its four bytes.
    eof("RecordFieldShort", [](ByteWriter& w) { w.writeU8(tcRecord); w.writeU32(1); w.writeU16(0); });
    eof("ArrayElementShort", [](ByteWriter& w) { w.writeU8(tcArray); });
    // The parameter-info length word is cut to one byte.
    eof("ProcPtrLengthShort", [](ByteWriter& w) { w.writeU8(tcProcPtr); w.writeU8(1); });
    // A parameter-info length above 255 is refused with the same error as a truncated one, even
    // though all 256 bytes are present.
    eof("ProcPtrInfoOver255", [](ByteWriter& w) { w.writeU8(tcProcPtr); w.writeLongText(std::string(256, '\0')); });
    eof("ProcPtrInfoShort", [](ByteWriter& w) { w.writeU8(tcProcPtr); w.writeU32(3); w.writeU8(1); });
    eof("ClassNameOver255", [](ByteWriter& w) { w.writeU8(tcClass); w.writeLongText(std::string(256, 'A')); });
    // The name length is 7, but only 4 bytes follow.
    eof("ClassNameShort", [](ByteWriter& w) { w.writeU8(tcClass); w.writeU32(7); w.writeBytes("TOBJ"); });
    // Type 0 is an Integer and type 1 a static array of it. The image is rebuilt with two types by
    // the loop below. Here the element count is missing.
    eof("StaticArrayCountShort", [](ByteWriter& w) {
        w.writeU8(tcS32);
        w.writeU32(0);
        w.writeU8(tcStaticArray);
        w.writeU32(0);
    });
    // The count of 4 is present, but the start offset after it is not.
    eof("StaticArrayStartShort", [](ByteWriter& w) {
        w.writeU8(tcS32);
        w.writeU32(0);
        w.writeU8(tcStaticArray);
        w.writeU32(0);
        w.writeU32(4);
    });
    // A count equal to StaticArrayCountLimit is refused as a read error, although the start offset
    // is present. Compare ValueTooLargeToHold below, where one less passes this check.
    eof("StaticArrayTooLong", [](ByteWriter& w) {
        w.writeU8(tcS32);
        w.writeU32(0);
        w.writeU8(tcStaticArray);
        w.writeU32(0);
        w.writeU32(StaticArrayCountLimit);
        w.writeU32(0);
    });
    // The set's size word is cut to one byte.
    eof("SetSizeShort", [](ByteWriter& w) { w.writeU8(tcSet); w.writeU8(8); });
    // Ten bytes are fewer than the interface GUID the entry needs.
    eof("InterfaceGuidShort", [](ByteWriter& w) { w.writeU8(tcInterface); w.writeBytes("0123456789"); });
    // The flag adds an export name to the entry. Its length says 9, but only 3 bytes follow.
    eof("ExportNameShort", [](ByteWriter& w) { w.writeU8(tcS32 | tcExportNameFlag); w.writeU32(9); w.writeBytes("INT"); });
    // The static-array cases above carry two types: fix their counts.
    for (LoadCase& c : cases)
        if (c.name.rfind("StaticArray", 0) == 0) c.image = Raw(c.image.substr(ImageHeader::Size), 2);

    // A record field may refer only to an earlier type entry. A record whose one field is type 0,
    // which is itself, is out of range.
    cases.push_back({"RecordFieldIsItself",
                     Raw(Bytes([](ByteWriter& w) { w.writeU8(tcRecord); w.writeU32(1); w.writeU32(0); }), 1),
                     ErOutOfRange, ""});
    // Type 1 is a record with fields 0 and 2, and 2 is the later third entry. The third entry's
    // bytes are absent, so the range error must come before any attempt to read it.
    cases.push_back({"RecordFieldIsLater", Raw(Bytes([](ByteWriter& w) {
                                                    IntType(w);
                                                    w.writeU8(tcRecord);
                                                    w.writeU32(2);
                                                    w.writeU32(0);
                                                    w.writeU32(2);
                                                }),
                                                3),
                     ErOutOfRange, ""});
    // An array of itself is refused as a type mismatch, not as the out-of-range error a record
    // gets.
    cases.push_back({"ArrayOfItself", Raw(Bytes([](ByteWriter& w) { w.writeU8(tcArray); w.writeU32(0); }), 1),
                     ErTypeMismatch, ""});
    // The static array at entry 0 names the later type 1 as its element, with count 2 and start 0.
    // The error must come before the missing second entry is read.
    cases.push_back({"StaticArrayOfLaterType", Raw(Bytes([](ByteWriter& w) {
                                                        w.writeU8(tcStaticArray);
                                                        w.writeU32(1);
                                                        w.writeU32(2);
                                                        w.writeU32(0);
                                                    }),
                                                    2),
                     ErTypeMismatch, ""});
    // A set size of 257 bits is refused as a type mismatch.
    cases.push_back({"SetOf257Bits", Raw(Bytes([](ByteWriter& w) { w.writeU8(tcSet); w.writeU32(257); }), 1),
                     ErTypeMismatch, ""});
    // In a type entry, an export name longer than MaxExportNameLength gives erInvalidType. The
    // same length in a procedure entry gives erUnexpectedEof.
    cases.push_back({"ExportNameTooLong", Raw(Bytes([](ByteWriter& w) {
                                                   w.writeU8(tcS32 | tcExportNameFlag);
                                                   w.writeU32(MaxExportNameLength + 1);
                                               }),
                                               1),
                     erInvalidType, ""});
    // The Integer element type is followed by the count StaticArrayCountLimit - 1. That count
    // passes the limit check, so this image fails at the value's size with erOutOfMemory.
    cases.push_back({"ValueTooLargeToHold", Raw(Bytes([](ByteWriter& w) {
                                                     IntType(w);
                                                     w.writeU8(tcStaticArray);
                                                     w.writeU32(0);
                                                     w.writeU32(StaticArrayCountLimit - 1);
                                                     w.writeU32(0);
                                                 }),
                                                 2),
                     erOutOfMemory, ""});
    return cases;
}

std::vector<LoadCase> AttributeCases() {
    // A type entry followed by attribute bytes.
    const auto attributes = [](std::string name, const std::function<void(ByteWriter&)>& write, TPSError error) {
        // The written bytes take the place of the attribute block of a single tcS32 entry. Cut-off
        // reads inside an attribute block report ErOutOfRange, not erUnexpectedEof.
        return LoadCase{std::move(name), Raw(Bytes([&](ByteWriter& w) {
                                                 w.writeU8(tcS32);
                                                 write(w);
                                             }),
                                             1),
                        error, ""};
    };
    // NameLongerThanTheRest declares one attribute whose name length of 50 exceeds the two bytes
    // left. ValueCountShort stops right after the name.
    return {
        attributes("CountShort", [](ByteWriter& w) { w.writeU16(1); }, ErOutOfRange),
        attributes("NameLongerThanTheRest", [](ByteWriter& w) { w.writeU32(1); w.writeU32(50); w.writeBytes("AB"); },
                   ErOutOfRange),
        attributes("ValueCountShort", [](ByteWriter& w) { w.writeU32(1); w.writeLongText("A"); }, ErOutOfRange),
        attributes("ValueTypeOutOfRange",
                   [](ByteWriter& w) {
                       // One attribute named A carries one value, whose type index comes next.
                       w.writeU32(1);
                       w.writeLongText("A");
                       w.writeU32(1);
                       w.writeU32(1);  // only type 0 is loaded
                   },
                   ErOutOfRange),
        attributes("ValueShort",
                   [](ByteWriter& w) {
                       // The value is of type 0, a four-byte integer, but only two bytes of it are
                       // present.
                       w.writeU32(1);
                       w.writeLongText("A");
                       w.writeU32(1);
                       w.writeU32(0);
                       w.writeU16(5);
                   },
                   ErOutOfRange),
        LoadCase{"ValueOfTypeWithoutEncoding", Raw(Bytes([](ByteWriter& w) {
                                                       IntType(w);
                                                       w.writeU8(tcRecord);
                                                       w.writeU32(1);
                                                       w.writeU32(0);
                                                       w.writeU32(1);
                                                       w.writeLongText("A");
                                                       w.writeU32(1);
                                                       w.writeU32(1);  // the record itself
                                                   }),
                                                   2),
                 erInvalidType, ""},
    };
}

std::vector<LoadCase> ProcAndVarCases() {
    std::vector<LoadCase> cases;
    // Each case is an image with one procedure and no types or variables. `param` is empty except
    // for import failures.
    const auto proc = [&](std::string name, const std::function<void(ByteWriter&)>& write, TPSError error,
                          std::string param = "") {
        cases.push_back({std::move(name), Raw(Bytes(write), 0, 1), error, std::move(param)});
    };
    // No flag byte at all.
    proc("FlagsShort", [](ByteWriter&) {}, erUnexpectedEof);
    // The import name's short-text length is 5, but only 2 bytes follow.
    proc("ImportNameShort", [](ByteWriter& w) { w.writeU8(ProcFlagImported); w.writeU8(5); w.writeBytes("AB"); },
         erUnexpectedEof);
    // The declaration's length is 100, with no bytes after it.
    proc("ImportDeclLongerThanTheRest",
         [](ByteWriter& w) {
             w.writeU8(ProcFlagImported | ProcFlagExportInfo);
             w.writeShortText("PRINT");
             w.writeU32(100);
         },
         erUnexpectedEof);
    // Flag 0 marks a script procedure. Its code offset is present, but its code length is missing.
    proc("CodeFieldsShort", [](ByteWriter& w) { w.writeU8(0); w.writeU32(0); }, erUnexpectedEof);
    // No function named NOSUCHPROC is registered, so the import fails and the name becomes the
    // exception string.
    proc("UnregisteredImport",
         [](ByteWriter& w) {
             w.writeU8(ProcFlagImported | ProcFlagExportInfo);
             w.writeShortText("NOSUCHPROC");
             w.writeLongText(std::string("\x01\x00", 2));
         },
         erCannotImport, "NOSUCHPROC");
    // An unnamed import is offered only to special handlers. With none registered, the exception
    // string is the declaration itself.
    proc("UnclaimedSpecialImport",
         [](ByteWriter& w) {
             w.writeU8(ProcFlagImported | ProcFlagExportInfo);
             w.writeShortText("");
             w.writeLongText("class:TFOO|BAR");
         },
         erCannotImport, "class:TFOO|BAR");

    // Script procedures whose code block does not lie inside the image. The entry is the
    // last thing in the image: flags (1) + offset (4) + length (4) after the 28-byte header.
    constexpr std::uint32_t imageLength = ImageHeader::Size + 9;
    // Each case is a script procedure whose entry ends the image, so the image is 37 bytes long
    // and its valid code range ends at 37.
    const auto code = [&](std::string name, std::uint32_t offset, std::uint32_t length) {
        proc(std::move(name), [=](ByteWriter& w) {
            w.writeU8(0);
            w.writeU32(offset);
            w.writeU32(length);
        }, erUnexpectedEof);
    };
    // A block that starts at 37 begins at the very end of the image.
    code("CodeOffsetAtTheEnd", imageLength, 1);
    // A block at offset 33 with length 5 ends at 38, one byte past the image.
    code("CodeBeyondTheEnd", imageLength - 4, 5);
    // A zero length is refused even at offset 0.
    code("CodeOfLengthZero", 0, 0);
    // 0xFFFFFFF0 + 0x20 overflows 32 bits to 0x10, which would land inside the image, yet the case
    // expects the block to be refused.
    code("CodeOffsetHuge", 0xFFFFFFF0u, 0x20);

    const auto exported = [&](std::string name, const std::function<void(ByteWriter&)>& write) {
        // The inner lambda captures `write` by reference. That holds because proc builds the bytes
        // before this call returns. The procedure has export info, so its name and declaration
        // follow the code fields.
        proc(std::move(name), [&](ByteWriter& w) {
            w.writeU8(ProcFlagExportInfo);
            w.writeU32(0);
            w.writeU32(4);
            write(w);
        }, erUnexpectedEof);
    };
    // In a procedure, an overlong export name is refused as erUnexpectedEof.
    exported("ExportNameTooLong", [](ByteWriter& w) { w.writeU32(MaxExportNameLength + 1); });
    exported("ExportNameShort", [](ByteWriter& w) { w.writeU32(10); w.writeBytes("AB"); });
    // The name P is read whole, and then the declaration's length is over the limit.
    exported("ExportDeclTooLong", [](ByteWriter& w) {
        w.writeLongText("P");
        w.writeU32(MaxExportNameLength + 1);
    });
    exported("ExportDeclMissing", [](ByteWriter& w) { w.writeLongText("P"); });

    // Each case is one Integer type plus one variable entry, written by `write`.
    const auto var = [&](std::string name, const std::function<void(ByteWriter&)>& write, TPSError error) {
        cases.push_back({std::move(name), Raw(Bytes([&](ByteWriter& w) {
                                                  IntType(w);
                                                  write(w);
                                              }),
                                              1, 0, 1),
                         error, ""});
    };
    // The type index is present, but the flag byte is not.
    var("VarEntryShort", [](ByteWriter& w) { w.writeU32(0); }, erUnexpectedEof);
    // Variable type 1 does not exist in a one-type image, so the load fails with erInvalidType
    // rather than ErOutOfRange.
    var("VarTypeOutOfRange", [](ByteWriter& w) { w.writeU32(1); w.writeU8(0); }, erInvalidType);
    // The exported flag announces a name of 4 bytes, and none follow.
    var("VarNameShort", [](ByteWriter& w) { w.writeU32(0); w.writeU8(VarFlagExported); w.writeU32(4); },
        erUnexpectedEof);
    return cases;
}

// Every refused load is checked the same way. The error code and string must match the case, and
// the engine must stay not loaded with empty tables.
class LoaderRefuses : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoaderRefuses, WithTheErrorOfTheFailingCheck) {
    TPSExec exec;
    EXPECT_FALSE(exec.LoadData(GetParam().image));
    // The streamed text shows the readable form of the error that was actually reported.
    EXPECT_EQ(exec.ExceptionCode(), GetParam().error) << ErrorText(exec.ExceptionCode(), exec.ExceptionString().view());
    EXPECT_EQ(exec.ExceptionString().str(), GetParam().param);
    EXPECT_EQ(exec.Status(), isNotLoaded);
    // The counts are zero even where the failure came after some entries had been read, so a
    // failed load keeps no partial tables.
    EXPECT_EQ(exec.GetTypeCount(), 0u) << "a failed load leaves nothing loaded";
    EXPECT_EQ(exec.GetProcCount(), 0u);
    EXPECT_EQ(exec.GetVarCount(), 0u);
}

// gtest takes the case name as the test name. Names must be unique within each instantiation and
// use only letters, digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Header, LoaderRefuses, ::testing::ValuesIn(HeaderCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Types, LoaderRefuses, ::testing::ValuesIn(TypeCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Attributes, LoaderRefuses, ::testing::ValuesIn(AttributeCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(ProcsAndVars, LoaderRefuses, ::testing::ValuesIn(ProcAndVarCases()), CaseName);

// 0x0FFFFFFF four-byte Integers come to about 1 GiB. The single attribute's value has this array
// type, which the loader refuses with erInvalidType.
TEST(LoaderRefuses, AnAttributeValueOfALargeTypeWithoutEncodingBeforeMakingTheValue) {
    // A static array of almost 1 GiB (the largest value a type may describe) as an attribute
    // value: there is no constant of it, and the value is not made (cleared) just to be refused.
    const std::string image = Raw(Bytes([](ByteWriter& w) {
                                      IntType(w);
                                      w.writeU8(tcStaticArray);
                                      w.writeU32(0);  // Integer elements
                                      w.writeU32(0x0FFFFFFF);
                                      w.writeU32(0);
                                      w.writeU32(1);  // one attribute
                                      w.writeLongText("A");
                                      w.writeU32(1);  // one value, of the array type itself
                                      w.writeU32(1);
                                  }),
                                  2);
    // Peak resident size is read in KiB, so the bound of 256 * 1024 KiB allows a growth of 256
    // MiB. That is well below the 1 GiB a cleared value would need.
    const long before = test::PeakResidentKiB();
    TPSExec exec;
    EXPECT_FALSE(exec.LoadData(image));
    EXPECT_EQ(exec.ExceptionCode(), erInvalidType);
    EXPECT_LT(test::PeakResidentKiB() - before, 256L * 1024) << "the refused value was allocated and cleared";
}

// ---------------------------------------------------------------------------------------------
// Well-formed images

bool AcceptAnything(TPSExec*, TPSExternalProcRec*, TPSStack*, TPSStack*) { return true; }

// A header-only image loads, but RunScript has no main procedure to start, so it returns false and
// the status stays loaded.
TEST(Loader, AnEmptyImageLoads) {
    TPSExec exec;
    ASSERT_TRUE(exec.LoadData(Raw("", 0)));
    EXPECT_EQ(exec.Status(), isLoaded);
    EXPECT_EQ(exec.ExceptionCode(), ErNoError);
    EXPECT_FALSE(exec.RunScript()) << "no main procedure: nothing runs";
    EXPECT_EQ(exec.Status(), isLoaded);
}

TEST(Loader, AcceptsTheOldestAndNewestVersionsWithTheirAttributeLayouts) {
    // RuntimeImage writes the attribute layout of the version it is given. GetType("Integer")
    // finds the type exported as INTEGER, so type lookup ignores case.
    for (std::uint32_t version : {ImageVersionOldest, 20u, 21u, ImageVersionNewest}) {
        RuntimeImage image(version);
        image.type(tcS32, "INTEGER");
        image.var(0, "COUNT");
        TPSExec exec;
        EXPECT_TRUE(exec.LoadData(image.build())) << "version " << version;
        EXPECT_EQ(exec.GetType("Integer"), 0);
    }
}

TEST(Loader, AVersion20ImageReadsAttributeBytesAsTheNextEntry) {
    // Written with attribute blocks but stamped as version 20: the first block's count (four
    // zero bytes) is read as a type entry of code 0.
    RuntimeImage withAttributes(23);
    withAttributes.type(tcS32);
    withAttributes.type(tcS32);
    std::string image = withAttributes.build();
    // Patching only the version byte to 20 makes the loader skip attribute blocks. The zero count
    // after the first entry is then read as a code byte of 0, which is invalid.
    image[ImageHeader::VersionOffset] = 20;
    TPSExec exec;
    EXPECT_FALSE(exec.LoadData(image));
    EXPECT_EQ(exec.ExceptionCode(), erInvalidType);
}

TEST(Loader, BuildsTheTablesOfTheSampleImage) {
    TPSExec exec;
    // The sample's imports are registered before loading, PRINT by name and the special class
    // import through the "class" handler, so the load can bind them.
    exec.RegisterFunctionName("PRINT", AcceptAnything, nullptr, nullptr);
    exec.AddSpecialProcImport("class", [](TPSExec*, TPSExternalProcRec*, void*) { return true; }, nullptr);
    ASSERT_TRUE(exec.LoadData(test::BuildSampleImage())) << ErrorText(exec.ExceptionCode(), exec.ExceptionString().view());
    EXPECT_EQ(exec.GetTypeCount(), test::SampleTypeCount);
    EXPECT_EQ(exec.GetProcCount(), 4u);
    EXPECT_EQ(exec.GetVarCount(), 5u);

    const TPSTypeRec* integer = exec.GetTypeNo(test::T_Integer);
    EXPECT_EQ(integer->ExportName().view(), "INTEGER");
    EXPECT_EQ(integer->ExportNameHash(), NameHash("INTEGER"));
    // FindAttribute is not const, hence the casts. The lowercase "range" finds the attribute the
    // use procedure below sees as RANGE.
    TPSRuntimeAttribute* range = const_cast<TPSTypeRec*>(integer)->Attributes().FindAttribute("range");
    ASSERT_NE(range, nullptr);
    ASSERT_EQ(range->GetValueCount(), 2u);
    // The two values keep their own types, a 32-bit -7 and an 8-bit 200.
    EXPECT_EQ(Load<std::int32_t>(range->GetValue(0)->Data()), -7);
    EXPECT_EQ(Load<std::uint8_t>(range->GetValue(1)->Data()), 200);
    EXPECT_NE(const_cast<TPSTypeRec*>(integer)->Attributes().FindAttribute("MARKER"), nullptr);

    const auto* rec = static_cast<const TPSTypeRec_Record*>(exec.GetTypeNo(test::T_Record));
    EXPECT_EQ(rec->FRealFieldOffsets, (std::vector<std::uint32_t>{0, 1}));
    // FStartOffset holds the start index the static array was declared with.
    EXPECT_EQ(static_cast<const TPSTypeRec_StaticArray*>(exec.GetTypeNo(test::T_StaticArray))->FStartOffset, -1);
    EXPECT_EQ(static_cast<const TPSTypeRec_Set*>(exec.GetTypeNo(test::T_Set))->FByteSize, 2u);
    EXPECT_EQ(static_cast<const TPSTypeRec_Class*>(exec.GetTypeNo(test::T_Class))->FCN.view(), "TOBJECT");
    EXPECT_EQ(static_cast<const TPSTypeRec_Interface*>(exec.GetTypeNo(test::T_Interface))->FGuid, rtl::IID_IDispatch);
    EXPECT_EQ(static_cast<const TPSTypeRec_ProcPtr*>(exec.GetTypeNo(test::T_ProcPtr))->FParamInfo,
              rtl::AnsiString(std::string_view("\x01\x00\x01", 3)));

    const auto* helper = static_cast<const TPSInternalProcRec*>(exec.GetProcNo(3));
    EXPECT_EQ(helper->ExportDecl().view(), "1 @1 !1");
    EXPECT_NE(const_cast<TPSInternalProcRec*>(helper)->Attributes().FindAttribute("OBSOLETE"), nullptr);
    // Procedure names are matched without regard to case. The main procedure is found as "!main",
    // and an unknown name gives -1.
    EXPECT_EQ(exec.GetProc("helper"), 3);
    EXPECT_EQ(exec.GetProc("print"), 0);
    EXPECT_EQ(exec.GetProc("!main"), 2);
    EXPECT_EQ(exec.GetProc("nothing"), -1);
    EXPECT_EQ(exec.GetType("integer"), static_cast<std::int32_t>(test::T_Integer));
    EXPECT_EQ(exec.GetType("nothing"), -1);
    // FindType searches from the given index for the first type of that code and stores its index
    // in `found`. Starting one past the only pointer type returns nullptr.
    std::uint32_t found = 0;
    EXPECT_EQ(exec.FindType(0, tcPointer, found), exec.GetTypeNo(test::T_Pointer));
    EXPECT_EQ(found, test::T_Pointer);
    EXPECT_EQ(exec.FindType(test::T_Pointer + 1, tcPointer, found), nullptr);
    EXPECT_EQ(exec.FindType2(tcSet), exec.GetTypeNo(test::T_Set));
    // GetVar counts only exported variables, so the unexported g0 is not found. Variable 1 has the
    // record type.
    EXPECT_EQ(exec.GetVar("rec"), 0) << "the position in the exported list";
    EXPECT_EQ(exec.GetVar2("REC"), exec.GetVarNo(0));
    EXPECT_EQ(exec.GetVar("g0"), -1);
    EXPECT_EQ(exec.GetVarNo(1)->FType, rec);
}

TEST(Loader, LaterRegistrationsOfANameWin) {
    // The lambdas must be captureless to convert to function pointers, so the record of which one
    // ran lives in a static.
    static int bound = 0;
    TPSExec exec;
    exec.RegisterFunctionName("print", [](TPSExec*, TPSExternalProcRec*, TPSStack*, TPSStack*) { bound = 1; return true; },
                              nullptr, nullptr);
    // "print" and "Print" name the same function regardless of case. This second registration
    // replaces the first, with its own procedure and both extra pointers.
    exec.RegisterFunctionName("Print", [](TPSExec*, TPSExternalProcRec*, TPSStack*, TPSStack*) { bound = 2; return true; },
                              reinterpret_cast<void*>(7), reinterpret_cast<void*>(8));
    RuntimeImage image;
    image.import("PRINT", std::string_view("\0", 1));
    ASSERT_TRUE(exec.LoadData(image.build()));
    auto* proc = static_cast<TPSExternalProcRec*>(exec.GetProcNo(0));
    EXPECT_EQ(proc->FExt1, reinterpret_cast<void*>(7));
    EXPECT_EQ(proc->FExt2, reinterpret_cast<void*>(8));
    // Calling the bound pointer shows which registration the import received.
    proc->FProcPtr(&exec, proc, nullptr, nullptr);
    EXPECT_EQ(bound, 2);
}

// Tags of the special-import handlers below; each handler logs the tag it was registered with.
char kClassFirst[] = "class-first";
// The tags are non-const arrays because a handler receives its tag as void*. The handlers identify
// it by its address.
char kIntf[] = "intf";
char kAny[] = "any";
char kClassUpper[] = "CLASS-upper";
char kClassLast[] = "class-last";
// Every handler that is offered an import appends its tag here, in the order the offers are made.
std::vector<std::string> offers;

bool RefuseSpecial(TPSExec*, TPSExternalProcRec*, void* tag) {
    offers.push_back(static_cast<const char*>(tag));
    return false;
}

// Accepting ends the search and stores the tag in FExt1, which shows which handler took the
// import.
bool AcceptSpecial(TPSExec*, TPSExternalProcRec* p, void* tag) {
    offers.push_back(static_cast<const char*>(tag));
    p->FExt1 = tag;
    return true;
}

// Handlers are tried last registered first, and only where their prefix matches. The empty prefix
// matches anything, "intf" does not match, and "CLASS" is never offered, so prefixes are matched
// with case. The first acceptance ends the search.
TEST(Loader, SpecialImportsGoToTheHandlersOfTheirPrefixLastFirst) {
    offers.clear();
    TPSExec exec;
    exec.AddSpecialProcImport("class", AcceptSpecial, kClassFirst);
    exec.AddSpecialProcImport("intf", AcceptSpecial, kIntf);
    exec.AddSpecialProcImport("", RefuseSpecial, kAny);
    exec.AddSpecialProcImport("CLASS", AcceptSpecial, kClassUpper);
    exec.AddSpecialProcImport("class", RefuseSpecial, kClassLast);
    RuntimeImage image;
    image.import("", "class:TFOO|BAR");
    ASSERT_TRUE(exec.LoadData(image.build()));
    EXPECT_EQ(offers, (std::vector<std::string>{"class-last", "any", "class-first"}));
    EXPECT_EQ(static_cast<TPSExternalProcRec*>(exec.GetProcNo(0))->FExt1, kClassFirst);

    // A named import is never offered to special handlers.
    offers.clear();
    // The import carries the name CLASS, so handlers are skipped. The error string is that name,
    // not the declaration.
    RuntimeImage named;
    named.import("CLASS", "class:TFOO|BAR");
    EXPECT_FALSE(exec.LoadData(named.build()));
    EXPECT_TRUE(offers.empty());
    EXPECT_EQ(exec.ExceptionCode(), erCannotImport);
    EXPECT_EQ(exec.ExceptionString().view(), "CLASS");

    // After ClearspecialProcImports nothing claims the special import.
    exec.ClearspecialProcImports();
    // The image that loaded above is refused once the handlers are gone.
    EXPECT_FALSE(exec.LoadData(image.build()));
    EXPECT_EQ(exec.ExceptionString().view(), "class:TFOO|BAR");
}

TEST(Loader, AttributeUseProceduresSeeEveryAttributeOfTheirTypeAndMayStopTheLoad) {
    static std::vector<std::string> seen;
    seen.clear();
    TPSExec exec;
    // The use procedure is called for each attribute named range, and returning false stops the
    // load. The sample's MARKER attribute never reaches it.
    exec.RegisterAttributeType(
        [](TPSExec*, const rtl::AnsiString& name, TPSRuntimeAttribute* attr) {
            seen.push_back(name.str() + "/" + std::to_string(attr->GetValueCount()));
            return attr->GetValueCount() < 2;
        },
        "range");
    ASSERT_FALSE(exec.LoadData(test::BuildSampleImage())) << "RANGE carries two values and is refused";
    EXPECT_EQ(seen, (std::vector<std::string>{"RANGE/2"}));
    // The refused load reports ErNoError, so a caller can tell this refusal from a load error only
    // by its false result.
    EXPECT_EQ(exec.ExceptionCode(), ErNoError) << "a refusing use procedure sets no error";
    EXPECT_EQ(exec.Status(), isNotLoaded);
}

TEST(Loader, ASecondLoadReleasesTheFirstButKeepsRegistrations) {
    TPSExec exec;
    exec.RegisterFunctionName("PRINT", AcceptAnything, nullptr, nullptr);
    RuntimeImage first;
    // `first` holds an AnsiString global TEXT and the PRINT import.
    const std::uint32_t ansi = first.type(tcAnsiString);
    first.var(ansi, "TEXT");
    first.import("PRINT");
    ASSERT_TRUE(exec.LoadData(first.build()));
    const rtl::AnsiString text("held by a global");
    StoreAnsi(exec.GetVar2("TEXT")->Data(), text);
    // The count of 2 comes from the local string and the global.
    EXPECT_EQ(text.refCount(), 2);

    RuntimeImage second;
    second.import("PRINT");
    ASSERT_TRUE(exec.LoadData(second.build()));
    // Loading the second image finalizes the first image's globals, which drops the global's
    // reference. The PRINT registration survives for the second import to bind.
    EXPECT_EQ(text.refCount(), 1) << "the first image's globals were finalized";
    EXPECT_EQ(exec.GetVarCount(), 0u);
    EXPECT_EQ(exec.GetProcCount(), 1u);
    EXPECT_EQ(exec.GetVar("TEXT"), -1);
}

TEST(Loader, ClearFunctionListCallsTheReleaseProceduresAndForgetsTheRegistrations) {
    static int released = 0;
    released = 0;
    TPSExec exec;
    // FreeProc is set on the record RegisterFunctionName returns. It receives that record, named
    // PRINT, when the list is cleared.
    exec.RegisterFunctionName("PRINT", AcceptAnything, nullptr, nullptr)->FreeProc = [](TPSExec*, TProcRec* p) {
        EXPECT_EQ(p->Name.view(), "PRINT");
        ++released;
    };
    exec.ClearFunctionList();
    // The release procedure runs once, and afterwards PRINT is unknown, so an image importing it
    // fails with erCannotImport.
    EXPECT_EQ(released, 1);
    RuntimeImage image;
    image.import("PRINT");
    EXPECT_FALSE(exec.LoadData(image.build()));
    EXPECT_EQ(exec.ExceptionCode(), erCannotImport);
}

TEST(Loader, GlobalsStartEmpty) {
    RuntimeImage image;
    const std::uint32_t integer = image.type(tcS32);
    // The record mixes an Integer with Variant and UnicodeString fields, so zeroing its whole
    // value covers managed fields as well.
    const std::uint32_t rec = image.recordType({integer, image.type(tcVariant), image.type(tcUnicodeString)});
    image.var(integer);
    image.var(rec);
    TPSExec exec;
    ASSERT_TRUE(exec.LoadData(image.build()));
    EXPECT_EQ(test::GlobalInt(exec, 0), 0);
    TPSVariant& r = test::Global(exec, 1);
    // Every byte of the record's FRealSize bytes must be zero after the load.
    for (std::uint32_t i = 0; i < r.FType->FRealSize; ++i) ASSERT_EQ(r.Data()[i], 0);
}

}  // namespace
}  // namespace ps
