/*
 * Implements the pointer list on a block resized with realloc, and builds the string list on top
 * of it. TPSList grows by kGrowStep slots when full. Through NoteChange it also resizes its
 * storage once the counter passes kChangesBeforeCompaction, that is, on the 513th add or delete
 * since the last resize. TPSStringList keeps each string as a raw reference taken with detachRaw.
 * It gives that reference back through adoptRaw when the item is deleted, replaced or cleared.
 */
#include "engine/common/ps_list.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace ps {

namespace {

// Rounds up to a multiple of 32: 0 stays 0, 1 to 32 give 32, and 33 gives 64.
std::uint32_t RoundUpToGrowStep(std::uint32_t count) {
    return (count + TPSList::kGrowStep - 1) / TPSList::kGrowStep * TPSList::kGrowStep;
}

// Drops the string reference that a list slot held.
void ReleaseHeldString(void* raw) noexcept { rtl::AnsiString released = rtl::AnsiString::adoptRaw(raw); }

}  // namespace

TPSList::TPSList() { Reallocate(kInitialCapacity); }

TPSList::~TPSList() { std::free(FData); }

TPSList::TPSList(TPSList&& other) noexcept
    : FData(std::exchange(other.FData, nullptr)),
      FCapacity(std::exchange(other.FCapacity, 0)),
      FCount(std::exchange(other.FCount, 0)),
      FCheckCount(std::exchange(other.FCheckCount, 0)) {}

TPSList& TPSList::operator=(TPSList&& other) noexcept {
    if (this != &other) {
        std::free(FData);
        FData = std::exchange(other.FData, nullptr);
        FCapacity = std::exchange(other.FCapacity, 0);
        FCount = std::exchange(other.FCount, 0);
        FCheckCount = std::exchange(other.FCheckCount, 0);
    }
    return *this;
}

void TPSList::Reallocate(std::uint32_t capacity) {
    // realloc keeps the existing items. On failure the old block stays valid, and FData still
    // points to it because FData is replaced only on success.
    void* block = std::realloc(FData, sizeof(void*) * capacity);
    if (!block) throw std::bad_alloc();
    FData = static_cast<void**>(block);
    FCapacity = capacity;
}

// Counts one add or delete; the change after kChangesBeforeCompaction of them shrinks (or
// widens) the storage to the item count rounded up to the grow step, never below the minimum.
void TPSList::NoteChange() {
    if (++FCheckCount <= kChangesBeforeCompaction) return;
    FCheckCount = 0;
    // Example: 40 items round up to 64, which is kept; 3 items round up to 32, which is raised to
    // the minimum of 64.
    std::uint32_t capacity = RoundUpToGrowStep(FCount);
    Reallocate(capacity < kMinCompactedCapacity ? kMinCompactedCapacity : capacity);
}

std::uint32_t TPSList::Add(void* item) {
    // Growth is linear, 32 slots at a time, so each full list grows by the same step.
    if (FCount == FCapacity) Reallocate(FCapacity + kGrowStep);
    FData[FCount] = item;
    std::uint32_t index = FCount++;
    NoteChange();
    return index;
}

void TPSList::AddBlock(void* const* items, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) Add(items[i]);
}

void TPSList::Delete(std::uint32_t index) {
    if (index >= FCount) return;
    --FCount;
    // Moves the FCount - index items after the removed one down one slot. FCount is already
    // decremented, so removing the last item moves nothing.
    std::memmove(FData + index, FData + index + 1, sizeof(void*) * (FCount - index));
    NoteChange();
}

void TPSList::DeleteLast() {
    if (FCount > 0) Delete(FCount - 1);
}

void TPSList::Remove(const void* item) {
    for (std::uint32_t i = 0; i < FCount; ++i) {
        if (FData[i] == item) {
            Delete(i);
            return;
        }
    }
}

std::int32_t TPSList::IndexOf(const void* item) const noexcept {
    // Counting down from FCount and reading i - 1 avoids unsigned wrap at zero; an empty list
    // returns -1 at once.
    for (std::uint32_t i = FCount; i > 0; --i) {
        if (FData[i - 1] == item) return static_cast<std::int32_t>(i - 1);
    }
    return -1;
}

void TPSList::Clear() {
    FCount = 0;
    FCheckCount = 0;
    // Besides emptying the list, this shrinks the block back to 16 slots and restarts the change
    // count.
    Reallocate(kInitialCapacity);
}

TPSStringList::~TPSStringList() { Clear(); }

std::uint32_t TPSStringList::Add(const rtl::AnsiString& text) {
    // Copying first takes a new reference, which the list keeps after detachRaw, so the caller's
    // string keeps its own.
    rtl::AnsiString held(text);
    std::uint32_t index = FList.Add(held.raw());
    held.detachRaw();  // the list now holds the reference
    return index;
}

void TPSStringList::Delete(std::uint32_t index) {
    if (index >= FList.Count()) return;
    // The reference is dropped while the slot still holds it; FList.Delete then closes the gap.
    ReleaseHeldString(FList.GetItem(index));
    FList.Delete(index);
}

void TPSStringList::Clear() {
    for (std::uint32_t i = 0; i < FList.Count(); ++i) ReleaseHeldString(FList.GetItem(i));
    FList.Clear();
}

rtl::AnsiString TPSStringList::GetItem(std::uint32_t index) const {
    // An index past the end gives nullptr from FList, which is the raw form of the empty string.
    return rtl::AnsiString::shareRaw(FList.GetItem(index));
}

void TPSStringList::SetItem(std::uint32_t index, const rtl::AnsiString& text) {
    if (index >= FList.Count()) return;
    rtl::AnsiString held(text);
    // The new reference is taken before the old one is dropped, so setting an item to its own text
    // keeps that text alive.
    ReleaseHeldString(FList.GetItem(index));
    FList.SetItem(index, held.detachRaw());
}

}  // namespace ps
