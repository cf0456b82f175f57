// Column names, rows and lookups: the header line is row 0 with or without the header flag;
// names come from row 0's fields unless they are blank; HeaderIndex, LocateRow and
// GetRowByHeader ignore letter case only.
#include "csv_fixture.h"

namespace tav::testing {
namespace {

const char kPeople[] = "Name;Age\r\nAna;31\r\nIvan;42\r\n";

// kPeople has three lines, so with the header flag set RowCount is 3, not 2: the header line stays
// in the table as row 0, and its fields also serve as the column names read through Header.
TEST_F(CsvTest, HeaderLineIsRowZeroAndNamesTheColumns) {
    const auto table = LoadBytes(kPeople, true);
    EXPECT_EQ(table->RowCount(), 3);
    EXPECT_EQ(table->HeaderCount(), 2);
    EXPECT_EQ(HeadersOf(*table), (std::vector<std::u16string>{u"Name", u"Age"}));
    EXPECT_EQ(table->Row(0)->Column(0).str(), u"Name");
    EXPECT_EQ(table->Row(0)->Column(1).str(), u"Age");
    EXPECT_EQ(table->Cell(1, 0).str(), u"Ana");
    EXPECT_EQ(table->Row(2)->Column(1).str(), u"42");
    EXPECT_TRUE(table->HasHeaderRow());
    EXPECT_EQ(table->FieldDelimiter(), u';');
}

// Without the flag, each column is named "Col" plus its index padded to three digits. The first
// line is plain data, so HeaderIndex(u"Name") finds nothing while u"col001" matches a generated
// name regardless of case.
TEST_F(CsvTest, WithoutHeaderFlagColumnsAreNumbered) {
    const auto table = LoadBytes(kPeople, false);
    EXPECT_EQ(HeadersOf(*table), (std::vector<std::u16string>{u"Col000", u"Col001"}));
    EXPECT_EQ(FieldsOf(*table), (Rows{{u"Name", u"Age"}, {u"Ana", u"31"}, {u"Ivan", u"42"}}));
    EXPECT_FALSE(table->HasHeaderRow());
    EXPECT_EQ(table->HeaderIndex(u"Name"), -1);
    EXPECT_EQ(table->HeaderIndex(u"col001"), 1);
}

// Each case is one first line and the names it must yield; the test appends a data line "1;2;3",
// so the table always has two rows.
struct HeaderCase {
    const char* what;
    const char* firstLine;
    std::vector<std::u16string> headers;
};

// A field that is empty, or only blanks and control characters, is named by its own position, e.g.
// the empty third field "" becomes Col002; other fields are kept as written, blanks included. An
// empty first line yields no names, even though the next line has three fields.
const HeaderCase kHeaderCases[] = {
    {"an empty first field is numbered", ";Age;Town", {u"Col000", u"Age", u"Town"}},
    {"a blank quoted field is numbered", "\"  \";Age", {u"Col000", u"Age"}},
    {"control characters count as blanks", "\"\x01\t\x1f\";Age;\"\"", {u"Col000", u"Age", u"Col002"}},
    {"a name keeps its blanks", "\" Name \";Age", {u" Name ", u"Age"}},
    {"a trailing delimiter adds a numbered column", "Name;", {u"Name", u"Col001"}},
    {"an empty first line has no columns", "", {}},
};

TEST_F(CsvTest, ColumnNamesFromTheFirstLine) {
    for (const HeaderCase& c : kHeaderCases) {
        SCOPED_TRACE(c.what);
        const auto table = LoadBytes(std::string(c.firstLine) + "\r\n1;2;3\r\n", true);
        EXPECT_EQ(HeadersOf(*table), c.headers);
        EXPECT_EQ(table->RowCount(), 2);
    }
}

// The three digits are a minimum: 1000 delimiters give 1001 fields, and index 1000 is named
// "Col1000" with four digits.
TEST_F(CsvTest, NumberedNamesHaveAtLeastThreeDigits) {
    const auto table = LoadBytes(std::string(1000, ';') + "\n", false);
    ASSERT_EQ(table->HeaderCount(), 1001);
    EXPECT_EQ(table->Header(0).str(), u"Col000");
    EXPECT_EQ(table->Header(7).str(), u"Col007");
    EXPECT_EQ(table->Header(42).str(), u"Col042");
    EXPECT_EQ(table->Header(999).str(), u"Col999");
    EXPECT_EQ(table->Header(1000).str(), u"Col1000");
}

// Case folding covers letters outside ASCII (Č and č match) but not marks or blanks. Duplicate
// names resolve to the lowest index, and there is no prefix match.
TEST_F(CsvTest, HeaderIndexIgnoresLetterCaseOnly) {
    const auto table = LoadBytes("Name;\"ČAKOVEC\";\" Town \";id;ID\n", true);
    EXPECT_EQ(table->HeaderIndex(u"name"), 0);
    EXPECT_EQ(table->HeaderIndex(u"NAME"), 0);
    EXPECT_EQ(table->HeaderIndex(u"čakovec"), 1);
    EXPECT_EQ(table->HeaderIndex(u"Cakovec"), -1);  // marks are not letter case
    EXPECT_EQ(table->HeaderIndex(u"Town"), -1);     // blanks are not ignored
    EXPECT_EQ(table->HeaderIndex(u" town "), 2);
    EXPECT_EQ(table->HeaderIndex(u"Id"), 3);        // the first of equal names
    EXPECT_EQ(table->HeaderIndex(u"Nam"), -1);
    EXPECT_EQ(table->HeaderIndex(u""), -1);
}

// HeaderCount follows the first line only; each later row keeps its own field count, 4 for row 1
// and 1 for row 2.
TEST_F(CsvTest, LongerLinesKeepAllFieldsButNamesCoverTheFirstLine) {
    const auto table = LoadBytes("a;b\n1;2;3;4\n5\n", true);
    EXPECT_EQ(table->HeaderCount(), 2);
    EXPECT_EQ(table->ColumnCount(1), 4);
    EXPECT_EQ(table->Row(1)->ColumnCount(), 4);
    EXPECT_EQ(table->Cell(1, 3).str(), u"4");
    EXPECT_EQ(table->Row(2)->ColumnCount(), 1);
}

// With no rows, LocateRow from offset 0 starts at RowCount and returns -1 rather than raising;
// index_errors_test shows that a negative offset still raises.
TEST_F(CsvTest, EmptyFileHasNoRowsAndNoColumns) {
    for (bool hasHeaderRow : {false, true}) {
        const auto table = LoadBytes("", hasHeaderRow);
        EXPECT_EQ(table->RowCount(), 0);
        EXPECT_EQ(table->HeaderCount(), 0);
        EXPECT_EQ(table->LocateRow(0, u"x", 0), -1);
        EXPECT_EQ(table->HeaderIndex(u"Col000"), -1);
    }
}

// Row 1 repeats the header text "Name", and rows 2 and 4 hold the same city in different case, so
// offsets and case folding change which row is found.
const char kCities[] = "Name;City\nName;Zagreb\nana;Čakovec\nAna;Split\nIvan;ČAKOVEC\n";

// LocateRow(column, value, offset) returns the first row at or after offset whose field in that
// column equals value, ignoring case, or -1.
TEST_F(CsvTest, LocateRowSearchesFromTheOffsetWithoutRegardToCase) {
    const auto table = LoadBytes(kCities, true);
    EXPECT_EQ(table->LocateRow(0, u"NAME", 0), 0);  // the header line is a row like any other
    EXPECT_EQ(table->LocateRow(0, u"NAME", 1), 1);  // offset 1 skips it
    EXPECT_EQ(table->LocateRow(0, u"ANA", 1), 2);
    EXPECT_EQ(table->LocateRow(0, u"ANA", 3), 3);
    EXPECT_EQ(table->LocateRow(1, u"čakovec", 0), 2);
    EXPECT_EQ(table->LocateRow(1, u"čakovec", 3), 4);
    EXPECT_EQ(table->LocateRow(1, u"Cakovec", 0), -1);
    EXPECT_EQ(table->LocateRow(0, u"Marko", 0), -1);
    EXPECT_EQ(table->LocateRow(0, u"Ivan", 4), 4);
    // An offset past the last row finds nothing before any index is checked.
    EXPECT_EQ(table->LocateRow(0, u"Ivan", 5), -1);
    // With key column 99 and offset 5, no row is examined, so the bad column index raises nothing.
    EXPECT_EQ(table->LocateRow(99, u"Ivan", 5), -1);
}

// GetRowByHeader resolves the column name as HeaderIndex does and then searches like LocateRow. It
// returns the row object, or nullptr when either the column or the row is not found.
TEST_F(CsvTest, GetRowByHeaderFindsTheRowObject) {
    const auto table = LoadBytes(kCities, true);
    TtavDataRow* row = table->GetRowByHeader(u"city", u"split", 1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row, table->Row(3));
    EXPECT_EQ(row->Column(0).str(), u"Ana");
    EXPECT_EQ(table->GetRowByHeader(u"NAME", u"ana", 0), table->Row(2));
    EXPECT_EQ(table->GetRowByHeader(u"Name", u"Name", 1), table->Row(1));
    EXPECT_EQ(table->GetRowByHeader(u"Country", u"Ana", 0), nullptr);  // no such column
    EXPECT_EQ(table->GetRowByHeader(u"Name", u"Marko", 0), nullptr);   // no such row
    EXPECT_EQ(table->GetRowByHeader(u"Name", u"Ana", 9), nullptr);     // offset past the end
}

// Row objects are cached, so asking for Row(4) twice gives the same pointer. They derive from
// rtl::TObject, so class-name queries and CheckedCast work on them.
TEST_F(CsvTest, RowObjectsAreMadeOnceAndReadTheTable) {
    const auto table = LoadBytes(kCities, true);
    TtavDataRow* row = table->Row(4);
    EXPECT_EQ(table->Row(4), row);
    EXPECT_NE(table->Row(3), row);
    EXPECT_EQ(row->ColumnCount(), 2);
    EXPECT_EQ(row->Column(1).str(), u"ČAKOVEC");
    EXPECT_TRUE(row->InheritsFrom(rtl::TObject::StaticClass()));
    EXPECT_EQ(row->ClassName(), "TtavDataRow");
    EXPECT_EQ(table->ClassName(), "TtavData");
    EXPECT_EQ(rtl::CheckedCast<TtavDataRow>(static_cast<rtl::TObject*>(row)), row);
}

}  // namespace
}  // namespace tav::testing
