/*
 * Tests the Pascal preprocessor in two layers. The first is the scanner, which splits text into
 * ptDefine tokens for "{$...}" directives and ptOther tokens for everything else: plain text,
 * strings and all three comment forms. The second is TPSPreProcessor, driven through a fixture
 * whose need-file hook serves included files from a map and records every request. A run blanks
 * directives and inactive text into spaces, keeping their line breaks, and places an included
 * file's text in front of its blanked directive. The run also builds a line-info list that maps
 * output positions back to a file, a position in that file, a row and a column; message adjustment
 * and debug-position translation rely on this list. Failures surface as ZORPreProcessor exceptions
 * that carry the row and column.
 */
#include "engine/compiler/preprocessor.h"

#include <gtest/gtest.h>

#include <concepts>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/common/engine_errors.h"
#include "engine/compiler/messages.h"

namespace ps {
namespace {

using rtl::AnsiString;

// Names parameterised cases after their `name` member.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    // The name becomes part of the gtest test name, so the CamelCase names used below contain only
    // characters gtest accepts.
    return param.param.name;
}

// Failure output shows a parameterised case by its name.
template <class Case>
    requires std::same_as<decltype(Case::name), const char*>
void PrintTo(const Case& testCase, std::ostream* out) {
    *out << testCase.name;
}

// ---------------------------------------------------------------------------------------------
// Scanner

struct ScannedToken {
    // One scanned token. The defaulted == lets a whole scan be compared with the expected list in
    // a single check.
    TPSPascalPreProcessorType kind;
    std::string text;
    bool operator==(const ScannedToken&) const = default;
};

// Prints the kind as its number.
std::ostream& operator<<(std::ostream& out, const ScannedToken& token) {
    return out << int(token.kind) << ":\"" << token.text << '"';
}

// SetText already makes the first token current, so a token is read before each Next(). The
// closing ptEOF is not added to the list, which is why an empty text gives an empty list.
std::vector<ScannedToken> ScanAll(std::string_view text) {
    TPSPascalPreProcessorParser parser;
    parser.SetText(AnsiString(text));
    std::vector<ScannedToken> tokens;
    while (parser.TokenId() != ptEOF) {
        tokens.push_back({parser.TokenId(), std::string(parser.Token())});
        parser.Next();
    }
    return tokens;
}

struct ScanCase {
    const char* name;
    std::string_view text;
    std::vector<ScannedToken> tokens;
};

class PreProcessorParserScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(PreProcessorParserScan, SplitsTextIntoTokens) {
    EXPECT_EQ(ScanAll(GetParam().text), GetParam().tokens);
}

// The cases pin these rules. Plain text is cut wherever a string or comment starts. Only "{$"
// opens a directive, so "(*$", "{ $" and "//$" are comments. A lone "(" or "/" becomes a token of
// its own. A string ends at a line break. Unclosed comments and directives run to the end of the
// text. "(*)" does not close, because "*)" needs a star of its own. A "}" does not end a "(*"
// comment.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreProcessorParserScan,
    ::testing::Values(
        ScanCase{"Empty", "", {}},
        ScanCase{"CommentsStringsAndText",
                 "a := 'it''s'; {c} (*x*) // y\r\nb",
                 {{ptOther, "a := "}, {ptOther, "'it''s'"}, {ptOther, "; "}, {ptOther, "{c}"},
                  {ptOther, " "}, {ptOther, "(*x*)"}, {ptOther, " "}, {ptOther, "// y"},
                  {ptOther, "\r\nb"}}},
        ScanCase{"DirectiveAndLoneRoundAndSlash",
                 "{$IFDEF X}(b)/c",
                 {{ptDefine, "{$IFDEF X}"}, {ptOther, "("}, {ptOther, "b)"}, {ptOther, "/"}, {ptOther, "c"}}},
        ScanCase{"DirectiveLookalikesAreComments",
                 "(*$I x*){ $I x}//$I x",
                 {{ptOther, "(*$I x*)"}, {ptOther, "{ $I x}"}, {ptOther, "//$I x"}}},
        ScanCase{"StringStopsAtLineEnd", "'open\r\nx", {{ptOther, "'open"}, {ptOther, "\r\nx"}}},
        ScanCase{"StringHidesDirective", "'{$ENDIF}'x", {{ptOther, "'{$ENDIF}'"}, {ptOther, "x"}}},
        ScanCase{"UnclosedCommentRunsToEnd", "{ open\r\n(*", {{ptOther, "{ open\r\n(*"}}},
        ScanCase{"UnclosedDirectiveRunsToEnd", "{$DEFINE", {{ptDefine, "{$DEFINE"}}},
        ScanCase{"ParenStarCommentNeedsItsOwnStar", "(*)*)x", {{ptOther, "(*)*)"}, {ptOther, "x"}}},
        ScanCase{"BraceDoesNotEndParenStarComment", "(*}*)", {{ptOther, "(*}*)"}}}),
    CaseName<ScanCase>);

// Calling Next() past the end keeps ptEOF, and Pos stays at the text's length, which is 1 here.
TEST(PreProcessorParser, StaysAtEndOfText) {
    TPSPascalPreProcessorParser parser;
    parser.SetText("x");
    parser.Next();
    EXPECT_EQ(parser.TokenId(), ptEOF);
    parser.Next();
    EXPECT_EQ(parser.TokenId(), ptEOF);
    EXPECT_EQ(parser.Pos(), 1u);
}

