// opCalculate: dest := dest op src. The destination's code and the operator decide; the
// source is read with the reader that fits the destination.
#include <cmath>
#include <limits>
#include <type_traits>

#include "engine/runtime/exec/exec.h"
#include "engine/runtime/host_calls/object_hooks.h"
#include "engine/runtime/interpreter/common_arithmetic.h"
#include "engine/runtime/interpreter/operand_access.h"
#include "engine/runtime/interpreter/temp_scope.h"
#include "engine/runtime/values/value_readers.h"
#include "engine/runtime/values/values.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace ps {

namespace {

enum class CalcStatus { Ok, TypeMismatch };

constexpr CalcStatus Ok = CalcStatus::Ok;
constexpr CalcStatus Mismatch = CalcStatus::TypeMismatch;

// Unsigned destinations of up to 32 bits (Byte, Word, LongWord, Char, WideChar), widened to
// 32 bits, computed, and stored back truncated. Characters only add and subtract.
CalcStatus CalculateUnsigned(std::uint8_t* dest, std::uint8_t code, const void* src, const TPSTypeRec* srcType,
                             std::uint8_t op) {
    if ((code == tcChar || code == tcWideChar) && op != coAdd && op != coSubtract) return Mismatch;
    const std::uint32_t b = ReadUInt(src, srcType);
    std::uint32_t a = code == tcU32 ? Load<std::uint32_t>(dest)
                      : (code == tcU16 || code == tcWideChar) ? Load<std::uint16_t>(dest)
                                                              : Load<std::uint8_t>(dest);
    if (!CalculateInteger(a, b, op)) return Mismatch;
    if (code == tcU32) Store<std::uint32_t>(dest, a);
    else if (code == tcU16 || code == tcWideChar) Store<std::uint16_t>(dest, static_cast<std::uint16_t>(a));
    else Store<std::uint8_t>(dest, static_cast<std::uint8_t>(a));
    return Ok;
}

// Signed destinations of up to 32 bits, widened with their sign.
CalcStatus CalculateSigned(std::uint8_t* dest, std::uint8_t code, const void* src, const TPSTypeRec* srcType,
                           std::uint8_t op) {
    const std::int32_t b = ReadInt(src, srcType);
    std::int32_t a = code == tcS32 ? Load<std::int32_t>(dest)
                     : code == tcS16 ? Load<std::int16_t>(dest)
                                     : Load<std::int8_t>(dest);
    if (!CalculateInteger(a, b, op)) return Mismatch;
    if (code == tcS32) Store<std::int32_t>(dest, a);
    else if (code == tcS16) Store<std::int16_t>(dest, static_cast<std::int16_t>(a));
    else Store<std::int8_t>(dest, static_cast<std::int8_t>(a));
    return Ok;
}

CalcStatus CalculateInt64(std::uint8_t* dest, const void* src, const TPSTypeRec* srcType, std::uint8_t op) {
    std::int64_t a = Load<std::int64_t>(dest);
    if (!CalculateInteger(a, ReadInt64(src, srcType), op)) return Mismatch;
    Store<std::int64_t>(dest, a);
    return Ok;
}

// Floating-point failures as the platform reports them: division by zero, invalid operations
// and results too large for their type.
long double CheckedRealResult(long double result, long double a, long double b) {
    if (std::isnan(result) && !std::isnan(a) && !std::isnan(b))
        throw rtl::EInvalidOp("Invalid floating point operation");
    if (std::isinf(result) && std::isfinite(a) && std::isfinite(b)) throw rtl::EOverflow("Floating point overflow");
    return result;
}

long double RealDivide(long double a, long double b) {
    if (b == 0) {
        if (a == 0 || std::isnan(a)) throw rtl::EInvalidOp("Invalid floating point operation");
        throw rtl::EZeroDivide("Floating point division by zero");
    }
    return CheckedRealResult(a / b, a, b);
}

template <typename Float>
void StoreReal(std::uint8_t* dest, long double value) {
    const auto stored = static_cast<Float>(value);
    if (std::isinf(stored) && std::isfinite(value)) throw rtl::EOverflow("Floating point overflow");
    Store<Float>(dest, stored);
}

bool AcceptsRealSource(std::uint8_t code) {
    return (code >= tcU8 && code <= tcExtended) || code == tcS64 || code == tcCurrency || code == tcVariant;
}

CalcStatus CalculateReal(std::uint8_t* dest, std::uint8_t code, const void* src, const TPSTypeRec* srcType,
                         std::uint8_t op) {
    if (!AcceptsRealSource(srcType->FBaseType)) return Mismatch;
    const long double b = ReadReal(src, srcType);
    const long double a = code == tcSingle ? Load<float>(dest) : code == tcDouble ? Load<double>(dest) : LoadExtended(dest);
    long double result = 0;
    switch (op) {
        case coAdd: result = CheckedRealResult(a + b, a, b); break;
        case coSubtract: result = CheckedRealResult(a - b, a, b); break;
        case coMultiply: result = CheckedRealResult(a * b, a, b); break;
        case coDivide: result = RealDivide(a, b); break;
        default: return Mismatch;
    }
    if (code == tcSingle) StoreReal<float>(dest, result);
    else if (code == tcDouble) StoreReal<double>(dest, result);
    else StoreExtended(dest, result);
    return Ok;
}

std::int64_t CheckedCurrency(long double scaled) {
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr long double limit = 9223372036854775808.0L;
    if (!(scaled < limit && scaled >= -limit)) throw rtl::EInvalidOp("Invalid floating point operation");
    return static_cast<std::int64_t>(std::llrint(scaled));
}

// Currency keeps the amount times 10000; products and quotients are rescaled and rounded to
// the nearest unit.
CalcStatus CalculateCurrency(std::uint8_t* dest, const void* src, const TPSTypeRec* srcType, std::uint8_t op) {
    const std::int64_t a = Load<std::int64_t>(dest);
    const std::int64_t b = ReadCurrency(src, srcType);
    const auto la = static_cast<long double>(a);
    const auto lb = static_cast<long double>(b);
    std::int64_t result = 0;
    switch (op) {
        case coAdd: result = CheckedCurrency(la + lb); break;
        case coSubtract: result = CheckedCurrency(la - lb); break;
        case coMultiply: result = CheckedCurrency(la * lb / rtl::Currency::kScale); break;
        case coDivide: result = CheckedCurrency(RealDivide(la * rtl::Currency::kScale, lb)); break;
        default: return Mismatch;
    }
    Store<std::int64_t>(dest, result);
    return Ok;
}

// The string moves out of the cell while it grows (its block may move); it goes back whether
// the append succeeds or is refused (an append that fails leaves the text as it was).
template <typename String>
void AppendInPlace(std::uint8_t* dest, typename String::view_type tail) {
    String text = String::adoptRaw(LoadRef(dest));
    StoreRef(dest, nullptr);
    try {
        text.append(tail);
    } catch (...) {
        StoreRef(dest, text.detachRaw());
        throw;
    }
    StoreRef(dest, text.detachRaw());
}

// The characters of a UnicodeString or WideString value as they stand; false for other values
// (which are read through a converted copy instead).
bool Utf16Characters(const void* p, const TPSTypeRec* aType, std::u16string_view& out) {
    FollowReference(p, aType);
    if (aType->FBaseType == tcUnicodeString) out = rtl::UnicodeString::viewRaw(LoadRef(p));
    else if (aType->FBaseType == tcWideString) out = rtl::WideString::viewRaw(LoadRef(p));
    else return false;
    return true;
}

// The character of a WideChar, or of an ASCII Char in a code page that keeps ASCII as it is:
// appended as it stands, without a converted string for it.
bool SingleUtf16Character(const void* p, const TPSTypeRec* aType, char16_t& out) {
    FollowReference(p, aType);
    if (aType->FBaseType == tcWideChar) {
        out = Load<char16_t>(p);
        return true;
    }
    if (aType->FBaseType != tcChar) return false;
    const auto byte = Load<std::uint8_t>(p);
    if (byte >= 0x80 || !rtl::AnsiCodePageKeepsAscii()) return false;
    out = static_cast<char16_t>(byte);
    return true;
}

// dest := dest + src for a 16-bit string destination.
template <typename String>
void AppendUtf16(std::uint8_t* dest, const void* src, const TPSTypeRec* srcType) {
    std::u16string_view characters;
    if (Utf16Characters(src, srcType, characters)) {
        AppendInPlace<String>(dest, characters);
        return;
    }
    char16_t single = 0;
    if (SingleUtf16Character(src, srcType, single)) {
        AppendInPlace<String>(dest, std::u16string_view(&single, 1));
        return;
    }
    const rtl::UnicodeString converted = ReadUnicodeString(src, srcType);
    AppendInPlace<String>(dest, converted.view());
}

// The characters of a 16-bit string cell (UnicodeString or WideString).
std::u16string_view Utf16CellText(const void* p, std::uint8_t code) {
    return code == tcUnicodeString ? rtl::UnicodeString::viewRaw(LoadRef(p)) : rtl::WideString::viewRaw(LoadRef(p));
}

// A new string of the cell's kind holding first + second, stored over what the cell held.
template <typename String>
void StoreJoined(std::uint8_t* dest, std::u16string_view first, std::u16string_view second) {
    String joined(first);
    joined.append(second);
    StoreRef(dest, joined.detachRaw());
}

CalcStatus CalculateSet(std::uint8_t* dest, const TPSTypeRec* destType, const void* src, const TPSTypeRec* srcType,
                        std::uint8_t op) {
    if (srcType != destType) return Mismatch;
    const std::uint32_t size = static_cast<const TPSTypeRec_Set*>(destType)->FByteSize;
    const auto* b = static_cast<const std::uint8_t*>(src);
    for (std::uint32_t i = 0; i < size; ++i) {
        switch (op) {
            case coAdd: dest[i] = static_cast<std::uint8_t>(dest[i] | b[i]); break;
            case coSubtract: dest[i] = static_cast<std::uint8_t>(dest[i] & ~b[i]); break;
            case coMultiply: dest[i] = static_cast<std::uint8_t>(dest[i] & b[i]); break;
            default: return Mismatch;
        }
    }
    return Ok;
}

rtl::TVarOp VariantOperator(std::uint8_t op) {
    switch (op) {
        case coAdd: return rtl::TVarOp::Add;
        case coSubtract: return rtl::TVarOp::Subtract;
        case coMultiply: return rtl::TVarOp::Multiply;
        case coDivide: return rtl::TVarOp::Divide;
        case coModulo: return rtl::TVarOp::Modulus;
        case coShiftLeft: return rtl::TVarOp::ShiftLeft;
        case coShiftRight: return rtl::TVarOp::ShiftRight;
        case coAnd: return rtl::TVarOp::And;
        case coOr: return rtl::TVarOp::Or;
        default: return rtl::TVarOp::Xor;
    }
}

CalcStatus CalculateVariant(std::uint8_t* dest, const void* src, const TPSTypeRec* srcType, std::uint8_t op) {
    if (op == coAs) return Mismatch;
    if (srcType->FBaseType == tcVariant && src != dest) {
        // Another Variant is used where it stands (the operation does not change it).
        VariantAt right(const_cast<void*>(src));
        VariantAt left(dest);
        *left = rtl::VarBinaryOp(*left, *right, VariantOperator(op));
        return Ok;
    }
    rtl::Variant right;
    if (srcType->FBaseType == tcS32) right = rtl::Variant(Load<std::int32_t>(src));
    else if (!ValueToVariant(src, srcType, right)) return Mismatch;
    VariantAt left(dest);
    *left = rtl::VarBinaryOp(*left, right, VariantOperator(op));
    return Ok;
}

CalcStatus CalculateValues(std::uint8_t* dest, const TPSTypeRec* destType, const void* src,
                           const TPSTypeRec* srcType, std::uint8_t op) {
    const std::uint8_t code = destType->FBaseType;
    if (CalculateCommonIntegers(dest, code, src, srcType->FBaseType, op)) return Ok;
    switch (code) {
        case tcU8: case tcU16: case tcU32: case tcChar: case tcWideChar:
            return CalculateUnsigned(dest, code, src, srcType, op);
        case tcS8: case tcS16: case tcS32:
            return CalculateSigned(dest, code, src, srcType, op);
        case tcS64:
            return CalculateInt64(dest, src, srcType, op);
        case tcSingle: case tcDouble: case tcExtended:
            return CalculateReal(dest, code, src, srcType, op);
        case tcCurrency:
            return CalculateCurrency(dest, src, srcType, op);
        case tcAnsiString: case tcPChar:
            if (op != coAdd) return Mismatch;
            AppendInPlace<rtl::AnsiString>(dest, ReadAnsiString(src, srcType).view());
            return Ok;
        case tcUnicodeString:
            if (op != coAdd) return Mismatch;
            AppendUtf16<rtl::UnicodeString>(dest, src, srcType);
            return Ok;
        case tcWideString:
            if (op != coAdd) return Mismatch;
            AppendUtf16<rtl::WideString>(dest, src, srcType);
            return Ok;
        case tcSet:
            return CalculateSet(dest, destType, src, srcType, op);
        case tcVariant:
            return CalculateVariant(dest, src, srcType, op);
        default:
            return Mismatch;
    }
}

}  // namespace

