// Streams: file round trips through a temporary folder, memory streams, seeking, whole-buffer
// errors, copying, the script's string buffers, resources, and the token reader over a stream.
#include "platform/classes/streams.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/classes/parser.h"
#include "platform/classes/resources.h"
#include "platform/classes/strings.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace rtl {
namespace {

namespace fs = std::filesystem;

class StreamFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer of the
        // string. It creates a new private folder per run.
        std::string pattern = (fs::temp_directory_path() / "tavrin-streams-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    // Removes the folder and everything written into it.
    void TearDown() override { fs::remove_all(dir_); }
    UnicodeString path(const char* name) const { return Utf8ToUtf16((dir_ / name).string()); }
    // Reads the file's raw bytes, with no line-ending translation.
    std::string read(const char* name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir_;
};

// Reads from the current position to the end. ReadBuffer raises if fewer bytes arrive, so this
// needs a stream that knows its size.
std::string readAll(TStream& stream) {
    std::string bytes(static_cast<std::size_t>(stream.Size() - stream.Position()), '\0');
    stream.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return bytes;
}

TEST_F(StreamFileTest, FileRoundTripWithSeeksFromEveryOrigin) {
    {
        TFileStream out(path("data.bin"), fmCreate);
        out.WriteBuffer("0123456789", 10);
        EXPECT_EQ(out.Position(), 10);
        // Seeking -4 from the end of 10 bytes lands at 6. "ab" then overwrites bytes 6 and 7,
        // leaving the position at 8.
        EXPECT_EQ(out.Seek(-4, soFromEnd), 6);
        out.WriteBuffer("ab", 2);
        // 8 - 5 = 3, so "X" overwrites byte 3. The resulting bytes are checked once the block
        // closes the file.
        EXPECT_EQ(out.Seek(-5, soFromCurrent), 3);
        out.WriteBuffer("X", 1);
    }
    EXPECT_EQ(read("data.bin"), "012X45ab89");

    TFileStream in(path("data.bin"), fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(in.Size(), 10);
    EXPECT_EQ(in.Seek(2, soFromBeginning), 2);
    char four[4] = {};
    EXPECT_EQ(in.Read(four, 4), 4);
    EXPECT_EQ(std::string(four, 4), "2X45");
    in.SetPosition(8);
    // From position 8 only 2 bytes remain. Read returns what it got, and 0 at the end, without
    // raising.
    EXPECT_EQ(in.Read(four, 4), 2);  // a short read at the end
    EXPECT_EQ(in.Read(four, 4), 0);
}

TEST_F(StreamFileTest, ReadingPastTheEndAndWritingToAReadOnlyFileRaise) {
    {
        TFileStream out(path("short.bin"), fmCreate);
        out.WriteBuffer("abc", 3);
    }
    TFileStream in(path("short.bin"), fmOpenRead);
    char buffer[8];
    try {
        // Unlike Read, ReadBuffer requires the whole count: 4 bytes from a 3-byte file raises
        // EReadError.
        in.ReadBuffer(buffer, 4);
        FAIL() << "read past the end";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message().str(), "Stream read error");
    }
    try {
        in.WriteBuffer("x", 1);
        FAIL() << "wrote to a read-only file";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message().str(), "Stream write error");
    }
}

TEST_F(StreamFileTest, FilesThatCannotBeOpenedOrCreatedRaiseNamingThem) {
    try {
        TFileStream in(path("missing.bin"), fmOpenRead);
        FAIL() << "opened a missing file";
    } catch (const EFOpenError& e) {
        // The open and create errors include the file's path, so the message identifies which file
        // failed.
        EXPECT_NE(e.Message().view().find("missing.bin"), std::string_view::npos) << e.Message();
    }
    try {
        TFileStream out(path("no/dir.bin"), fmCreate);
        FAIL() << "created a file in a missing folder";
    } catch (const EFCreateError& e) {
        EXPECT_NE(e.Message().view().find("no/dir.bin"), std::string_view::npos) << e.Message();
    }
}

TEST_F(StreamFileTest, OpenModesGiveTheirAccess) {
    {
        TFileStream out(path("m.bin"), fmCreate);
        out.WriteBuffer("hello", 5);
    }
    {
        TFileStream rw(path("m.bin"), fmOpenReadWrite);
        EXPECT_EQ(readAll(rw), "hello");
        rw.SetPosition(0);
        // Overwrites "h" with "J", then truncates to 3 bytes, leaving "Jel".
        rw.WriteBuffer("J", 1);
        rw.SetSize(3);
    }
    EXPECT_EQ(read("m.bin"), "Jel");
    {
        TFileStream w(path("m.bin"), fmOpenWrite);
        char c;
        // Reading a write-only stream returns 0 rather than raising.
        EXPECT_EQ(w.Read(&c, 1), 0);  // no read access
        // Opening for write does not truncate, so "ab" overwrites only the first two bytes of
        // "Jel".
        w.WriteBuffer("ab", 2);
    }
    EXPECT_EQ(read("m.bin"), "abl");
}

TEST_F(StreamFileTest, MemoryStreamThroughAFileAndBack) {
    TMemoryStream memory;
    std::string bytes;
    // 70000 bytes of a repeating pattern, more than fits in 16-bit sizes.
    for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i * 7);
    memory.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    memory.SaveToFile(path("mem.bin"));
    EXPECT_EQ(read("mem.bin"), bytes);