TEST(PreProcessorParser, ReportsLinesAndTokenPositions) {
    // Offsets: "ab\r\n" 0-3, "{c\rd}" 4-8, "\n" 9, "  " 10-11, "{$X}" 12-15.
    TPSPascalPreProcessorParser parser;
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> lines;
    // The hook is given the new line's row, its column (always 1 here) and the offset of its first
    // byte.
    parser.SetOnNewLine([&](TPSPascalPreProcessorParser&, std::uint32_t row, std::uint32_t col, std::uint32_t pos) {
        lines.emplace_back(row, col, pos);
    });
    parser.SetText("ab\r\n{c\rd}\n  {$X}");

    std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t, std::uint32_t>> tokens;
    for (; parser.TokenId() != ptEOF; parser.Next()) {
        tokens.emplace_back(std::string(parser.Token()), parser.Row(), parser.Col(), parser.Pos());
    }
    using Line = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
    EXPECT_EQ(lines, (std::vector<Line>{{1, 1, 0}, {2, 1, 4}, {3, 1, 7}, {4, 1, 10}}));
    using Token = std::tuple<std::string, std::uint32_t, std::uint32_t, std::uint32_t>;
    // Each token carries the place where it starts. "\n  " begins at 9, which is still on row 3
    // (that row started at 7), so its column is 9 - 7 + 1 = 3.
    EXPECT_EQ(tokens, (std::vector<Token>{{"ab\r\n", 1, 1, 0}, {"{c\rd}", 2, 1, 4}, {"\n  ", 3, 3, 9},
                                          {"{$X}", 4, 3, 12}}));
}

// ---------------------------------------------------------------------------------------------
// Preprocessor fixture: the main file is "main.pas"; included files are served from `files`.

class PreProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Run passes this same name to PreProcess, so the main text comes from SetMainFile and not
        // from the hook.
        pp.SetMainFileName("main.pas");
        // Every request is recorded, including failed ones. Returning false for a name not in the
        // map makes the preprocessor raise "Unable to find file".
        pp.SetOnNeedFile([this](TPSPreProcessor&, const AnsiString& origin, AnsiString& name, AnsiString& output) {
            requests.emplace_back(origin.str(), name.str());
            const auto it = files.find(name.str());
            if (it == files.end()) return false;
            output = it->second;
            return true;
        });
    }

    std::string Run(std::string_view mainText) {
        pp.SetMainFile(AnsiString(mainText));
        AnsiString output;
        pp.PreProcess("main.pas", output);
        return output.str();
    }

    // Returns the exception's message, or "<no error>", so that a case which ought to fail but
    // does not shows up as a mismatch rather than a crash.
    std::string ErrorOf(std::string_view mainText) {
        try {
            Run(mainText);
        } catch (const ZORPreProcessor& e) {
            return e.what();
        }
        return "<no error>";
    }

    // An empty module name lets any file's range answer. pos is a position in the last run's
    // output.
    TPSLineInfoResults Where(std::size_t pos) {
        TPSLineInfoResults place;
        EXPECT_TRUE(pp.CurrentLineInfo().GetLineInfo("", static_cast<std::uint32_t>(pos), place))
            << "position " << pos;
        return place;
    }

    TPSPreProcessor pp;
    std::map<std::string, std::string> files;
    // Each pair holds the name of the including file (for a top-level include, the main file's
    // name) and the name that file asked for.
    std::vector<std::pair<std::string, std::string>> requests;  // (including file, requested name)
};

// Place of a position as (file, file-relative position, row, column).
using Place = std::tuple<std::string, std::uint32_t, std::uint32_t, std::uint32_t>;

Place AsPlace(const TPSLineInfoResults& r) { return {r.Name.str(), r.Pos, r.Row, r.Col}; }

// The text a directive or an inactive piece becomes: blanks, with its line breaks kept.
std::string Blanked(std::string_view text) {
    std::string out;
    for (const char c : text) out.push_back(c == '\r' || c == '\n' ? c : ' ');
    return out;
}

// ---------------------------------------------------------------------------------------------
// Conditionals: each case is a list of pieces, kept or blanked; the input is their
// concatenation, the expected output the same with the blanked pieces blanked.

struct Piece {
    std::string_view text;
    bool kept;
};
constexpr bool kKept = true;
constexpr bool kBlank = false;

struct ConditionalCase {
    const char* name;
    std::vector<Piece> pieces;
};

class PreProcessorConditionals : public PreProcessorTest, public ::testing::WithParamInterface<ConditionalCase> {};

TEST_P(PreProcessorConditionals, KeepsActiveTextAndBlanksTheRest) {
    std::string input;
    std::string expected;
    for (const Piece& piece : GetParam().pieces) {
        input += piece.text;
        expected += piece.kept ? std::string(piece.text) : Blanked(piece.text);
    }
    // WIN32 is already one of the platform symbols every run starts with; UndefTakesEffect and the
    // other WIN32 cases rely on it being defined.
    pp.Defines().Add("WIN32");
    const std::string output = Run(input);
    EXPECT_EQ(output, expected);
    // No case includes a file, so blanking must leave every byte in place.
    EXPECT_EQ(output.size(), input.size());
}

