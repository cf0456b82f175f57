/*
 * Runs each string helper test once for every string kind through a typed suite, so one table of
 * UTF-8 literals checks the 8-bit, UTF-16 and wide kinds alike. The make specializations turn a
 * UTF-8 literal into the kind under test, and the text overloads turn a result back into UTF-8, so
 * every expectation is compared as a std::string. The fixture switches the 8-bit code page to
 * UTF-8 around each test, which is what lets the 8-bit kind carry the literals' bytes unchanged.
 */
#include "platform/string_utils.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"

namespace rtl {
namespace {

// Each string kind from and back to UTF-8 text, so that one table serves all three.
template <typename S>
S make(std::string_view utf8);
// Copies the bytes as they are; they read as the intended text only while SetUp has made UTF-8 the
// 8-bit code page.
template <>
AnsiString make<AnsiString>(std::string_view utf8) {
    return AnsiString(utf8);
}
template <>
UnicodeString make<UnicodeString>(std::string_view utf8) {
    return Utf8ToUtf16(utf8);
}
// Built through the UTF-16 conversion, so the wide kind and the UTF-16 kind start from the same
// code units.
template <>
WideString make<WideString>(std::string_view utf8) {
    return WideString(Utf8ToUtf16(utf8).view());
}

// The inverse of make for each kind, so a failure message shows readable UTF-8 rather than code
// units.
std::string text(const AnsiString& s) { return s.str(); }
std::string text(const UnicodeString& s) { return Utf16ToUtf8(s.view()); }
std::string text(const WideString& s) { return Utf16ToUtf8(s.view()); }

template <typename S>
class StringUtilsTest : public ::testing::Test {
protected:
    // The 8-bit kind holds UTF-8 bytes.
    void SetUp() override { SetAnsiCodePage("UTF-8"); }
    // Resets the code page after every test so the UTF-8 setting made in SetUp does not carry into
    // later tests.
    void TearDown() override { SetAnsiCodePage(""); }
};

using StringKinds = ::testing::Types<AnsiString, UnicodeString, WideString>;
TYPED_TEST_SUITE(StringUtilsTest, StringKinds);

// Trace of the first row: in "aaa" the match at index 0 becomes "b" and scanning resumes at index
// 2, where a single "a" no longer matches, giving "ba". Inserted text is not searched again, as
// the X to XX row shows, and an empty search text leaves the input as it is.
TYPED_TEST(StringUtilsTest, ReplaceStrScansLeftToRightWithoutOverlaps) {
    using S = TypeParam;
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    };
    // Expected values produced by the platform's routines.
    const Case cases[] = {
        {"aaa", "aa", "b", "ba"},         {"abcABC", "b", "x", "axcABC"}, {"abc", "", "x", "abc"},
        {"", "a", "x", ""},               {"abab", "ab", "", ""},         {"aXbXc", "X", "XX", "aXXbXXc"},
        {"aaaa", "aa", "a", "aa"},        {"xyz", "xyz", "", ""},
    };
    for (const Case& c : cases) {
        S from = make<S>(c.from), to = make<S>(c.to);
        EXPECT_EQ(text(ReplaceStr(make<S>(c.text), from.view(), to.view())), c.expected) << c.text;
    }
}

// Positions are 1-based: MidStr(abcdef, 3, 2) starts at the third unit and gives "cd". A start
// below 1 counts from the first unit, a count running past the end is cut there (start 6, count 5
// gives "f"), and a start past the end or a count of zero or less gives empty text.
TYPED_TEST(StringUtilsTest, SubstringsClampLikeThePlatform) {
    using S = TypeParam;
    const S abc = make<S>("abc");
    const S abcdef = make<S>("abcdef");
    // Expected values produced by the platform's routines.
    EXPECT_EQ(text(LeftStr(abc, 5)), "abc");
    EXPECT_EQ(text(LeftStr(abc, 0)), "");
    EXPECT_EQ(text(LeftStr(abc, -1)), "");
    EXPECT_EQ(text(LeftStr(abc, 2)), "ab");
    EXPECT_EQ(text(RightStr(abc, 5)), "abc");
    EXPECT_EQ(text(RightStr(abc, 0)), "");
    EXPECT_EQ(text(RightStr(abc, -1)), "");
    EXPECT_EQ(text(RightStr(abc, 2)), "bc");
    EXPECT_EQ(text(MidStr(abcdef, 0, 2)), "ab");
    EXPECT_EQ(text(MidStr(abcdef, -5, 2)), "ab");
    EXPECT_EQ(text(MidStr(abcdef, 3, 2)), "cd");
    EXPECT_EQ(text(MidStr(abcdef, 6, 5)), "f");
    EXPECT_EQ(text(MidStr(abcdef, 7, 1)), "");
    EXPECT_EQ(text(MidStr(abcdef, 2, 0)), "");
    EXPECT_EQ(text(MidStr(abcdef, 2, -1)), "");
    EXPECT_EQ(text(Copy(abcdef, 4, 10)), "def");
    EXPECT_EQ(text(Copy(S(), 1, 1)), "");
}

TYPED_TEST(StringUtilsTest, TrimRemovesCodesUpTo32) {
    using S = TypeParam;
    // Expected values produced by the platform's routines.
    EXPECT_EQ(text(Trim(make<S>(std::string_view("\0 a b \t\n", 8)))), "a b");
    EXPECT_EQ(text(Trim(make<S>("\x01 "))), "");
    EXPECT_EQ(text(TrimLeft(make<S>("  x "))), "x ");
    EXPECT_EQ(text(TrimRight(make<S>("  x "))), "  x");
    // Characters above 127 are no blanks, also as bytes of the 8-bit kind.
    EXPECT_EQ(text(Trim(make<S>(" \xC3\xA9 "))), "\xC3\xA9");
}

// The multibyte letters sit between ASCII runs to show that only A to Z change and the bytes
// around them survive.
TYPED_TEST(StringUtilsTest, AsciiCaseChangesOnlyAToZ) {
    using S = TypeParam;
    // Expected values produced by the platform's routines.
    EXPECT_EQ(text(UpperCase(make<S>("abc\xC3\xA4\xC3\xB6 xyz"))), "ABC\xC3\xA4\xC3\xB6 XYZ");
    EXPECT_EQ(text(LowerCase(make<S>("ABC\xC3\x84\xC3\x96 XYZ"))), "abc\xC3\x84\xC3\x96 xyz");
}

// Changing case must give a new string: the source still reads "abc" after the upper-case copy
// exists.
TYPED_TEST(StringUtilsTest, CaseChangesShareNothingWithTheSource) {
    using S = TypeParam;
    S source = make<S>("abc");
    S upper = UpperCase(source);
    EXPECT_EQ(text(source), "abc");
    EXPECT_EQ(text(upper), "ABC");
}

TYPED_TEST(StringUtilsTest, LocaleAwareCase) {
    using S = TypeParam;
    // Croatian letters change in every locale; Turkish has its own dotted and dotless i; German
    // sharp s becomes two letters.
    EXPECT_EQ(text(AnsiUpperCase(make<S>("\xC4\x8D\xC4\x87\xC5\xBE\xC4\x91\xC5\xA1 abc"), "hr_HR")),
              "\xC4\x8C\xC4\x86\xC5\xBD\xC4\x90\xC5\xA0 ABC");
    // Locale names are accepted with or without an encoding suffix, and a result may differ in
    // length from its source, as the German row grows by one letter.
    EXPECT_EQ(text(AnsiLowerCase(make<S>("\xC4\x8C\xC4\x86\xC5\xBD ABC"), "hr_HR.UTF-8")),
              "\xC4\x8D\xC4\x87\xC5\xBE abc");
    EXPECT_EQ(text(AnsiUpperCase(make<S>("i"), "tr_TR")), "\xC4\xB0");
    EXPECT_EQ(text(AnsiUpperCase(make<S>("i"), "en_US")), "I");
    EXPECT_EQ(text(AnsiLowerCase(make<S>("I"), "tr_TR")), "\xC4\xB1");
    EXPECT_EQ(text(AnsiUpperCase(make<S>("stra\xC3\x9F" "e"), "de_DE")), "STRASSE");
    EXPECT_EQ(text(AnsiUpperCase(make<S>("\xC5\xBE"))), "\xC5\xBD");  // the user's locale
    // Empty input gives empty text rather than raising.
    EXPECT_EQ(text(AnsiUpperCase(S())), "");
}

}  // namespace
}  // namespace rtl
