// TPerlRegEx replacing: the template language (a table of templates over one match), Replace
// and ReplaceAll with their positions, and Split with its Limit rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/component/regex/perl_regex.h"
#include "platform/classes/strings.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace ps {
namespace {

rtl::UnicodeString U(const std::string& utf8) { return rtl::Utf8ToUtf16(utf8); }
std::string S(const rtl::UnicodeString& text) { return rtl::Utf16ToUtf8(text.view()); }

// RegExErrorOf runs the action and returns an ERegExError's message, or "no error"; any other
// exception passes through to the test.
template <typename F>
std::string RegExErrorOf(F&& action) {
    try {
        action();
    } catch (const rtl::ERegExError& e) {
        return e.Message().str();
    }
    return "no error";
}

// ---- Templates ----

struct TemplateCase {
    const char* Template;
    const char* Expected;  // the replacement, or the error text
};

// PrintTo lets gtest name a failing parameter by its template text.
void PrintTo(const TemplateCase& c, std::ostream* out) { *out << c.Template; }

// The match: "hello-wORLD" in "say hello-wORLD now"; group 1 "hello", group 2 (named "name")
// "wORLD"; group 3 of the pattern takes no part, so the match has two groups.
class ReplacementTemplateTest : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(ReplacementTemplateTest, ExpandsForTheCurrentMatch) {
    const TemplateCase& c = GetParam();
    TPerlRegEx re;
    re.SetRegEx(U("(\\w+)-(?<name>\\w+)(x)?"));
    re.SetSubject(U("say hello-wORLD now"));
    ASSERT_TRUE(re.Match());
    ASSERT_EQ(re.SubExpressionCount(), 2);
    re.SetReplacement(U(c.Template));
    std::string result;
    const std::string error = RegExErrorOf([&] { result = S(re.ComputeReplacement()); });
    // A result and an error message share one expected column: when ComputeReplacement throws, its
    // message stands in for the result.
    EXPECT_EQ(error == "no error" ? result : error, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ReplacementTemplateTest,
    ::testing::Values(
        // Plain text and group numbers.
        TemplateCase{"plain text", "plain text"}, TemplateCase{"$1", "hello"}, TemplateCase{"\\1", "hello"},
        TemplateCase{"$0", "hello-wORLD"}, TemplateCase{"<$2|$1>", "<wORLD|hello>"},
        TemplateCase{"$3", ""},              // in the pattern, no part in the match
        TemplateCase{"$9", ""},              // no such group
        TemplateCase{"$12", "hello2"},       // the pattern has 3 groups: one digit only
        TemplateCase{"\\21", "wORLD1"},
        // Braces and names.
        TemplateCase{"${2}", "wORLD"}, TemplateCase{"${name}", "wORLD"}, TemplateCase{"\\g<name>", "wORLD"},
        TemplateCase{"\\g<1>", "hello"}, TemplateCase{"${nope}", ""}, TemplateCase{"\\g<nope>", ""},
        TemplateCase{"${1", "${1"}, TemplateCase{"${}", "${}"}, TemplateCase{"${a b}", "${a b}"},
        TemplateCase{"\\g<name", "\\g<name"}, TemplateCase{"\\g", "\\g"},
        // The match and its surroundings.
        TemplateCase{"[$&]", "[hello-wORLD]"}, TemplateCase{"$+", "wORLD"}, TemplateCase{"[$`]", "[say ]"},
        TemplateCase{"[$']", "[ now]"}, TemplateCase{"[$_]", "[say hello-wORLD now]"},
        // Escapes.
        TemplateCase{"$$1", "$1"}, TemplateCase{"\\$1", "$1"}, TemplateCase{"\\\\1", "\\1"},
        TemplateCase{"a\\\\\\2", "a\\wORLD"}, TemplateCase{"100$ and $x", "100$ and $x"},
        TemplateCase{"\\n\\t", "\\n\\t"},
        // Letter case of a group.
        TemplateCase{"\\L$2", "world"}, TemplateCase{"\\U$1", "HELLO"}, TemplateCase{"\\F$2", "World"},
        TemplateCase{"\\I$2", "World"}, TemplateCase{"\\U\\1", "HELLO"}, TemplateCase{"\\U${name}", "WORLD"},
        TemplateCase{"\\L\\g<name>", "world"}, TemplateCase{"\\U$&", "HELLO-WORLD"}, TemplateCase{"\\L$+", "world"},
        TemplateCase{"\\U$9", ""}, TemplateCase{"\\Ux$1", "\\Uxhello"}, TemplateCase{"\\L$$", "\\L$"},
        // A "$" or backslash as the last character.
        TemplateCase{"a$", "Index out of bounds (3)"}, TemplateCase{"\\", "Index out of bounds (2)"},
        TemplateCase{"$1\\U$", "Index out of bounds (6)"}));

TEST(ReplacementTemplateCaseTest, LetterCaseOfNonAsciiTextAndWords) {
    TPerlRegEx re;
    re.SetOptions(BitOf(preSingleLine));
    re.SetRegEx(U("=(.*)"));
    re.SetSubject(U("=hELLO wide-world čUDO straße"));
    ASSERT_TRUE(re.Match());
    const std::vector<std::pair<std::string, std::string>> cases{
        {"\\U$1", "HELLO WIDE-WORLD ČUDO STRASSE"},
        {"\\L$1", "hello wide-world čudo straße"},
        {"\\F$1", "Hello wide-world čudo straße"},
        {"\\I$1", "Hello Wide-World Čudo Straße"},
    };
    for (const auto& [text, expected] : cases) {
        re.SetReplacement(U(text));
        EXPECT_EQ(S(re.ComputeReplacement()), expected) << text;
    }
}

// With twelve groups a reference reads two digits when they name an existing group. "$12" is group
// 12, "$13" is group 1 followed by "3", and "$05" and "${012}" ignore the leading zero.
TEST(ReplacementTemplateCaseTest, TwoDigitGroupsWhenThePatternHasThatMany) {
    TPerlRegEx re;
    re.SetRegEx(U("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)"));
    re.SetSubject(U("abcdefghijkl"));
    ASSERT_TRUE(re.Match());
    re.SetReplacement(U("$12|\\12|$11|$13|$1$2|$05|${012}"));
    EXPECT_EQ(S(re.ComputeReplacement()), "l|l|k|a3|ab|e|l");
}

// ---- Replace and ReplaceAll ----

TEST(PerlRegExReplaceTest, ReplaceAllOfAByB) {
    TPerlRegEx re;
    re.SetRegEx(U("a"));
    re.SetReplacement(U("b"));
    re.SetSubject(U("aaa"));
    EXPECT_TRUE(re.ReplaceAll());
    EXPECT_EQ(S(re.Subject()), "bbb");
    re.SetSubject(U("xyz"));
    // ReplaceAll returns false when nothing matches and leaves the subject as it was.
    EXPECT_FALSE(re.ReplaceAll());
    EXPECT_EQ(S(re.Subject()), "xyz");
}

struct ReplaceAllCase {
    const char* Pattern;
    const char* Replacement;
    const char* Subject;
    const char* Expected;
};

// PrintTo names a failing case by its pattern and replacement.
void PrintTo(const ReplaceAllCase& c, std::ostream* out) { *out << c.Pattern << " -> " << c.Replacement; }

class PerlRegExReplaceAllTest : public ::testing::TestWithParam<ReplaceAllCase> {};

TEST_P(PerlRegExReplaceAllTest, ReplacesEveryMatchOnce) {
    const ReplaceAllCase& c = GetParam();
    TPerlRegEx re;
    re.SetOptions(BitOf(preUnGreedy));  // UTF-8 mode
    re.SetRegEx(U(c.Pattern));
    re.SetReplacement(U(c.Replacement));
    re.SetSubject(U(c.Subject));
    EXPECT_TRUE(re.ReplaceAll());
    EXPECT_EQ(S(re.Subject()), c.Expected);
}

// "x*" also matches the empty text between characters, so "abc" gets a dash in each of its four
// gaps. Text that has been inserted is not searched again, so "a" to "aa" does not loop. "^"
// matches only once, at the start.
INSTANTIATE_TEST_SUITE_P(
    Cases, PerlRegExReplaceAllTest,
    ::testing::Values(ReplaceAllCase{"x*", "-", "abc", "-a-b-c-"},
                      ReplaceAllCase{"x*", "-", "axxb", "-a--b-"},
                      ReplaceAllCase{"a", "aa", "aXa", "aaXaa"},  // the replacement is not searched again
                      ReplaceAllCase{"(\\w+)@(\\w+)", "$2 at $1", "joe@home, ann@work", "home at joe, work at ann"},
                      ReplaceAllCase{"č", "c", "čačkalica č", "cackalica c"},
                      ReplaceAllCase{"(?<w>\\w+)", "\\F${w}", "two words", "Two Words"},
                      ReplaceAllCase{"\\s+", "", " a  b\tc ", "abc"},
                      ReplaceAllCase{"^", "> ", "line", "> line"}));

TEST(PerlRegExReplaceTest, ReplaceReturnsTheTextAndMovesStartAndStopWithTheSubject) {
    TPerlRegEx re;
    re.SetRegEx(U("(\\d+)"));
    re.SetReplacement(U("<$1>"));
    re.SetSubject(U("a1b22c333"));
    // Replace puts "<1>" in place of "1", which makes the subject two characters longer. Start
    // moves to 5, just after "<1>", and Stop moves from 6 to 8. After a Replace no match is
    // current until MatchAgain, which finds "22" at offset 6. That replacement moves Stop to 10,
    // so 333 stays outside the search.
    re.SetStop(6);  // "a1b22c": 333 is not searched
    ASSERT_TRUE(re.Match());
    EXPECT_EQ(S(re.Replace()), "<1>");
    EXPECT_EQ(S(re.Subject()), "a<1>b22c333");
    EXPECT_EQ(re.Start(), 5);
    EXPECT_EQ(re.Stop(), 8);
    EXPECT_FALSE(re.FoundMatch());
    EXPECT_EQ(RegExErrorOf([&] { re.Replace(); }), "Successful match required");
    ASSERT_TRUE(re.MatchAgain());
    EXPECT_EQ(re.MatchedExpressionOffset(), 6);
    EXPECT_EQ(S(re.Replace()), "<22>");
    EXPECT_EQ(re.Stop(), 10);
    EXPECT_FALSE(re.MatchAgain());
    EXPECT_EQ(S(re.Subject()), "a<1>b<22>c333");
}

// Stored group texts stay readable after Replace; there is nothing left to replace again.
TEST(PerlRegExReplaceTest, StoredGroupsOutliveTheReplacement) {
    TPerlRegEx re;
    re.SetRegEx(U("(\\w)(\\d)"));
    re.SetReplacement(U("$2$1"));
    re.SetSubject(U("-a1-b2-"));
    ASSERT_TRUE(re.Match());
    // StoreSubExpressions copies the match and its groups, so "a1" and group "1" can still be read
    // after Replace has changed the subject.
    re.StoreSubExpressions();
    EXPECT_EQ(S(re.Replace()), "1a");
    EXPECT_EQ(S(re.Subject()), "-1a-b2-");
    EXPECT_TRUE(re.FoundMatch());
    EXPECT_EQ(S(re.MatchedExpression()), "a1");
    EXPECT_EQ(S(re.SubExpressions(2)), "1");
    EXPECT_EQ(RegExErrorOf([&] { re.Replace(); }), "Successful match required");
    // MatchAgain continues after the inserted "1a" and finds "b2".
    ASSERT_TRUE(re.MatchAgain());
    EXPECT_EQ(S(re.MatchedExpression()), "b2");
}

// ---- Split ----

struct SplitCase {
    // Lines lists the parts expected after the "kept" line that the test adds first.
    const char* Pattern;
    const char* Subject;
    int Limit;
    std::vector<std::string> Lines;
};

void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.Pattern << " on " << c.Subject << " limit " << c.Limit;
}

class PerlRegExSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PerlRegExSplitTest, AppendsThePartsBetweenMatches) {
    const SplitCase& c = GetParam();
    TPerlRegEx re;
    re.SetRegEx(U(c.Pattern));
    re.SetSubject(U(c.Subject));
    rtl::TStringList lines;
    // The list starts with "kept", which shows that Split appends to the list instead of clearing
    // it.
    lines.Add(u"kept");
    re.Split(&lines, c.Limit);
    std::vector<std::string> got;
    for (int i = 0; i < lines.Count(); ++i) got.push_back(S(lines.Get(i)));
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), c.Lines.begin(), c.Lines.end());
    EXPECT_EQ(got, expected);
}

