// The replacement template language of the regular-expression objects, read left to right:
//   "$$" and "\$" give "$", "\\" gives "\";
//   "$n" and "\n" give group n (one digit, or two when the pattern has that many groups);
//   "${n}", "${name}" and "\g<name>" give a group by number or name;
//   "$&" gives the whole match, "$+" the last group, "$`" the subject before the match, "$'" the
//   subject after it, "$_" the whole subject;
//   "\L", "\U", "\F" and "\I" before a group reference give that group in lower case, in upper
//   case, with its first character upper and the rest lower, or with every word's first
//   letter upper and the rest lower.
// A reference to a group that does not exist gives nothing; a "$" or "\" that starts no known
// form stays as it is; a "$" or "\" as the last character raises "Index out of bounds (%d)".
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "engine/component/regex/compiled_pattern.h"

namespace ps::regex {

// The match a template is expanded for. All texts are UTF-8.
struct ReplacementSource {
    std::string_view Subject;           // the text the match was found in
    std::span<const GroupSpan> Groups;  // [0] the whole match, then every group up to the last that took part
    int PatternGroupCount = 0;          // the pattern's groups: decides between "$12" and "$1" "2"
    std::function<int(std::string_view name)> GroupNumber;  // a named group's number, negative when none
};

std::string ExpandReplacement(std::string_view text, const ReplacementSource& match);

}  // namespace ps::regex
