// TPerlRegEx: compiling and its errors, options and state bits, matching and iterating with
// byte offsets, the current match's groups, stored groups, and runaway searches.
#include <gtest/gtest.h>

#include <string>

#include "engine/component/regex/perl_regex.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace ps {
namespace {

// U turns UTF-8 test text into the UTF-16 strings TPerlRegEx takes, and S turns results back, so
// that expectations can be plain std::string literals even for non-ASCII letters.
rtl::UnicodeString U(const std::string& utf8) { return rtl::Utf8ToUtf16(utf8); }
std::string S(const rtl::UnicodeString& text) { return rtl::Utf16ToUtf8(text.view()); }

// The message of the ERegExError that `action` raises ("no error" when it raises none).
template <typename F>
std::string RegExErrorOf(F&& action) {
    // Only ERegExError is caught here, so any other exception still escapes and fails the test
    // instead of being compared as a message.
    try {
        action();
    } catch (const rtl::ERegExError& e) {
        return e.Message().str();
    }
    return "no error";
}

// Offset 4 is the end of the four-character "ab(c", where a closing parenthesis was still owed; in
// "a)" offset 1 is the stray ')'.
TEST(PerlRegExCompileTest, SyntaxErrorIsReportedAtTheFirstMatchNotWhenTheRegExIsSet) {
    TPerlRegEx re;
    re.SetRegEx(U("ab(c"));
    EXPECT_FALSE(re.Compiled());
    re.SetSubject(U("abc"));
    EXPECT_EQ(RegExErrorOf([&] { re.Match(); }),
              "Error in regular expression at offset 4: missing closing parenthesis");
    // A failed compilation leaves Compiled false, so every later Match tries to compile again and
    // raises the same error again.
    EXPECT_FALSE(re.Compiled());
    re.SetRegEx(U("a)"));
    EXPECT_EQ(RegExErrorOf([&] { re.Compile(); }),
              "Error in regular expression at offset 1: unmatched closing parenthesis");
}

// NamedSubExpression is included because it compiles on demand, as the NamedSubExpression test
// shows, so it meets the same empty-pattern check as Match, Compile and Study.
TEST(PerlRegExCompileTest, EmptyRegExIsRefused) {
    TPerlRegEx re;
    re.SetSubject(U("abc"));
    const std::string required = "A regular expression specified in RegEx is required";
    EXPECT_EQ(RegExErrorOf([&] { re.Match(); }), required);
    EXPECT_EQ(RegExErrorOf([&] { re.Compile(); }), required);
    EXPECT_EQ(RegExErrorOf([&] { re.Study(); }), required);
    EXPECT_EQ(RegExErrorOf([&] { re.NamedSubExpression(U("x")); }), required);
}

// Study both compiles and studies, and the match afterwards uses that studied pattern without
// recompiling.
TEST(PerlRegExCompileTest, StudyCompilesAndChangingThePatternOrOptionsDiscardsIt) {
    TPerlRegEx re;
    re.SetRegEx(U("b+"));
    re.Study();
    EXPECT_TRUE(re.Compiled());
    EXPECT_TRUE(re.Studied());
    re.SetSubject(U("abbbc"));
    ASSERT_TRUE(re.Match());
    EXPECT_EQ(S(re.MatchedExpression()), "bbb");

    re.SetRegEx(U("b+"));  // the same pattern: kept
    EXPECT_TRUE(re.Studied());
    // A different pattern text clears both Compiled and Studied, and the next Compile or Match
    // builds the new pattern.
    re.SetRegEx(U("c"));
    EXPECT_FALSE(re.Compiled());
    EXPECT_FALSE(re.Studied());
    re.Compile();
    EXPECT_TRUE(re.Compiled());
    // A changed option set discards the compiled pattern just as a new pattern text does.
    re.SetOptions(BitOf(preCaseLess));
    EXPECT_FALSE(re.Compiled());
    re.SetOptions(BitOf(preCaseLess));  // the same set: kept
    re.Compile();
    // After a compile, setting the identical set again leaves Compiled true.
    re.SetOptions(BitOf(preCaseLess));
    EXPECT_TRUE(re.Compiled());
}

TEST(PerlRegExEscapeTest, EscapesEveryPatternCharacter) {
    TPerlRegEx re;
    // Each metacharacter gets a backslash, while '-', '/', '#' and the space come through
    // unescaped.
    EXPECT_EQ(S(re.EscapeRegExChars(U("a$b(c)d*e+f.g?h[i]j\\k^l{m}n|o-p/q#r s"))),
              "a\\$b\\(c\\)d\\*e\\+f\\.g\\?h\\[i\\]j\\\\k\\^l\\{m\\}n\\|o-p/q#r s");
    // The explicit length 3 keeps the zero character inside the text, and it is escaped as the two
    // characters backslash and '0'.
    const char16_t withZero[] = {u'a', 0, u'b'};
    EXPECT_EQ(S(re.EscapeRegExChars(rtl::UnicodeString(withZero, 3))), "a\\0b");
    // An escaped text matches itself.
    const rtl::UnicodeString text = U("1+1=2? (yes) [$5.00] ^_^ {č|ž}");
    // The subject wraps the text in other characters, so the escaped pattern must find it in the
    // middle of the subject, including the non-ASCII letters and the ^, { and | that would
    // otherwise be operators.
    re.SetRegEx(re.EscapeRegExChars(text));
    re.SetSubject(U("say: ") + text + U("!"));
    ASSERT_TRUE(re.Match());
    EXPECT_EQ(re.MatchedExpression(), text);
}

// ---- Options and state bits ----

struct OptionCase {
    // Used by the name generator below as the test's own name, so each label must be unique and a
    // valid gtest name.
    const char* Label;
    TPerlRegExOptions Options;
    const char* Pattern;
    const char* Subject;
    // nullptr makes the test expect that Match finds nothing.
    const char* Expected;  // the match, or nullptr for none
};

class PerlRegExOptionTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(PerlRegExOptionTest, OptionBitsSelectTheirPcreBehaviour) {
    const OptionCase& c = GetParam();
    TPerlRegEx re;
    // The options are set before the pattern, and Match compiles the pattern lazily with them.
    re.SetOptions(c.Options);
    re.SetRegEx(U(c.Pattern));
    re.SetSubject(U(c.Subject));
    const bool found = re.Match();
    if (!c.Expected) {
        EXPECT_FALSE(found);
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(S(re.MatchedExpression()), c.Expected);
}

// The empty set keeps the byte-wise mode that a fresh TPerlRegEx starts in.
constexpr TPerlRegExOptions kNone = 0;

// Cases that check the default behaviour use BitOf(preUnGreedy), a non-empty set that switches on
// UTF-8 mode. By the UnGreedyHasNoEffect case it changes nothing else here, so those cases show
// the defaults under the same mode as their counterparts.
INSTANTIATE_TEST_SUITE_P(
    Bits, PerlRegExOptionTest,
    ::testing::Values(
        OptionCase{"CaseSensitiveByDefault", kNone, "abc", "xABCx", nullptr},
        OptionCase{"CaseLess", BitOf(preCaseLess), "abc", "xABCx", "ABC"},
        OptionCase{"CaretOnlyAtStart", BitOf(preUnGreedy), "^b", "a\nb", nullptr},
        OptionCase{"MultiLine", BitOf(preMultiLine), "^b$", "a\nb\nc", "b"},
        OptionCase{"DotStopsAtLineBreak", BitOf(preUnGreedy), "a.b", "a\nb", nullptr},
        OptionCase{"SingleLine", BitOf(preSingleLine), "a.b", "a\nb", "a\nb"},
        OptionCase{"Extended", BitOf(preExtended), "a b # comment", "xab", "ab"},
        OptionCase{"NotExtended", BitOf(preUnGreedy), "a b", "xab", nullptr},
        OptionCase{"Anchored", BitOf(preAnchored), "b", "ab", nullptr},
        OptionCase{"AnchoredAtStart", BitOf(preAnchored), "a", "ab", "a"},
        // preDollarEndOnly is the bit that makes quantifiers ungreedy.
        OptionCase{"Greedy", BitOf(preUnGreedy), "a+", "aaa", "aaa"},
        OptionCase{"DollarEndOnlyIsUngreedy", BitOf(preDollarEndOnly), "a+", "aaa", "a"},
        OptionCase{"DollarEndOnlyDoesNotAnchorDollar", BitOf(preDollarEndOnly), "a$", "a\n", "a"},
        OptionCase{"UnGreedyHasNoEffect", BitOf(preUnGreedy), "a+?", "aaa", "a"},
        // UTF-8 mode once any option is set: a dot is one character.
        OptionCase{"DotIsACharacterInUtf8Mode", BitOf(preCaseLess), "^.$", "č", "č"},
        OptionCase{"AnyLineBreakInUtf8Mode", BitOf(preMultiLine), "^b$", "a\rb\r\nc", "b"},
        OptionCase{"CaseLessNonAscii", BitOf(preCaseLess), "čćž", "ČĆŽ", "ČĆŽ"}),
    [](const ::testing::TestParamInfo<OptionCase>& param) { return std::string(param.param.Label); });

// With preExtra the plain group (a) no longer captures and only the named group counts, so the
// count drops from 2 to 1 and group 1 becomes "b". Changing the options discards the compiled
// pattern, so the second Match recompiles.
TEST(PerlRegExOptionsTest, ExtraTurnsAutomaticCaptureOff) {
    TPerlRegEx re;
    re.SetRegEx(U("(a)(?<n>b)"));
    re.SetSubject(U("ab"));
    ASSERT_TRUE(re.Match());
    EXPECT_EQ(re.SubExpressionCount(), 2);
    re.SetOptions(BitOf(preExtra));
    ASSERT_TRUE(re.Match());
    EXPECT_EQ(re.SubExpressionCount(), 1);
    EXPECT_EQ(S(re.SubExpressions(1)), "b");
}

// Until Options is set to a different set, a pattern is compiled byte-wise: a dot matches one
// byte of a two-byte character. Setting the empty set changes nothing; any change, even back
// to the empty set, switches to UTF-8 mode.
TEST(PerlRegExOptionsTest, Utf8ModeStartsWithTheFirstChangeOfOptions) {
    TPerlRegEx re;
    re.SetRegEx(U("^.$"));
    re.SetSubject(U("č"));
    // "č" is two bytes in UTF-8, so a byte-wise dot takes only one of them and "^.$" cannot span
    // the whole subject.
    EXPECT_FALSE(re.Match());
    re.SetOptions(0);
    EXPECT_FALSE(re.Match());
    re.SetOptions(BitOf(preUnGreedy));
    EXPECT_TRUE(re.Match());
    re.SetOptions(0);
    EXPECT_TRUE(re.Match());
}

TEST(PerlRegExStateTest, StateBitsAreSearchOptions) {
    TPerlRegEx re;
    re.SetOptions(BitOf(preMultiLine));
    re.SetRegEx(U("^a"));
    re.SetSubject(U("ab\nac"));
    // preNotBOL tells the search that byte 1 is not the start of a line. "^" can then only match
    // after the newline: a=1, b=2, newline=3, so the next 'a' is at 4.
    re.SetState(BitOf(preNotBOL));
    ASSERT_TRUE(re.Match());
    EXPECT_EQ(re.MatchedExpressionOffset(), 4);

    re.SetRegEx(U("b$"));
    re.SetSubject(U("ab"));
    // preNotEOL says the subject's end is not a line end, so "b$" fails at the end of "ab" until
    // the state is cleared.
    re.SetState(BitOf(preNotEOL));
    EXPECT_FALSE(re.Match());
    re.SetState(0);
    EXPECT_TRUE(re.Match());

    re.SetRegEx(U("x*"));
    re.SetSubject(U("abxx"));
    // preNotEmpty refuses the empty match that "x*" would give at byte 1, so the first non-empty
    // one, "xx" at bytes 3–4, is taken.
    re.SetState(BitOf(preNotEmpty));
    ASSERT_TRUE(re.Match());
    EXPECT_EQ(re.MatchedExpressionOffset(), 3);
    EXPECT_EQ(re.MatchedExpressionLength(), 2);
}

// ---- Matching and iterating ----

// Every match of the pattern in order, as "offset:length:text", by Match and MatchAgain.
std::vector<std::string> AllMatches(TPerlRegEx& re) {
    std::vector<std::string> found;
    // The cap of 100 ends the loop if MatchAgain never stops returning true.
    for (bool more = re.Match(); more && found.size() < 100; more = re.MatchAgain()) {
        found.push_back(std::to_string(re.MatchedExpressionOffset()) + ":" +
                        std::to_string(re.MatchedExpressionLength()) + ":" + S(re.MatchedExpression()));
    }
    return found;
}

TEST(PerlRegExMatchTest, EmptyMatchesAdvanceOneByte) {
    TPerlRegEx re;
    re.SetRegEx(U("x*"));
    re.SetSubject(U("axxb"));
    // Positions in "axxb": an empty match before 'a' at 1, then "xx" at 2 with length 2. Next
    // comes an empty match at 4 before 'b', and after stepping one byte an empty one at 5, the
    // end. The step beyond the end finds nothing.
    EXPECT_EQ(AllMatches(re), (std::vector<std::string>{"1:0:", "2:2:xx", "4:0:", "5:0:"}));
    EXPECT_FALSE(re.FoundMatch());
}

TEST(PerlRegExMatchTest, OffsetsCountUtf8BytesFromOne) {
    TPerlRegEx re;
    re.SetRegEx(U("[a-z]+"));
    re.SetSubject(U("čćabžđcd"));  // č, ć, ž, đ take two bytes each
    // Byte positions: č is 1–2, ć 3–4, "ab" 5–6, ž 7–8, đ 9–10 and "cd" 11–12.
    EXPECT_EQ(AllMatches(re), (std::vector<std::string>{"5:2:ab", "11:2:cd"}));
    // Setting an option switches to UTF-8 mode, where the dot in "ž(.)" takes the two-byte đ. The
    // match is bytes 7–10 with length 4, and group 1 is at 9 with length 2.
    re.SetOptions(BitOf(preCaseLess));
    re.SetRegEx(U("ž(.)"));
    ASSERT_TRUE(re.Match());
    EXPECT_EQ(re.MatchedExpressionOffset(), 7);
    EXPECT_EQ(re.MatchedExpressionLength(), 4);
    EXPECT_EQ(S(re.SubExpressions(1)), "đ");
    EXPECT_EQ(re.SubExpressionOffsets(1), 9);
    EXPECT_EQ(re.SubExpressionLengths(1), 2);
    // After a match, Start is the byte right after it: 7 + 4 = 11.
    EXPECT_EQ(re.Start(), 11);
}

// In UTF-8 mode the step after an empty match goes over a whole character.
TEST(PerlRegExMatchTest, EmptyMatchesStepOverWholeCharactersInUtf8Mode) {
    TPerlRegEx re;
    re.SetOptions(BitOf(preUnGreedy));
    re.SetRegEx(U("x*"));
    re.SetSubject(U("čx€"));
    // In "čx€", č is bytes 1–2, x byte 3 and € bytes 4–6. After the empty match at 1 the search
    // goes on at 3, and after the empty match at 4 it jumps the three-byte € to 7.
    EXPECT_EQ(AllMatches(re), (std::vector<std::string>{"1:0:", "3:1:x", "4:0:", "7:0:"}));
}

TEST(PerlRegExMatchTest, StartAndStopBoundTheSearch) {
    TPerlRegEx re;
    re.SetRegEx(U("\\d"));
    re.SetSubject(U("1a2b3c4"));
    // Start defaults to 1 and Stop to the subject's byte length, 7 here, and out-of-range values
    // are clamped to these bounds.
    EXPECT_EQ(re.Start(), 1);
    EXPECT_EQ(re.Stop(), 7);
    re.SetStart(-5);
    EXPECT_EQ(re.Start(), 1);
    re.SetStop(100);
    EXPECT_EQ(re.Stop(), 7);

    re.SetStart(4);
    // MatchAgain searches from Start: from byte 4 ("b3c4") the next digit is '3' at 5, and Start
    // then moves to 6.
    ASSERT_TRUE(re.MatchAgain());
    EXPECT_EQ(re.MatchedExpressionOffset(), 5);
    EXPECT_EQ(re.Start(), 6);
    // Match ignores Start and begins at the first byte.
    ASSERT_TRUE(re.Match());
    EXPECT_EQ(re.MatchedExpressionOffset(), 1);

    re.SetStop(4);  // "1a2b": "3" lies beyond
    re.SetStart(4);
    // With Stop at 4 and Start at 4 only "b" is searched, which holds no digit.
    EXPECT_FALSE(re.MatchAgain());
    // $ sees the end at Stop.
    re.SetRegEx(U("b$"));
    // Match resets the start to byte 1 but still honours Stop, so the search sees "1a2b" and "b$"
    // matches at its end.
    EXPECT_TRUE(re.Match());
    // Start one byte past Stop searches the empty rest; further on, nothing is searched.
    re.SetRegEx(U("$"));
    re.SetStart(5);
    EXPECT_TRUE(re.MatchAgain());
    re.SetStart(6);
    EXPECT_FALSE(re.MatchAgain());
}

TEST(PerlRegExMatchTest, SearchFromInsideAUtf8CharacterIsAnError) {
    TPerlRegEx re;
    re.SetOptions(BitOf(preUnGreedy));
    re.SetRegEx(U("a"));
    re.SetSubject(U("ča"));
    // Byte 2 is the second byte of the two-byte č. In UTF-8 mode, starting there raises an error,
    // and only the message's prefix is fixed.
    re.SetStart(2);
    const std::string error = RegExErrorOf([&] { re.MatchAgain(); });
    EXPECT_EQ(error.rfind("Error matching the regex: ", 0), 0u) << error;
    EXPECT_FALSE(re.FoundMatch());
}

// ---- The current match ----

TEST(PerlRegExGroupsTest, GroupsOfTheCurrentMatch) {
    TPerlRegEx re;
    re.SetRegEx(U("(\\w+)@(\\w+)(x)?(\\.)"));
    re.SetSubject(U("mail: joe@site.org"));
    ASSERT_TRUE(re.Match());
    // The count is 4 although group 3 did not take part, because group 4 after it did.
    EXPECT_EQ(re.SubExpressionCount(), 4);
    // Index 0 is the whole match.
    EXPECT_EQ(S(re.SubExpressions(0)), "joe@site.");
    EXPECT_EQ(S(re.SubExpressions(1)), "joe");
    EXPECT_EQ(S(re.SubExpressions(2)), "site");
    EXPECT_EQ(re.SubExpressionOffsets(2), 11);
    // A group that took no part: empty, offset 0.
    EXPECT_EQ(S(re.SubExpressions(3)), "");
    EXPECT_EQ(re.SubExpressionOffsets(3), 0);
    EXPECT_EQ(re.SubExpressionLengths(3), 0);
    // Indexes run from 0 to SubExpressionCount(), so 5 is one past the last and −1 is below the
    // first.
    EXPECT_EQ(RegExErrorOf([&] { re.SubExpressions(5); }), "Index out of bounds (5)");
    EXPECT_EQ(RegExErrorOf([&] { re.SubExpressionOffsets(-1); }), "Index out of bounds (-1)");

    // Groups after the last one that took part do not count.
    re.SetRegEx(U("(a)(b)?(c)?"));
    re.SetSubject(U("ax"));
    ASSERT_TRUE(re.Match());
    // "ax" matches only "a": groups 2 and 3 did not take part, and as the last ones they do not
    // count, leaving 1.
    EXPECT_EQ(re.SubExpressionCount(), 1);
    EXPECT_EQ(RegExErrorOf([&] { re.SubExpressionLengths(2); }), "Index out of bounds (2)");
}

TEST(PerlRegExGroupsTest, ReadingWithoutAMatchFails) {
    TPerlRegEx re;
    re.SetRegEx(U("z"));
    re.SetSubject(U("abc"));
    EXPECT_FALSE(re.Match());
    const std::string required = "Successful match required";
    EXPECT_EQ(RegExErrorOf([&] { re.MatchedExpression(); }), required);
    EXPECT_EQ(RegExErrorOf([&] { re.MatchedExpressionLength(); }), required);
    EXPECT_EQ(RegExErrorOf([&] { re.MatchedExpressionOffset(); }), required);
    EXPECT_EQ(RegExErrorOf([&] { re.SubExpressionCount(); }), required);
    EXPECT_EQ(RegExErrorOf([&] { re.SubExpressions(0); }), required);
    EXPECT_EQ(RegExErrorOf([&] { re.SubExpressionLengths(0); }), required);
    EXPECT_EQ(RegExErrorOf([&] { re.SubExpressionOffsets(0); }), required);
    // Replace and ComputeReplacement need a match as well, since they read its groups.
    EXPECT_EQ(RegExErrorOf([&] { re.Replace(); }), required);
    EXPECT_EQ(RegExErrorOf([&] { re.ComputeReplacement(); }), required);
}

TEST(PerlRegExGroupsTest, MoreGroupsThanThereIsRoomForKeepTheFirst99) {
    std::string pattern;
    std::string subject;
    for (int i = 0; i < 120; ++i) {
        pattern += "(.)";
        subject += static_cast<char>('a' + i % 26);
    }
    TPerlRegEx re;
    re.SetRegEx(U(pattern));
    re.SetSubject(U(subject));
    ASSERT_TRUE(re.Match());
    // Of 120 groups only MAX_SUBEXPRESSIONS are kept. Index 99 still reads and 100 is out of
    // bounds.
    EXPECT_EQ(re.SubExpressionCount(), MAX_SUBEXPRESSIONS);
    // Group 99 holds the 99th subject letter: 'a' + 98 % 26 = 'a' + 20 = 'u'.
    EXPECT_EQ(S(re.SubExpressions(99)), std::string(1, static_cast<char>('a' + 98 % 26)));
    EXPECT_EQ(RegExErrorOf([&] { re.SubExpressions(100); }), "Index out of bounds (100)");
}

TEST(PerlRegExGroupsTest, NamedSubExpression) {
    TPerlRegEx re;
    re.SetRegEx(U("(?<year>\\d{4})-(?<month>\\d\\d)"));
    EXPECT_EQ(re.NamedSubExpression(U("year")), 1);
    // Looking up a name compiles the pattern.
    EXPECT_TRUE(re.Compiled());
    EXPECT_EQ(re.NamedSubExpression(U("month")), 2);
    EXPECT_LT(re.NamedSubExpression(U("day")), 0);
    // Group names are compared case-sensitively, so "Year" is not found.
    EXPECT_LT(re.NamedSubExpression(U("Year")), 0);
    re.SetSubject(U("on 2024-05"));
    ASSERT_TRUE(re.Match());
    EXPECT_EQ(S(re.SubExpressions(re.NamedSubExpression(U("month")))), "05");
}

TEST(PerlRegExGroupsTest, WritingTheSubjectForgetsTheMatchUnlessGroupsAreStored) {
    TPerlRegEx re;
    re.SetRegEx(U("(b+)(c)"));
    re.SetSubject(U("abbc"));
    ASSERT_TRUE(re.Match());
    re.SetSubject(U("xyz"));
    EXPECT_FALSE(re.FoundMatch());
    // Setting a subject also resets Start to 1 and Stop to the new byte length, 3 for "xyz".
    EXPECT_EQ(re.Start(), 1);
    EXPECT_EQ(re.Stop(), 3);

    re.SetSubject(U("abbc"));
    ASSERT_TRUE(re.Match());
    // Storing copies the group texts, so the match outlives the next SetSubject.
    re.StoreSubExpressions();
    re.SetSubject(U("xyz"));
    EXPECT_TRUE(re.FoundMatch());
    EXPECT_EQ(S(re.MatchedExpression()), "bbc");
    EXPECT_EQ(S(re.SubExpressions(1)), "bb");
    // "(b+)(c)" matched bytes 2–4 of "abbc", so group 2 ('c') is at 4.
    EXPECT_EQ(re.SubExpressionOffsets(2), 4);
    re.SetReplacement(U("[$2$1|$`|$']"));
    // In the replacement, $2 is "c", $1 is "bb", $` is the text before the match ("a") and $' the
    // text after it (empty), which gives "[cbb|a|]".
    EXPECT_EQ(S(re.ComputeReplacement()), "[cbb|a|]");
    // The stored groups belong to a text that is gone: there is nothing to replace in.
    EXPECT_EQ(RegExErrorOf([&] { re.Replace(); }), "Successful match required");

    // A new pattern drops the stored texts and with them the match.
    re.SetRegEx(U("y"));
    EXPECT_FALSE(re.FoundMatch());

    // A new search drops them too.
    re.SetRegEx(U("(b+)(c)"));
    re.SetSubject(U("abbc"));
    ASSERT_TRUE(re.Match());
    re.StoreSubExpressions();
    re.SetRegEx(U("q"));
    EXPECT_TRUE(re.FoundMatch());  // the subject is unchanged: the match still stands
    // Match on the unchanged subject fails because 'q' does not occur, and that failure drops the
    // match.
    EXPECT_FALSE(re.Match());
    re.SetSubject(U("other"));
    // The failed Match already ended the match, and the new subject leaves it ended.
    EXPECT_FALSE(re.FoundMatch());
}

// ---- Runaway searches ----

TEST(PerlRegExLimitTest, CatastrophicBacktrackingEndsWithAnError) {
    // The nested "+" in "(a+)+$" lets 40 a's be split into groups in very many ways, and the final
    // '!' makes every split fail. The match limit stops the search the same way with and without
    // Study, and no match is left behind.
    for (bool studied : {false, true}) {
        TPerlRegEx re;
        re.SetRegEx(U("(a+)+$"));
        re.SetSubject(U(std::string(40, 'a') + "!"));
        if (studied) re.Study();
        EXPECT_EQ(RegExErrorOf([&] { re.Match(); }), "Error matching the regex: match limit exceeded")
            << "studied: " << studied;
        EXPECT_FALSE(re.FoundMatch());
    }
}

TEST(PerlRegExLimitTest, DeepBacktrackingEndsWithAnErrorWhileOrdinaryDepthsMatch) {
    TPerlRegEx re;
    // Each repetition of "(a|b)" goes one level deeper, so the depth needed grows with the run of
    // a's.
    re.SetRegEx(U("(a|b)*c"));
    re.SetSubject(U(std::string(20'000, 'a') + "c"));
    ASSERT_TRUE(re.Match());
    // 20 000 a's plus the 'c' give a length of 20 001.
    EXPECT_EQ(re.MatchedExpressionLength(), 20'001);
    re.SetSubject(U(std::string(250'000, 'a') + "c"));
    EXPECT_EQ(RegExErrorOf([&] { re.Match(); }), "Error matching the regex: matching depth limit exceeded");
}

}  // namespace
}  // namespace ps
