/*
 * Checks the Pascal scanner TPSPascalParser token by token: the kind of each token, its two texts
 * (OriginalToken as written, GetToken upper-cased for identifiers and empty for symbols and
 * keywords), its offset, row and column, and how scanning errors are reported. The fixture
 * installs one error handler that records the kind and position of every report. Scan walks a text
 * from SetText through Next until end of text. SetText already makes the first token current, so
 * Current can be read before any Next. Later tests cover the comment and white-space switches,
 * zero bytes, shared strings and saved scan states.
 */
#include "engine/compiler/tokenizer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ps {
// Readable token kinds in failure messages.
void PrintTo(TPSPasToken kind, std::ostream* out) { *out << TokenKindName(kind); }
}  // namespace ps

namespace {

using namespace ps;

// One delivered token as the tests compare it: kind plus both texts, with a gtest printer so a
// mismatch shows readable kind names.
struct Token {
    TPSPasToken kind;
    std::string original;  // OriginalToken
    std::string token;     // GetToken
    friend bool operator==(const Token&, const Token&) = default;
    friend void PrintTo(const Token& t, std::ostream* out) {
        *out << TokenKindName(t.kind) << " original \"" << t.original << "\" token \"" << t.token << "\"";
    }
};

// The token as the compiler sees it when the token has no text (symbols, keywords).
Token Bare(TPSPasToken kind) { return {kind, "", ""}; }
// A token whose GetToken equals its OriginalToken (literals, comments, white space).
Token Text(TPSPasToken kind, std::string text) { return {kind, text, text}; }
// Identifiers report the spelling as written and, through GetToken, its upper-case form, e.g.
// "abc" and "ABC".
Token Ident(std::string original, std::string upper) { return {CSTI_Identifier, original, upper}; }

// Snapshot of the parser at the moment its error handler runs; the error test shows these are the
// offset, row and column of the failing token.
struct ReportedError {
    TPSParserErrorKind kind;
    std::uint32_t pos;
    std::uint32_t row;
    std::uint32_t col;
    friend bool operator==(const ReportedError&, const ReportedError&) = default;
    friend void PrintTo(const ReportedError& e, std::ostream* out) {
        *out << "error " << int(e.kind) << " at pos " << e.pos << " row " << e.row << " col " << e.col;
    }
};

class TokenizerTest : public ::testing::Test {
protected:
    // The handler must be called with the fixture's own parser; every report is appended, so a
    // test that scans several texts clears the list first.
    TokenizerTest() {
        parser.SetOnParserError([this](TPSPascalParser& p, TPSParserErrorKind kind) {
            EXPECT_EQ(&p, &parser);
            errors.push_back({kind, p.CurrTokenPos(), p.Row(), p.Col()});
        });
    }

    Token Current() const {
        return {parser.CurrTokenID(), parser.OriginalToken().str(), parser.GetToken().str()};
    }

    // All tokens up to, not including, end of text (a scanning error also ends the list).
    std::vector<Token> Scan(std::string_view text) {
        std::vector<Token> tokens;
        parser.SetText(text);
        // The guard caps a scan at 1000 tokens so a parser that never reaches end of text fails
        // the test instead of hanging; longer texts need their own loop.
        for (int guard = 0; parser.CurrTokenID() != CSTI_EOF && guard < 1000; ++guard) {
            tokens.push_back(Current());
            parser.Next();
        }
        return tokens;
    }

