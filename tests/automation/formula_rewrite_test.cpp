// The formula tokenizer and the rewrites built on it: tokens of every kind, formulas it
// cannot read, references moved by inserted rows and columns, and references to a deleted
// sheet.
#include <gtest/gtest.h>

#include <string>

#include "automation/xlsx/formula_references.h"
#include "automation/xlsx/formula_tokenizer.h"

namespace rtl::xlsx {
namespace {

// The tokens as "kind:text" words; references also say whose sheet they name.
std::string Describe(std::string_view formula) {
    // The tokens keep only Begin and End offsets into the formula, so Describe slices the text it
    // was given.
    const TokenizedFormula tokens = TokenizeFormula(formula);
    // An unreadable formula yields its Problem text instead of tokens.
    if (!tokens.Readable()) return "unreadable: " + tokens.Problem;
    // Both tables are indexed by the Kind and Scope enum values, so their order must follow those
    // enums, and each new enumerator needs an entry here.
    static const char* const kKinds[] = {"R", "N", "F", "num", "T", "E", "op", "sep", "(", ")", "{", "}", "_"};
    static const char* const kScopes[] = {"", "@sheet", "@span", "@ext", "@deleted"};
    std::string out;
    for (const FormulaToken& t : tokens.Tokens) {
        if (!out.empty()) out += ' ';
        out += kKinds[static_cast<int>(t.Kind)];
        out += ':';
        // A whitespace token, such as the space used for intersection, prints as "_:" followed by
        // the space itself.
        out.append(formula.substr(t.Begin, t.End - t.Begin));
        out += kScopes[static_cast<int>(t.Scope)];
    }
    return out;
}

// The cases show that ranges, whole columns and whole rows are single R tokens. A cell-like name
// past the limits (XFE1) is a name. A name before "(" is a function, and TRUE is a name. #REF!
// before a cell makes a reference scoped @deleted, while a bare #REF! is an error value. A span of
// sheets, plain or quoted, is @span, [1] marks @ext, and structured references are names.
TEST(FormulaTokenizer, TokensOfEveryKind) {
    struct Case {
        const char* formula;
        const char* tokens;
    };
    const Case cases[] = {
        {"SUM(A1:B2,'My sheet'!C3)*2%", "F:SUM (:( R:A1:B2 sep:, R:'My sheet'!C3@sheet ):) op:* num:2 op:%"},
        {"SUM(2:3)+A:C", "F:SUM (:( R:2:3 ):) op:+ R:A:C"},
        {"1.5E+3-.5", "num:1.5E+3 op:- num:.5"},
        {"A1 B1", "R:A1 _:  R:B1"},
        {"{1,2;3,4}", "{:{ num:1 sep:, num:2 sep:; num:3 sep:, num:4 }:}"},
        {"#REF!A1+#REF!+#N/A", "R:#REF!A1@deleted op:+ E:#REF! op:+ E:#N/A"},
        {"First:Last!A1+[1]Data!$B$2", "R:First:Last!A1@span op:+ R:[1]Data!$B$2@ext"},
        {"'Jan:Mar'!A1", "R:'Jan:Mar'!A1@span"},
        {"Table1[[#This Row],[A1]]+[@Sales]", "N:Table1[[#This Row],[A1]] op:+ N:[@Sales]"},
        {"_xlfn.XLOOKUP(TRUE,Data!Total,\"A1\")", "F:_xlfn.XLOOKUP (:( N:TRUE sep:, N:Data!Total@sheet sep:, T:\"A1\" ):)"},
        {"LOG10(XFE1)<>A1", "F:LOG10 (:( N:XFE1 ):) op:<> R:A1"},
    };
    for (const Case& c : cases) EXPECT_EQ(Describe(c.formula), c.tokens) << c.formula;
}

// Each problem ends with a 1-based character position. It points at the start of an unclosed text,
// quoted name or number, at the offending character, or one past the end for an unclosed
// parenthesis or array ("SUM(A1" has 6 characters, so position 7).
TEST(FormulaTokenizer, FormulasItCannotRead) {
    struct Case {
        const char* formula;
        const char* problem;
    };
    const Case cases[] = {
        {"SUM(A1", "a parenthesis is not closed (at character 7)"},
        {"A1)", "a parenthesis closes that was not opened (at character 3)"},
        {"\"open", "a text is not closed (at character 1)"},
        {"'Data", "a quoted sheet name is not closed (at character 1)"},
        {"Data!+1", "a sheet name is not followed by a reference (at character 1)"},
        {"A1~B2", "the character '~' has no meaning in a formula (at character 3)"},
        {"#WHAT?", "an unknown error value (at character 1)"},
        {"{1,2", "an array constant is not closed (at character 5)"},
        {"12AB", "a number runs into a name (at character 1)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Describe(c.formula), std::string("unreadable: ") + c.problem) << c.formula;
}

// The cases require quotes for a space, or for an apostrophe, which is then doubled. They also
// require quotes for a name that reads as a cell in A1 or R1C1 form, and for an all-digit name. A
// plain name is written bare.
TEST(FormulaTokenizer, SheetNamesAreQuotedWhenTheyMustBe) {
    EXPECT_EQ(SheetPrefix("Data"), "Data!");
    EXPECT_EQ(SheetPrefix("My data"), "'My data'!");
    EXPECT_EQ(SheetPrefix("Bob's"), "'Bob''s'!");
    EXPECT_EQ(SheetPrefix("A1"), "'A1'!");
    EXPECT_EQ(SheetPrefix("R2C3"), "'R2C3'!");
    EXPECT_EQ(SheetPrefix("2024"), "'2024'!");
}

// Arguments are the formula, its host sheet, the sheet that gets the insertion, and one row or
// column at "at". A corner at or after the point moves by the count: SUM(A2:A4) at row 3 grows to
// A2:A5. Corners move as written, without reordering. Sheet names match in any letter case, and an
// unqualified reference belongs to the host. Whole columns ignore row insertions. A cell pushed
// past row 1048576 becomes #REF!, while a range ending on that row keeps its end. An unreadable
// formula gives no value.
TEST(FormulaReferences, InsertedRowsAndColumnsMoveWhatTheyPush) {
    struct Case {
        const char* formula;
        const char* host;
        const char* target;
        Axis along;
        std::int32_t at;
        const char* expected;  // nullptr: unreadable
    };
    const Case cases[] = {
        {"SUM(A2:A4)", "S", "S", Axis::Rows, 2, "SUM(A3:A5)"},                  // above the range
        {"SUM(A2:A4)", "S", "S", Axis::Rows, 3, "SUM(A2:A5)"},                  // inside: it grows
        {"SUM(A2:A4)", "S", "S", Axis::Rows, 5, "SUM(A2:A4)"},                  // below: nothing moves
        {"SUM(A4:A2)", "S", "S", Axis::Rows, 3, "SUM(A5:A2)"},                  // corners as written
        {"$B$3*C3+A3", "S", "S", Axis::Columns, 2, "$C$3*D3+A3"},
        {"Data!B2+B2", "Other", "data", Axis::Columns, 1, "Data!C2+B2"},        // only the other sheet's
        {"'My data'!A1:A3", "X", "My data", Axis::Rows, 1, "'My data'!A2:A4"},
        {"SUM(A:A)+SUM(2:3)", "S", "S", Axis::Rows, 2, "SUM(A:A)+SUM(3:4)"},
        {"SUM(B:C)", "S", "S", Axis::Columns, 3, "SUM(B:D)"},
        {"A1048576+1", "S", "S", Axis::Rows, 1, "#REF!+1"},
        {"SUM(A5:A1048576)", "S", "S", Axis::Rows, 2, "SUM(A6:A1048576)"},
        {"\"A1\"&A1&Table1[[#This Row],[A1]]", "S", "S", Axis::Rows, 1, "\"A1\"&A2&Table1[[#This Row],[A1]]"},
        {"S1:S3!A1+[1]S!A1+#REF!A1+LOG10(A1)", "S", "S", Axis::Rows, 1, "S1:S3!A1+[1]S!A1+#REF!A1+LOG10(A2)"},
        {"SUM(A1", "S", "S", Axis::Rows, 1, nullptr},
    };
    for (const Case& c : cases) {
        const Insertion insertion{c.along, c.at, 1};
        const auto result = FormulaAfterInsertion(c.formula, c.host, c.target, insertion);
        if (!c.expected) EXPECT_FALSE(result) << c.formula;
        else EXPECT_EQ(result.value_or("unreadable"), c.expected) << c.formula;
    }
    // With 2 rows inserted at row 2, rows 1 to 3 span the point and grow to 1 to 5. A cell in the
    // last column pushed right has no place, giving nullopt.
    EXPECT_EQ(AreaAfterInsertion({1, 1, 3, 2}, {Axis::Rows, 2, 2}), (CellArea{1, 1, 5, 2}));
    EXPECT_EQ(AreaAfterInsertion({1, 16384, 1, 16384}, {Axis::Columns, 5, 1}), std::nullopt);
}

// order lists the sheets as they stand, so a span that starts or ends on the deleted sheet shrinks
// to its neighbour. First:Data becomes First:Mid, Data:Last becomes Last, and Mid:Data becomes
// Mid, while a span that only passes over Data stays. A cell keeps its address after #REF!, a name
// on Data becomes a bare #REF!, and the sheet matches in any letter case.
TEST(FormulaReferences, ReferencesToADeletedSheetBecomeRefErrors) {
    const std::vector<std::string> order = {"First", "Mid", "Data", "Last"};
    struct Case {
        const char* formula;
        const char* expected;
    };
    const Case cases[] = {
        {"Data!A1+B1", "#REF!A1+B1"},
        {"SUM('data'!$A$1:B2)", "SUM(#REF!$A$1:B2)"},
        {"Data!Total*2", "#REF!*2"},
        {"SUM(First:Data!A1)", "SUM(First:Mid!A1)"},
        {"SUM(Data:Last!A1)", "SUM(Last!A1)"},
        {"SUM(Mid:Data!A1)", "SUM(Mid!A1)"},
        {"SUM(First:Last!A1)+Mid!A1", "SUM(First:Last!A1)+Mid!A1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormulaAfterSheetDeletion(c.formula, "Data", order).value_or("unreadable"), c.expected) << c.formula;
    // An unreadable formula gives no value rather than a partial rewrite.
    EXPECT_FALSE(FormulaAfterSheetDeletion("Data!A1+(", "Data", order));
}

}  // namespace
}  // namespace rtl::xlsx
