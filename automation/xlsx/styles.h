// The cell formats of a workbook (the styles part): for each format index, whether its number
// format shows a date or time or marks text, and whether it locks the cell. A date written to
// a cell without a date format gets a copy of the cell's format with a date format, added to
// the part (which is then written back). A cell locked or unlocked gets the format that is its
// own with the locking changed: an identical one when the part has it, else a new one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "automation/xlsx/number_formats.h"
#include "automation/xlsx/xml_document.h"

namespace rtl::xlsx {

class Styles {
public:
    // Reads the styles part; XmlError when it is malformed. Without a part every cell is a
    // plain, locked number cell and no format can be added.
    void Load(std::string_view xml);

    NumberFormatKind KindOf(std::int32_t style) const noexcept;
    bool IsLocked(std::int32_t style) const noexcept;
    // The format index of `style` with its protection locking the cell or not: an identical
    // format, or a new one; nothing when there is no styles part to add one to.
    std::optional<std::int32_t> WithLocked(std::int32_t style, bool locked);
    // The number format code of `style` ("General", "0.00", "yyyy-mm-dd").
    std::string FormatCode(std::int32_t style) const;
    // The workbook's default font: the font of the normal cell style.
    struct Font {
        std::string Name = "Calibri";
        double Points = 11;
    };
    Font DefaultFont() const;

    // The format index of `style` with number format `numFmtId`: an existing copy, or a new
    // one; `style` itself when there is no styles part.
    std::int32_t WithNumberFormat(std::int32_t style, std::int32_t numFmtId);

    bool Changed() const noexcept { return changed_; }
    std::string Write() const { return WriteXmlPart(doc_); }
    void MarkSaved() noexcept { changed_ = false; }

private:
    struct Format {
        NumberFormatKind Kind = NumberFormatKind::Number;
        std::int32_t NumFmtId = 0;
        bool Locked = true;
    };
    const Format* At(std::int32_t style) const noexcept;
    pugi::xml_node XfNode(std::int32_t style) const;
    std::int32_t AddFormat(const pugi::xml_node& xf, const Format& format);

    pugi::xml_document doc_;
    bool loaded_ = false;
    bool changed_ = false;
    std::map<std::int32_t, NumberFormatKind> customKinds_;
    std::map<std::int32_t, std::string> customCodes_;
    std::vector<Format> formats_;
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> derived_;
};

}  // namespace rtl::xlsx