    TPSPascalParser parser;
    std::vector<ReportedError> errors;
};

TEST_F(TokenizerTest, TokenKindNamesFollowTheEnumeration) {
    EXPECT_STREQ(TokenKindName(CSTI_EOF), "CSTI_EOF");
    EXPECT_STREQ(TokenKindName(CSTI_Identifier), "CSTI_Identifier");
    EXPECT_STREQ(TokenKindName(CSTI_TwoDots), "CSTI_TwoDots");
    EXPECT_STREQ(TokenKindName(CSTII_and), "CSTII_and");
    EXPECT_STREQ(TokenKindName(CSTII_nil), "CSTII_nil");
    // Kind 96 lies past the last token kind, and any unknown value yields "?".
    EXPECT_STREQ(TokenKindName(static_cast<TPSPasToken>(96)), "?");
    std::set<std::string> names;
    for (int kind = 0; kind <= kLastToken; ++kind) names.insert(TokenKindName(static_cast<TPSPasToken>(kind)));
    // 96 distinct names for the kinds 0 to kLastToken means no two kinds share a name.
    EXPECT_EQ(names.size(), 96u);
}

struct SingleTokenCase {
    std::string text;
    Token expected;
};

// Single tokens with their texts: "1." and "1.e5" are reals, a lone "#" or "$" still scans as a
// char or hex token, and a keyword is recognised in any case while a longer or shorter word such
// as "BEGINS" or "begi" is an identifier.
TEST_F(TokenizerTest, EachKindWithItsTexts) {
    const std::vector<SingleTokenCase> cases = {
        {";", Bare(CSTI_SemiColon)},
        {",", Bare(CSTI_Comma)},
        {".", Bare(CSTI_Period)},
        {":", Bare(CSTI_Colon)},
        {"(", Bare(CSTI_OpenRound)},
        {")", Bare(CSTI_CloseRound)},
        {"[", Bare(CSTI_OpenBlock)},
        {"]", Bare(CSTI_CloseBlock)},
        {":=", Bare(CSTI_Assignment)},
        {"=", Bare(CSTI_Equal)},
        {"<>", Bare(CSTI_NotEqual)},
        {">", Bare(CSTI_Greater)},
        {">=", Bare(CSTI_GreaterEqual)},
        {"<", Bare(CSTI_Less)},
        {"<=", Bare(CSTI_LessEqual)},
        {"+", Bare(CSTI_Plus)},
        {"-", Bare(CSTI_Minus)},
        {"/", Bare(CSTI_Divide)},
        {"*", Bare(CSTI_Multiply)},
        {"@", Bare(CSTI_AddressOf)},
        {"^", Bare(CSTI_Dereference)},
        {"..", Bare(CSTI_TwoDots)},
        {"0", Text(CSTI_Integer, "0")},
        {"1234567890", Text(CSTI_Integer, "1234567890")},
        {"1.5", Text(CSTI_Real, "1.5")},
        {"1.", Text(CSTI_Real, "1.")},
        {"1.e5", Text(CSTI_Real, "1.e5")},
        {"2E-3", Text(CSTI_Real, "2E-3")},
        {"2e+10", Text(CSTI_Real, "2e+10")},
        {"12.25E7", Text(CSTI_Real, "12.25E7")},
        {"'abc'", Text(CSTI_String, "'abc'")},
        {"''", Text(CSTI_String, "''")},
        {"'it''s'", Text(CSTI_String, "'it''s'")},
        {"''''", Text(CSTI_String, "''''")},
        {"'a\tb\xE4{}'", Text(CSTI_String, "'a\tb\xE4{}'")},
        {"#", Text(CSTI_Char, "#")},
        {"#13", Text(CSTI_Char, "#13")},
        {"#$0D", Text(CSTI_Char, "#$0D")},
        {"#$", Text(CSTI_Char, "#$")},
        {"#$aBcDeF09", Text(CSTI_Char, "#$aBcDeF09")},
        {"$", Text(CSTI_HexInt, "$")},
        {"$FF", Text(CSTI_HexInt, "$FF")},
        {"$0aBc", Text(CSTI_HexInt, "$0aBc")},
        {"abc", Ident("abc", "ABC")},
        {"_x1", Ident("_x1", "_X1")},
        {"Begin_1", Ident("Begin_1", "BEGIN_1")},
        {"BEGINS", Ident("BEGINS", "BEGINS")},
        {"begi", Ident("begi", "BEGI")},
        {"begin", Bare(CSTII_begin)},
        {"BEGIN", Bare(CSTII_begin)},
        {"BeGiN", Bare(CSTII_begin)},
    };
    // Each text is one whole token: it starts at offset 0 and spans the text, and the next token
    // is end of text at the offset equal to the text's length.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        parser.SetText(c.text);
        EXPECT_EQ(Current(), c.expected);
        EXPECT_EQ(parser.CurrTokenPos(), 0u);
        EXPECT_EQ(parser.TokenLength(), c.text.size());
        parser.Next();
        EXPECT_EQ(parser.CurrTokenID(), CSTI_EOF);
        EXPECT_EQ(parser.CurrTokenPos(), c.text.size());
    }
    EXPECT_TRUE(errors.empty());
}

