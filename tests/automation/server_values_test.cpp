// Values as the built-in server delivers them, from workbooks that openpyxl wrote (with a few
// cells rewritten by hand where openpyxl writes no such markup: cached formula results, rich
// inline strings, ISO dates, shared formulas), and the objects around the cells.
#include <gtest/gtest.h>

#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "tests/automation/workbook_fixtures.h"

namespace rtl::testing_support {
namespace {

// Checks what the built-in server delivers as cell values, and the objects around the cells, using
// one workbook built in SetUp. SetUp has openpyxl write values, formulas, a second worksheet and a
// chart sheet. It then patches the package: a shared-strings part is added with its relationship
// and content type, and cells are rewritten into hand-made markup. Each test starts from app_,
// book_ and sheet_, the first worksheet, and TearDown clears all three before the base fixture
// tears down. DateOf gives the platform date values the expectations compare against.
class ServerValues : public WorkbookFixture {
protected:
    void SetUp() override {
        WorkbookFixture::SetUp();
        // Of the four shared-string cells, A22 points at index 7 while the table holds only 0 to
        // 2, so reading it must fail. A18 is never written, so it reads as empty.
        Python(R"PY(
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
ws["A1"] = 42
ws["A2"] = -1.5
ws["A3"] = "text"
ws["A4"] = True
ws["A5"] = False
ws["A6"] = datetime.datetime(2024, 3, 15, 10, 30)
ws["A7"] = datetime.date(2020, 2, 29)
ws["A8"] = datetime.time(6, 0)
ws["A9"] = "=A1*2"
ws["A10"] = 0
ws["A11"] = 1234.5
ws["A11"].number_format = "#,##0.00"
ws["A12"] = "Ünïcödé €"
ws["A13"] = "#N/A"
ws["A14"] = 0
ws["A15"] = 0
ws["A16"] = 0
ws["A17"] = 3
ws["A17"].number_format = "[h]:mm"
for row in (19, 20, 21, 22):
    ws.cell(row, 1, 0)
ws["B2"] = 7
ws["C1"] = "=B1+1"
ws["C2"] = "=B2+1"
ws["C3"] = "=B3+1"
ws.sheet_properties.tabColor = "1072BA"
second = wb.create_sheet("Second")
second["C3"] = "x"
wb.create_chartsheet("Chart")
wb.defined_names.append(openpyxl.workbook.defined_name.DefinedName("Pair", attr_text="Data!$A$1:$A$2"))
wb.save(path("values.xlsx"))
sst = ('<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3">'
       '<si><t>shared</t></si><si><r><t>rich </t></r><r><rPr><i/></rPr><t xml:space="preserve">shared </t></r>'
       '<rPh sb="0" eb="1"><t>no</t></rPh></si><si><t>a_x000A_b</t></si></sst>')
patch("values.xlsx", {
    "xl/_rels/workbook.xml.rels": lambda x: x.replace("</Relationships>",
        '<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>'),
    "[Content_Types].xml": lambda x: x.replace("</Types>",
        '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>'),
    "xl/worksheets/sheet1.xml": lambda x:
    set_cell(set_cell(set_cell(set_cell(
    set_cell(set_cell(set_cell(set_cell(set_cell(set_cell(set_cell(set_cell(x,
    "A9", '<c r="A9"><f>A1*2</f><v>84</v></c>'),
    "A10", '<c r="A10" t="str"><f>A3&amp;"!"</f><v>text!</v></c>'),
    "A14", '<c r="A14" t="inlineStr"><is><r><t xml:space="preserve">rich </t></r><r><rPr><b/></rPr><t>text</t></r><rPh sb="0" eb="1"><t>ignored</t></rPh></is></c>'),
    "A15", '<c r="A15" t="d"><v>2021-05-06T07:08:09</v></c>'),
    "A16", '<c r="A16" t="inlineStr"><is><t>line_x000D_break</t></is></c>'),
    "C1", '<c r="C1"><f t="shared" ref="C1:C3" si="0">B1+1</f><v>1</v></c>'),
    "C2", '<c r="C2"><f t="shared" si="0"/><v>8</v></c>'),
    "C3", '<c r="C3"><f t="shared" si="0"/><v>1</v></c>'),
    "A19", '<c r="A19" t="s"><v>0</v></c>'),
    "A20", '<c r="A20" t="s"><v>1</v></c>'),
    "A21", '<c r="A21" t="s"><v>2</v></c>'),
    "A22", '<c r="A22" t="s"><v>7</v></c>')},
    {"xl/sharedStrings.xml": sst})
)PY");
        app_ = CreateOleObject(u"Excel.Application");
        // The workbook is opened here once for each test; tests that close it or quit the
        // application leave objects behind that TearDown still clears.
        book_ = OpenWorkbook(app_, Path("values.xlsx"));
        sheet_ = WorksheetOf(book_, 1);
    }
    void TearDown() override {
        // The three variants are released before the base TearDown runs, so no reference to the
        // server's objects outlives this fixture's part of the teardown.
        app_.Clear();
        book_.Clear();
        sheet_.Clear();
        WorkbookFixture::TearDown();
    }

