// The template binder: registers plain C++ functions and member functions as host procedures.
// For each C++ signature it generates a TPSProcPtr handler that
//   1. checks the call-shape declaration of the import (byte 0: has a result; byte k: parameter
//      k by reference) against the signature and fails the call when they disagree,
//   2. reads every parameter from its stack item, converting it to the C++ type,
//   3. calls the function, writes by-reference parameters (C++ `T&`) back to the caller's
//      variables and stores the result.
// Supported C++ types: integers of every width, bool, float, double, long double, Currency,
// AnsiString, UnicodeString, WideString and Variant; std::vector<E> (a dynamic array: by
// value, by reference and as a result) and std::span<const E> (a dynamic or open array, by
// value) of those element types; SetBytes (a set, by value or by reference); a C++ struct
// marked with IsScriptRecord (a record whose fields own nothing, copied byte-wise); and
// std::span<const rtl::TVarRec> (an "array of const"); `T*` for a class T derived from
// rtl::TObject (a script object: nil is nullptr, an object of another class is "Type
// Mismatch"); `I*` and rtl::InterfacePtr<I> for an interface I derived from rtl::IUnknown (the
// reference is lent to the call, results and written-back values are AddRef'ed into the
// script's variable); rtl::TMethod (a procedural value: a script procedure comes as its
// GetProcAsMethod pointer). A `const T&` parameter is by value.
// Each type's reader and writer live in its ItemAccess specialization only.
//
// The registration record's Ext1 holds a NativeBinding (the callable and the calling
// convention, freed with the registration); Ext2 holds the bound object of a method.
//
// The host_calls folder: how host code and scripts call each other.
//   binder.h/.cpp          this binder: host functions as host procedures
//   binder_events.h        method pointers between scripts and host code
//   binder_interfaces.h    host interface method tables registered from member functions
//   interface_methods.h    the registry of interface methods; interface_calls.cpp the "intf"
//                          special import that calls them
//   object_hooks.h/.cpp    how the runtime asks host objects about classes and interfaces
//   script_methods.h/.cpp  script procedures as host method pointers, host-event runs
//   typed_calls.cpp        RunProcP, RunProcPVar, RunProcPN: calls with Variants
#pragma once

#include <array>
#include <concepts>
#include <cstring>
#include <deque>
#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/common/calling_convention.h"
#include "engine/runtime/exec/exec.h"
#include "engine/runtime/values/stack.h"
#include "engine/runtime/values/value_readers.h"
#include "platform/ansi_string.h"
#include "platform/currency.h"
#include "platform/interfaces.h"
#include "platform/method_pointer.h"
#include "platform/object.h"
#include "platform/unicode_string.h"
#include "platform/var_rec.h"
#include "platform/variant.h"
#include "platform/wide_string.h"

