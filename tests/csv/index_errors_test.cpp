// Indexes outside their range raise EListError "List index out of bounds (%d)" with the index
// that failed: rows, columns (also through Cell and LocateRow) and column names.
#include <functional>

#include "csv_fixture.h"
#include "platform/exceptions.h"

namespace tav::testing {
namespace {

// Three rows; row 1 has a single field.
const char kTable[] = "Name;Age\nAna\nIvan;42\n";

// Each case is a call to make on the shared table and the exact message it must raise.
struct IndexErrorCase {
    const char* what;
    std::function<void(const TtavData&)> call;
    const char* message;
};

// The message carries the index that failed, not a count. Cell(-2, 9) reports -2 because the row
// is checked before the column. LocateRow(1, u"42", 0) passes row 0, then reports column 1 because
// row 1 holds a single field.
const IndexErrorCase kIndexErrors[] = {
    {"Row below 0", [](const TtavData& t) { t.Row(-1); }, "List index out of bounds (-1)"},
    {"Row at RowCount", [](const TtavData& t) { t.Row(3); }, "List index out of bounds (3)"},
    {"Cell row past the end", [](const TtavData& t) { t.Cell(7, 0); }, "List index out of bounds (7)"},
    {"Cell row checked before column", [](const TtavData& t) { t.Cell(-2, 9); }, "List index out of bounds (-2)"},
    {"Cell column past a short row", [](const TtavData& t) { t.Cell(1, 1); }, "List index out of bounds (1)"},
    {"Cell column below 0", [](const TtavData& t) { t.Cell(0, -1); }, "List index out of bounds (-1)"},
    {"Column of a row", [](const TtavData& t) { t.Row(2)->Column(2); }, "List index out of bounds (2)"},
    {"Column below 0", [](const TtavData& t) { t.Row(0)->Column(-5); }, "List index out of bounds (-5)"},
    {"ColumnCount of a row past the end", [](const TtavData& t) { t.ColumnCount(3); }, "List index out of bounds (3)"},
    {"Header at HeaderCount", [](const TtavData& t) { t.Header(2); }, "List index out of bounds (2)"},
    {"Header below 0", [](const TtavData& t) { t.Header(-1); }, "List index out of bounds (-1)"},
    {"LocateRow from a negative offset", [](const TtavData& t) { t.LocateRow(0, u"x", -1); },
     "List index out of bounds (-1)"},
    {"LocateRow over a row without the key column", [](const TtavData& t) { t.LocateRow(1, u"42", 0); },
     "List index out of bounds (1)"},
    {"LocateRow with a negative key column", [](const TtavData& t) { t.LocateRow(-3, u"x", 0); },
     "List index out of bounds (-3)"},
    {"GetRowByHeader from a negative offset", [](const TtavData& t) { t.GetRowByHeader(u"Age", u"x", -4); },
     "List index out of bounds (-4)"},
};

// A call that raises nothing adds a failure. A call that raises something other than
// rtl::EListError is not caught here and fails the test.
TEST_F(CsvTest, IndexesOutsideTheirRangeRaiseListErrors) {
    const auto table = LoadBytes(kTable, true);
    for (const IndexErrorCase& c : kIndexErrors) {
        SCOPED_TRACE(c.what);
        try {
            c.call(*table);
            ADD_FAILURE() << "no error raised";
        } catch (const rtl::EListError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// The key column is checked only on the rows the search reaches. A match in row 0 returns before
// short row 1 is seen, and offset 2 skips that row. From offset 0, row 0's "Age" does not match
// "42", so the search reaches row 1 and raises.
TEST_F(CsvTest, SearchesStopBeforeARowTooShortForTheKey) {
    const auto table = LoadBytes(kTable, true);
    EXPECT_EQ(table->LocateRow(1, u"age", 0), 0);     // found before the short row 1
    EXPECT_EQ(table->LocateRow(1, u"42", 2), 2);      // the search starts after it
    EXPECT_EQ(table->GetRowByHeader(u"AGE", u"42", 2), table->Row(2));
    EXPECT_THROW(table->GetRowByHeader(u"Age", u"42", 0), rtl::EListError);
}

// Every index is out of range on an empty table. LocateRow raises here because of its negative
// offset; offset 0 would return -1.
TEST_F(CsvTest, EmptyTableRejectsEveryIndex) {
    const auto table = LoadBytes("", true);
    EXPECT_THROW(table->Row(0), rtl::EListError);
    EXPECT_THROW(table->Cell(0, 0), rtl::EListError);
    EXPECT_THROW(table->Header(0), rtl::EListError);
    EXPECT_THROW(table->LocateRow(0, u"", -1), rtl::EListError);
}

}  // namespace
}  // namespace tav::testing
