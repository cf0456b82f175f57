#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/fallback_codepage.h"

namespace rtl {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace std::string_view_literals;

// A fresh directory per test, the UTF-8 locale code page that this platform usually has, and
// the fallback code page of a Western European user.
class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetAnsiCodePage("UTF-8");
        SetFallbackCodePage("windows-1252");
        std::string pattern = (fs::temp_directory_path() / "tavrin-text-file-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        SetAnsiCodePage("");
        SetFallbackCodePage("");
        fs::remove_all(dir_);
    }

    std::string path(const char* name) const { return (dir_ / name).string(); }

    std::string writeFixture(const char* name, std::string_view bytes) const {
        std::string file = path(name);
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    static std::string readBytes(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir_;
};

std::vector<std::u16string> texts(const std::vector<UnicodeString>& lines) {
    std::vector<std::u16string> result;
    for (const UnicodeString& line : lines) result.push_back(line.str());
    return result;
}

// Bytes 0x80 to 0x9F of Windows-1252 are printable there (the euro sign is 0x80) but are not
// valid UTF-8 on their own.
const std::string kWindows1252Bytes =
    "Caf\xE9 \xFC" "ber Stra\xDF" "e\r\n"
    "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F\r\n"
    "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F\r\n"
    "\r\n"
    "last line\r\n";

TEST_F(TextFileTest, DetectsTheEncodingFromTheByteOrderMarkOrTheCodePage) {
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
        const char* codePage;
        std::vector<std::u16string> lines;
    };
    const std::vector<Case> cases = {
        {"utf8-bom", "\xEF\xBB\xBF" "caf\xC3\xA9\r\nx\r\n", TextEncoding::Utf8Bom, "UTF-8", {u"caf\u00E9", u"x"}},
        {"utf16-le", std::string("\xFF\xFE" "a\0\r\0\n\0\xAC\x20\x3D\xD8\x00\xDE", 14), TextEncoding::Utf16LE,
         "UTF-16LE", {u"a", u"\u20AC\U0001F600"}},
        {"utf16-be", std::string("\xFE\xFF\0a\0\r\0\n\x20\xAC\xD8\x3D\xDE\x00", 14), TextEncoding::Utf16BE,
         "UTF-16BE", {u"a", u"\u20AC\U0001F600"}},
        {"ansi-utf8", "\xC5\xA0ibenik\nZadar", TextEncoding::Ansi, "UTF-8", {u"\u0160ibenik", u"Zadar"}},
        {"windows-1252", "caf\xE9\r\n\x80 5", TextEncoding::Fallback, "windows-1252",
         {u"caf\u00E9", u"\u20AC 5"}},
        {"bom-only", "\xEF\xBB\xBF", TextEncoding::Utf8Bom, "UTF-8", {}},
        {"empty", "", TextEncoding::Ansi, "UTF-8", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextFileContent content = ReadTextFile(writeFixture(c.name, c.bytes));
        EXPECT_EQ(content.format.encoding, c.encoding);
        EXPECT_EQ(content.format.codePage, c.codePage);
        EXPECT_EQ(texts(content.lines), c.lines);
    }
}

TEST_F(TextFileTest, AValidFileInANonUtf8AnsiCodePageIsNoFallback) {
    SetAnsiCodePage("windows-1252");
    TextFileContent content = ReadTextFile(writeFixture("latin", "na\xEFve\r\n"));
    EXPECT_EQ(content.format.encoding, TextEncoding::Ansi);
    EXPECT_EQ(content.format.codePage, "windows-1252");
    EXPECT_EQ(texts(content.lines), std::vector<std::u16string>{u"na\u00EFve"});
}

TEST_F(TextFileTest, EveryLineBreakFormEndsALine) {
    struct Case {
        std::u16string_view text;
        std::vector<std::u16string> lines;
    };
    const std::vector<Case> cases = {
        {u"a\r\nb", {u"a", u"b"}},
        {u"a\nb", {u"a", u"b"}},
        {u"a\rb", {u"a", u"b"}},
        {u"a\r\nb\nc\rd", {u"a", u"b", u"c", u"d"}},
        {u"a\n\rb", {u"a", u"", u"b"}},  // LF then CR are two breaks
        {u"a\r\r\nb", {u"a", u"", u"b"}},
        {u"a\r\n", {u"a"}},  // a final break adds no empty line
        {u"a\n\n", {u"a", u""}},
        {u"\r\n", {u""}},
        {u"a\r", {u"a"}},
        {u"\n\r", {u"", u""}},
        {u"no break", {u"no break"}},
        // Longer lines, looked at four units at a time: units below 14 that are not breaks (tab,
        // NUL), units just above, and units that look like CR or LF in their low bits only.
        {u"tab\tbed\r\nlonger line here\nx", {u"tab\tbed", u"longer line here", u"x"}},
        {u"\u800D\u800A\uFFFFabc\n\u000E\u000F\u0000\u0001efg\u010A\u0D0D"sv,
         {u"\u800D\u800A\uFFFFabc", u"\u000E\u000F\u0000\u0001efg\u010A\u0D0D"s}},
        {u"abcdefg\r\r\n\n\rabcdefgh\r", {u"abcdefg", u"", u"", u"", u"abcdefgh"}},
        {u"", {}},
    };
    // JoinedLines gives what joining those lines gives, with any line break and none at the end.
    const auto joinLines = [](const std::vector<std::u16string>& lines, std::u16string_view lineBreak) {
        std::u16string joined;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) joined.append(lineBreak);
            joined.append(lines[i]);
        }
        return joined;
    };
    for (const Case& c : cases) {
        EXPECT_EQ(texts(SplitLines(c.text)), c.lines) << "case " << &c - cases.data();
        for (std::u16string_view lineBreak : {kCrLf, std::u16string_view(u"\n"), std::u16string_view()}) {
            EXPECT_EQ(JoinedLines(c.text, lineBreak).str(), joinLines(c.lines, lineBreak))
                << "case " << &c - cases.data() << ", break of " << lineBreak.size();
        }
    }
    // The same rules apply to a file's bytes, read as lines or whole.
    EXPECT_EQ(texts(DecodeTextFile("x\ry\r\nz\n").lines), (std::vector<std::u16string>{u"x", u"y", u"z"}));
    EXPECT_EQ(DecodeWholeTextFile("x\ry\r\nz\n").text.str(), u"x\ry\r\nz\n");
}