// Besides nesting, the cases show that symbols match regardless of case ("win32", "Foo" versus
// "FOO"), that trailing blanks after a symbol are ignored, and that directives inside strings or
// comments, active or not, are plain text.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreProcessorConditionals,
    ::testing::Values(
        ConditionalCase{"IfdefDefinedKeeps",
                        {{"a", kKept}, {"{$IFDEF WIN32}", kBlank}, {"b\r\n", kKept}, {"{$ENDIF}", kBlank}, {"c", kKept}}},
        ConditionalCase{"IfndefDefinedBlanks",
                        {{"{$IFNDEF WIN32}", kBlank}, {"b := 'x';\r\n(* c *)", kBlank}, {"{$ENDIF}", kBlank}, {"c", kKept}}},
        ConditionalCase{"IfdefUndefinedTakesElse",
                        {{"{$IFDEF NOPE}", kBlank}, {"a", kBlank}, {"{$ELSE}", kBlank}, {"b", kKept}, {"{$ENDIF}", kBlank}}},
        ConditionalCase{"IfdefDefinedSkipsElse",
                        {{"{$IFDEF win32}", kBlank}, {"a", kKept}, {"{$ELSE}", kBlank}, {"b", kBlank}, {"{$ENDIF}", kBlank}}},
        ConditionalCase{"IfndefUndefinedKeeps",
                        {{"{$IFNDEF NOPE}", kBlank}, {"a", kKept}, {"{$ELSE}", kBlank}, {"b", kBlank}, {"{$ENDIF}", kBlank}}},
        ConditionalCase{"InnerInactiveInsideActive",
                        {{"{$IFDEF WIN32}", kBlank}, {"a", kKept}, {"{$IFDEF NOPE}", kBlank}, {"b", kBlank},
                         {"{$ELSE}", kBlank}, {"c", kKept}, {"{$ENDIF}", kBlank}, {"d", kKept}, {"{$ENDIF}", kBlank}}},
        // The inner conditional's ELSE must not switch text on inside an inactive branch.
        ConditionalCase{"InnerElseInsideInactiveStaysOff",
                        {{"{$IFDEF NOPE}", kBlank}, {"a", kBlank}, {"{$IFDEF OTHER}", kBlank}, {"b", kBlank},
                         {"{$ELSE}", kBlank}, {"c", kBlank}, {"{$ENDIF}", kBlank}, {"d", kBlank},
                         {"{$ELSE}", kBlank}, {"e", kKept}, {"{$ENDIF}", kBlank}}},
        ConditionalCase{"InnerIfndefInsideInactiveStaysOff",
                        {{"{$IFNDEF WIN32}", kBlank}, {"{$IFNDEF NOPE}", kBlank}, {"a", kBlank}, {"{$ENDIF}", kBlank},
                         {"{$ENDIF}", kBlank}, {"b", kKept}}},
        ConditionalCase{"DefineTakesEffect",
                        {{"{$DEFINE Foo}", kBlank}, {"{$IFDEF FOO}", kBlank}, {"a", kKept}, {"{$ENDIF}", kBlank}}},
        ConditionalCase{"UndefTakesEffect",
                        {{"{$UNDEF WIN32}", kBlank}, {"{$IFDEF WIN32}", kBlank}, {"a", kBlank}, {"{$ENDIF}", kBlank}}},
        ConditionalCase{"DefineInInactiveTextIgnored",
                        {{"{$IFDEF NOPE}", kBlank}, {"{$DEFINE FOO}", kBlank}, {"{$ENDIF}", kBlank},
                         {"{$IFDEF FOO}", kBlank}, {"a", kBlank}, {"{$ENDIF}", kBlank}}},
        ConditionalCase{"UndefInInactiveTextIgnored",
                        {{"{$IFDEF NOPE}", kBlank}, {"{$UNDEF WIN32}", kBlank}, {"{$ENDIF}", kBlank},
                         {"{$IFDEF WIN32}", kBlank}, {"a", kKept}, {"{$ENDIF}", kBlank}}},
        ConditionalCase{"TrailingBlanksOfParameterIgnored",
                        {{"{$IFDEF WIN32  }", kBlank}, {"a", kKept}, {"{$ENDIF}", kBlank}}},
        ConditionalCase{"DirectiveInsideStringOrCommentIsText",
                        {{"s := '{$IFDEF NOPE}'; // {$IFDEF NOPE}\r\n(*{$ENDIF}*)", kKept}}},
        ConditionalCase{"InactiveStringHidesEndif",
                        {{"{$IFDEF NOPE}", kBlank}, {"'{$ENDIF}'", kBlank}, {"{$ENDIF}", kBlank}, {"x", kKept}}}),
    CaseName<ConditionalCase>);

TEST_F(PreProcessorTest, BlankedRegionKeepsItsLengthAndLineBreaks) {
    const std::string output = Run("a{$IFDEF NOPE}b\r\nc{$ENDIF}d\r\ne");
    // "{$IFDEF NOPE}" is 13 bytes, "b" and "c" each become one space, the line break stays, and
    // "{$ENDIF}" becomes 8 spaces.
    EXPECT_EQ(output, "a" + std::string(13, ' ') + " \r\n " + std::string(8, ' ') + "d\r\ne");
    // Rows of later lines are those of the file, also as the compiler counts them.
    EXPECT_EQ(AsPlace(Where(output.find('e'))), (Place{"main.pas", 29, 3, 1}));
}

