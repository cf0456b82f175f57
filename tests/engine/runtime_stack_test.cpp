// TPSStack: item layout, buffer growth and shrink, rebasing of by-reference items when the
// buffer moves, and the typed accessors.
#include <gtest/gtest.h>

#include <memory>

#include "engine/runtime/values/stack.h"
#include "engine/runtime/values/type_records.h"
#include "engine/runtime/values/values.h"
#include "platform/exceptions.h"

namespace ps {
namespace {

class RuntimeStack : public ::testing::Test {
protected:
    TPSTypeRec* Type(std::uint8_t code) {
        types_.push_back(std::make_unique<TPSTypeRec>(nullptr, code));
        types_.back()->CalcSize();
        return types_.back().get();
    }
    // Declared before the stack, so the types outlive its items.
    std::vector<std::unique_ptr<TPSTypeRec>> types_;
    TPSStack stack;
};

TEST_F(RuntimeStack, ItemsAreCellsRoundedToTheItemAlignment) {
    EXPECT_EQ(stack.FCapacity, TPSStack::BlockSize);
    TPSVariant* big = stack.PushType(Type(tcS64));
    EXPECT_EQ(stack.FLength, 16u);
    TPSVariant* small = stack.PushType(Type(tcU8));
    EXPECT_EQ(stack.FLength, 32u);
    TPSVariant* text = stack.PushType(Type(tcExtended));
    EXPECT_EQ(stack.FLength, 32u + 24u);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(small) - reinterpret_cast<std::uint8_t*>(big), 16);
    EXPECT_EQ(text->FType->FBaseType, tcExtended);
    EXPECT_EQ(stack.Count(), 3u);
    EXPECT_EQ(stack.Items(3), nullptr);
    EXPECT_EQ(stack.Item(-1), text);
    EXPECT_EQ(stack.Item(-3), big);
    EXPECT_EQ(stack.Item(-4), nullptr);
}

// Counts the buffer's changes of size and checks that it always holds whole blocks.
class CapacityWatch {
public:
    explicit CapacityWatch(const TPSStack& stack) : stack_(stack), capacity_(stack.FCapacity) {}
    void Check() {
        EXPECT_EQ(stack_.FCapacity % TPSStack::BlockSize, 0u);
        EXPECT_GE(stack_.FCapacity, stack_.FLength);
        if (stack_.FCapacity != capacity_) ++changes_;
        capacity_ = stack_.FCapacity;
    }
    int Changes() const { return changes_; }

private:
    const TPSStack& stack_;
    std::uint32_t capacity_;
    int changes_ = 0;
};

TEST_F(RuntimeStack, GrowsByDoublingAndShrinksWithHysteresis) {
    TPSTypeRec* extended = Type(tcExtended);  // 24-byte items
    CapacityWatch watch(stack);
    // Up to 4 MiB: one block doubled ten times.
    while (stack.FLength + 24 <= 1024 * TPSStack::BlockSize) {
        stack.PushType(extended);
        watch.Check();
    }
    EXPECT_EQ(stack.FCapacity, 1024 * TPSStack::BlockSize);
    EXPECT_EQ(watch.Changes(), 10);
    // Popping gives nothing back until three quarters stand free; then the buffer keeps twice
    // what is used.
    static_assert(1024 * TPSStack::BlockSize / 4 >= TPSStack::KeptCapacity);
    while (stack.FCapacity == 1024 * TPSStack::BlockSize) stack.Pop();
    EXPECT_LT(stack.FLength, 256 * TPSStack::BlockSize);
    EXPECT_GE(stack.FLength + 24, 256 * TPSStack::BlockSize);
    EXPECT_EQ(stack.FCapacity, (2 * stack.FLength / TPSStack::BlockSize + 1) * TPSStack::BlockSize);
    // Pushing and popping around that point moves nothing.
    const std::uint32_t settled = stack.FCapacity;
    for (int i = 0; i < 1000; ++i) {
        stack.PushType(extended);
        stack.PushType(extended);
        stack.Pop();
        stack.Pop();
    }
    EXPECT_EQ(stack.FCapacity, settled);
    // All the way down: a handful of moves, and the buffer keeps KeptCapacity.
    const int before = watch.Changes();
    while (stack.Count() > 0) {
        stack.Pop();
        watch.Check();
    }
    EXPECT_LE(watch.Changes() - before, 2);
    EXPECT_EQ(stack.FCapacity, TPSStack::KeptCapacity);
}

TEST_F(RuntimeStack, BuffersUpToTheKeptCapacityAreKept) {
    TPSTypeRec* extended = Type(tcExtended);
    while (stack.FLength <= TPSStack::KeptCapacity / 2) stack.PushType(extended);
    EXPECT_EQ(stack.FCapacity, TPSStack::KeptCapacity);
    stack.PopTo(0);
    EXPECT_EQ(stack.FCapacity, TPSStack::KeptCapacity);
}

// By-reference items that point at other items stay valid through every move of the buffer,
// growing and shrinking.
TEST_F(RuntimeStack, ReferencesIntoTheBufferFollowEveryMove) {
    TPSTypeRec* integer = Type(tcS32);
    TPSTypeRec* pointer = Type(tcPointer);
    Store<std::int32_t>(stack.PushType(integer)->Data(), 4321);
    for (int i = 0; i < 100000; ++i) {
        TPSVariant* item = stack.PushType(pointer);  // may move the buffer: the target is taken after it
        StorePointer(item->Data(), PointerValue{stack.Items(0)->Data(), integer, 0});
    }
    const std::uint32_t grown = stack.FCapacity;
    EXPECT_GT(grown, 256 * TPSStack::BlockSize);
    auto allPointAtTheFirst = [this] {
        for (std::uint32_t i = 1; i < stack.Count(); ++i) {
            const PointerValue v = LoadPointer(stack.Items(i)->Data());
            if (v.Target != stack.Items(0)->Data() || Load<std::int32_t>(v.Target) != 4321) return false;
        }
        return true;
    };
    EXPECT_TRUE(allPointAtTheFirst());
    stack.PopTo(10);
    EXPECT_LT(stack.FCapacity, grown);
    EXPECT_TRUE(allPointAtTheFirst());
}

// A stack that shrinks keeps its block: going deep again moves nothing, and what is pushed
// then reads back (the pages given back lazily may come back zeroed or as they were).
TEST_F(RuntimeStack, GoingDeepAgainReusesTheBlock) {
    TPSTypeRec* integer = Type(tcS64);
    const auto fill = [&](std::int64_t base) {
        for (std::int64_t i = 0; i < 400000; ++i) Store<std::int64_t>(stack.PushType(integer)->Data(), base + i);
    };
    const auto holds = [&](std::int64_t base) {
        for (std::uint32_t i = 0; i < stack.Count(); ++i) {
            if (Load<std::int64_t>(stack.Items(i)->Data()) != base + i) return false;
        }
        return stack.Count() == 400000;
    };
    fill(0);
    ASSERT_TRUE(holds(0));
    const std::uint8_t* block = stack.FDataPtr;
    const std::uint32_t deep = stack.FCapacity;
    stack.PopTo(0);
    EXPECT_EQ(stack.FCapacity, TPSStack::KeptCapacity);
    fill(7000000);
    EXPECT_EQ(stack.FDataPtr, block);
    EXPECT_EQ(stack.FCapacity, deep);
    EXPECT_TRUE(holds(7000000));
}

TEST_F(RuntimeStack, MovingTheBufferRebasesReferencesIntoIt) {
    TPSTypeRec* integer = Type(tcS32);
    TPSTypeRec* pointer = Type(tcPointer);
    TPSVariant* target = stack.PushType(integer);
    Store<std::int32_t>(target->Data(), 1234);
    std::int32_t outside = 5;
    StorePointer(stack.PushType(pointer)->Data(), PointerValue{target->Data(), integer, 0});
    StorePointer(stack.PushType(pointer)->Data(), PointerValue{&outside, integer, 0});
    // The buffer is reallocated, which may keep its place; growing it far enough moves it.
    const std::uint8_t* before = stack.FDataPtr;
    for (std::uint32_t capacity = 64 * 1024; stack.FDataPtr == before && capacity <= (64u << 20); capacity *= 4) {
        stack.SetCapacity(capacity);
    }
    ASSERT_NE(stack.FDataPtr, before);
    const PointerValue inside = LoadPointer(stack.Items(1)->Data());
    EXPECT_EQ(inside.Target, stack.Items(0)->Data());
    EXPECT_EQ(Load<std::int32_t>(inside.Target), 1234);
    EXPECT_EQ(LoadPointer(stack.Items(2)->Data()).Target, &outside);
}

TEST_F(RuntimeStack, CapacityBelowLengthIsRefused) {
    stack.PushType(Type(tcS64));
    try {
        stack.SetCapacity(8);
        FAIL() << "expected an exception";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message().view(), "Capacity < Length");
    }
}

