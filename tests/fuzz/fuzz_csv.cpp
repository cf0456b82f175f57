// libFuzzer target for the CSV table: loads arbitrary bytes as a file's bytes and compares the
// table with a plain reading of the same text. Input: byte 0 picks the delimiter, byte 1 the
// header flag (bit 0) and the ANSI code page (bits 1 and 2); the rest are the file's bytes.
//
// The reference decodes the whole file as text files are decoded (platform/text_file.h),
// splits it into lines, and splits each line character by character by the field rules; the
// table, which splits the undecoded bytes in place where it can, must give the same rows,
// fields and column names, and reject the first index past every range.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "csv/tav_data.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/text_file.h"

namespace {

using tav::TtavData;

// Every kind of delimiter: ASCII punctuation, blanks (TAB, space, control characters), the
// quote, line breaks, NUL, a letter, characters outside ASCII (one and several UTF-8 bytes, in
// and outside the single-byte code pages), both halves of a surrogate pair.
constexpr char16_t kDelimiters[] = {u';',  u',',    u'\t',   u' ',    u'|',    u'"',    u'\r',   u'\n',
                                    u'\0', u'\x01', u'a',    u'\x7F', u'\xA7', u'\x20AC', u'\x010D', u'\xD83D',
                                    u'\xDE00', u'\xFFFD'};
constexpr const char* kCodePages[] = {"UTF-8", "windows-1250", "Shift_JIS", "US-ASCII"};

[[noreturn]] void Fail(const char* what, int row, int column) {
    std::fprintf(stderr, "csv table differs from the reference at row %d, column %d: %s\n", row, column, what);
    std::abort();
}

void Check(bool condition, const char* what, int row = -1, int column = -1) {
    if (!condition) Fail(what, row, column);
}

bool IsBlank(char16_t c) { return c >= 1 && c <= 32; }

// The field rules, one character at a time.
std::vector<std::u16string> SplitLine(std::u16string_view line, char16_t delimiter) {
    std::vector<std::u16string> fields;
    std::size_t i = 0;
    const std::size_t n = line.size();
    auto skipBlanks = [&] {
        while (i < n && IsBlank(line[i])) ++i;
    };
    skipBlanks();
    while (i < n) {
        std::u16string field;
        if (line[i] == u'"') {
            for (++i; i < n; ++i) {
                if (line[i] == u'"') {
                    if (i + 1 < n && line[i + 1] == u'"') {
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                }
                field += line[i];
            }
        } else {
            while (i < n && !IsBlank(line[i]) && line[i] != delimiter) field += line[i++];
        }
        fields.push_back(std::move(field));
        skipBlanks();
        if (i < n && line[i] == delimiter) {
            if (i == n - 1) fields.emplace_back();
            ++i;
            skipBlanks();
        }
    }
    return fields;
}

bool AllBlank(std::u16string_view text) {
    for (char16_t c : text) {
        if (c > 32) return false;
    }
    return true;
}

template <typename Call>
void ExpectIndexError(Call call, int index, const char* what) {
    try {
        call();
    } catch (const rtl::EListError& e) {
        Check(e.Message() == rtl::AnsiString("List index out of bounds (" + std::to_string(index) + ")"),
              "wrong index error text");
        return;
    }
    Fail(what, index, -1);
}

void CompareWithReference(const TtavData& table, std::string_view bytes, char16_t delimiter, bool hasHeaderRow) {
    // The table is read only: it decodes as read-only readers do, with substitution characters.
    const rtl::DetectedText detected = rtl::DetectTextFormat(bytes);
    const rtl::TextFileContent text{rtl::SplitLines(rtl::DecodeText(detected.text, detected.format).view()),
                                    detected.format};
    Check(table.SourceFormat().encoding == text.format.encoding, "a different encoding");
    Check(table.RowCount() == static_cast<int>(text.lines.size()), "a different number of rows");
    std::vector<std::u16string> firstRow;
    for (int r = 0; r < table.RowCount(); ++r) {
        const std::vector<std::u16string> fields = SplitLine(text.lines[static_cast<std::size_t>(r)].view(), delimiter);
        if (r == 0) firstRow = fields;
        Check(table.ColumnCount(r) == static_cast<int>(fields.size()), "a different number of fields", r);
        for (int c = 0; c < table.ColumnCount(r); ++c) {
            Check(table.Cell(r, c).view() == fields[static_cast<std::size_t>(c)], "a different field", r, c);
        }
        ExpectIndexError([&] { table.Cell(r, table.ColumnCount(r)); }, table.ColumnCount(r), "column past a row");
    }
    ExpectIndexError([&] { table.Row(table.RowCount()); }, table.RowCount(), "row past the table");
    ExpectIndexError([&] { table.Row(-1); }, -1, "row below 0");

    Check(table.HeaderCount() == static_cast<int>(firstRow.size()), "a different number of column names");
    for (int i = 0; i < table.HeaderCount(); ++i) {
        const std::u16string& field = firstRow[static_cast<std::size_t>(i)];
        const rtl::UnicodeString name = table.Header(i);
        if (hasHeaderRow && !AllBlank(field)) {
            Check(name.view() == field, "a column name differs from its field", 0, i);
        } else {
            char expected[16];
            std::snprintf(expected, sizeof expected, "Col%03d", i);
            Check(name.view() == rtl::AnsiToUnicode(expected).view(), "a wrong generated column name", 0, i);
        }
        const int found = table.HeaderIndex(name);
        Check(found >= 0 && found <= i, "HeaderIndex misses a column name", 0, i);
    }
    ExpectIndexError([&] { table.Header(table.HeaderCount()); }, table.HeaderCount(), "column name past the end");

    if (table.RowCount() > 0 && table.ColumnCount(0) > 0) {
        Check(table.LocateRow(0, table.Cell(0, 0), 0) == 0, "LocateRow misses row 0");
        Check(table.Row(0) == table.Row(0) && table.Row(0)->ColumnCount() == table.ColumnCount(0),
              "row objects differ");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const char16_t delimiter = kDelimiters[data[0] % std::size(kDelimiters)];
    const bool hasHeaderRow = (data[1] & 1) != 0;
    rtl::SetAnsiCodePage(kCodePages[(data[1] >> 1) % std::size(kCodePages)]);
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);

    const TtavData table(tav::FieldTable::FromFileBytes(bytes, delimiter), hasHeaderRow, delimiter);
    Check(table.HasHeaderRow() == hasHeaderRow && table.FieldDelimiter() == delimiter, "stored flags differ");
    CompareWithReference(table, bytes, delimiter, hasHeaderRow);
    return 0;
}