// ---------------------------------------------------------------------------------------------
// Symbols

TEST(PreProcessorSymbols, CreateSetsDefaults) {
    // Only CurrentDefines, the symbols a run works with, starts with the four platform symbols;
    // Defines, the list a caller adds to, starts empty.
    TPSPreProcessor pp;
    EXPECT_EQ(pp.MaxLevel(), 20);
    EXPECT_EQ(pp.CurrentDefines().Count(), 4u);
    for (const char* symbol : {"VER23", "CPU386", "MSWINDOWS", "WIN32"}) {
        EXPECT_TRUE(pp.CurrentDefines().Contains(symbol)) << symbol;
    }
    EXPECT_EQ(pp.Defines().Count(), 0u);
}

TEST(PreProcessorSymbols, DefineListUpperCasesAndIgnoresDuplicates) {
    // Add upper-cases only a..z and skips a name already present, so "abc" followed by "ABC"
    // leaves a single entry. Contains and Remove upper-case their argument in the same way.
    TPSDefineList list;
    list.Add("abc");
    list.Add("ABC");
    list.Add("x\xE9");
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(list[0], "ABC");
    EXPECT_EQ(list[1], "X\xE9");  // only a..z change case
    EXPECT_TRUE(list.Contains("aBc"));
    list.Remove("Abc");
    EXPECT_FALSE(list.Contains("ABC"));
    EXPECT_EQ(list.Count(), 1u);
}

TEST_F(PreProcessorTest, EachRunStartsFromPlatformSymbolsAndDefines) {
    // The platform symbols stay defined in every run; a symbol defined by one run is not
    // seen by the next, one in Defines is.
    EXPECT_EQ(Run("{$IFDEF WIN32}a{$ENDIF}"), std::string(14, ' ') + "a" + std::string(8, ' '));
    // "{$IFNDEF MSWINDOWS}" is 19 bytes, and the inactive "a" is blanked as well.
    EXPECT_EQ(Run("{$IFNDEF MSWINDOWS}a{$ENDIF}"), std::string(19, ' ') + " " + std::string(8, ' '));
    Run("{$DEFINE X}");
    // After a run, CurrentDefines still holds what that run defined; it is rebuilt only when the
    // next run starts.
    EXPECT_TRUE(pp.CurrentDefines().Contains("X"));
    // X is gone in the new run, so all 10 + 1 + 8 = 19 bytes are blanked.
    EXPECT_EQ(Run("{$IFDEF X}a{$ENDIF}"), std::string(19, ' '));
    pp.Defines().Add("x");
    EXPECT_EQ(Run("{$IFDEF X}a{$ENDIF}"), std::string(10, ' ') + "a" + std::string(8, ' '));
}

TEST_F(PreProcessorTest, ClearEmptiesEverything) {
    files["inc"] = "i";
    pp.Defines().Add("A");
    Run("{$I inc}");
    // One entry for the main file and one for "inc".
    ASSERT_EQ(pp.CurrentLineInfo().Count(), 2u);
    // Clear empties the line info and resets Current to -1, empties both symbol lists and drops
    // the main text, but keeps the main file name.
    pp.Clear();
    EXPECT_EQ(pp.CurrentLineInfo().Count(), 0u);
    EXPECT_EQ(pp.CurrentLineInfo().Current(), -1);
    EXPECT_EQ(pp.Defines().Count(), 0u);
    EXPECT_EQ(pp.CurrentDefines().Count(), 0u);
    EXPECT_TRUE(pp.MainFile().empty());
    EXPECT_EQ(pp.MainFileName(), "main.pas");
}

// ---------------------------------------------------------------------------------------------
// Includes and position mapping

TEST_F(PreProcessorTest, IncludeStandsBeforeTheDirectiveBlanks) {
    files["inc.pas"] = "a\r\nbb\r\nccc";
    const std::string output = Run("begin\r\n{$I inc.pas}x := 1;\r\nend.");
    EXPECT_EQ(output, "begin\r\na\r\nbb\r\nccc" + std::string(12, ' ') + "x := 1;\r\nend.");
    EXPECT_EQ(requests, (std::vector<std::pair<std::string, std::string>>{{"main.pas", "inc.pas"}}));

    const TPSLineInfoList& info = pp.CurrentLineInfo();
    ASSERT_EQ(info.Count(), 2u);
    EXPECT_EQ(info.Items(0).FFileName, "main.pas");
    EXPECT_EQ(info.Items(0).FStartPos, 0u);
    // The main file's entry spans the whole output; entry ends are exclusive, so the included file
    // covers 7..16, that is, 7 plus its 10 bytes.
    EXPECT_EQ(info.Items(0).FEndPos, output.size());
    EXPECT_EQ(info.Items(1).FFileName, "inc.pas");
    EXPECT_EQ(info.Items(1).FStartPos, 7u);
    EXPECT_EQ(info.Items(1).FEndPos, 17u);
    EXPECT_EQ(info.Current(), -1);

    EXPECT_EQ(AsPlace(Where(output.find('a'))), (Place{"inc.pas", 0, 1, 1}));         // first line
    EXPECT_EQ(AsPlace(Where(output.find("ccc") + 2)), (Place{"inc.pas", 9, 3, 3}));    // last line
    // The first blank of the directive maps back to where the directive stands in main.pas: offset
    // 7, row 2.
    EXPECT_EQ(AsPlace(Where(output.find("ccc") + 3)), (Place{"main.pas", 7, 2, 1}));   // directive
    // Past the inclusion, main-file offsets are output offsets minus the 10 included bytes: 'x' is
    // at 29 in the output and at 19 in main.pas, column 13.
    EXPECT_EQ(AsPlace(Where(output.find('x'))), (Place{"main.pas", 19, 2, 13}));       // same line
    EXPECT_EQ(AsPlace(Where(output.find("end"))), (Place{"main.pas", 28, 3, 1}));      // later line
}

