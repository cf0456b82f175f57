// The memory ceiling for what scripts hold. Every block that holds a script value (the
// characters of strings, the elements of dynamic arrays and Variant arrays, objects) is taken
// and given back through these functions, which count the bytes in use and refuse, with
// std::bad_alloc, a block that would take the count past the ceiling. The executor turns that
// refusal into the runtime error "Out Of Memory" at the instruction that asked, so a script
// that grows without end stops with a report instead of taking the machine's memory.
//
// The count is an accounting hook at allocation, nothing per instruction. It counts what the
// allocator really handed out (its usable size of each block), so that a block's growth into
// room it already has costs nothing and giving a block back subtracts exactly what it added.
// There is one count for the process: the tool runs one script at a time. Blocks of up to
// 4 KiB may pass the ceiling by 1 MiB, so that the error of a refused block can always be
// reported and the run cleaned up.
#pragma once

#include <cstddef>
#include <new>

namespace rtl {

// The ceiling in bytes; 0 means none. A process starts with DefaultMemoryCeiling().
std::size_t MemoryCeiling() noexcept;
void SetMemoryCeiling(std::size_t bytes) noexcept;
// A quarter of the machine's physical memory and at most 2 GiB (the scripts are written for a
// 32-bit address space, where everything a script held fitted in 2 GiB): enough for any script
// that works, and reached within seconds by one that grows without end.
std::size_t DefaultMemoryCeiling() noexcept;
// Bytes held at the moment by blocks taken through the functions below.
std::size_t MemoryInUse() noexcept;

// malloc, calloc, realloc and free under the ceiling. They never return null: a refused or
// failed block raises std::bad_alloc and leaves the count (and for realloc the old block) as
// it was.
void* BudgetMalloc(std::size_t bytes);
void* BudgetCalloc(std::size_t bytes);
void* BudgetRealloc(void* block, std::size_t bytes);  // block may be null
void BudgetFree(void* block) noexcept;                // block may be null
// Makes a block hold at least `bytes` for a value that grows and shrinks in place (strings,
// dynamic arrays): a block that must grow takes half as much room again, so that a value grown
// piece by piece is not copied for every piece (just what it needs when the ceiling refuses
// the extra room); one that keeps less than half of its room gives the rest back; otherwise the
// block stays as it is. Raises std::bad_alloc like BudgetRealloc.
void* BudgetResize(void* block, std::size_t bytes);
// The bytes a block may hold, at least what it was asked for.
std::size_t BudgetBlockSize(const void* block) noexcept;

// Hands the whole pages between the two addresses (inside a block the caller keeps) back to
// the system lazily: it takes them when it needs memory, and until then a write to one keeps
// it as it is, without a fault. The caller must write a page again before reading it.
void ReleasePagesLazily(void* from, void* to) noexcept;

// A standard allocator over the functions above, for containers that hold script values.
template <typename T>
struct BudgetAllocator {
    using value_type = T;
    BudgetAllocator() noexcept = default;
    template <typename U>
    BudgetAllocator(const BudgetAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)
    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(BudgetMalloc(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t) noexcept { BudgetFree(block); }
    template <typename U>
    bool operator==(const BudgetAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace rtl
