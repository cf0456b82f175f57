// How files are read: byte-order marks, the ANSI code page and its fallback for bytes that
// are not valid there, single- and multi-byte code pages, characters outside the BMP, and the
// file error for files that cannot be read.
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "csv_fixture.h"
#include "platform/exceptions.h"

namespace tav::testing {
namespace {

TEST_F(CsvTest, Utf8ByteOrderMarkIsNotPartOfTheFirstName) {
    const auto table = LoadBytes("\xEF\xBB\xBFIme;Grad\r\nĐurđa;Čakovec\r\n", true);
    EXPECT_EQ(table->SourceFormat().encoding, rtl::TextEncoding::Utf8Bom);
    EXPECT_EQ(HeadersOf(*table), (std::vector<std::u16string>{u"Ime", u"Grad"}));
    EXPECT_EQ(table->HeaderIndex(u"ime"), 0);
    EXPECT_EQ(FieldsOf(*table)[1], (std::vector<std::u16string>{u"Đurđa", u"Čakovec"}));
}

TEST_F(CsvTest, Utf16FilesInBothByteOrders) {
    const std::u16string text = u"Ime;Znak\r\n\"Đurđa \U0001F600\";\U0001F600\r\nAna;x\r\n";
    const Rows expected = {{u"Ime", u"Znak"}, {u"Đurđa \U0001F600", u"\U0001F600"}, {u"Ana", u"x"}};
    const struct {
        FileEncoding file;
        rtl::TextEncoding read;
    } encodings[] = {{FileEncoding::Utf16LE, rtl::TextEncoding::Utf16LE},
                     {FileEncoding::Utf16BE, rtl::TextEncoding::Utf16BE}};
    for (const auto& encoding : encodings) {
        SCOPED_TRACE(NameOf(encoding.file));
        const auto table = LoadText(text, encoding.file, true, u';');
        EXPECT_EQ(table->SourceFormat().encoding, encoding.read);
        EXPECT_EQ(FieldsOf(*table), expected);
        EXPECT_EQ(table->LocateRow(1, u"\U0001F600", 1), 1);
    }
}

TEST_F(CsvTest, BytesInvalidInTheAnsiCodePageAreReadInTheFallback) {
    // Windows-1252 text on a UTF-8 system: é alone and the euro sign are not UTF-8.
    const auto table = LoadBytes("Caf\xE9;\x80 5\r\nna\xEFve;\"\x84quoted\x93\"\r\n", false);
    EXPECT_EQ(table->SourceFormat().encoding, rtl::TextEncoding::Fallback);
    EXPECT_EQ(FieldsOf(*table), (Rows{{u"Café", u"€", u"5"}, {u"naïve", u"„quoted“"}}));
}

TEST_F(CsvTest, SingleByteAnsiCodePage) {
    rtl::SetAnsiCodePage("windows-1250");
    const auto table = LoadBytes("\x8A" "ibenik;\xC8" "akovec;\x80\r\n", true);
    EXPECT_EQ(table->SourceFormat().encoding, rtl::TextEncoding::Ansi);
    EXPECT_EQ(HeadersOf(*table), (std::vector<std::u16string>{u"Šibenik", u"Čakovec", u"€"}));
    EXPECT_EQ(table->HeaderIndex(u"čakovec"), 1);
}

// In Shift_JIS the second byte of a character can be an ASCII byte: ソ is 0x83 0x5C, and 0x5C
// is the backslash. The text must be decoded before it is split.
TEST_F(CsvTest, MultiByteAnsiCodePageIsDecodedBeforeSplitting) {
    rtl::SetAnsiCodePage("Shift_JIS");
    const auto table = LoadBytes("a\x83\x5C" "b\\c\r\n", false, u'\\');
    EXPECT_EQ(FieldsOf(*table), (Rows{{u"aソb", u"c"}}));
}

// A delimiter outside ASCII is several bytes in UTF-8; a surrogate delimiter splits a
// character outside the BMP, as it does in UTF-16 text.
TEST_F(CsvTest, DelimitersOutsideAsciiInUtf8Text) {
    EXPECT_EQ(FieldsOf(*LoadBytes("1€2 € 3€\n", false, u'€')), (Rows{{u"1", u"2", u"3", u""}}));
    EXPECT_EQ(FieldsOf(*LoadBytes("a\xF0\x9F\x98\x80" "b\n", false, u'\xD83D')), (Rows{{u"a", u"\xDE00" u"b"}}));
    EXPECT_EQ(FieldsOf(*LoadText(u"a\U0001F600b\n", FileEncoding::Utf16LE, false, u'\xD83D')),
              (Rows{{u"a", u"\xDE00" u"b"}}));
}

// Invalid UTF-8 after a byte-order mark becomes U+FFFD, field by field as in the whole text.
TEST_F(CsvTest, InvalidUtf8AfterAByteOrderMark) {
    const auto table = LoadBytes("\xEF\xBB\xBF" "a\xE2\x82;\xC3" "b;\"\xF0\x9F\"\n", false);
    EXPECT_EQ(FieldsOf(*table), (Rows{{u"a\xFFFD", u"\xFFFD" u"b", u"\xFFFD"}}));
}

TEST_F(CsvTest, ByteOrderMarkAloneIsAnEmptyTable) {
    for (const char* bytes : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
        const auto table = LoadBytes(bytes, true);
        EXPECT_EQ(table->RowCount(), 0);
        EXPECT_EQ(table->HeaderCount(), 0);
    }
}

TEST_F(CsvTest, FileNamesOutsideAscii) {
    const std::string file = WriteBytes("tablica-čćžšđ.csv", "a;b\n");
    const TtavData table(rtl::AnsiToUnicode(file), false, u';');
    EXPECT_EQ(FieldsOf(table), (Rows{{u"a", u"b"}}));
}

TEST_F(CsvTest, MissingFileRaisesTheFileErrorNamingTheFile) {
    const std::string file = PathOf("missing.csv");
    try {
        TtavData table(rtl::AnsiToUnicode(file), true, u';');
        ADD_FAILURE() << "a missing file loaded";
    } catch (const rtl::EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to open file \"" + file + "\": " + std::strerror(ENOENT));
    }
}

TEST_F(CsvTest, DirectoryRaisesTheFileError) {
    const std::string dir = PathOf("folder.csv");
    std::filesystem::create_directory(dir);
    try {
        TtavData table(rtl::AnsiToUnicode(dir), true, u';');
        ADD_FAILURE() << "a directory loaded";
    } catch (const rtl::EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to open file \"" + dir + "\": " + std::strerror(EISDIR));
    }
}

}  // namespace
}  // namespace tav::testing