void ConcatenateUtf16(std::uint8_t* dest, std::uint8_t destCode, const void* first, std::uint8_t firstCode,
                      const void* second, std::uint8_t secondCode) {
    const std::u16string_view tail = Utf16CellText(second, secondCode);
    if (dest == first && destCode == firstCode) {
        if (destCode == tcUnicodeString) AppendInPlace<rtl::UnicodeString>(dest, tail);
        else AppendInPlace<rtl::WideString>(dest, tail);
        return;
    }
    // The old text goes only once the new one is complete (it may be first or second).
    void* old = LoadRef(dest);
    const std::u16string_view head = Utf16CellText(first, firstCode);
    if (destCode == tcUnicodeString) {
        StoreJoined<rtl::UnicodeString>(dest, head, tail);
        const rtl::UnicodeString released = rtl::UnicodeString::adoptRaw(old);
    } else {
        StoreJoined<rtl::WideString>(dest, head, tail);
        const rtl::WideString released = rtl::WideString::adoptRaw(old);
    }
}

bool MoveUtf16String(std::uint8_t* dest, std::uint8_t destCode, std::uint8_t* src, std::uint8_t srcCode) {
    void* block = LoadRef(src);
    if (srcCode == tcUnicodeString && destCode == tcWideString && BorrowedUnicode(src)->refCount() > 1) return false;
    StoreRef(src, nullptr);
    if (srcCode == tcWideString && destCode == tcUnicodeString) {
        block = rtl::WideString::adoptRaw(block).toUnicode().detachRaw();
    } else if (srcCode == tcUnicodeString && destCode == tcWideString) {
        block = rtl::WideString::fromUnicode(rtl::UnicodeString::adoptRaw(block)).detachRaw();
    }
    void* old = LoadRef(dest);
    StoreRef(dest, block);
    // Released last: the old string may share the block just stored.
    if (destCode == tcUnicodeString) {
        const rtl::UnicodeString released = rtl::UnicodeString::adoptRaw(old);
    } else {
        const rtl::WideString released = rtl::WideString::adoptRaw(old);
    }
    return true;
}

