// Cell formats of the styles part (see styles.h).
#include "automation/xlsx/styles.h"

#include <charconv>

namespace rtl::xlsx {

namespace {

std::int32_t IntAttribute(const pugi::xml_node& node, const char* name, std::int32_t fallback) {
    const pugi::xml_attribute a = node.attribute(name);
    if (!a) return fallback;
    const std::string_view text = a.value();
    std::int32_t value = fallback;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : fallback;
}

bool BoolAttribute(const pugi::xml_node& node, const char* name, bool fallback) {
    const pugi::xml_attribute a = node.attribute(name);
    if (!a) return fallback;
    const std::string_view text = a.value();
    return text == "1" || text == "true";
}

}  // namespace

void Styles::Load(std::string_view xml) {
    ParseXmlPart(doc_, xml);
    loaded_ = true;
    const pugi::xml_node root = RootElement(doc_);
    for (pugi::xml_node f : ChildNamed(root, "numFmts").children()) {
        if (f.type() != pugi::node_element || LocalNameOf(f) != "numFmt") continue;
        customKinds_[IntAttribute(f, "numFmtId", -1)] = FormatCodeKind(f.attribute("formatCode").value());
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

std::int32_t Styles::WithNumberFormat(std::int32_t style, std::int32_t numFmtId) {
    if (style < 0) style = 0;
    pugi::xml_node cellXfs = ChildNamed(RootElement(doc_), "cellXfs");
    if (!loaded_ || !cellXfs || static_cast<std::size_t>(style) >= formats_.size()) return style;
    if (formats_[static_cast<std::size_t>(style)].NumFmtId == numFmtId) return style;
    const auto key = std::make_pair(style, numFmtId);
    if (const auto found = derived_.find(key); found != derived_.end()) return found->second;

    pugi::xml_node source;
    std::int32_t index = 0;
    for (pugi::xml_node xf : cellXfs.children()) {
        if (xf.type() != pugi::node_element || LocalNameOf(xf) != "xf") continue;
        if (index++ == style) {
            source = xf;
            break;
        }
    }
    pugi::xml_node copy = cellXfs.append_copy(source);
    const std::string id = std::to_string(numFmtId);
    (copy.attribute("numFmtId") ? copy.attribute("numFmtId") : copy.append_attribute("numFmtId")).set_value(id.c_str());
    (copy.attribute("applyNumberFormat") ? copy.attribute("applyNumberFormat")
                                         : copy.append_attribute("applyNumberFormat"))
        .set_value("1");
    Format format = formats_[static_cast<std::size_t>(style)];
    format.NumFmtId = numFmtId;
    const auto custom = customKinds_.find(numFmtId);
    format.Kind = custom != customKinds_.end() ? custom->second : BuiltInFormatKind(numFmtId);
    formats_.push_back(format);
    const auto added = static_cast<std::int32_t>(formats_.size() - 1);
    const std::string count = std::to_string(formats_.size());
    if (pugi::xml_attribute c = cellXfs.attribute("count")) c.set_value(count.c_str());
    derived_[key] = added;
    changed_ = true;
    return added;
}

}  // namespace rtl::xlsx
