// The platform's Variant: a 16-byte tagged value. The first two bytes hold the type code
// (`TVarType`), six bytes of padding follow, then an 8-byte payload whose meaning the code
// selects. A zero-filled Variant is a valid empty Variant, so value cells that are
// zero-filled need no construction; a cell is released by running the destructor (or Clear).
//
// Payloads by code:
//   varSmallInt VSmallInt, varInteger VInteger, varShortInt VShortInt, varByte VByte,
//   varWord VWord, varLongWord VLongWord, varInt64 VInt64 - the integer;
//   varSingle VSingle, varDouble VDouble, varDate VDate (days since 1899-12-30) - the float;
//   varCurrency VCurrency - the amount times 10000;
//   varBoolean VBoolean - 16 bits, true is -1 (any non-zero value reads as true);
//   varError VError - the status code;
//   varOleStr VOleStr - the raw pointer of a WideString (owned: copied on copy);
//   varString VString - the raw pointer of an AnsiString (one reference held);
//   varUString VUString - the raw pointer of a UnicodeString (one reference held);
//   varDispatch VDispatch, varUnknown VUnknown - an interface (one reference held, may be null);
//   varArray | element type: VArray - a Variant array, owned; copied on every copy.
//
// Copying a Variant copies its value as the platform does (strings share or copy their text,
// interfaces are AddRef'ed, arrays are duplicated). Conversions, arithmetic and comparison
// follow the platform's Variant rules (variant_values.h, variant_ops.cpp, variant_compare.cpp).
// Failures raise EVariantError "Invalid variant type cast" for a value that does not fit (a text
// that is no number), EVariantTypeCastError for a type that cannot convert at all (Null),
// EVariantInvalidOpError for an operator that does not apply, the array errors of
// variant_array.h, EDivByZero ("div", "mod") and EZeroDivide ("/") for division by zero, and
// EInvalidOp / EOverflow for floating-point results out of range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>

#include "platform/ansi_string.h"
#include "platform/currency.h"
#include "platform/interfaces.h"
#include "platform/unicode_string.h"
#include "platform/wide_string.h"

namespace rtl {

using TVarType = std::uint16_t;

inline constexpr TVarType varEmpty = 0x0000;
inline constexpr TVarType varNull = 0x0001;
inline constexpr TVarType varSmallInt = 0x0002;
inline constexpr TVarType varInteger = 0x0003;
inline constexpr TVarType varSingle = 0x0004;
inline constexpr TVarType varDouble = 0x0005;
inline constexpr TVarType varCurrency = 0x0006;
inline constexpr TVarType varDate = 0x0007;
inline constexpr TVarType varOleStr = 0x0008;
inline constexpr TVarType varDispatch = 0x0009;
inline constexpr TVarType varError = 0x000A;
inline constexpr TVarType varBoolean = 0x000B;
inline constexpr TVarType varVariant = 0x000C;
inline constexpr TVarType varUnknown = 0x000D;
inline constexpr TVarType varShortInt = 0x0010;
inline constexpr TVarType varByte = 0x0011;
inline constexpr TVarType varWord = 0x0012;
inline constexpr TVarType varLongWord = 0x0013;
inline constexpr TVarType varInt64 = 0x0014;
inline constexpr TVarType varStrArg = 0x0048;
inline constexpr TVarType varString = 0x0100;
inline constexpr TVarType varAny = 0x0101;
inline constexpr TVarType varUString = 0x0102;
inline constexpr TVarType varTypeMask = 0x0FFF;
inline constexpr TVarType varArray = 0x2000;
inline constexpr TVarType varByRef = 0x4000;

class VarArrayData;  // the storage of a Variant array (platform/variant_array.h)

class Variant {
public:
    // ---- Layout (public so that value cells can be read and written in place) ----
    TVarType VType = varEmpty;
    std::uint16_t Reserved1 = 0;
    std::uint16_t Reserved2 = 0;
    std::uint16_t Reserved3 = 0;
    union {
        std::int64_t VInt64 = 0;
        std::int8_t VShortInt;
        std::uint8_t VByte;
        std::int16_t VSmallInt;
        std::uint16_t VWord;
        std::int32_t VInteger;
        std::uint32_t VLongWord;
        float VSingle;
        double VDouble;
        double VDate;
        std::int64_t VCurrency;
        std::int16_t VBoolean;
        std::int32_t VError;
        char16_t* VOleStr;
        void* VString;
        void* VUString;
        IDispatch* VDispatch;
        IUnknown* VUnknown;
        VarArrayData* VArray;
        void* VPointer;
    };

