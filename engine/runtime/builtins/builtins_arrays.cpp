// Lengths, bounds and sizes of values: Length, SetLength, Low, High, GetArrayLength,
// SetArrayLength, SizeOf and Assigned. Their parameters are untyped, so each looks at the base
// type of the value it was given.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/runtime/builtins/builtin_support.h"
#include "engine/runtime/values/values.h"

namespace ps::builtins {

namespace {

constexpr std::int64_t Result = FunctionResult;
constexpr std::int64_t Argument = FunctionParam(1);

// Precondition: the caller has already seen FBaseType tcStaticArray, since the cast is not
// checked.
const TPSTypeRec_StaticArray& AsStaticArray(const TPSTypeRec* type) {
    return *static_cast<const TPSTypeRec_StaticArray*>(type);
}

// Counts the stored characters of the string's kind. Any code other than tcAnsiString and
// tcWideString is read as a reference-counted 16-bit string, so only string codes may be passed
// in.
std::int64_t StringLength(const ValueRef& value) {
    switch (value.Type->FBaseType) {
        case tcAnsiString: return static_cast<std::int64_t>(BorrowedAnsi(value.Data)->size());
        case tcWideString: return static_cast<std::int64_t>(BorrowedWide(value.Data)->size());
        default: return static_cast<std::int64_t>(BorrowedUnicode(value.Data)->size());
    }
}

// The length Length gives: characters of a string, elements of an array, characters of a
// Variant's text; nothing for other values.
std::optional<std::int64_t> LengthOf(const ValueRef& value) {
    switch (value.Type->FBaseType) {
        case tcAnsiString: case tcWideString: case tcUnicodeString: return StringLength(value);
        case tcArray: return DynArrayGetLength(value.Data, value.Type);
        case tcStaticArray: return AsStaticArray(value.Type).FSize;
        // The Variant is converted to a reference-counted 16-bit string first, so its length is
        // counted in that string's characters.
        case tcVariant: return static_cast<std::int64_t>(VariantAt(value.Data)->AsUnicodeString().size());
        default: return std::nullopt;
    }
}

// For integers Low and High give the range of the integer type, e.g. tcS16 gives -32768 .. 32767.
std::optional<std::int64_t> LowOf(const ValueRef& value) {
    switch (value.Type->FBaseType) {
        // Unsigned integers and dynamic arrays start at 0. Only the 8-bit string kind has bounds
        // here, starting at 1, so Low and High of the two 16-bit kinds fail.
        case tcU8: case tcU16: case tcU32: case tcArray: return 0;
        case tcS8: return -128;
        case tcS16: return -32768;
        case tcS32: return -2147483648LL;
        case tcAnsiString: return 1;
        // A static array's low bound is its declared start offset.
        case tcStaticArray: return AsStaticArray(value.Type).FStartOffset;
        default: return std::nullopt;
    }
}

std::optional<std::int64_t> HighOf(const ValueRef& value) {
    switch (value.Type->FBaseType) {
        case tcU8: return 255;
        case tcS8: return 127;
        case tcU16: return 65535;
        case tcS16: return 32767;
        case tcU32: return 4294967295LL;
        case tcS32: return 2147483647;
        case tcAnsiString: return StringLength(value);
        // The length is widened before subtracting, so an empty array gives -1 and Low .. High is
        // the empty range 0 .. -1.
        case tcArray: return std::int64_t{DynArrayGetLength(value.Data, value.Type)} - 1;
        case tcStaticArray: {
            const TPSTypeRec_StaticArray& array = AsStaticArray(value.Type);
            // Example: start offset 5 and size 3 give High 5 + 3 - 1 = 7.
            return std::int64_t{array.FStartOffset} + array.FSize - 1;
        }
        default: return std::nullopt;
    }
}

// Writes the function result computed from the value of the first parameter; fails when the
// parameter is missing or `compute` has nothing for its type.
template <typename Compute>
bool ResultFromArgument(TPSStack& stack, Compute compute) {
    ValueRef value;
    if (!VariableOf(stack, Argument, value)) return false;
    // A missing item and an unsupported type both return false with no error reported; the result
    // is always written as a 64-bit integer.
    const std::optional<std::int64_t> result = compute(value);
    if (!result) return false;
    stack.SetInt64(Result, *result);
    return true;
}

// Unlike Low and High, Length reports an unsupported type as a type mismatch before failing.
bool LengthHandler(TPSExec* caller, TPSExternalProcRec*, TPSStack*, TPSStack* stack) {
    ValueRef value;
    if (!VariableOf(*stack, Argument, value)) return false;
    const std::optional<std::int64_t> length = LengthOf(value);
    if (!length) {
        caller->CMD_Err(ErTypeMismatch);
        return false;
    }
    stack->SetInt64(Result, *length);
    return true;
}

bool LowHandler(TPSExec*, TPSExternalProcRec*, TPSStack*, TPSStack* stack) {
    return ResultFromArgument(*stack, LowOf);
}

bool HighHandler(TPSExec*, TPSExternalProcRec*, TPSStack*, TPSStack* stack) {
    return ResultFromArgument(*stack, HighOf);
}

bool GetArrayLengthHandler(TPSExec*, TPSExternalProcRec*, TPSStack*, TPSStack* stack) {
    return ResultFromArgument(*stack, [](const ValueRef& value) -> std::optional<std::int64_t> {
        // Static arrays are refused here, although Length accepts them.
        if (value.Type->FBaseType != tcArray) return std::nullopt;
        return DynArrayGetLength(value.Data, value.Type);
    });
}

// Copies the text out, resizes the copy and stores it back through its kind's own store. A
// negative length clamps to 0, e.g. -3 empties the string.
template <typename S>
void ResizeString(void* p, std::int64_t length) {
    S text = *BorrowedString<S>(p);
    text.resize(static_cast<std::size_t>(std::max<std::int64_t>(length, 0)));
    if constexpr (std::is_same_v<S, rtl::AnsiString>) StoreAnsi(p, std::move(text));
    else if constexpr (std::is_same_v<S, rtl::WideString>) StoreWide(p, std::move(text));
    else StoreUnicode(p, std::move(text));
}

// SetLength (strings and dynamic arrays) and SetArrayLength (dynamic arrays only): the
// variable is parameter 1, the new length parameter 2.
bool SetLengthOf(TPSStack& stack, bool stringsToo) {
    ValueRef variable;
    if (!VariableOf(stack, ProcedureParam(1), variable)) return false;
    // The new length is read as a 32-bit integer and widened.
    const std::int64_t length = stack.GetInt(ProcedureParam(2));
    const std::uint8_t code = variable.Type->FBaseType;
    if (code == tcArray) {
        DynArraySetLength(variable.Data, variable.Type, length);
        return true;
    }
    // SetArrayLength stops here, so a string variable fails for it.
    if (!stringsToo) return false;
    switch (code) {
        case tcAnsiString: ResizeString<rtl::AnsiString>(variable.Data, length); return true;
        case tcWideString: ResizeString<rtl::WideString>(variable.Data, length); return true;
        case tcUnicodeString: ResizeString<rtl::UnicodeString>(variable.Data, length); return true;
        default: return false;
    }
}

bool SetLengthHandler(TPSExec*, TPSExternalProcRec*, TPSStack*, TPSStack* stack) { return SetLengthOf(*stack, true); }
bool SetArrayLengthHandler(TPSExec*, TPSExternalProcRec*, TPSStack*, TPSStack* stack) {
    return SetLengthOf(*stack, false);
}

// The size of the argument's type; for a by-reference item the size of its target's type, 0
// when it has none.
bool SizeOf(TPSExec&, TPSStack& stack) {
    // Uses ItemValue, not VariableOf, so a reference item itself is seen and its target type is
    // read by hand; the result is a 32-bit integer.
    ValueRef value;
    if (!ItemValue(stack, Argument, value)) return false;
    const TPSTypeRec* type = value.Type;
    if (type->FBaseType == tcPointer) type = LoadPointer(value.Data).TargetType;
    stack.SetInt(Result, type ? static_cast<std::int32_t>(type->FRealSize) : 0);
    return true;
}

// Whether the value is non-zero: an integer of 8, 16 or 32 bits, or a reference.
bool Assigned(TPSExec&, TPSStack& stack) {
    ValueRef value;
    if (!ItemValue(stack, Argument, value)) return false;
    bool assigned = false;
    // Signed and unsigned codes share an unsigned load of their width, so a tcS8 of -1 reads 255
    // and counts as assigned. A tcPointer item is not among the listed codes and fails.
    switch (value.Type->FBaseType) {
        case tcU8: case tcS8: assigned = Load<std::uint8_t>(value.Data) != 0; break;
        case tcU16: case tcS16: assigned = Load<std::uint16_t>(value.Data) != 0; break;
        case tcU32: case tcS32: assigned = Load<std::uint32_t>(value.Data) != 0; break;
        case tcAnsiString: case tcPChar: case tcArray: case tcClass: case tcInterface: case tcUnicodeString:
        case tcWideString:
            // Reference-typed values count as assigned when their stored pointer is non-null.
            assigned = LoadRef(value.Data) != nullptr;
            break;
        default: return false;
    }
    stack.SetBool(Result, assigned);
    return true;
}

// These run through the common handler as selectors 29 and 41; the names are matched as written,
// leading "!" included.
const SelectorBuiltin kValueBuiltins[] = {
    {"!ASSIGNED", 29, Assigned},
    {"SIZEOF", 41, SizeOf},
};

}  // namespace

std::span<const SelectorBuiltin> ValueSelectorBuiltins() { return kValueBuiltins; }

// These take the raw handler signature and are registered with no FExt1, so they bypass the
// selector table.
void RegisterArrayHandlers(TPSExec& exec) {
    exec.RegisterFunctionName("LENGTH", LengthHandler, nullptr, nullptr);
    exec.RegisterFunctionName("SETLENGTH", SetLengthHandler, nullptr, nullptr);
    exec.RegisterFunctionName("LOW", LowHandler, nullptr, nullptr);
    exec.RegisterFunctionName("HIGH", HighHandler, nullptr, nullptr);
    exec.RegisterFunctionName("GETARRAYLENGTH", GetArrayLengthHandler, nullptr, nullptr);
    exec.RegisterFunctionName("SETARRAYLENGTH", SetArrayLengthHandler, nullptr, nullptr);
}

}  // namespace ps::builtins
