// Cell names, formula references and number format kinds: the small readers the server
// relies on to address cells, move shared formulas and tell dates from numbers.
#include <gtest/gtest.h>

#include <string>

#include "automation/xlsx/cell_reference.h"
#include "automation/xlsx/formula_references.h"
#include "automation/xlsx/number_formats.h"

namespace rtl::xlsx {
namespace {

// Each case pairs a name with whether ParseCellName accepts it, and row and column are compared
// only for accepted names. The accepted cases show 1-based numbering with A as column 1, letters
// in either case and optional $ markers. The rejected ones cover row 0, a leading zero, XFE
// (column 16385), row 1048577, digits before letters, four letters, a range, a space, a doubled $
// and a $ with no row.
TEST(CellNames, ParseValidAndInvalidNames) {
    struct Case {
        const char* text;
        bool valid;
        std::int32_t row, column;
    };
    const Case cases[] = {
        {"A1", true, 1, 1},          {"b7", true, 7, 2},           {"$C$3", true, 3, 3},
        {"Z10", true, 10, 26},       {"AA1", true, 1, 27},         {"XFD1048576", true, 1048576, 16384},
        {"A0", false, 0, 0},         {"A01", false, 0, 0},         {"XFE1", false, 0, 0},
        {"A1048577", false, 0, 0},   {"1A", false, 0, 0},          {"", false, 0, 0},
        {"ABCD1", false, 0, 0},      {"A1:B2", false, 0, 0},       {"A 1", false, 0, 0},
        {"$$A1", false, 0, 0},       {"A$", false, 0, 0},
    };
    for (const Case& c : cases) {
        CellAddress address;
        // Streaming c.text labels a failure with the name that caused it, since one loop runs all
        // cases.
        EXPECT_EQ(ParseCellName(c.text, address), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(address.Row, c.row) << c.text;
            EXPECT_EQ(address.Column, c.column) << c.text;
        }
    }
}

// ParseArea reorders corners so the first is top left: "C3:A1" becomes rows and columns 1 to 3. As
// the expected values show, the fields run first row, first column, last row, last column. A
// column span such as "$B:$D" covers every row up to kMaxRows, and a row span such as "2:5" covers
// every column up to kMaxColumns.
TEST(CellNames, AreasAreOrderedAndWholeLinesReachTheSheetEdges) {
    CellArea area;
    ASSERT_TRUE(ParseArea("C3:A1", area));
    EXPECT_EQ(area, (CellArea{1, 1, 3, 3}));
    ASSERT_TRUE(ParseArea("$B:$D", area));
    EXPECT_EQ(area, (CellArea{1, 2, kMaxRows, 4}));
    ASSERT_TRUE(ParseArea("2:5", area));
    EXPECT_EQ(area, (CellArea{2, 1, 5, kMaxColumns}));
    // A missing second end, a column joined to a row, and row 0 are all refused.
    EXPECT_FALSE(ParseArea("A1:", area));
    EXPECT_FALSE(ParseArea("A:1", area));
    EXPECT_FALSE(ParseArea("0:1", area));
}

// These columns sit on each side of the points where the letter count changes (Z/AA, AZ/BA,
// ZZ/AAA), plus 16384, the last column. Each is written by CellName and read back by
// ParseCellName; row 9 plays no part in the check.
TEST(CellNames, WrittenFormsRoundTrip) {
    for (std::int32_t column : {1, 26, 27, 52, 53, 702, 703, 16384}) {
        CellAddress address;
        ASSERT_TRUE(ParseCellName(CellName(9, column), address));
        EXPECT_EQ(address.Column, column);
    }
    EXPECT_EQ(ColumnName(702), "ZZ");
    EXPECT_EQ(ColumnName(703), "AAA");
    // A one-cell area is written as a plain cell name, and any other as its two corners: {1, 1, 3,
    // 28} gives A1:AB3, because 28 = 26 + 2 is AB.
    EXPECT_EQ(AreaName({2, 2, 2, 2}), "B2");
    EXPECT_EQ(AreaName({1, 1, 3, 28}), "A1:AB3");
}

// Only parts without a $ move. Shifting "$A$1+A$1+$A1" by 2 rows and 3 columns moves A$1 to D$1
// and $A1 to $A3. Quoted text, structured table references, function names that look like cells
// (LOG10, ATAN2), error values, the exponent in 1E5, names and booleans are left as they are. A
// reference pushed to row 0 or past column XFD becomes #REF!.
TEST(FormulaReferences, RelativePartsMoveAndEverythingElseStays) {
    struct Case {
        const char* formula;
        std::int32_t rows, columns;
        const char* expected;
    };
    const Case cases[] = {
        {"A1+B2", 1, 0, "A2+B3"},
        {"$A$1+A$1+$A1", 2, 3, "$A$1+D$1+$A3"},
        {"SUM(A1:B2)*2", 3, 1, "SUM(B4:C5)*2"},
        {"Sheet2!A1+'My sheet'!B2", 1, 1, "Sheet2!B2+'My sheet'!C3"},
        {"\"A1\"&A1", 1, 0, "\"A1\"&A2"},
        {"LOG10(A1)+ATAN2(B1,C1)", 1, 0, "LOG10(A2)+ATAN2(B2,C2)"},
        {"SUM(A:A)+SUM(2:3)", 1, 1, "SUM(B:B)+SUM(3:4)"},
        {"Table1[[#This Row],[A1]]+A1", 1, 0, "Table1[[#This Row],[A1]]+A2"},
        {"IF(ISERROR(A1),#N/A,1E5+A1)", 1, 0, "IF(ISERROR(A2),#N/A,1E5+A2)"},
        {"MyName+TRUE", 5, 5, "MyName+TRUE"},
        {"A1", -1, 0, "#REF!"},
        {"XFD1+A1", 0, 1, "#REF!+B1"},
        {"_xlfn.XLOOKUP(A1,B:B,C:C)", 1, 0, "_xlfn.XLOOKUP(A2,B:B,C:C)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShiftRelativeReferences(c.formula, c.rows, c.columns), c.expected) << c.formula;
}

// The cases require date or time letters to count only outside quotes and escapes. "days" in
// quotes and \h stay Number, [Red] and [Blue] are colours, and [h] is elapsed time. A bare @ is
// Text, while "0;-0;0;@", whose text section follows numeric ones, is Number.
TEST(NumberFormats, DatesTimesTextAndNumbers) {
    struct Case {
        const char* code;
        NumberFormatKind kind;
    };
    const Case cases[] = {
        {"yyyy-mm-dd", NumberFormatKind::DateTime},
        {"d/m/yy h:mm", NumberFormatKind::DateTime},
        {"[h]:mm:ss", NumberFormatKind::DateTime},
        {"[$-409]mmmm d, yyyy;@", NumberFormatKind::DateTime},
        {"hh:mm AM/PM", NumberFormatKind::DateTime},
        {"0.00", NumberFormatKind::Number},
        {"#,##0.00 \"days\"", NumberFormatKind::Number},
        {"[Red]0.00;[Blue]-0.00", NumberFormatKind::Number},
        {"0.00E+00", NumberFormatKind::Number},
        {"General", NumberFormatKind::Number},
        {"0\\h", NumberFormatKind::Number},
        {"0;-0;0;@", NumberFormatKind::Number},
        {"@", NumberFormatKind::Text},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatCodeKind(c.code), c.kind) << c.code;
    // Built-in ids carry no code of their own, so their kind comes from the id: 14, 22 and 46 are
    // expected to be dates or times, 49 text and 4 a number.
    EXPECT_EQ(BuiltInFormatKind(14), NumberFormatKind::DateTime);
    EXPECT_EQ(BuiltInFormatKind(22), NumberFormatKind::DateTime);
    EXPECT_EQ(BuiltInFormatKind(46), NumberFormatKind::DateTime);
    EXPECT_EQ(BuiltInFormatKind(49), NumberFormatKind::Text);
    EXPECT_EQ(BuiltInFormatKind(4), NumberFormatKind::Number);
}

}  // namespace
}  // namespace rtl::xlsx
