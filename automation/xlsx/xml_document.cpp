// pugixml trees of the small workbook parts (see xml_document.h).
#include "automation/xlsx/xml_document.h"

#include "automation/xlsx/xml_scanner.h"

namespace rtl::xlsx {

namespace {

// Gathers pugixml's output into one string; save may call write several times, so each chunk is
// appended.
struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

}  // namespace

void ParseXmlPart(pugi::xml_document& doc, std::string_view xml) {
    // Beyond the defaults, these flags keep the declaration node and the whitespace-only text
    // nodes between elements in the tree.
    const unsigned flags = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata;
    const pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size(), flags, pugi::encoding_utf8);
    // result.offset is the byte position in the buffer where parsing stopped.
    if (!result) throw XmlError(result.description(), static_cast<std::size_t>(result.offset));
    // A document that parses but holds no element, such as one with only a declaration or a
    // comment, is refused too.
    if (!RootElement(doc)) throw XmlError("no root element", 0);
}

std::string WriteXmlPart(const pugi::xml_document& doc) {
    StringWriter writer;
    // format_raw adds no indentation, so only the kept blank text nodes lay the text out;
    // format_no_declaration stops pugixml adding a declaration, while a parsed one is still
    // written as a node.
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.text;
}

std::string_view LocalNameOf(const pugi::xml_node& node) noexcept { return LocalPart(node.name()); }

pugi::xml_node ChildNamed(const pugi::xml_node& parent, std::string_view localName) noexcept {
    // Only element children are compared and any prefix is ignored, so "x:sheetData" matches
    // "sheetData".
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && LocalNameOf(child) == localName) return child;
    return {};
}

std::string PrefixOf(const pugi::xml_node& node) {
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    // Example: "x:row" gives "x:", and "row" gives "".
    return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
}

pugi::xml_node RootElement(const pugi::xml_document& doc) noexcept { return doc.document_element(); }

}  // namespace rtl::xlsx
