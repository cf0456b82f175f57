// Runtime attributes: the attributes an image attaches to types and procedures, each a type
// name with a list of constant values kept as value cells.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/runtime/values/stack.h"
#include "platform/ansi_string.h"

namespace ps {

class TPSRuntimeAttributes;

// One attribute: its type name and its values, kept as value cells on a stack of their own.
class TPSRuntimeAttribute {
public:
    explicit TPSRuntimeAttribute(TPSRuntimeAttributes* owner) : FOwner(owner) {}

    rtl::AnsiString FAttribType;
    std::uint32_t FAttribTypeHash = 0;
    TPSRuntimeAttributes* FOwner;
    TPSStack FValues;

    const rtl::AnsiString& AttribType() const noexcept { return FAttribType; }
    std::uint32_t GetValueCount() const noexcept { return FValues.Count(); }
    // The value cell at the index, or nullptr.
    TPSVariant* GetValue(std::uint32_t index) const noexcept { return FValues.Items(index); }
    // Appends a new initialized cell of the type and returns it.
    TPSVariant* AddValue(TPSTypeRec* aType) { return FValues.PushType(aType); }
    // Removes the last value; any other index raises "Can only remove last item from stack".
    void DeleteValue(std::uint32_t index);
    // Trims the value storage to what it holds.
    void AdjustSize();
};

// The owned attribute list of a type or procedure.
class TPSRuntimeAttributes {
public:
    TPSRuntimeAttribute* Add();
    void Delete(std::uint32_t index);
    void Clear() noexcept { FAttributes.clear(); }
    std::uint32_t GetCount() const noexcept { return static_cast<std::uint32_t>(FAttributes.size()); }
    TPSRuntimeAttribute* GetItem(std::uint32_t index) const noexcept {
        return index < FAttributes.size() ? FAttributes[index].get() : nullptr;
    }
    // The first attribute of that type name (upper-cased before comparing), or nullptr.
    TPSRuntimeAttribute* FindAttribute(std::string_view name) const;

private:
    std::vector<std::unique_ptr<TPSRuntimeAttribute>> FAttributes;
};

}  // namespace ps
