// The workbook model's structural operations on the built-in server, as scripts call them:
// rows and columns inserted, a sheet inserted between two and one deleted, a cell unlocked,
// the sheet protected, and a column fitted; the saved workbook is read back with openpyxl.
#include <gtest/gtest.h>

#include "automation/xlsx/message_text.h"
#include "tests/automation/workbook_fixtures.h"
#include "workbook/tav_document.h"

namespace rtl::testing_support {
namespace {

class DocumentStructure : public WorkbookFixture {
protected:
    static UnicodeString U(const std::string& utf8) { return Utf8ToUtf16(utf8); }
};

TEST_F(DocumentStructure, ScriptOperationsEditTheWorkbookStructure) {
    Python(R"PY(
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
ws["A1"] = 1
ws["A2"] = 2
ws["A3"] = "=SUM(A1:A2)"
ws["B1"] = "a fairly long label"
summary = wb.create_sheet("Summary")
summary["A1"] = "=Data!A3"
summary["B1"] = "=Notes!A1"
wb.create_sheet("Notes")["A1"] = "note"
wb.active = 1
wb.save(path("doc.xlsx"))
)PY");
    {
        tav::TtavDocument doc(U(Path("doc.xlsx")));
        tav::TtavSheet& data = *doc.Sheet(1);
        data.InsertRow(2);
        data.InsertColumn(1);
        EXPECT_EQ(data.GetCell(3, 2).AsInteger(), 2);
        EXPECT_TRUE(VarIsEmpty(data.GetCell(4, 2)));  // a formula never calculated
        doc.InsertSheet(2);  // before Summary, which stays active
        ASSERT_EQ(doc.SheetCount(), 4);
        EXPECT_EQ(doc.Sheet(2)->Name().str(), u"Sheet1");
        doc.DeleteSheet(4);  // Notes
        EXPECT_EQ(doc.SheetCount(), 3);
        data.SetCellLocked(1, 2, false);
        EXPECT_FALSE(data.GetCellLocked(1, 2));
        EXPECT_TRUE(data.GetCellLocked(2, 2));
        data.SetSheetProtected(true);
        EXPECT_TRUE(data.GetSheetProtected());
        data.SetCell(1, 2, Variant(10));
        EXPECT_EQ(AutomationError([&] { data.SetCell(2, 2, Variant(20)); }), xlsx::kProtectedCellMessage);
        doc.Sheet(3)->AutoFitColumn(1);
        doc.Close();
    }
    EXPECT_EQ(Python(R"PY(
wb = openpyxl.load_workbook(path("doc.xlsx"))
data, summary = wb["Data"], wb["Summary"]
print(wb.sheetnames, wb.active.title)
print([data.cell(r, 2).value for r in range(1, 5)], data["C1"].value, data.protection.sheet, data["B1"].protection.locked)
print(summary["A1"].value, summary["B1"].value, summary.column_dimensions["A"].width > 5)
check_package("doc.xlsx")
)PY"),
              "['Data', 'Sheet1', 'Summary'] Summary\n"
              "[10, None, 2, '=SUM(B1:B3)'] a fairly long label True False\n"
              "=Data!B4 =#REF!A1 True\n"
              "package ok\n");
}

}  // namespace
}  // namespace rtl::testing_support
