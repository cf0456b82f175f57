// The shared string table of a workbook (the part that cells of type "s" index into), read
// once when the workbook opens and kept as one block of decoded text. The server never
// changes it: text written to cells is stored in the cells themselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rtl::xlsx {

class SharedStrings {
public:
    // Reads the <sst> part; XmlError when it is malformed.
    void Load(std::string_view xml);

    std::size_t Count() const noexcept { return spans_.size(); }
    // The decoded text of entry `index` (UTF-8); the caller checks the index.
    std::string_view At(std::size_t index) const noexcept {
        return std::string_view(text_).substr(spans_[index].first, spans_[index].second);
    }

private:
    std::string text_;
    std::vector<std::pair<std::size_t, std::size_t>> spans_;
};

}  // namespace rtl::xlsx
