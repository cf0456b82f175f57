// Host objects and interfaces for the binder tests: widgets (script class values) and a
// counting interface whose reference count the tests read exactly.
#pragma once

#include <cstdint>

#include "platform/ansi_string.h"
#include "platform/interfaces.h"
#include "platform/object.h"

namespace ps::testing_support {

// Plain host class carrying a Name; TGadget below adds nothing but a second class one level down.
class TWidget : public rtl::TObject {
    RTL_CLASS(TWidget, rtl::TObject)

public:
    explicit TWidget(rtl::AnsiString name) : Name(std::move(name)) {}
    rtl::AnsiString Name;
};

class TGadget : public TWidget {
    RTL_CLASS(TGadget, TWidget)

public:
    using TWidget::TWidget;
};

// Each StaticClass returns the address of one function-local TClassInfo, so every call yields the
// same pointer, and that info names its parent's info: TGadget chains to TWidget, which chains to
// TObject.
inline rtl::TClass TWidget::StaticClass() {
    static const rtl::TClassInfo info("TWidget", rtl::TObject::StaticClass());
    return &info;
}

inline rtl::TClass TGadget::StaticClass() {
    static const rtl::TClassInfo info("TGadget", TWidget::StaticClass());
    return &info;
}

inline constexpr rtl::TGUID IID_ICounter{0x6A1E0001, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
inline constexpr rtl::TGUID IID_IBigCounter{0x6A1E0002, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

class ICounter : public rtl::IUnknown {
public:
    virtual std::int32_t Next(std::int32_t step) = 0;
    virtual void Reset() = 0;
    virtual void Fill(std::int32_t& total) = 0;
};

class IBigCounter : public ICounter {
public:
    virtual std::int64_t Twice() const = 0;
};

// Counts its references; `Alive` tells whether the last Release has deleted it.
class TCounter final : public IBigCounter {
public:
    // The count starts at zero, so whoever creates a counter must AddRef it before handing it on;
    // a given flag is set true here and false in the destructor.
    explicit TCounter(bool* alive = nullptr) : alive_(alive) {
        if (alive_) *alive_ = true;
    }

    // Every accepted IID hands out the same IBigCounter pointer and adds a reference, so a
    // successful query raises RefCount by one.
    rtl::HRESULT QueryInterface(const rtl::TGUID& iid, void** obj) override {
        if (iid == rtl::IID_IUnknown || iid == IID_ICounter || iid == IID_IBigCounter) {
            *obj = static_cast<IBigCounter*>(this);
            AddRef();
            return rtl::S_OK;
        }
        *obj = nullptr;
        return rtl::E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++refs_; }
    std::uint32_t Release() override {
        const std::uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    std::uint32_t RefCount() const { return refs_; }

    std::int32_t Next(std::int32_t step) override { return value_ += step; }
    void Reset() override { value_ = 0; }
    void Fill(std::int32_t& total) override { total += value_; }
    std::int64_t Twice() const override { return 2 * std::int64_t{value_}; }

private:
    // Private, so a counter cannot live on the stack and ends only when Release drops the count to
    // zero.
    ~TCounter() override {
        if (alive_) *alive_ = false;
    }

    std::uint32_t refs_ = 0;
    std::int32_t value_ = 0;
    bool* alive_;
};

}  // namespace ps::testing_support