    // ---- Life cycle ----
    Variant() noexcept = default;
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept : VType(other.VType), VInt64(other.VInt64) {
        other.VType = varEmpty;
        other.VInt64 = 0;
    }
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept {
        if (this != &other) {
            Clear();
            VType = other.VType;
            VInt64 = other.VInt64;
            other.VType = varEmpty;
            other.VInt64 = 0;
        }
        return *this;
    }
    ~Variant() { Clear(); }

    // ---- Construction from script values (implicit, as the platform assigns to a Variant) ----
    Variant(bool value) noexcept;  // NOLINT(google-explicit-constructor)
    Variant(signed char value) noexcept : Variant(Tag{varShortInt}) { VShortInt = value; }       // NOLINT
    Variant(unsigned char value) noexcept : Variant(Tag{varByte}) { VByte = value; }             // NOLINT
    Variant(short value) noexcept : Variant(Tag{varSmallInt}) { VSmallInt = value; }             // NOLINT
    Variant(unsigned short value) noexcept : Variant(Tag{varWord}) { VWord = value; }            // NOLINT
    Variant(int value) noexcept : Variant(Tag{varInteger}) { VInteger = value; }                 // NOLINT
    Variant(unsigned int value) noexcept : Variant(Tag{varLongWord}) { VLongWord = value; }      // NOLINT
    Variant(long value) noexcept : Variant(Tag{varInt64}) { VInt64 = value; }                    // NOLINT
    Variant(long long value) noexcept : Variant(Tag{varInt64}) { VInt64 = value; }               // NOLINT
    Variant(float value) noexcept : Variant(Tag{varSingle}) { VSingle = value; }                 // NOLINT
    Variant(double value) noexcept : Variant(Tag{varDouble}) { VDouble = value; }                // NOLINT
    Variant(long double value) noexcept : Variant(Tag{varDouble}) { VDouble = static_cast<double>(value); }  // NOLINT
    Variant(Currency value) noexcept : Variant(Tag{varCurrency}) { VCurrency = value.Scaled; }   // NOLINT
    Variant(const AnsiString& value);     // NOLINT: varString
    Variant(const UnicodeString& value);  // NOLINT: varUString
    Variant(const WideString& value);     // NOLINT: varOleStr
    Variant(const char* value);           // NOLINT: varString
    Variant(const char16_t* value);       // NOLINT: varUString
    Variant(char value);                  // NOLINT: varString of one character
    Variant(char16_t value);              // NOLINT: varOleStr of one character
    Variant(IUnknown* value) noexcept;    // NOLINT: varUnknown, AddRef'ed
    Variant(IDispatch* value) noexcept;   // NOLINT: varDispatch, AddRef'ed
    // Other pointers must not turn into Booleans.
    Variant(const void*) = delete;

    static Variant Null() noexcept { return Variant(Tag{varNull}); }
    static Variant Unassigned() noexcept { return Variant(); }
    static Variant FromDate(double dateTime) noexcept;
    static Variant FromError(std::int32_t code) noexcept;

    // Releases what the Variant holds and makes it empty.
    void Clear() noexcept {
        if (OwnsSomething()) ReleaseOwned();
        VType = varEmpty;
        Reserved1 = Reserved2 = Reserved3 = 0;
        VInt64 = 0;
    }

    TVarType VarType() const noexcept { return VType; }
    bool IsEmpty() const noexcept { return VType == varEmpty; }
    bool IsNull() const noexcept { return VType == varNull; }
    bool IsArray() const noexcept { return (VType & varArray) != 0; }

    // ---- Conversion to script values (the platform's rules; failures raise) ----
    bool AsBoolean() const;
    std::int8_t AsShortInt() const;
    std::uint8_t AsByte() const;
    std::int16_t AsSmallInt() const;
    std::uint16_t AsWord() const;
    std::int32_t AsInteger() const;
    std::uint32_t AsLongWord() const;
    std::int64_t AsInt64() const;
    float AsSingle() const;
    double AsDouble() const;
    long double AsExtended() const;
    Currency AsCurrency() const;
    double AsDate() const;
    AnsiString AsAnsiString() const;
    UnicodeString AsUnicodeString() const;
    WideString AsWideString() const;
    // The interface held (borrowed, not AddRef'ed); empty and null give nullptr, a varUnknown
    // is asked for IDispatch, anything else raises.
    IUnknown* AsUnknown() const;
    IDispatch* AsDispatch() const;

private:
    // Whether Clear has something to release: a string, an interface or an array (a
    // by-reference Variant owns nothing).
    bool OwnsSomething() const noexcept {
        if (VType < varOleStr) return false;  // Empty, Null, the numbers and dates: the most frequent
        if (VType & varByRef) return false;
        return (VType & varArray) != 0 || VType == varString || VType == varUString || VType == varOleStr ||
               VType == varDispatch || VType == varUnknown;
    }
    void ReleaseOwned() noexcept;

