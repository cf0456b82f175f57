// Structural edits through the built-in server, each checked by reading the saved workbook
// with openpyxl and by a schema-level check of the package: rows and columns inserted (with
// every reference that follows them), sheets added and deleted, cells locked and unlocked,
// sheets protected, and columns fitted to their texts.
#include <gtest/gtest.h>

#include "automation/xlsx/message_text.h"
#include "automation/xlsx/server_log.h"
#include "tests/automation/workbook_fixtures.h"

namespace rtl::testing_support {
namespace {

// Drives structural edits through the built-in server's automation objects on workbooks that
// embedded Python builds with openpyxl, then checks the saved files with openpyxl and with
// check_package. Each test writes a workbook in Python and opens it through Open. Open keeps the
// application object in app_ so that settings such as DisplayAlerts can be changed on it. The test
// then edits through OleGet, OleCall and OlePut, closes with saving, and compares what Python
// prints against the expected text. SetUp drains the server log first, so a later TakeServerLog
// holds only the messages of the current test's edits.
class ServerStructure : public WorkbookFixture {
protected:
    void SetUp() override {
        WorkbookFixture::SetUp();
        // Discards whatever earlier tests left in the server log, so the four-line count checked
        // after the insertions covers only this test's messages.
        xlsx::TakeServerLog();
    }
    // Creates a fresh application object on every call and stores it in app_, replacing any
    // earlier one; tests that need DisplayAlerts off put it on app_ after opening.
    Variant Open(const std::string& name) {
        app_ = CreateOleObject(u"Excel.Application");
        return OpenWorkbook(app_, Path(name));
    }
    // Looks a sheet up by name through the Sheets collection's Item, so it also reaches sheets by
    // names that tests created, such as Sheet7.
    static Variant Sheet(const Variant& book, const std::string& name) { return OleGet(OleGet(book, u"Sheets"), u"Item", {Wide(name)}); }
    // Pastes the name into a single-quoted Python literal and returns what check_package printed;
    // every test expects exactly "package ok" and a newline.
    std::string CheckPackage(const std::string& name) { return Python("check_package('" + name + "')\n"); }

