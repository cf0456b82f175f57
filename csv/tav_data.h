// The CSV table of the run jobs, the scripts (DATA) and the CSV preview: TtavData loads one
// delimited text file as a read-only table of text cells, one row per line, and reads rows,
// cells and column names by index (from 0; the file's first line is row 0 whether or not it
// holds the column names). TtavDataRow is one row of a table.
//
// An index outside its range raises EListError "List index out of bounds (%d)"; a file that
// cannot be read raises EFOpenError naming the file. Texts are found by HeaderIndex and
// LocateRow without regard to letter case, by the user's locale (AnsiSameText).
//
// Every member a script reaches is a plain member function (const where it reads), so the
// script import binds each with one call.
#pragma once

#include <memory>
#include <vector>

#include "csv/field_table.h"
#include "platform/object.h"
#include "platform/unicode_string.h"

namespace tav {

class TtavData;

// One row of a table: a view of the table's fields, valid as long as the table. The table
// owns its rows; their users never free them.
class TtavDataRow : public rtl::TObject {
    RTL_CLASS(TtavDataRow, rtl::TObject)

public:
    TtavDataRow(const TtavData& table, int index) noexcept : FTable(table), FIndex(index) {}

    // The text of field Index of the row.
    rtl::UnicodeString Column(int Index) const;
    // The number of fields of the row.
    int ColumnCount() const;

private:
    const TtavData& FTable;
    int FIndex;
};

class TtavData : public rtl::TObject {
    RTL_CLASS(TtavData, rtl::TObject)

public:
    // Loads the file's lines as rows and builds the column names from row 0. Raises
    // EFOpenError when the file cannot be read (or is larger than a table can index).
    TtavData(const rtl::UnicodeString& AFileName, bool AHasHeaderRow, char16_t AFieldDelimiter);
    // A table of fields already split (for tables not read from a file).
    TtavData(FieldTable AFields, bool AHasHeaderRow, char16_t AFieldDelimiter);
    ~TtavData() override;

    // Rows (the header line included) and column names.
    int RowCount() const { return FFields.RowCount(); }
    int HeaderCount() const { return static_cast<int>(FHeaders.size()); }
    bool HasHeaderRow() const { return FHasHeaderRow; }
    char16_t FieldDelimiter() const { return FFieldDelimiter; }

    // The row object with that index (the same object on every call).
    TtavDataRow* Row(int Index) const;
    // Row[ARow].Column[AColumn], without making a row object.
    rtl::UnicodeString Cell(int ARow, int AColumn) const;
    // The number of fields of a row, without making a row object.
    int ColumnCount(int ARow) const;
    // Column name number Index.
    rtl::UnicodeString Header(int Index) const;
    // The index of the first column name equal to Name without regard to letter case, or -1.
    int HeaderIndex(const rtl::UnicodeString& Name) const;
    // The first row from RowOffset on whose field KeyColumn equals KeyValue without regard to
    // letter case, or -1 (also when RowOffset is past the last row).
    int LocateRow(int KeyColumn, const rtl::UnicodeString& KeyValue, int RowOffset) const;
    // The row whose field in the column named HeaderName equals KeyValue (LocateRow from
    // RowOffset); nullptr when there is no such column or no such row.
    TtavDataRow* GetRowByHeader(const rtl::UnicodeString& HeaderName, const rtl::UnicodeString& KeyValue,
                                int RowOffset) const;

    // The encoding the file was read in.
    const rtl::TextFormat& SourceFormat() const noexcept { return FFields.SourceFormat(); }

private:
    void BuildHeaders();

    FieldTable FFields;                       // the rows' fields
    std::vector<rtl::UnicodeString> FHeaders;  // one column name per field of row 0
    // The row objects, made on first use: tables of a million rows need none for Cell.
    mutable std::vector<std::unique_ptr<TtavDataRow>> FRows;
    bool FHasHeaderRow;
    char16_t FFieldDelimiter;
};

}  // namespace tav
