#include "engine/common/names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ps::NameHash;
using ps::UpperName;
using ps::UpperNameInPlace;

TEST(NameHashTest, KnownValues) {
    // h = rotl(h, 7) + byte, starting at 0:
    //   "A"   : 0 + 0x41                                  = 0x41
    //   "AB"  : 0x41 << 7 = 0x2080, + 0x42                = 0x20C2
    //   "ABC" : 0x20C2 << 7 = 0x106100, + 0x43            = 0x106143
    //   "\xFF": bytes are unsigned                        = 0xFF
    //   01 00 00 00 00 00: 1 moves up 7 bits per byte; the fifth rotation carries it from
    //         bit 28 past bit 31 round to bit 3          = 8
    //   FF 7F 7F 7F FF: 0xFF, 0x7FFF, 0x3FFFFF, 0x1FFFFFFF; rotl gives 0xFFFFFF8F
    //         (top bits 0x0F wrap round), + 0xFF = 0x1'0000008E, the carry is dropped = 0x8E
    EXPECT_EQ(NameHash(""), 0u);
    EXPECT_EQ(NameHash("A"), 0x41u);
    EXPECT_EQ(NameHash("AB"), 0x20C2u);
    EXPECT_EQ(NameHash("ABC"), 0x106143u);
    EXPECT_EQ(NameHash("\xFF"), 0xFFu);
    EXPECT_EQ(NameHash(std::string("\x01\0\0\0\0\0", 6)), 8u);
    EXPECT_EQ(NameHash("\xFF\x7F\x7F\x7F\xFF"), 0x8Eu);
}

TEST(NameHashTest, UsableInConstantExpressions) {
    static_assert(NameHash("AB") == 0x20C2u);
    // Case matters to the hash: names are upper-cased before hashing.
    EXPECT_NE(NameHash("ab"), NameHash("AB"));
    EXPECT_EQ(NameHash(UpperName("ab")), NameHash("AB"));
}

TEST(UpperNameTest, OnlyLettersAToZChange) {
    EXPECT_EQ(UpperName("abcxyz_09ABC"), "ABCXYZ_09ABC");
    // The bytes just outside a..z and A..Z stay as they are.
    EXPECT_EQ(UpperName("`{@["), "`{@[");
    // Bytes of 128 and above are not letters (here UTF-8 for "ä", and Latin-1 "ä").
    EXPECT_EQ(UpperName("\xC3\xA4z\xE4"), "\xC3\xA4Z\xE4");
    EXPECT_TRUE(UpperName("").empty());
}

TEST(UpperNameTest, InPlaceSharesBufferWhenNothingChanges) {
    rtl::AnsiString original("ALREADY_UPPER");
    rtl::AnsiString copy(original);
    UpperNameInPlace(copy);
    EXPECT_EQ(copy.raw(), original.raw());

    rtl::AnsiString lower("mixed_Case");
    rtl::AnsiString shared(lower);
    UpperNameInPlace(shared);
    EXPECT_EQ(shared, "MIXED_CASE");
    EXPECT_EQ(lower, "mixed_Case");  // the other holder is not touched
}

}  // namespace