TEST_F(TextFileTest, AnsiTextOfLinesIsTheDecodedTextJoinedAndEncodedInEveryCodePage) {
    // Text valid in a UTF-8 ANSI code page skips decoding; every other text is decoded. Both
    // must give what decoding, joining by CR LF and encoding in the ANSI code page gives.
    const std::vector<std::string_view> files = {
        "",
        "\n\r\n",
        "program p;\nbegin\r\n  x := 1;\rend.\n",
        "s := 'a\tb';\n\n",
        "// \xC4\x8D\xC4\x87 \xC5\xBE\r\nx := '\xE2\x82\xAC\xF0\x9F\x98\x80';\n",  // UTF-8 beyond ASCII
        "\xEF\xBB\xBFutf8 with mark\n\xC3\xBC\n",
        "\xFF\xFEu\x00t\x00"
        "f\x00\n\x00"
        "1\x00"sv,                                   // UTF-16 LE with mark
        "na\xEFve \xE9\r\nline two\n",               // not UTF-8: the fallback code page
        "bad \xED\xA0\x80 surrogate\nand \xC3 cut",  // invalid UTF-8 sequences
    };
    const auto slowly = [](std::string_view bytes) {
        return UnicodeToAnsi(JoinedLines(DecodeWholeTextFile(bytes).text.view()));
    };
    for (const char* ansi : {"UTF-8", "windows-1252", "windows-1250"}) {
        SetAnsiCodePage(ansi);
        for (std::string_view bytes : files) {
            EXPECT_EQ(AnsiTextOfLines(bytes).str(), slowly(bytes).str()) << ansi << ": " << bytes;
        }
    }
    SetAnsiCodePage("UTF-8");
    EXPECT_EQ(AnsiTextOfLines("a\nb\rc\r\n\xC3\xBC\n").str(), "a\r\nb\r\nc\r\n\xC3\xBC");
}