TEST_F(RuntimeStack, PushBeyondTheLimitFailsWithoutChangingTheStack) {
    // Doubling stops at the last whole block under the limit, and the stack fills it.
    stack.SetMaxCapacity(5 * TPSStack::BlockSize + 100);
    TPSTypeRec* extended = Type(tcExtended);
    EXPECT_THROW(
        {
            while (true) stack.PushType(extended);
        },
        std::bad_alloc);
    EXPECT_EQ(stack.FCapacity, 5 * TPSStack::BlockSize);
    EXPECT_EQ(stack.FLength, stack.Count() * 24u);
    EXPECT_GE(stack.FLength + 24, 5 * TPSStack::BlockSize);
}

TEST_F(RuntimeStack, PopFinalizesAndClearReleasesTheBuffer) {
    const rtl::AnsiString text("kept alive by the stack");
    TPSTypeRec* ansi = Type(tcAnsiString);
    stack.PushType(ansi);
    stack.SetAnsiString(-1, text);
    EXPECT_EQ(text.refCount(), 2);
    stack.Pop();
    EXPECT_EQ(text.refCount(), 1);
    EXPECT_EQ(stack.FLength, 0u);
    stack.PushType(ansi);
    stack.SetAnsiString(-1, text);
    stack.Clear();
    EXPECT_EQ(text.refCount(), 1);
    EXPECT_EQ(stack.Count(), 0u);
    EXPECT_EQ(stack.FCapacity, 0u);
    EXPECT_EQ(stack.FDataPtr, nullptr);
    stack.PushType(ansi);  // a cleared stack grows again
    EXPECT_EQ(stack.FCapacity, TPSStack::BlockSize);
}

