/*
 * Checks UnicodeString as a single pointer to a shared, reference-counted UTF-16 block: sizes
 * count code units, copies share one block until a write detaches a private one, and the raw
 * pointer can leave and re-enter an object through detachRaw, shareRaw and adoptRaw.
 */
#include "platform/unicode_string.h"

#include <gtest/gtest.h>

#include <sstream>

namespace rtl {
namespace {

TEST(UnicodeStringTest, HoldsUtf16CodeUnitsWithATerminatingZero) {
    UnicodeString s(u"a\u00E9\U0001F600");  // a, e-acute, one character outside the BMP
    ASSERT_EQ(s.size(), 4u);                 // counted in code units: the emoji takes two
    EXPECT_EQ(s[1], u'\u00E9');
    EXPECT_EQ(s[2], 0xD83D);
    EXPECT_EQ(s[3], 0xDE00);
    EXPECT_EQ(s.c_str()[4], u'\0');
    EXPECT_EQ(s.view(), u"a\u00E9\U0001F600");
    // With the object the size of one pointer, the length and the reference count must live in the
    // block it points to.
    EXPECT_EQ(sizeof(UnicodeString), sizeof(void*));

    UnicodeString empty(u"");
    // Empty text holds no block at all, yet c_str still yields a terminator.
    EXPECT_EQ(empty.raw(), nullptr);
    EXPECT_EQ(empty.c_str()[0], u'\0');
}

TEST(UnicodeStringTest, AssignmentSharesAndWritingCopies) {
    UnicodeString a(u"Zagreb");
    UnicodeString b;
    b = a;
    EXPECT_EQ(b.raw(), a.raw());
    EXPECT_EQ(a.refCount(), 2);

    // unique() gives b its own copy before the write, so a keeps its text and both counts drop
    // back to 1.
    b.unique()[0] = u'z';
    EXPECT_NE(b.raw(), a.raw());
    EXPECT_EQ(a, u"Zagreb");
    EXPECT_EQ(b, u"zagreb");
    EXPECT_EQ(a.refCount(), 1);
    EXPECT_EQ(b.refCount(), 1);

    UnicodeString c = a;
    c += u'!';
    EXPECT_EQ(a, u"Zagreb");
    EXPECT_EQ(c, u"Zagreb!");
}

TEST(UnicodeStringTest, ResizeAndSelfAppendWorkInCodeUnits) {
    UnicodeString s(u"\u010D\u0107");  // c-caron, c-acute
    s.resize(3);
    EXPECT_EQ(s.view(), std::u16string_view(u"\u010D\u0107\0", 3));
    s.resize(2);
    // The appended view points into s itself, which the append may reallocate; the result must
    // still be the doubled text.
    s.append(s.view());
    EXPECT_EQ(s, u"\u010D\u0107\u010D\u0107");
    EXPECT_EQ(s.substr(1, 2), u"\u0107\u010D");
}

TEST(UnicodeStringTest, RawRepresentationRoundTrips) {
    UnicodeString a(u"value");
    // Trace: the temporary copy raises the count to 2 and detachRaw hands that reference to cell,
    // so destroying the temporary does not lower it. shareRaw adds a reference (3), adoptRaw takes
    // over the cell's reference without adding one (still 3), and clearing both objects drops the
    // count to 1.
    void* cell = UnicodeString(a).detachRaw();
    EXPECT_EQ(a.refCount(), 2);
    UnicodeString view = UnicodeString::shareRaw(cell);
    EXPECT_EQ(a.refCount(), 3);
    UnicodeString owner = UnicodeString::adoptRaw(cell);
    EXPECT_EQ(a.refCount(), 3);
    EXPECT_EQ(owner, u"value");
    owner.clear();
    view.clear();
    EXPECT_EQ(a.refCount(), 1);
}

TEST(UnicodeStringTest, OrdersByCodeUnit) {
    EXPECT_LT(UnicodeString(u"Z"), UnicodeString(u"a"));
    EXPECT_LT(UnicodeString(u"a"), UnicodeString(u"\u00E9"));
    // Code-unit order puts a surrogate (0xD83D) before a private-use character (0xE000).
    EXPECT_LT(UnicodeString(u"\U0001F600"), UnicodeString(u"\uE000"));
    EXPECT_EQ(UnicodeString(u"x") + u"y" + UnicodeString(u"z"), u"xyz");
    EXPECT_EQ(u"<" + UnicodeString(u"\u0161") + u">", u"<\u0161>");
}

TEST(UnicodeStringTest, PrintsAsUtf8) {
    std::ostringstream out;
    out << UnicodeString(u"\u017Eaba");
    EXPECT_EQ(out.str(), "\xC5\xBE" "aba");
}

}  // namespace
}  // namespace rtl
