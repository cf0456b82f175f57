// The object model of host objects that scripts hold (class values carry a TObject pointer).
// Every class carries metadata (TClassInfo, reached through TClass): its name, its parent, a
// virtual constructor for construction by class reference, and a table of published
// properties (name, kind, script type name, getter and setter). The compiler registers
// published properties from it, the class importer reads and writes them, and the debugger's
// watch texts walk them.
//
// A class declares its metadata with RTL_CLASS in its body and defines StaticClass() once:
//   class TFoo : public TBar {
//       RTL_CLASS(TFoo, TBar)
//   };
//   rtl::TClass TFoo::StaticClass() {
//       static const rtl::TClassInfo info = rtl::TClassInfo("TFoo", TBar::StaticClass())
//           .Creates([](rtl::TObject*) -> rtl::TObject* { return new TFoo(); })
//           .Published(rtl::OrdProperty<TFoo>("Count", rtl::TTypeKind::tkInteger, "Longint",
//                                             &TFoo::Count, nullptr));
//       return &info;
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/ansi_string.h"
#include "platform/interfaces.h"
#include "platform/memory_budget.h"
#include "platform/method_pointer.h"
#include "platform/unicode_string.h"

namespace rtl {

class TObject;
class TClassInfo;
// A class reference: the metadata of a class (never null for a class that exists).
using TClass = const TClassInfo*;

// The kinds of published property types.
enum class TTypeKind : std::uint8_t {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkVariant,
    tkArray,
    tkRecord,
    tkInterface,
    tkInt64,
    tkDynArray,
    tkUString,
};

// One published property. Which accessor pair applies follows the kind: ordinal values
// (integers, characters, enumerations, sets as their bits, Int64, and objects as their
// pointer value) through GetOrd/SetOrd, floats through GetFloat/SetFloat, texts through
// GetStr/SetStr, events through GetMethod/SetMethod. A missing getter (setter) means the
// property cannot be read (written).
struct TPropInfo {
    AnsiString Name;
    TTypeKind Kind = TTypeKind::tkUnknown;
    AnsiString TypeName;       // the script type name of the property's type
    std::uint32_t SetSize = 0;  // bytes of a set value
    std::vector<AnsiString> EnumNames;  // an enumeration's value names, by ordinal

    std::function<std::int64_t(TObject&)> GetOrd;
    std::function<void(TObject&, std::int64_t)> SetOrd;
    std::function<long double(TObject&)> GetFloat;
    std::function<void(TObject&, long double)> SetFloat;
    std::function<UnicodeString(TObject&)> GetStr;
    std::function<void(TObject&, const UnicodeString&)> SetStr;
    std::function<TMethod(TObject&)> GetMethod;
    std::function<void(TObject&, const TMethod&)> SetMethod;

    bool IsReadable() const noexcept { return GetOrd || GetFloat || GetStr || GetMethod; }
    bool IsWritable() const noexcept { return SetOrd || SetFloat || SetStr || SetMethod; }
};

// Constructs an instance of a class by reference. Components receive their owner, collection
// items their collection; other classes ignore the argument.
using TVirtualConstructor = TObject* (*)(TObject* owner);

class TClassInfo {
public:
    TClassInfo(AnsiString className, TClass parent) : className_(std::move(className)), parent_(parent) {}

    // Builders used where the metadata is defined.
    TClassInfo&& Creates(TVirtualConstructor create) && {
        create_ = create;
        return std::move(*this);
    }
    TClassInfo&& Published(TPropInfo property) && {
        properties_.push_back(std::make_shared<TPropInfo>(std::move(property)));
        return std::move(*this);
    }

    const AnsiString& ClassName() const noexcept { return className_; }
    TClass ClassParent() const noexcept { return parent_; }
    // True for this class and every descendant of `other`.
    bool InheritsFrom(TClass other) const noexcept;
    // The same by name, letters a to z compared without regard to case.
    bool InheritsFromName(std::string_view className) const noexcept;

    // Whether the class itself can be constructed by reference (a constructor of an ancestor
    // would build an ancestor's object, so only the class's own counts).
    bool CanCreate() const noexcept { return create_ != nullptr; }
    // Constructs an instance through the class's virtual constructor; raises
    // EInvalidOperation when the class cannot be constructed by reference.
    TObject* Create(TObject* owner = nullptr) const;

