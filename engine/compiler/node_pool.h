// Recycled memory for the small objects the compiler makes and drops by the thousand: the nodes
// of expression trees, their selectors and constants, and the temporaries of the code
// generator. A statement's tree lives only until the statement is written, so the same few
// hundred blocks serve the whole script instead of a malloc and a free per node.
#pragma once

#include <cstddef>
#include <new>

namespace ps {

namespace node_pool {

// Blocks of up to kLargest bytes are kept in size classes of kGranule bytes; larger ones go
// straight to the global operator new.
inline constexpr std::size_t kGranule = 16;
inline constexpr std::size_t kLargest = 256;
inline constexpr std::size_t kClasses = kLargest / kGranule;

// Under AddressSanitizer every block comes from and goes back to the global allocator, so that
// a node used after its deletion is still caught.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kRecycle = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kRecycle = false;
#else
inline constexpr bool kRecycle = true;
#endif
#else
inline constexpr bool kRecycle = true;
#endif

// A free block holds the link to the next free block of its class.
struct FreeBlock {
    FreeBlock* next;
};

// One list per size class and thread: the compiler runs on one thread at a time, and a block
// freed on another thread simply joins that thread's list. Both variables are constant
// initialised and trivially destroyed, so the inline functions below reach them directly.
inline thread_local FreeBlock* tHeads[kClasses] = {};
// Set at the end of a thread that kept blocks, once they went back to the system, so that
// objects destroyed after that (by static destructors, say) go straight back too.
inline thread_local bool tListsGone = false;

constexpr std::size_t SizeClass(std::size_t size) noexcept { return size == 0 ? 0 : (size - 1) / kGranule; }

// A new block for a request that no free block serves.
void* TakeFresh(std::size_t size);
// Makes sure the blocks kept on this thread go back to the system when it ends.
void KeepUntilThreadEnd() noexcept;

}  // namespace node_pool

// A block of `size` bytes (aligned as operator new aligns), one given back earlier on this
// thread when there is one of the same size class.
inline void* TakeNodeBlock(std::size_t size) {
    using namespace node_pool;
    if (kRecycle && size <= kLargest) {
        FreeBlock*& head = tHeads[SizeClass(size)];
        if (head) {
            FreeBlock* block = head;
            head = block->next;
            return block;
        }
    }
    return TakeFresh(size);
}

// Gives back a block taken with the same size; it is kept for reuse on this thread.
inline void GiveNodeBlock(void* block, std::size_t size) noexcept {
    using namespace node_pool;
    if (!block) return;
    if (!kRecycle || size > kLargest || tListsGone) {
        ::operator delete(block);
        return;
    }
    FreeBlock*& head = tHeads[SizeClass(size)];
    if (!head) KeepUntilThreadEnd();
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = head;
    head = freed;
}

// Class-level operator new and delete over the blocks above, for a class (and its subclasses:
// with a virtual destructor, delete passes the size of the object's own class).
#define PS_POOLED_NODE                                                                \
    static void* operator new(std::size_t size) { return ::ps::TakeNodeBlock(size); } \
    static void operator delete(void* block, std::size_t size) noexcept { ::ps::GiveNodeBlock(block, size); }

}  // namespace ps
