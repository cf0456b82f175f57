// TtavDocument and TtavSheet on the built-in server with real workbooks: the sheet list, cell
// values by position and by name, saving when the document closes (also after a failure in
// between), and files that cannot be opened.
#include <gtest/gtest.h>

#include "platform/date_time.h"
#include "tests/automation/workbook_fixtures.h"
#include "workbook/tav_document.h"

namespace rtl::testing_support {
namespace {

class DocumentOnServer : public WorkbookFixture {
protected:
    void SetUp() override {
        WorkbookFixture::SetUp();
        Python(R"PY(
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
ws["A1"] = "name"
ws["B2"] = datetime.date(2023, 4, 5)
wb.create_sheet("Summary")
wb.defined_names.append(openpyxl.workbook.defined_name.DefinedName("Block", attr_text="Summary!$A$1:$B$2"))
wb.save(path("doc.xlsx"))
wb.create_chartsheet("Chart")
wb.save(path("chart.xlsx"))
)PY");
    }

    static UnicodeString U(const std::string& utf8) { return Utf8ToUtf16(utf8); }
};

TEST_F(DocumentOnServer, SheetsCellsAndSavingOnClose) {
    {
        tav::TtavDocument doc(U(Path("doc.xlsx")));
        ASSERT_EQ(doc.SheetCount(), 2);
        EXPECT_EQ(doc.Sheet(2)->Name().str(), u"Summary");
        EXPECT_EQ(doc.SheetByName(u"Summary"), doc.Sheet(2));
        EXPECT_EQ(doc.SheetByName(u"summary"), nullptr);
        EXPECT_FALSE(doc.GetVisible());
        tav::TtavSheet& data = *doc.Sheet(1);
        EXPECT_EQ(Utf8(data.GetCell(1, 1)), "name");
        const Variant date = data.GetCellByName(u"B2");
        EXPECT_EQ(date.VType, varDate);
        EXPECT_EQ(date.VDate, EncodeDate(2023, 4, 5));
        data.SetCell(3, 1, Variant(12.5));
        data.SetCellByName(u"C1", Wide("by name"));
        doc.Sheet(2)->SetCellByName(u"Block", Variant(1));  // every cell of the range
        EXPECT_EQ(doc.Sheet(2)->GetCell(2, 2).AsInteger(), 1);
        EXPECT_NE(AutomationError([&] { data.GetCellByName(u"Block"); }).find("refers to another sheet"),
                  std::string::npos);
        doc.Close();
    }
    EXPECT_EQ(Python(R"PY(
wb = openpyxl.load_workbook(path("doc.xlsx"))
print(wb["Data"]["A3"].value, wb["Data"]["C1"].value, [c.value for row in wb["Summary"]["A1:B2"] for c in row])
)PY"),
              "12.5 by name [1, 1, 1, 1]\n");
}

TEST_F(DocumentOnServer, ValuesWrittenBeforeAFailureAreSavedWhenTheDocumentIsFreed) {
    {
        tav::TtavDocument doc(U(Path("doc.xlsx")));
        doc.Sheet(1)->SetCell(1, 2, Wide("before"));
        EXPECT_FALSE(AutomationError([&] { doc.Sheet(1)->SetCell(0, 1, Variant(1)); }) == "no error");
        EXPECT_EQ(AutomationError([&] { doc.Sheet(3); }), "List index out of bounds (2)");
    }  // freed without Close: the destructor saves
    EXPECT_EQ(Python("print(openpyxl.load_workbook(path('doc.xlsx'))['Data']['B1'].value)\n"), "before\n");
}

TEST_F(DocumentOnServer, FilesThatCannotBeOpened) {
    const std::string missing = Path("missing.xlsx");
    EXPECT_EQ(AutomationError([&] { tav::TtavDocument doc(U(missing)); }),
              "Cannot open \"" + missing + "\": the file does not exist");
    // A workbook with a chart sheet has more Sheets than Worksheets: listing stops at the first
    // position Worksheets does not have.
    const std::string before = ReadBytes(Path("chart.xlsx"));
    EXPECT_EQ(AutomationError([&] { tav::TtavDocument doc(U(Path("chart.xlsx"))); }),
              "\"" + Path("chart.xlsx") + "\" has no worksheet 3 (it has 2)");
    EXPECT_EQ(ReadBytes(Path("chart.xlsx")), before);
}

}  // namespace
}  // namespace rtl::testing_support
