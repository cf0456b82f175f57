#include "engine/compiler/node_pool.h"

#include <array>
#include <new>

namespace ps {

namespace {

// Blocks of up to kLargest bytes are kept in size classes of kGranule bytes; larger ones go
// straight to the global operator new.
constexpr std::size_t kGranule = 16;
constexpr std::size_t kLargest = 256;
constexpr std::size_t kClasses = kLargest / kGranule;

// A free block holds the link to the next free block of its class.
struct FreeBlock {
    FreeBlock* next;
};

// Set on a thread once its lists are gone (at the thread's end), so that objects destroyed
// after that, by static destructors say, go straight back to the system.
thread_local bool tListsGone = false;

// One list per thread: the compiler runs on one thread at a time, and a block freed on another
// thread simply joins that thread's list. The blocks go back to the system when the thread ends.
class NodeLists {
public:
    NodeLists() = default;
    NodeLists(const NodeLists&) = delete;
    NodeLists& operator=(const NodeLists&) = delete;
    ~NodeLists() {
        tListsGone = true;
        for (FreeBlock*& head : heads_) {
            while (head) {
                FreeBlock* next = head->next;
                ::operator delete(head);
                head = next;
            }
        }
    }

    void* Take(std::size_t sizeClass) {
        FreeBlock*& head = heads_[sizeClass];
        if (!head) return ::operator new((sizeClass + 1) * kGranule);
        FreeBlock* block = head;
        head = block->next;
        return block;
    }
    void Give(void* block, std::size_t sizeClass) noexcept {
        auto* free = static_cast<FreeBlock*>(block);
        free->next = heads_[sizeClass];
        heads_[sizeClass] = free;
    }

private:
    std::array<FreeBlock*, kClasses> heads_{};
};

thread_local NodeLists tLists;

std::size_t SizeClass(std::size_t size) noexcept { return size == 0 ? 0 : (size - 1) / kGranule; }

// Under AddressSanitizer every block comes from and goes back to the global allocator, so that
// a node used after its deletion is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecycle = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kRecycle = false;
#else
constexpr bool kRecycle = true;
#endif
#else
constexpr bool kRecycle = true;
#endif

bool Recycles(std::size_t size) noexcept { return kRecycle && size <= kLargest && !tListsGone; }

}  // namespace

void* TakeNodeBlock(std::size_t size) {
    if (!Recycles(size)) return ::operator new(size);
    return tLists.Take(SizeClass(size));
}

void GiveNodeBlock(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (!Recycles(size)) {
        ::operator delete(block);
        return;
    }
    tLists.Give(block, SizeClass(size));
}

}  // namespace ps
