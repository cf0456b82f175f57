// Method pointers between scripts and host code, made by the binder:
//   - MakeMethodPointer: a host function or member function as a method pointer that a script
//     procedural variable can hold and call (opCallVar). Its code part is a TPSMethodCode made
//     for the C++ signature; its data part is the binding, owned by the executor's resource
//     list (released by Clear, so make it after loading the image it is used with). The call
//     shape is the procedural type's FParamInfo, checked against the signature like any
//     binding.
//   - CallScriptMethod: host code firing an event whose method pointer came from
//     GetProcAsMethod (or from a script procedural value passed to a host function). One value
//     cell per argument of the procedure's declared type; a C++ `T&` argument for a var
//     parameter is copied in and written back after the call; the result comes back as R.
//     An error in the script is raised to the caller (see RunScriptEvent).
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/runtime/host_calls/binder.h"
#include "engine/runtime/host_calls/script_methods.h"

namespace ps::binder {

// ---- Host code as method pointers for scripts ----

template <typename R, typename... Args>
struct FunctionMethod final : NativeBinding {
    explicit FunctionMethod(R (*fn)(Args...)) : Fn(fn) {}
    R (*Fn)(Args...);
};

template <typename Obj, typename Method>
struct BoundMethod final : NativeBinding {
    BoundMethod(Obj* self, Method method) : Self(self), Target(method) {}
    Obj* Self;
    Method Target;
};

template <typename R, typename... Args>
bool FunctionMethodCode(TPSExec*, void* data, const TPSTypeRec_ProcPtr* shape, TPSStack* stack) {
    if (!shape || !data) return false;
    const auto fn = static_cast<FunctionMethod<R, Args...>*>(data)->Fn;
    return InvokeFromStack<R, Args...>(
        shape->FParamInfo, *stack, [fn](auto&... a) -> R { return fn(a...); }, std::index_sequence_for<Args...>{});
}

template <typename Obj, typename Method, typename R, typename... Args>
bool BoundMethodCode(TPSExec*, void* data, const TPSTypeRec_ProcPtr* shape, TPSStack* stack) {
    if (!shape || !data) return false;
    const auto* binding = static_cast<BoundMethod<Obj, Method>*>(data);
    Obj* self = binding->Self;
    const Method method = binding->Target;
    return InvokeFromStack<R, Args...>(
        shape->FParamInfo, *stack, [self, method](auto&... a) -> R { return (self->*method)(a...); },
        std::index_sequence_for<Args...>{});
}

template <typename R, typename... Args>
rtl::TMethod MakeMethodPointer(TPSExec& exec, R (*fn)(Args...)) {
    return AdoptMethodBinding(exec, &FunctionMethodCode<R, Args...>, new FunctionMethod<R, Args...>(fn));
}

template <typename Obj, typename R, typename... Args>
rtl::TMethod MakeMethodPointer(TPSExec& exec, Obj* self, R (Obj::*method)(Args...)) {
    using Method = R (Obj::*)(Args...);
    return AdoptMethodBinding(exec, &BoundMethodCode<Obj, Method, R, Args...>,
                              new BoundMethod<Obj, Method>(self, method));
}

template <typename Obj, typename R, typename... Args>
rtl::TMethod MakeMethodPointer(TPSExec& exec, const Obj* self, R (Obj::*method)(Args...) const) {
    using Method = R (Obj::*)(Args...) const;
    return AdoptMethodBinding(exec, &BoundMethodCode<const Obj, Method, R, Args...>,
                              new BoundMethod<const Obj, Method>(self, method));
}

// ---- Script procedures called by host code ----

// Pushes the cell of one argument: the parameter's declared type holding the C++ value. A var
// parameter needs a C++ `T&` argument to write back to.
template <typename Arg>
void PushEventArgument(TPSStack& cells, const ScriptParameter& param, std::uint32_t index, const Arg& value) {
    if (param.ByReference && !IsByReference<Arg>) RaiseCouldNotCallEvent();
    cells.PushType(param.Type);
    ItemAccess<HeldType<Arg>>::Write(cells, index, value);
}

template <typename Arg>
void ReadBackEventArgument(TPSStack& cells, std::uint32_t index, Arg&& value) {
    if constexpr (IsByReference<Arg>) {
        const TPSVariant* cell = cells.Items(index);
        value = ItemAccess<HeldType<Arg>>::FromValue(cell->Data(), cell->FType);
    }
}

template <typename R = void, typename... Args>
R CallScriptMethod(const rtl::TMethod& method, Args&&... args) {
    constexpr bool hasResult = !std::is_void_v<R>;
    constexpr std::uint32_t count = sizeof...(Args);
    const ScriptEventTarget target = ScriptEventTargetOf(method);
    const ScriptSignature& signature = target.Signature;
    if (signature.Params.size() != count || (signature.Result != nullptr) != hasResult) RaiseCouldNotCallEvent();

    // The cells stay put while the script runs: nothing is pushed onto this stack meanwhile.
    TPSStack cells;
    std::uint32_t index = 0;
    ((PushEventArgument<Args>(cells, signature.Params[index], index, args), ++index), ...);
    if constexpr (hasResult) cells.PushType(signature.Result);

    std::vector<TPSVariant*> order;  // the last parameter first, the result last
    for (std::uint32_t k = count; k-- > 0;) order.push_back(cells.Items(k));
    if constexpr (hasResult) order.push_back(cells.Items(count));
    RunScriptEvent(*target.Exec, target.ProcNo, order);

    index = 0;
    ((ReadBackEventArgument<Args>(cells, index, std::forward<Args>(args)), ++index), ...);
    if constexpr (hasResult) {
        const TPSVariant* result = cells.Items(count);
        return ItemAccess<HeldType<R>>::FromValue(result->Data(), result->FType);
    }
}

}  // namespace ps::binder
