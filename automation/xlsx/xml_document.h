// The small parts of a workbook (workbook, relationships, content types, styles) are read
// into pugixml trees: they are edited as trees and written back whole when they change.
// Elements are matched by local name, so parts that give the main namespace a prefix work.
#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace rtl::xlsx {

// Parses a part (keeping its declaration and blanks so that it writes back as it was read);
// XmlError with the offset when it is malformed.
void ParseXmlPart(pugi::xml_document& doc, std::string_view xml);
// The part's text as it is now.
std::string WriteXmlPart(const pugi::xml_document& doc);

std::string_view LocalNameOf(const pugi::xml_node& node) noexcept;
// The first child element with that local name (an empty node when there is none).
pugi::xml_node ChildNamed(const pugi::xml_node& parent, std::string_view localName) noexcept;
// The namespace prefix of an element's name, with its colon ("x:"), or "".
std::string PrefixOf(const pugi::xml_node& node);
// The root element of a document.
pugi::xml_node RootElement(const pugi::xml_document& doc) noexcept;

}  // namespace rtl::xlsx