// The keyword kinds run from kFirstKeywordToken to kLastToken; each is scanned in upper, lower and
// alternating case.
TEST_F(TokenizerTest, EveryKeywordMapsToItsKindInAnyCase) {
    // The enumerator names carry the keyword after "CSTII_".
    int keywords = 0;
    for (int kind = kFirstKeywordToken; kind <= kLastToken; ++kind) {
        // substr(6) drops the six characters of "CSTII_", leaving the keyword itself.
        std::string word = std::string(TokenKindName(static_cast<TPSPasToken>(kind))).substr(6);
        std::string upper;
        std::string lower;
        std::string mixed;
        for (std::size_t i = 0; i < word.size(); ++i) {
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(word[i])));
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(word[i])));
            // Even indexes take the upper-case letter and odd ones the lower-case, so "begin"
            // becomes "BeGiN".
            mixed += i % 2 ? lower.back() : upper.back();
        }
        for (const std::string& text : {upper, lower, mixed}) {
            SCOPED_TRACE(text);
            EXPECT_EQ(Scan(text), std::vector<Token>{Bare(static_cast<TPSPasToken>(kind))});
            // A keyword with one more identifier character is a plain name.
            EXPECT_EQ(Scan(text + "_"), std::vector<Token>{Ident(text + "_", upper + "_")});
        }
        ++keywords;
    }
    // 65 keyword kinds in the range.
    EXPECT_EQ(keywords, 65);
}

// A 300-byte identifier that begins with "end" is neither cut short nor taken for the keyword end.
TEST_F(TokenizerTest, LongIdentifierKeepsAllItsBytes) {
    std::string name(300, 'e');
    name.replace(0, 3, "end");
    std::string upper(300, 'E');
    upper.replace(0, 3, "END");
    EXPECT_EQ(Scan(name + " x"), (std::vector<Token>{Ident(name, upper), Ident("x", "X")}));
}

struct SequenceCase {
    std::string text;
    std::vector<Token> expected;
};