namespace ps {

namespace binder {

// Whether the call-shape declaration says what the C++ signature says.
bool ShapeMatches(std::string_view decl, bool hasResult, std::span<const bool> byReference) noexcept;

// Whether the byte names a calling convention (0 to 4).
constexpr bool IsValidCallingConvention(TPSCallingConvention cc) noexcept {
    return static_cast<std::uint8_t>(cc) <= static_cast<std::uint8_t>(cdSafeCall);
}

// A parameter's value with its type: the stack item, or the caller's variable for a
// by-reference item. Raises "Out Of Range" for a missing item and "Type Mismatch" for an
// item without a type or a reference without a target.
struct ScriptValue {
    const void* Data = nullptr;
    const TPSTypeRec* Type = nullptr;
};
ScriptValue ParameterValue(TPSStack& stack, std::int64_t itemNo);

// The caller's variable of a by-reference item (or the item itself), for host types written
// back byte-wise; raises "Type Mismatch" when there is none.
struct ScriptVariable {
    void* Data = nullptr;
    const TPSTypeRec* Type = nullptr;
};
ScriptVariable VariableToWrite(TPSStack& stack, std::int64_t itemNo);

rtl::Variant ValueAsVariant(const void* p, const TPSTypeRec* aType);
void WriteVariantItem(TPSStack& stack, std::int64_t itemNo, const rtl::Variant& value);

// The elements of a dynamic array (open arrays are passed as dynamic arrays) or a static
// array; "Type Mismatch" for any other value.
struct ArrayElements {
    const std::uint8_t* First = nullptr;
    std::size_t Count = 0;
    const TPSTypeRec* ElementType = nullptr;
    const void* At(std::size_t i) const noexcept { return First + i * ElementType->RealSize(); }
};
ArrayElements ElementsOf(const void* p, const TPSTypeRec* aType);
// Resizes the dynamic array variable to the values and stores each through its Variant form
// with the assignment rules; "Type Mismatch" for a variable that is not a dynamic array or an
// element that cannot take its value.
void StoreArray(const ScriptVariable& target, std::span<const rtl::Variant> values);

// An "array of const" argument as variant records in the platform's layout. Integers of up to
// 32 bits, Int64, the three float widths, characters, the three string types, PChar,
// Variants, objects and interfaces are converted; an empty element is a null pointer. Values
// the records point at (floats, Int64, strings, Variants) are copies held here for the
// duration of the call; objects and interfaces are passed as the references they are.
class ConstArgs {
public:
    static ConstArgs FromValue(const void* p, const TPSTypeRec* aType);
    operator std::span<const rtl::TVarRec>() const noexcept { return records_; }  // NOLINT: passed as a span

private:
    void Add(const void* element, const TPSTypeRec* elementType);

