// Conversions of a Variant to the script types and to other Variant types.
#include "platform/codepage.h"
#include "platform/variant.h"
#include "platform/variant_errors.h"
#include "platform/variant_values.h"

namespace rtl {

using namespace variant_values;
using variant_errors::RaiseInvalidCast;
using variant_errors::RaiseTypeCast;

// The integer casts go through a 64-bit integer and keep its low bits, so their failures name
// Int64 as the requested type.
bool Variant::AsBoolean() const { return ReadBoolean(*this); }
// Converting to a narrower integer type keeps the low bits: 300 becomes 44 as a ShortInt or Byte,
// and -1 becomes 255 as a Byte.
std::int8_t Variant::AsShortInt() const { return static_cast<std::int8_t>(ReadInt64(*this, varInt64)); }
std::uint8_t Variant::AsByte() const { return static_cast<std::uint8_t>(ReadInt64(*this, varInt64)); }
std::int16_t Variant::AsSmallInt() const { return static_cast<std::int16_t>(ReadInt64(*this, varInt64)); }
std::uint16_t Variant::AsWord() const { return static_cast<std::uint16_t>(ReadInt64(*this, varInt64)); }
std::int32_t Variant::AsInteger() const { return static_cast<std::int32_t>(ReadInt64(*this, varInt64)); }
std::uint32_t Variant::AsLongWord() const { return static_cast<std::uint32_t>(ReadInt64(*this, varInt64)); }
std::int64_t Variant::AsInt64() const { return ReadInt64(*this, varInt64); }
// Passing varSingle makes conversion failures name Single; the double is then narrowed to float.
float Variant::AsSingle() const { return static_cast<float>(ReadDouble(*this, varSingle)); }
double Variant::AsDouble() const { return ReadDouble(*this, varDouble); }
// Read as a double, so no more precision than double.
long double Variant::AsExtended() const { return ReadDouble(*this, varDouble); }
Currency Variant::AsCurrency() const { return ReadCurrency(*this); }
double Variant::AsDate() const { return ReadDate(*this); }

AnsiString Variant::AsAnsiString() const {
    // An AnsiString Variant gives its own stored text with no round trip through Unicode; every
    // other type is read as text and converted.
    if (VType == varString) return AnsiString::shareRaw(VString);
    return UnicodeToAnsi(ReadText(*this, varString).view());
}

UnicodeString Variant::AsUnicodeString() const { return ReadText(*this, varUString); }

WideString Variant::AsWideString() const {
    // Likewise, an OLE string is taken straight from its own storage.
    if (VType == varOleStr) return WideString(WideString::viewRaw(VOleStr));
    return WideString(ReadText(*this, varOleStr).view());
}

IUnknown* Variant::AsUnknown() const {
    // Empty and Null give nullptr; any type besides Unknown and Dispatch raises the type-cast
    // error.
    switch (VType) {
        case varEmpty:
        case varNull: return nullptr;
        case varUnknown:
        case varDispatch: return VUnknown;
        default: RaiseTypeCast(VType, varUnknown);
    }
}

IDispatch* Variant::AsDispatch() const {
    switch (VType) {
        case varEmpty:
        case varNull: return nullptr;
        case varDispatch: return VDispatch;
        case varUnknown: {
            // A null unknown pointer gives nullptr rather than an error.
            if (!VUnknown) return nullptr;
            void* dispatch = nullptr;
            if (VUnknown->QueryInterface(IID_IDispatch, &dispatch) != S_OK || !dispatch) RaiseTypeCast(VType, varDispatch);
            // The Variant keeps the object alive; the caller borrows the pointer as it borrows VUnknown.
            auto* result = static_cast<IDispatch*>(dispatch);
            // The reference added by a successful QueryInterface is dropped here, so the result
            // holds none of its own.
            result->Release();
            return result;
        }
        default: RaiseTypeCast(VType, varDispatch);
    }
}

Variant VarAsType(const Variant& v, TVarType type) {
    // The same type returns an unchanged copy, arrays included.
    if (type == v.VType) return v;
    if (type == varEmpty) return Variant();
    if (type == varNull) return Variant::Null();
    // Null converts only to Empty or Null; Null to Double, for instance, raises the type-cast
    // error.
    if (v.VType == varNull) RaiseTypeCast(varNull, type);
    // An array converts only to an array type. An array type other than its own reaches the
    // default case and raises the type-cast error.
    if ((v.VType & varArray) && !(type & varArray)) RaiseInvalidCast();
    switch (type) {
        // Integer targets pass their own type to ReadInt64 so failures name it, then keep the low
        // bits as the As casts do.
        case varShortInt: return Variant(static_cast<signed char>(ReadInt64(v, type)));
        case varByte: return Variant(static_cast<unsigned char>(ReadInt64(v, type)));
        case varSmallInt: return Variant(static_cast<short>(ReadInt64(v, type)));
        case varWord: return Variant(static_cast<unsigned short>(ReadInt64(v, type)));
        case varInteger: return Variant(static_cast<int>(ReadInt64(v, type)));
        case varLongWord: return Variant(static_cast<unsigned int>(ReadInt64(v, type)));
        case varInt64: return Variant(static_cast<long long>(ReadInt64(v, type)));
        case varSingle: return Variant(static_cast<float>(ReadDouble(v, type)));
        case varDouble: return Variant(ReadDouble(v, type));
        case varCurrency: return Variant(ReadCurrency(v));
        case varDate: return Variant::FromDate(ReadDate(v));
        case varBoolean: return Variant(ReadBoolean(v));
        // Text and interface targets reuse the As methods, so their same-type shortcuts and
        // nullptr results for Empty apply.
        case varString: return Variant(v.AsAnsiString());
        case varUString: return Variant(ReadText(v, type));
        case varOleStr: return Variant(v.AsWideString());
        case varUnknown: return Variant(v.AsUnknown());
        case varDispatch: return Variant(v.AsDispatch());
        default: RaiseTypeCast(v.VType, type);
    }
}

// Null gives an empty text instead of the type-cast error that the As methods raise for it.
AnsiString VarToStr(const Variant& v) { return v.IsNull() ? AnsiString() : v.AsAnsiString(); }
UnicodeString VarToUnicodeStr(const Variant& v) { return v.IsNull() ? UnicodeString() : v.AsUnicodeString(); }
WideString VarToWideStr(const Variant& v) { return v.IsNull() ? WideString() : v.AsWideString(); }

}  // namespace rtl