// coAs: the object must be of the class the source's type number names (nil always is).
bool TPSExec::CheckClassCast(const std::uint8_t* dest, const void* src, const TPSTypeRec* srcType) {
    const TPSTypeRec* classType = GetTypeNo(ReadUInt(src, srcType));
    if (!classType || classType->FBaseType != tcClass) return false;
    void* object = LoadRef(dest);
    if (!object) return true;
    const auto inheritsFrom = ObjectHooks().InheritsFrom;
    return inheritsFrom && inheritsFrom(object, static_cast<const TPSTypeRec_Class*>(classType)->FCN.view());
}

void TPSExec::DoCalculate() {
    TempScope temps(FTempVars);
    std::uint8_t op = 0;
    if (!ReadU8(op)) {
        CMD_Err(ErOutOfRange);
        return;
    }
    Operand dest, src;
    if (!ReadWritableOperand(dest) || !ReadOperand(src)) return;
    if (op > coAs) {
        CMD_Err(erInvalidOpcodeParameter);
        return;
    }
    CalculateOperands(op, dest, src);
}

void TPSExec::CalculateOperands(std::uint8_t op, const Operand& dest, const Operand& src) {
    bool ok = false;
    if (op == coAs) ok = dest.aType->FBaseType == tcClass && CheckClassCast(dest.P, src.P, src.aType);
    else ok = CalculateValues(dest.P, dest.aType, src.P, src.aType, op) == Ok;
    if (!ok) CMD_Err(ErTypeMismatch);
}

}  // namespace ps
