/*
 * Manages ItemList's block of item addresses. Grow doubles the capacity, starting at 64 entries,
 * and reallocates only past FReserved, the entries the block holds. Cut lowers the capacity, never
 * below the size, and lets the pages beyond it go back lazily, so a later Grow can reuse them.
 * Release frees the block and zeroes every count.
 */
#include "engine/runtime/values/item_list.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

#include "platform/memory_budget.h"

namespace ps {

namespace {
constexpr std::size_t kFirstCapacity = 64;
}  // namespace

ItemList::~ItemList() { Release(); }

void ItemList::Grow() {
    const std::size_t wanted = std::max(kFirstCapacity, FCapacity * 2);
    // After a Cut from 256 to 64 entries with 256 reserved, growing to 128 reuses the block
    // without reallocating.
    if (wanted <= FReserved) {
        FCapacity = wanted;
        return;
    }
    if (wanted > std::numeric_limits<std::size_t>::max() / sizeof(TPSVariant*)) throw std::bad_alloc();
    void* block = std::realloc(FData, wanted * sizeof(TPSVariant*));
    if (!block) throw std::bad_alloc();
    FData = static_cast<TPSVariant**>(block);
    FCapacity = wanted;
    FReserved = wanted;
}

void ItemList::Cut(std::size_t capacity) noexcept {
    capacity = std::max(capacity, FSize);
    if (capacity >= FCapacity) return;
    rtl::ReleasePagesLazily(FData + capacity, FData + FCapacity);
    FCapacity = capacity;
}

void ItemList::Release() noexcept {
    std::free(FData);
    FData = nullptr;
    FSize = 0;
    FCapacity = 0;
    FReserved = 0;
}

}  // namespace ps
