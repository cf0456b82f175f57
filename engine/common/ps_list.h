// The engine's two small containers: a growable array of untyped pointers that never owns
// what it points to, and a list of 8-bit strings that owns its strings.
#pragma once

#include <cstdint>

#include "platform/ansi_string.h"

namespace ps {

class TPSList {
public:
    static constexpr std::uint32_t kInitialCapacity = 16;
    static constexpr std::uint32_t kGrowStep = 32;
    // After this many adds and deletes the storage is compacted on the next change.
    static constexpr std::uint32_t kChangesBeforeCompaction = 512;
    static constexpr std::uint32_t kMinCompactedCapacity = 64;

    TPSList();
    ~TPSList();
    TPSList(const TPSList&) = delete;
    TPSList& operator=(const TPSList&) = delete;
    TPSList(TPSList&& other) noexcept;
    TPSList& operator=(TPSList&& other) noexcept;

    std::uint32_t Count() const noexcept { return FCount; }
    std::uint32_t Capacity() const noexcept { return FCapacity; }

    // An index at or past the count reads as nullptr; writing there is ignored.
    void* GetItem(std::uint32_t index) const noexcept { return index < FCount ? FData[index] : nullptr; }
    void SetItem(std::uint32_t index, void* item) noexcept {
        if (index < FCount) FData[index] = item;
    }

    // Appends the item and returns its index.
    std::uint32_t Add(void* item);
    // Appends `count` items in order, each counting as one add.
    void AddBlock(void* const* items, std::uint32_t count);
    // Removes the item at the index; later items move down. An index past the end is ignored.
    void Delete(std::uint32_t index);
    void DeleteLast();
    // Removes the first occurrence of the item, if any.
    void Remove(const void* item);
    // Index of the item, searching from the last one backwards; -1 if absent.
    std::int32_t IndexOf(const void* item) const noexcept;
    // Empties the list and returns it to its initial storage.
    void Clear();

private:
    void Reallocate(std::uint32_t capacity);
    void NoteChange();

    void** FData = nullptr;
    std::uint32_t FCapacity = 0;
    std::uint32_t FCount = 0;
    std::uint32_t FCheckCount = 0;
};

class TPSStringList {
public:
    TPSStringList() = default;
    ~TPSStringList();
    TPSStringList(const TPSStringList&) = delete;
    TPSStringList& operator=(const TPSStringList&) = delete;

    std::uint32_t Count() const noexcept { return FList.Count(); }

    std::uint32_t Add(const rtl::AnsiString& text);
    void Delete(std::uint32_t index);
    void Clear();

    // An index past the end reads as an empty string; writing there is ignored.
    rtl::AnsiString GetItem(std::uint32_t index) const;
    void SetItem(std::uint32_t index, const rtl::AnsiString& text);

private:
    // Each item is the raw representation of an AnsiString reference held by this list
    // (nullptr for the empty string).
    TPSList FList;
};

}  // namespace ps