TEST_F(PreProcessorTest, NestedIncludesMapToTheirFiles) {
    files["a"] = "A1\r\n{$I b}A2";
    files["b"] = "B\r\nB2";
    const std::string output = Run("x{$I a}y\r\nz");
    EXPECT_EQ(output, "xA1\r\nB\r\nB2" + Blanked("{$I b}") + "A2" + Blanked("{$I a}") + "y\r\nz");
    // A nested request names the included file that contains it as its origin.
    EXPECT_EQ(requests, (std::vector<std::pair<std::string, std::string>>{{"main.pas", "a"}, {"a", "b"}}));

    EXPECT_EQ(AsPlace(Where(output.find("A1"))), (Place{"a", 0, 1, 1}));
    EXPECT_EQ(AsPlace(Where(output.find("B2") + 1)), (Place{"b", 4, 2, 2}));
    EXPECT_EQ(AsPlace(Where(output.find("A2"))), (Place{"a", 10, 2, 7}));
    EXPECT_EQ(AsPlace(Where(output.find('y'))), (Place{"main.pas", 7, 1, 8}));
    EXPECT_EQ(AsPlace(Where(output.find('z'))), (Place{"main.pas", 10, 2, 1}));
}

TEST_F(PreProcessorTest, IncludeDirectiveSpanningLinesKeepsLaterColumns) {
    files["i"] = "III";
    const std::string output = Run("{$I i\r\n}x");
    EXPECT_EQ(output, "III" + Blanked("{$I i\r\n}") + "x");
    // 'x' follows the "\r\n" inside the directive, so it is at column 2 of row 2 and at offset 8
    // in main.pas.
    EXPECT_EQ(AsPlace(Where(output.find('x'))), (Place{"main.pas", 8, 2, 2}));
}

TEST_F(PreProcessorTest, HookMayRenameTheIncludedFile) {
    // A name rewritten by the hook becomes the origin of nested requests and the file name stored
    // in the line info.
    std::vector<std::string> origins;
    pp.SetOnNeedFile([&](TPSPreProcessor&, const AnsiString& origin, AnsiString& name, AnsiString& output) {
        origins.push_back(origin.str());
        output = name == "a" ? "{$I b}" : "b";
        name = AnsiString("dir/") + name;
        return true;
    });
    const std::string output = Run("{$I a}");
    EXPECT_EQ(origins, (std::vector<std::string>{"main.pas", "dir/a"}));
    EXPECT_EQ(Where(output.find('b')).Name, "dir/b");
}

TEST_F(PreProcessorTest, IncludeInInactiveTextIsNotRead) {
    // The directive stands in inactive text, so the hook is never asked, only the main file gets a
    // line-info entry, and all 13 + 12 + 8 bytes are blanked.
    const std::string output = Run("{$IFDEF NOPE}{$I missing}{$ENDIF}");
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(pp.CurrentLineInfo().Count(), 1u);
    EXPECT_EQ(output, std::string(33, ' '));
}

TEST_F(PreProcessorTest, IncludedFileSharesTheConditionalState) {
    files["defs"] = "{$DEFINE FROMINC}";
    // A DEFINE inside an included file stays in effect in the including file after the include.
    const std::string output = Run("{$I defs}{$IFDEF FROMINC}k{$ENDIF}");
    EXPECT_NE(output.find('k'), std::string::npos);
}

class PreProcessorIncludeDepth : public PreProcessorTest {
protected:
    // Serves f1 .. fDepth, each including the next; the deepest holds plain text.
    void Chain(int depth) {
        // For f1 up to f(depth - 1), each file's text is just the include of the next file.
        for (int i = 1; i <= depth; ++i) {
            files["f" + std::to_string(i)] = i < depth ? "{$I f" + std::to_string(i + 1) + "}" : "leaf";
        }
    }
};

TEST_F(PreProcessorIncludeDepth, TwentyLevelsAreAllowed) {
    // Twenty files nested below the main file give 21 line-info entries, one for each file.
    Chain(20);
    const std::string output = Run("{$I f1}");
    EXPECT_EQ(pp.CurrentLineInfo().Count(), 21u);
    EXPECT_EQ(Where(output.find("leaf")).Name, "f20");
}

TEST_F(PreProcessorIncludeDepth, TwentyOneLevelsRaise) {
    Chain(21);
    // f21 sits one level past the default MaxLevel of 20. The message names the file that failed
    // and the file that included it.
    EXPECT_EQ(ErrorOf("{$I f1}"), "Too many nested include files while processing 'f21' from 'f20'");
}

TEST_F(PreProcessorIncludeDepth, MaxLevelIsAdjustable) {
    Chain(3);
    pp.SetMaxLevel(2);
    // With a limit of 2, the third level, f3, is the first one refused.
    EXPECT_EQ(ErrorOf("{$I f1}"), "Too many nested include files while processing 'f3' from 'f2'");
}

