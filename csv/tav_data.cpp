/*
 * Loads a delimited file into a FieldTable, builds the column names from row 0, and answers
 * lookups of rows, cells and headers. ReadFields reads the bytes under an ANSI path and turns a
 * table-size overflow into EFOpenError. The file constructor delegates to the FieldTable
 * constructor, which runs BuildHeaders once. Cell, ColumnCount and Header run their indexes
 * through CheckIndex before reaching FieldTable, whose accessors check nothing. Row objects are
 * made lazily in the mutable FRows cache, and GetRowByHeader chains HeaderIndex, LocateRow and
 * Row.
 */
#include "csv/tav_data.h"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/classes/locale_compare.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/string_utils.h"
#include "platform/var_rec.h"

namespace tav {

namespace {

// The message carries only the failing index: index 7 gives "List index out of bounds (7)".
[[noreturn]] void RaiseIndexError(int index) {
    const rtl::TVarRec args[] = {rtl::VarRecInteger(index)};
    throw rtl::EListError(rtl::Format(rtl::AnsiString("List index out of bounds (%d)"), args));
}

// FieldTable::Field and FieldCount index their vectors unchecked, so every public accessor here
// passes its indexes through this check first.
void CheckIndex(int index, int count) {
    if (index < 0 || index >= count) RaiseIndexError(index);
}

// The name of column `index` when row 0 gives none: "Col000", "Col001", ...
rtl::UnicodeString GeneratedColumnName(int index) {
    const rtl::TVarRec args[] = {rtl::VarRecInteger(index)};
    // The precision is a minimum digit count: 5 gives "Col005", while 1234 gives "Col1234" rather
    // than being cut to three digits.
    return rtl::Format(rtl::UnicodeString(u"Col%3.3d"), args);
}

// File names reach the system in the ANSI code page, as every other text does.
FieldTable ReadFields(const rtl::UnicodeString& fileName, char16_t delimiter) {
    const std::string path(rtl::UnicodeToAnsi(fileName.view()).view());
    std::string bytes = rtl::ReadFileBytes(path);
    try {
        return FieldTable::FromFileBytes(std::move(bytes), delimiter);
    } catch (const std::length_error&) {
        // Only std::length_error from FromFileBytes, a text beyond what a table can index, becomes
        // an EFOpenError for the path with EFBIG.
        throw rtl::EFOpenError::ForFile(path, EFBIG);
    }
}

}  // namespace

rtl::TClass TtavDataRow::StaticClass() {
    static const rtl::TClassInfo info("TtavDataRow", rtl::TObject::StaticClass());
    return &info;
}

rtl::UnicodeString TtavDataRow::Column(int Index) const { return FTable.Cell(FIndex, Index); }

int TtavDataRow::ColumnCount() const { return FTable.ColumnCount(FIndex); }

rtl::TClass TtavData::StaticClass() {
    static const rtl::TClassInfo info("TtavData", rtl::TObject::StaticClass());
    return &info;
}

TtavData::TtavData(const rtl::UnicodeString& AFileName, bool AHasHeaderRow, char16_t AFieldDelimiter)
    : TtavData(ReadFields(AFileName, AFieldDelimiter), AHasHeaderRow, AFieldDelimiter) {}

TtavData::TtavData(FieldTable AFields, bool AHasHeaderRow, char16_t AFieldDelimiter)
    : FFields(std::move(AFields)), FHasHeaderRow(AHasHeaderRow), FFieldDelimiter(AFieldDelimiter) {
    BuildHeaders();
}

TtavData::~TtavData() = default;

// A field of row 0 names its column when the table has a header row and the field holds more
// than blanks (it is then taken as it stands, blanks included); otherwise the name is made up.
void TtavData::BuildHeaders() {
    // An empty file has no rows, so HeaderCount stays 0 and every Header call raises.
    if (RowCount() == 0) return;
    const int count = FFields.FieldCount(0);
    FHeaders.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        rtl::UnicodeString field = FFields.Field(0, i);
        // With a header row, the line "a,,b" names its columns "a", "Col001", "b", because the
        // middle field is empty.
        const bool names = FHasHeaderRow && !rtl::Trim(field).empty();
        FHeaders.push_back(names ? std::move(field) : GeneratedColumnName(i));
    }
}

TtavDataRow* TtavData::Row(int Index) const {
    CheckIndex(Index, RowCount());
    // RowCount is fixed once the table is built, so sizing the cache on the first call covers
    // every later index.
    if (FRows.empty()) FRows.resize(static_cast<std::size_t>(RowCount()));
    std::unique_ptr<TtavDataRow>& row = FRows[static_cast<std::size_t>(Index)];
    // The row holds a reference to this table and stays valid only while the table does.
    if (!row) row = std::make_unique<TtavDataRow>(*this, Index);
    return row.get();
}

rtl::UnicodeString TtavData::Cell(int ARow, int AColumn) const {
    CheckIndex(ARow, RowCount());
    CheckIndex(AColumn, FFields.FieldCount(ARow));
    return FFields.Field(ARow, AColumn);
}

int TtavData::ColumnCount(int ARow) const {
    CheckIndex(ARow, RowCount());
    return FFields.FieldCount(ARow);
}

rtl::UnicodeString TtavData::Header(int Index) const {
    CheckIndex(Index, HeaderCount());
    return FHeaders[static_cast<std::size_t>(Index)];
}

int TtavData::HeaderIndex(const rtl::UnicodeString& Name) const {
    for (int i = 0; i < HeaderCount(); ++i) {
        if (rtl::AnsiSameText(FHeaders[static_cast<std::size_t>(i)].view(), Name.view())) return i;
    }
    return -1;
}

int TtavData::LocateRow(int KeyColumn, const rtl::UnicodeString& KeyValue, int RowOffset) const {
    // With 3 rows, an offset of 3 returns -1 here without raising.
    if (RowOffset > RowCount() - 1) return -1;
    // A negative offset, or a row without the key column, fails in Cell with its index.
    for (int r = RowOffset; r < RowCount(); ++r) {
        if (rtl::AnsiSameText(Cell(r, KeyColumn).view(), KeyValue.view())) return r;
    }
    return -1;
}

TtavDataRow* TtavData::GetRowByHeader(const rtl::UnicodeString& HeaderName, const rtl::UnicodeString& KeyValue,
                                      int RowOffset) const {
    const int column = HeaderIndex(HeaderName);
    // An unknown column name gives nullptr rather than an EListError.
    if (column < 0) return nullptr;
    const int row = LocateRow(column, KeyValue, RowOffset);
    return row < 0 ? nullptr : Row(row);
}

}  // namespace tav