// Where one token stops and the next begins: an exponent needs digits, so "1e " is an integer and
// an identifier; "1...2" gives ".." before "."; "1.5.3" ends the real at the second period; a
// doubled quote stays inside a string; and each comment style ignores the other styles' openers.
TEST_F(TokenizerTest, TokenSequences) {
    const std::vector<SequenceCase> cases = {
        {"x:=1..5",
         {Ident("x", "X"), Bare(CSTI_Assignment), Text(CSTI_Integer, "1"), Bare(CSTI_TwoDots),
          Text(CSTI_Integer, "5")}},
        {"1.5.3", {Text(CSTI_Real, "1.5"), Bare(CSTI_Period), Text(CSTI_Integer, "3")}},
        {"1. ", {Text(CSTI_Real, "1.")}},
        {"1e ", {Text(CSTI_Integer, "1"), Ident("e", "E")}},
        {"2E-", {Text(CSTI_Integer, "2"), Ident("E", "E"), Bare(CSTI_Minus)}},
        {"2e+x", {Text(CSTI_Integer, "2"), Ident("e", "E"), Bare(CSTI_Plus), Ident("x", "X")}},
        {"3e5x", {Text(CSTI_Real, "3e5"), Ident("x", "X")}},
        {"1...2", {Text(CSTI_Integer, "1"), Bare(CSTI_TwoDots), Bare(CSTI_Period), Text(CSTI_Integer, "2")}},
        {"a.b", {Ident("a", "A"), Bare(CSTI_Period), Ident("b", "B")}},
        {"#13#10", {Text(CSTI_Char, "#13"), Text(CSTI_Char, "#10")}},
        {"#$0DG", {Text(CSTI_Char, "#$0D"), Ident("G", "G")}},
        {"$FFg", {Text(CSTI_HexInt, "$FF"), Ident("g", "G")}},
        {"'a''b''''c'", {Text(CSTI_String, "'a''b''''c'")}},
        {"'a''b'x'c'", {Text(CSTI_String, "'a''b'"), Ident("x", "X"), Text(CSTI_String, "'c'")}},
        {"<>=<=>::=", {Bare(CSTI_NotEqual), Bare(CSTI_Equal), Bare(CSTI_LessEqual), Bare(CSTI_Greater),
                       Bare(CSTI_Colon), Bare(CSTI_Assignment)}},
        {"a(b*c)/d", {Ident("a", "A"), Bare(CSTI_OpenRound), Ident("b", "B"), Bare(CSTI_Multiply),
                      Ident("c", "C"), Bare(CSTI_CloseRound), Bare(CSTI_Divide), Ident("d", "D")}},
        {"if x then y", {Bare(CSTII_if), Ident("x", "X"), Bare(CSTII_then), Ident("y", "Y")}},
        {"{ (* }x", {Ident("x", "X")}},
        {"(* { *)x", {Ident("x", "X")}},
        {"(* a ** b *)x", {Ident("x", "X")}},
        {"// comment ' { (*\nx", {Ident("x", "X")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Scan(c.text), c.expected);
    }
    EXPECT_TRUE(errors.empty());
}

struct ErrorCase {
    std::string text;
    std::vector<Token> before;  // tokens delivered before the error
    ReportedError error;
};

// Each bad text yields the tokens before it and then exactly one report at the failing token. For
// "x 'ab\r\ncd'" the string opening at offset 2 (row 1, column 3) is broken by the line break; in
// "ab\xE4" the identifier stops at the non-ASCII byte, which is then a syntax error at offset 2.
TEST_F(TokenizerTest, ErrorsAreReportedAtTheFailingTokenAndRepeat) {
    const std::vector<ErrorCase> cases = {
        {"'abc", {}, {iStringError, 0, 1, 1}},
        {"x 'ab\r\ncd'", {Ident("x", "X")}, {iStringError, 2, 1, 3}},
        {"'ab\ncd'", {}, {iStringError, 0, 1, 1}},
        {"'ab\rcd'", {}, {iStringError, 0, 1, 1}},
        {std::string("'a\0b'", 5), {}, {iStringError, 0, 1, 1}},
        {"'it''", {}, {iStringError, 0, 1, 1}},
        {"{ never closed", {}, {iCommentError, 0, 1, 1}},
        {"(* never closed }", {}, {iCommentError, 0, 1, 1}},
        {"{ (* *)", {}, {iCommentError, 0, 1, 1}},
        {"(*)", {}, {iCommentError, 0, 1, 1}},
        {"x\n{\n\n", {Ident("x", "X")}, {iCommentError, 2, 2, 1}},
        {std::string("(*\0*)", 5), {}, {iCommentError, 0, 1, 1}},
        {"  #65A", {}, {iCharError, 2, 1, 3}},
        {"#65_", {}, {iCharError, 0, 1, 1}},
        {"#A", {}, {iCharError, 0, 1, 1}},
        {"}", {}, {iSyntaxError, 0, 1, 1}},
        {"!", {}, {iSyntaxError, 0, 1, 1}},
        {"\"", {}, {iSyntaxError, 0, 1, 1}},
        {"%", {}, {iSyntaxError, 0, 1, 1}},
        {"&", {}, {iSyntaxError, 0, 1, 1}},
        {"?", {}, {iSyntaxError, 0, 1, 1}},
        {"\\", {}, {iSyntaxError, 0, 1, 1}},
        {"`", {}, {iSyntaxError, 0, 1, 1}},
        {"|", {}, {iSyntaxError, 0, 1, 1}},
        {"~", {}, {iSyntaxError, 0, 1, 1}},
        {"\x01", {}, {iSyntaxError, 0, 1, 1}},
        {"\f", {}, {iSyntaxError, 0, 1, 1}},
        {"\x80", {}, {iSyntaxError, 0, 1, 1}},
        {"\xFF", {}, {iSyntaxError, 0, 1, 1}},
        {"ab\xE4", {Ident("ab", "AB")}, {iSyntaxError, 2, 1, 3}},
        {"a\r\n  !", {Ident("a", "A")}, {iSyntaxError, 5, 2, 3}},
    };
    // The fixture is shared by all cases, so earlier reports are cleared before each scan.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        errors.clear();
        EXPECT_EQ(Scan(c.text), c.before);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.error);
        // The failed token reads as end of text without texts.
        EXPECT_EQ(Current(), Bare(CSTI_EOF));
        // After an error the current token is end of text with no texts and zero length, yet its
        // offset is still that of the failing token.
        EXPECT_EQ(parser.TokenLength(), 0u);
        EXPECT_EQ(parser.CurrTokenPos(), c.error.pos);
        // The position stays put: the next scan meets the same error.
        parser.Next();
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[1], c.error);
        EXPECT_EQ(Current(), Bare(CSTI_EOF));
    }
}

