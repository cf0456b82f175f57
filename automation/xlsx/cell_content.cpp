// Reading and writing one cell's markup (see cell_content.h).
#include "automation/xlsx/cell_content.h"

#include <charconv>

#include "automation/xlsx/xml_scanner.h"

namespace rtl::xlsx {

namespace {

// An absent or "n" type is a number. The comparison is case-sensitive, so "S" is unknown and
// throws. The offset is relative to the markup until ParseCellMarkup shifts it.
CellType TypeOf(std::string_view t, std::size_t offset) {
    if (t.empty() || t == "n") return CellType::Number;
    if (t == "s") return CellType::SharedString;
    if (t == "inlineStr") return CellType::InlineString;
    if (t == "str") return CellType::FormulaString;
    if (t == "b") return CellType::Boolean;
    if (t == "e") return CellType::Error;
    if (t == "d") return CellType::Date;
    throw XmlError("unknown cell type \"" + std::string(t) + "\"", offset);
}

// Number maps to the empty string, matching AppendCellMarkup, which writes no t attribute for
// numbers. The return after the switch covers a value outside the enumerators.
std::string_view TypeName(CellType type) {
    switch (type) {
        case CellType::Number: return "";
        case CellType::SharedString: return "s";
        case CellType::InlineString: return "inlineStr";
        case CellType::FormulaString: return "str";
        case CellType::Boolean: return "b";
        case CellType::Error: return "e";
        case CellType::Date: return "d";
    }
    return "";
}

// Only these types hold text in <v> or <is> that carries `_xHHHH_` escapes; a shared string's
// value is just its index.
bool IsStringType(CellType type) { return type == CellType::InlineString || type == CellType::FormulaString; }

// The text of rich text: <t> directly inside, and <t> inside runs <r>; phonetic runs are not
// part of the text.
std::string RichText(XmlScanner& scan) {
    std::string out;
    // The depth is taken right after the start tag. The end tag that brings the depth back one
    // below it is the element's own end tag.
    const std::size_t depth = scan.Depth();
    for (;;) {
        const XmlToken token = scan.Next();
        if (token == XmlToken::End) throw XmlError("unexpected end", scan.Begin());
        if (token == XmlToken::EndTag && scan.Depth() == depth - 1) return out;
        // Empty elements hold no text. A run <r> is not skipped, so its <t> children come up in
        // later turns of the loop, while every other element (phonetic runs among them) is skipped
        // whole.
        if (token != XmlToken::StartTag || scan.IsEmptyElement()) continue;
        const std::string_view name = scan.LocalName();
        if (name == "t") AppendElementText(scan, out);
        else if (name != "r") scan.SkipElement();
    }
}

// ParseCellMarkup with offsets counted from the start of the markup.
CellContent ParseCellFragment(std::string_view markup) {
    // Offsets here count from the start of the markup; ParseCellMarkup adds the part's offset.
    const std::size_t offset = 0;
    CellContent cell;
    cell.Present = true;
    XmlScanner scan(markup);
    if (scan.Next() != XmlToken::StartTag) throw XmlError("a cell without markup", offset);
    std::string_view type;
    XmlAttributeReader attributes(scan.AttributeText(), scan.AttributeOffset());
    XmlAttribute a;
    while (attributes.Next(a)) {
        // r is dropped because AppendCellMarkup writes the reference it is given.
        if (a.Name == "r") continue;
        if (a.Name == "s") {
            std::int32_t style = 0;
            const auto [end, ec] = std::from_chars(a.RawValue.data(), a.RawValue.data() + a.RawValue.size(), style);
            // s must be a non-negative decimal integer that is read to its end: "12" is accepted,
            // while "1x" and "-1" throw.
            if (ec != std::errc() || end != a.RawValue.data() + a.RawValue.size() || style < 0)
                throw XmlError("invalid cell style \"" + std::string(a.RawValue) + "\"", offset + a.ValueBegin);
            cell.Style = style;
        } else if (a.Name == "t") {
            type = a.RawValue;
        } else {
            // Other attributes are kept verbatim, each with a leading blank, which
            // AppendCellMarkup relies on when it writes them back.
            cell.Attributes += ' ';
            cell.Attributes.append(markup.substr(a.Begin, a.End - a.Begin));
        }
    }
    // The type is resolved only after all attributes are read, so attribute order does not matter,
    // and the child loop below already knows the type.
    cell.Type = TypeOf(type, offset);
    // A self-closing <c/> is a present cell with no value and no formula.
    if (scan.IsEmptyElement()) return cell;
    for (;;) {
        const XmlToken token = scan.Next();
        // Stops at the cell's own end tag (depth 0) or at the end of input.
        if (token == XmlToken::End || (token == XmlToken::EndTag && scan.Depth() == 0)) break;
        if (token != XmlToken::StartTag) continue;
        const std::string_view name = scan.LocalName();
        if (name == "f") {
            cell.HasFormula = true;
            if (!scan.AttributeText().empty()) {
                cell.FormulaAttributes = scan.AttributeText();
                // The trailing blank is trimmed so that "<f" + FormulaAttributes + ">" reproduces
                // the start tag.
                if (cell.FormulaAttributes.back() == ' ') cell.FormulaAttributes.pop_back();
            }
            // An empty <f/> still sets HasFormula, leaving the formula text empty.
            if (!scan.IsEmptyElement()) AppendElementText(scan, cell.Formula);
        } else if (name == "v") {
            cell.HasValue = true;
            if (!scan.IsEmptyElement()) AppendElementText(scan, cell.Value);
            if (IsStringType(cell.Type)) cell.Value = DecodeStringEscapes(cell.Value);
        } else if (name == "is") {
            cell.HasValue = true;
            if (!scan.IsEmptyElement()) cell.Value = DecodeStringEscapes(RichText(scan));
        } else if (!scan.IsEmptyElement()) {
            scan.SkipElement();
        }
    }
    return cell;
}

}  // namespace

std::string ReadRichText(XmlScanner& scan) { return DecodeStringEscapes(RichText(scan)); }

// Rethrows with the offset moved into the part: an error at 5 in markup that starts at 1000 is
// reported at 1005.
CellContent ParseCellMarkup(std::string_view markup, std::size_t offset) {
    try {
        return ParseCellFragment(markup);
    } catch (const XmlError& e) {
        throw XmlError(e.what(), offset + e.Offset);
    }
}

std::string FormulaKind(const CellContent& cell) {
    XmlAttribute a;
    // "normal" when <f> has no t attribute.
    if (FindAttribute(cell.FormulaAttributes, 0, "t", a)) return std::string(a.RawValue);
    return "normal";
}

std::int64_t SharedFormulaIndex(const CellContent& cell) {
    XmlAttribute a;
    // The result stays -1 when there is no si attribute, because from_chars leaves index untouched
    // when no digits parse. "12x" yields 12.
    std::int64_t index = -1;
    if (FindAttribute(cell.FormulaAttributes, 0, "si", a))
        std::from_chars(a.RawValue.data(), a.RawValue.data() + a.RawValue.size(), index);
    return index;
}

void AppendCellMarkup(std::string& out, std::string_view prefix, std::string_view reference, const CellContent& cell) {
    // The output order is r, s, the other attributes, then t. t is written only when there is a
    // value of a type other than Number, so a cell with only a formula gets none.
    if (!cell.HasValue && !cell.HasFormula && cell.Style < 0 && cell.Attributes.empty()) return;
    const bool inlineString = cell.HasValue && cell.Type == CellType::InlineString;
    out += '<';
    out += prefix;
    out += "c r=\"";
    out += reference;
    out += '"';
    if (cell.Style >= 0) {
        out += " s=\"";
        out += std::to_string(cell.Style);
        out += '"';
    }
    out += cell.Attributes;
    if (cell.HasValue && cell.Type != CellType::Number) {
        out += " t=\"";
        out += TypeName(cell.Type);
        out += '"';
    }
    if (!cell.HasValue && !cell.HasFormula) {
        out += "/>";
        return;
    }
    out += '>';
    if (cell.HasFormula) {
        out += '<';
        out += prefix;
        out += 'f';
        out += cell.FormulaAttributes;
        out += '>';
        AppendEscapedText(out, cell.Formula);
        out += "</";
        out += prefix;
        out += "f>";
    }
    if (cell.HasValue) {
        // String text is escaped with `_xHHHH_` first and then XML-escaped on output.
        const std::string text = IsStringType(cell.Type) ? EncodeStringEscapes(cell.Value) : cell.Value;
        if (inlineString) {
            // xml:space="preserve" is added when the text starts or ends with a blank or holds a
            // tab or newline anywhere, as in " a" or "a\tb".
            const bool keepBlanks = !text.empty() && (text.front() == ' ' || text.back() == ' ' ||
                                                     text.find_first_of("\t\n") != std::string::npos);
            out += '<';
            out += prefix;
            out += "is><";
            out += prefix;
            out += keepBlanks ? "t xml:space=\"preserve\">" : "t>";
            AppendEscapedText(out, text);
            out += "</";
            out += prefix;
            out += "t></";
            out += prefix;
            out += "is>";
        } else {
            out += '<';
            out += prefix;
            out += "v>";
            AppendEscapedText(out, text);
            out += "</";
            out += prefix;
            out += "v>";
        }
    }
    out += "</";
    out += prefix;
    out += "c>";
}

// Only an existing attribute is replaced; when `name` is absent, the attributes come back
// unchanged and nothing is added. Every occurrence of `name` is replaced.
std::string WithAttributeValue(std::string_view attributes, std::string_view name, std::string_view value) {
    std::string out;
    XmlAttributeReader reader(attributes, 0);
    XmlAttribute a;
    while (reader.Next(a)) {
        out += ' ';
        if (a.Name != name) {
            out.append(attributes.substr(a.Begin, a.End - a.Begin));
            continue;
        }
        out += name;
        out += "=\"";
        AppendEscapedAttribute(out, value);
        out += '"';
    }
    return out;
}

std::string WithoutValueMetadata(std::string_view attributes) {
    std::string out;
    XmlAttributeReader reader(attributes, 0);
    XmlAttribute a;
    while (reader.Next(a)) {
        // vm and cm are dropped; everything else is kept as written, with a leading blank.
        if (a.Name == "vm" || a.Name == "cm") continue;
        out += ' ';
        out.append(attributes.substr(a.Begin, a.End - a.Begin));
    }
    return out;
}

}  // namespace rtl::xlsx