    TMemoryStream loaded;
    loaded.WriteBuffer("old content", 11);
    // Loading replaces the 11 bytes written before and rewinds to 0.
    loaded.LoadFromFile(path("mem.bin"));
    EXPECT_EQ(loaded.Position(), 0);
    EXPECT_EQ(readAll(loaded), bytes);

    // CopyFrom with a count of 0 copies the whole source from its start.
    TFileStream file(path("mem.bin"), fmOpenRead);
    file.SetPosition(500);
    TMemoryStream copy;
    // The file's position 500 is ignored: all 70000 bytes are copied. Afterwards the file stream
    // is at its end.
    EXPECT_EQ(copy.CopyFrom(&file, 0), 70000);
    copy.SetPosition(0);
    EXPECT_EQ(readAll(copy), bytes);
    EXPECT_THROW(copy.CopyFrom(&file, 1), EReadError);  // the source is at its end
}

TEST(MemoryStream, SizePositionAndGaps) {
    TMemoryStream stream;
    stream.WriteBuffer("abcdef", 6);
    // Shrinking below the position moves the position to the new end, 3.
    stream.SetSize(3);
    EXPECT_EQ(stream.Position(), 3);  // pulled back to the new end
    // Seeking 2 past the end of 3 bytes is allowed and gives 5. Writing "Z" there fills bytes 3
    // and 4 with zeros, so the size becomes 6.
    EXPECT_EQ(stream.Seek(2, soFromEnd), 5);
    stream.WriteBuffer("Z", 1);  // beyond the end: the gap is zeros
    stream.SetPosition(0);
    EXPECT_EQ(readAll(stream), std::string("abc\0\0Z", 6));
    // A negative target returns -1 and leaves the position at 6, where readAll left it.
    EXPECT_EQ(stream.Seek(-1, soFromBeginning), -1);  // before the start: refused
    EXPECT_EQ(stream.Position(), 6);
    EXPECT_THROW(stream.SetSize(-1), EStreamError);
    stream.Clear();
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Position(), 0);
    char c;
    // A negative count reads nothing.
    EXPECT_EQ(stream.Read(&c, -5), 0);
}

TEST(MemoryStream, ScriptStringBuffersUseTheStringsOwnCharacters) {
    TMemoryStream stream;
    const UnicodeString text(u"AB");
    // "AB" holds 2 UTF-16 units, i.e. 4 bytes, so the count of 10 is cut to 4. The bytes come out
    // low byte first.
    EXPECT_EQ(stream.WriteFromString(text, 10), 4);  // at most the bytes the string holds
    stream.SetPosition(0);
    EXPECT_EQ(readAll(stream), std::string("A\0B\0", 4));

    stream.SetPosition(0);
    UnicodeString buffer(std::size_t{3}, u'-');
    const UnicodeString scriptsVariable = buffer;  // shares the characters, as the script's does
    // Reads 4 bytes into the string's own characters, so the copy that shares them sees the first
    // two replaced: "AB-".
    EXPECT_EQ(stream.ReadIntoString(buffer, 4), 4);
    EXPECT_EQ(scriptsVariable.str(), u"AB-");
    stream.SetPosition(0);
    // Three characters hold 6 bytes, so a whole-buffer read of 8 raises instead of writing past
    // the string.
    EXPECT_THROW(stream.ReadBufferIntoString(buffer, 8), EReadError);  // the string holds 6 bytes
    // An empty string holds no bytes, so writing 1 byte from it raises.
    EXPECT_THROW(stream.WriteBufferFromString(UnicodeString(), 1), EWriteError);
}