struct LastLineCase {
    const char* name;
    std::string_view text;
    std::uint32_t row;
    std::uint32_t col;
};

class PreProcessorLastLine : public PreProcessorTest, public ::testing::WithParamInterface<LastLineCase> {};

// The last byte of the file is on its last line, whatever the line breaks.
TEST_P(PreProcessorLastLine, LastByteMapsToLastLine) {
    // No case includes a file, so output offsets equal main-file offsets. For example, in
    // "ab\r\n{$DEFINE X}" the last byte is at 14 and row 2 starts at 4, giving column 11.
    const std::string output = Run(GetParam().text);
    const std::size_t last = output.size() - 1;
    EXPECT_EQ(AsPlace(Where(last)), (Place{"main.pas", static_cast<std::uint32_t>(last), GetParam().row, GetParam().col}));
}

INSTANTIATE_TEST_SUITE_P(Cases, PreProcessorLastLine,
                         ::testing::Values(LastLineCase{"OneLine", "x", 1, 1},
                                           LastLineCase{"CrLf", "ab\r\ncd", 2, 2},
                                           LastLineCase{"Lf", "ab\ncd", 2, 2},
                                           LastLineCase{"Cr", "ab\rcd", 2, 2},
                                           LastLineCase{"EmptyLineBefore", "ab\r\n\r\ncde", 3, 3},
                                           LastLineCase{"BreakInComment", "{a\r\nb}cd", 2, 4},
                                           LastLineCase{"EndsWithDirective", "ab\r\n{$DEFINE X}", 2, 11}),
                         CaseName<LastLineCase>);

TEST_F(PreProcessorTest, EndOfOutputMapsToEndOfMainFile) {
    // The compiler reports a missing end at the position just past the text.
    files["i"] = "ii";
    const std::string output = Run("{$I i}ab\r\n");
    // Only the position exactly at the end of the output maps: main.pas is 10 bytes long and its
    // inclusion added 2 bytes, so output offset 12 maps to offset 10, row 2, column 1. One byte
    // further is rejected.
    EXPECT_EQ(AsPlace(Where(output.size())), (Place{"main.pas", 10, 2, 1}));
    TPSLineInfoResults place;
    EXPECT_FALSE(pp.CurrentLineInfo().GetLineInfo("", static_cast<std::uint32_t>(output.size() + 1), place));
}

TEST_F(PreProcessorTest, LookupByModuleNameIgnoresCase) {
    files["Inc.pas"] = "a\nb";
    // The output is "xy", then "a\nb" at offsets 2..4, then the blanked directive.
    Run("xy{$I Inc.pas}");
    TPSLineInfoResults place;
    // The name is matched regardless of case, and the position is still an output position: offset
    // 4 is the 'b' of Inc.pas, at offset 2 of that file.
    ASSERT_TRUE(pp.CurrentLineInfo().GetLineInfo("main.PAS", 1, place));
    EXPECT_EQ(AsPlace(place), (Place{"main.pas", 1, 1, 2}));
    ASSERT_TRUE(pp.CurrentLineInfo().GetLineInfo("INC.PAS", 4, place));
    EXPECT_EQ(AsPlace(place), (Place{"Inc.pas", 2, 2, 1}));
    EXPECT_FALSE(pp.CurrentLineInfo().GetLineInfo("other", 1, place));
}

TEST_F(PreProcessorTest, EmptyIncludedFileTakesNoRoom) {
    files["empty"] = "";
    const std::string output = Run("a{$I empty}b");
    // An empty file adds no bytes, so 'b' keeps its main-file offset: 1 + 10 bytes of directive =
    // 11.
    EXPECT_EQ(output, "a" + std::string(10, ' ') + "b");
    EXPECT_EQ(AsPlace(Where(output.find('b'))), (Place{"main.pas", 11, 1, 12}));
}

// ---------------------------------------------------------------------------------------------
// Errors

struct ErrorCase {
    const char* name;
    std::string_view text;
    const char* message;
};

class PreProcessorErrors : public PreProcessorTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(PreProcessorErrors, RaisesWithPosition) {
    // Only the last case includes bad.inc. Its ENDIF on row 2 has no IFDEF in that file.
    files["bad.inc"] = "x\r\n{$ENDIF}";
    EXPECT_EQ(ErrorOf(GetParam().text), GetParam().message);
}

