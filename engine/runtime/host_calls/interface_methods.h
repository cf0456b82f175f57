// Interface methods that scripts call through "intf" imports. C++ has no portable way to call
// a virtual function by its slot number, so host code registers each interface's method table:
// one caller per method index (binder::RegisterInterfaceMethods makes them from member
// function pointers). A call finds the registration that fits the object and runs the caller
// at the method's index.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/runtime/values/stack.h"
#include "platform/ansi_string.h"
#include "platform/interfaces.h"

namespace ps {

class TPSExec;

// One method of a registered interface. `self` is the object as the registration's interface
// type (what InterfaceRegistration::Cast gave); the call shape is the import's; the
// parameters lie below the interface item, which lies below the result item.
class InterfaceMethodCaller {
public:
    virtual ~InterfaceMethodCaller() = default;
    // False when the call shape disagrees with the C++ signature.
    virtual bool Call(void* self, const rtl::AnsiString& shape, TPSStack& stack) const = 0;
};

// The method table of one interface type, by method index; an empty slot (the three methods
// of IUnknown, the four of IDispatch) cannot be called from scripts.
class InterfaceRegistration {
public:
    virtual ~InterfaceRegistration() = default;
    // The object as the registered interface type (type-erased), or nullptr when it does not
    // implement it.
    virtual void* Cast(rtl::IUnknown* object) const = 0;
    // Whether the reference is exactly the registered interface's own part of the object (not
    // another interface of the same object).
    virtual bool IsExactly(rtl::IUnknown* object) const = 0;

    std::vector<std::unique_ptr<InterfaceMethodCaller>> Methods;
};

class TPSInterfaceMethods {
public:
    struct Target {
        const InterfaceMethodCaller* Method = nullptr;
        void* Self = nullptr;
    };

    void Add(std::unique_ptr<InterfaceRegistration> registration);
    void Clear() noexcept { registrations_.clear(); }
    // The caller of method `index` for the object, from the registration that fits it best:
    // one the reference is exactly, else any the object implements; among equals the most
    // derived (the longest table). Method nullptr when none fits or the slot is empty.
    Target Find(rtl::IUnknown* object, std::uint32_t index) const;

private:
    std::vector<std::unique_ptr<InterfaceRegistration>> registrations_;
};

// Registers the "intf" special import: interface method calls by method index.
void RegisterInterfaceLibrary(TPSExec& exec);

}  // namespace ps
