// Joining and splitting delimited texts (see delimited_text.h for the rules).
#include "platform/classes/delimited_text.h"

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
    UnicodeString field;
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
    return field;
}

void skipBlanks(std::u16string_view text, std::size_t& pos) noexcept {
    while (pos < text.size() && isBlank(text[pos])) ++pos;
}

std::vector<UnicodeString> splitLoose(std::u16string_view text, char16_t delimiter, char16_t quote) {
    std::vector<UnicodeString> fields;
    std::size_t pos = 0;
    skipBlanks(text, pos);
    while (pos < text.size()) {
        if (text[pos] == quote) {
            fields.push_back(readQuoted(text, pos, quote));
        } else {
            const std::size_t start = pos;
            while (pos < text.size() && !isBlank(text[pos]) && text[pos] != delimiter) ++pos;
            fields.emplace_back(text.substr(start, pos - start));
        }
        skipBlanks(text, pos);
        if (pos < text.size() && text[pos] == delimiter) {
            if (pos + 1 == text.size()) fields.emplace_back();
            ++pos;
            skipBlanks(text, pos);
        }
    }
    return fields;
}

std::vector<UnicodeString> splitStrict(std::u16string_view text, char16_t delimiter, char16_t quote) {
    std::vector<UnicodeString> fields;
    if (text.empty()) return fields;
    std::size_t pos = 0;
    while (true) {
        UnicodeString field;
        if (pos < text.size() && text[pos] == quote) field = readQuoted(text, pos, quote);
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] != delimiter) ++pos;
        field += text.substr(start, pos - start);
        fields.push_back(field);
        if (pos == text.size()) break;
        ++pos;  // past the delimiter: a field follows, empty when the text ends here
    }
    return fields;
}

}  // namespace

UnicodeString QuotedText(std::u16string_view text, char16_t quote) {
    UnicodeString result;
    result += quote;
    for (char16_t c : text) {
        result += c;
        if (c == quote) result += quote;
    }
    result += quote;
    return result;
}

UnicodeString JoinDelimitedText(std::span<const UnicodeString> lines, char16_t delimiter, char16_t quote,
                                bool strict) {
    if (lines.size() == 1 && lines[0].empty()) return QuotedText(u"", quote);
    UnicodeString result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) result += delimiter;
        const std::u16string_view line = lines[i].view();
        if (needsQuotes(line, delimiter, quote, strict)) {
            result += QuotedText(line, quote);
        } else {
            result += line;
        }
    }
    return result;
}

std::vector<UnicodeString> SplitDelimitedText(std::u16string_view text, char16_t delimiter, char16_t quote,
                                              bool strict) {
    return strict ? splitStrict(text, delimiter, quote) : splitLoose(text, delimiter, quote);
}

}  // namespace rtl
