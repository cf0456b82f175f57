#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/exceptions.h"

namespace rtl {
namespace {

// Every test starts and ends with the locale's own ANSI code page.
class CodePageTest : public ::testing::Test {
protected:
    void SetUp() override { SetAnsiCodePage(""); }
    void TearDown() override { SetAnsiCodePage(""); }
};

std::string allBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}

TEST_F(CodePageTest, OverrideReplacesTheLocaleCodePageUntilCleared) {
    const std::string fromLocale = AnsiCodePage();
    ASSERT_FALSE(fromLocale.empty());

    SetAnsiCodePage("windows-1252");
    EXPECT_EQ(AnsiCodePage(), "windows-1252");
    EXPECT_EQ(AnsiToUnicode("\x80"), u"\u20AC");
    EXPECT_EQ(UnicodeToAnsi(u"\u20AC"), "\x80");

    EXPECT_THROW(SetAnsiCodePage("no-such-code-page"), EConvertError);
    EXPECT_EQ(AnsiCodePage(), "windows-1252");  // a rejected name changes nothing

    SetAnsiCodePage("");
    EXPECT_EQ(AnsiCodePage(), fromLocale);
}

TEST_F(CodePageTest, Utf8CodePageRoundTripsEveryCharacter) {
    SetAnsiCodePage("UTF-8");
    EXPECT_TRUE(IsUtf8CodePage(AnsiCodePage()));
    const std::u16string_view text = u"a\u00E9\u00FC\u00DF\u20AC\u010D\U0001F600";
    AnsiString bytes = UnicodeToAnsi(text);
    EXPECT_EQ(bytes, "a\xC3\xA9\xC3\xBC\xC3\x9F\xE2\x82\xAC\xC4\x8D\xF0\x9F\x98\x80");
    EXPECT_EQ(AnsiToUnicode(bytes.view()), text);
    EXPECT_EQ(WideToAnsi(AnsiToWide(bytes.view())), bytes);
}

TEST_F(CodePageTest, Windows1252MapsEveryByteBothWays) {
    std::string bytes = allBytes();
    UnicodeString text = DecodeBytes(bytes, "windows-1252");
    ASSERT_EQ(text.size(), bytes.size());
    EXPECT_EQ(text[0x00], u'\0');
    EXPECT_EQ(text[0x80], u'\u20AC');  // euro sign
    EXPECT_EQ(text[0x81], u'\u0081');  // a gap of the code page keeps its control code
    EXPECT_EQ(text[0x9F], u'\u0178');
    EXPECT_EQ(text[0xE9], u'\u00E9');
    EXPECT_EQ(EncodeChars(text.view(), "windows-1252"), bytes);
    EXPECT_TRUE(IsValidInCodePage(bytes, "windows-1252"));
}

TEST_F(CodePageTest, CharactersTheCodePageLacksBecomeQuestionMarks) {
    struct Case {
        const char* codePage;
        std::u16string_view text;
        std::string_view expected;
    };
    const Case cases[] = {
        {"windows-1252", u"a\u20AC\u010D", "a\x80?"},     // c-caron is not in Western European
        {"ISO-8859-2", u"a\u20AC\u010D", "a?\xE8"},       // the euro is not in Latin-2
        {"US-ASCII", u"caf\u00E9", "caf?"},
        {"windows-1252", u"x\U0001F600y", "x?y"},         // one character, one question mark
        {"UTF-8", u"a\xD800" "b", "a?b"},                 // an unpaired surrogate
        {"Shift_JIS", u"\u65E5\u0161", "\x93\xFA?"},         // a double-byte code page
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeChars(c.text, c.codePage), c.expected) << c.codePage;
    }
    SetAnsiCodePage("US-ASCII");
    EXPECT_EQ(UnicodeToAnsi(u"\u00FCber"), "?ber");
}

