// Reading the shared string table (see shared_strings.h).
#include "automation/xlsx/shared_strings.h"

#include "automation/xlsx/cell_content.h"
#include "automation/xlsx/xml_scanner.h"

namespace rtl::xlsx {

// Entries are appended as (offset, length) pairs into text_, so an empty <si/> still takes a
// zero-length slot and slot numbers stay equal to the indexes cells use; elements other than <si>
// are skipped with their content.
void SharedStrings::Load(std::string_view xml) {
    XmlScanner scan(xml);
    if (scan.Next() != XmlToken::StartTag || scan.LocalName() != "sst")
        throw XmlError("the shared strings do not start with <sst>", scan.Begin());
    // A self-closed <sst/> has no entries.
    if (scan.IsEmptyElement()) return;
    for (;;) {
        const XmlToken token = scan.Next();
        if (token == XmlToken::End) break;
        if (token != XmlToken::StartTag) continue;
        if (scan.LocalName() != "si") {
            if (!scan.IsEmptyElement()) scan.SkipElement();
            continue;
        }
        const std::size_t begin = text_.size();
        if (!scan.IsEmptyElement()) text_ += ReadRichText(scan);
        spans_.emplace_back(begin, text_.size() - begin);
    }
}

}  // namespace rtl::xlsx
