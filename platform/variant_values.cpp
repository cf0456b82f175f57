/*
 * Classifies a Variant's type code into a kind and reads its value as an integer, a double, a
 * currency amount, a date, a Boolean or a text. KindOf is the hub: each Read function switches on
 * the kind, takes stored integers through storedInteger and string payloads through StringText,
 * and sends Null and Other kinds to refuse. ReadCurrency and ReadBoolean build on ReadInt64 and
 * ReadDouble, and ReadDate falls back on ReadDouble for every non-text kind. Texts are parsed
 * under the shared FormatSettings, and a true Boolean reads as -1 wherever it becomes a number.
 */
#include "platform/variant_values.h"

#include <cmath>

#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/float_format.h"
#include "platform/number_parse.h"
#include "platform/variant_errors.h"

namespace rtl::variant_values {

using variant_errors::RaiseInvalidCast;
using variant_errors::RaiseTypeCast;

// Only exact codes match, so a code carrying the array or by-reference flag bits on top of a base
// type falls to Other.
VarKind KindOf(TVarType type) noexcept {
    switch (type) {
        case varEmpty: return VarKind::Empty;
        case varNull: return VarKind::Null;
        case varBoolean: return VarKind::Boolean;
        case varShortInt:
        case varByte:
        case varSmallInt:
        case varWord:
        case varInteger: return VarKind::Integer;
        case varLongWord:
        case varInt64: return VarKind::Int64;
        case varSingle:
        case varDouble: return VarKind::Float;
        case varCurrency: return VarKind::Currency;
        case varDate: return VarKind::Date;
        case varString:
        case varUString:
        case varOleStr: return VarKind::String;
        default: return VarKind::Other;
    }
}

// An 8-bit string is converted through AnsiToUnicode, and any non-string code gives the empty
// text.
UnicodeString StringText(const Variant& v) {
    switch (v.VType) {
        case varString: return AnsiToUnicode(AnsiString::viewRaw(v.VString));
        case varUString: return UnicodeString::shareRaw(v.VUString);
        case varOleStr: return UnicodeString(WideString::viewRaw(v.VOleStr));
        default: return UnicodeString();
    }
}

std::int64_t RoundToInt64(double value) {
    // 2^63 is exact in a double; the rounded value must lie below it.
    constexpr double kLimit = 9223372036854775808.0;
    // Under the default rounding mode, halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4,
    // -2.5 gives -2.
    double rounded = std::nearbyint(value);
    // NaN fails both comparisons, so it raises here as well.
    if (!(rounded >= -kLimit && rounded < kLimit)) throw EInvalidOp("Invalid floating point operation");
    return static_cast<std::int64_t>(rounded);
}

bool TryTextToInteger(const UnicodeString& text, std::int64_t& value) { return TryTextToInt64(text.view(), value); }

namespace {

// Integers held by the integer codes, as they are stored.
std::int64_t storedInteger(const Variant& v) {
    // Callers reach this only with Integer or Int64 kinds, and varInt64 is the one code left for
    // the default.
    switch (v.VType) {
        case varShortInt: return v.VShortInt;
        case varByte: return v.VByte;
        case varSmallInt: return v.VSmallInt;
        case varWord: return v.VWord;
        case varInteger: return v.VInteger;
        case varLongWord: return v.VLongWord;
        default: return v.VInt64;
    }
}

double textToDouble(const UnicodeString& text, FloatTextOptions options) {
    double value = 0;
    // Invalid falls out of the switch to the invalid-cast failure below.
    switch (TextToFloat(text.view(), value, FormatSettings, options)) {
        case FloatTextResult::Ok: return value;
        case FloatTextResult::Overflow: throw EOverflow("Floating point overflow");
        case FloatTextResult::Invalid: break;
    }
    RaiseInvalidCast();
}

// The failure for a kind that has no value of the requested type: Null and the interface and
// error codes cannot be converted at all, arrays do not fit a scalar.
[[noreturn]] void refuse(const Variant& v, TVarType target) {
    // The array flag is tested first, so an array of any element type gives an invalid cast rather
    // than a type-cast error naming the target.
    if (v.VType & varArray) RaiseInvalidCast();
    RaiseTypeCast(v.VType, target);
}

bool equalsNoCase(std::u16string_view text, std::u16string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // Only ASCII capitals are folded, so `word` must be given in lower case.
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        if (c != word[i]) return false;
    }
    return true;
}

}  // namespace

