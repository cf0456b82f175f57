// The ordered list of a stack's item addresses (see TPSStack). It grows like a vector, but its
// block is reallocated (a large one is moved by the system without copying), and a capacity
// that is cut keeps the block: the pages beyond it go back to the system lazily, so a stack
// that goes deep again reuses them instead of copying the list and faulting in fresh pages.
#pragma once

#include <cstddef>

namespace ps {

struct TPSVariant;

class ItemList {
public:
    ItemList() = default;
    ~ItemList();
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;

    std::size_t size() const noexcept { return FSize; }
    bool empty() const noexcept { return FSize == 0; }
    std::size_t capacity() const noexcept { return FCapacity; }
    TPSVariant*& operator[](std::size_t index) noexcept { return FData[index]; }
    TPSVariant* operator[](std::size_t index) const noexcept { return FData[index]; }
    TPSVariant* back() const noexcept { return FData[FSize - 1]; }

    // Raises std::bad_alloc when the list cannot grow.
    void push_back(TPSVariant* item) {
        if (FSize == FCapacity) Grow();
        FData[FSize++] = item;
    }
    void pop_back() noexcept { --FSize; }

    // Cuts the capacity to `capacity` entries (at least the size); the block stays.
    void Cut(std::size_t capacity) noexcept;
    // Empties the list and frees its block.
    void Release() noexcept;

private:
    void Grow();

    TPSVariant** FData = nullptr;
    std::size_t FSize = 0;
    std::size_t FCapacity = 0;
    std::size_t FReserved = 0;  // the entries the block holds
};

}  // namespace ps
