// String helpers for every string kind (AnsiString, UnicodeString, WideString): substrings with
// the platform's clamping rules, replacing, trimming, and letter case. Positions and counts are
// in the string's own units (bytes for 8-bit strings, UTF-16 code units otherwise).
#pragma once

#include <string_view>
#include <type_traits>

#include "platform/ansi_string.h"
#include "platform/unicode_string.h"
#include "platform/wide_string.h"

namespace rtl {

// `count` characters from the 1-based position `start`: a start below 1 counts as 1 (the count
// is not shortened), a start beyond the end or a count of 0 or less gives the empty string, and
// a count reaching beyond the end stops there.
template <typename S>
S Copy(const S& text, int start, int count) {
    auto v = text.view();
    if (start < 1) start = 1;
    if (count <= 0 || static_cast<std::size_t>(start) > v.size()) return S();
    return S(v.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(count)));
}

template <typename S>
S MidStr(const S& text, int start, int count) {
    return Copy(text, start, count);
}

// The first `count` characters (all of them when there are fewer).
template <typename S>
S LeftStr(const S& text, int count) {
    return Copy(text, 1, count);
}

// The last `count` characters: the copy from length - count + 1, so a count beyond the length
// gives the whole text.
template <typename S>
S RightStr(const S& text, int count) {
    if (count <= 0) return S();
    return Copy(text, static_cast<int>(text.size()) - count + 1, count);
}

// Every occurrence of `from`, searched left to right without overlaps and with letter case
// significant, replaced by `to`. An empty `from` leaves the text unchanged.
template <typename S>
S ReplaceStr(const S& text, typename S::view_type from, typename S::view_type to) {
    auto v = text.view();
    if (from.empty()) return text;
    S result;
    std::size_t start = 0;
    for (std::size_t hit = v.find(from); hit != decltype(v)::npos; hit = v.find(from, start)) {
        result += v.substr(start, hit - start);
        result += to;
        start = hit + from.size();
    }
    result += v.substr(start);
    return result;
}

namespace string_utils_detail {
template <typename CharT>
bool isBlank(CharT c) {
    return static_cast<std::make_unsigned_t<CharT>>(c) <= 32;
}
template <typename S, typename Map>
S mapChars(const S& text, Map map) {
    S result(text.view());
    if (auto* p = result.unique())
        for (std::size_t i = 0; i < result.size(); ++i) p[i] = map(p[i]);
    return result;
}
}  // namespace string_utils_detail

// Without the characters of code 0 to 32 at both ends, at the start, at the end.
template <typename S>
S Trim(const S& text) {
    auto v = text.view();
    while (!v.empty() && string_utils_detail::isBlank(v.front())) v.remove_prefix(1);
    while (!v.empty() && string_utils_detail::isBlank(v.back())) v.remove_suffix(1);
    return v.size() == text.size() ? text : S(v);
}
template <typename S>
S TrimLeft(const S& text) {
    auto v = text.view();
    while (!v.empty() && string_utils_detail::isBlank(v.front())) v.remove_prefix(1);
    return v.size() == text.size() ? text : S(v);
}
template <typename S>
S TrimRight(const S& text) {
    auto v = text.view();
    while (!v.empty() && string_utils_detail::isBlank(v.back())) v.remove_suffix(1);
    return v.size() == text.size() ? text : S(v);
}

// Letter case of a to z only; every other character stays.
template <typename S>
S UpperCase(const S& text) {
    return string_utils_detail::mapChars(text, [](auto c) {
        return c >= 'a' && c <= 'z' ? static_cast<decltype(c)>(c - 32) : c;
    });
}
template <typename S>
S LowerCase(const S& text) {
    return string_utils_detail::mapChars(text, [](auto c) {
        return c >= 'A' && c <= 'Z' ? static_cast<decltype(c)>(c + 32) : c;
    });
}

// Locale-aware letter case (ICU's full case mapping, so the length may change: "ß" becomes
// "SS"). `locale` is an ICU locale name such as "tr_TR"; null means the user's locale (from
// LC_ALL, LC_CTYPE or LANG). 8-bit text goes through the ANSI code page.
AnsiString AnsiUpperCase(const AnsiString& text, const char* locale = nullptr);
AnsiString AnsiLowerCase(const AnsiString& text, const char* locale = nullptr);
UnicodeString AnsiUpperCase(const UnicodeString& text, const char* locale = nullptr);
UnicodeString AnsiLowerCase(const UnicodeString& text, const char* locale = nullptr);
WideString AnsiUpperCase(const WideString& text, const char* locale = nullptr);
WideString AnsiLowerCase(const WideString& text, const char* locale = nullptr);

}  // namespace rtl
