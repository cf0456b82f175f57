// The streaming XML reader and the text escapes of workbook parts (see xml_scanner.h).
#include "automation/xlsx/xml_scanner.h"

#include <cstdint>
#include <cstring>

namespace rtl::xlsx {

namespace {

// These four characters are XML's whitespace; any other control character counts as content.
bool IsBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsBlankText(std::string_view text) noexcept {
    for (char c : text)
        if (!IsBlank(c)) return false;
    return true;
}

// Writes one code point as 1 to 4 UTF-8 bytes; for example, 0xE9 is below 0x800 and becomes 0xC3
// 0xA9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

int HexDigit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of a character reference's digits ("#65", "#x41"); 0 when it is not valid.
std::uint32_t CharacterReference(std::string_view ref) noexcept {
    // `ref` still holds the '#', so in "#x41" the digits begin at index 2 and in "#65" at index 1;
    // only a lowercase 'x' marks hex.
    std::uint32_t value = 0;
    const bool hex = ref.size() > 1 && (ref[1] == 'x');
    const std::size_t first = hex ? 2 : 1;
    // An empty reference or one with more than 8 digits gives 0; the cap keeps `value` within 32
    // bits, since 8 hex digits or 99999999 both fit.
    if (ref.size() <= first || ref.size() > first + 8) return 0;
    for (std::size_t i = first; i < ref.size(); ++i) {
        const int d = hex ? HexDigit(ref[i]) : (ref[i] >= '0' && ref[i] <= '9' ? ref[i] - '0' : -1);
        if (d < 0) return 0;
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    }
    // These are the characters XML allows, so surrogates, 0xFFFE and 0xFFFF fail; NUL is never
    // allowed, so 0 can serve as the failure value.
    const bool allowed = value == 0x9 || value == 0xA || value == 0xD || (value >= 0x20 && value <= 0xD7FF) ||
                         (value >= 0xE000 && value <= 0xFFFD) || (value >= 0x10000 && value <= 0x10FFFF);
    return allowed ? value : 0;
}

// The `_xHHHH_` escape at `at`, or -1.
int StringEscapeAt(std::string_view text, std::size_t at) noexcept {
    // The escape is seven characters: '_', 'x', four hex digits and '_'. For example, "_x000D_"
    // gives 13, and the largest result is 0xFFFF.
    if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') return -1;
    int value = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int d = HexDigit(text[i]);
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value;
}

}  // namespace

// Only the first colon splits the name: "x:c" gives "c".
std::string_view LocalPart(std::string_view qualifiedName) noexcept {
    const std::size_t colon = qualifiedName.find(':');
    return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

// ---- XmlScanner ----

XmlScanner::XmlScanner(std::string_view xml) : xml_(xml) {
    // A UTF-16 byte-order mark in either byte order stops the read at once.
    if (xml_.size() >= 2 && ((xml_[0] == '\xFF' && xml_[1] == '\xFE') || (xml_[0] == '\xFE' && xml_[1] == '\xFF')))
        Fail("UTF-16 text is not supported", 0);
    // A UTF-8 byte-order mark is stepped over rather than cut off, so every offset still counts
    // from the start of the buffer.
    if (xml_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

// A name runs until a blank or a character that cannot appear in one; its first character is not
// checked.
std::size_t XmlScanner::NameEnd(std::size_t from) const noexcept {
    std::size_t i = from;
    while (i < xml_.size()) {
        const char c = xml_[i];
        if (IsBlank(c) || c == '/' || c == '>' || c == '<' || c == '=' || c == '"' || c == '\'' || c == '&') break;
        ++i;
    }
    return i;
}

bool XmlScanner::SkipMarkup() {
    // Processing instructions, including the XML declaration, and comments are passed over whole
    // and yield no token. A "<!" that is not CDATA is refused, and CDATA returns false so that
    // Next reads it.
    const std::string_view rest = xml_.substr(pos_);
    auto skipTo = [&](std::string_view terminator, const char* what) {
        const std::size_t found = xml_.find(terminator, pos_ + 2);
        if (found == std::string_view::npos) Fail(std::string("unterminated ") + what, pos_);
        pos_ = found + terminator.size();
        return true;
    };
    if (rest.starts_with("<?")) return skipTo("?>", "processing instruction");
    if (rest.starts_with("<!--")) return skipTo("-->", "comment");
    if (rest.starts_with("<!") && !rest.starts_with("<![CDATA["))
        Fail("document type declarations are not allowed", pos_);
    return false;
}

XmlToken XmlScanner::Next() {
    for (;;) {
        // These flags describe only the current token, so they are cleared before each one.
        empty_ = cdata_ = false;
        begin_ = pos_;
        if (pos_ >= xml_.size()) {
            // Reaching the end is only accepted once every element is closed and a root was seen.
            if (!open_.empty()) Fail("unexpected end inside <" + std::string(open_.back()) + ">", pos_);
            if (!sawRoot_) Fail("no root element", pos_);
            end_ = pos_;
            return XmlToken::End;
        }
        // Text runs up to the next '<' and is returned raw; callers decode it with AppendDecoded.
        if (xml_[pos_] != '<') {
            const void* lt = std::memchr(xml_.data() + pos_, '<', xml_.size() - pos_);
            const std::size_t stop = lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - xml_.data()) : xml_.size();
            text_ = xml_.substr(pos_, stop - pos_);
            pos_ = stop;
            end_ = stop;
            // Between the top-level markup, only blanks may stand; they are dropped rather than
            // returned.
            if (open_.empty()) {
                if (!IsBlankText(text_)) Fail("text outside the root element", begin_);
                continue;
            }
            return XmlToken::Text;
        }
        const char next = pos_ + 1 < xml_.size() ? xml_[pos_ + 1] : '\0';
        // SkipMarkup returns true only after consuming a processing instruction or comment; false
        // leaves a CDATA section for the next step.
        if ((next == '?' || next == '!') && SkipMarkup()) continue;
        if (xml_.substr(pos_).starts_with("<![CDATA[")) {
            if (open_.empty()) Fail("text outside the root element", pos_);
            const std::size_t close = xml_.find("]]>", pos_ + 9);
            if (close == std::string_view::npos) Fail("unterminated CDATA section", pos_);
            // The nine characters of "<![CDATA[" are skipped, and the contents are returned
            // verbatim; cdata_ tells callers not to decode them.
            text_ = xml_.substr(pos_ + 9, close - pos_ - 9);
            cdata_ = true;
            pos_ = end_ = close + 3;
            return XmlToken::Text;
        }
        if (pos_ + 1 < xml_.size() && xml_[pos_ + 1] == '/') return ReadEndTag();
        return ReadStartTag();
    }
}

XmlToken XmlScanner::ReadStartTag() {
    // Once the root has closed, any further element is an error, though comments and blanks may
    // still follow.
    if (rootClosed_) Fail("a second root element", pos_);
    const std::size_t nameBegin = pos_ + 1;
    const std::size_t nameEnd = NameEnd(nameBegin);
    if (nameEnd == nameBegin) Fail("a tag without a name", pos_);
    name_ = xml_.substr(nameBegin, nameEnd - nameBegin);
    // The tag ends at the first '>' outside quoted values.
    std::size_t i = nameEnd;
    // A '>' inside a quoted value does not end the tag, so each value is skipped from quote to
    // matching quote.
    for (;;) {
        if (i >= xml_.size()) Fail("unterminated tag <" + std::string(name_) + ">", pos_);
        const char c = xml_[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = xml_.find(c, i + 1);
            if (close == std::string_view::npos) Fail("unterminated attribute value", i);
            i = close + 1;
            continue;
        }
        if (c == '<') Fail("'<' inside a tag", i);
        if (c == '>') break;
        ++i;
    }
    // For "<br/>", i stands on '>' and the character before it is '/', so the tag is self-closing
    // and its attribute text is empty.
    empty_ = i > nameEnd && xml_[i - 1] == '/';
    const std::size_t attributesEnd = empty_ ? i - 1 : i;
    attributes_ = xml_.substr(nameEnd, attributesEnd - nameEnd);
    // Attribute text must begin with a blank: in "<a/b>" the name ends at '/', leaving "/b", which
    // fails here. The attributes themselves are checked only when XmlAttributeReader reads them.
    if (!attributes_.empty() && !IsBlank(attributes_.front())) Fail("malformed tag <" + std::string(name_) + ">", nameEnd);
    pos_ = end_ = i + 1;
    sawRoot_ = true;
    // A self-closing root closes the document at once. Other elements are pushed so that their end
    // tags can be matched; open_ holds views into xml_.
    if (empty_) {
        if (open_.empty()) rootClosed_ = true;
    } else {
        open_.push_back(name_);
    }
    return XmlToken::StartTag;
}

XmlToken XmlScanner::ReadEndTag() {
    // The name starts after the two characters "</".
    const std::size_t nameBegin = pos_ + 2;
    const std::size_t nameEnd = NameEnd(nameBegin);
    name_ = xml_.substr(nameBegin, nameEnd - nameBegin);
    std::size_t i = nameEnd;
    while (i < xml_.size() && IsBlank(xml_[i])) ++i;
    if (i >= xml_.size() || xml_[i] != '>') Fail("malformed end tag", pos_);
    // The end tag must repeat the innermost open element's full name, prefix included.
    if (open_.empty() || open_.back() != name_)
        Fail("end tag </" + std::string(name_) + "> does not match" +
                 (open_.empty() ? std::string() : " <" + std::string(open_.back()) + ">"),
             pos_);
    open_.pop_back();
    if (open_.empty()) rootClosed_ = true;
    // The attributes are cleared so that an end tag never shows the previous start tag's
    // attributes.
    attributes_ = {};
    pos_ = end_ = i + 1;
    return XmlToken::EndTag;
}

void XmlScanner::SkipElement() {
    // Meant to follow a start tag that opened an element: its depth counts that element, and the
    // loop reads past nested elements and text until that element's end tag.
    const std::size_t depth = open_.size();
    while (open_.size() >= depth) {
        if (Next() == XmlToken::End) Fail("unexpected end", pos_);
        if (open_.size() == depth - 1) return;
    }
}

// Joins all the text inside the current element, nested elements included, and drops their markup.
// Entities are decoded but CDATA is not: "<t>a&amp;<![CDATA[<b>]]></t>" gives "a&<b>".
void AppendElementText(XmlScanner& scan, std::string& out) {
    const std::size_t depth = scan.Depth();
    for (;;) {
        const XmlToken token = scan.Next();
        if (token == XmlToken::End) throw XmlError("unexpected end", scan.Begin());
        if (token == XmlToken::EndTag && scan.Depth() == depth - 1) return;
        if (token != XmlToken::Text) continue;
        if (scan.IsCData()) out.append(scan.Text());
        else AppendDecoded(out, scan.Text(), scan.Begin());
    }
}

// ---- Attributes ----

bool XmlAttributeReader::Next(XmlAttribute& out) {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    // Returns false when only blanks remain.
    if (pos_ >= text_.size()) return false;
    const std::size_t nameBegin = pos_;
    while (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != '=') ++pos_;
    const std::size_t nameEnd = pos_;
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    // The name must be followed, possibly after blanks, by '='.
    if (nameEnd == nameBegin || pos_ >= text_.size() || text_[pos_] != '=')
        throw XmlError("malformed attribute", offset_ + nameBegin);
    ++pos_;
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\''))
        throw XmlError("attribute value without quotes", offset_ + pos_);
    const char quote = text_[pos_];
    // The value ends at the next quote of the same kind, so the other kind may appear inside it.
    const std::size_t close = text_.find(quote, pos_ + 1);
    if (close == std::string_view::npos) throw XmlError("unterminated attribute value", offset_ + pos_);
    out.Name = text_.substr(nameBegin, nameEnd - nameBegin);
    // RawValue is not decoded; entities in it are still as written.
    out.RawValue = text_.substr(pos_ + 1, close - pos_ - 1);
    // offset_ is added to each position so it counts in the caller's frame: Begin is at the name,
    // ValueBegin just after the opening quote, and End just after the closing quote.
    out.Begin = offset_ + nameBegin;
    out.ValueBegin = offset_ + pos_ + 1;
    out.End = offset_ + close + 1;
    pos_ = close + 1;
    // Attributes written without a blank between them, such as a="1"b="2", are refused.
    if (pos_ < text_.size() && !IsBlank(text_[pos_])) throw XmlError("attributes must be separated", offset_ + pos_);
    return true;
}

bool FindAttribute(std::string_view attributeText, std::size_t offset, std::string_view name, XmlAttribute& out) {
    XmlAttributeReader reader(attributeText, offset);
    XmlAttribute a;
    // Names are compared in full, prefix included, and the first match wins. Attributes are parsed
    // only up to that match, so a malformed one earlier throws, while one after it is never read.
    while (reader.Next(a)) {
        if (a.Name == name) {
            out = a;
            return true;
        }
    }
    return false;
}

// ---- Text ----

void AppendDecoded(std::string& out, std::string_view raw, std::size_t offset) {
    std::size_t i = 0;
    while (i < raw.size()) {
        std::size_t plain = i;
        while (plain < raw.size() && raw[plain] != '&' && raw[plain] != '\r') ++plain;
        out.append(raw.substr(i, plain - i));
        i = plain;
        if (i >= raw.size()) break;
        // Line ends are normalized as XML requires: CR LF and a lone CR both become LF.
        if (raw[i] == '\r') {
            out.push_back('\n');
            i += (i + 1 < raw.size() && raw[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        const std::size_t semi = raw.find(';', i);
        // A reference must close with ';' within 12 characters; the error gives the position of
        // its '&', counted from `offset`.
        if (semi == std::string_view::npos || semi - i > 12) throw XmlError("unterminated entity reference", offset + i);
        const std::string_view ref = raw.substr(i + 1, semi - i - 1);
        if (ref == "lt") out.push_back('<');
        else if (ref == "gt") out.push_back('>');
        else if (ref == "amp") out.push_back('&');
        else if (ref == "quot") out.push_back('"');
        else if (ref == "apos") out.push_back('\'');
        else if (!ref.empty() && ref[0] == '#') {
            const std::uint32_t cp = CharacterReference(ref);
            if (cp == 0) throw XmlError("invalid character reference &" + std::string(ref) + ";", offset + i);
            AppendUtf8(out, cp);
        } else {
            throw XmlError("unknown entity &" + std::string(ref) + ";", offset + i);
        }
        i = semi + 1;
    }
}

std::string Decoded(std::string_view raw, std::size_t offset) {
    std::string out;
    // Every replacement is shorter than its source, so raw.size() bytes are always enough.
    out.reserve(raw.size());
    AppendDecoded(out, raw, offset);
    return out;
}

// Quotes need no escape in element text.
void AppendEscapedText(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out.push_back(c);
        }
    }
}

// '"' is escaped but "'" is not, so the result belongs inside double quotes. Tab, LF and CR become
// references because reading would otherwise turn them into spaces.
void AppendEscapedAttribute(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default: out.push_back(c);
        }
    }
}

