// The template binder's part for host class members: methods (member functions, or functions
// taking the object first), constructors and property accessors, each turned into a small
// binding object that the "class" special import hands to the executor.
//
// Stack layouts of the calls (bottom to top; see the class import):
//   method       parameter n ... parameter 1, object [, result]
//   constructor  parameter n ... parameter 1, class type number, result
//   read         index k ... index 1, object, result
//   write        value, index k ... index 1, object
// Every binding states the call shape it accepts; the import checks it once, when it binds.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/runtime/host_calls/binder.h"
#include "platform/object.h"

namespace ps::binder {

// ---- the bindings as the class import sees them ----

struct ClassMemberBinding {
    virtual ~ClassMemberBinding() = default;
    // Whether the import's call shape (result byte, then one byte per parameter: 1 for by
    // reference) is the C++ signature's.
    virtual bool AcceptsShape(std::string_view shape) const = 0;
};

struct MethodBinding : ClassMemberBinding {
    // Runs the member on `self` (not nil) with the parameters under the object item. Raises
    // "Type Mismatch" when the object is not of the member's C++ class.
    virtual bool Call(rtl::TObject* self, std::string_view shape, TPSStack& stack) const = 0;
};

struct ConstructorBinding : ClassMemberBinding {
    // Constructs an object of class `cls` with the parameters under the class number item
    // and stores it into the result item.
    virtual bool Call(rtl::TClass cls, std::string_view shape, TPSStack& stack) const = 0;
};

struct PropertyAccessor {
    virtual ~PropertyAccessor() = default;
    // The number of index parameters the accessor takes.
    virtual std::size_t IndexCount() const = 0;
    // A read stores the value into the result item; a write takes it from under the indexes.
    // `name` is the property's name (passed on by named accessors only).
    virtual bool Call(rtl::TObject* self, TPSStack& stack, const rtl::AnsiString& name) const = 0;
};

// ---- signatures ----

// A member function of T, or a function taking a T* first: the object's class, the result
// and the remaining parameters.
template <typename F>
struct MemberSignature;
template <typename T, typename R, typename... A>
struct MemberSignature<R (T::*)(A...)> {
    using Self = T;
    using Result = R;
    using Args = std::tuple<A...>;
};
template <typename T, typename R, typename... A>
struct MemberSignature<R (T::*)(A...) const> {
    using Self = T;
    using Result = R;
    using Args = std::tuple<A...>;
};
template <typename T, typename R, typename... A>
struct MemberSignature<R (*)(T*, A...)> {
    using Self = T;
    using Result = R;
    using Args = std::tuple<A...>;
};
// noexcept does not change how a member is called.
template <typename T, typename R, typename... A>
struct MemberSignature<R (T::*)(A...) noexcept> : MemberSignature<R (T::*)(A...)> {};
template <typename T, typename R, typename... A>
struct MemberSignature<R (T::*)(A...) const noexcept> : MemberSignature<R (T::*)(A...) const> {};
template <typename T, typename R, typename... A>
struct MemberSignature<R (*)(T*, A...) noexcept> : MemberSignature<R (*)(T*, A...)> {};

template <typename F, typename Self, typename... V>
decltype(auto) InvokeMember(F fn, Self* self, V&... values) {
    if constexpr (std::is_member_function_pointer_v<F>) return (self->*fn)(values...);
    else return fn(self, values...);
}

// The object as the member's C++ class; "Type Mismatch" for an object of another class.
template <typename Self>
Self* SelfAs(rtl::TObject* object) {
    auto* self = dynamic_cast<Self*>(object);
    if (!self) RaiseTypeMismatch();
    return self;
}

// A call shape string: the result byte, then `params` by-value bytes.
rtl::AnsiString PlainShape(bool hasResult, std::size_t params);

// Reads parameters 0 .. I... (the first arguments of Args) from under `hiddenItems` items.
template <typename R, typename Args, typename Call, std::size_t... I>
bool InvokeLeading(std::string_view shape, TPSStack& stack, Call&& call, std::index_sequence<I...> seq,
                   std::int64_t hiddenItems) {
    return InvokeFromStack<R, std::tuple_element_t<I, Args>...>(shape, stack, std::forward<Call>(call), seq,
                                                                hiddenItems);
}

// ---- methods ----

template <typename F, typename Self, typename R, typename Args>
class MethodBindingOf;
template <typename F, typename Self, typename R, typename... A>
class MethodBindingOf<F, Self, R, std::tuple<A...>> final : public MethodBinding {
public:
    explicit MethodBindingOf(F fn) : fn_(fn) {}
    bool AcceptsShape(std::string_view shape) const override {
        static constexpr std::array<bool, sizeof...(A)> byReference{IsByReference<A>...};
        return ShapeMatches(shape, !std::is_void_v<R>, byReference);
    }
    bool Call(rtl::TObject* object, std::string_view shape, TPSStack& stack) const override {
        Self* self = SelfAs<Self>(object);
        const F fn = fn_;
        return InvokeFromStack<R, A...>(
            shape, stack, [self, fn](auto&... a) -> R { return InvokeMember(fn, self, a...); },
            std::index_sequence_for<A...>{}, 1);
    }

private:
    F fn_;
};

template <typename F>
std::shared_ptr<ClassMemberBinding> MakeMethodBinding(F fn) {
    if constexpr (std::is_class_v<F>) {
        return MakeMethodBinding(+fn);  // a captureless lambda
    } else {
        using S = MemberSignature<F>;
        return std::make_shared<MethodBindingOf<F, typename S::Self, typename S::Result, typename S::Args>>(fn);
    }
}

// ---- constructors ----

template <typename... A>
class ConstructorBindingOf final : public ConstructorBinding {
public:
    using Create = rtl::TObject* (*)(rtl::TClass, A...);
    explicit ConstructorBindingOf(Create create) : create_(create) {}
    bool AcceptsShape(std::string_view shape) const override {
        static constexpr std::array<bool, sizeof...(A)> byReference{IsByReference<A>...};
        return ShapeMatches(shape, true, byReference);
    }
    bool Call(rtl::TClass cls, std::string_view shape, TPSStack& stack) const override {
        const Create create = create_;
        return InvokeFromStack<rtl::TObject*, A...>(
            shape, stack, [cls, create](auto&... a) -> rtl::TObject* { return create(cls, a...); },
            std::index_sequence_for<A...>{}, 1);
    }

private:
    Create create_;
};

template <typename... A>
std::shared_ptr<ClassMemberBinding> MakeConstructorBinding(rtl::TObject* (*create)(rtl::TClass, A...)) {
    return std::make_shared<ConstructorBindingOf<A...>>(create);
}

// ---- property accessors ----

// A read accessor: the value is the accessor's result, the parameters are the indexes.
template <typename F, typename Self, typename R, typename Args, bool Named>
class ReadAccessorOf;
template <typename F, typename Self, typename R, typename... A, bool Named>
class ReadAccessorOf<F, Self, R, std::tuple<A...>, Named> final : public PropertyAccessor {
public:
    static constexpr std::size_t Indexes = sizeof...(A) - (Named ? 1 : 0);
    explicit ReadAccessorOf(F fn) : fn_(fn), shape_(PlainShape(true, Indexes)) {}
    std::size_t IndexCount() const override { return Indexes; }
    bool Call(rtl::TObject* object, TPSStack& stack, const rtl::AnsiString& name) const override {
        Self* self = SelfAs<Self>(object);
        const F fn = fn_;
        if constexpr (Named) {
            return InvokeLeading<R, std::tuple<A...>>(
                shape_, stack, [self, fn, &name](auto&... a) -> R { return InvokeMember(fn, self, a..., name); },
                std::make_index_sequence<Indexes>{}, 1);
        } else {
            return InvokeFromStack<R, A...>(
                shape_, stack, [self, fn](auto&... a) -> R { return InvokeMember(fn, self, a...); },
                std::index_sequence_for<A...>{}, 1);
        }
    }

private:
    F fn_;
    rtl::AnsiString shape_;
};

// A write accessor: the parameters are the indexes, then the value.
template <typename F, typename Self, typename Args, bool Named>
class WriteAccessorOf;
template <typename F, typename Self, typename... A, bool Named>
class WriteAccessorOf<F, Self, std::tuple<A...>, Named> final : public PropertyAccessor {
public:
    static constexpr std::size_t Params = sizeof...(A) - (Named ? 1 : 0);  // indexes and the value
    static_assert(Params >= 1, "a write helper takes the new value");
    explicit WriteAccessorOf(F fn) : fn_(fn), shape_(PlainShape(false, Params)) {}
    std::size_t IndexCount() const override { return Params - 1; }
    bool Call(rtl::TObject* object, TPSStack& stack, const rtl::AnsiString& name) const override {
        Self* self = SelfAs<Self>(object);
        const F fn = fn_;
        if constexpr (Named) {
            return InvokeLeading<void, std::tuple<A...>>(
                shape_, stack, [self, fn, &name](auto&... a) { InvokeMember(fn, self, a..., name); },
                std::make_index_sequence<Params>{}, 1);
        } else {
            return InvokeFromStack<void, A...>(
                shape_, stack, [self, fn](auto&... a) { InvokeMember(fn, self, a...); },
                std::index_sequence_for<A...>{}, 1);
        }
    }

private:
    F fn_;
    rtl::AnsiString shape_;
};

template <bool Named, typename F>
std::shared_ptr<PropertyAccessor> MakeReadAccessorOf(F fn) {
    if constexpr (std::is_null_pointer_v<F>) {
        return nullptr;
    } else if constexpr (std::is_class_v<F>) {
        return MakeReadAccessorOf<Named>(+fn);
    } else {
        using S = MemberSignature<F>;
        return std::make_shared<ReadAccessorOf<F, typename S::Self, typename S::Result, typename S::Args, Named>>(fn);
    }
}

template <bool Named, typename F>
std::shared_ptr<PropertyAccessor> MakeWriteAccessorOf(F fn) {
    if constexpr (std::is_null_pointer_v<F>) {
        return nullptr;
    } else if constexpr (std::is_class_v<F>) {
        return MakeWriteAccessorOf<Named>(+fn);
    } else {
        using S = MemberSignature<F>;
        static_assert(std::is_void_v<typename S::Result>, "a write helper returns nothing");
        return std::make_shared<WriteAccessorOf<F, typename S::Self, typename S::Args, Named>>(fn);
    }
}

template <typename F>
std::shared_ptr<PropertyAccessor> MakeReadAccessor(F fn) {
    return MakeReadAccessorOf<false>(fn);
}
template <typename F>
std::shared_ptr<PropertyAccessor> MakeWriteAccessor(F fn) {
    return MakeWriteAccessorOf<false>(fn);
}
template <typename F>
std::shared_ptr<PropertyAccessor> MakeNamedReadAccessor(F fn) {
    return MakeReadAccessorOf<true>(fn);
}
template <typename F>
std::shared_ptr<PropertyAccessor> MakeNamedWriteAccessor(F fn) {
    return MakeWriteAccessorOf<true>(fn);
}

}  // namespace ps::binder