    // A Variant of the given code with a zero payload.
    struct Tag {
        TVarType type;
    };
    explicit Variant(Tag tag) noexcept : VType(tag.type) {}
    void copyFrom(const Variant& other);
};

static_assert(sizeof(Variant) == 16, "a Variant is 16 bytes");
static_assert(alignof(Variant) == 8, "a Variant is aligned to its 8-byte payload");
static_assert(std::is_standard_layout_v<Variant>, "a Variant is read and written as a value cell");

// ---- The platform's Variant functions ----
inline TVarType VarType(const Variant& v) noexcept { return v.VType; }
inline bool VarIsEmpty(const Variant& v) noexcept { return v.VType == varEmpty; }
inline bool VarIsNull(const Variant& v) noexcept { return v.VType == varNull; }
inline bool VarIsArray(const Variant& v) noexcept { return (v.VType & varArray) != 0; }
inline Variant Null() noexcept { return Variant::Null(); }
inline Variant Unassigned() noexcept { return Variant::Unassigned(); }

// The name of a type code as error texts show it: "Integer", "OleStr", "Array of Variant".
UnicodeString VarTypeAsText(TVarType type);

// The value converted to the type code `type` (a plain code, not an array type).
Variant VarAsType(const Variant& v, TVarType type);

// The text form; Null gives an empty text (the other conversions raise for Null).
AnsiString VarToStr(const Variant& v);
UnicodeString VarToUnicodeStr(const Variant& v);
WideString VarToWideStr(const Variant& v);

// ---- Arithmetic ----
enum class TVarOp { Add, Subtract, Multiply, Divide, IntDivide, Modulus, ShiftLeft, ShiftRight, And, Or, Xor };

Variant VarBinaryOp(const Variant& left, const Variant& right, TVarOp op);
Variant VarNegate(const Variant& v);
Variant VarNot(const Variant& v);

inline Variant operator+(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, TVarOp::Add); }
inline Variant operator-(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, TVarOp::Subtract); }
inline Variant operator*(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, TVarOp::Multiply); }
inline Variant operator/(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, TVarOp::Divide); }
inline Variant operator%(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, TVarOp::Modulus); }
inline Variant operator-(const Variant& a) { return VarNegate(a); }

// ---- Comparison ----
enum class TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };
enum class TVarCompareOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

// How two values relate; vrNotEqual when they cannot be ordered (Null against a value).
TVariantRelationship VarCompareValue(const Variant& left, const Variant& right);
// The script operators =, <>, <, <=, >, >= on Variants.
bool VarCompare(const Variant& left, const Variant& right, TVarCompareOp op);

inline bool operator==(const Variant& a, const Variant& b) { return VarCompare(a, b, TVarCompareOp::Equal); }
inline bool operator<(const Variant& a, const Variant& b) { return VarCompare(a, b, TVarCompareOp::Less); }
inline bool operator<=(const Variant& a, const Variant& b) { return VarCompare(a, b, TVarCompareOp::LessEqual); }
inline bool operator>(const Variant& a, const Variant& b) { return VarCompare(a, b, TVarCompareOp::Greater); }
inline bool operator>=(const Variant& a, const Variant& b) { return VarCompare(a, b, TVarCompareOp::GreaterEqual); }

// ---- Variant arrays ----
// `bounds` holds a low and a high bound per dimension: {0, 9} is one dimension of 10
// elements. Every element starts empty (zero for typed element codes).
Variant VarArrayCreate(std::span<const std::int32_t> bounds, TVarType elementType);
Variant VarArrayCreate(std::initializer_list<std::int32_t> bounds, TVarType elementType);
// A one-dimensional array of Variant elements with bounds 0 to count - 1.
Variant VarArrayOf(std::span<const Variant> values);
Variant VarArrayOf(std::initializer_list<Variant> values);

int VarArrayDimCount(const Variant& a);
// Dimensions count from 1.
std::int32_t VarArrayLowBound(const Variant& a, int dim);
std::int32_t VarArrayHighBound(const Variant& a, int dim);

// Element access with bounds checks; one index per dimension.
Variant VarArrayGet(const Variant& a, std::span<const std::int32_t> indices);
Variant VarArrayGet(const Variant& a, std::int32_t index);
void VarArrayPut(Variant& a, const Variant& value, std::span<const std::int32_t> indices);
void VarArrayPut(Variant& a, const Variant& value, std::int32_t index);
// Changes the high bound of the last dimension, keeping the elements that stay.
void VarArrayRedim(Variant& a, std::int32_t highBound);

}  // namespace rtl