    std::vector<rtl::TVarRec> records_;
    std::deque<long double> floats_;
    std::deque<std::int64_t> int64s_;
    std::deque<rtl::AnsiString> ansiStrings_;
    std::deque<rtl::UnicodeString> unicodeStrings_;
    std::deque<rtl::WideString> wideStrings_;
    std::deque<rtl::Variant> variants_;
};

// A script set: its bytes, bit k of byte k/8 standing for the element of ordinal k.
struct SetBytes {
    std::vector<std::uint8_t> Bytes;
    bool Contains(std::uint32_t ordinal) const noexcept {
        return ordinal / 8 < Bytes.size() && (Bytes[ordinal / 8] >> (ordinal % 8) & 1) != 0;
    }
    void Include(std::uint32_t ordinal) noexcept {
        if (ordinal / 8 < Bytes.size()) {
            Bytes[ordinal / 8] = static_cast<std::uint8_t>(Bytes[ordinal / 8] | 1u << (ordinal % 8));
        }
    }
};
// The bytes of a set value; "Type Mismatch" for a value that is not a set.
std::span<const std::uint8_t> SetBytesOf(const void* p, const TPSTypeRec* aType);
// Stores the bytes over a set variable of the same size; "Type Mismatch" otherwise.
void StoreSetBytes(const ScriptVariable& target, std::span<const std::uint8_t> bytes);

// A C++ struct opts in as the image of a script record by specializing this to true. Only
// records whose fields own nothing (no strings, arrays, variants, interfaces) are accepted,
// and the record's size must equal sizeof(T): the bytes are copied as they are.
template <typename T>
inline constexpr bool IsScriptRecord = false;

// The bytes of a record value of exactly `size` bytes whose fields own nothing; "Type
// Mismatch" otherwise.
const void* PlainRecordBytes(const void* p, const TPSTypeRec* aType, std::size_t size);

// The object of a class value (nullptr for nil); "Type Mismatch" for another kind of value.
rtl::TObject* ObjectOf(const void* p, const TPSTypeRec* aType);
// Stores the object into a class variable; "Type Mismatch" for another kind of variable.
void StoreObject(const ScriptVariable& target, rtl::TObject* object);
// The reference an interface value holds (not AddRef'ed); "Type Mismatch" otherwise.
rtl::IUnknown* InterfaceOf(const void* p, const TPSTypeRec* aType);
// Stores the reference into an interface variable: AddRef on the new one, Release on the old.
void StoreInterface(const ScriptVariable& target, rtl::IUnknown* reference);
// The method pointer of a procedural value: a host method as it is, a script procedure as the
// executor's GetProcAsMethod pointer, nil as an empty one. "Type Mismatch" for other values.
rtl::TMethod MethodOf(const void* p, const TPSTypeRec* aType);
// Stores a method pointer into a procedural variable. A script procedure's own method pointer
// goes back to being its procedure number, so that opCallVar calls the procedure directly.
void StoreMethod(const ScriptVariable& target, const rtl::TMethod& method);

// Reading a C++ type from a value in memory (FromValue) and writing it to a stack item
// (Write; a by-reference item is followed to the caller's variable).
template <typename T>
struct ItemAccess {
    static_assert(sizeof(T) == 0, "this C++ type cannot be passed to or from a script");
};

template <typename T>
    requires(std::integral<T> && !std::same_as<T, bool>)
struct ItemAccess<T> {
    static constexpr bool Wide = sizeof(T) > 4;
    static constexpr bool Signed = std::is_signed_v<T>;
    static T FromValue(const void* p, const TPSTypeRec* t) {
        if constexpr (Wide) return static_cast<T>(ReadInt64(p, t));
        else if constexpr (Signed) return static_cast<T>(ReadInt(p, t));
        else return static_cast<T>(ReadUInt(p, t));
    }
    static void Write(TPSStack& stack, std::int64_t itemNo, T value) {
        if constexpr (Wide) stack.SetInt64(itemNo, static_cast<std::int64_t>(value));
        else if constexpr (Signed) stack.SetInt(itemNo, value);
        else stack.SetUInt(itemNo, value);
    }
};

template <>
struct ItemAccess<bool> {
    static bool FromValue(const void* p, const TPSTypeRec* t) { return ReadUInt(p, t) != 0; }
    static void Write(TPSStack& stack, std::int64_t itemNo, bool value) { stack.SetBool(itemNo, value); }
};

template <std::floating_point T>
struct ItemAccess<T> {
    static T FromValue(const void* p, const TPSTypeRec* t) { return static_cast<T>(ReadReal(p, t)); }
    static void Write(TPSStack& stack, std::int64_t itemNo, T value) { stack.SetReal(itemNo, value); }
};

template <>
struct ItemAccess<rtl::Currency> {
    static rtl::Currency FromValue(const void* p, const TPSTypeRec* t) {
        return rtl::Currency::FromScaled(ReadCurrency(p, t));
    }
    static void Write(TPSStack& stack, std::int64_t itemNo, rtl::Currency value) { stack.SetCurrency(itemNo, value); }
};

template <>
struct ItemAccess<rtl::AnsiString> {
    static rtl::AnsiString FromValue(const void* p, const TPSTypeRec* t) { return ReadAnsiString(p, t); }
    static void Write(TPSStack& stack, std::int64_t itemNo, const rtl::AnsiString& value) {
        stack.SetAnsiString(itemNo, value);
    }
};

template <>
struct ItemAccess<rtl::UnicodeString> {
    static rtl::UnicodeString FromValue(const void* p, const TPSTypeRec* t) { return ReadUnicodeString(p, t); }
    static void Write(TPSStack& stack, std::int64_t itemNo, const rtl::UnicodeString& value) {
        stack.SetUnicodeString(itemNo, value);
    }
};

template <>
struct ItemAccess<rtl::WideString> {
    static rtl::WideString FromValue(const void* p, const TPSTypeRec* t) { return ReadWideString(p, t); }
    static void Write(TPSStack& stack, std::int64_t itemNo, const rtl::WideString& value) {
        stack.SetWideString(itemNo, value);
    }
};

template <>
struct ItemAccess<rtl::Variant> {
    static rtl::Variant FromValue(const void* p, const TPSTypeRec* t) { return ValueAsVariant(p, t); }
    static void Write(TPSStack& stack, std::int64_t itemNo, const rtl::Variant& value) {
        WriteVariantItem(stack, itemNo, value);
    }
};

// A dynamic or open array, element by element with the element type's reader.
template <typename E>
struct ItemAccess<std::vector<E>> {
    static std::vector<E> FromValue(const void* p, const TPSTypeRec* t) {
        const ArrayElements elements = ElementsOf(p, t);
        std::vector<E> out;
        out.reserve(elements.Count);
        for (std::size_t i = 0; i < elements.Count; ++i) {
            out.push_back(ItemAccess<E>::FromValue(elements.At(i), elements.ElementType));
        }
        return out;
    }
    static void Write(TPSStack& stack, std::int64_t itemNo, const std::vector<E>& value) {
        const std::vector<rtl::Variant> values(value.begin(), value.end());
        StoreArray(VariableToWrite(stack, itemNo), values);
    }
};

template <>
struct ItemAccess<SetBytes> {
    static SetBytes FromValue(const void* p, const TPSTypeRec* t) {
        const std::span<const std::uint8_t> bytes = SetBytesOf(p, t);
        return SetBytes{{bytes.begin(), bytes.end()}};
    }
    static void Write(TPSStack& stack, std::int64_t itemNo, const SetBytes& value) {
        StoreSetBytes(VariableToWrite(stack, itemNo), value.Bytes);
    }
};

template <>
struct ItemAccess<ConstArgs> {
    static ConstArgs FromValue(const void* p, const TPSTypeRec* t) { return ConstArgs::FromValue(p, t); }
};

template <typename T>
    requires IsScriptRecord<T>
struct ItemAccess<T> {
    static_assert(std::is_trivially_copyable_v<T>, "a script record image is copied byte-wise");
    static T FromValue(const void* p, const TPSTypeRec* t) {
        T out;
        std::memcpy(&out, PlainRecordBytes(p, t, sizeof(T)), sizeof(T));
        return out;
    }
    static void Write(TPSStack& stack, std::int64_t itemNo, const T& value) {
        const ScriptVariable target = VariableToWrite(stack, itemNo);
        PlainRecordBytes(target.Data, target.Type, sizeof(T));
        std::memcpy(target.Data, &value, sizeof(T));
    }
};

template <typename T>
    requires std::derived_from<T, rtl::TObject>
struct ItemAccess<T*> {
    static T* FromValue(const void* p, const TPSTypeRec* t) {
        rtl::TObject* object = ObjectOf(p, t);
        if (!object) return nullptr;
        T* typed = dynamic_cast<T*>(object);
        if (!typed) RaiseTypeMismatch();
        return typed;
    }
    static void Write(TPSStack& stack, std::int64_t itemNo, T* value) {
        StoreObject(VariableToWrite(stack, itemNo), value);
    }
};

// The interface as the C++ type I; "Type Mismatch" when the object does not implement it.
template <typename I>
I* InterfaceAs(const void* p, const TPSTypeRec* t) {
    rtl::IUnknown* reference = InterfaceOf(p, t);
    if (!reference) return nullptr;
    I* typed = dynamic_cast<I*>(reference);
    if (!typed) RaiseTypeMismatch();
    return typed;
}

// A borrowed interface pointer: the script's reference is lent for the call.
template <typename I>
    requires std::derived_from<I, rtl::IUnknown>
struct ItemAccess<I*> {
    static I* FromValue(const void* p, const TPSTypeRec* t) { return InterfaceAs<I>(p, t); }
    static void Write(TPSStack& stack, std::int64_t itemNo, I* value) {
        StoreInterface(VariableToWrite(stack, itemNo), value);
    }
};

template <typename I>
struct ItemAccess<rtl::InterfacePtr<I>> {
    static rtl::InterfacePtr<I> FromValue(const void* p, const TPSTypeRec* t) {
        return rtl::InterfacePtr<I>(InterfaceAs<I>(p, t));
    }
    static void Write(TPSStack& stack, std::int64_t itemNo, const rtl::InterfacePtr<I>& value) {
        StoreInterface(VariableToWrite(stack, itemNo), value.get());
    }
};

template <>
struct ItemAccess<rtl::TMethod> {
    static rtl::TMethod FromValue(const void* p, const TPSTypeRec* t) { return MethodOf(p, t); }
    static void Write(TPSStack& stack, std::int64_t itemNo, const rtl::TMethod& value) {
        StoreMethod(VariableToWrite(stack, itemNo), value);
    }
};

// The C++ type a parameter's value is held in while the call runs: a span parameter is
// filled from a vector.
template <typename Arg>
struct HeldTypeOf {
    using Type = std::remove_cvref_t<Arg>;
};
template <typename E>
struct HeldTypeOf<std::span<const E>> {
    using Type = std::vector<E>;
};
template <>
struct HeldTypeOf<std::span<const rtl::TVarRec>> {
    using Type = ConstArgs;
};
template <typename Arg>
using HeldType = typename HeldTypeOf<std::remove_cvref_t<Arg>>::Type;

// Reads parameter item `itemNo` as the C++ type T.
template <typename T>
T ReadParameter(TPSStack& stack, std::int64_t itemNo) {
    const ScriptValue value = ParameterValue(stack, itemNo);
    return ItemAccess<T>::FromValue(value.Data, value.Type);
}

// A C++ parameter is by reference when it is a non-const lvalue reference.
template <typename Arg>
inline constexpr bool IsByReference =
    std::is_lvalue_reference_v<Arg> && !std::is_const_v<std::remove_reference_t<Arg>>;

// The stack item of parameter `index` (0-based) under the result item, if any, and under
// `hiddenItems` further items (the interface of an interface method call).
constexpr std::int64_t ParameterItem(bool hasResult, std::size_t index, std::int64_t hiddenItems = 0) {
    return -static_cast<std::int64_t>(index) - (hasResult ? 2 : 1) - hiddenItems;
}

// Stores a by-reference parameter's value back into the caller's variable.
template <typename Arg>
void WriteBack(TPSStack& stack, std::int64_t itemNo, const HeldType<Arg>& value) {
    if constexpr (IsByReference<Arg>) ItemAccess<HeldType<Arg>>::Write(stack, itemNo, value);
}

// Reads the parameters, runs `call` on them, writes back the by-reference ones and stores the
// result. False when the declaration disagrees with the signature. The parameters lie under
// the result item and `hiddenItems` further items.
template <typename R, typename... Args, typename Call, std::size_t... I>
bool InvokeFromStack(std::string_view decl, TPSStack& stack, Call&& call, std::index_sequence<I...>,
                     [[maybe_unused]] std::int64_t hiddenItems = 0) {
    constexpr bool hasResult = !std::is_void_v<R>;
    static constexpr std::array<bool, sizeof...(Args)> byReference{IsByReference<Args>...};
    if (!ShapeMatches(decl, hasResult, byReference)) return false;

    std::tuple<HeldType<Args>...> values{
        ReadParameter<HeldType<Args>>(stack, ParameterItem(hasResult, I, hiddenItems))...};
    if constexpr (hasResult) {
        const HeldType<R> result = call(std::get<I>(values)...);
        ItemAccess<HeldType<R>>::Write(stack, -1, result);
    } else {
        call(std::get<I>(values)...);
    }
    (WriteBack<Args>(stack, ParameterItem(hasResult, I, hiddenItems), std::get<I>(values)), ...);
    return true;
}

// The call shape a C++ function, member function or captureless lambda takes: the result
// byte (1 when it returns a value), then one byte per parameter (1 when by reference).
template <typename R, typename... Args>
rtl::AnsiString ShapeOfSignature() {
    rtl::AnsiString shape(sizeof...(Args) + 1, '\0');
    char* bytes = shape.unique();
    bytes[0] = std::is_void_v<R> ? 0 : 1;
    std::size_t k = 1;
    ((bytes[k++] = IsByReference<Args> ? 1 : 0), ...);
    return shape;
}
template <typename R, typename... Args>
rtl::AnsiString ShapeOf(R (*)(Args...)) {
    return ShapeOfSignature<R, Args...>();
}
template <typename Obj, typename R, typename... Args>
rtl::AnsiString ShapeOf(R (Obj::*)(Args...)) {
    return ShapeOfSignature<R, Args...>();
}
template <typename Obj, typename R, typename... Args>
rtl::AnsiString ShapeOf(R (Obj::*)(Args...) const) {
    return ShapeOfSignature<R, Args...>();
}
template <typename Lambda>
    requires std::is_class_v<Lambda> && requires(Lambda lambda) { +lambda; }
rtl::AnsiString ShapeOf(Lambda lambda) {
    return ShapeOf(+lambda);
}

// What a registration's Ext1 points at.
struct NativeBinding {
    TPSCallingConvention CallingConvention = cdRegister;
    virtual ~NativeBinding() = default;
};

template <typename Callable>
struct BindingOf final : NativeBinding {
    explicit BindingOf(Callable c) : Target(c) {}
    Callable Target;
};

// Gives a method pointer's binding to the executor's resource list (released by Clear) and
// returns the method pointer whose code part is `code`.
rtl::TMethod AdoptMethodBinding(TPSExec& exec, TPSMethodCode code, NativeBinding* binding);

// Registers the handler with a new binding of `target` in Ext1 and `self` in Ext2; nothing is
// registered (nullptr) for a calling convention outside 0 to 4.
TProcRec* RegisterBinding(TPSExec& exec, std::string_view name, TPSProcPtr handler, NativeBinding* binding,
                          void* self, TPSCallingConvention cc);

template <typename R, typename... Args>
bool FunctionHandler(TPSExec*, TPSExternalProcRec* p, TPSStack*, TPSStack* stack) {
    using Fn = R (*)(Args...);
    const Fn fn = static_cast<BindingOf<Fn>*>(p->FExt1)->Target;
    return InvokeFromStack<R, Args...>(
        p->Decl(), *stack, [fn](auto&... a) -> R { return fn(a...); }, std::index_sequence_for<Args...>{});
}

template <typename Obj, typename Method, typename R, typename... Args>
bool MethodHandler(TPSExec*, TPSExternalProcRec* p, TPSStack*, TPSStack* stack) {
    const Method method = static_cast<BindingOf<Method>*>(p->FExt1)->Target;
    Obj* self = static_cast<Obj*>(p->FExt2);
    if (!self) return false;
    return InvokeFromStack<R, Args...>(
        p->Decl(), *stack, [self, method](auto&... a) -> R { return (self->*method)(a...); },
        std::index_sequence_for<Args...>{});
}

}  // namespace binder

// Binds `name` to the C++ function. Returns the registration, or nullptr when cc is not a
// calling convention (0 to 4).
template <typename R, typename... Args>
TProcRec* RegisterDelphiFunction(TPSExec& exec, std::string_view name, R (*fn)(Args...), TPSCallingConvention cc) {
    using Fn = R (*)(Args...);
    return binder::RegisterBinding(exec, name, &binder::FunctionHandler<R, Args...>, new binder::BindingOf<Fn>(fn),
                                   nullptr, cc);
}

// A captureless lambda is bound through its conversion to a function pointer.
template <typename Lambda>
    requires std::is_class_v<Lambda> && requires(Lambda lambda) { +lambda; }
TProcRec* RegisterDelphiFunction(TPSExec& exec, std::string_view name, Lambda lambda, TPSCallingConvention cc) {
    return RegisterDelphiFunction(exec, name, +lambda, cc);
}

// Binds `name` to the member function called on `self`.
template <typename Obj, typename R, typename... Args>
TProcRec* RegisterDelphiMethod(TPSExec& exec, std::string_view name, Obj* self, R (Obj::*method)(Args...),
                               TPSCallingConvention cc) {
    using Method = R (Obj::*)(Args...);
    return binder::RegisterBinding(exec, name, &binder::MethodHandler<Obj, Method, R, Args...>,
                                   new binder::BindingOf<Method>(method), self, cc);
}

template <typename Obj, typename R, typename... Args>
TProcRec* RegisterDelphiMethod(TPSExec& exec, std::string_view name, const Obj* self,
                               R (Obj::*method)(Args...) const, TPSCallingConvention cc) {
    using Method = R (Obj::*)(Args...) const;
    return binder::RegisterBinding(exec, name, &binder::MethodHandler<const Obj, Method, R, Args...>,
                                   new binder::BindingOf<Method>(method), const_cast<Obj*>(self), cc);
}

}  // namespace ps
