// Text of the server: between Variants and UTF-8 (strings are delivered as OLE strings, the
// way automation servers return them), and names compared as the spreadsheet compares sheet
// and defined names (letter case ignored, for every script).
#pragma once

#include <string>
#include <string_view>

#include "platform/variant.h"

namespace rtl::xlsx {

Variant TextVariant(std::string_view utf8);
// The Variant's text (any value that converts to text) in UTF-8.
std::string Utf8Of(const Variant& value);
bool IsTextVariant(const Variant& value) noexcept;
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace rtl::xlsx
