// A small, strict XML reader for the large parts of a workbook (sheet data, shared strings),
// which are read without building a tree: it walks start tags, end tags and text in document
// order, checks that elements nest, and reports byte positions so that untouched markup can be
// copied as it stands. The XML declaration, comments and processing instructions are skipped;
// CDATA sections are text; a document type declaration is refused (no entity may be defined).
// Also here: decoding and escaping of text and attribute values, and the `_xHHHH_` escapes
// that workbook strings use for characters XML cannot hold.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rtl::xlsx {

// A part that is not well-formed XML: what is wrong and the byte offset where it was found.
class XmlError : public std::runtime_error {
public:
    XmlError(const std::string& what, std::size_t offset) : std::runtime_error(what), Offset(offset) {}
    std::size_t Offset;
};

enum class XmlToken { StartTag, EndTag, Text, End };

// The name after the prefix ("c" of "x:c").
std::string_view LocalPart(std::string_view qualifiedName) noexcept;

class XmlScanner {
public:
    // A UTF-8 byte-order mark is skipped; UTF-16 text is refused.
    explicit XmlScanner(std::string_view xml);

    // The next token. A start tag written as `<x/>` is one StartTag with IsEmptyElement() and
    // no EndTag. End comes once the root element has closed and only blanks, comments and
    // processing instructions follow.
    XmlToken Next();

    // The current token's byte range in the source.
    std::size_t Begin() const noexcept { return begin_; }
    std::size_t End() const noexcept { return end_; }
    std::string_view Source() const noexcept { return xml_; }

    // Tags: the qualified name, and for start tags whether it is an empty element and the raw
    // text between the name and the closing `>` or `/>`.
    std::string_view Name() const noexcept { return name_; }
    std::string_view LocalName() const noexcept { return LocalPart(name_); }
    bool IsEmptyElement() const noexcept { return empty_; }
    std::string_view AttributeText() const noexcept { return attributes_; }
    // Where AttributeText starts in the source.
    std::size_t AttributeOffset() const noexcept { return static_cast<std::size_t>(attributes_.data() - xml_.data()); }

    // Text: the raw characters (entities not yet replaced); for CDATA the content as it stands.
    std::string_view Text() const noexcept { return text_; }
    bool IsCData() const noexcept { return cdata_; }

    // Elements open after the current token.
    std::size_t Depth() const noexcept { return open_.size(); }

    // After a start tag that is not empty: reads on to the matching end tag (which becomes the
    // current token).
    void SkipElement();

private:
    [[noreturn]] void Fail(const std::string& what, std::size_t at) const { throw XmlError(what, at); }
    bool SkipMarkup();  // declaration, comment, processing instruction; true when one was skipped
    XmlToken ReadStartTag();
    XmlToken ReadEndTag();
    std::size_t NameEnd(std::size_t from) const noexcept;

    std::string_view xml_;
    std::size_t pos_ = 0;
    std::size_t begin_ = 0, end_ = 0;
    std::string_view name_, attributes_, text_;
    bool empty_ = false, cdata_ = false, rootClosed_ = false, sawRoot_ = false;
    std::vector<std::string_view> open_;
};

// After a start tag that is not empty: appends the decoded text inside the element (text of
// nested elements included) and reads on to its end tag.
void AppendElementText(XmlScanner& scan, std::string& out);

// One attribute of a start tag: its qualified name and its raw value (entities not replaced),
// with the value's offset in the source.
struct XmlAttribute {
    std::string_view Name;
    std::string_view RawValue;
    std::size_t Begin = 0;       // where the attribute's name starts
    std::size_t End = 0;         // just after the closing quote
    std::size_t ValueBegin = 0;  // where the value starts (after the opening quote)
};

// Walks the attributes of a tag's AttributeText; malformed attributes raise XmlError.
class XmlAttributeReader {
public:
    XmlAttributeReader(std::string_view text, std::size_t offset) : text_(text), offset_(offset) {}
    bool Next(XmlAttribute& out);

private:
    std::string_view text_;
    std::size_t offset_;
    std::size_t pos_ = 0;
};

// The attribute of that exact qualified name, if the tag has one.
bool FindAttribute(std::string_view attributeText, std::size_t offset, std::string_view name, XmlAttribute& out);

// Appends text or an attribute value with entity and character references replaced and line
// ends made LF (as every XML reader does); `offset` places errors.
void AppendDecoded(std::string& out, std::string_view raw, std::size_t offset);
std::string Decoded(std::string_view raw, std::size_t offset);

// Escaping for writing: text escapes & < >; attribute values also " and the blanks that a
// reader would turn into spaces.
void AppendEscapedText(std::string& out, std::string_view text);
void AppendEscapedAttribute(std::string& out, std::string_view text);

// Workbook strings: `_xHHHH_` stands for the UTF-16 unit HHHH (characters XML cannot hold).
std::string DecodeStringEscapes(std::string_view text);
// The reverse: control characters (and CR, which XML readers would turn into LF) become
// `_xHHHH_`, and a literal `_x` that would read as an escape is protected as `_x005F_x`.
std::string EncodeStringEscapes(std::string_view text);

}  // namespace rtl::xlsx
