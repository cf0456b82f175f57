// How lines split into fields, as a table of cases. Every case is loaded from a file in every
// encoding (UTF-8 with and without byte-order mark, UTF-16 LE and BE, a single-byte ANSI code
// page), which puts the same text through each way the table stores it.
#include <string>

#include "csv_fixture.h"

namespace tav::testing {
namespace {

// The text is given as UTF-16; LoadText writes it in each file encoding before the table reads it
// back.
struct SplitCase {
    const char* what;
    std::u16string text;
    char16_t delimiter;
    Rows rows;
};

// Blanks (space, TAB and control characters) end unquoted fields and are trimmed. A trailing
// delimiter adds an empty field only when it is the line's last character. TAB and space
// delimiters merge runs and never give empty fields. A quote opens a field only at its start. CR,
// LF and CR LF end a line even inside quotes.
const SplitCase kSplitCases[] = {
    {"a blank ends an unquoted field", u"John Smith;42", u';', {{u"John", u"Smith", u"42"}}},
    {"a quoted field keeps its blank", u"\"John Smith\";42", u';', {{u"John Smith", u"42"}}},
    {"blanks around delimiters are dropped", u"a ; b", u';', {{u"a", u"b"}}},
    {"blanks at both ends of the line", u" \t a;b \t ", u';', {{u"a", u"b"}}},
    {"two delimiters give an empty field", u"a;;b", u';', {{u"a", u"", u"b"}}},
    {"leading delimiter", u";a", u';', {{u"", u"a"}}},
    {"trailing delimiter", u"a;", u';', {{u"a", u""}}},
    {"a delimiter followed by blanks is not the last character", u"a; ", u';', {{u"a"}}},
    {"a lone delimiter", u";", u';', {{u"", u""}}},
    {"two lone delimiters", u";;", u';', {{u"", u"", u""}}},
    {"text after a closing quote starts a field", u"\"ab\"cd;x", u';', {{u"ab", u"cd", u"x"}}},
    {"doubled quotes stand for one", u"\"say \"\"hi\"\"\";x", u';', {{u"say \"hi\"", u"x"}}},
    {"a quote inside an unquoted field is ordinary", u"ab\"c;d", u';', {{u"ab\"c", u"d"}}},
    {"delimiters and blanks inside quotes are ordinary", u"\" a ; b \";c", u';', {{u" a ; b ", u"c"}}},
    {"an unclosed quote runs to the end of the line", u"\"abc;def", u';', {{u"abc;def"}}},
    {"an unclosed quote ending in a doubled quote", u"\"a\"\"", u';', {{u"a\""}}},
    {"an empty quoted field", u"a;\"\";b", u';', {{u"a", u"", u"b"}}},
    {"only an empty quoted field", u"\"\"", u';', {{u""}}},
    {"TAB delimiter: runs of TABs and blanks separate like one", u"a\t\t b \t\tc", u'\t', {{u"a", u"b", u"c"}}},
    {"TAB delimiter: never an empty field", u"\ta\t\t\tb\t", u'\t', {{u"a", u"b"}}},
    {"TAB delimiter: TAB inside quotes", u"\"a\tb\"\tc", u'\t', {{u"a\tb", u"c"}}},
    {"space delimiter", u"a  b ", u' ', {{u"a", u"b"}}},
    {"other delimiters are ordinary", u"a;b,c", u',', {{u"a;b", u"c"}}},
    {"the quote as delimiter", u"a\"b\"c", u'"', {{u"a", u"b", u"c"}}},
    {"the quote as delimiter still opens a quoted field", u"\"x y\"", u'"', {{u"x y"}}},
    {"control characters are blanks", u"\x01" u"a\x1f;\x02" u"b", u';', {{u"a", u"b"}}},
    {"DEL and NUL are not blanks", std::u16string(u"a\x7f;b\0c", 6), u';', {{u"a\x7f", std::u16string(u"b\0c", 3)}}},
    {"letters outside ASCII", u"Đurđa;Čakovec;Šibenik;€5", u';', {{u"Đurđa", u"Čakovec", u"Šibenik", u"€5"}}},
    {"a delimiter outside ASCII", u"ačbčc č", u'č', {{u"a", u"b", u"c", u""}}},
    {"the euro sign as delimiter", u"Đurđa€ 5 €", u'€', {{u"Đurđa", u"5", u""}}},
    {"an empty line gives a row without fields", u"a\r\n\r\nb", u';', {{u"a"}, {}, {u"b"}}},
    {"an all-blank line gives a row without fields", u"a\n \t \nb", u';', {{u"a"}, {}, {u"b"}}},
    {"CR LF, LF and CR each end a line", u"a\r\nb\nc\rd", u';', {{u"a"}, {u"b"}, {u"c"}, {u"d"}}},
    {"LF CR is two line breaks", u"a\n\rb", u';', {{u"a"}, {}, {u"b"}}},
    {"a final line break adds no row", u"a;b\r\n", u';', {{u"a", u"b"}}},
    {"a final empty line is a row", u"a\n\n", u';', {{u"a"}, {}}},
    {"a single line break is one empty row", u"\r\n", u';', {{}}},
    {"a trailing delimiter before a line break", u"a;\r\nb;\nc;\r", u';', {{u"a", u""}, {u"b", u""}, {u"c", u""}}},
    {"a quoted field cannot continue on the next line", u"\"ab\r\ncd\";x", u';', {{u"ab"}, {u"cd\"", u"x"}}},
    {"a line break delimiter never splits a line", u"a\nb", u'\n', {{u"a"}, {u"b"}}},
    {"an empty file has no rows", u"", u';', {}},
};

// Every case runs in every encoding; the trace names both, so a failure shows which pair broke.
TEST_F(CsvTest, LinesSplitIntoFieldsInEveryEncoding) {
    for (const SplitCase& c : kSplitCases) {
        for (FileEncoding encoding : kAllEncodings) {
            SCOPED_TRACE(std::string(c.what) + " / " + NameOf(encoding));
            const auto table = LoadText(c.text, encoding, false, c.delimiter);
            EXPECT_EQ(FieldsOf(*table), c.rows);
        }
    }
}

// Fields packed into one buffer must not run into each other, however long they are.
TEST_F(CsvTest, LongAndManyFieldsKeepTheirBounds) {
    // The text is built alongside the rows it must give.
    std::u16string text;
    Rows expected;
    // Row r has r % 7 fields, 0 to 6. Each row with r % 7 == 0 is an empty line, which gives a row
    // without fields.
    for (int r = 0; r < 300; ++r) {
        std::vector<std::u16string>& row = expected.emplace_back();
        for (int c = 0; c < r % 7; ++c) {
            // Field lengths cycle through 0..89, e.g. r = 1, c = 0 gives 31 letters 'a'. Some
            // fields are empty.
            std::u16string field(static_cast<std::size_t>((r * 31 + c * 17) % 90), static_cast<char16_t>(u'a' + c));
            if (c % 3 == 1) {
                // The doubled quote reads as one quote and the blank stays inside the quotes, so
                // the field gains "\" ", which is two characters.
                text += u"\"" + field + u"\"\" \"";  // quoted, ends in a doubled quote and a blank
                field += u"\" ";
            } else {
                text += field;
            }
            row.push_back(field);
            // Every field is followed by " ; ", the last one included.
            text += u" ; ";
        }
        if (!row.empty()) row.emplace_back();  // the line's last blank is trimmed: "... ;" ends in a delimiter
        while (!text.empty() && text.back() == u' ') text.pop_back();
        // Line endings alternate between LF on even rows and CR LF on odd rows.
        text += r % 2 ? u"\r\n" : u"\n";
    }
    for (FileEncoding encoding : kAllEncodings) {
        SCOPED_TRACE(NameOf(encoding));
        const auto table = LoadText(text, encoding, false, u';');
        EXPECT_EQ(FieldsOf(*table), expected);
    }
}

}  // namespace
}  // namespace tav::testing
