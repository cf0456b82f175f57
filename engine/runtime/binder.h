// The template binder: registers plain C++ functions and member functions as host procedures.
// For each C++ signature it generates a TPSProcPtr handler that
//   1. checks the call-shape declaration of the import (byte 0: has a result; byte k: parameter
//      k by reference) against the signature and fails the call when they disagree,
//   2. reads every parameter from its stack item, converting it to the C++ type,
//   3. calls the function, writes by-reference parameters (C++ `T&`) back to the caller's
//      variables and stores the result.
// Supported C++ types: integers of every width, bool, float, double, long double, Currency,
// AnsiString, UnicodeString, WideString and Variant. A `const T&` parameter is by value.
//
// The registration record's Ext1 holds a NativeBinding (the callable and the calling
// convention, freed with the registration); Ext2 holds the bound object of a method.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/compiler/host_interfaces.h"
#include "engine/runtime/exec.h"
#include "engine/runtime/stack.h"
#include "platform/ansi_string.h"
#include "platform/currency.h"
#include "platform/unicode_string.h"
#include "platform/variant.h"
#include "platform/wide_string.h"

namespace ps {

namespace binder {

// Whether the call-shape declaration says what the C++ signature says.
bool ShapeMatches(const rtl::AnsiString& decl, bool hasResult, std::span<const bool> byReference) noexcept;

// Whether the byte names a calling convention (0 to 4).
constexpr bool IsValidCallingConvention(TPSCallingConvention cc) noexcept {
    return static_cast<std::uint8_t>(cc) <= static_cast<std::uint8_t>(cdSafeCall);
}

// Variants go through the value converters, which the stack's typed readers do not cover.
rtl::Variant ReadVariantItem(TPSStack& stack, std::int64_t itemNo);
void WriteVariantItem(TPSStack& stack, std::int64_t itemNo, const rtl::Variant& value);

// Reading and writing one C++ type from and to a stack item (a by-reference item is followed
// to the caller's variable).
template <typename T>
struct ItemAccess {
    static_assert(sizeof(T) == 0, "this C++ type cannot be passed to or from a script");
};

template <typename T>
    requires(std::integral<T> && !std::same_as<T, bool>)
struct ItemAccess<T> {
    static constexpr bool Wide = sizeof(T) > 4;
    static constexpr bool Signed = std::is_signed_v<T>;
    static T Read(TPSStack& stack, std::int64_t itemNo) {
        if constexpr (Wide) return static_cast<T>(stack.GetInt64(itemNo));
        else if constexpr (Signed) return static_cast<T>(stack.GetInt(itemNo));
        else return static_cast<T>(stack.GetUInt(itemNo));
    }
    static void Write(TPSStack& stack, std::int64_t itemNo, T value) {
        if constexpr (Wide) stack.SetInt64(itemNo, static_cast<std::int64_t>(value));
        else if constexpr (Signed) stack.SetInt(itemNo, value);
        else stack.SetUInt(itemNo, value);
    }
};

template <>
struct ItemAccess<bool> {
    static bool Read(TPSStack& stack, std::int64_t itemNo) { return stack.GetBool(itemNo); }
    static void Write(TPSStack& stack, std::int64_t itemNo, bool value) { stack.SetBool(itemNo, value); }
};

template <std::floating_point T>
struct ItemAccess<T> {
    static T Read(TPSStack& stack, std::int64_t itemNo) { return static_cast<T>(stack.GetReal(itemNo)); }
    static void Write(TPSStack& stack, std::int64_t itemNo, T value) { stack.SetReal(itemNo, value); }
};

template <>
struct ItemAccess<rtl::Currency> {
    static rtl::Currency Read(TPSStack& stack, std::int64_t itemNo) { return stack.GetCurrency(itemNo); }
    static void Write(TPSStack& stack, std::int64_t itemNo, rtl::Currency value) { stack.SetCurrency(itemNo, value); }
};

template <>
struct ItemAccess<rtl::AnsiString> {
    static rtl::AnsiString Read(TPSStack& stack, std::int64_t itemNo) { return stack.GetAnsiString(itemNo); }
    static void Write(TPSStack& stack, std::int64_t itemNo, const rtl::AnsiString& value) {
        stack.SetAnsiString(itemNo, value);
    }
};

template <>
struct ItemAccess<rtl::UnicodeString> {
    static rtl::UnicodeString Read(TPSStack& stack, std::int64_t itemNo) { return stack.GetUnicodeString(itemNo); }
    static void Write(TPSStack& stack, std::int64_t itemNo, const rtl::UnicodeString& value) {
        stack.SetUnicodeString(itemNo, value);
    }
};

template <>
struct ItemAccess<rtl::WideString> {
    static rtl::WideString Read(TPSStack& stack, std::int64_t itemNo) { return stack.GetWideString(itemNo); }
    static void Write(TPSStack& stack, std::int64_t itemNo, const rtl::WideString& value) {
        stack.SetWideString(itemNo, value);
    }
};

template <>
struct ItemAccess<rtl::Variant> {
    static rtl::Variant Read(TPSStack& stack, std::int64_t itemNo) { return ReadVariantItem(stack, itemNo); }
    static void Write(TPSStack& stack, std::int64_t itemNo, const rtl::Variant& value) {
        WriteVariantItem(stack, itemNo, value);
    }
};

// A C++ parameter is by reference when it is a non-const lvalue reference.
template <typename Arg>
inline constexpr bool IsByReference =
    std::is_lvalue_reference_v<Arg> && !std::is_const_v<std::remove_reference_t<Arg>>;

// The type a parameter's value is held in while the call runs.
template <typename Arg>
using HeldType = std::remove_cvref_t<Arg>;

// The stack item of parameter `index` (0-based) under the result item, if any.
constexpr std::int64_t ParameterItem(bool hasResult, std::size_t index) {
    return -static_cast<std::int64_t>(index) - (hasResult ? 2 : 1);
}

// Stores a by-reference parameter's value back into the caller's variable.
template <typename Arg>
void WriteBack(TPSStack& stack, std::int64_t itemNo, const HeldType<Arg>& value) {
    if constexpr (IsByReference<Arg>) ItemAccess<HeldType<Arg>>::Write(stack, itemNo, value);
}

// Reads the parameters, runs `call` on them, writes back the by-reference ones and stores the
// result. False when the declaration disagrees with the signature.
template <typename R, typename... Args, typename Call, std::size_t... I>
bool InvokeFromStack(const rtl::AnsiString& decl, TPSStack& stack, Call&& call, std::index_sequence<I...>) {
    constexpr bool hasResult = !std::is_void_v<R>;
    static constexpr std::array<bool, sizeof...(Args)> byReference{IsByReference<Args>...};
    if (!ShapeMatches(decl, hasResult, byReference)) return false;

    std::tuple<HeldType<Args>...> values{ItemAccess<HeldType<Args>>::Read(stack, ParameterItem(hasResult, I))...};
    if constexpr (hasResult) {
        const HeldType<R> result = call(std::get<I>(values)...);
        ItemAccess<HeldType<R>>::Write(stack, -1, result);
    } else {
        call(std::get<I>(values)...);
    }
    (WriteBack<Args>(stack, ParameterItem(hasResult, I), std::get<I>(values)), ...);
    return true;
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