std::int64_t ReadInt64(const Variant& v, TVarType target) {
    switch (KindOf(v.VType)) {
        case VarKind::Empty: return 0;
        // True reads as -1, so "not" and the bitwise operators see all bits set.
        case VarKind::Boolean: return v.VBoolean != 0 ? -1 : 0;
        case VarKind::Integer:
        case VarKind::Int64: return storedInteger(v);
        case VarKind::Float: return RoundToInt64(v.VType == varSingle ? v.VSingle : v.VDouble);
        case VarKind::Date: return RoundToInt64(v.VDate);
        case VarKind::Currency: {
            // Halves of the amount go to the even neighbour, as for floats.
            std::int64_t whole = v.VCurrency / Currency::kScale, rest = v.VCurrency % Currency::kScale;
            std::int64_t twice = 2 * (rest < 0 ? -rest : rest);
            int direction = rest < 0 ? -1 : 1;
            if (twice > Currency::kScale || (twice == Currency::kScale && (whole % 2) != 0)) whole += direction;
            return whole;
        }
        case VarKind::String: {
            std::int64_t value = 0;
            if (!TryTextToInteger(StringText(v), value)) RaiseInvalidCast();
            return value;
        }
        case VarKind::Null:
        case VarKind::Other: break;
    }
    refuse(v, target);
}

double ReadDouble(const Variant& v, TVarType target) {
    switch (KindOf(v.VType)) {
        case VarKind::Empty: return 0;
        case VarKind::Boolean: return v.VBoolean != 0 ? -1 : 0;
        case VarKind::Integer:
        case VarKind::Int64: return static_cast<double>(storedInteger(v));
        case VarKind::Float: return v.VType == varSingle ? v.VSingle : v.VDouble;
        case VarKind::Date: return v.VDate;
        case VarKind::Currency: return Currency::FromScaled(v.VCurrency).ToDouble();
        case VarKind::String: return textToDouble(StringText(v), {.ignoreThousandSeparators = true});
        case VarKind::Null:
        case VarKind::Other: break;
    }
    refuse(v, target);
}

Currency ReadCurrency(const Variant& v) {
    switch (KindOf(v.VType)) {
        case VarKind::Currency: return Currency::FromScaled(v.VCurrency);
        case VarKind::Integer:
        case VarKind::Int64:
        case VarKind::Boolean: {
            std::int64_t n = ReadInt64(v, varCurrency);
            // The guard ensures that n times kScale fits in 64 bits before the amount is scaled.
            if (n > INT64_MAX / Currency::kScale || n < INT64_MIN / Currency::kScale) RaiseInvalidCast();
            return Currency::FromInt64(n);
        }
        default: {
            Currency c;
            // Floats, dates, texts and Empty go through ReadDouble, which refuses Null and Other
            // with varCurrency as the target. A double outside the currency range gives an invalid
            // cast.
            if (!Currency::TryFromDouble(ReadDouble(v, varCurrency), c)) RaiseInvalidCast();
            return c;
        }
    }
}

TDateTime ReadDate(const Variant& v) {
    double value = 0;
    if (IsString(v.VType)) {
        // Texts are parsed as dates and times without the range check applied to numbers below.
        if (!TryStrToDateTime(StringText(v).view(), value, FormatSettings)) RaiseInvalidCast();
        return value;
    }
    value = ReadDouble(v, varDate);
    // NaN fails the comparison and raises too.
    if (!(value >= kMinDateTime && value < kMaxDateTime)) RaiseInvalidCast();
    return value;
}

bool ReadBoolean(const Variant& v) {
    if (!IsString(v.VType)) {
        // Empty reads as 0 and therefore false.
        if (KindOf(v.VType) == VarKind::Null || KindOf(v.VType) == VarKind::Other) refuse(v, varBoolean);
        return ReadDouble(v, varBoolean) != 0;
    }
    UnicodeString text = StringText(v);
    // "TRUE" and "True" match. Any other text must parse as a number after blanks are trimmed, so
    // "yes" raises an invalid cast.
    if (equalsNoCase(text.view(), u"true")) return true;
    if (equalsNoCase(text.view(), u"false")) return false;
    return textToDouble(text, {.trimBlanks = true}) != 0;
}

UnicodeString ReadText(const Variant& v, TVarType target) {
    switch (KindOf(v.VType)) {
        case VarKind::Empty: return UnicodeString();
        case VarKind::Boolean: return UnicodeString(v.VBoolean != 0 ? u"True" : u"False");
        case VarKind::Integer:
        // Integers are written in plain decimal with no separators, e.g. -42 gives "-42".
        case VarKind::Int64: return AnsiToUnicode(std::to_string(storedInteger(v)));
        case VarKind::Float: return FloatToStr(v.VType == varSingle ? static_cast<double>(v.VSingle) : v.VDouble);
        case VarKind::Currency: return CurrToStr(Currency::FromScaled(v.VCurrency));
        case VarKind::Date: return VariantDateToStr(v.VDate);
        case VarKind::String: return StringText(v);
        case VarKind::Null:
        case VarKind::Other: break;
    }
    refuse(v, target);
}

}  // namespace rtl::variant_values
