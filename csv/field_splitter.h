// Splitting a whole delimited text into rows and fields in one pass, in place: every line is a
// row; the fields of all rows are packed one after the other at the front of the same buffer
// (quotes, delimiters, blanks and line breaks dropped, doubled quotes made single), and a
// FieldIndex records where each field and each row starts. The text units may be bytes (UTF-8
// or a single-byte code page) or UTF-16 code units; a role table says what each unit is to the
// splitter, so the same rules hold for every storage.
//
// The rules for one line (a quote is the double quote, a blank any code 1 to 32):
//   1. skip blanks;
//   2. while the line goes on:
//      - at a quote: a quoted field up to the next quote not followed by another one ("" stands
//        for one quote; delimiters and blanks are ordinary); without a closing quote it runs to
//        the end of the line; reading continues after the closing quote;
//      - otherwise: the field runs up to the next blank, delimiter or the end of the line;
//      - append the field, skip blanks; at a delimiter: when it is the line's last character,
//        append one more, empty, field; move past it and skip blanks.
// CR LF, LF and CR end a line; a final line break does not start another (empty) line.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace tav {

// What a text unit is to the splitter; a unit may be more than one (a TAB delimiter is also a
// blank). Line breaks are nothing else: a line never holds one, whatever the delimiter is.
enum UnitRole : std::uint8_t {
    kBlank = 1,
    kDelimiter = 2,
    kQuote = 4,
    kCarriageReturn = 8,
    kLineFeed = 16,
};
inline constexpr std::uint8_t kLineBreak = kCarriageReturn | kLineFeed;
inline constexpr std::uint8_t kFieldEnd = kBlank | kDelimiter | kLineBreak;

// The roles of a character when `delimiter` separates the fields.
constexpr std::uint8_t RolesOfChar(char16_t c, char16_t delimiter) noexcept {
    if (c == u'\r') return kCarriageReturn;
    if (c == u'\n') return kLineFeed;
    std::uint8_t roles = 0;
    if (c >= 1 && c <= 32) roles |= kBlank;
    if (c == u'"') roles |= kQuote;
    if (c == delimiter) roles |= kDelimiter;
    return roles;
}

// The roles of the 256 lowest units; UTF-16 units above them are only ever the delimiter.
using RoleTable = std::array<std::uint8_t, 256>;

// Where the fields start in the packed text. Field k is [fieldStarts[k], fieldStarts[k + 1]);
// the fields of row r are those from rowFirstFields[r] to rowFirstFields[r + 1] - 1. Both lists
// end with one more entry (the end of the packed text, the number of fields).
struct FieldIndex {
    std::vector<std::uint32_t> fieldStarts;
    std::vector<std::uint32_t> rowFirstFields;
};

// Offsets are 32 bits wide and counts are script Integers: the limits of one table.
inline constexpr std::size_t kMaxTextUnits = std::numeric_limits<std::uint32_t>::max() - 1;
inline constexpr std::size_t kMaxFields = std::numeric_limits<std::int32_t>::max() - 1;
inline constexpr std::size_t kMaxRows = kMaxFields;

// Splits `size` units at `text` in place. Raises std::length_error when the text has more
// units, fields or rows than a table can index (kMaxTextUnits, kMaxFields, kMaxRows). Unit is
// char or char16_t.
template <typename Unit>
class InPlaceSplitter {
public:
    InPlaceSplitter(Unit* text, std::size_t size, const RoleTable& lowRoles, char16_t delimiter)
        : text_(text), read_(text), end_(text + size), write_(text), lowRoles_(lowRoles), delimiter_(delimiter) {
        if (size > kMaxTextUnits) throw std::length_error("text too long for a table");
    }

    FieldIndex Split() {
        // Most fields are a few units long: room for one per four units seldom needs to grow.
        index_.fieldStarts.reserve(static_cast<std::size_t>(end_ - text_) / 4 + 1);
        while (read_ < end_) {
            StartRow();
            SplitLine();
            SkipLineBreak();
        }
        index_.rowFirstFields.push_back(static_cast<std::uint32_t>(index_.fieldStarts.size()));
        index_.fieldStarts.push_back(static_cast<std::uint32_t>(write_ - text_));
        return std::move(index_);
    }

private:
    std::uint8_t RolesAt(const Unit* p) const noexcept {
        const auto unit = static_cast<std::make_unsigned_t<Unit>>(*p);
        if constexpr (sizeof(Unit) == 1) {
            return lowRoles_[unit];
        } else {
            if (unit < lowRoles_.size()) return lowRoles_[unit];
            return unit == delimiter_ ? kDelimiter : 0;
        }
    }
    bool Is(const Unit* p, std::uint8_t roles) const noexcept { return p < end_ && (RolesAt(p) & roles) != 0; }

    void SplitLine() {
        SkipBlanks();
        while (read_ < end_ && !Is(read_, kLineBreak)) {
            StartField();
            if (Is(read_, kQuote)) {
                CopyQuotedField();
            } else {
                CopyPlainField();
            }
            SkipBlanks();
            if (Is(read_, kDelimiter)) {
                const bool lastOfLine = read_ + 1 == end_ || Is(read_ + 1, kLineBreak);
                if (lastOfLine) StartField();  // the empty field after a trailing delimiter
                ++read_;
                SkipBlanks();
            }
        }
    }

    void StartRow() {
        if (index_.rowFirstFields.size() >= kMaxRows) throw std::length_error("too many rows for a table");
        index_.rowFirstFields.push_back(static_cast<std::uint32_t>(index_.fieldStarts.size()));
    }

    void StartField() {
        if (index_.fieldStarts.size() >= kMaxFields) throw std::length_error("too many fields for a table");
        index_.fieldStarts.push_back(static_cast<std::uint32_t>(write_ - text_));
    }

    void CopyPlainField() {
        while (read_ < end_ && (RolesAt(read_) & kFieldEnd) == 0) *write_++ = *read_++;
    }

    void CopyQuotedField() {
        ++read_;  // the opening quote
        while (read_ < end_) {
            const std::uint8_t roles = RolesAt(read_);
            if (roles & kLineBreak) return;  // no closing quote: the field ends with the line
            if (roles & kQuote) {
                if (!Is(read_ + 1, kQuote)) {
                    ++read_;  // the closing quote
                    return;
                }
                ++read_;  // of a doubled quote only the second one is kept
            }
            *write_++ = *read_++;
        }
    }

    void SkipBlanks() {
        while (Is(read_, kBlank)) ++read_;
    }

    void SkipLineBreak() {
        if (read_ == end_) return;
        const bool crLf = Is(read_, kCarriageReturn) && Is(read_ + 1, kLineFeed);
        read_ += crLf ? 2 : 1;
    }

    Unit* const text_;
    Unit* read_;
    Unit* const end_;
    Unit* write_;  // never ahead of read_: the packed fields overwrite only units already read
    const RoleTable& lowRoles_;
    const char16_t delimiter_;
    FieldIndex index_;
};

}  // namespace tav