// With no handler, an error is silent: the parser simply reports end of text.
TEST_F(TokenizerTest, ErrorWithoutHandlerLooksLikeEndOfText) {
    TPSPascalParser plain;
    // A fresh parser has no error handler set.
    EXPECT_FALSE(plain.OnParserError());
    plain.SetText("x ! y");
    EXPECT_EQ(plain.CurrTokenID(), CSTI_Identifier);
    plain.Next();
    EXPECT_EQ(plain.CurrTokenID(), CSTI_EOF);
    // Scanning stops at the "!" at offset 2, and further Next calls stay there.
    EXPECT_EQ(plain.CurrTokenPos(), 2u);
    plain.Next();
    EXPECT_EQ(plain.CurrTokenPos(), 2u);
}

struct PositionCase {
    std::string text;  // the last token is the one checked
    std::uint32_t pos;
    std::uint32_t row;
    std::uint32_t col;
};

// Each case checks the offset, row and column of its last token. CR LF counts as one break while
// LF CR counts as two, a tab is one column, and breaks inside comments count. In "x:=\n  'a''b' ;"
// row 2 starts at offset 4, so the ";" at offset 13 is in column 13 - 4 + 1 = 10.
TEST_F(TokenizerTest, PositionsRowsAndColumns) {
    const std::vector<PositionCase> cases = {
        {"b", 0, 1, 1},
        {"a\r\n  b", 5, 2, 3},
        {"a\nb", 2, 2, 1},
        {"a\rb", 2, 2, 1},
        {"a\r\rb", 3, 3, 1},
        {"a\n\rb", 3, 3, 1},      // LF then CR: two breaks
        {"a\r\n\r\nb", 5, 3, 1},  // CR LF counts once
        {"a\t\tb", 3, 1, 4},      // a tab is one column
        {"a{\n}b", 4, 2, 2},
        {"a{\r\n\r\n}b", 7, 3, 2},
        {"a(*\r\n*)b", 7, 2, 3},
        {"a//x\nb", 5, 2, 1},
        {"a//x\r\n b", 7, 2, 2},
        {"'x' {\n} (*\n*) //\n\t b", 19, 4, 3},
        {"x:=\n  'a''b' ;", 13, 2, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        parser.SetText(c.text);
        while (parser.CurrTokenID() != CSTI_EOF) {
            // The position is taken before Next, because it is only known to be the last token
            // once Next returns end of text.
            PositionCase seen{c.text, parser.CurrTokenPos(), parser.Row(), parser.Col()};
            parser.Next();
            if (parser.CurrTokenID() == CSTI_EOF) {
                EXPECT_EQ(seen.pos, c.pos);
                EXPECT_EQ(seen.row, c.row);
                EXPECT_EQ(seen.col, c.col);
            }
        }
    }
    EXPECT_TRUE(errors.empty());
}

// Comments and white space are dropped unless switched on. A "//" comment ends before its line
// break, which then belongs to the following white space "\r\n ".
TEST_F(TokenizerTest, CommentsAndWhiteSpaceOnlyWhenEnabled) {
    const std::string text = "a {c} (*d*) //e\r\n b";
    EXPECT_FALSE(parser.EnableComments());
    EXPECT_FALSE(parser.EnableWhitespaces());
    EXPECT_EQ(Scan(text), (std::vector<Token>{Ident("a", "A"), Ident("b", "B")}));

    parser.SetEnableComments(true);
    EXPECT_TRUE(parser.EnableComments());
    EXPECT_EQ(Scan(text), (std::vector<Token>{Ident("a", "A"), Text(CSTIINT_Comment, "{c}"),
                                              Text(CSTIINT_Comment, "(*d*)"), Text(CSTIINT_Comment, "//e"),
                                              Ident("b", "B")}));

    parser.SetEnableWhitespaces(true);
    EXPECT_TRUE(parser.EnableWhitespaces());
    EXPECT_EQ(Scan(text), (std::vector<Token>{Ident("a", "A"), Text(CSTIINT_WhiteSpace, " "),
                                              Text(CSTIINT_Comment, "{c}"), Text(CSTIINT_WhiteSpace, " "),
                                              Text(CSTIINT_Comment, "(*d*)"), Text(CSTIINT_WhiteSpace, " "),
                                              Text(CSTIINT_Comment, "//e"), Text(CSTIINT_WhiteSpace, "\r\n "),
                                              Ident("b", "B")}));

    parser.SetEnableComments(false);
    // With comments off but white space on, the blanks on each side of a skipped comment stay
    // separate tokens instead of merging, giving four white-space tokens.
    EXPECT_EQ(Scan(text), (std::vector<Token>{Ident("a", "A"), Text(CSTIINT_WhiteSpace, " "),
                                              Text(CSTIINT_WhiteSpace, " "), Text(CSTIINT_WhiteSpace, " "),
                                              Text(CSTIINT_WhiteSpace, "\r\n "), Ident("b", "B")}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(TokenizerTest, DeliveredTokensKeepTheirOffsets) {
    parser.SetEnableComments(true);
    parser.SetEnableWhitespaces(true);
    parser.SetText("a {c}\n\tb");
    std::vector<std::uint32_t> positions;
    for (; parser.CurrTokenID() != CSTI_EOF; parser.Next()) positions.push_back(parser.CurrTokenPos());
    // In "a {c}\n\tb" the tokens start at 0 (a), 1 (space), 2 ({c}), 5 (line break and tab) and 7
    // (b).
    EXPECT_EQ(positions, (std::vector<std::uint32_t>{0, 1, 2, 5, 7}));
    // Once b is scanned the row is 2, and reaching end of text does not change it.
    EXPECT_EQ(parser.Row(), 2u);
}

// A zero byte acts as end of text without any report: "a\0b" yields only a, end of text stays at
// offset 1, a comment ends at the zero byte, and a leading zero gives no tokens.
TEST_F(TokenizerTest, ZeroByteEndsTheText) {
    EXPECT_EQ(Scan(std::string("a\0b", 3)), std::vector<Token>{Ident("a", "A")});
    EXPECT_EQ(parser.CurrTokenPos(), 1u);
    parser.Next();
    EXPECT_EQ(parser.CurrTokenID(), CSTI_EOF);
    EXPECT_EQ(parser.CurrTokenPos(), 1u);

    parser.SetEnableComments(true);
    EXPECT_EQ(Scan(std::string("//x\0y", 5)), std::vector<Token>{Text(CSTIINT_Comment, "//x")});
    EXPECT_EQ(Scan(std::string("\0x", 2)), std::vector<Token>{});
    EXPECT_TRUE(errors.empty());
}

// Empty text is end of text at offset 0, row 1, column 1, and Next leaves it there.
TEST_F(TokenizerTest, EmptyTextIsEndOfTextAtOnce) {
    parser.SetText("");
    EXPECT_EQ(Current(), Bare(CSTI_EOF));
    EXPECT_EQ(parser.CurrTokenPos(), 0u);
    EXPECT_EQ(parser.TokenLength(), 0u);
    EXPECT_EQ(parser.Row(), 1u);
    EXPECT_EQ(parser.Col(), 1u);
    parser.Next();
    EXPECT_EQ(Current(), Bare(CSTI_EOF));
    EXPECT_EQ(parser.CurrTokenPos(), 0u);

    // Only blanks and comments: nothing reaches the caller.
    EXPECT_EQ(Scan(" \t\r\n{x}(*y*)//z"), std::vector<Token>{});
    EXPECT_TRUE(errors.empty());
}

// SetText resets the row and column left over from the earlier scan, which had reached row 3.
TEST_F(TokenizerTest, SetTextStartsOverAndKeepsItsOwnCopy) {
    Scan("a\n\nb");
    EXPECT_EQ(parser.Row(), 3u);

    rtl::AnsiString text("one two");
    parser.SetText(text);
    EXPECT_EQ(Current(), Ident("one", "ONE"));
    EXPECT_EQ(parser.Row(), 1u);
    EXPECT_EQ(parser.Col(), 1u);
    // Changing the caller's string afterwards does not change what is scanned.
    text.unique()[4] = 'T';
    text.unique()[5] = 'W';
    parser.Next();
    EXPECT_EQ(Current(), Ident("two", "TWO"));
}

// For an identifier already in upper case, and for a string literal, GetToken and OriginalToken
// share one buffer.
TEST_F(TokenizerTest, UpperCaseIdentifierSharesItsText) {
    parser.SetText("NAME");
    EXPECT_EQ(parser.GetToken().raw(), parser.OriginalToken().raw());
    parser.SetText("'s'");
    EXPECT_EQ(parser.GetToken().raw(), parser.OriginalToken().raw());
}

}  // namespace

namespace {

// The texts of a token asked for after the parser has moved on through many other tokens: the
// strings stay valid and unchanged, and every occurrence of one spelling shares one string.
TEST_F(TokenizerTest, IdentifierTextsAreSharedPerSpellingAndOutliveTheToken) {
    // Enough different names to make the name cache grow several times, each written in two
    // spellings and repeated.
    std::string text;
    // 3000 names in two spellings over two rounds make 12000 tokens. Copies of the texts are kept
    // while the parser moves on, and token i of the second round must match, buffer for buffer,
    // the token 6000 places earlier.
    std::vector<Token> expected;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 3000; ++i) {
            const std::string lower = "name_" + std::to_string(i);
            const std::string mixed = "Name_" + std::to_string(i);
            const std::string upper = "NAME_" + std::to_string(i);
            text += lower + " " + mixed + " ";
            expected.push_back(Ident(lower, upper));
            expected.push_back(Ident(mixed, upper));
        }
    }
    std::vector<rtl::AnsiString> originals;
    std::vector<rtl::AnsiString> uppers;
    parser.SetText(text);
    while (parser.CurrTokenID() != CSTI_EOF) {
        originals.push_back(parser.OriginalToken());
        uppers.push_back(parser.GetToken());
        parser.Next();
    }
    ASSERT_EQ(originals.size(), expected.size());
    const std::size_t half = expected.size() / 2;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].original);
        EXPECT_EQ(originals[i].str(), expected[i].original);
        EXPECT_EQ(uppers[i].str(), expected[i].token);
        // The second round reuses the strings of the first.
        if (i >= half) {
            EXPECT_EQ(originals[i].raw(), originals[i - half].raw());
            EXPECT_EQ(uppers[i].raw(), uppers[i - half].raw());
        }
    }
}

