#include "engine/compiler/node_pool.h"

namespace ps::node_pool {

namespace {

// Destroyed at the end of a thread that kept blocks: gives them back to the system.
class ThreadBlocks {
public:
    ThreadBlocks() = default;
    ThreadBlocks(const ThreadBlocks&) = delete;
    ThreadBlocks& operator=(const ThreadBlocks&) = delete;
    ~ThreadBlocks() {
        tListsGone = true;
        for (FreeBlock*& head : tHeads) {
            while (head) {
                FreeBlock* next = head->next;
                ::operator delete(head);
                head = next;
            }
        }
    }
};

}  // namespace

void* TakeFresh(std::size_t size) {
    // Every block of a size class is as large as the class, so that any of them serves any
    // request of the class once it is given back.
    if (!kRecycle || size > kLargest || tListsGone) return ::operator new(size);
    return ::operator new((SizeClass(size) + 1) * kGranule);
}

void KeepUntilThreadEnd() noexcept {
    // Constructed on the first call on each thread, which registers its destruction.
    thread_local ThreadBlocks blocks;
    static_cast<void>(blocks);
}

}  // namespace ps::node_pool
