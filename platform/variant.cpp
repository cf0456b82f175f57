/*
 * Implements the Variant members that own resources or raise errors. copyFrom takes an extra
 * reference on strings and interfaces and duplicates an OleStr or array; ReleaseOwned undoes each
 * of these for the same type codes, so the two must change together. Type names are built from the
 * array and by-reference flags, and the variant_errors functions put them into the platform's
 * messages.
 */
#include "platform/variant.h"

#include <cstdio>
#include <utility>

#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/variant_array.h"
#include "platform/variant_errors.h"

namespace rtl {

// ---- Life cycle ----

Variant::Variant(const Variant& other) { copyFrom(other); }

// Copying first and then move-assigning means a copy that throws leaves the old value untouched;
// the old value is released by the move's Clear only once the copy exists.
Variant& Variant::operator=(const Variant& other) {
    if (this != &other) {
        Variant copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void Variant::copyFrom(const Variant& other) {
    // The payload is complete before the type is set, so a failing copy leaves an empty Variant.
    std::int64_t payload = other.VInt64;
    // By-reference, numeric, string and interface Variants keep the source's payload word as it
    // is; only the array and OleStr cases replace it with newly allocated storage.
    if (other.VType & varByRef) {
        // A by-reference Variant only points at storage owned elsewhere.
    } else if (other.VType & varArray) {
        VArray = other.VArray ? new VarArrayData(*other.VArray) : nullptr;
        payload = VInt64;
    } else {
        switch (other.VType) {
            // Sharing the text into a temporary and detaching it keeps the reference that sharing
            // took, so the unchanged pointer in the payload owns one reference of its own.
            case varString: AnsiString::shareRaw(other.VString).detachRaw(); break;
            case varUString: UnicodeString::shareRaw(other.VUString).detachRaw(); break;
            case varOleStr:
                VOleStr = static_cast<char16_t*>(WideString::copyRaw(other.VOleStr).detachRaw());
                payload = VInt64;
                break;
            case varDispatch:
            case varUnknown:
                if (other.VUnknown) other.VUnknown->AddRef();
                break;
            default: break;
        }
    }
    VInt64 = payload;
    VType = other.VType;
}

// Clear calls this only when OwnsSomething is true, so a by-reference Variant never reaches it,
// and Clear zeroes the type and payload afterwards.
void Variant::ReleaseOwned() noexcept {
    if (VType & varArray) {
        delete VArray;
        return;
    }
    switch (VType) {
        case varString: AnsiString::adoptRaw(VString); break;  // the temporary drops the reference
        case varUString: UnicodeString::adoptRaw(VUString); break;
        case varOleStr: WideString::adoptRaw(VOleStr); break;
        case varDispatch:
        case varUnknown:
            if (VUnknown) VUnknown->Release();
            break;
        default: break;
    }
}

// ---- Construction ----

Variant::Variant(bool value) noexcept : Variant(Tag{varBoolean}) { VBoolean = value ? -1 : 0; }

// The temporary copy takes a reference and detachRaw hands it to the Variant, to be dropped again
// in ReleaseOwned.
Variant::Variant(const AnsiString& value) : Variant(Tag{varString}) { VString = AnsiString(value).detachRaw(); }

Variant::Variant(const UnicodeString& value) : Variant(Tag{varUString}) {
    VUString = UnicodeString(value).detachRaw();
}

Variant::Variant(const WideString& value) : Variant(Tag{varOleStr}) {
    VOleStr = static_cast<char16_t*>(WideString(value).detachRaw());
}

Variant::Variant(const char* value) : Variant(AnsiString(value)) {}
Variant::Variant(const char16_t* value) : Variant(UnicodeString(value)) {}
Variant::Variant(char value) : Variant(AnsiString(std::string_view(&value, 1))) {}
Variant::Variant(char16_t value) : Variant(WideString(std::u16string_view(&value, 1))) {}

// The Variant takes its own reference on a non-null interface, released by ReleaseOwned; a null
// pointer stays a varUnknown that holds nothing.
Variant::Variant(IUnknown* value) noexcept : Variant(Tag{varUnknown}) {
    VUnknown = value;
    if (value) value->AddRef();
}

Variant::Variant(IDispatch* value) noexcept : Variant(Tag{varDispatch}) {
    VDispatch = value;
    if (value) value->AddRef();
}

// Dates and error codes need named factories because the double and int32 constructors would tag
// the same payload as varDouble and varInteger.
Variant Variant::FromDate(double dateTime) noexcept {
    Variant v(Tag{varDate});
    v.VDate = dateTime;
    return v;
}

Variant Variant::FromError(std::int32_t code) noexcept {
    Variant v(Tag{varError});
    v.VError = code;
    return v;
}

// ---- Type names ----

namespace {

const char* simpleTypeName(TVarType type) {
    switch (type) {
        case varEmpty: return "Empty";
        case varNull: return "Null";
        case varSmallInt: return "Smallint";
        case varInteger: return "Integer";
        case varSingle: return "Single";
        case varDouble: return "Double";
        case varCurrency: return "Currency";
        case varDate: return "Date";
        case varOleStr: return "OleStr";
        case varDispatch: return "Dispatch";
        case varError: return "Error";
        case varBoolean: return "Boolean";
        case varVariant: return "Variant";
        case varUnknown: return "Unknown";
        case varShortInt: return "ShortInt";
        case varByte: return "Byte";
        case varWord: return "Word";
        case varLongWord: return "DWord";
        case varInt64: return "Int64";
        case varString: return "String";
        case varAny: return "Any";
        case varUString: return "UnicodeString";
        default: return nullptr;
    }
}

// Flags are peeled off recursively, the array flag first: 0x6003 gives "Array of Ref to Integer".
// An unnamed code such as 0x0048 gives "$0048", which fits the buffer since a 16-bit code has at
// most four hex digits.
std::string typeText(TVarType type) {
    if (type & varArray) return "Array of " + typeText(type & ~varArray);
    if (type & varByRef) return "Ref to " + typeText(type & ~varByRef);
    if (const char* name = simpleTypeName(type)) return name;
    char code[8];
    std::snprintf(code, sizeof code, "$%04X", static_cast<unsigned>(type));
    return code;
}

}  // namespace

UnicodeString VarTypeAsText(TVarType type) { return AnsiToUnicode(typeText(type)); }

// ---- Failures ----

namespace variant_errors {

namespace {
std::string nameOf(TVarType type) { return typeText(type); }
}  // namespace

void RaiseInvalidCast() { throw EVariantError("Invalid variant type cast"); }

// Casting Null to Integer reads "Could not convert variant of type (Null) into type (Integer)".
void RaiseTypeCast(TVarType from, TVarType to) {
    throw EVariantTypeCastError(
        AnsiString("Could not convert variant of type (" + nameOf(from) + ") into type (" + nameOf(to) + ")"));
}

void RaiseInvalidOp(TVarType left, std::string_view op, TVarType right) {
    throw EVariantInvalidOpError(
        AnsiString("Invalid variant operation " + nameOf(left) + " " + std::string(op) + " " + nameOf(right)));
}

void RaiseInvalidUnaryOp(std::string_view op, TVarType operand) {
    throw EVariantInvalidOpError(AnsiString("Invalid variant operation " + std::string(op) + " " + nameOf(operand)));
}

void RaiseInvalidArgument() { throw EVariantInvalidArgError("Invalid argument"); }
void RaiseBoundsError() { throw EVariantBadIndexError("Variant array bounds error"); }
void RaiseArrayCreateError() { throw EVariantArrayCreateError("Variant array cannot be created"); }

}  // namespace variant_errors

}  // namespace rtl
