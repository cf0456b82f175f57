// Reference-counted interfaces: a 16-byte GUID, IUnknown (QueryInterface, AddRef, Release)
// and IDispatch, the late-bound interface of automation objects (members looked up and called
// by name, with positional and named arguments and property get and put).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace rtl {

class Variant;

struct TGUID {
    std::uint32_t D1 = 0;
    std::uint16_t D2 = 0;
    std::uint16_t D3 = 0;
    std::uint8_t D4[8] = {};

    friend bool operator==(const TGUID& a, const TGUID& b) noexcept = default;
};
static_assert(sizeof(TGUID) == 16, "a GUID is 16 bytes");

// Status codes of QueryInterface.
using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

// The platform's interface identities.
inline constexpr TGUID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr TGUID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IUnknown {
public:
    // Stores an AddRef'ed pointer to the interface `iid` in `obj` and returns S_OK, or stores
    // nullptr and returns E_NOINTERFACE.
    virtual HRESULT QueryInterface(const TGUID& iid, void** obj) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    // Interfaces are released, never deleted through this pointer.
    virtual ~IUnknown() = default;
};

// An owning interface reference: AddRef when a reference is taken, Release when it is dropped.
template <typename T>
class InterfacePtr {
public:
    InterfacePtr() noexcept = default;
    InterfacePtr(std::nullptr_t) noexcept {}  // NOLINT: an empty reference
    // Shares the interface: takes a reference of its own.
    explicit InterfacePtr(T* p) noexcept : p_(p) {
        if (p_) p_->AddRef();
    }
    // Takes over a reference the caller already holds (a fresh object, a QueryInterface result).
    static InterfacePtr Adopt(T* p) noexcept {
        InterfacePtr out;
        out.p_ = p;
        return out;
    }
    InterfacePtr(const InterfacePtr& other) noexcept : InterfacePtr(other.p_) {}
    InterfacePtr(InterfacePtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    InterfacePtr& operator=(InterfacePtr other) noexcept {
        T* old = p_;
        p_ = other.p_;
        other.p_ = old;
        return *this;
    }
    ~InterfacePtr() { Reset(); }

    void Reset() noexcept {
        if (p_) p_->Release();
        p_ = nullptr;
    }
    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

enum class InvokeKind { Method, PropertyGet, PropertyPut };

class IDispatch : public IUnknown {
public:
    // True when the object has a member of that name (letter case ignored).
    virtual bool HasMember(std::u16string_view name) = 0;
    // Calls member `name`; an empty name is the object's default member. `args` are in the
    // order written at the call; for PropertyPut the assigned value is the last one. The last
    // argNames.size() arguments are named arguments, argNames[i] naming
    // args[args.size() - argNames.size() + i]. Failures raise EOleError with the callee's text.
    virtual Variant Invoke(std::u16string_view name, InvokeKind kind, std::span<Variant> args,
                           std::span<const std::u16string_view> argNames) = 0;
};

}  // namespace rtl
