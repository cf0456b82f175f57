// Automation objects written in C++. `TDispatchObject` is a reference-counted IDispatch whose
// members are looked up by name (letter case ignored) in a table per class: methods, and
// properties with a read and an optional write, each with the names of its parameters so that
// named arguments find their place. `DispatchArgs` is one call's arguments as a member reads
// them, in parameter order.
//
// Calls follow the platform's late binding: a property read and a method call are the same
// kind of call (a caller that writes `obj.Sheets(2)` cannot tell them apart), and a property
// without parameters that is called with arguments passes them to the default member of the
// object it returns (`WBK.Sheets(2)` is `WBK.Sheets.Item(2)`). Every failure leaves Invoke as
// EOleError; the object's own messages pass through unchanged, other errors are prefixed with
// the member's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/interfaces.h"
#include "platform/variant.h"

namespace rtl {

// The status code that marks an omitted optional argument (a varError Variant holding it), as
// the platform's EmptyParam does.
inline constexpr std::int32_t kParamNotFound = static_cast<std::int32_t>(0x80020004u);

// An omitted optional argument, to pass in a position that has no value.
Variant EmptyParam() noexcept;
bool IsEmptyParam(const Variant& v) noexcept;

// ASCII letter case folded, for member and argument names.
bool SameMemberName(std::u16string_view a, std::u16string_view b) noexcept;

// The text of a UTF-16 name for messages (in the ANSI code page).
AnsiString MessageText(std::u16string_view text);

class TDispatchObject;

// The arguments of one call in parameter order. Named arguments stand at the position of the
// parameter they name; positions that got no value are missing.
class DispatchArgs {
public:
    DispatchArgs(std::u16string_view member, std::span<const std::u16string_view> params, std::vector<Variant> values)
        : member_(member), params_(params), values_(std::move(values)) {}

    std::size_t Count() const noexcept { return values_.size(); }
    // Given and not an omitted-argument marker.
    bool Has(std::size_t index) const noexcept { return index < values_.size() && !IsEmptyParam(values_[index]); }
    // The value at `index`; a missing one raises "<member>: the argument <name> is missing".
    const Variant& Required(std::size_t index) const;
    // The value at `index`, or nullptr when it is missing.
    const Variant* Optional(std::size_t index) const noexcept { return Has(index) ? &values_[index] : nullptr; }
    std::span<const Variant> Values() const noexcept { return values_; }
    std::u16string_view Member() const noexcept { return member_; }

private:
    std::u16string_view member_;
    std::span<const std::u16string_view> params_;
    std::vector<Variant> values_;
};

// A member of an automation class. `Get` serves property reads and method calls; `Put`, when
// set, serves property writes with the assigned value apart from the index arguments.
struct DispatchMember {
    using Getter = std::function<Variant(TDispatchObject&, const DispatchArgs&)>;
    using Putter = std::function<void(TDispatchObject&, const DispatchArgs&, const Variant&)>;

    std::u16string Name;
    std::vector<std::u16string_view> Params;
    Getter Get;
    Putter Put;
    bool IsMethod = false;
};

// The members of one automation class, built once per class:
//
//   static const DispatchTable table = DispatchTable()
//       .Property(u"Value", &Range::GetValue, &Range::SetValue)
//       .Method(u"Item", &Range::Item, {u"RowIndex", u"ColumnIndex"})
//       .Default(u"Item");
class DispatchTable {
public:
    template <typename T>
    using GetterOf = Variant (T::*)(const DispatchArgs&);
    template <typename T>
    using PutterOf = void (T::*)(const DispatchArgs&, const Variant&);

    template <typename T>
    DispatchTable& Method(std::u16string_view name, GetterOf<T> fn, std::initializer_list<std::u16string_view> params = {}) {
        return Add({std::u16string(name), params, Bind(fn), nullptr, true});
    }
    template <typename T>
    DispatchTable& Property(std::u16string_view name, GetterOf<T> get, std::type_identity_t<PutterOf<T>> put = nullptr,
                            std::initializer_list<std::u16string_view> params = {}) {
        return Add({std::u16string(name), params, Bind(get), put ? Bind(put) : nullptr, false});
    }
    // The member that an empty name (the object called as a function, or `obj(args)`) means.
    DispatchTable& Default(std::u16string_view name) {
        default_ = name;
        return *this;
    }

    // The member of that name, letter case ignored; an empty name is the default member.
    const DispatchMember* Find(std::u16string_view name) const noexcept;

private:
    DispatchTable& Add(DispatchMember member);

    template <typename T>
    static DispatchMember::Getter Bind(GetterOf<T> fn) {
        return [fn](TDispatchObject& self, const DispatchArgs& args) { return (static_cast<T&>(self).*fn)(args); };
    }
    template <typename T>
    static DispatchMember::Putter Bind(PutterOf<T> fn) {
        return [fn](TDispatchObject& self, const DispatchArgs& args, const Variant& value) {
            (static_cast<T&>(self).*fn)(args, value);
        };
    }

    std::vector<DispatchMember> members_;
    std::u16string default_;
};

// The base of automation objects implemented here. Objects start with no reference; the first
// Variant or InterfacePtr that takes one owns them, and the last Release deletes them.
class TDispatchObject : public IDispatch {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    std::uint32_t AddRef() override { return ++refs_; }
    std::uint32_t Release() override;

    bool HasMember(std::u16string_view name) override;
    Variant Invoke(std::u16string_view name, InvokeKind kind, std::span<Variant> args,
                   std::span<const std::u16string_view> argNames) override;

    TDispatchObject() = default;
    TDispatchObject(const TDispatchObject&) = delete;
    TDispatchObject& operator=(const TDispatchObject&) = delete;

protected:
    ~TDispatchObject() override = default;

    virtual const DispatchTable& Members() const = 0;
    // The class name that messages use ("Range", "Workbook").
    virtual std::u16string_view ClassName() const = 0;

private:
    Variant InvokeMember(const DispatchMember& member, InvokeKind kind, std::span<Variant> args,
                         std::span<const std::u16string_view> argNames);

    std::uint32_t refs_ = 0;
};

// A Variant that holds a new automation object (and with it the object's only reference).
template <typename T, typename... Args>
Variant NewDispatch(Args&&... args) {
    return Variant(static_cast<IDispatch*>(new T(std::forward<Args>(args)...)));
}

// The object behind a Variant when it is an automation object of class T made here, else nullptr.
template <typename T>
T* DispatchObjectOf(const Variant& v) noexcept {
    if (v.VType != varDispatch || !v.VDispatch) return nullptr;
    return dynamic_cast<T*>(v.VDispatch);
}

}  // namespace rtl