TEST_F(RuntimeStack, TypedAccessorsConvertByTheAssignmentRules) {
    TPSTypeRec* s32 = Type(tcS32);
    TPSTypeRec* ansi = Type(tcAnsiString);
    TPSTypeRec* real = Type(tcDouble);
    TPSTypeRec* pointer = Type(tcPointer);
    stack.PushType(s32);
    stack.PushType(ansi);
    stack.PushType(real);
    stack.SetInt(0, -5);
    stack.SetAnsiString(1, "text");
    stack.SetReal(2, 2.5L);
    EXPECT_EQ(stack.GetInt(0), -5);
    EXPECT_EQ(stack.GetUInt(0), 0xFFFFFFFBu);
    EXPECT_EQ(stack.GetInt64(0), -5);
    EXPECT_EQ(stack.GetReal(0), -5.0L);
    EXPECT_EQ(stack.GetAnsiString(1).view(), "text");
    EXPECT_EQ(stack.GetString(1).view(), u"text");
    EXPECT_EQ(stack.GetReal(-1), 2.5L);
    EXPECT_EQ(stack.GetCurrency(-1).Scaled, 25000);
    EXPECT_TRUE(stack.GetBool(0));

    // A by-reference item reads and writes its target.
    StorePointer(stack.PushType(pointer)->Data(), PointerValue{stack.Items(0)->Data(), s32, 0});
    stack.SetInt(-1, 99);
    EXPECT_EQ(stack.GetInt(0), 99);
    EXPECT_EQ(stack.GetInt(-1), 99);

    const auto expectMismatch = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "expected a type mismatch";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message().view(), "Type Mismatch");
        }
    };
    expectMismatch([&] { stack.SetAnsiString(0, "x"); });
    expectMismatch([&] { stack.SetInt(1, 1); });
    expectMismatch([&] { (void)stack.GetInt(1); });
    expectMismatch([&] { (void)stack.GetClass(0); });
}

}  // namespace
}  // namespace ps
