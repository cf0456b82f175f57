// The cell formats of a workbook (the styles part): for each format index, whether its number
// format shows a date or time or marks text, and whether it locks the cell. A date written to
// a cell without a date format gets a copy of the cell's format with a date format, added to
// the part (which is then written back).
#pragma once

#include <cstdint>
#include <map>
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

    pugi::xml_document doc_;
    bool loaded_ = false;
    bool changed_ = false;
    std::map<std::int32_t, NumberFormatKind> customKinds_;
    std::vector<Format> formats_;
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> derived_;
};

}  // namespace rtl::xlsx
