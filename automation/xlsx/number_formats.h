// What a cell's number format says about its value: a date or time (the number is delivered
// as a date), text ("@": values written to the cell stay text), or a plain number. Built-in
// formats are known by number; a format code is read the way the spreadsheet reads it, with
// quoted text, escaped characters and bracketed colours and conditions left out.
#pragma once

#include <cstdint>
#include <string_view>

namespace rtl::xlsx {

enum class NumberFormatKind : std::uint8_t { Number, DateTime, Text };

// The kind of a built-in format number (0 to 163); custom numbers without a code are numbers.
NumberFormatKind BuiltInFormatKind(std::int32_t numFmtId) noexcept;
// The kind of a format code such as "yyyy-mm-dd", "[h]:mm", "0.00", "@".
NumberFormatKind FormatCodeKind(std::string_view code) noexcept;

// Built-in formats that a written date or time receives when its cell has no date format.
inline constexpr std::int32_t kShortDateFormat = 14;  // a date
inline constexpr std::int32_t kTimeFormat = 21;       // h:mm:ss
inline constexpr std::int32_t kDateTimeFormat = 22;   // a date and a time

}  // namespace rtl::xlsx