// A Limit of 0 or less gives every part. A positive Limit caps the number of parts, and the last
// part holds the unsplit rest, so 3 on "a,b,,c" gives "a", "b" and ",c". Empty parts at either end
// are kept, and groups add no lines. "x*" on "ab" splits at the empty matches before, between and
// after the letters.
INSTANTIATE_TEST_SUITE_P(
    Limits, PerlRegExSplitTest,
    ::testing::Values(SplitCase{",", "a,b,,c", 0, {"a", "b", "", "c"}},
                      SplitCase{",", "a,b,,c", -3, {"a", "b", "", "c"}},
                      SplitCase{",", "a,b,,c", 1, {"a,b,,c"}},
                      SplitCase{",", "a,b,,c", 2, {"a", "b,,c"}},
                      SplitCase{",", "a,b,,c", 3, {"a", "b", ",c"}},
                      SplitCase{",", "a,b,,c", 4, {"a", "b", "", "c"}},
                      SplitCase{",", "a,b,,c", 10, {"a", "b", "", "c"}},
                      SplitCase{",", ",a,", 0, {"", "a", ""}},
                      SplitCase{";", "a,b", 0, {"a,b"}},
                      SplitCase{"(,)(x)?", "a,b", 0, {"a", "b"}},  // groups are not added
                      SplitCase{"\\s*č\\s*", "jedan č dva čtri", 0, {"jedan", "dva", "tri"}},
                      SplitCase{"x*", "ab", 0, {"", "a", "b", ""}}));

TEST(PerlRegExSplitNilTest, NilStringsIsRefused) {
    TPerlRegEx re;
    re.SetRegEx(U(","));
    re.SetSubject(U("a,b"));
    // A null list is refused with an ERegExError carrying this message.
    EXPECT_EQ(RegExErrorOf([&] { re.Split(nullptr, 0); }), "Strings parameter cannot be nil");
}

}  // namespace
}  // namespace ps
