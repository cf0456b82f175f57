#include "platform/memory_budget.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace rtl {

namespace {

constexpr std::size_t kLargestDefault = std::size_t(2) << 30;

// The ceiling until the first block asks for it (or SetMemoryCeiling sets one): then it
// becomes the default. Constant-initialised, so that it holds before any static initialiser
// takes a block or sets a ceiling, whatever their order.
constexpr std::size_t kDefaultPending = static_cast<std::size_t>(-1);
std::atomic<std::size_t> gCeiling{kDefaultPending};
std::atomic<std::size_t> gInUse{0};

std::size_t CurrentCeiling() noexcept {
    std::size_t ceiling = gCeiling.load(std::memory_order_relaxed);
    if (ceiling == kDefaultPending) {
        const std::size_t fallback = DefaultMemoryCeiling();
        gCeiling.compare_exchange_strong(ceiling, fallback, std::memory_order_relaxed);
        ceiling = gCeiling.load(std::memory_order_relaxed);
    }
    return ceiling;
}

// Small blocks may pass the ceiling by a little: a script stopped by a refused block still
// gets its error recorded and reported, and its run cleaned up, without being refused again.
// A script that grows by small blocks is stopped at the ceiling plus this grace.
constexpr std::size_t kSmallBlock = 4096;
constexpr std::size_t kGrace = std::size_t(1) << 20;

// Raises std::bad_alloc when `bytes` more would take the count past the ceiling. The count
// itself grows once the allocator has said how large the block is (Taken), so that taking a
// block changes the shared count once. Blocks taken at the same moment by several threads may
// together pass the ceiling by what they take; the tool runs one script at a time, and the
// ceiling is there to stop a script that grows without end.
void CheckRoom(std::size_t bytes) {
    std::size_t ceiling = CurrentCeiling();
    if (ceiling == 0) return;
    if (bytes <= kSmallBlock) ceiling += kGrace;
    const std::size_t inUse = gInUse.load(std::memory_order_relaxed);
    if (bytes > ceiling || inUse > ceiling - bytes) throw std::bad_alloc();
}

// Changes the count without a check (a block given back, or one that grew or moved).
void Adjust(std::size_t add, std::size_t remove) noexcept {
    if (add >= remove) gInUse.fetch_add(add - remove, std::memory_order_relaxed);
    else gInUse.fetch_sub(remove - add, std::memory_order_relaxed);
}

// Counts a block the allocator gave (or fails when it gave none).
void* Taken(void* block) {
    if (!block) throw std::bad_alloc();
    gInUse.fetch_add(malloc_usable_size(block), std::memory_order_relaxed);
    return block;
}

}  // namespace

std::size_t MemoryCeiling() noexcept { return CurrentCeiling(); }

void SetMemoryCeiling(std::size_t bytes) noexcept {
    // The largest size would read as "not set yet"; as a ceiling it means none.
    gCeiling.store(bytes == kDefaultPending ? 0 : bytes, std::memory_order_relaxed);
}

std::size_t DefaultMemoryCeiling() noexcept {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return kLargestDefault;
    const std::size_t physical = static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
    return std::min(physical / 4, kLargestDefault);
}

std::size_t MemoryInUse() noexcept { return gInUse.load(std::memory_order_relaxed); }

void* BudgetMalloc(std::size_t bytes) {
    CheckRoom(bytes);
    return Taken(std::malloc(bytes));
}

void* BudgetCalloc(std::size_t bytes) {
    CheckRoom(bytes);
    return Taken(std::calloc(1, bytes));
}

void* BudgetRealloc(void* block, std::size_t bytes) {
    if (!block) return BudgetMalloc(bytes);
    const std::size_t old = malloc_usable_size(block);
    CheckRoom(bytes > old ? bytes - old : 0);
    void* moved = std::realloc(block, bytes);
    if (!moved) throw std::bad_alloc();
    Adjust(malloc_usable_size(moved), old);
    return moved;
}

void* BudgetResize(void* block, std::size_t bytes) {
    const std::size_t room = BudgetBlockSize(block);
    if (block && bytes <= room) return bytes < room / 2 ? BudgetRealloc(block, bytes) : block;
    if (!block || bytes > static_cast<std::size_t>(-1) / 3) return BudgetRealloc(block, bytes);
    const std::size_t roomy = bytes + bytes / 2;
    try {
        return BudgetRealloc(block, roomy);
    } catch (const std::bad_alloc&) {
    }
    // Near the ceiling: all the room that is left, so that a value that goes on growing in
    // small steps is not moved on every step until it reaches the ceiling.
    const std::size_t ceiling = CurrentCeiling();
    const std::size_t inUse = MemoryInUse();
    const std::size_t left = ceiling > inUse ? ceiling - inUse : 0;
    const std::size_t most = std::min(roomy, room + left);
    return BudgetRealloc(block, std::max(bytes, most));
}

void BudgetFree(void* block) noexcept {
    if (!block) return;
    Adjust(0, malloc_usable_size(block));
    std::free(block);
}

void ReleasePagesLazily(void* from, void* to) noexcept {
    static const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(from) + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(to) & ~(pageSize - 1);
    // Without MADV_FREE (an old kernel) the pages simply stay with the block.
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_FREE);
}

std::size_t BudgetBlockSize(const void* block) noexcept {
    return block ? malloc_usable_size(const_cast<void*>(block)) : 0;
}

}  // namespace rtl
