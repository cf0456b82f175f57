// Host interfaces whose methods scripts call through "intf" imports. The host registers each
// interface's method table in the order the compiler numbers its methods: the slots of
// IUnknown (and of IDispatch for a dispatch interface) are implied, then come the methods of
// every ancestor interface and of the interface itself, as member function pointers:
//
//     binder::RegisterInterfaceMethods<ICounter>(exec, &ICounter::Next, &ICounter::Reset);
//
// Each method gets a binder-made caller that checks the import's call shape against the C++
// signature and reads the parameters under the interface item.
#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <utility>

#include "engine/runtime/host_calls/binder.h"
#include "engine/runtime/host_calls/interface_methods.h"

namespace ps::binder {

template <typename I, typename Method>
class InterfaceMethodOf;

template <typename I, typename C, typename Method, typename R, typename... Args>
bool CallInterfaceMethod(void* self, Method method, const rtl::AnsiString& shape, TPSStack& stack) {
    static_assert(std::derived_from<I, C>, "a method of the interface or of one of its ancestors");
    C* object = static_cast<I*>(self);
    return InvokeFromStack<R, Args...>(
        shape, stack, [object, method](auto&... a) -> R { return (object->*method)(a...); },
        std::index_sequence_for<Args...>{}, 1);
}

template <typename I, typename C, typename R, typename... Args>
class InterfaceMethodOf<I, R (C::*)(Args...)> final : public InterfaceMethodCaller {
public:
    explicit InterfaceMethodOf(R (C::*method)(Args...)) : method_(method) {}
    bool Call(void* self, const rtl::AnsiString& shape, TPSStack& stack) const override {
        return CallInterfaceMethod<I, C, R (C::*)(Args...), R, Args...>(self, method_, shape, stack);
    }

private:
    R (C::*method_)(Args...);
};

template <typename I, typename C, typename R, typename... Args>
class InterfaceMethodOf<I, R (C::*)(Args...) const> final : public InterfaceMethodCaller {
public:
    explicit InterfaceMethodOf(R (C::*method)(Args...) const) : method_(method) {}
    bool Call(void* self, const rtl::AnsiString& shape, TPSStack& stack) const override {
        return CallInterfaceMethod<I, const C, R (C::*)(Args...) const, R, Args...>(self, method_, shape, stack);
    }

private:
    R (C::*method_)(Args...) const;
};

template <typename I>
class InterfaceRegistrationOf final : public InterfaceRegistration {
public:
    void* Cast(rtl::IUnknown* object) const override { return dynamic_cast<I*>(object); }
    bool IsExactly(rtl::IUnknown* object) const override {
        I* typed = dynamic_cast<I*>(object);
        return typed && static_cast<rtl::IUnknown*>(typed) == object;
    }
};

// The method slots before the first method an interface declares beyond the platform's own.
template <typename I>
inline constexpr std::size_t ImpliedInterfaceSlots = std::derived_from<I, rtl::IDispatch> ? 7 : 3;

template <typename I, typename... MemberPointers>
    requires std::derived_from<I, rtl::IUnknown>
void RegisterInterfaceMethods(TPSExec& exec, MemberPointers... methods) {
    auto registration = std::make_unique<InterfaceRegistrationOf<I>>();
    registration->Methods.resize(ImpliedInterfaceSlots<I>);
    (registration->Methods.push_back(std::make_unique<InterfaceMethodOf<I, MemberPointers>>(methods)), ...);
    exec.InterfaceMethods().Add(std::move(registration));
}

}  // namespace ps::binder
