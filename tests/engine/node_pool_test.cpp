/*
 * Tests the compiler's node block pool. TakeNodeBlock hands out raw blocks, which must be aligned
 * for any object, and GiveNodeBlock takes them back together with the size they were taken with.
 * TakeFilled and ExpectIntactAndGive work as a pair: the first takes blocks and stamps each with
 * its own byte, and the second checks the stamps and then returns every block, so a pass ends with
 * nothing still taken. The later tests give blocks back on a thread other than the one that took
 * them, and destroy value nodes of several classes through owning base pointers.
 */
#include "engine/compiler/node_pool.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "engine/compiler/values.h"

namespace {

using namespace ps;

// Holds a taken block with its size and stamp byte, so the block can be checked and then given
// back with the same size it was taken with.
struct Block {
    unsigned char* bytes;
    std::size_t size;
    unsigned char fill;
};

// Takes blocks of every size up to past the largest recycled one, fills each with its own byte,
// and checks that no block was written through another.
std::vector<Block> TakeFilled(std::size_t rounds) {
    std::vector<Block> blocks;
    for (std::size_t round = 0; round < rounds; ++round) {
        // Each round takes 43 blocks, of sizes 1, 8, 15 and so on up to 295.
        for (std::size_t size = 1; size <= 300; size += 7) {
            auto* bytes = static_cast<unsigned char*>(TakeNodeBlock(size));
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % alignof(std::max_align_t), 0u) << size;
            // The stamp is the block's index times 31 plus 1, cut to a byte: blocks 0, 1 and 2 get
            // 1, 32 and 63. Since 31 is odd, consecutive blocks always differ, so an overlap shows
            // up as a foreign byte.
            const auto fill = static_cast<unsigned char>(blocks.size() * 31 + 1);
            std::memset(bytes, fill, size);
            blocks.push_back({bytes, size, fill});
        }
    }
    return blocks;
}

void ExpectIntactAndGive(const std::vector<Block>& blocks) {
    for (const Block& block : blocks) {
        for (std::size_t i = 0; i < block.size; ++i) {
            // Stops at the first changed byte, so an overlapping block produces one failure rather
            // than one for each byte.
            if (block.bytes[i] != block.fill) {
                ADD_FAILURE() << "block of " << block.size << " bytes changed at " << i;
                break;
            }
        }
    }
    // Blocks are given back only after all of them have been checked, so none can be handed out
    // again while another is still being read.
    for (const Block& block : blocks) GiveNodeBlock(block.bytes, block.size);
}

TEST(NodePoolTest, BlocksGivenBackServeLaterRequestsWithoutOverlap) {
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        // The later passes are served by the blocks the earlier ones gave back.
        ExpectIntactAndGive(TakeFilled(4));
    }
    GiveNodeBlock(nullptr, 16);  // nothing to give back
}

TEST(NodePoolTest, BlockTakenOnOneThreadIsGivenBackOnAnother) {
    std::vector<Block> blocks = TakeFilled(2);
    // The lambda captures the vector by reference; join() ensures the other thread is done with it
    // before the main thread takes new blocks.
    std::thread other([&] {
        ExpectIntactAndGive(blocks);
        // The other thread's blocks go back to the system when it ends.
        ExpectIntactAndGive(TakeFilled(2));
    });
    other.join();
    ExpectIntactAndGive(TakeFilled(2));
}

TEST(NodePoolTest, ValueNodesOfEveryClassAreDeletedThroughTheBase) {
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<TPSValuePtr> values;
        for (int i = 0; i < 50; ++i) {
            // Each pair is a binary op that owns a proc-number node with three parameters and a
            // local-var node with one sub-item, followed by a nil node. The vector's destruction
            // deletes all of them through TPSValuePtr.
            auto call = std::make_unique<TPSValueProcNo>();
            call->FProcNo = static_cast<std::uint32_t>(i);
            call->FParameters.resize(3);
            auto local = std::make_unique<TPSValueLocalVar>();
            local->FLocalVarNo = static_cast<std::uint32_t>(i);
            local->FRecItems.push_back(std::make_unique<TPSSubNumber>());
            auto op = std::make_unique<TPSBinValueOp>();
            op->FVal1 = std::move(call);
            op->FVal2 = std::move(local);
            values.push_back(std::move(op));
            values.push_back(std::make_unique<TPSValueNil>());
        }
        // Even indices hold the ops and odd ones the nil nodes. i / 2 recovers the counter that
        // built the pair: values[4] came from i == 2.
        for (std::size_t i = 0; i < values.size(); i += 2) {
            auto* op = As<TPSBinValueOp>(values[i].get());
            ASSERT_NE(op, nullptr);
            EXPECT_EQ(As<TPSValueProcNo>(op->FVal1.get())->FProcNo, i / 2);
            EXPECT_EQ(As<TPSValueLocalVar>(op->FVal2.get())->FLocalVarNo, i / 2);
            EXPECT_NE(As<TPSValueNil>(values[i + 1].get()), nullptr);
        }
    }
}

}  // namespace
