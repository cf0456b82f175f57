/*
 * Checks a byte string that shares one reference-counted block between copies and gives a holder
 * its own block only before that holder writes. An empty string, whether default, from "" or from
 * null, holds a null pointer, and the object is one pointer in size. Writing through unique,
 * resize, resizeForOverwrite or append detaches a shared block and leaves the other holders
 * unchanged. detachRaw, shareRaw and adoptRaw pass the block through plain void pointers while the
 * count stays balanced. Comparison treats bytes as unsigned, and substr clamps to the text.
 */
#include "platform/ansi_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace rtl {
namespace {

TEST(AnsiStringTest, EmptyStringHoldsNoPointerAndReadsAsZeroTerminatedText) {
    AnsiString fromNothing;
    AnsiString fromEmptyLiteral("");
    AnsiString fromNull(static_cast<const char*>(nullptr));
    for (const AnsiString* s : {&fromNothing, &fromEmptyLiteral, &fromNull}) {
        // None of the three empty forms allocates; each reads as "" through c_str and reports a
        // count of 0.
        EXPECT_EQ(s->raw(), nullptr);
        EXPECT_TRUE(s->empty());
        EXPECT_EQ(s->size(), 0u);
        EXPECT_STREQ(s->c_str(), "");
        EXPECT_EQ(s->refCount(), 0);
    }
    // The object is a single pointer, so the length and count have to live in the block beside the
    // characters.
    EXPECT_EQ(sizeof(AnsiString), sizeof(void*));
}

TEST(AnsiStringTest, KeepsEmbeddedZeroBytesAndTerminates) {
    // The explicit length 3 keeps the zero byte; built from a plain char pointer the text would
    // stop at "a".
    AnsiString s(std::string_view("a\0b", 3));
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[1], '\0');
    EXPECT_EQ(s[2], 'b');
    EXPECT_EQ(s.c_str()[3], '\0');
}

TEST(AnsiStringTest, CopiesShareOneBufferUntilOneIsWritten) {
    AnsiString a("shared text");
    AnsiString b = a;
    AnsiString c;
    c = b;
    EXPECT_EQ(a.raw(), b.raw());
    EXPECT_EQ(a.raw(), c.raw());
    // Three holders of one block: two copies made by construction and assignment.
    EXPECT_EQ(a.refCount(), 3);

    // b is shared, so unique gives it its own copy before returning writable characters; a and c
    // keep the old block at count 2.
    char* chars = b.unique();
    chars[0] = 'S';
    EXPECT_NE(b.raw(), a.raw());
    EXPECT_EQ(b, "Shared text");
    EXPECT_EQ(a, "shared text");
    EXPECT_EQ(c, "shared text");
    EXPECT_EQ(a.refCount(), 2);
    EXPECT_EQ(b.refCount(), 1);

    // A sole holder writes in place.
    void* before = b.raw();
    // With a count of 1, unique returns the same block without copying.
    EXPECT_EQ(b.unique(), before);
}

TEST(AnsiStringTest, SelfAssignmentAndMoveKeepTheCount) {
    AnsiString a("abc");
    AnsiString b = a;
    const AnsiString& alias = a;
    // Assigning a string to itself through an alias must not drop the count or free the block.
    a = alias;
    EXPECT_EQ(a.refCount(), 2);
    AnsiString moved = std::move(b);
    EXPECT_EQ(moved.raw(), a.raw());
    EXPECT_EQ(a.refCount(), 2);
    AnsiString& same = moved;
    // Moving a string into itself keeps its value and the count of the shared block.
    moved = std::move(same);
    EXPECT_EQ(moved, "abc");
    EXPECT_EQ(a.refCount(), 2);
}

TEST(AnsiStringTest, ResizeKeepsThePrefixZeroFillsAndLeavesOtherHoldersAlone) {
    AnsiString a("hello");
    AnsiString b = a;
    // b shares a's block, so resizing gives b its own; a's count falls back to 1.
    b.resize(8);
    ASSERT_EQ(b.size(), 8u);
    // Nine bytes are compared, so the three new zero bytes and the terminator are all checked.
    EXPECT_EQ(std::memcmp(b.c_str(), "hello\0\0\0", 9), 0);
    EXPECT_EQ(a, "hello");
    EXPECT_EQ(a.refCount(), 1);

    b.resize(2);
    EXPECT_EQ(b, "he");
    EXPECT_EQ(b.c_str()[2], '\0');
    b.resize(0);
    // Resizing to 0 releases the block and returns to the null pointer of an empty string.
    EXPECT_EQ(b.raw(), nullptr);
}

TEST(AnsiStringTest, ResizeForOverwriteHandsOutItsOwnCharactersAtEveryLength) {
    // Whatever the new length (longer, the same, shorter), a shared block is left to its other
    // holder, the prefix is kept and the returned characters are this string's.
    for (std::size_t length : {8u, 5u, 2u}) {
        AnsiString a("hello");
        AnsiString b = a;
        char* chars = b.resizeForOverwrite(length);
        ASSERT_EQ(chars, b.c_str()) << length;
        // Only positions from 5 up are written; for length 8 that gives "hello!!!", for 5 nothing,
        // and for 2 the prefix is cut to "he".
        for (std::size_t i = 5; i < length; ++i) chars[i] = '!';
        EXPECT_EQ(b, std::string("hello!!!").substr(0, length)) << length;
        EXPECT_EQ(b.c_str()[length], '\0') << length;
        EXPECT_EQ(a, "hello") << length;
        EXPECT_EQ(a.refCount(), 1) << length;
    }
    AnsiString empty;
    // An empty string at length 0 hands out no characters at all.
    EXPECT_EQ(empty.resizeForOverwrite(0), nullptr);
}

