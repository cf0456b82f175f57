#include "platform/wide_string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace rtl {
namespace {

// The length stored in front of the characters, as a value cell would see it.
std::uint32_t storedLength(const WideString& s) {
    std::uint32_t length = 0;
    std::memcpy(&length, static_cast<const char*>(s.raw()) - sizeof(length), sizeof(length));
    return length;
}

TEST(WideStringTest, IsOnePointerToLengthPrefixedZeroTerminatedCharacters) {
    EXPECT_EQ(sizeof(WideString), sizeof(void*));
    WideString s(u"\u0160ibenik");
    ASSERT_NE(s.raw(), nullptr);
    EXPECT_EQ(static_cast<const char16_t*>(s.raw()), s.c_str());
    EXPECT_EQ(storedLength(s), 7u);
    EXPECT_EQ(s.c_str()[7], u'\0');

    WideString empty(u"");
    EXPECT_EQ(empty.raw(), nullptr);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.c_str()[0], u'\0');
}

TEST(WideStringTest, EveryCopyAndAssignmentHasItsOwnCharacters) {
    WideString a(u"Rijeka");
    WideString b(a);
    WideString c;
    c = a;
    EXPECT_NE(b.raw(), a.raw());
    EXPECT_NE(c.raw(), a.raw());
    EXPECT_EQ(b, a);
    EXPECT_EQ(c, a);

    b.unique()[0] = u'r';
    EXPECT_EQ(a, u"Rijeka");
    EXPECT_EQ(b, u"rijeka");

    // Moving hands the block over instead of copying it.
    void* block = c.raw();
    WideString d(std::move(c));
    EXPECT_EQ(d.raw(), block);
    const WideString& same = d;
    d = same;
    EXPECT_EQ(d, u"Rijeka");
}

// The two 16-bit strings lay out their blocks alike: text changes kind by handing its block
// over, except a UnicodeString block that other strings share, which is copied.
TEST(WideStringTest, ChangesKindWithoutCopyingAnUnsharedBlock) {
    WideString w(u"Osijek");
    const void* block = w.raw();
    UnicodeString u = std::move(w).toUnicode();
    EXPECT_TRUE(w.empty());
    EXPECT_EQ(u.raw(), block);
    EXPECT_EQ(u.refCount(), 1);
    EXPECT_EQ(u, u"Osijek");

    UnicodeString shared = u;
    WideString copy = WideString::fromUnicode(std::move(shared));
    EXPECT_NE(copy.raw(), block);
    EXPECT_EQ(copy, u"Osijek");
    EXPECT_EQ(u.refCount(), 2);  // the shared string was left as it was
    shared = UnicodeString();

    WideString back = WideString::fromUnicode(std::move(u));
    EXPECT_TRUE(u.empty());
    EXPECT_EQ(back.raw(), block);
    EXPECT_EQ(storedLength(back), 6u);
    back.append(u" grad");  // the block is a WideString's own: it grows and is freed as one
    EXPECT_EQ(back, u"Osijek grad");
    EXPECT_TRUE(WideString::fromUnicode(UnicodeString()).empty());
    EXPECT_TRUE(WideString().toUnicode().empty());
}

TEST(WideStringTest, ResizeAppendAndSubstr) {
    WideString s(u"ab");
    s.resize(4);
    EXPECT_EQ(storedLength(s), 4u);
    EXPECT_EQ(s.view(), std::u16string_view(u"ab\0\0", 4));
    s.resize(2);
    s.append(s.view());  // a piece of itself
    s += u'\u00FC';
    EXPECT_EQ(s, u"abab\u00FC");
    EXPECT_EQ(storedLength(s), 5u);
    EXPECT_EQ(s.substr(3), u"b\u00FC");
    EXPECT_TRUE(s.substr(9).empty());
    s.resize(0);
    EXPECT_EQ(s.raw(), nullptr);
}

TEST(WideStringTest, RawCopyIsIndependentAndAdoptTakesOwnership) {
    WideString a(u"cell");
    void* cell = WideString(a).detachRaw();
    WideString copy = WideString::copyRaw(cell);
    EXPECT_NE(copy.raw(), cell);
    EXPECT_EQ(copy, u"cell");
    WideString owner = WideString::adoptRaw(cell);  // frees the cell's block when it goes
    EXPECT_EQ(owner.raw(), cell);
    EXPECT_TRUE(WideString::copyRaw(nullptr).empty());
}

TEST(WideStringTest, ComparesAndConcatenates) {
    EXPECT_LT(WideString(u"abc"), WideString(u"abd"));
    EXPECT_LT(WideString(), WideString(u"a"));
    EXPECT_EQ(WideString(u"x") + u"y" + WideString(u"z"), u"xyz");
    EXPECT_EQ(u"<" + WideString(u"w"), u"<w");
    EXPECT_EQ((WideString() + u"").raw(), nullptr);
}

}  // namespace
}  // namespace rtl