    static double DateOf(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
        // Whole days from EncodeDate plus the fraction of a day from EncodeTime, with milliseconds
        // fixed at zero; leaving out h, n and s gives midnight.
        return EncodeDate(y, m, d) + EncodeTime(h, n, s, 0);
    }

    Variant app_, book_, sheet_;
};

TEST_F(ServerValues, EveryKindOfValue) {
    // Each case pairs a row of column A with the variant type and the text expected from it.
    struct Case {
        int row;
        TVarType type;
        std::string text;
    };
    // Numbers come back as doubles even when whole (42) or formatted (1234.5), and formulas give
    // their cached results (84, text!). Rich runs are joined with their phonetic runs dropped, the
    // space of the preserved run survives in "rich shared ", and _x000D_ and _x000A_ turn into
    // their control characters.
    const Case cases[] = {
        {1, varDouble, "42"},        {2, varDouble, "-1.5"},      {3, varOleStr, "text"},
        {4, varBoolean, "True"},     {5, varBoolean, "False"},    {9, varDouble, "84"},
        {10, varOleStr, "text!"},    {11, varDouble, "1234.5"},   {12, varOleStr, "Ünïcödé €"},
        {14, varOleStr, "rich text"}, {16, varOleStr, "line\rbreak"}, {18, varEmpty, ""},
        {19, varOleStr, "shared"},   {20, varOleStr, "rich shared "}, {21, varOleStr, "a\nb"},
    };
    for (const Case& c : cases) {
        const Variant v = ReadCell(sheet_, c.row, 1);
        EXPECT_EQ(v.VType, c.type) << "A" << c.row;
        EXPECT_EQ(Utf8(v), c.text) << "A" << c.row;
    }
    const Variant error = ReadCell(sheet_, 13, 1);
    ASSERT_EQ(error.VType, varError);
    EXPECT_EQ(static_cast<std::uint32_t>(error.VError), 0x800A07FAu);  // #N/A
    // B1 has no cell at all, so it reads as empty and not as an error.
    EXPECT_EQ(ReadCell(sheet_, 1, 2).VType, varEmpty);
    EXPECT_EQ(ReadCell(sheet_, 2, 2).AsInteger(), 7);
    EXPECT_EQ(ReadCell(sheet_, 2, 3).AsInteger(), 8);  // a cell of a shared formula: its cached result
    // Index 7 lies past the three shared strings, and the message names the cell, the sheet and
    // the file.
    EXPECT_EQ(AutomationError([&] { ReadCell(sheet_, 22, 1); }),
              "Cell A22 of sheet \"Data\" of \"" + Path("values.xlsx") + "\" holds shared string \"7\", which does not exist");
}

TEST_F(ServerValues, NumbersWithDateOrTimeFormatsAreDates) {
    struct Case {
        int row;
        double date;
    };
    const Case cases[] = {
        {6, DateOf(2024, 3, 15, 10, 30)},
        {7, DateOf(2020, 2, 29)},
        {8, EncodeTime(6, 0, 0, 0)},
        {15, DateOf(2021, 5, 6, 7, 8, 9)},
        // [h]:mm, 72 hours: serial numbers below 60 count the 1900-02-29 that never was, so the
        // date is 1900-01-03, a day later than the platform's date 3.
        {17, DateOf(1900, 1, 3)},
    };
    for (const Case& c : cases) {
        const Variant v = ReadCell(sheet_, c.row, 1);
        EXPECT_EQ(v.VType, varDate) << "A" << c.row;
        // The comparison allows 1e-9 of a day because each expected value is a double summed from
        // separate day and time parts.
        EXPECT_NEAR(v.VDate, c.date, 1e-9) << "A" << c.row;
    }
}

TEST_F(ServerValues, RangesByNameAreaAndDefinedName) {
    const Variant ws = sheet_;
    // Range takes absolute, lower-case and sheet-qualified addresses and defined names, case
    // ignored, and two arguments give the rectangle spanning both.
    EXPECT_EQ(OleGet(OleGet(ws, u"Range", {Wide("$A$1")}), u"Value").AsInteger(), 42);
    EXPECT_EQ(OleGet(OleGet(ws, u"Range", {Wide("a2"), Wide("a2")}), u"Value").AsDouble(), -1.5);
    EXPECT_EQ(Utf8(OleGet(OleGet(ws, u"Range", {Wide("Data!B2")}), u"Address")), "$B$2");
    EXPECT_EQ(Utf8(OleGet(OleGet(ws, u"Range", {Wide("pair"), Wide("Pair")}), u"Address")), "$A$1:$A$2");
    EXPECT_EQ(Utf8(OleGet(OleGet(ws, u"Range", {Wide("A1"), Wide("C2")}), u"Address")), "$A$1:$C$2");
    // A range of several cells delivers a two-dimensional array counted from 1.
    const Variant values = OleGet(OleGet(ws, u"Range", {Wide("A1:B2")}), u"Value");
    ASSERT_TRUE(VarIsArray(values));
    EXPECT_EQ(VarArrayDimCount(values), 2);
    // Indexes run {row, column}, so b1 = {1, 2} is cell B1, which holds nothing.
    const std::int32_t a1[] = {1, 1}, b2[] = {2, 2}, b1[] = {1, 2};
    EXPECT_EQ(VarArrayGet(values, a1).AsInteger(), 42);
    EXPECT_EQ(VarArrayGet(values, b2).AsInteger(), 7);
    EXPECT_TRUE(VarIsEmpty(VarArrayGet(values, b1)));
    // Item is relative to the range; Cells(r, c) reaches Item through the default member.
    const Variant b2Range = OleGet(ws, u"Range", {Wide("B2")});
    // Item(2, 2) of B2 lies one row down and one column right of it: C3.
    EXPECT_EQ(Utf8(OleGet(OleGet(b2Range, u"Item", {Variant(2), Variant(2)}), u"Address")), "$C$3");
    // The column can also be given as a letter: Cells(2, "B") is B2, which holds 7.
    EXPECT_EQ(OleGet(OleGet(ws, u"Cells", {Variant(2), Wide("B")}), u"Value").AsInteger(), 7);
}

TEST_F(ServerValues, WorkbookSheetsAndWorksheets) {
    // Sheets counts the chart sheet and Worksheets does not, giving 3 against 2; WorksheetOf
    // counts worksheets only, so asking it for 3 fails.
    EXPECT_EQ(OleGet(OleGet(book_, u"Sheets"), u"Count").AsInteger(), 3);
    EXPECT_EQ(OleGet(OleGet(book_, u"Worksheets"), u"Count").AsInteger(), 2);
    EXPECT_EQ(Utf8(OleGet(OleGet(OleGet(book_, u"Sheets"), u"Item", {Variant(3)}), u"Name")), "Chart");
    EXPECT_EQ(Utf8(OleGet(OleGet(book_, u"Sheets", {Wide("second")}), u"Name")), "Second");
    EXPECT_EQ(Utf8(OleGet(OleGet(book_, u"ActiveSheet"), u"Name")), "Data");
    EXPECT_EQ(Utf8(OleGet(book_, u"Name")), "values.xlsx");
    EXPECT_TRUE(OleGet(book_, u"Saved").AsBoolean());
    const Variant second = WorksheetOf(book_, 2);
    EXPECT_EQ(Utf8(ReadCell(second, 3, 3)), "x");
    // Selecting another sheet counts as a change, which is why Saved turns false afterwards.
    OleCall(second, u"Select");
    EXPECT_EQ(Utf8(OleGet(OleGet(book_, u"ActiveSheet"), u"Name")), "Second");
    EXPECT_FALSE(OleGet(book_, u"Saved").AsBoolean());
    const Variant chart = OleGet(OleGet(book_, u"Sheets"), u"Item", {Variant(3)});
    EXPECT_NE(AutomationError([&] { OleGet(chart, u"Cells"); }).find("is not a worksheet"), std::string::npos);
    EXPECT_NE(AutomationError([&] { WorksheetOf(book_, 3); }).find("has no worksheet 3 (it has 2)"), std::string::npos);
    // After Close every object of the workbook refuses calls.
    CloseWorkbook(book_, false);
    EXPECT_NE(AutomationError([&] { ReadCell(sheet_, 1, 1); }).find("has been closed"), std::string::npos);
    EXPECT_EQ(OleGet(OleGet(app_, u"Workbooks"), u"Count").AsInteger(), 0);
}

TEST_F(ServerValues, ApplicationSettingsAndQuit) {
    // A new application starts with alerts on and invisible.
    EXPECT_TRUE(OleGet(app_, u"DisplayAlerts").AsBoolean());
    OlePut(app_, u"DisplayAlerts", Variant(false));
    EXPECT_FALSE(OleGet(app_, u"DisplayAlerts").AsBoolean());
    EXPECT_FALSE(OleGet(app_, u"Visible").AsBoolean());
    OlePut(app_, u"Visible", Variant(true));
    EXPECT_TRUE(OleGet(app_, u"Visible").AsBoolean());
    // book_ still holds values.xlsx, so opening the same path a second time is refused.
    EXPECT_NE(AutomationError([&] { OpenWorkbook(app_, Path("values.xlsx")); }).find("is already open"),
              std::string::npos);
    // After Quit the application refuses calls, and the workbook it held counts as closed.
    OleCall(app_, u"Quit");
    EXPECT_EQ(AutomationError([&] { OleGet(app_, u"Workbooks"); }), "The spreadsheet application has quit");
    EXPECT_NE(AutomationError([&] { ReadCell(sheet_, 1, 1); }).find("has been closed"), std::string::npos);
}

TEST_F(ServerValues, DatesOfTheNineteenFourSystem) {
    // openpyxl counts the serial from the 1904 epoch, and the server must read it back as the same
    // date in the platform's own date system.
    Python(R"PY(
wb = openpyxl.Workbook()
wb.epoch = openpyxl.utils.datetime.CALENDAR_MAC_1904
wb.active["A1"] = datetime.datetime(2001, 2, 3, 12, 0)
wb.save(path("mac.xlsx"))
)PY");
    const Variant book = OpenWorkbook(app_, Path("mac.xlsx"));
    const Variant v = ReadCell(WorksheetOf(book, 1), 1, 1);
    EXPECT_EQ(v.VType, varDate);
    EXPECT_NEAR(v.VDate, DateOf(2001, 2, 3, 12), 1e-9);
}

}  // namespace
}  // namespace rtl::testing_support