TEST(AnsiStringTest, AppendsPiecesOfItself) {
    AnsiString s("abcdef");
    s.append(s.view().substr(2, 3));  // the source lies in the block that append grows
    EXPECT_EQ(s, "abcdefcde");
    // s += s appends the string to itself, so the source again lies in the block being grown.
    s += s;
    EXPECT_EQ(s, "abcdefcdeabcdefcde");

    AnsiString shared("xy");
    AnsiString other = shared;
    // Appending to a shared string copies first, so shared keeps "xy".
    other += 'z';
    EXPECT_EQ(shared, "xy");
    EXPECT_EQ(other, "xyz");
}

// A string that appends pieces of itself grows its one block, which moves now and then; the
// pieces are read from their offsets after the move (the sanitizers see a stale read).
TEST(AnsiStringTest, GrowsByPiecesOfItselfWhileItsBlockMoves) {
    AnsiString s("0123456789");
    std::string expected = "0123456789";
    // Each round appends 7 characters and then doubles; length plus 14 doubles each time, from 24
    // to 24·2^16, so the string ends at 1,572,850 bytes.
    for (std::size_t i = 0; i < 16; ++i) {
        s.append(s.view().substr(i % 5, 7));
        expected += expected.substr(i % 5, 7);
        s += s;
        expected += expected;
    }
    EXPECT_EQ(std::string(s.view()), expected);
    // copy shares the block, so s += s must detach first; copy then still holds the old text and
    // half the new length.
    AnsiString copy = s;
    s += s;
    EXPECT_EQ(copy.size() * 2, s.size());
    EXPECT_EQ(std::string(copy.view()), expected);
}

TEST(AnsiStringTest, SubstrClampsToTheText) {
    AnsiString s("abcdef");
    EXPECT_EQ(s.substr(2, 2), "cd");
    EXPECT_EQ(s.substr(4), "ef");
    // A count that runs past the end is clamped to the characters that remain.
    EXPECT_EQ(s.substr(4, 100), "ef");
    EXPECT_TRUE(s.substr(6).empty());
    // A start at or past the end gives an empty string instead of an error.
    EXPECT_TRUE(s.substr(60).empty());
}

TEST(AnsiStringTest, RawPointerAdoptShareAndDetachBalanceTheCount) {
    AnsiString a("cell value");
    // The temporary's reference is handed to cell and is not released when the temporary dies, so
    // the count stays at 2.
    void* cell = AnsiString(a).detachRaw();  // the cell owns one reference now
    EXPECT_EQ(cell, a.raw());
    EXPECT_EQ(a.refCount(), 2);
    {
        // shareRaw adds a reference of its own, which is given back when reader goes.
        AnsiString reader = AnsiString::shareRaw(cell);
        EXPECT_EQ(a.refCount(), 3);
        EXPECT_EQ(reader, "cell value");
    }
    EXPECT_EQ(a.refCount(), 2);
    {
        // adoptRaw takes over the cell's reference without adding one, so when owner goes out of
        // scope the count drops to 1.
        AnsiString owner = AnsiString::adoptRaw(cell);  // takes the cell's reference back
        EXPECT_EQ(a.refCount(), 2);
    }
    EXPECT_EQ(a.refCount(), 1);
    // A null cell reads as an empty string.
    EXPECT_TRUE(AnsiString::shareRaw(nullptr).empty());
}

TEST(AnsiStringTest, ComparesBytesAsUnsigned) {
    EXPECT_EQ(AnsiString("abc"), AnsiString("abc"));
    EXPECT_NE(AnsiString("abc"), AnsiString("abd"));
    EXPECT_LT(AnsiString("ab"), AnsiString("abc"));
    EXPECT_LT(AnsiString("abc"), AnsiString("abd"));
    // Compared as unsigned, 0xE9 (233) is above 'z' (122); compared as signed char it would be
    // negative and sort first.
    EXPECT_LT(AnsiString("z"), AnsiString("\xE9"));  // 0xE9 orders after the ASCII letters
    // The empty string orders before any non-empty one and equals "".
    EXPECT_LT(AnsiString(), AnsiString("a"));
    EXPECT_EQ(AnsiString(), "");
    EXPECT_TRUE("abc" == AnsiString("abc"));
}

TEST(AnsiStringTest, ConcatenatesWithEveryKindOfOperand) {
    AnsiString a("ab");
    EXPECT_EQ(a + "cd", "abcd");
    EXPECT_EQ("cd" + a, "cdab");
    EXPECT_EQ(a + AnsiString("x"), "abx");
    EXPECT_EQ(a + std::string_view("yz"), "abyz");
    EXPECT_EQ(AnsiString() + AnsiString(), "");
    // Joining two empty strings still allocates nothing.
    EXPECT_EQ((AnsiString() + "").raw(), nullptr);
    // None of the sums above changed a or kept a reference to its block.
    EXPECT_EQ(a.refCount(), 1);

    std::ostringstream out;
    // Stream output writes the characters themselves.
    out << a;
    EXPECT_EQ(out.str(), "ab");
}

}  // namespace
}  // namespace rtl
