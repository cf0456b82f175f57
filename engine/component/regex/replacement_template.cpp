// Expansion of replacement templates (the forms are listed in replacement_template.h) and the
// letter-case changes of "\L", "\U", "\F" and "\I", done on the UTF-16 form of the text with the
// user's locale.
#include "engine/component/regex/replacement_template.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <optional>

#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/string_utils.h"

namespace ps::regex {

namespace {

enum class CaseChange { Lower, Upper, FirstUpper, WordsUpper };

// Any other letter gives none. CaseChanged then fails, and the backslash is tried as one of the
// other forms.
std::optional<CaseChange> CaseChangeOf(char letter) {
    switch (letter) {
        case 'L': return CaseChange::Lower;
        case 'U': return CaseChange::Upper;
        case 'F': return CaseChange::FirstUpper;
        case 'I': return CaseChange::WordsUpper;
        default: return std::nullopt;
    }
}

// The first `units` UTF-16 units in upper case, followed by the rest as it is.
rtl::UnicodeString UpperPrefix(const rtl::UnicodeString& text, std::size_t units) {
    // units counts UTF-16 units. ChangeCase passes the length of the first code point, 1 or 2, so
    // a surrogate pair is never split.
    std::u16string result = rtl::AnsiUpperCase(rtl::UnicodeString(text.view().substr(0, units))).str();
    result += text.view().substr(units);
    return rtl::UnicodeString(result);
}

// Lower case, then each letter that follows no letter (a word's first) in upper case.
rtl::UnicodeString WordsUpper(const rtl::UnicodeString& text) {
    // Lowering first leaves only word starts in upper case. "hELLO wORLD" becomes "Hello World",
    // and "o'neil" becomes "O'Neil" because the apostrophe is no letter.
    const rtl::UnicodeString lower = rtl::AnsiLowerCase(text);
    const std::u16string_view units = lower.view();
    std::u16string result;
    bool afterLetter = false;
    std::size_t at = 0;
    while (at < units.size()) {
        const std::size_t first = at;
        UChar32 c = 0;
        // U16_NEXT reads one code point and steps past a whole surrogate pair, so a character
        // outside the BMP is cased as one unit.
        U16_NEXT(units.data(), at, units.size(), c);
        const std::u16string_view character = units.substr(first, at - first);
        // Digits and punctuation are not letters, so "a1b" becomes "A1B".
        const bool letter = u_isalpha(c) != 0;
        if (letter && !afterLetter) {
            result += rtl::AnsiUpperCase(rtl::UnicodeString(character)).view();
        } else {
            result += character;
        }
        afterLetter = letter;
    }
    return rtl::UnicodeString(result);
}

std::string ChangeCase(std::string_view utf8, CaseChange change) {
    const rtl::UnicodeString text = rtl::Utf8ToUtf16(utf8);
    rtl::UnicodeString changed;
    switch (change) {
        case CaseChange::Lower: changed = rtl::AnsiLowerCase(text); break;
        case CaseChange::Upper: changed = rtl::AnsiUpperCase(text); break;
        case CaseChange::FirstUpper: {
            std::size_t firstLength = 0;
            // firstLength stays 0 for empty text. "hELLO" is lowered to "hello" and gives "Hello".
            if (!text.view().empty()) U16_FWD_1(text.data(), firstLength, text.size());
            changed = UpperPrefix(rtl::AnsiLowerCase(text), firstLength);
            break;
        }
        case CaseChange::WordsUpper: changed = WordsUpper(text); break;
    }
    // The text goes to UTF-16 and back, so the byte length of the result may differ from the
    // group's.
    return rtl::Utf16ToUtf8(changed.view());
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Bytes from 0x80 up are accepted, so names written in UTF-8 pass byte by byte.
bool IsNameByte(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}
bool IsNumber(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!IsDigit(c)) return false;
    return true;
}
bool IsName(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!IsNameByte(c)) return false;
    return true;
}

// A piece of the template that stands for some text: how many template bytes it takes.
struct Piece {
    std::size_t Length = 0;
    std::string Text;
};

class Expander {
public:
    Expander(std::string_view text, const ReplacementSource& match) : text_(text), match_(match) {}

    std::string Run() {
        std::string out;
        std::size_t at = 0;
        // Each "$" or "\" is tried as a group reference, then as a case change, then as one of the
        // other forms; any other byte is copied.
        while (at < text_.size()) {
            const char c = text_[at];
            if (c != '$' && c != '\\') {
                out += c;
                ++at;
                continue;
            }
            if (at + 1 == text_.size()) {
                // The reported position is the template length plus one: "ab$" reports 4.
                const std::string position = std::to_string(text_.size() + 1);
                throw rtl::ERegExError(rtl::AnsiString("Index out of bounds (" + position + ")"));
            }
            std::optional<Piece> piece = GroupReference(at);
            if (!piece) piece = CaseChanged(at);
            if (!piece) piece = OtherForm(at);
            // "$x" gives "$", and the scan goes on at "x".
            if (!piece) piece = Piece{1, std::string(1, c)};  // starts no known form: stays
            out += piece->Text;
            at += piece->Length;
        }
        return out;
    }

private:
    char At(std::size_t at) const { return at < text_.size() ? text_[at] : '\0'; }

