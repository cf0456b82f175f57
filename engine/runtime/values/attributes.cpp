/*
 * Removes attribute values, trims their storage, and adds, deletes and looks up attributes in a
 * list that owns each one through a unique_ptr.
 */
#include "engine/runtime/values/attributes.h"

#include "engine/common/names.h"
#include "platform/exceptions.h"

namespace ps {

void TPSRuntimeAttribute::DeleteValue(std::uint32_t index) {
    // An empty value stack and any index but the last both raise, so the remaining values keep
    // their indices.
    if (FValues.Count() == 0 || index != FValues.Count() - 1)
        throw rtl::Exception("Can only remove last item from stack");
    FValues.Pop();
}

void TPSRuntimeAttribute::AdjustSize() { FValues.SetCapacity(FValues.FLength); }

TPSRuntimeAttribute* TPSRuntimeAttributes::Add() {
    FAttributes.push_back(std::make_unique<TPSRuntimeAttribute>(this));
    return FAttributes.back().get();
}

void TPSRuntimeAttributes::Delete(std::uint32_t index) {
    // An index past the end is ignored.
    if (index < FAttributes.size()) FAttributes.erase(FAttributes.begin() + index);
}

TPSRuntimeAttribute* TPSRuntimeAttributes::FindAttribute(std::string_view name) const {
    const rtl::AnsiString upper = UpperName(name);
    const std::uint32_t hash = NameHash(upper.view());
    for (const auto& attribute : FAttributes)
        if (attribute->FAttribTypeHash == hash && attribute->FAttribType == upper) return attribute.get();
    return nullptr;
}

}  // namespace ps