TEST_F(CodePageTest, StrictValidityOfByteSequences) {
    struct Case {
        std::string_view bytes;
        const char* codePage;
        bool valid;
    };
    const Case cases[] = {
        {"plain ASCII", "UTF-8", true},
        {"\xC3\xA9t\xC3\xA9", "UTF-8", true},
        {"caf\xE9", "UTF-8", false},          // a Windows-1252 e-acute
        {"\xC0\xAF", "UTF-8", false},          // overlong form of '/'
        {"ab\xE2\x82", "UTF-8", false},        // cut off at the end
        {"\xED\xA0\x80", "UTF-8", false},      // an encoded surrogate
        {"\x80", "US-ASCII", false},
        {"\x93\xFA\x96\x7B", "Shift_JIS", true},
        {"\x93", "Shift_JIS", false},           // a lead byte without its trail byte
        {"", "UTF-8", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidInCodePage(c.bytes, c.codePage), c.valid) << c.codePage << " case " << &c - cases;
    }
}

TEST_F(CodePageTest, DecodingInvalidUtf8SubstitutesInsteadOfFailing) {
    EXPECT_EQ(DecodeBytes("a\xFF" "b", "UTF-8"), u"a\uFFFD" "b");
    EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD");
}

TEST_F(CodePageTest, MultiByteCodePagesConvertBothWays) {
    const std::string_view sjis = "\x93\xFA\x96\x7B" "abc";  // "Japan" in Shift_JIS, then ASCII
    UnicodeString text = DecodeBytes(sjis, "Shift_JIS");
    EXPECT_EQ(text, u"\u65E5\u672C" "abc");
    EXPECT_EQ(EncodeChars(text.view(), "Shift_JIS"), sjis);
}

// ASCII text skips the converter only in code pages that give ASCII bytes their own
// characters; EBCDIC does not, and a Char appended to a string follows the same rule.
TEST_F(CodePageTest, AsciiTextOutsideAsciiCodePagesStillConverts) {
    EXPECT_EQ(DecodeBytes("Ab1", "windows-1250"), u"Ab1");
    EXPECT_EQ(DecodeBytes("\xC1\x82\xF1", "ibm-037"), u"Ab1");
    EXPECT_NE(DecodeBytes("Ab1", "ibm-037"), u"Ab1");
    SetAnsiCodePage("windows-1252");
    EXPECT_TRUE(AnsiCodePageKeepsAscii());
    SetAnsiCodePage("ibm-037");
    EXPECT_FALSE(AnsiCodePageKeepsAscii());
    EXPECT_EQ(AnsiToUnicode("\xC1"), u"A");
}

// Bytes that a code page does not decode, or decodes to a character it writes back as other
// bytes, are kept as escape units (U+DC00 plus the byte), so that every text decoded this way
// encodes back to its bytes.
TEST_F(CodePageTest, LosslessDecodingKeepsEveryByte) {
    struct Case {
        const char* codePage;
        std::string_view bytes;
        std::u16string_view text;
    };
    const Case cases[] = {
        {"windows-1250", "\xE8" "a\x9A" "a \x9Eli\xE8ica \xC8" "akovec",
         u"\u010Da\u0161a \u017Eli\u010Dica \u010Cakovec"},
        {"windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2 \xB8", u"\u041F\u0440\u0438\u0432\u0435\u0442 \u0451"},
        {"windows-1253", "a\xD2" "b", u"a\xDCD2" "b"},                       // a gap of the code page
        {"windows-932", "\x93\xFA\x96\x7B", u"\u65E5\u672C"},
        {"windows-932", "a\x93", u"a\xDC93"},                                 // a lead byte cut off
        {"windows-932", "\x87\x90=\x81\xE0", u"\xDC87\xDC90=\u2252"},      // two codes of one character
        {"UTF-8", "a\xFF" "b\xC3", u"a\xDCFF" "b\xDCC3"},
        {"UTF-8", "\xF0\x90\x80\x80\xE9", u"\U00010000\xDCE9"},             // a real pair stays a pair
        {"UTF-8", "", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.codePage << " case " << &c - cases);
        const UnicodeString text = DecodeBytesLosslessly(c.bytes, c.codePage);
        EXPECT_EQ(text.view(), c.text);
        EXPECT_EQ(EncodeCharsLosslessly(text.view(), c.codePage).view(), c.bytes);
    }
}

