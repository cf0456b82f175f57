// Reading and writing script values in place. Values are packed without gaps (record fields,
// array elements), so every access goes through memcpy-based helpers that accept any
// alignment. The layouts themselves derive from the size table in image_format.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "engine/common/image_format.h"
#include "platform/ansi_string.h"
#include "platform/unicode_string.h"
#include "platform/variant.h"
#include "platform/wide_string.h"

namespace ps {

class TPSTypeRec;
class TPSInternalProcRec;

template <typename T>
T Load(const void* p) noexcept {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

template <typename T>
void Store(void* p, T value) noexcept {
    std::memcpy(p, &value, sizeof value);
}

inline constexpr std::size_t ExtendedSize = 10;

// The 10 significant bytes of an x87 80-bit value.
inline long double LoadExtended(const void* p) noexcept {
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, p, ExtendedSize);
    long double value;
    std::memcpy(&value, raw, sizeof value);
    return value;
}

inline void StoreExtended(void* p, long double value) noexcept {
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &value, sizeof value);
    std::memcpy(p, raw, ExtendedSize);
}

// ---------------------------------------------------------------------------------------------
// Value cells (TPSVariant): a type record reference followed by a value of that type. Stack
// items, constant temporaries, attribute values and the parameter cells of RunProc all have
// this form.

inline constexpr std::uint32_t CellHeaderSize = ReferenceSize;

struct TPSVariant {
    TPSTypeRec* FType;

    std::uint8_t* Data() noexcept { return reinterpret_cast<std::uint8_t*>(this) + CellHeaderSize; }
    const std::uint8_t* Data() const noexcept {
        return reinterpret_cast<const std::uint8_t*>(this) + CellHeaderSize;
    }
};
static_assert(sizeof(TPSVariant) == CellHeaderSize);

inline TPSTypeRec* CellType(const void* cell) noexcept { return Load<TPSTypeRec*>(cell); }
inline std::uint8_t* CellData(void* cell) noexcept { return static_cast<std::uint8_t*>(cell) + CellHeaderSize; }

// ---------------------------------------------------------------------------------------------
// Reference values: 8-bit strings (tcAnsiString, tcPChar), 16-bit strings (tcUnicodeString,
// tcWideString), dynamic arrays, objects and interfaces are one reference wide.

inline void* LoadRef(const void* p) noexcept { return Load<void*>(p); }
inline void StoreRef(void* p, void* ref) noexcept { Store<void*>(p, ref); }

// A string held by a value cell, lent out without touching its reference count.
template <typename String>
class BorrowedString {
public:
    explicit BorrowedString(const void* p) noexcept : s_(String::adoptRaw(LoadRef(p))) {}
    ~BorrowedString() { s_.detachRaw(); }
    BorrowedString(const BorrowedString&) = delete;
    BorrowedString& operator=(const BorrowedString&) = delete;

    const String& operator*() const noexcept { return s_; }
    const String* operator->() const noexcept { return &s_; }

private:
    String s_;
};

using BorrowedAnsi = BorrowedString<rtl::AnsiString>;
using BorrowedUnicode = BorrowedString<rtl::UnicodeString>;
using BorrowedWide = BorrowedString<rtl::WideString>;

// Replaces the string a cell holds; the cell's previous string is released.
inline void StoreAnsi(void* p, rtl::AnsiString s) noexcept {
    rtl::AnsiString old = rtl::AnsiString::adoptRaw(LoadRef(p));
    StoreRef(p, s.detachRaw());
}
inline void StoreUnicode(void* p, rtl::UnicodeString s) noexcept {
    rtl::UnicodeString old = rtl::UnicodeString::adoptRaw(LoadRef(p));
    StoreRef(p, s.detachRaw());
}
inline void StoreWide(void* p, rtl::WideString s) noexcept {
    rtl::WideString old = rtl::WideString::adoptRaw(LoadRef(p));
    StoreRef(p, s.detachRaw());
}

// Gives access to a Variant stored at a possibly unaligned address (a packed record field or
// array element). An aligned Variant is used in place; an unaligned one is moved into an
// aligned buffer and moved back when the accessor ends. A Variant holds only pointers to heap
// storage, so moving its bytes is a valid move.
class VariantAt {
public:
    explicit VariantAt(void* p) noexcept : p_(p) {
        if (reinterpret_cast<std::uintptr_t>(p) % alignof(rtl::Variant) == 0) {
            v_ = std::launder(static_cast<rtl::Variant*>(p));
        } else {
            std::memcpy(buffer_, p, sizeof(rtl::Variant));
            v_ = std::launder(reinterpret_cast<rtl::Variant*>(buffer_));
        }
    }
    ~VariantAt() {
        if (static_cast<void*>(v_) != p_) std::memcpy(p_, buffer_, sizeof(rtl::Variant));
    }
    VariantAt(const VariantAt&) = delete;
    VariantAt& operator=(const VariantAt&) = delete;