TEST(ResourceStream, ReadsRegisteredResourcesAndRefusesOthers) {
    static const std::uint8_t kHelp[] = {'h', 'e', 'l', 'p'};
    // Registered under upper-case names. The lookups below in lower case still find them, so
    // resource names and types ignore letter case.
    RegisterResource("FUNCTIONS", "TEXT", kHelp);
    RegisterResource("#7", "RCDATA", kHelp);
    TResourceStream stream(0, u"functions", u"text");
    EXPECT_EQ(readAll(stream), "help");
    EXPECT_THROW(stream.WriteBuffer("x", 1), EStreamError);
    // A numeric id of 7 finds the resource registered as "#7".
    std::unique_ptr<TResourceStream> byId(TResourceStream::CreateFromId(0, 7, u"RCDATA"));
    EXPECT_EQ(byId->Size(), 4);
    try {
        TResourceStream missing(0, u"NOPE", u"TEXT");
        FAIL() << "found a missing resource";
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.Message().str(), "Resource NOPE not found");
    }
    // Both registrations are removed so that later lookups no longer find them.
    UnregisterResource("FUNCTIONS", "TEXT");
    EXPECT_THROW(TResourceStream(0, u"FUNCTIONS", u"TEXT"), EResNotFound);
    UnregisterResource("#7", "RCDATA");
}

TEST(HandleStream, WorksOnADescriptorItDoesNotClose) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        THandleStream writer(fds[1]);
        EXPECT_EQ(writer.Handle(), fds[1]);
        writer.WriteBuffer("pipe", 4);
        // A pipe has no position, so Seek reports -1 instead of raising.
        EXPECT_EQ(writer.Seek(0, soFromCurrent), -1);  // a pipe cannot seek
    }
    THandleStream reader(fds[0]);
    char buffer[4];
    reader.ReadBuffer(buffer, 4);
    EXPECT_EQ(std::string(buffer, 4), "pipe");
    // Closing succeeds only on an open descriptor, which shows the stream's destructor left it
    // open.
    EXPECT_EQ(::close(fds[1]), 0);  // still open: the streams left it alone
    EXPECT_EQ(::close(fds[0]), 0);
}

TEST(HandleStream, StringListsReadStreamsThatCannotTellTheirSize) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    THandleStream writer(fds[1]);
    // The 9 bytes are written and the write end is closed before reading, so the reader meets end
    // of file after them.
    writer.WriteBuffer("one\r\ntwo\n", 9);
    ::close(fds[1]);
    THandleStream reader(fds[0]);
    TStringList list;
    // A pipe cannot report its size, yet the whole text is read. "\r\n" and "\n" both end lines.
    list.LoadFromStream(&reader);
    ::close(fds[0]);
    EXPECT_EQ(list.CommaText().str(), u"one,two");
}

// ---- The token reader ----

struct TokenSeen {
    char kind;
    std::u16string text;
    int line;
    // The token's byte offset from the start of the stream.
    std::int64_t pos;
};

// The parser has already read its first token on construction, hence Token() before any
// NextToken().
std::vector<TokenSeen> tokensOf(std::string_view source) {
    TMemoryStream stream;
    stream.WriteBuffer(source.data(), static_cast<std::int64_t>(source.size()));
    stream.SetPosition(0);
    TParser parser(&stream);
    std::vector<TokenSeen> seen;
    for (char t = parser.Token(); t != toEOF; t = parser.NextToken())
        seen.push_back({t, parser.TokenString().str(), parser.SourceLine(), parser.SourcePos()});
    return seen;
}

TEST(Parser, TokensOfAFormText) {
    const std::vector<TokenSeen> seen =
        tokensOf("object Form1: TForm1\r\n  Caption = 'it''s'#65#$42'x'\n  W = -3.5e2 X = $1F Y=12.5c {0A}");
    const std::vector<TokenSeen> expected = {
        {toSymbol, u"object", 1, 0}, {toSymbol, u"Form1", 1, 7},     {':', u":", 1, 12},
        {toSymbol, u"TForm1", 1, 14}, {toSymbol, u"Caption", 2, 24}, {'=', u"=", 2, 32},
        {toString, u"it'sABx", 2, 34}, {toSymbol, u"W", 3, 54},      {'=', u"=", 3, 56},
        {toFloat, u"-3.5e2", 3, 58},  {toSymbol, u"X", 3, 65},       {'=', u"=", 3, 67},
        {toInteger, u"$1F", 3, 69},   {toSymbol, u"Y", 3, 73},       {'=', u"=", 3, 74},
        {toFloat, u"12.5", 3, 75},    {'{', u"{", 3, 81},            {toInteger, u"0", 3, 82},
        {toSymbol, u"A", 3, 83},      {'}', u"}", 3, 84},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].kind, expected[i].kind) << i;
        EXPECT_EQ(seen[i].text, expected[i].text) << i;
        EXPECT_EQ(seen[i].line, expected[i].line) << i;
        EXPECT_EQ(seen[i].pos, expected[i].pos) << i;
    }
}

