// One element of an "array of const": a value word and a type tag, in the platform's layout
// (the executor builds arrays of these for host functions such as Format). Pointer kinds refer
// to values that the caller keeps alive for the duration of the call; the string kinds hold
// the raw one-pointer representation of the string (a null pointer for the empty string).
#pragma once

#include <cstdint>

#include "platform/ansi_string.h"
#include "platform/currency.h"
#include "platform/unicode_string.h"
#include "platform/wide_string.h"

namespace rtl {

class Variant;

enum : std::uint8_t {
    vtInteger = 0,
    vtBoolean = 1,
    vtChar = 2,
    vtExtended = 3,
    vtString = 4,  // short string: length byte, then the characters
    vtPointer = 5,
    vtPChar = 6,
    vtObject = 7,
    vtClass = 8,
    vtWideChar = 9,
    vtPWideChar = 10,
    vtAnsiString = 11,
    vtCurrency = 12,
    vtVariant = 13,
    vtInterface = 14,
    vtWideString = 15,
    vtInt64 = 16,
    vtUnicodeString = 17,
};

struct TVarRec {
    union {
        std::int32_t VInteger;
        bool VBoolean;
        char VChar;
        const long double* VExtended;
        const unsigned char* VString;
        const void* VPointer;
        const char* VPChar;
        void* VObject;
        void* VClass;
        char16_t VWideChar;
        const char16_t* VPWideChar;
        void* VAnsiString;
        const Currency* VCurrency;
        const Variant* VVariant;
        void* VInterface;
        void* VWideString;
        const std::int64_t* VInt64;
        void* VUnicodeString;
    };
    std::uint8_t VType;
};

// Builders for host code and tests; the referenced values must outlive the TVarRec.
inline TVarRec VarRecInteger(std::int32_t v) {
    TVarRec r{};
    r.VType = vtInteger;
    r.VInteger = v;
    return r;
}
inline TVarRec VarRecBoolean(bool v) {
    TVarRec r{};
    r.VType = vtBoolean;
    r.VBoolean = v;
    return r;
}
inline TVarRec VarRecChar(char v) {
    TVarRec r{};
    r.VType = vtChar;
    r.VChar = v;
    return r;
}
inline TVarRec VarRecWideChar(char16_t v) {
    TVarRec r{};
    r.VType = vtWideChar;
    r.VWideChar = v;
    return r;
}
inline TVarRec VarRecExtended(const long double& v) {
    TVarRec r{};
    r.VType = vtExtended;
    r.VExtended = &v;
    return r;
}
inline TVarRec VarRecInt64(const std::int64_t& v) {
    TVarRec r{};
    r.VType = vtInt64;
    r.VInt64 = &v;
    return r;
}
inline TVarRec VarRecCurrency(const Currency& v) {
    TVarRec r{};
    r.VType = vtCurrency;
    r.VCurrency = &v;
    return r;
}
inline TVarRec VarRecPointer(const void* v) {
    TVarRec r{};
    r.VType = vtPointer;
    r.VPointer = v;
    return r;
}
inline TVarRec VarRecPChar(const char* v) {
    TVarRec r{};
    r.VType = vtPChar;
    r.VPChar = v;
    return r;
}
inline TVarRec VarRecPWideChar(const char16_t* v) {
    TVarRec r{};
    r.VType = vtPWideChar;
    r.VPWideChar = v;
    return r;
}
inline TVarRec VarRecAnsiString(const AnsiString& v) {
    TVarRec r{};
    r.VType = vtAnsiString;
    r.VAnsiString = v.raw();
    return r;
}
inline TVarRec VarRecUnicodeString(const UnicodeString& v) {
    TVarRec r{};
    r.VType = vtUnicodeString;
    r.VUnicodeString = v.raw();
    return r;
}
inline TVarRec VarRecWideString(const WideString& v) {
    TVarRec r{};
    r.VType = vtWideString;
    r.VWideString = v.raw();
    return r;
}
inline TVarRec VarRecVariant(const Variant& v) {
    TVarRec r{};
    r.VType = vtVariant;
    r.VVariant = &v;
    return r;
}
inline TVarRec VarRecObject(void* v) {
    TVarRec r{};
    r.VType = vtObject;
    r.VObject = v;
    return r;
}
inline TVarRec VarRecInterface(void* v) {
    TVarRec r{};
    r.VType = vtInterface;
    r.VInterface = v;
    return r;
}

}  // namespace rtl
