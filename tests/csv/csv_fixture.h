// Shared by the CSV table tests: a fresh directory per test with the UTF-8 code page that this
// platform usually has, files written from bytes or from text in an encoding, and a table's
// fields as plain UTF-16 strings for comparisons.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "csv/tav_data.h"
#include "platform/codepage.h"
#include "platform/fallback_codepage.h"
#include "platform/text_file.h"

namespace tav::testing {

using Rows = std::vector<std::vector<std::u16string>>;

// The encodings a test writes its files in. SingleByte is the ANSI code page set to
// Windows-1250 (a single-byte code page); the others keep the ANSI code page UTF-8.
enum class FileEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, SingleByte };

inline const char* NameOf(FileEncoding encoding) {
    switch (encoding) {
        case FileEncoding::Utf8: return "Utf8";
        case FileEncoding::Utf8Bom: return "Utf8Bom";
        case FileEncoding::Utf16LE: return "Utf16LE";
        case FileEncoding::Utf16BE: return "Utf16BE";
        case FileEncoding::SingleByte: return "SingleByte";
    }
    return "?";
}

inline constexpr FileEncoding kAllEncodings[] = {FileEncoding::Utf8, FileEncoding::Utf8Bom, FileEncoding::Utf16LE,
                                                 FileEncoding::Utf16BE, FileEncoding::SingleByte};

// The bytes of a whole file holding `text` (line breaks as written in it).
inline std::string EncodeFile(std::u16string_view text, FileEncoding encoding) {
    auto bytesOf = [&](const rtl::TextFormat& format) {
        const rtl::UnicodeString whole(text);
        // One "line" without a break: the text keeps its own line breaks.
        std::string bytes(rtl::EncodeTextFile(std::span(&whole, 1), format, u"").view());
        return bytes;
    };
    switch (encoding) {
        case FileEncoding::Utf8: return bytesOf({rtl::TextEncoding::Ansi, "UTF-8"});
        case FileEncoding::Utf8Bom: return bytesOf({rtl::TextEncoding::Utf8Bom, "UTF-8"});
        case FileEncoding::Utf16LE: return bytesOf({rtl::TextEncoding::Utf16LE, "UTF-16LE"});
        case FileEncoding::Utf16BE: return bytesOf({rtl::TextEncoding::Utf16BE, "UTF-16BE"});
        case FileEncoding::SingleByte: return bytesOf({rtl::TextEncoding::Ansi, "windows-1250"});
    }
    return {};
}

inline Rows FieldsOf(const TtavData& table) {
    Rows rows;
    for (int r = 0; r < table.RowCount(); ++r) {
        std::vector<std::u16string>& row = rows.emplace_back();
        for (int c = 0; c < table.ColumnCount(r); ++c) row.push_back(table.Cell(r, c).str());
    }
    return rows;
}

inline std::vector<std::u16string> HeadersOf(const TtavData& table) {
    std::vector<std::u16string> headers;
    for (int i = 0; i < table.HeaderCount(); ++i) headers.push_back(table.Header(i).str());
    return headers;
}

class CsvTest : public ::testing::Test {
protected:
    void SetUp() override {
        rtl::SetAnsiCodePage("UTF-8");
        rtl::SetFallbackCodePage("windows-1252");  // a Western European user's
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-csv-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        rtl::SetAnsiCodePage("");
        rtl::SetFallbackCodePage("");
        std::filesystem::remove_all(dir_);
    }

    std::string PathOf(std::string_view name) const { return (dir_ / name).string(); }

    std::string WriteBytes(std::string_view name, std::string_view bytes) const {
        std::string file = PathOf(name);
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    // Loads bytes written to a file of their own.
    std::unique_ptr<TtavData> LoadBytes(std::string_view bytes, bool hasHeaderRow = false,
                                        char16_t delimiter = u';') const {
        const std::string file = WriteBytes("table.csv", bytes);
        return std::make_unique<TtavData>(rtl::AnsiToUnicode(file), hasHeaderRow, delimiter);
    }

    // Loads text written in an encoding; SingleByte switches the ANSI code page for the load.
    std::unique_ptr<TtavData> LoadText(std::u16string_view text, FileEncoding encoding, bool hasHeaderRow,
                                       char16_t delimiter) const {
        const std::string bytes = EncodeFile(text, encoding);
        if (encoding == FileEncoding::SingleByte) rtl::SetAnsiCodePage("windows-1250");
        auto table = LoadBytes(bytes, hasHeaderRow, delimiter);
        rtl::SetAnsiCodePage("UTF-8");
        return table;
    }

    std::filesystem::path dir_;
};

}  // namespace tav::testing