// Positions are the row and column where the offending directive starts in the file that holds it.
// A lone "\r" also starts a new row, and a tab separates parameters just as a space does. ELSE and
// unknown directives are checked even in inactive text: the second ELSE starts at offset 30 (13 +
// 10 + 7), which is column 31. DefineNotClosed has no position.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreProcessorErrors,
    ::testing::Values(
        ErrorCase{"DefineNotClosed", "{$IFDEF WIN32}x", "Define not closed"},
        ErrorCase{"UnknownInclude", "{$I missing.inc}", "Unable to find file 'missing.inc' used from 'main.pas'"},
        ErrorCase{"DefineTwoSymbols", "x\r\n  {$DEFINE A B}", "Too many parameters at 2:3"},
        ErrorCase{"UndefTwoSymbols", "{$UNDEF A B}", "Too many parameters at 1:1"},
        ErrorCase{"IfdefTwoSymbols", "ab{$IFDEF A B}{$ENDIF}", "Too many parameters at 1:3"},
        ErrorCase{"IfndefTabSeparated", "{$IFNDEF A\tB}{$ENDIF}", "Too many parameters at 1:1"},
        ErrorCase{"ElseWithParameter", "{$IFDEF A}{$ELSE B}{$ENDIF}", "Too many parameters at 1:11"},
        ErrorCase{"ElseWithoutIfdef", "ab{$ELSE}", "No IFDEF for ELSE at 1:3"},
        ErrorCase{"ElseTwice", "{$IFDEF A}\n{$ELSE}\n {$ELSE}{$ENDIF}", "Can't use ELSE twice at 3:2"},
        ErrorCase{"ElseTwiceInInactiveText", "{$IFDEF NOPE}{$IFDEF A}{$ELSE}{$ELSE}{$ENDIF}{$ENDIF}",
                  "Can't use ELSE twice at 1:31"},
        ErrorCase{"EndifWithoutIfdef", "(*\r\n*)\r {$ENDIF}", "No IFDEF for ENDIF at 3:2"},
        ErrorCase{"UnknownDirective", "{\n}\n\n{$FOO bar}", "Unknown compiler directives at 4:1"},
        ErrorCase{"UnknownDirectiveInInactiveText", "{$IFDEF NOPE}{$FOO}{$ENDIF}",
                  "Unknown compiler directives at 1:14"},
        ErrorCase{"ErrorInIncludedFileUsesItsRows", "\r\n\r\n{$I bad.inc}", "No IFDEF for ENDIF at 2:1"}),
    CaseName<ErrorCase>);

TEST_F(PreProcessorTest, ErrorsAreEngineExceptions) {
    try {
        Run("{$ENDIF}");
        FAIL() << "no exception";
    } catch (const rtl::Exception& e) {
        // The exception is caught as rtl::Exception, so ZORPreProcessor derives from it, and
        // Message() gives the same text as the checks that use what().
        EXPECT_NE(dynamic_cast<const ZORPreProcessor*>(&e), nullptr);
        EXPECT_EQ(e.Message(), "No IFDEF for ENDIF at 1:1");
    }
}

TEST_F(PreProcessorTest, MainFileNeedsItsNameOrTheHook) {
    // Without a hook, only the main file's own name can be resolved, and the top-level request has
    // an empty origin. An include then fails in the same way as when the hook returns false.
    pp.SetOnNeedFile(nullptr);
    pp.SetMainFile("x");
    AnsiString output;
    try {
        pp.PreProcess("other.pas", output);
        FAIL() << "no exception";
    } catch (const ZORPreProcessor& e) {
        EXPECT_STREQ(e.what(), "Unable to find file 'other.pas' used from ''");
    }
    EXPECT_EQ(ErrorOf("{$I x.inc}"), "Unable to find file 'x.inc' used from 'main.pas'");
}

TEST_F(PreProcessorTest, FailedRunLeavesNoOpenConditional) {
    // The run raises with an IFDEF still open. The next run must still start with no open
    // conditional, so "a" comes out unchanged.
    EXPECT_EQ(ErrorOf("{$IFDEF NOPE}{$FOO}"), "Unknown compiler directives at 1:14");
    EXPECT_EQ(Run("a"), "a");
}

// ---------------------------------------------------------------------------------------------
// Directive hooks

