// Writing through the built-in server and reading the saved workbook back with openpyxl:
// values of every kind, a value replacing a formula, a shared formula whose first cell is
// overwritten, new rows and cells, ranges, the full-recalculation mark and the dropped
// calculation chain; and the saved package byte for byte where nothing changed.
#include <gtest/gtest.h>

#include "platform/date_time.h"
#include "platform/format_settings.h"
#include "tests/automation/workbook_fixtures.h"

namespace rtl::testing_support {
namespace {

// Checks writes through the built-in server against what openpyxl reads from the saved file.
// MakeWorkbook has openpyxl write one sheet and then patches the package. A3 gets a cached result,
// C1:C3 become one shared formula led by C1, the calcPr element is removed, and a calculation
// chain part is added with its relationship and content type. Tests open that file, write cells
// and close with or without saving, then compare Python's printed output or the raw bytes. The
// last test builds its own macro workbook instead.
class ServerWrites : public WorkbookFixture {
protected:
    // A workbook with values, formulas (one shared), a date cell, a text-formatted cell, a
    // calculation chain and no recalculation mark.
    void MakeWorkbook() {
        // The cached results 52, 62 and 72 are B*10+42 for B of 1, 2 and 3, matching the shared
        // formula before any write.
        Python(R"PY(
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Sheet"
ws["A1"] = 42
ws["A2"] = "old"
ws["A3"] = "=A1*2"
ws["A4"] = 1
ws["B1"] = 1
ws["B2"] = 2
ws["B3"] = 3
ws["C1"] = 0
ws["C2"] = 0
ws["C3"] = 0
ws["D1"] = datetime.date(2000, 1, 1)
ws["E1"] = "keep"
ws["E1"].number_format = "@"
ws.row_dimensions[2].height = 30
wb.save(path("book.xlsx"))
chain = '<?xml version="1.0" encoding="UTF-8"?><calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="A3" i="1"/><c r="C1"/><c r="C2"/><c r="C3"/></calcChain>'
patch("book.xlsx", {
    "xl/worksheets/sheet1.xml": lambda x:
        set_cell(set_cell(set_cell(set_cell(x,
        "A3", '<c r="A3"><f>A1*2</f><v>84</v></c>'),
        "C1", '<c r="C1"><f t="shared" ref="C1:C3" si="0">B1*10+$A$1</f><v>52</v></c>'),
        "C2", '<c r="C2"><f t="shared" si="0"/><v>62</v></c>'),
        "C3", '<c r="C3"><f t="shared" si="0"/><v>72</v></c>'),
    "xl/workbook.xml": lambda x: re.sub(r'<calcPr[^>]*/>', '', x),
    "xl/_rels/workbook.xml.rels": lambda x: x.replace('</Relationships>',
        '<Relationship Id="rIdChain" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/></Relationships>'),
    "[Content_Types].xml": lambda x: x.replace('</Types>',
        '<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/></Types>'),
}, {"xl/calcChain.xml": chain})
)PY");
    }
};

TEST_F(ServerWrites, ValuesOfEveryKindReadBackByOpenpyxl) {
    MakeWorkbook();
    // The decimal separator is set to '.', so the text "123.5" written to A6 is read as the number
    // 123.5 whatever the platform locale.
    FormatSettings.DecimalSeparator = u'.';
    {
        const Variant app = CreateOleObject(u"Excel.Application");
        const Variant book = OpenWorkbook(app, Path("book.xlsx"));
        const Variant ws = WorksheetOf(book, 1);
        WriteCell(ws, 1, 1, Variant(3.25));
        WriteCell(ws, 2, 1, Wide("new <text> & \"more\""));
        WriteCell(ws, 3, 1, Variant(5));              // replaces the formula
        WriteCell(ws, 4, 1, Variant());               // empties the cell
        // C1 holds the text of the shared formula, so overwriting it makes C2 and C3 be written
        // out as formulas of their own, as the expected =B2*10+$A$1 and =B3*10+$A$1 show.
        WriteCell(ws, 1, 3, Variant(true));           // the first cell of the shared formula
        // A date written to a new cell gets the format mm-dd-yy, while D1, already a date, keeps
        // its yyyy-mm-dd.
        WriteCell(ws, 5, 1, Variant::FromDate(EncodeDate(1999, 12, 31)));
        WriteCell(ws, 1, 4, Variant::FromDate(EncodeDate(2001, 2, 3) + EncodeTime(4, 5, 6, 0)));
        WriteCell(ws, 6, 1, Wide("123.5"));           // numeric text becomes a number
        WriteCell(ws, 1, 5, Wide("007"));             // a text-formatted cell keeps text
        WriteCell(ws, 7, 1, Wide("=SUM(A1:A2)"));     // a formula
        WriteCell(ws, 20, 3, Wide("  spaced  "));     // a new row
        WriteCell(ws, 2, 26, Variant(-0.1));          // a new cell at the end of a row
        // A single value put on F1:G2 fills all four cells.
        OlePut(OleGet(ws, u"Range", {Wide("F1:G2")}), u"Value", Variant(7));
        EXPECT_FALSE(OleGet(book, u"Saved").AsBoolean());
        CloseWorkbook(book, true);
        OleCall(app, u"Quit");
    }
    const std::string out = Python(R"PY(
wb = openpyxl.load_workbook(path("book.xlsx"))
ws = wb["Sheet"]
for ref in ["A1", "A2", "A3", "A4", "C1", "C2", "C3", "A5", "D1", "A6", "E1", "A7", "C20", "Z2", "F1", "G2", "B3"]:
    c = ws[ref]
    print(ref, c.data_type, repr(c.value), c.number_format)
print("fullCalcOnLoad", wb.calculation.fullCalcOnLoad)
print("row 2 height", ws.row_dimensions[2].height)
print("chain", "xl/calcChain.xml" in parts("book.xlsx"))
)PY");
    // The emptied A4 reads as None and B3, untouched, keeps 3. The file now carries
    // fullCalcOnLoad, the calculation chain part is gone, and row 2 keeps its height of 30.
    EXPECT_EQ(out,
              "A1 n 3.25 General\n"
              "A2 s 'new <text> & \"more\"' General\n"
              "A3 n 5 General\n"
              "A4 n None General\n"
              "C1 b True General\n"
              "C2 f '=B2*10+$A$1' General\n"
              "C3 f '=B3*10+$A$1' General\n"
              "A5 d datetime.datetime(1999, 12, 31, 0, 0) mm-dd-yy\n"
              "D1 d datetime.datetime(2001, 2, 3, 4, 5, 6) yyyy-mm-dd\n"
              "A6 n 123.5 General\n"
              "E1 s '007' @\n"
              "A7 f '=SUM(A1:A2)' General\n"
              "C20 s '  spaced  ' General\n"
              "Z2 n -0.1 General\n"
              "F1 n 7 General\n"
              "G2 n 7 General\n"
              "B3 n 3 General\n"
              "fullCalcOnLoad True\n"
              "row 2 height 30.0\n"
              "chain False\n");
}

TEST_F(ServerWrites, ReadingBackBeforeSavingAndSavingTwice) {
    MakeWorkbook();
    const Variant app = CreateOleObject(u"Excel.Application");
    const Variant book = OpenWorkbook(app, Path("book.xlsx"));
    const Variant ws = WorksheetOf(book, 1);
    WriteCell(ws, 1, 1, Wide("first"));
    EXPECT_EQ(Utf8(ReadCell(ws, 1, 1)), "first");
    WriteCell(ws, 1, 3, Variant(1));
    EXPECT_EQ(ReadCell(ws, 2, 3).AsInteger(), 62);  // the rest of the shared formula keeps its result
    // Save writes the file and sets Saved. The later writes change the same open workbook, and the
    // saving close writes them too.
    OleCall(book, u"Save");
    EXPECT_TRUE(OleGet(book, u"Saved").AsBoolean());
    WriteCell(ws, 1, 1, Wide("second"));
    WriteCell(ws, 9, 9, Variant(9));
    EXPECT_EQ(Utf8(ReadCell(ws, 1, 1)), "second");
    CloseWorkbook(book, true);
    // C1 holds the 1 written to it, C2 is written out as its own formula because its leading cell
    // was overwritten, and the write to I9 widens the dimension to A1:I9.
    EXPECT_EQ(Python(R"PY(
ws = openpyxl.load_workbook(path("book.xlsx"))["Sheet"]
print(ws["A1"].value, ws["C1"].value, ws["C2"].value, ws["I9"].value, ws.dimensions)
)PY"),
              "second 1 =B2*10+$A$1 9 A1:I9\n");
}

TEST_F(ServerWrites, CloseWithoutChangesOrWithoutSavingLeavesTheFileAlone) {
    MakeWorkbook();
    // Two sessions must leave the file as Python wrote it: a read followed by a saving close, and
    // a write followed by a close without saving.
    const std::string before = ReadBytes(Path("book.xlsx"));
    const Variant app = CreateOleObject(u"Excel.Application");
    Variant book = OpenWorkbook(app, Path("book.xlsx"));
    ReadCell(WorksheetOf(book, 1), 1, 1);
    CloseWorkbook(book, true);
    EXPECT_EQ(ReadBytes(Path("book.xlsx")), before);
    book = OpenWorkbook(app, Path("book.xlsx"));
    WriteCell(WorksheetOf(book, 1), 1, 1, Variant(1));
    CloseWorkbook(book, false);
    EXPECT_EQ(ReadBytes(Path("book.xlsx")), before);
}

// A styled macro workbook with a chart, a comment, a defined name, merged cells and parts and
// attributes the server does not know: after one cell is written, every other part is the
// same byte for byte, and the sheet differs only in that cell.
TEST_F(ServerWrites, UntouchedPartsStayByteForByte) {
    // B5 is rewritten with the attributes t="n", ph and vm, and the package gains a binary part
    // and a custom XML part that the server is expected to carry through unchanged.
    Python(R"PY(
from openpyxl.chart import BarChart, Reference
from openpyxl.comments import Comment
from openpyxl.styles import Font, PatternFill
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Report"
for r in range(1, 11):
    ws.cell(r, 1, "Item %d" % r)
    ws.cell(r, 2, r * 3)
ws["A1"].font = Font(bold=True, color="FF0000")
ws["B2"].fill = PatternFill("solid", fgColor="FFFF00")
ws["C1"].comment = Comment("A note", "Tester")
ws.merge_cells("D1:E2")
chart = BarChart()
chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=10))
ws.add_chart(chart, "G2")
wb.defined_names.append(DefinedName("Totals", attr_text="Report!$B$1:$B$10"))
wb.save(path("styled.xlsm"))
patch("styled.xlsm", {
    "[Content_Types].xml": lambda x: x.replace(
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
        "application/vnd.ms-excel.sheet.macroEnabled.main+xml").replace("</Types>",
        '<Override PartName="/xl/vbaProject.bin" ContentType="application/vnd.ms-office.vbaProject"/></Types>'),
    "xl/_rels/workbook.xml.rels": lambda x: x.replace("</Relationships>",
        '<Relationship Id="rIdVba" Type="http://schemas.microsoft.com/office/2006/relationships/vbaProject" Target="vbaProject.bin"/></Relationships>'),
    "xl/worksheets/sheet1.xml": lambda x: set_cell(x, "B5", '<c r="B5" t="n" ph="1" vm="1"><v>15</v></c>'),
}, {"xl/vbaProject.bin": bytes(range(256)) * 64, "customXml/item1.xml": "<data unknown='1'>kept</data>"})
)PY");
    const std::string original = Path("styled.xlsm");
    const std::string copy = Path("original.xlsm");
    // A copy made before any edit is what every part of the saved file is compared with.
    WriteBytes(copy, ReadBytes(original));
    {
        const Variant app = CreateOleObject(u"Excel.Application");
        const Variant book = OpenWorkbook(app, original);
        WriteCell(WorksheetOf(book, 1), 5, 2, Variant(99));
        CloseWorkbook(book, true);
    }
    // The expected sheet is the old XML with only B5's element replaced: t="n" and vm drop while
    // ph stays. Parts whose bytes are unchanged must also keep their CRC and compressed size, so
    // nothing is recompressed. On a mismatch, the text around the first differing character is
    // printed for both versions.
    const std::string out = Python(R"PY(
before, after = parts("original.xlsm"), parts("styled.xlsm")
print("same names in the same order:", list(before) == list(after))
changed = [name for name in before if before[name] != after[name]]
print("changed:", changed)
with zipfile.ZipFile(path("original.xlsm")) as a, zipfile.ZipFile(path("styled.xlsm")) as b:
    stored = [n for n in before if n not in changed and
              (a.getinfo(n).CRC, a.getinfo(n).compress_size) != (b.getinfo(n).CRC, b.getinfo(n).compress_size)]
print("recompressed:", stored)
old = before["xl/worksheets/sheet1.xml"].decode()
expected = set_cell(old, "B5", '<c r="B5" ph="1"><v>99</v></c>')
actual = after["xl/worksheets/sheet1.xml"].decode()
print("sheet differs only in B5:", actual == expected)
if actual != expected:
    at = next(i for i in range(min(len(actual), len(expected))) if actual[i] != expected[i])
    print("expected:", expected[at - 60:at + 80])
    print("actual:  ", actual[at - 60:at + 80])
wb = openpyxl.load_workbook(path("styled.xlsm"))
ws = wb["Report"]
print(ws["B5"].value, ws["A1"].font.b, ws["C1"].comment.text, ws.merged_cells.ranges, wb.defined_names["Totals"].attr_text)
)PY");
    EXPECT_EQ(out,
              "same names in the same order: True\n"
              "changed: ['xl/worksheets/sheet1.xml']\n"
              "recompressed: []\n"
              "sheet differs only in B5: True\n"
              "99 True A note [<MergedCellRange D1:E2>] Report!$B$1:$B$10\n");
}

}  // namespace
}  // namespace rtl::testing_support
