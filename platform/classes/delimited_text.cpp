// Joining and splitting delimited texts (see delimited_text.h for the rules).
#include "platform/classes/delimited_text.h"

#include <string>

namespace rtl {

namespace {

bool isBlank(char16_t c) noexcept { return c >= 1 && c <= 32; }

bool needsQuotes(std::u16string_view line, char16_t delimiter, char16_t quote, bool strict) noexcept {
    for (char16_t c : line) {
        if (c == quote || c == delimiter || (!strict && c <= 32)) return true;
    }
    return false;
}

// Reads a quoted field starting at text[pos] (the opening quote); pos ends after the closing
// quote, or at the end when there is none.
UnicodeString readQuoted(std::u16string_view text, std::size_t& pos, char16_t quote) {
    std::u16string field;
    ++pos;
    while (pos < text.size()) {
        const char16_t c = text[pos++];
        if (c != quote) {
            field += c;
            continue;
        }
        if (pos < text.size() && text[pos] == quote) {
            field += quote;
            ++pos;
            continue;
        }
        break;
    }
    return UnicodeString(field);
}

// Blanks are skipped in the loose form only.
void skipBlanks(std::u16string_view text, std::size_t& pos, bool strict) noexcept {
    if (strict) return;
    while (pos < text.size() && isBlank(text[pos])) ++pos;
}

void appendQuoted(std::u16string& out, std::u16string_view text, char16_t quote) {
    out += quote;
    for (char16_t c : text) {
        out += c;
        if (c == quote) out += quote;
    }
    out += quote;
}

// Where an unquoted field ends: at a delimiter, the end, and in the loose form a blank.
bool endsField(char16_t c, char16_t delimiter, bool strict) noexcept {
    return c == delimiter || (!strict && isBlank(c));
}

}  // namespace

UnicodeString QuotedText(std::u16string_view text, char16_t quote) {
    std::u16string result;
    appendQuoted(result, text, quote);
    return UnicodeString(result);
}

UnicodeString JoinDelimitedText(std::span<const UnicodeString> lines, char16_t delimiter, char16_t quote,
                                bool strict) {
    if (lines.size() == 1 && lines[0].empty()) return QuotedText(u"", quote);
    std::u16string result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) result += delimiter;
        const std::u16string_view line = lines[i].view();
        if (needsQuotes(line, delimiter, quote, strict)) {
            appendQuoted(result, line, quote);
        } else {
            result += line;
        }
    }
    return UnicodeString(result);
}

std::vector<UnicodeString> SplitDelimitedText(std::u16string_view text, char16_t delimiter, char16_t quote,
                                              bool strict) {
    std::vector<UnicodeString> fields;
    std::size_t pos = 0;
    skipBlanks(text, pos, strict);
    while (pos < text.size()) {
        if (text[pos] == quote) {
            fields.push_back(readQuoted(text, pos, quote));
        } else {
            const std::size_t start = pos;
            while (pos < text.size() && !endsField(text[pos], delimiter, strict)) ++pos;
            fields.emplace_back(text.substr(start, pos - start));
        }
        skipBlanks(text, pos, strict);
        if (pos < text.size() && text[pos] == delimiter) {
            if (pos + 1 == text.size()) fields.emplace_back();
            ++pos;
            skipBlanks(text, pos, strict);
        }
    }
    return fields;
}

}  // namespace rtl