struct SeenDirective {
    std::string name;
    std::string param;
    bool active;
    bool operator==(const SeenDirective&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SeenDirective& d) {
    // Prints "+" for a directive that was seen in active text and "-" for one seen in inactive
    // text.
    return out << d.name << "(" << d.param << ")" << (d.active ? "+" : "-");
}

TEST_F(PreProcessorTest, DirectiveHookSeesEveryDirectiveFirst) {
    std::vector<SeenDirective> seen;
    // The hook is called before any built-in handling, with the name upper-cased and the
    // parameter's own case kept. For "{$Custom  x y }", the one blank after the name separates it,
    // the trailing blank is dropped, and the parameter is " x y".
    pp.SetOnProcessDirective([&](TPSPreProcessor& sender, TPSPascalPreProcessorParser& parser, bool active,
                                 const AnsiString& name, const AnsiString& param, bool& Continue) {
        EXPECT_EQ(&sender, &pp);
        EXPECT_EQ(parser.TokenId(), ptDefine);
        seen.push_back({name.str(), param.str(), active});
        // Setting Continue to false for CUSTOM stops the preprocessor from treating it as unknown,
        // so no error is raised.
        if (name == "CUSTOM") Continue = false;
    });
    const std::string text = "{$define Foo}{$IFDEF NOPE}{$Custom  x y }{$ENDIF}";
    EXPECT_EQ(Run(text), std::string(text.size(), ' '));
    EXPECT_EQ(seen, (std::vector<SeenDirective>{
                        {"DEFINE", "Foo", true}, {"IFDEF", "NOPE", true}, {"CUSTOM", " x y", false}, {"ENDIF", "", false}}));
}

TEST_F(PreProcessorTest, DirectiveHookCanReplaceBuiltInHandling) {
    pp.SetOnProcessDirective([](TPSPreProcessor&, TPSPascalPreProcessorParser&, bool, const AnsiString& name,
                                const AnsiString&, bool& Continue) { Continue = name != "DEFINE"; });
    EXPECT_EQ(Run("{$DEFINE X}{$IFDEF X}a{$ENDIF}"), std::string(30, ' '));
}

TEST_F(PreProcessorTest, UnknownDirectiveHookMayAcceptIt) {
    std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>> seen;
    // This hook is called only for names the preprocessor does not know, so DEFINE never reaches
    // it. The parser is positioned at the directive, which is why row 2, column 2 is recorded.
    pp.SetOnProcessUnknowDirective([&](TPSPreProcessor&, TPSPascalPreProcessorParser& parser, bool active,
                                       const AnsiString& name, const AnsiString& param, bool& Continue) {
        EXPECT_TRUE(active);
        seen.emplace_back(name.str() + "/" + param.str(), parser.Row(), parser.Col());
        // Continue = false accepts MINE; any other name leaves Continue true, and the usual error
        // follows, as the last check shows.
        Continue = name != "MINE";
    });
    EXPECT_EQ(Run("a\n {$MINE p}{$DEFINE X}"), "a\n" + std::string(21, ' '));
    EXPECT_EQ(seen, (std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>>{{"MINE/p", 2, 2}}));
    EXPECT_EQ(ErrorOf("{$OTHER}"), "Unknown compiler directives at 1:1");
}

// ---------------------------------------------------------------------------------------------
// Messages and debug positions

TEST_F(PreProcessorTest, AdjustMessageMovesItToItsFile) {
    files["inc.pas"] = "a\r\nbb\r\nccc";
    const std::string output = Run("begin\r\n{$I inc.pas}x := 1;\r\nend.");

    // "ccc" is at output offset 7 + 7, so the error sits at 15, which is offset 8 of inc.pas, row
    // 3, column 2. The row and column given here (3, 10) are replaced.
    TPSPascalCompilerError error(ecSemicolonExpected);
    error.SetCustomPos(static_cast<std::uint32_t>(output.find("ccc") + 1), 3, 10);
    pp.AdjustMessage(error);
    EXPECT_EQ(error.ModuleName(), "inc.pas");
    EXPECT_EQ(error.Pos(), 8u);
    EXPECT_EQ(error.Row(), 3u);
    EXPECT_EQ(error.Col(), 2u);
    EXPECT_EQ(error.MessageToString(), "[Error] inc.pas(3:2): Semicolon (';') expected");

    TPSPascalCompilerHint outside(ehVariableNotUsed);
    // Offset 1000 lies outside every range, so the module name stays empty and the position, row
    // and column are kept as given.
    outside.SetCustomPos(1000, 7, 8);
    pp.AdjustMessage(outside);
    EXPECT_TRUE(outside.ModuleName().empty());
    EXPECT_EQ(std::make_tuple(outside.Pos(), outside.Row(), outside.Col()), std::make_tuple(1000u, 7u, 8u));
}

TEST_F(PreProcessorTest, AdjustMessagesCoversARange) {
    files["inc.pas"] = "a\r\nbb";
    const std::string output = Run("x\r\n{$I inc.pas}y");
    std::vector<std::unique_ptr<TPSPascalCompilerMessage>> messages;
    messages.push_back(std::make_unique<TPSPascalCompilerWarning>(ewIsNotNeeded));
    messages.push_back(std::make_unique<TPSPascalCompilerError>(ecSyntaxError));
    messages[0]->SetCustomPos(static_cast<std::uint32_t>(output.find("bb")), 2, 1);
    // 'y' is at output offset 20 (3 + 5 + 12) and at 15 in main.pas, column 13 of row 2; the
    // column 20 given here is replaced.
    messages[1]->SetCustomPos(static_cast<std::uint32_t>(output.find('y')), 2, 20);
    pp.AdjustMessages(messages);
    EXPECT_EQ(messages[0]->MessageToString(), "[Warning] inc.pas(2:1):  is not needed");
    EXPECT_EQ(messages[1]->MessageToString(), "[Error] main.pas(2:13): Syntax error");
}

TEST_F(PreProcessorTest, TranslatesDebugPositions) {
    files["inc.pas"] = "p\r\nq";
    const std::string output = Run("a\r\n{$I inc.pas} b");
    std::uint32_t pos = static_cast<std::uint32_t>(output.find('q'));
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    AnsiString fileName;
    // pos is both input and output: it enters as an output offset and leaves as the offset in the
    // file found, here 3 for the 'q' after "p\r\n".
    ASSERT_TRUE(pp.TranslateLineInfo(pos, row, col, fileName));
    EXPECT_EQ(std::make_tuple(fileName.str(), pos, row, col), std::make_tuple(std::string("inc.pas"), 3u, 2u, 1u));

    pos = static_cast<std::uint32_t>(output.find('b'));
    ASSERT_TRUE(pp.TranslateLineInfo(pos, row, col, fileName));
    // 'b' comes after the 12 blanks and one space, at offset 16 in main.pas, column 14.
    EXPECT_EQ(std::make_tuple(fileName.str(), pos, row, col), std::make_tuple(std::string("main.pas"), 16u, 2u, 14u));

    pos = 5000;
    row = 9;
    // On failure, pos and row are left as they were.
    EXPECT_FALSE(pp.TranslateLineInfo(pos, row, col, fileName));
    EXPECT_EQ(std::make_tuple(pos, row), std::make_tuple(5000u, 9u));
}

}  // namespace
}  // namespace ps
