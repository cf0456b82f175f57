// The text forms of string lists: joining lines into one delimited text with quoting, and
// splitting such a text again (also the field splitting of CSV lines).
//
// Joining: a line that holds the quote character, the delimiter, or (unless strict) a blank
// (a character of code 0 to 32) is enclosed in quote characters with the inner quote
// characters doubled; a single empty line gives two quote characters.
//
// Splitting (blanks are the characters of code 1 to 32):
//   1. Skip blanks at the start.
//   2. A field starting with the quote character runs to the next quote character that is not
//      doubled (a doubled one stands for one), or to the end; blanks and delimiters inside are
//      ordinary. Other fields run up to the next blank, delimiter or the end; a quote character
//      inside them is ordinary.
//   3. After a field, blanks are skipped; a delimiter is passed over together with the blanks
//      after it, and a delimiter that is the text's last character adds one more, empty, field.
//      Any other character starts the next field at once.
// Strict splitting follows the same steps with blanks as ordinary characters: only the
// delimiter ends an unquoted field, and nothing is skipped.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "platform/unicode_string.h"

namespace rtl {

// The text enclosed in `quote` with inner quote characters doubled.
UnicodeString QuotedText(std::u16string_view text, char16_t quote);

UnicodeString JoinDelimitedText(std::span<const UnicodeString> lines, char16_t delimiter, char16_t quote,
                                bool strict = false);
std::vector<UnicodeString> SplitDelimitedText(std::u16string_view text, char16_t delimiter, char16_t quote,
                                              bool strict = false);

}  // namespace rtl
