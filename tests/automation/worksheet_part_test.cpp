// The worksheet part on its own: cells found by position (also without r attributes), written
// back with every untouched byte in place, new rows and cells in order, a prefixed namespace,
// an empty <sheetData/>, the selection mark, and parts whose rows or cells are out of order.
#include "automation/xlsx/worksheet.h"

#include <gtest/gtest.h>

#include <string>

#include "automation/xlsx/xml_scanner.h"

namespace rtl::xlsx {
namespace {

// Type is left at its default, which the tests below show being written as a plain <c> with no t
// attribute, a number.
CellContent Number(const char* text) {
    CellContent c;
    c.HasValue = true;
    c.Value = text;
    return c;
}

// Shared head whose dimension reads A1:B3 and whose only sheet view is marked selected; tests
// append sheetData and the closing tag.
const char* kHead = R"(<?xml version="1.0"?><worksheet xmlns="main"><dimension ref="A1:B3"/><sheetViews><sheetView tabSelected="1" workbookViewId="0"/></sheetViews>)";

TEST(WorksheetPart, UnchangedPartWritesBackAsItWas) {
    const std::string xml = std::string(kHead) +
                            "<sheetData>\n  <row r=\"1\" spans=\"1:2\"><c r=\"A1\" s=\"2\"><v>1</v></c> <c r=\"B1\" t=\"s\"><v>0</v></c></row>\n"
                            "  <row r=\"3\"/>\n</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells></worksheet>";
    Worksheet ws(xml);
    EXPECT_FALSE(ws.Changed());
    // Byte-for-byte equality: the newline and spaces between rows and cells, the spans attribute
    // and the empty row 3 all have to come back unchanged.
    EXPECT_EQ(ws.Write(), xml);
    EXPECT_TRUE(ws.IsSelected());
    const CellContent a1 = ws.Content(1, 1);
    EXPECT_TRUE(a1.Present);
    EXPECT_EQ(a1.Style, 2);
    EXPECT_EQ(a1.Value, "1");
    EXPECT_EQ(ws.Content(1, 2).Type, CellType::SharedString);
    // Row 2 does not appear in the part at all, so the cell reports itself absent rather than
    // empty.
    EXPECT_FALSE(ws.Content(2, 1).Present);
}

TEST(WorksheetPart, EditsReplaceOnlyTheirCells) {
    const std::string rows = "<row r=\"1\" spans=\"1:2\"><c r=\"A1\" s=\"2\"><v>1</v></c> <c r=\"B1\"><v>2</v></c></row>"
                             "<row r=\"3\" spans=\"1:1\"><c r=\"A3\"><v>3</v></c></row>";
    Worksheet ws(std::string(kHead) + "<sheetData>" + rows + "</sheetData></worksheet>");
    CellContent a1 = ws.Content(1, 1);
    a1.Value = "10";
    ws.SetContent(1, 1, a1);          // an edit: the row keeps its start tag
    ws.SetContent(3, 4, Number("4"));  // a new cell: the row loses its span
    ws.SetContent(2, 2, Number("5"));  // a new row between
    ws.SetContent(9, 1, CellContent());  // a new row left empty is not written
    // The dimension grows from A1:B3 to A1:D3 because D3 is the new rightmost cell; the empty row
    // 9 extends nothing; row 2 is placed between rows 1 and 3; and the space between A1 and B1
    // survives the edit.
    EXPECT_EQ(ws.Write(), std::string(R"(<?xml version="1.0"?><worksheet xmlns="main"><dimension ref="A1:D3"/><sheetViews><sheetView tabSelected="1" workbookViewId="0"/></sheetViews>)") +
                              "<sheetData><row r=\"1\" spans=\"1:2\"><c r=\"A1\" s=\"2\"><v>10</v></c> <c r=\"B1\"><v>2</v></c></row>"
                              "<row r=\"2\"><c r=\"B2\"><v>5</v></c></row>"
                              "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"D3\"><v>4</v></c></row></sheetData></worksheet>");
}

TEST(WorksheetPart, ImplicitNumbersBecomeExplicitWhenTheirRowChanges) {
    // Rows and cells without r are numbered by position: the first row is 1 with cells A1 and B1,
    // the second row is 2 and its cell names itself C2.
    Worksheet ws("<worksheet><sheetData><row><c><v>1</v></c><c t=\"inlineStr\"><is><t>x</t></is></c></row>"
                 "<row><c r=\"C2\"><v>2</v></c></row></sheetData></worksheet>");
    EXPECT_EQ(ws.Content(1, 2).Value, "x");
    EXPECT_EQ(ws.Content(2, 3).Value, "2");
    // Adding C1 changes row 1, so in the expected text its row and existing cells gain explicit r
    // attributes; the second row is written with r="2" as well.
    ws.SetContent(1, 3, Number("3"));
    EXPECT_EQ(ws.Write(), "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>x</t></is></c>"
                          "<c r=\"C1\"><v>3</v></c></row><row r=\"2\"><c r=\"C2\"><v>2</v></c></row></sheetData></worksheet>");
}

TEST(WorksheetPart, PrefixedNamespaceAndEmptySheetData) {
    // New elements take the root's x: prefix, and the self-closing <x:sheetData /> is opened up to
    // hold the new row.
    Worksheet ws(R"(<x:worksheet xmlns:x="main"><x:sheetData /><x:pageMargins left="1"/></x:worksheet>)");
    ws.SetContent(2, 3, Number("5"));
    CellContent text;
    text.HasValue = true;
    text.Type = CellType::InlineString;
    text.Value = " a<b ";
    ws.SetContent(2, 1, text);
    // A2 is written before C2 although it was set later; the inline text's leading and trailing
    // spaces get xml:space="preserve", and its < is escaped.
    EXPECT_EQ(ws.Write(), "<x:worksheet xmlns:x=\"main\"><x:sheetData><x:row r=\"2\"><x:c r=\"A2\" t=\"inlineStr\"><x:is>"
                          "<x:t xml:space=\"preserve\"> a&lt;b </x:t></x:is></x:c><x:c r=\"C2\"><x:v>5</x:v></x:c></x:row>"
                          "</x:sheetData><x:pageMargins left=\"1\"/></x:worksheet>");
}

TEST(WorksheetPart, SelectionMark) {
    Worksheet selected(std::string(kHead) + "<sheetData/></worksheet>");
    selected.SetSelected(false);
    // Clearing the mark rewrites the existing attribute to "0" instead of removing it.
    EXPECT_NE(selected.Write().find("<sheetView tabSelected=\"0\" workbookViewId=\"0\"/>"), std::string::npos);
    Worksheet plain("<worksheet><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews><sheetData/></worksheet>");
    plain.SetSelected(true);
    EXPECT_EQ(plain.Write(), "<worksheet><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews><sheetData/></worksheet>");
    plain.SetSelected(false);
    // Adding tabSelected and then clearing it leaves the part reporting no change, so Write would
    // return the original text.
    EXPECT_FALSE(plain.Changed());
}

TEST(WorksheetPart, PartsOutOfOrderAreRefused) {
    struct Case {
        const char* xml;
        const char* error;
    };
    const Case cases[] = {
        {"<worksheet><sheetData><row r=\"2\"/><row r=\"1\"/></sheetData></worksheet>", "row 1 comes after row 2"},
        {"<worksheet><sheetData><row r=\"1\"><c r=\"B1\"/><c r=\"A1\"/></row></sheetData></worksheet>", "cell A1 is out of order"},
        {"<worksheet><sheetData><row r=\"1\"><c r=\"A2\"/></row></sheetData></worksheet>", "cell A2 is in row 1"},
        {"<worksheet><sheetData><row r=\"0\"/></sheetData></worksheet>", "invalid row number \"0\""},
        {"<worksheet><sheetData><row r=\"1\"><c r=\"1A\"/></row></sheetData></worksheet>", "invalid cell reference \"1A\""},
        {"<worksheet><dimension ref=\"A1\"/></worksheet>", "the worksheet has no <sheetData>"},
        {"<chartsheet/>", "the part is no worksheet"},
        {"<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</c></row></sheetData></worksheet>", "end tag </c> does not match <v>"},
    };
    // Each case must throw XmlError from the constructor with exactly this message; a part that
    // constructs counts as a failure.
    for (const Case& c : cases) {
        try {
            Worksheet ws(c.xml);
            ADD_FAILURE() << "accepted: " << c.xml;
        } catch (const XmlError& e) {
            EXPECT_EQ(std::string(e.what()), c.error) << c.xml;
        }
    }
    // A cell's markup is read when the cell is asked for.
    Worksheet lazy("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"zz\"><v>1</v></c></row></sheetData></worksheet>");
    // The unknown type "zz" passes construction and only throws once Content reads that cell.
    EXPECT_THROW(lazy.Content(1, 1), XmlError);
}

TEST(WorksheetPart, InsertedRowsAndColumnsRenumberCellsAndKeepTheirMarkup) {
    Worksheet ws("<worksheet><sheetData><row r=\"1\" spans=\"1:2\" ht=\"20\"><c r=\"A1\" s=\"1\"><v>1</v></c>"
                 "<c s=\"2\"><v>2</v></c></row><row r=\"2\" customHeight=\"1\" /></sheetData></worksheet>");
    // Two rows are inserted at row 1, so row 1 becomes 3 and row 2 becomes 4; then one column at
    // column 2 moves the unnumbered second cell, position B, to C, giving C3 with value 2.
    ws.InsertCells({Axis::Rows, 1, 2});
    ws.InsertCells({Axis::Columns, 2, 1});
    EXPECT_EQ(ws.Content(3, 3).Value, "2");
    EXPECT_FALSE(ws.Content(1, 1).Present);
    // The spans attribute is dropped while ht, customHeight and the cells' s attributes stay; the
    // rewritten row 4 tag also loses the space before "/>".
    EXPECT_EQ(ws.Write(), "<worksheet><sheetData><row r=\"3\" ht=\"20\"><c r=\"A3\" s=\"1\"><v>1</v></c>"
                          "<c r=\"C3\" s=\"2\"><v>2</v></c></row><row r=\"4\" customHeight=\"1\"/></sheetData></worksheet>");
}

}  // namespace
}  // namespace rtl::xlsx