    std::string GroupText(int number) const {
        // A negative number, as from an unknown name, or one past the recorded groups gives empty
        // text.
        if (number < 0 || static_cast<std::size_t>(number) >= match_.Groups.size()) return {};
        const GroupSpan& group = match_.Groups[static_cast<std::size_t>(number)];
        // An unset group, or one ending past the subject, also gives empty text.
        if (!group.IsSet() || group.End > match_.Subject.size()) return {};
        return std::string(match_.Subject.substr(group.Start, group.Length()));
    }

    // The last group that took part ("$+"); nothing when the match has no groups.
    std::string LastGroupText() const {
        // Takes the last recorded group, Groups.size() - 1. Groups that did not take part may be
        // unset, and those give empty text.
        return match_.Groups.size() > 1 ? GroupText(static_cast<int>(match_.Groups.size()) - 1) : std::string();
    }

    int NumberOf(std::string_view reference) const {
        if (IsNumber(reference)) {
            int number = 0;
            for (char c : reference) {
                number = number * 10 + (c - '0');
                // Once the number passes kMaxSubExpressions it returns -1, which gives empty text.
                // This also keeps a long run of digits from overflowing int.
                if (number > kMaxSubExpressions) return -1;
            }
            return number;
        }
        // Names are looked up through the callback; without one a name gives -1.
        return match_.GroupNumber ? match_.GroupNumber(reference) : -1;
    }

    // The reference between `open` (at `at`) and the next `close`, as a group's text.
    std::optional<Piece> Enclosed(std::size_t at, std::size_t prefix, char close) const {
        const std::size_t nameStart = at + prefix;
        // Takes the first closing character after the name. For "${ab}" at 0, the name starts at
        // 2, the close is at 4, and the piece is 5 bytes long.
        const std::size_t end = text_.find(close, nameStart);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view reference = text_.substr(nameStart, end - nameStart);
        // An empty or malformed name makes the whole form fail, so "$" then stays and "{" is
        // copied next.
        if (!IsName(reference)) return std::nullopt;
        return Piece{end + 1 - at, GroupText(NumberOf(reference))};
    }

    // "$n", "\n", "${...}", "\g<...>", "$&", "$+" at `at`.
    std::optional<Piece> GroupReference(std::size_t at) const {
        const char sign = At(at);
        const char next = At(at + 1);
        if (sign != '$' && sign != '\\') return std::nullopt;
        if (IsDigit(next)) {
            const int one = next - '0';
            if (IsDigit(At(at + 2))) {
                const int two = one * 10 + (At(at + 2) - '0');
                // Two digits are taken only when the pattern has that many groups. With 5 groups,
                // "$12" gives group 1 and then a literal "2"; with 12 groups it gives group 12.
                if (two <= match_.PatternGroupCount) return Piece{3, GroupText(two)};
            }
            return Piece{2, GroupText(one)};
        }
        if (sign == '$') {
            if (next == '{') return Enclosed(at, 2, '}');
            if (next == '&') return Piece{2, GroupText(0)};
            if (next == '+') return Piece{2, LastGroupText()};
            return std::nullopt;
        }
        if (next == 'g' && At(at + 2) == '<') return Enclosed(at, 3, '>');
        return std::nullopt;
    }

    // "\L", "\U", "\F" or "\I" followed by a group reference.
    std::optional<Piece> CaseChanged(std::size_t at) const {
        if (At(at) != '\\') return std::nullopt;
        const std::optional<CaseChange> change = CaseChangeOf(At(at + 1));
        if (!change) return std::nullopt;
        // The case letter must be followed by a reference such as "$1" or "\1"; otherwise "\U"
        // stays as text.
        std::optional<Piece> group = GroupReference(at + 2);
        if (!group) return std::nullopt;
        // The piece spans the two-byte prefix plus the reference.
        return Piece{2 + group->Length, ChangeCase(group->Text, *change)};
    }

    // "$$", "\$", "\\", "$`", "$'", "$_".
    std::optional<Piece> OtherForm(std::size_t at) const {
        const char sign = At(at);
        const char next = At(at + 1);
        // This covers both "$$" and "\$".
        if (next == '$') return Piece{2, "$"};
        // The only other backslash form is "\\"; a backslash before any other byte stays as it is.
        if (sign == '\\') return next == '\\' ? std::optional<Piece>(Piece{2, "\\"}) : std::nullopt;
        // With no groups, an unset span is used, so "$`" and "$'" give nothing.
        const GroupSpan& whole = match_.Groups.empty() ? kNoMatch : match_.Groups[0];
        switch (next) {
            // Subject "abcdef" with the match at [2, 4): "$`" gives "ab" and "$'" gives "ef".
            case '`': return Piece{2, std::string(match_.Subject.substr(0, whole.IsSet() ? whole.Start : 0))};
            case '\'':
                return Piece{2, whole.IsSet() && whole.End <= match_.Subject.size()
                                    ? std::string(match_.Subject.substr(whole.End))
                                    : std::string()};
            case '_': return Piece{2, std::string(match_.Subject)};
            default: return std::nullopt;
        }
    }

    static constexpr GroupSpan kNoMatch{};
    std::string_view text_;
    const ReplacementSource& match_;
};

}  // namespace

std::string ExpandReplacement(std::string_view text, const ReplacementSource& match) {
    return Expander(text, match).Run();
}

}  // namespace ps::regex