TEST(Parser, NumbersChecksAndErrors) {
    TMemoryStream stream;
    const std::string source = "abc $1F 2.5d 1.2.3 'open";
    stream.WriteBuffer(source.data(), static_cast<std::int64_t>(source.size()));
    stream.SetPosition(0);
    TParser parser(&stream);
    // Symbol checks ignore letter case, and a matching CheckTokenSymbol does not raise.
    EXPECT_TRUE(parser.TokenSymbolIs(u"ABC"));
    parser.CheckTokenSymbol(u"Abc");
    // Every failed check raises EParserError, with the current line appended to the message.
    const std::pair<std::function<void()>, const char*> errors[] = {
        {[&] { parser.CheckToken(toInteger); }, "Number expected on line 1"},
        {[&] { parser.CheckToken(toString); }, "String expected on line 1"},
        {[&] { parser.CheckToken('='); }, "'=' expected on line 1"},
        {[&] { parser.CheckTokenSymbol(u"xyz"); }, "xyz expected on line 1"},
        {[&] { parser.ErrorStr(u"boom"); }, "boom on line 1"},
        {[&] { parser.TokenFloat(); }, "Invalid floating point number: abc on line 1"},
    };
    for (const auto& [action, message] : errors) {
        try {
            action();
            ADD_FAILURE() << "no error: " << message;
        } catch (const EParserError& e) {
            EXPECT_EQ(e.Message().str(), message);
        }
    }
    // Asking an identifier for an integer raises EConvertError, not EParserError.
    EXPECT_THROW(parser.TokenInt(), EConvertError);
    EXPECT_EQ(parser.NextToken(), toInteger);
    // $1F is hexadecimal: 31.
    EXPECT_EQ(parser.TokenInt(), 31);
    EXPECT_EQ(parser.NextToken(), toFloat);
    // The suffix letter is reported in upper case even though the source has "d".
    EXPECT_EQ(parser.FloatType(), 'D');
    EXPECT_DOUBLE_EQ(static_cast<double>(parser.TokenFloat()), 2.5);
    // "1.2.3" tokenizes as the float 1.2, then '.', then the integer 3.
    EXPECT_EQ(parser.NextToken(), toFloat);
    EXPECT_EQ(parser.TokenString().str(), u"1.2");
    EXPECT_EQ(parser.NextToken(), '.');
    EXPECT_EQ(parser.NextToken(), toInteger);
    // The unterminated quote runs into the end of the text.
    EXPECT_THROW(parser.NextToken(), EParserError);  // the string is not closed
}

TEST(Parser, ComponentIdentsAndBinaryData) {
    TMemoryStream stream;
    const std::string source = "a.b.c = { 0A ff\n 10 } end";
    stream.WriteBuffer(source.data(), static_cast<std::int64_t>(source.size()));
    stream.SetPosition(0);
    TParser parser(&stream);
    // Dotted names are read as one identifier, "a.b.c".
    EXPECT_EQ(parser.TokenComponentIdent().str(), u"a.b.c");
    EXPECT_EQ(parser.NextToken(), '=');
    EXPECT_EQ(parser.NextToken(), '{');
    TMemoryStream binary;
    parser.HexToBinary(&binary);
    EXPECT_EQ(parser.Token(), '}');
    EXPECT_EQ(parser.SourceLine(), 2);
    binary.SetPosition(0);
    EXPECT_EQ(readAll(binary), "\x0A\xFF\x10");
    EXPECT_TRUE(parser.NextToken() == toSymbol && parser.TokenSymbolIs(u"end"));
    EXPECT_EQ(parser.NextToken(), toEOF);

    TMemoryStream bad;
    bad.WriteBuffer("{ 0G }", 6);
    bad.SetPosition(0);
    TParser badParser(&bad);
    // G is not a hex digit.
    EXPECT_THROW(badParser.HexToBinary(&binary), EParserError);
}

}  // namespace
}  // namespace rtl