TEST_F(TextFileTest, AWindows1252FileReadOnAUtf8LocaleIsWrittenBackByteForByte) {
    std::string file = writeFixture("western.kvps", kWindows1252Bytes);
    TextFileContent content = ReadTextFile(file);
    ASSERT_EQ(content.format.encoding, TextEncoding::Fallback);
    ASSERT_EQ(content.lines.size(), 5u);
    EXPECT_EQ(content.lines[0], u"Caf\u00E9 \u00FCber Stra\u00DFe");
    EXPECT_EQ(content.lines[1][0], u'\u20AC');
    EXPECT_EQ(content.lines[3], u"");

    WriteTextFile(file, content.lines, content.format);
    EXPECT_EQ(readBytes(file), kWindows1252Bytes);
}

// Files written on Windows in the code page of the user's language: read in the fallback code
// page, they show their own letters, remember it, and are written back byte for byte. The
// Japanese file holds a character with two codes (0x87 0x90 and 0x81 0xE0 are both U+2252) and
// a lead byte without its trail byte at the end.
TEST_F(TextFileTest, FilesInTheFallbackCodePageAreReadInItAndWrittenBackByteForByte) {
    struct Case {
        const char* codePage;
        std::string bytes;
        std::u16string firstLine;
    };
    const Case cases[] = {
        {"windows-1250",
         "OutputDebugString('\xE8" "a\x9A" "a \x9Eli\xE8ica \xC8" "akovec');\r\n"
         "\xD0ur\xF0" "a \xC6uk, \x80 \x84navodno\x93\r\n",
         u"OutputDebugString('\u010Da\u0161a \u017Eli\u010Dica \u010Cakovec');"},
        {"windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0 \x97 \xA8\xEB\xEA\xE0 \xB8\xE6 \xB9" "5\r\n\r\n",
         u"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440 \u2014 \u0401\u043B\u043A\u0430 "
         u"\u0451\u0436 \u21165"},
        {"windows-932",
         "\x93\xFA\x96{\x8C\xEA\x83" "e\x83L\x83X\x83g \xB6\xC0\xB6\xC5 \x87@\r\n\x87\x90\x81\xE0\r\n\x93\r\n",
         u"\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8 \uFF76\uFF80\uFF76\uFF85 \u2460"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        SetFallbackCodePage(c.codePage);
        const std::string file = writeFixture("windows.txt", c.bytes);
        TextFileContent content = ReadTextFile(file);
        EXPECT_EQ(content.format.encoding, TextEncoding::Fallback);
        EXPECT_EQ(content.format.codePage, c.codePage);
        ASSERT_FALSE(content.lines.empty());
        EXPECT_EQ(content.lines[0].str(), c.firstLine);

        SetFallbackCodePage("windows-1252");  // the format read decides, not the current fallback
        WriteTextFile(file, content.lines, content.format);
        EXPECT_EQ(readBytes(file), c.bytes);
    }
}

TEST_F(TextFileTest, FallbackTextWithoutACodePageUsesTheCurrentFallback) {
    const std::vector<UnicodeString> lines = {u"\u010D"};
    SetFallbackCodePage("windows-1250");
    EXPECT_EQ(EncodeTextFile(lines, {TextEncoding::Fallback, ""}).str(), "\xE8\r\n");
}

TEST_F(TextFileTest, FilesWithCrLfLineEndsSurviveAReadWriteCycleInEveryEncoding) {
    const std::string fixtures[] = {
        "\xEF\xBB\xBF" "\xC4\x8D\xC4\x87\r\n\r\nend\r\n",
        std::string("\xFF\xFE\x0D\x01\r\0\n\0\x3D\xD8\r\0\n\0", 14),  // with an unpaired surrogate
        std::string("\xFE\xFF\x01\x0D\0\r\0\n", 8),
        "\xC5\xBE" "aba\r\n",
        kWindows1252Bytes,
    };
    int index = 0;
    for (const std::string& bytes : fixtures) {
        std::string file = writeFixture(("round-trip-" + std::to_string(index++)).c_str(), bytes);
        TextFileContent content = ReadTextFile(file);
        WriteTextFile(file, content.lines, content.format);
        EXPECT_EQ(readBytes(file), bytes) << "fixture " << index - 1;
    }
}

TEST_F(TextFileTest, WritingPutsTheByteOrderMarkFirstAndEndsEveryLine) {
    const std::vector<UnicodeString> lines = {u"\u010Dvor", u"", u"\u20AC"};
    // The code page is kept as a pointer and made into a TextFormat per case: gcc 12 at -O3
    // reports a string inside a nested aggregate of an initializer list as maybe uninitialized.
    struct Case {
        TextEncoding encoding;
        const char* codePage;
        std::u16string_view lineBreak;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {TextEncoding::Utf8Bom, "UTF-8", kCrLf, "\xEF\xBB\xBF\xC4\x8Dvor\r\n\r\n\xE2\x82\xAC\r\n"},
        {TextEncoding::Utf16LE, "UTF-16LE", kCrLf,
         std::string("\xFF\xFE\x0D\x01v\0o\0r\0\r\0\n\0\r\0\n\0\xAC\x20\r\0\n\0", 24)},
        {TextEncoding::Utf16BE, "UTF-16BE", u"\n", std::string("\xFE\xFF\x01\x0D\0v\0o\0r\0\n\0\n\x20\xAC\0\n", 18)},
        {TextEncoding::Ansi, "UTF-8", u"\n", "\xC4\x8Dvor\n\n\xE2\x82\xAC\n"},
        // Characters that Windows-1252 lacks are written as '?'.
        {TextEncoding::Fallback, "windows-1252", kCrLf, "?vor\r\n\r\n\x80\r\n"},
        {TextEncoding::Ansi, "ISO-8859-2", kCrLf, "\xE8vor\r\n\r\n?\r\n"},
    };
    for (const Case& c : cases) {
        const TextFormat format{c.encoding, c.codePage};
        EXPECT_EQ(EncodeTextFile(lines, format, c.lineBreak).str(), c.expected) << c.codePage;
    }
    EXPECT_EQ(EncodeTextFile({}, {TextEncoding::Utf16LE, "UTF-16LE"}).str(), "\xFF\xFE");
    EXPECT_TRUE(EncodeTextFile({}, {}).empty());
}

TEST_F(TextFileTest, AnsiTextWithoutACodePageUsesTheCurrentAnsiCodePage) {
    const std::vector<UnicodeString> lines = {u"\u00E9"};
    EXPECT_EQ(EncodeTextFile(lines, {}).str(), "\xC3\xA9\r\n");
    SetAnsiCodePage("windows-1252");
    EXPECT_EQ(EncodeTextFile(lines, {}).str(), "\xE9\r\n");
}

TEST_F(TextFileTest, LfAndUnterminatedFilesAreWrittenWithCrLfAfterEveryLine) {
    std::string file = writeFixture("unix.txt", "one\ntwo");
    TextFileContent content = ReadTextFile(file);
    WriteTextFile(file, content.lines, content.format);
    EXPECT_EQ(readBytes(file), "one\r\ntwo\r\n");
}

TEST_F(TextFileTest, FilesThatCannotBeOpenedRaiseTheFileErrors) {
    const std::string missing = path("missing.txt");
    try {
        ReadTextFile(missing);
        ADD_FAILURE() << "reading a missing file succeeded";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Unable to open file \"" + missing + "\": No such file or directory");
    }
    try {
        ReadTextFile(dir_.string());
        ADD_FAILURE() << "reading a directory succeeded";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Unable to open file \"" + dir_.string() + "\": Is a directory");
    }
    const std::string unwritable = path("no-such-dir/out.txt");
    try {
        WriteTextFile(unwritable, std::vector<UnicodeString>{u"x"});
        ADD_FAILURE() << "writing into a missing directory succeeded";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Unable to create file \"" + unwritable + "\": No such file or directory");
    }
    EXPECT_FALSE(fs::exists(unwritable));
}

TEST_F(TextFileTest, AFailedWriteRaisesTheStreamWriteError) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "/dev/full is not available";
    try {
        WriteTextFile("/dev/full", std::vector<UnicodeString>{u"x"});
        ADD_FAILURE() << "writing to a full device succeeded";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
    }
}

TEST_F(TextFileTest, ReadsFilesWhoseSizeIsNotKnownInAdvance) {
    if (!fs::exists("/proc/self/status")) GTEST_SKIP() << "/proc is not mounted";
    TextFileContent content = ReadTextFile("/proc/self/status");
    ASSERT_FALSE(content.lines.empty());
    EXPECT_EQ(content.lines[0].substr(0, 5), u"Name:");
}

TEST_F(TextFileTest, ReadsLargeFilesCompletely) {
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
    TextFileContent content = ReadTextFile(writeFixture("large.csv", bytes));
    ASSERT_EQ(content.lines.size(), 20000u);
    EXPECT_EQ(content.lines[19999], u"line 19999");
}

}  // namespace
}  // namespace rtl