    // A published property of this class or an ancestor, letters a to z compared without
    // regard to case (the class's own first, then the parent's).
    const TPropInfo* FindProperty(std::string_view name) const noexcept;
    // Every published property, ancestors' first, each class's in declaration order.
    std::vector<const TPropInfo*> Properties() const;
    // The properties declared by this class itself.
    std::size_t OwnPropertyCount() const noexcept { return properties_.size(); }

private:
    AnsiString className_;
    TClass parent_;
    TVirtualConstructor create_ = nullptr;
    std::vector<std::shared_ptr<const TPropInfo>> properties_;
};

// Declares the metadata members of a class derived from TObject.
#define RTL_CLASS(Self, Parent)                                          \
public:                                                                  \
    static rtl::TClass StaticClass();                                    \
    rtl::TClass ClassType() const override { return StaticClass(); }     \
                                                                         \
private:

class TObject {
public:
    TObject() = default;
    virtual ~TObject() = default;
    // Objects have identity: scripts and hosts share them by pointer, never by copy.
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    // Objects are script values too: what they take counts under the memory ceiling.
    static void* operator new(std::size_t size) { return BudgetMalloc(size); }
    static void operator delete(void* block) noexcept { BudgetFree(block); }

    static TClass StaticClass();
    // The metadata of the object's actual class.
    virtual TClass ClassType() const { return StaticClass(); }
    // The name of the object's actual class.
    AnsiString ClassName() const { return ClassType()->ClassName(); }
    bool InheritsFrom(TClass cls) const noexcept { return ClassType()->InheritsFrom(cls); }

    // The object's interface with that identity, reference added, in `obj`; false (and
    // nullptr) when the object does not implement it. Objects that implement interfaces
    // override it.
    virtual bool GetInterface(const TGUID& iid, void** obj);

    // Frees the object when it is not empty.
    static void Free(TObject* object) noexcept { delete object; }
};

// Raises EInvalidCast "Invalid class typecast".
[[noreturn]] void RaiseInvalidCast();

// The virtual constructor of a class whose constructor takes its owner (or collection) of
// class Owner: `.Creates(&rtl::CreateOwned<TFoo, TComponent>)`. An owner of another class
// raises EInvalidCast (defined below CheckedCast).
template <typename T, typename Owner>
TObject* CreateOwned(TObject* owner);

// The platform's checked class cast: the object as T, nullptr for nullptr; raises
// EInvalidCast "Invalid class typecast" when the object is not a T.
template <typename T>
T* CheckedCast(TObject* object) {
    if (!object) return nullptr;
    if (auto* typed = dynamic_cast<T*>(object)) return typed;
    RaiseInvalidCast();
}

template <typename T, typename Owner>
TObject* CreateOwned(TObject* owner) {
    return new T(CheckedCast<Owner>(owner));
}

// Published-property descriptors for member functions of T (nullptr for a missing accessor).
template <typename T, typename V>
TPropInfo OrdProperty(AnsiString name, TTypeKind kind, AnsiString typeName, V (T::*get)() const,
                      void (T::*set)(V)) {
    TPropInfo info;
    info.Name = std::move(name);
    info.Kind = kind;
    info.TypeName = std::move(typeName);
    if (get) info.GetOrd = [get](TObject& o) { return static_cast<std::int64_t>((static_cast<T&>(o).*get)()); };
    if (set) info.SetOrd = [set](TObject& o, std::int64_t v) { (static_cast<T&>(o).*set)(static_cast<V>(v)); };
    return info;
}

template <typename T>
TPropInfo StrProperty(AnsiString name, AnsiString typeName, UnicodeString (T::*get)() const,
                      void (T::*set)(const UnicodeString&)) {
    TPropInfo info;
    info.Name = std::move(name);
    info.Kind = TTypeKind::tkUString;
    info.TypeName = std::move(typeName);
    if (get) info.GetStr = [get](TObject& o) { return (static_cast<T&>(o).*get)(); };
    if (set) info.SetStr = [set](TObject& o, const UnicodeString& v) { (static_cast<T&>(o).*set)(v); };
    return info;
}

template <typename T>
TPropInfo FloatProperty(AnsiString name, AnsiString typeName, double (T::*get)() const, void (T::*set)(double)) {
    TPropInfo info;
    info.Name = std::move(name);
    info.Kind = TTypeKind::tkFloat;
    info.TypeName = std::move(typeName);
    if (get) info.GetFloat = [get](TObject& o) { return static_cast<long double>((static_cast<T&>(o).*get)()); };
    if (set) info.SetFloat = [set](TObject& o, long double v) { (static_cast<T&>(o).*set)(static_cast<double>(v)); };
    return info;
}

template <typename T>
TPropInfo MethodProperty(AnsiString name, AnsiString typeName, TMethod (T::*get)() const,
                         void (T::*set)(const TMethod&)) {
    TPropInfo info;
    info.Name = std::move(name);
    info.Kind = TTypeKind::tkMethod;
    info.TypeName = std::move(typeName);
    if (get) info.GetMethod = [get](TObject& o) { return (static_cast<T&>(o).*get)(); };
    if (set) info.SetMethod = [set](TObject& o, const TMethod& v) { (static_cast<T&>(o).*set)(v); };
    return info;
}

}  // namespace rtl