// A literal's text is made when asked for, also after a token before it was skipped unasked.
TEST_F(TokenizerTest, TextsAskedForOnlySomeTokens) {
    // Next skips "a" and "'x'" without reading their texts; the texts of "12" and "$1F" are still
    // produced correctly when asked for.
    parser.SetText("a 'x' 12 b $1F");
    parser.Next();
    parser.Next();
    EXPECT_EQ(Current(), Text(CSTI_Integer, "12"));
    parser.Next();
    parser.Next();
    EXPECT_EQ(Current(), Text(CSTI_HexInt, "$1F"));
    parser.Next();
    EXPECT_EQ(Current(), Bare(CSTI_EOF));
}

// A state saved without asking for the token's texts still restores them.
TEST_F(TokenizerTest, SavedStateCarriesTheTokenTexts) {
    parser.SetText("first second");
    // The state is saved right after SetText, before either text of "first" was read.
    const TPSPascalParser::ScanState saved = parser.SaveState();
    parser.SetText("'other'");
    EXPECT_EQ(Current(), Text(CSTI_String, "'other'"));
    // Restoring brings back both the current token and the scan position in the first text, so
    // Next continues with "second".
    parser.RestoreState(saved);
    EXPECT_EQ(Current(), Ident("first", "FIRST"));
    parser.Next();
    EXPECT_EQ(Current(), Ident("second", "SECOND"));
}

}  // namespace
