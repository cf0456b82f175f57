// The streaming XML reader of the large workbook parts: tokens with exact positions, nesting
// checks, refused constructs, and the text escapes of workbook strings.
#include "automation/xlsx/xml_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rtl::xlsx {
namespace {

// Each token becomes a short string; text tokens keep their raw source slice between Begin and
// End, so entity references show undecoded, and CDATA shows only its content.
std::vector<std::string> Tokens(std::string_view xml) {
    XmlScanner scan(xml);
    std::vector<std::string> out;
    for (;;) {
        const XmlToken t = scan.Next();
        if (t == XmlToken::End) return out;
        const std::string raw(xml.substr(scan.Begin(), scan.End() - scan.Begin()));
        if (t == XmlToken::StartTag) out.push_back("<" + std::string(scan.LocalName()) + (scan.IsEmptyElement() ? "/" : "") + ">");
        if (t == XmlToken::EndTag) out.push_back("</" + std::string(scan.LocalName()) + ">");
        if (t == XmlToken::Text) out.push_back(scan.IsCData() ? "cdata:" + std::string(scan.Text()) : "text:" + raw);
    }
}

TEST(XmlScanner, TokensSkipDeclarationsCommentsAndInstructions) {
    const std::string xml =
        "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- c --><x:a k='>'><b/><?pi x?>t&amp;<![CDATA[<z>]]></x:a>\n";
    // The byte order mark, declaration, comment and processing instruction yield no tokens, nor
    // does the newline after the root; the quoted '>' does not end the tag, and LocalName drops
    // the x: prefix.
    EXPECT_EQ(Tokens(xml), (std::vector<std::string>{"<a>", "<b/>", "text:t&amp;", "cdata:<z>", "</a>"}));
}

TEST(XmlScanner, PositionsAndAttributes) {
    const std::string xml = "<row r=\"3\"  spans='1:2'><c r=\"B3\" s=\"1\"/></row>";
    XmlScanner scan(xml);
    ASSERT_EQ(scan.Next(), XmlToken::StartTag);
    XmlAttribute a;
    // The attribute text is read together with its offset in the document, so Begin, End and
    // ValueBegin index straight into xml.
    ASSERT_TRUE(FindAttribute(scan.AttributeText(), scan.AttributeOffset(), "spans", a));
    EXPECT_EQ(a.RawValue, "1:2");
    EXPECT_EQ(xml.substr(a.ValueBegin, 3), "1:2");
    EXPECT_EQ(xml.substr(a.Begin, a.End - a.Begin), "spans='1:2'");
    ASSERT_EQ(scan.Next(), XmlToken::StartTag);
    EXPECT_TRUE(scan.IsEmptyElement());
    EXPECT_EQ(xml.substr(scan.Begin(), scan.End() - scan.Begin()), "<c r=\"B3\" s=\"1\"/>");
    EXPECT_EQ(scan.Next(), XmlToken::EndTag);
    EXPECT_EQ(scan.Next(), XmlToken::End);
}

// Reads a whole document, every attribute included.
void ScanAll(std::string_view xml) {
    // Every attribute is read as well, so a document fails whether its fault is found by the
    // scanner or by the attribute reader.
    XmlScanner scan(xml);
    while (scan.Next() != XmlToken::End) {
        XmlAttributeReader reader(scan.AttributeText(), scan.AttributeOffset());
        XmlAttribute a;
        while (reader.Next(a)) {
        }
    }
}

TEST(XmlScanner, MalformedDocumentsAreRefused) {
    const std::string_view bad[] = {
        "<a><b></a></b>",    "<a>",           "<a></a><b/>",     "text<a/>",  "<!DOCTYPE a []><a/>",
        "<a x=\"1/>",        "",              "<a><!-- open</a>", "<>",        "<a x='1'y='2'/>",
        "<a><![CDATA[x</a>", "<a b></a>",     "<a b=1/>",        "<a></b>",   std::string_view("\xFF\xFE<\0a\0/\0>\0", 10),
    };
    // Besides nesting errors, these cover a DOCTYPE, content after the root, text before it, empty
    // input, attributes without a separating space or quotes, and a UTF-16 document.
    for (std::string_view xml : bad) EXPECT_THROW(ScanAll(xml), XmlError) << xml;
    EXPECT_NO_THROW(ScanAll("<a b = 'x' c=\"y\" ><d/></a>"));
}

TEST(XmlScanner, TextDecoding) {
    // Both \r\n and a lone \r become \n; numeric references are accepted in decimal and in
    // hexadecimal.
    EXPECT_EQ(Decoded("a&lt;b&gt;&amp;&quot;&apos;&#65;&#x42;\r\nz\rq", 0), "a<b>&\"'AB\nz\nq");
    EXPECT_EQ(Decoded("&#x20AC;", 0), "\xE2\x82\xAC");
    // Only the five predefined entities are known, a reference to code point 0 is refused, and so
    // is a bare &.
    EXPECT_THROW(Decoded("&nbsp;", 0), XmlError);
    EXPECT_THROW(Decoded("&#0;", 0), XmlError);
    EXPECT_THROW(Decoded("a & b", 0), XmlError);
    std::string out;
    AppendEscapedAttribute(out, "<\"&\n>");
    // The newline is escaped as &#10; because a literal one would be read back as a space in an
    // attribute value.
    EXPECT_EQ(out, "&lt;&quot;&amp;&#10;&gt;");
}

TEST(XmlScanner, StringEscapesRoundTrip) {
    EXPECT_EQ(DecodeStringEscapes("a_x000D_b_x0009_"), "a\rb\t");
    // _x005F_ stands for the underscore itself, so what follows it stays literal text.
    EXPECT_EQ(DecodeStringEscapes("_x005F_x0041_"), "_x0041_");
    // Two escapes forming a surrogate pair combine into one four-byte UTF-8 character.
    EXPECT_EQ(DecodeStringEscapes("_xD83D__xDE00_"), "\xF0\x9F\x98\x80");
    // Escapes without exactly four hex digits are left untouched.
    EXPECT_EQ(DecodeStringEscapes("_x12_ and _xZZZZ_"), "_x12_ and _xZZZZ_");
    // The "_x0041_ literal" case only round-trips if encoding escapes the underscore that starts
    // an escape-like run.
    for (const std::string text : {"line\r\nnext", "bell\x07", "_x0041_ literal", "plain", "tab\tand\nnewline"})
        EXPECT_EQ(DecodeStringEscapes(EncodeStringEscapes(text)), text) << text;
    EXPECT_EQ(EncodeStringEscapes("a\rb"), "a_x000D_b");
}

}  // namespace
}  // namespace rtl::xlsx
