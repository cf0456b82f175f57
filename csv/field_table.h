// The fields of a delimited text file, held compactly so that tables of any size load fast:
// the file's text stays in one buffer, in the narrowest form that keeps every character (the
// file's own bytes when they are UTF-8 or in a single-byte code page, UTF-16 otherwise), split
// in place (field_splitter.h) with one 32-bit offset per field and per row. A field becomes a
// UnicodeString only when it is read, so loading allocates nothing per field.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "csv/field_splitter.h"
#include "platform/text_file.h"
#include "platform/unicode_string.h"

namespace tav {

class FieldTable {
public:
    // A table without rows.
    FieldTable() = default;

    // Splits the bytes of a whole text file into rows (its lines) and fields. The text is read
    // as text files are (platform/text_file.h): a byte-order mark selects UTF-8 or UTF-16,
    // otherwise the ANSI code page, or its fallback when the bytes are not valid there. Raises
    // std::length_error for a text beyond what a table can index (field_splitter.h).
    static FieldTable FromFileBytes(std::string bytes, char16_t delimiter);

    int RowCount() const noexcept { return static_cast<int>(index_.rowFirstFields.size()) - 1; }
    // The number of fields of a row, 0 <= row < RowCount().
    int FieldCount(int row) const noexcept {
        const auto r = static_cast<std::size_t>(row);
        return static_cast<int>(index_.rowFirstFields[r + 1] - index_.rowFirstFields[r]);
    }
    // A field's text, 0 <= row < RowCount(), 0 <= field < FieldCount(row).
    rtl::UnicodeString Field(int row, int field) const;

    // The encoding the text was read in.
    const rtl::TextFormat& SourceFormat() const noexcept { return format_; }

private:
    // How the text units are kept.
    enum class Storage : std::uint8_t {
        Utf8Bytes,      // the file's UTF-8 bytes
        CodePageBytes,  // the file's bytes in a single-byte code page, decoded through byteChars_
        Utf16Units,     // the decoded text (UTF-16 files, multi-byte code pages, delimiters
                        // outside ASCII in UTF-8 text)
    };

    void SplitBytes(std::string bytes, std::size_t textStart, const RoleTable& roles, char16_t delimiter);
    void SplitUnits(rtl::UnicodeString units, char16_t delimiter);

    Storage storage_ = Storage::Utf16Units;
    std::string bytes_;          // the byte storages: the file's bytes, fields packed from textStart_
    std::size_t textStart_ = 0;  // after the byte-order mark
    rtl::UnicodeString units_;   // Utf16Units: the packed fields
    std::array<char16_t, 256> byteChars_{};  // CodePageBytes: the character of every byte
    rtl::TextFormat format_;
    FieldIndex index_{{0}, {0}};  // no rows, no fields, an empty text
};

}  // namespace tav
