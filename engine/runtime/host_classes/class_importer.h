// The run-time registry of host classes: one TPSRuntimeClass per class that scripts use, with
// its members bound to C++ code, and the "class" special import that binds the compiler's
// member imports ("class:C|M|...", "class:+", "class:-") to them when an image is loaded.
//
// Binding a host class takes one line per member; the C++ signature is checked against the
// call shape of each import once, when the import is bound (a mismatch fails the load):
//   TPSRuntimeClass& c = importer.Add(TStringList::StaticClass());
//   c.RegisterConstructor(&NewStringList, "Create");        // TObject* (TClass, args...)
//   c.RegisterVirtualConstructor("Create");                 // the class's own TClassInfo::Create
//   c.RegisterMethod(&TStrings::IndexOf, "IndexOf");        // member functions of the class ...
//   c.RegisterMethod(&FreeObject, "Free");                  // ... or functions taking the object first
//   c.RegisterVirtualMethod(&TStrings::Clear, "Clear");     // the override of the actual class runs
//   c.RegisterPropertyHelper(&TStrings::Count, nullptr, "Count");
//   c.RegisterPropertyHelper(&TStrings::Get, &TStrings::Put, "Strings");
//   c.RegisterEventPropertyHelper(&TStringList::OnChange, &TStringList::SetOnChange, "OnChange");
// A read helper is `V (T::*)(Index...) const` or `V (*)(T*, Index...)`; a write helper is
// `void (T::*)(Index..., V)` or `void (*)(T*, Index..., V)`. A named helper receives the
// property's name (an AnsiString) after these.
//
// The host_classes folder:
//   class_bindings.h        the binder's part for class members: methods, constructors,
//                           property accessors, each a small binding object
//   class_importer.h/.cpp   the registry (this file) and resolving member imports at load
//   class_calls.h/.cpp      the handlers that run those bindings when a script calls them
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/runtime/exec/exec.h"
#include "engine/runtime/host_classes/class_bindings.h"
#include "platform/ansi_string.h"
#include "platform/object.h"

namespace ps {

// Member kinds (value 2 is not used).
enum TPSRuntimeClassItemKind : std::uint8_t {
    ikMethod = 0,
    ikVirtualMethod = 1,
    ikPropertyHelper = 3,
    ikConstructor = 4,
    ikVirtualConstructor = 5,
    ikEventPropertyHelper = 6,
    ikPropertyHelperName = 7,
};

// One registered member. Methods and constructors keep their binding in Ptr; property
// helpers their read and write accessors (either may be none). A virtual constructor needs
// no binding: it constructs through the class metadata.
struct TClassItem {
    rtl::AnsiString FName;  // upper-cased
    std::uint32_t FNameHash = 0;
    std::uint8_t b = ikMethod;
    std::shared_ptr<binder::ClassMemberBinding> Ptr;
    std::shared_ptr<binder::PropertyAccessor> FReadFunc;
    std::shared_ptr<binder::PropertyAccessor> FWriteFunc;
};

class TPSRuntimeClass : public rtl::TObject {
public:
    // The class's script name is AName passed through UpperName, or the class's own name.
    TPSRuntimeClass(rtl::TClass aClass, std::string_view aName);

    template <typename F>
    void RegisterMethod(F method, std::string_view name) {
        AddItem(name, ikMethod).Ptr = binder::MakeMethodBinding(method);
    }
    // The override of the object's actual class runs (member functions are called virtually).
    template <typename F>
    void RegisterVirtualMethod(F method, std::string_view name) {
        AddItem(name, ikVirtualMethod).Ptr = binder::MakeMethodBinding(method);
    }
    // A method declared abstract by this class and implemented by `classDef` and others.
    template <typename F>
    void RegisterVirtualAbstractMethod(rtl::TClass /*classDef*/, F method, std::string_view name) {
        AddItem(name, ikVirtualMethod).Ptr = binder::MakeMethodBinding(method);
    }
    // A constructor `TObject* (TClass cls, Args...)`: cls is the class being constructed.
    template <typename... Args>
    void RegisterConstructor(rtl::TObject* (*create)(rtl::TClass, Args...), std::string_view name) {
        AddItem(name, ikConstructor).Ptr = binder::MakeConstructorBinding(create);
    }
    // Constructs through the metadata of the class being constructed (TClassInfo::Create),
    // passing the first argument, when there is one, as the owner.
    void RegisterVirtualConstructor(std::string_view name) { AddItem(name, ikVirtualConstructor); }

    template <typename G, typename S>
    void RegisterPropertyHelper(G readFunc, S writeFunc, std::string_view name) {
        TClassItem& item = AddItem(name, ikPropertyHelper);
        item.FReadFunc = binder::MakeReadAccessor(readFunc);
        item.FWriteFunc = binder::MakeWriteAccessor(writeFunc);
    }
    template <typename G, typename S>
    void RegisterEventPropertyHelper(G readFunc, S writeFunc, std::string_view name) {
        TClassItem& item = AddItem(name, ikEventPropertyHelper);
        item.FReadFunc = binder::MakeReadAccessor(readFunc);
        item.FWriteFunc = binder::MakeWriteAccessor(writeFunc);
    }
    template <typename G, typename S>
    void RegisterPropertyHelperName(G readFunc, S writeFunc, std::string_view name) {
        TClassItem& item = AddItem(name, ikPropertyHelperName);
        item.FReadFunc = binder::MakeNamedReadAccessor(readFunc);
        item.FWriteFunc = binder::MakeNamedWriteAccessor(writeFunc);
    }

    // The last registered member of that upper-case name, or nullptr.
    const TClassItem* FindItem(std::string_view upperName) const noexcept;

    rtl::TClass HostClass() const noexcept { return FClass; }
    const rtl::AnsiString& ScriptName() const noexcept { return FClassName; }
    std::uint32_t ScriptNameHash() const noexcept { return FClassNameHash; }

    std::vector<TClassItem> FClassItems;
    rtl::TClass FClass;
    rtl::AnsiString FClassName;
    std::uint32_t FClassNameHash;
    // Kept for the layout of the registry; C++ virtual calls need no table length.
    std::int32_t FEndOfVmt = 0x7FFFFFFF;

private:
    TClassItem& AddItem(std::string_view name, TPSRuntimeClassItemKind kind);
};

class TPSRuntimeClassImporter : public rtl::TObject {
public:
    TPSRuntimeClassImporter() = default;
    ~TPSRuntimeClassImporter() override;

    // Creates a registry, attaches it to `exec` and, with autoFree, leaves it to the executor
    // to free when it releases its resources.
    static TPSRuntimeClassImporter* CreateAndRegister(TPSExec& exec, bool autoFree);

    // The entry of the class's name (the existing one when there is one).
    TPSRuntimeClass& Add(rtl::TClass aClass);
    // The same with an explicit script name.
    TPSRuntimeClass& Add2(rtl::TClass aClass, std::string_view name);
    // The last registered entry of that name (letters a to z in any case), or nullptr.
    TPSRuntimeClass* FindClass(std::string_view name) const noexcept;
    void Clear();

    std::vector<std::unique_ptr<TPSRuntimeClass>> FClasses;
};

// Attaches the registry to the executor as its "class" special import.
void RegisterClassLibraryRuntime(TPSExec& exec, TPSRuntimeClassImporter& importer);

}  // namespace ps