TEST_F(CodePageTest, LosslessEncodingWritesEscapeUnitsAsTheirBytes) {
    EXPECT_EQ(EncodeCharsLosslessly(u"x\xDC80\u00E9", "UTF-8"), "x\x80\xC3\xA9");
    EXPECT_EQ(EncodeCharsLosslessly(u"\xDC9A\u0161", "windows-1250"), "\x9A\x9A");
    // A low surrogate after a high one is half of a character, not an escape unit.
    EXPECT_EQ(EncodeCharsLosslessly(u"\xD800\xDC80", "UTF-8"), "\xF0\x90\x82\x80");
    // Characters the code page lacks are still question marks.
    EXPECT_EQ(EncodeCharsLosslessly(u"\u0161\xDC41\u4E00", "windows-1252"), "\x9A" "A?");
}

TEST_F(CodePageTest, Utf8HelpersHandleLongTextAndEmptyText) {
    std::u16string text;
    for (int i = 0; i < 5000; ++i) text += (i % 3 == 0) ? u'\u20AC' : static_cast<char16_t>(u'a' + i % 26);
    std::string utf8 = Utf16ToUtf8(text);
    EXPECT_EQ(utf8.size(), 1667u * 3 + 3333u);  // 1667 euro signs of three bytes, the rest ASCII
    EXPECT_EQ(Utf8ToUtf16(utf8), text);
    EXPECT_TRUE(Utf16ToUtf8(u"").empty());
    EXPECT_TRUE(Utf8ToUtf16("").empty());
    EXPECT_TRUE(DecodeBytes("", "windows-1252").empty());
    EXPECT_TRUE(EncodeChars(u"", "windows-1252").empty());
}

// The ASCII checks look at several bytes at a time: one byte of 0x80 or more (or a unit of
// 0x80 or more) at any position of texts around the sizes of those steps must still count.
TEST_F(CodePageTest, OneNonAsciiUnitAnywhereIsSeenByEveryConversion) {
    for (std::size_t length = 1; length <= 70; ++length) {
        const std::string ascii(length, 'q');
        const std::u16string asciiUnits(length, u'q');
        EXPECT_TRUE(IsValidInCodePage(ascii, "UTF-8"));
        EXPECT_EQ(DecodeBytesLosslessly(ascii, "UTF-8").view(), asciiUnits);
        EXPECT_EQ(EncodeChars(asciiUnits, "UTF-8").view(), ascii);
        for (std::size_t at = 0; at < length; ++at) {
            SCOPED_TRACE(testing::Message() << "length " << length << " at " << at);
            std::string bytes = ascii;
            bytes[at] = '\xFF';  // never valid in UTF-8
            EXPECT_FALSE(IsValidInCodePage(bytes, "UTF-8"));
            std::u16string escaped = asciiUnits;
            escaped[at] = u'\xDCFF';
            EXPECT_EQ(DecodeBytesLosslessly(bytes, "UTF-8").view(), escaped);
            std::u16string units = asciiUnits;
            units[at] = u'\u0100';  // two bytes in UTF-8
            std::string utf8 = ascii;
            utf8.replace(at, 1, "\xC4\x80");
            EXPECT_EQ(EncodeChars(units, "UTF-8").view(), utf8);
        }
    }
}

TEST_F(CodePageTest, UnknownCodePagesAreRejected) {
    EXPECT_THROW(DecodeBytes("x", "no-such-code-page"), EConvertError);
    EXPECT_THROW(EncodeChars(u"x", ""), EConvertError);
    EXPECT_THROW(IsValidInCodePage("x", "no-such-code-page"), EConvertError);
}

}  // namespace
}  // namespace rtl