std::string DecodeStringEscapes(std::string_view text) {
    // Text without "_x" cannot hold an escape, so it is returned as it is.
    if (text.find("_x") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const int unit = StringEscapeAt(text, i);
        if (unit < 0) {
            // Anything that is not a complete escape is copied one byte at a time.
            out.push_back(text[i++]);
            continue;
        }
        i += 7;
        std::uint32_t cp = static_cast<std::uint32_t>(unit);
        // A high surrogate followed by a low one forms one code point: "_xD83D__xDE00_" gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its pair becomes U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            const int low = StringEscapeAt(text, i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + static_cast<std::uint32_t>(low - 0xDC00);
                i += 7;
            } else {
                cp = 0xFFFD;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::string EncodeStringEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    static const char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes below 0x20 other than tab and LF, CR included, become escapes, with the high
        // nibble 0 or 1 after "_x00". A '_' that would begin a valid escape becomes "_x005F_", so
        // "_x0041_" encodes as "_x005F_x0041_" and decodes back to itself. Bytes from 0x80 up pass
        // unchanged.
        if ((c < 0x20 && c != '\t' && c != '\n') || (c == '_' && StringEscapeAt(text, i) >= 0)) {
            out += "_x00";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
            out.push_back('_');
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

}  // namespace rtl::xlsx
