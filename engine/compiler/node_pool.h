// Recycled memory for the small objects the compiler makes and drops by the thousand: the nodes
// of expression trees, their selectors and constants, and the temporaries of the code
// generator. A statement's tree lives only until the statement is written, so the same few
// hundred blocks serve the whole script instead of a malloc and a free per node.
#pragma once

#include <cstddef>

namespace ps {

// A block of `size` bytes (aligned as operator new aligns), taken from the blocks given back
// earlier on this thread when there is one of the same size class.
void* TakeNodeBlock(std::size_t size);
// Gives back a block taken with the same size; it is kept for reuse on this thread.
void GiveNodeBlock(void* block, std::size_t size) noexcept;

// Class-level operator new and delete over the blocks above, for a class (and its subclasses:
// with a virtual destructor, delete passes the size of the object's own class).
#define PS_POOLED_NODE                                                                \
    static void* operator new(std::size_t size) { return ::ps::TakeNodeBlock(size); } \
    static void operator delete(void* block, std::size_t size) noexcept { ::ps::GiveNodeBlock(block, size); }

}  // namespace ps
