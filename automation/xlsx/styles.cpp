// Cell formats of the styles part (see styles.h).
#include "automation/xlsx/styles.h"

#include <charconv>

namespace rtl::xlsx {

namespace {

// The whole text must parse as a decimal integer. A missing attribute, trailing characters such as
// "12px", a leading sign or space, or a value outside 32 bits all give the fallback.
std::int32_t IntAttribute(const pugi::xml_node& node, const char* name, std::int32_t fallback) {
    const pugi::xml_attribute a = node.attribute(name);
    if (!a) return fallback;
    const std::string_view text = a.value();
    std::int32_t value = fallback;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : fallback;
}

// The codes of the built-in number formats that a cell can show (others show as General).
struct BuiltInCode {
    std::int32_t Id;
    const char* Code;
};
// An id missing from this table, 0 included, makes FormatCode answer General unless the part
// defines that id itself.
constexpr BuiltInCode kBuiltInCodes[] = {
    {1, "0"},           {2, "0.00"},        {3, "#,##0"},        {4, "#,##0.00"},      {9, "0%"},
    {10, "0.00%"},      {11, "0.00E+00"},   {14, "m/d/yyyy"},    {15, "d-mmm-yy"},     {16, "d-mmm"},
    {17, "mmm-yy"},     {18, "h:mm AM/PM"}, {19, "h:mm:ss AM/PM"}, {20, "h:mm"},        {21, "h:mm:ss"},
    {22, "m/d/yyyy h:mm"}, {37, "#,##0 ;(#,##0)"}, {38, "#,##0 ;(#,##0)"}, {39, "#,##0.00;(#,##0.00)"},
    {40, "#,##0.00;(#,##0.00)"}, {45, "mm:ss"}, {46, "[h]:mm:ss"}, {47, "mm:ss.0"}, {48, "##0.0E+0"}, {49, "@"},
};

// The canonical text of a format element, for finding an identical one.
std::string NodeText(const pugi::xml_node& node) {
    // Printed raw with no indentation. Two elements give the same text only when their names,
    // their attributes in the same order and their children all match exactly.
    struct Writer : pugi::xml_writer {
        std::string text;
        void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    } writer;
    node.print(writer, "", pugi::format_raw);
    return writer.text;
}

// Only "1" and "true" read as true, so "TRUE" reads as false. The fallback applies only when the
// attribute is absent, which includes the case of an empty node, such as an xf without
// <protection>.
bool BoolAttribute(const pugi::xml_node& node, const char* name, bool fallback) {
    const pugi::xml_attribute a = node.attribute(name);
    if (!a) return fallback;
    const std::string_view text = a.value();
    return text == "1" || text == "true";
}

}  // namespace

// Custom number formats are read first so that each xf can take its kind from them. formats_ gets
// one entry per <xf>, in document order, so its position is the style index that cells use.
void Styles::Load(std::string_view xml) {
    ParseXmlPart(doc_, xml);
    // Set only after ParseXmlPart returns, so a malformed part leaves the styles unloaded and
    // nothing can be added to it.
    loaded_ = true;
    const pugi::xml_node root = RootElement(doc_);
    for (pugi::xml_node f : ChildNamed(root, "numFmts").children()) {
        if (f.type() != pugi::node_element || LocalNameOf(f) != "numFmt") continue;
        // A numFmt whose id cannot be read is stored under -1.
        customKinds_[IntAttribute(f, "numFmtId", -1)] = FormatCodeKind(f.attribute("formatCode").value());
        customCodes_[IntAttribute(f, "numFmtId", -1)] = f.attribute("formatCode").value();
    }
    for (pugi::xml_node xf : ChildNamed(root, "cellXfs").children()) {
        if (xf.type() != pugi::node_element || LocalNameOf(xf) != "xf") continue;
        Format format;
        format.NumFmtId = IntAttribute(xf, "numFmtId", 0);
        const auto custom = customKinds_.find(format.NumFmtId);
        format.Kind = custom != customKinds_.end() ? custom->second : BuiltInFormatKind(format.NumFmtId);
        format.Locked = BoolAttribute(ChildNamed(xf, "protection"), "locked", true);
        formats_.push_back(format);
    }
}

const Styles::Format* Styles::At(std::int32_t style) const noexcept {
    // A negative index is treated as 0. An index past the list gives null, which KindOf reads as
    // Number and IsLocked reads as locked.
    if (style < 0) style = 0;
    return static_cast<std::size_t>(style) < formats_.size() ? &formats_[static_cast<std::size_t>(style)] : nullptr;
}

NumberFormatKind Styles::KindOf(std::int32_t style) const noexcept {
    const Format* f = At(style);
    return f ? f->Kind : NumberFormatKind::Number;
}

bool Styles::IsLocked(std::int32_t style) const noexcept {
    const Format* f = At(style);
    return f ? f->Locked : true;
}

// Walks the xf elements in the same order Load filled formats_, skipping nodes that are not xf
// elements, so the element at position style matches formats_[style]. Returns an empty node when
// there is none.
pugi::xml_node Styles::XfNode(std::int32_t style) const {
    std::int32_t index = 0;
    for (pugi::xml_node xf : ChildNamed(RootElement(doc_), "cellXfs").children()) {
        if (xf.type() != pugi::node_element || LocalNameOf(xf) != "xf") continue;
        if (index++ == style) return xf;
    }
    return {};
}

std::int32_t Styles::AddFormat(const pugi::xml_node& xf, const Format& format) {
    pugi::xml_node cellXfs = ChildNamed(RootElement(doc_), "cellXfs");
    cellXfs.append_copy(xf);
    formats_.push_back(format);
    // The count attribute is rewritten to the new size of formats_, but only when the element
    // already has one.
    if (pugi::xml_attribute c = cellXfs.attribute("count")) c.set_value(std::to_string(formats_.size()).c_str());
    changed_ = true;
    return static_cast<std::int32_t>(formats_.size() - 1);
}

std::optional<std::int32_t> Styles::WithLocked(std::int32_t style, bool locked) {
    if (style < 0) style = 0;
    // When the style is already in the wanted state, it is returned itself and no copy is made.
    if (IsLocked(style) == locked) return style;
    const pugi::xml_node source = XfNode(style);
    if (!loaded_ || !source) return std::nullopt;
    // The format as it is with the locking changed: an unlocked cell says so in <protection>
    // (which comes before any <extLst>); a locked one is the default and needs no mention.
    pugi::xml_document scratch;
    // The change is made on a copy in a scratch document, so the part gains a new xf only when no
    // identical one exists.
    pugi::xml_node wanted = scratch.append_copy(source);
    pugi::xml_node protection = ChildNamed(wanted, "protection");
    if (!locked) {
        if (!protection) {
            const std::string name = PrefixOf(wanted) + "protection";
            const pugi::xml_node extension = ChildNamed(wanted, "extLst");
            protection = extension ? wanted.insert_child_before(name.c_str(), extension) : wanted.append_child(name.c_str());
        }
        (protection.attribute("locked") ? protection.attribute("locked") : protection.append_attribute("locked")).set_value("0");
        (wanted.attribute("applyProtection") ? wanted.attribute("applyProtection")
                                             : wanted.append_attribute("applyProtection"))
            .set_value("1");
    } else {
        // Removing from an empty protection node does nothing. applyProtection is dropped only
        // when no <protection> element remains, so a format that keeps other protection attributes
        // also keeps applyProtection.
        protection.remove_attribute("locked");
        if (protection && !protection.first_attribute()) wanted.remove_child(protection);
        if (!ChildNamed(wanted, "protection")) wanted.remove_attribute("applyProtection");
    }
    const std::string text = NodeText(wanted);
    std::int32_t index = 0;
    for (pugi::xml_node xf : ChildNamed(RootElement(doc_), "cellXfs").children()) {
        if (xf.type() != pugi::node_element || LocalNameOf(xf) != "xf") continue;
        // The first xf whose text matches exactly is reused.
        if (NodeText(xf) == text) return index;
        ++index;
    }
    // The new entry copies the source's kind and number format and changes only Locked. The xf is
    // appended, so its index is the old count.
    Format format = formats_[static_cast<std::size_t>(style)];
    format.Locked = locked;
    return AddFormat(wanted, format);
}

std::string Styles::FormatCode(std::int32_t style) const {
    const Format* f = At(style);
    if (!f) return "General";
    // A custom code takes precedence over the built-in table, so a workbook that defines a
    // built-in id itself gets its own code.
    if (const auto custom = customCodes_.find(f->NumFmtId); custom != customCodes_.end()) return custom->second;
    for (const BuiltInCode& code : kBuiltInCodes)
        if (code.Id == f->NumFmtId) return code.Code;
    return "General";
}

Styles::Font Styles::DefaultFont() const {
    Font font;
    const pugi::xml_node root = RootElement(doc_);
    // The first xf of cellStyleXfs gives the font index, counted over <font> elements only, so
    // fontId 2 is the third font. Any missing piece leaves the struct's defaults in place.
    const std::int32_t fontId = IntAttribute(ChildNamed(ChildNamed(root, "cellStyleXfs"), "xf"), "fontId", 0);
    std::int32_t index = 0;
    for (pugi::xml_node f : ChildNamed(root, "fonts").children()) {
        if (f.type() != pugi::node_element || LocalNameOf(f) != "font") continue;
        if (index++ != fontId) continue;
        if (const pugi::xml_node name = ChildNamed(f, "name")) font.Name = name.attribute("val").value();
        if (const pugi::xml_node size = ChildNamed(f, "sz")) font.Points = size.attribute("val").as_double(font.Points);
        break;
    }
    return font;
}

std::int32_t Styles::WithNumberFormat(std::int32_t style, std::int32_t numFmtId) {
    if (style < 0) style = 0;
    pugi::xml_node cellXfs = ChildNamed(RootElement(doc_), "cellXfs");
    // Without a part, a cellXfs element or a known style, the style is returned unchanged and the
    // cell keeps its old format.
    if (!loaded_ || !cellXfs || static_cast<std::size_t>(style) >= formats_.size()) return style;
    if (formats_[static_cast<std::size_t>(style)].NumFmtId == numFmtId) return style;
    const auto key = std::make_pair(style, numFmtId);
    // Each (style, numFmtId) pair is derived once, so later writes to cells of the same style
    // reuse the added xf. Unlike WithLocked, identical xfs already in the part are not searched.
    if (const auto found = derived_.find(key); found != derived_.end()) return found->second;

    pugi::xml_document scratch;
    pugi::xml_node copy = scratch.append_copy(XfNode(style));
    const std::string id = std::to_string(numFmtId);
    (copy.attribute("numFmtId") ? copy.attribute("numFmtId") : copy.append_attribute("numFmtId")).set_value(id.c_str());
    (copy.attribute("applyNumberFormat") ? copy.attribute("applyNumberFormat")
                                         : copy.append_attribute("applyNumberFormat"))
        .set_value("1");
    Format format = formats_[static_cast<std::size_t>(style)];
    format.NumFmtId = numFmtId;
    const auto custom = customKinds_.find(numFmtId);
    format.Kind = custom != customKinds_.end() ? custom->second : BuiltInFormatKind(numFmtId);
    const std::int32_t added = AddFormat(copy, format);
    derived_[key] = added;
    changed_ = true;
    return added;
}

}  // namespace rtl::xlsx
