// The memory ceiling: every kind of block that holds script values counts while it lives and
// is refused past the ceiling, and growing strings do not move their characters on every
// append.
#include "platform/memory_budget.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <set>
#include <string>

#include "platform/ansi_string.h"
#include "platform/classes/strings.h"
#include "platform/unicode_string.h"
#include "platform/variant.h"
#include "platform/variant_array.h"
#include "platform/wide_string.h"

namespace rtl {
namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

// Sets a ceiling for one test and puts the previous one back.
class CeilingGuard {
public:
    explicit CeilingGuard(std::size_t bytes) : saved_(MemoryCeiling()) { SetMemoryCeiling(bytes); }
    ~CeilingGuard() { SetMemoryCeiling(saved_); }
    CeilingGuard(const CeilingGuard&) = delete;
    CeilingGuard& operator=(const CeilingGuard&) = delete;

private:
    std::size_t saved_;
};

// One way for a script value to take about `bytes` of memory, held by the returned object.
struct Taker {
    const char* name;
    std::function<std::shared_ptr<void>(std::size_t bytes)> take;
};

const Taker kTakers[] = {
    {"AnsiString", [](std::size_t bytes) { return std::make_shared<AnsiString>(bytes, 'x'); }},
    {"UnicodeString", [](std::size_t bytes) { return std::make_shared<UnicodeString>(bytes / 2, u'x'); }},
    {"WideString", [](std::size_t bytes) { return std::make_shared<WideString>(bytes / 2, u'x'); }},
    {"AnsiString grown by appends",
     [](std::size_t bytes) {
         auto s = std::make_shared<AnsiString>();
         const AnsiString piece(bytes / 16, 'y');
         for (int i = 0; i < 16; ++i) s->append(piece.view());
         return s;
     }},
    {"Variant array",
     [](std::size_t bytes) {
         return std::make_shared<Variant>(VarArrayCreate({0, static_cast<std::int32_t>(bytes / sizeof(Variant))}, varVariant));
     }},
    {"objects",
     [](std::size_t bytes) {
         auto list = std::make_shared<std::vector<std::unique_ptr<TObject>>>();
         for (std::size_t taken = 0; taken < bytes; taken += sizeof(TStringList))
             list->push_back(std::make_unique<TStringList>());
         return list;
     }},
};

TEST(MemoryBudgetTest, EveryKindOfScriptValueCountsWhileItLivesAndIsRefusedPastTheCeiling) {
    for (const Taker& taker : kTakers) {
        SCOPED_TRACE(taker.name);
        const std::size_t before = MemoryInUse();
        {
            std::shared_ptr<void> held = taker.take(kMiB);
            EXPECT_GE(MemoryInUse(), before + kMiB * 9 / 10);
        }
        EXPECT_EQ(MemoryInUse(), before);

        CeilingGuard guard(before + 4 * kMiB);
        EXPECT_THROW(taker.take(8 * kMiB), std::bad_alloc);
        EXPECT_EQ(MemoryInUse(), before);
        EXPECT_NO_THROW(taker.take(2 * kMiB));
        EXPECT_EQ(MemoryInUse(), before);
    }
}

// After a refusal at the ceiling, the small blocks that reporting the error needs still come.
TEST(MemoryBudgetTest, SmallBlocksPassAFullCeilingByALittle) {
    CeilingGuard guard(MemoryInUse() + 4 * kMiB);
    std::vector<AnsiString> held;
    EXPECT_THROW(
        while (true) held.emplace_back(64 * 1024, 'x'),
        std::bad_alloc);
    EXPECT_GT(held.size(), 60u);
    EXPECT_NO_THROW(for (int i = 0; i < 100; ++i) held.emplace_back(1000, 'r'));
    EXPECT_THROW(
        while (true) held.emplace_back(1000, 's'),
        std::bad_alloc);
    EXPECT_LE(MemoryInUse(), MemoryCeiling() + kMiB);
}

TEST(MemoryBudgetTest, NoCeilingRefusesNothingButStillCounts) {
    CeilingGuard guard(0);
    const std::size_t before = MemoryInUse();
    AnsiString s(3 * kMiB, 'a');
    EXPECT_GE(MemoryInUse(), before + 3 * kMiB);
}

TEST(MemoryBudgetTest, DefaultCeilingIsAShareOfPhysicalMemoryAndAtMostTwoGiB) {
    const std::size_t ceiling = DefaultMemoryCeiling();
    EXPECT_GT(ceiling, 64 * kMiB);
    EXPECT_LE(ceiling, 2048 * kMiB);
}

// Growing takes half as much room again. Near the ceiling a value still grows into what it
// needs and takes the room that is left, so that growing on in small steps does not move it.
template <typename S>
void GrowNearTheCeiling(S s, std::size_t unit) {
    const std::size_t start = s.size();
    CeilingGuard guard(MemoryInUse() + 5 * kMiB);
    s.resize(4 * kMiB / unit);  // half as much room again would pass the ceiling
    EXPECT_EQ(s.size(), 4 * kMiB / unit);
    EXPECT_EQ(s[start], 0);
    std::size_t length = s.size();
    s.resize(length += 100 * 1024 / unit);  // a block made for 4 MiB exactly grows once
    const void* block = s.c_str();
    for (int step = 0; step < 7; ++step) s.resize(length += 100 * 1024 / unit);
    EXPECT_EQ(s.c_str(), block);
    EXPECT_THROW(s.resize(6 * kMiB / unit), std::bad_alloc);
    EXPECT_EQ(s.size(), length);
}

TEST(MemoryBudgetTest, GrowthNearTheCeilingTakesWhatIsLeft) {
    for (const std::size_t length : {std::size_t(0), std::size_t(1000)}) {
        SCOPED_TRACE(length);
        GrowNearTheCeiling(AnsiString(length, 'a'), 1);
        GrowNearTheCeiling(UnicodeString(length, u'u'), 2);
        GrowNearTheCeiling(WideString(length, u'w'), 2);
    }
}

// Text built piece by piece keeps its block across most appends (without room to grow into,
// a block that cannot be extended in place moves on every append).
TEST(MemoryBudgetTest, AppendsMoveTheCharactersOnlyAFewTimes) {
    AnsiString a;
    UnicodeString u;
    WideString w;
    std::set<const void*> blocksA, blocksU, blocksW;
    std::vector<AnsiString> interleaved;  // other blocks taken between the appends
    for (int i = 0; i < 20000; ++i) {
        a += 'a';
        u += u'u';
        w += u'w';
        if (i % 100 == 0) interleaved.emplace_back(40, 'i');
        blocksA.insert(a.c_str());
        blocksU.insert(u.c_str());
        blocksW.insert(w.c_str());
    }
    EXPECT_EQ(a.size(), 20000u);
    EXPECT_EQ(w.size(), 20000u);
    EXPECT_LT(blocksA.size(), 40u);
    EXPECT_LT(blocksU.size(), 40u);
    EXPECT_LT(blocksW.size(), 40u);
}

TEST(MemoryBudgetTest, ConcatenationOfSharedTextsGivesANewBlockAndLeavesThemIntact) {
    AnsiString s("ab");
    const AnsiString copy = s;
    s = s + s;
    s += s;
    EXPECT_EQ(s, AnsiString("abababab"));
    EXPECT_EQ(copy, AnsiString("ab"));
    EXPECT_EQ(copy.refCount(), 1);
}

}  // namespace
}  // namespace rtl
