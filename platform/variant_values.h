// How the Variant conversions, operators and comparisons read a Variant: its kind (which
// family of types it belongs to) and its value as a 64-bit integer, a double, a currency
// amount, a date, a Boolean or a text, with the platform's conversion rules and failures.
#pragma once

#include <cstdint>

#include "platform/currency.h"
#include "platform/date_time.h"
#include "platform/unicode_string.h"
#include "platform/variant.h"

namespace rtl::variant_values {

enum class VarKind { Empty, Null, Boolean, Integer, Int64, Float, Currency, Date, String, Other };

// Integer: ShortInt, Byte, SmallInt, Word, Integer; Int64: LongWord, Int64; Float: Single,
// Double; String: the 8-bit, Unicode and OLE strings; Other: dispatch, unknown, error, arrays,
// by-reference values and unknown codes.
VarKind KindOf(TVarType type) noexcept;
inline bool IsString(TVarType type) noexcept { return KindOf(type) == VarKind::String; }

// The UTF-16 text of a string Variant.
UnicodeString StringText(const Variant& v);

// Rounds to the nearest integer, halves to even; EInvalidOp outside the 64-bit range.
std::int64_t RoundToInt64(double value);

// The value as an integer: Empty 0, Boolean -1 / 0, floats, currency and dates rounded, texts
// in Pascal integer notation. `target` names the requested type when Null (or a type that has
// no number) is refused.
std::int64_t ReadInt64(const Variant& v, TVarType target);
// The value as a double: texts are decimal numbers with the regional decimal separator (the
// thousand separator is ignored).
double ReadDouble(const Variant& v, TVarType target);
Currency ReadCurrency(const Variant& v);
// A date in the valid range; texts are read as dates and times.
TDateTime ReadDate(const Variant& v);
// Numbers are true when not zero; texts are "True" / "False" (any case) or numbers.
bool ReadBoolean(const Variant& v);
// The text form (Empty gives ""); Null and the types without a text raise, naming `target`.
UnicodeString ReadText(const Variant& v, TVarType target);

// A text as a Pascal integer; false when it is not one.
bool TryTextToInteger(const UnicodeString& text, std::int64_t& value);

}  // namespace rtl::variant_values