    // Holds the application of the most recent Open; it stays empty until a test opens a workbook.
    Variant app_;
};

// Data gets values in A1:A5 and formulas with relative, absolute, cross-sheet and unreadable
// references, plus a merged block, a hyperlink, conditional formatting, a validation list, a row
// height and a column width. Other points back at Data, and a defined name covers A2:A4. One set
// of insertions can therefore be checked against every kind of reference at once.
TEST_F(ServerStructure, InsertedRowsAndColumnsMoveCellsAndEveryReference) {
    Python(R"PY(
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.formatting.rule import CellIsRule
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.styles import PatternFill
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
for r in range(1, 6):
    ws.cell(r, 1, r)
ws["A6"] = "=SUM(A2:A4)"
ws["B1"] = "=$A$3*A3"
ws["C1"] = "=Other!B2+'Other'!$B$3"
ws["G1"] = "=SUM(A2"
ws.merge_cells("C3:D4")
ws["E5"].hyperlink = "https://example.com/"
ws.conditional_formatting.add("A2:A5", CellIsRule(operator="greaterThan", formula=["$A$1"], fill=PatternFill("solid", fgColor="FF0000")))
dv = DataValidation(type="list", formula1="$A$1:$A$3")
dv.add("F2:F3")
ws.add_data_validation(dv)
ws.row_dimensions[3].height = 30
ws.column_dimensions["B"].width = 20
other = wb.create_sheet("Other")
other["B2"] = 10
other["B3"] = 20
other["A1"] = "=SUM(Data!A2:A4)+Data!$A$5"
other["A2"] = "=Data!B1"
wb.defined_names.append(DefinedName("Block", attr_text="Data!$A$2:$A$4"))
wb.save(path("book.xlsx"))
)PY");
    {
        const Variant book = Open("book.xlsx");
        const Variant data = Sheet(book, "Data"), other = Sheet(book, "Other");
        // Rows at and below 2 move down one: the values go to A3..A6, and SUM(A2:A4) becomes
        // SUM(A3:A5) because both its ends lie at or below the insertion.
        OleCall(OleGet(data, u"Rows", {Variant(2)}), u"Insert");        // above the SUM range
        // Row 4 now falls inside A3:A5, so only the lower end moves, giving A3:A6; the value 3,
        // which sat in A4 after the first insertion, moves to A5.
        OleCall(OleGet(data, u"Rows", {Variant(4)}), u"Insert");        // inside it
        EXPECT_EQ(ReadCell(data, 5, 1).AsInteger(), 3);                 // read back before saving
        // Every column of Data moves right, absolute references included: B1, whose formula the
        // row insertions had made $A$5*A5, becomes C1 with $B$5*B5.
        OleCall(OleGet(data, u"Columns", {Wide("A")}), u"Insert");      // before the absolute reference
        // Other's B2 and B3 move to C2 and C3, and Data's references to them follow whether the
        // sheet name is quoted or not.
        OleCall(OleGet(other, u"Columns", {Variant(2)}), u"Insert");    // the other sheet's column
        // Passing true saves on close; the Python below reads only the saved file.
        CloseWorkbook(book, true);
    }
    // The expected lines trace all four insertions. Block ends as $B$3:$B$6 and the merged C3:D4
    // as D5:E6. The hyperlink moves from E5 to F7, and the conditional range A2:A5 becomes B3:B7
    // with $A$1 turned into $B$1. The validation F2:F3 becomes G3:G5 and its list $B$1:$B$5. Row
    // 3's height now belongs to row 5 and column B's width to C, and the sheet's dimension widens
    // to B1:H8.
    EXPECT_EQ(Python(R"PY(
wb = openpyxl.load_workbook(path("book.xlsx"))
ws, other = wb["Data"], wb["Other"]
print([ws.cell(r, 2).value for r in range(1, 9)])
print(ws["B8"].value, ws["C1"].value, ws["D1"].value, ws["H1"].value)
print(other["A1"].value, other["A2"].value, other["C2"].value, other["C3"].value, other["B2"].value)
print(wb.defined_names["Block"].attr_text, ws.merged_cells.ranges)
print(ws["F7"].hyperlink.target if ws["F7"].hyperlink else None)
for cf in ws.conditional_formatting:
    print("cf", cf.sqref, [rule.formula for rule in cf.rules])
for v in ws.data_validations.dataValidation:
    print("dv", v.sqref, v.formula1)
print("heights", ws.row_dimensions[5].height, ws.row_dimensions[3].height, "width", ws.column_dimensions["C"].width)
print(re.search(r'<dimension ref="([^"]+)"', parts("book.xlsx")["xl/worksheets/sheet1.xml"].decode()).group(1))
)PY"),
              "[1, None, 2, None, 3, 4, 5, '=SUM(B3:B6)']\n"
              "=SUM(B3:B6) =$B$5*B5 =Other!C2+'Other'!$C$3 =SUM(A2\n"
              "=SUM(Data!B3:B6)+Data!$B$7 =Data!C1 10 20 None\n"
              "Data!$B$3:$B$6 [<MergedCellRange D5:E6>]\n"
              "https://example.com/\n"
              "cf B3:B7 [['$B$1']]\n"
              "dv G3:G5 $B$1:$B$5\n"
              "heights 30.0 None width 20.0\n"
              "B1:H8\n");
    EXPECT_EQ(CheckPackage("book.xlsx"), "package ok\n");
    // The formula that cannot be read stayed as it was, and every insertion said so.
    const std::vector<std::string> log = xlsx::TakeServerLog();
    // Four insertions were made, and each left exactly one message about the formula that cannot
    // be read, which started in G1 and ends in H1.
    ASSERT_EQ(log.size(), 4u);
    for (const std::string& line : log)
        EXPECT_NE(line.find("cannot be read (a parenthesis is not closed (at character 7)) and was left as it was: SUM(A2"),
                  std::string::npos)
            << line;
}

TEST_F(ServerStructure, SharedFormulasKeepTheirPatternOrAreWrittenOut) {
    // B1 leads a shared group declared over B1:B4 that only B1 and B2 use, and C3 leads a second
    // group over C3:C4; the cached values follow A*2 and $A$1+A.
    Python(R"PY(
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "S"
for r in range(1, 5):
    ws.cell(r, 1, r)
    ws.cell(r, 2, 0)
    ws.cell(r, 3, 0)
wb.save(path("shared.xlsx"))
patch("shared.xlsx", {"xl/worksheets/sheet1.xml": lambda x:
    set_cell(set_cell(set_cell(set_cell(x,
    "B1", '<c r="B1"><f t="shared" ref="B1:B4" si="0">A1*2</f><v>2</v></c>'),
    "B2", '<c r="B2"><f t="shared" si="0"/><v>4</v></c>'),
    "C3", '<c r="C3"><f t="shared" ref="C3:C4" si="1">$A$1+A3</f><v>4</v></c>'),
    "C4", '<c r="C4"><f t="shared" si="1"/><v>5</v></c>')})
)PY");
    {
        const Variant book = Open("shared.xlsx");
        // Row 3 tears the first group apart; the second moves as a whole and stays shared.
        OleCall(OleGet(WorksheetOf(book, 1), u"Rows", {Variant(3)}), u"Insert");
        CloseWorkbook(book, true);
    }
    // Row 3 falls inside B1:B4, so that group is written out cell by cell as A1*2 and A2*2. C3:C4
    // lies wholly at or below the insertion and stays one group, now C4:C5, its relative A3 turned
    // into A4 while $A$1 stays.
    EXPECT_EQ(Python(R"PY(
ws = openpyxl.load_workbook(path("shared.xlsx"))["S"]
print(ws["B1"].value, ws["B2"].value, ws["C4"].value, ws["C5"].value)
xml = parts("shared.xlsx")["xl/worksheets/sheet1.xml"].decode()
print(re.findall(r'<c r="C[45]"[^>]*><f[^>]*>[^<]*', xml))
)PY"),
              "=A1*2 =A2*2 =$A$1+A4 =$A$1+A5\n"
              "['<c r=\"C4\"><f t=\"shared\" ref=\"C4:C5\" si=\"1\">$A$1+A4', '<c r=\"C5\"><f t=\"shared\" si=\"1\"/>']\n");
    EXPECT_EQ(CheckPackage("shared.xlsx"), "package ok\n");
}

TEST_F(ServerStructure, InsertionsThatWouldLoseDataAreRefused) {
    // edge.xlsx has text in the sheet's last row, 1048576; table.xlsx has a table named Sales over
    // A1:B2.
    Python(R"PY(
wb = openpyxl.Workbook()
ws = wb.active
ws["A1048576"] = "last"
ws["B1"] = 1
wb.save(path("edge.xlsx"))
from openpyxl.worksheet.table import Table
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["Name", "Amount"])
ws.append(["a", 1])
ws.add_table(Table(displayName="Sales", ref="A1:B2"))
wb.save(path("table.xlsx"))
)PY");
    // The bytes are kept so the check after closing can show that refused edits leave the file
    // exactly as Python wrote it, even though the close saves.
    const std::string before = ReadBytes(Path("edge.xlsx"));
    const Variant book = Open("edge.xlsx");
    const Variant ws = WorksheetOf(book, 1);
    // Inserting any whole row would push A1048576 off the sheet, so the server refuses instead of
    // dropping that text.
    EXPECT_EQ(AutomationError([&] { OleCall(OleGet(ws, u"Rows", {Variant(1)}), u"Insert"); }),
              "To prevent possible loss of data, cells that are not empty cannot be shifted off the sheet \"Sheet\" of \"" +
                  Path("edge.xlsx") + "\"");
    // A block that is neither whole rows nor whole columns is refused, and the message names the
    // block, the sheet and the file.
    EXPECT_EQ(AutomationError([&] { OleCall(OleGet(ws, u"Range", {Wide("A1:B2")}), u"Insert"); }),
              "Insert: only whole rows or whole columns can be inserted (A1:B2 of the sheet \"Sheet\" of \"" +
                  Path("edge.xlsx") + "\")");
    CloseWorkbook(book, true);
    // Both refusals left the workbook unchanged, so after a saving close the file is still byte
    // for byte what Python wrote.
    EXPECT_EQ(ReadBytes(Path("edge.xlsx")), before);
    // A table keeps its area in a part of its own, which insertions do not move.
    const std::string table = ReadBytes(Path("table.xlsx"));
    const Variant withTable = Open("table.xlsx");
    // Row 2 lies inside the table's A1:B2, and the whole insertion is refused because the table's
    // area would not follow.
    EXPECT_EQ(AutomationError([&] { OleCall(OleGet(WorksheetOf(withTable, 1), u"Rows", {Variant(2)}), u"Insert"); }),
              "Rows cannot be inserted into the sheet \"Sheet\" of \"" + Path("table.xlsx") +
                  "\": it holds tables or pivot tables, which this server cannot move");
    CloseWorkbook(withTable, true);
    EXPECT_EQ(ReadBytes(Path("table.xlsx")), table);
}

TEST_F(ServerStructure, SheetsAddedBetweenOthersAndDeleted) {
    // Data, Summary and Sheet7 are created and Summary is made active. Three names are added:
    // DataBlock for the whole workbook, Mine local to Data (localSheetId 0) and Kept local to
    // Sheet7 (localSheetId 2).
    Python(R"PY(
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
data = wb.active
data.title = "Data"
data["A1"] = 5
summary = wb.create_sheet("Summary")
summary["A1"] = "=Data!A1*2"
summary["A2"] = "=SUM(Data!A1:B2)+Summary!A1"
wb.create_sheet("Sheet7")
wb.active = 1
wb.defined_names.append(DefinedName("DataBlock", attr_text="Data!$A$1:$B$2"))
wb.defined_names.append(DefinedName("Mine", attr_text="Data!$A$1", localSheetId=0))
wb.defined_names.append(DefinedName("Kept", attr_text="Sheet7!$A$1", localSheetId=2))
wb.save(path("sheets.xlsx"))
)PY");
    {
        const Variant book = Open("sheets.xlsx");
        const Variant sheets = OleGet(book, u"Sheets");
        const Variant added = OleCall(sheets, u"Add");  // before the active sheet, and made active
        // The expected name Sheet8 follows the existing Sheet7 rather than the sheet count of
        // three, and index 2 puts it just before Summary.
        EXPECT_EQ(Utf8(OleGet(added, u"Name")), "Sheet8");
        EXPECT_EQ(OleGet(added, u"Index").AsInteger(), 2);
        EXPECT_EQ(Utf8(OleGet(OleGet(book, u"ActiveSheet"), u"Name")), "Sheet8");
        // After places the new sheet right behind Sheet7, last in the book, and the numbering goes
        // on to Sheet9.
        const Variant after = OleCall(sheets, u"Add", {}, {{u"After", Sheet(book, "Sheet7")}});
        EXPECT_EQ(Utf8(OleGet(after, u"Name")), "Sheet9");
        WriteCell(after, 1, 1, Wide("new"));
        // Selecting Summary makes it the active sheet again, which the saved file shows as
        // wb.active.
        OleCall(Sheet(book, "Summary"), u"Select");
        // With alerts on, a sheet that holds data is not deleted: nobody can confirm it.
        EXPECT_FALSE(OleCall(Sheet(book, "Data"), u"Delete").AsBoolean());
        EXPECT_EQ(OleGet(sheets, u"Count").AsInteger(), 5);
        // With alerts off the same Delete goes through and returns true, bringing the count from 5
        // to 4.
        OlePut(app_, u"DisplayAlerts", Variant(false));
        EXPECT_TRUE(OleCall(Sheet(book, "Data"), u"Delete").AsBoolean());
        EXPECT_EQ(OleGet(sheets, u"Count").AsInteger(), 4);
        CloseWorkbook(book, true);
    }
    // Deleting Data turns every reference to it into #REF!, in Summary's formulas and in the
    // workbook-wide DataBlock alike, and Mine, which was local to Data, is gone. Kept still reads
    // localSheetId 2: Sheet7 gained Sheet8 in front of it and lost Data, so it is third of Sheet8,
    // Summary, Sheet7, Sheet9 as before.
    EXPECT_EQ(Python(R"PY(
wb = openpyxl.load_workbook(path("sheets.xlsx"))
print(wb.sheetnames, wb.active.title, wb["Sheet9"]["A1"].value)
print(wb["Summary"]["A1"].value, wb["Summary"]["A2"].value)
names = ET.fromstring(parts("sheets.xlsx")["xl/workbook.xml"])
print(sorted((d.get("name"), d.get("localSheetId"), d.text) for d in names.iter() if local(d.tag) == "definedName"))
)PY"),
              "['Sheet8', 'Summary', 'Sheet7', 'Sheet9'] Summary new\n"
              "=#REF!A1*2 =SUM(#REF!A1:B2)+Summary!A1\n"
              "[('DataBlock', None, '#REF!$A$1:$B$2'), ('Kept', '2', 'Sheet7!$A$1')]\n");
    EXPECT_EQ(CheckPackage("sheets.xlsx"), "package ok\n");
}

TEST_F(ServerStructure, TheLastVisibleSheetIsNeverDeleted) {
    Python(R"PY(
wb = openpyxl.Workbook()
wb.active.title = "Only"
hidden = wb.create_sheet("Hidden")
hidden.sheet_state = "hidden"
wb.save(path("one.xlsx"))
)PY");
    const Variant book = Open("one.xlsx");
    // Alerts are off, so the refusal that follows comes from the rule about visible sheets and not
    // from the lack of a confirmation.
    OlePut(app_, u"DisplayAlerts", Variant(false));
    EXPECT_EQ(AutomationError([&] { OleCall(Sheet(book, "Only"), u"Delete"); }),
              "A workbook must contain at least one visible worksheet. To hide, delete, or move the selected sheet(s), "
              "you must first insert a new sheet or unhide a sheet that is already hidden.");
    // A hidden sheet can be deleted as long as a visible one remains.
    EXPECT_TRUE(OleCall(Sheet(book, "Hidden"), u"Delete").AsBoolean());
    CloseWorkbook(book, true);
    EXPECT_EQ(Python("print(openpyxl.load_workbook(path('one.xlsx')).sheetnames)\n"), "['Only']\n");
    EXPECT_EQ(CheckPackage("one.xlsx"), "package ok\n");
}

TEST_F(ServerStructure, LockingOneOfTwoCellsThatShareAFormatLeavesTheOther) {
    // All three cells share one bold format, so unlocking one of them must create a new format
    // instead of changing the shared one.
    Python(R"PY(
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
for ref in ("A1", "B1", "C1"):
    ws[ref] = 1
    ws[ref].font = Font(bold=True)
wb.save(path("locks.xlsx"))
)PY");
    {
        const Variant book = Open("locks.xlsx");
        const Variant ws = WorksheetOf(book, 1);
        OlePut(CellOf(ws, 1, 1), u"Locked", Variant(false));
        EXPECT_FALSE(OleGet(CellOf(ws, 1, 1), u"Locked").AsBoolean());
        EXPECT_TRUE(OleGet(CellOf(ws, 1, 2), u"Locked").AsBoolean());
        // A1 is now unlocked and B1 locked, so Locked of the pair reads as null.
        EXPECT_TRUE(OleGet(OleGet(ws, u"Range", {Wide("A1:B1")}), u"Locked").IsNull());  // mixed
        OlePut(CellOf(ws, 1, 3), u"Locked", Variant(false));  // reuses A1's new format
        OlePut(CellOf(ws, 2, 1), u"Locked", Variant(false));  // an empty cell gets a format
        CloseWorkbook(book, true);
    }
    // A1 and C1 end with the same style index and B1 keeps the old one. Four cell formats fit
    // openpyxl's default, the bold locked one, the bold unlocked one and A2's plain unlocked one.
    EXPECT_EQ(Python(R"PY(
wb = openpyxl.load_workbook(path("locks.xlsx"))
ws = wb.active
print([(ref, ws[ref].protection.locked, ws[ref].font.b) for ref in ("A1", "B1", "C1", "A2")])
xml = parts("locks.xlsx")["xl/worksheets/sheet1.xml"].decode()
styles = dict(re.findall(r'<c r="([A-C][12])" s="(\d+)"', xml))
print(styles["A1"] == styles["C1"], styles["A1"] != styles["B1"], len(wb._cell_styles))
)PY"),
              "[('A1', False, True), ('B1', True, True), ('C1', False, True), ('A2', False, False)]\n"
              "True True 4\n");
    EXPECT_EQ(CheckPackage("locks.xlsx"), "package ok\n");
}

TEST_F(ServerStructure, AProtectedSheetRefusesWritesToLockedCells) {
    Python(R"PY(
from openpyxl.styles import Protection
wb = openpyxl.Workbook()
ws = wb.active
ws["A1"] = "open"
ws["A1"].protection = Protection(locked=False)
ws["B1"] = "locked"
wb.save(path("protect.xlsx"))
)PY");
    {
        const Variant book = Open("protect.xlsx");
        const Variant ws = WorksheetOf(book, 1);
        EXPECT_FALSE(OleGet(ws, u"ProtectContents").AsBoolean());
        // Protect without arguments turns on ProtectContents, and from then on the Locked flag of
        // each cell decides whether it can be written.
        OleCall(ws, u"Protect");
        EXPECT_TRUE(OleGet(ws, u"ProtectContents").AsBoolean());
        // A1 is unlocked, so the write goes through on the protected sheet.
        WriteCell(ws, 1, 1, Wide("still open"));
        EXPECT_EQ(AutomationError([&] { WriteCell(ws, 1, 2, Wide("changed")); }), xlsx::kProtectedCellMessage);
        // Changing Locked on a protected sheet is refused as well, so protection cannot be slipped
        // past by unlocking a cell first.
        EXPECT_EQ(AutomationError([&] { OlePut(CellOf(ws, 1, 2), u"Locked", Variant(false)); }),
                  "Unable to set the Locked property of the Range class");
        CloseWorkbook(book, true);
    }
    EXPECT_EQ(Python(R"PY(
ws = openpyxl.load_workbook(path("protect.xlsx")).active
print(ws.protection.sheet, ws["A1"].value, ws["B1"].value)
)PY"),
              "True still open locked\n");
    EXPECT_EQ(CheckPackage("protect.xlsx"), "package ok\n");
    {
        // Protection survives the saving close and the reopen, and B1 accepts a write only after
        // Unprotect.
        const Variant book = Open("protect.xlsx");
        const Variant ws = WorksheetOf(book, 1);
        EXPECT_TRUE(OleGet(ws, u"ProtectContents").AsBoolean());
        OleCall(ws, u"Unprotect");
        WriteCell(ws, 1, 2, Wide("changed"));
        CloseWorkbook(book, true);
    }
    EXPECT_EQ(Python(R"PY(
ws = openpyxl.load_workbook(path("protect.xlsx")).active
print(ws.protection.sheet, ws["B1"].value)
)PY"),
              "False changed\n");
    EXPECT_EQ(CheckPackage("protect.xlsx"), "package ok\n");
}

TEST_F(ServerStructure, AutoFitSizesColumnsToTheirDisplayedTexts) {
    // The sheet holds short and long texts, a number with a width of 40 set by hand, a percentage,
    // a 400-character text, a date and an empty column F.
    Python(R"PY(
wb = openpyxl.Workbook()
ws = wb.active
ws["A1"] = "x"
ws["A2"] = "A much longer text than the others"
ws["A3"] = 12
ws["B1"] = 1234567
ws["C1"] = 0.5
ws["C1"].number_format = "0.00%"
ws["D1"] = "y" * 400
ws["E1"] = "ab"
ws["E2"] = datetime.date(2024, 3, 15)
ws.column_dimensions["B"].width = 40
wb.save(path("fit.xlsx"))
)PY");
    {
        const Variant book = Open("fit.xlsx");
        const Variant ws = WorksheetOf(book, 1);
        // Columns 1 to 6 are fitted, F included; F has no cells, so fitting it must add no column
        // entry.
        for (int column = 1; column <= 6; ++column) OleCall(OleGet(ws, u"Columns", {Variant(column)}), u"AutoFit");
        CloseWorkbook(book, true);
    }
    // B's hand-set width of 40 is replaced by the fitted width: 7 digits at 7 pixels plus 5 is 54
    // pixels, and 54/7 = 7.714 cut down to 256ths gives 1974/256 = 7.7109375. D stops at 255, and
    // A is marked both best fit and custom width.
    EXPECT_EQ(Python(R"PY(
ws = openpyxl.load_workbook(path("fit.xlsx")).active
empty_fitted = "F" in ws.column_dimensions
widths = {c: ws.column_dimensions[c].width for c in "ABCDE"}
print(widths["A"] > 25, widths["B"], widths["C"], widths["D"], widths["E"] > 8, empty_fitted)
print(ws.column_dimensions["A"].bestFit, ws.column_dimensions["A"].customWidth)
)PY"),
              // 1234567: seven digits of 7 pixels plus 5 of margin; "50.00%" a little less.
              "True 7.7109375 6.5703125 255.0 True False\n"
              "True True\n");
    EXPECT_EQ(CheckPackage("fit.xlsx"), "package ok\n");
}

}  // namespace
}  // namespace rtl::testing_support