    rtl::Variant& operator*() const noexcept { return *v_; }
    rtl::Variant* operator->() const noexcept { return v_; }

private:
    void* p_;
    rtl::Variant* v_;
    alignas(rtl::Variant) unsigned char buffer_[sizeof(rtl::Variant)];
};

// ---------------------------------------------------------------------------------------------
// tcPointer: target address, target type record, owned flag (one word each).

inline constexpr std::uintptr_t PointerOwnedByCopy = 0xFFFFFFFFu;  // a duplicated owned target
inline constexpr std::uintptr_t PointerOwnedNew = 1;                // a freshly made target

struct PointerValue {
    void* Target = nullptr;
    TPSTypeRec* TargetType = nullptr;
    std::uintptr_t Owned = 0;
};

inline PointerValue LoadPointer(const void* p) noexcept {
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    return {Load<void*>(bytes + PointerTargetOffset), Load<TPSTypeRec*>(bytes + PointerTypeOffset),
            Load<std::uintptr_t>(bytes + PointerOwnedOffset)};
}

inline void StorePointer(void* p, const PointerValue& v) noexcept {
    auto* bytes = static_cast<std::uint8_t*>(p);
    Store<void*>(bytes + PointerTargetOffset, v.Target);
    Store<TPSTypeRec*>(bytes + PointerTypeOffset, v.TargetType);
    Store<std::uintptr_t>(bytes + PointerOwnedOffset, v.Owned);
}

// ---------------------------------------------------------------------------------------------
// tcProcPtr: procedure number, then a method pointer (code, data).

struct ProcPtrValue {
    std::uint32_t ProcNo = 0;
    void* Code = nullptr;
    void* Data = nullptr;
};

inline ProcPtrValue LoadProcPtr(const void* p) noexcept {
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    return {Load<std::uint32_t>(bytes + ProcPtrProcNoOffset), Load<void*>(bytes + ProcPtrCodeOffset),
            Load<void*>(bytes + ProcPtrDataOffset)};
}

inline void StoreProcPtr(void* p, const ProcPtrValue& v) noexcept {
    auto* bytes = static_cast<std::uint8_t*>(p);
    std::memset(bytes, 0, ProcPtrCodeOffset);
    Store<std::uint32_t>(bytes + ProcPtrProcNoOffset, v.ProcNo);
    Store<void*>(bytes + ProcPtrCodeOffset, v.Code);
    Store<void*>(bytes + ProcPtrDataOffset, v.Data);
}

// ---------------------------------------------------------------------------------------------
// tcReturnAddress: the caller's procedure record (null when the host entered the frame), the
// return position and the saved stack base.

struct ReturnAddressValue {
    TPSInternalProcRec* CurrProc = nullptr;
    std::uint32_t Position = 0;
    std::int32_t StackBase = -1;
};

inline ReturnAddressValue LoadReturnAddress(const void* p) noexcept {
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    return {Load<TPSInternalProcRec*>(bytes + ReturnAddressProcOffset),
            Load<std::uint32_t>(bytes + ReturnAddressPositionOffset),
            Load<std::int32_t>(bytes + ReturnAddressStackBaseOffset)};
}

inline void StoreReturnAddress(void* p, const ReturnAddressValue& v) noexcept {
    auto* bytes = static_cast<std::uint8_t*>(p);
    Store<TPSInternalProcRec*>(bytes + ReturnAddressProcOffset, v.CurrProc);
    Store<std::uint32_t>(bytes + ReturnAddressPositionOffset, v.Position);
    Store<std::int32_t>(bytes + ReturnAddressStackBaseOffset, v.StackBase);
}

// ---------------------------------------------------------------------------------------------
// tcArray: a reference to the first element of a block preceded by an 8-byte header
// (reference count, then length, both int32). A negative count marks a block that is never
// released.

inline constexpr std::uint32_t DynArrayHeaderSize = 8;

struct DynArrayHeader {
    std::int32_t RefCount;
    std::int32_t Length;
};
static_assert(sizeof(DynArrayHeader) == DynArrayHeaderSize);

inline DynArrayHeader* DynArrayHeaderOf(void* elements) noexcept {
    return reinterpret_cast<DynArrayHeader*>(static_cast<std::uint8_t*>(elements) - DynArrayHeaderSize);
}

}  // namespace ps
