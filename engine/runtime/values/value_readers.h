// Value readers: a value of any type read as one kind (unsigned, signed, 64-bit, real,
// currency, string, object), and values turned into Variants. Every reader first follows a
// by-reference item to its target. A value the reader cannot take raises "Type Mismatch"
// (the platform's general error), which an instruction reports as erException.
#pragma once

#include <cstdint>

#include "engine/runtime/values/type_records.h"
#include "platform/ansi_string.h"
#include "platform/unicode_string.h"
#include "platform/variant.h"
#include "platform/wide_string.h"

namespace ps {

[[noreturn]] void RaiseTypeMismatch();

// Follows a by-reference item (tcPointer) to its target; an empty target raises
// "Type Mismatch". Other values are left as they are.
void FollowReference(const void*& p, const TPSTypeRec*& aType);

std::uint32_t ReadUInt(const void* p, const TPSTypeRec* aType);
std::int32_t ReadInt(const void* p, const TPSTypeRec* aType);
std::int64_t ReadInt64(const void* p, const TPSTypeRec* aType);
long double ReadReal(const void* p, const TPSTypeRec* aType);
// The amount times 10000.
std::int64_t ReadCurrency(const void* p, const TPSTypeRec* aType);
rtl::AnsiString ReadAnsiString(const void* p, const TPSTypeRec* aType);
rtl::UnicodeString ReadUnicodeString(const void* p, const TPSTypeRec* aType);
rtl::WideString ReadWideString(const void* p, const TPSTypeRec* aType);
void* ReadObject(const void* p, const TPSTypeRec* aType);

// The value as a Variant; false when the value has no Variant form (a record, a set, an
// object, a procedural value, an interface, a by-reference item without a target type). A
// value without a type record converts to Null.
bool ValueToVariant(const void* p, const TPSTypeRec* aType, rtl::Variant& out);

// Scales a real amount to currency units, rounding to the nearest unit (halves to even).
std::int64_t RealToCurrency(long double value);

}  // namespace ps
