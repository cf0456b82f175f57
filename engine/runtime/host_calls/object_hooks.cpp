// Script objects are rtl::TObject instances: class tests and casts ask the object's class
// metadata, interfaces come from the object's GetInterface.
#include "engine/runtime/host_calls/object_hooks.h"

#include "platform/object.h"

namespace ps {

namespace {

bool ObjectInheritsFrom(void* object, std::string_view className) {
    return static_cast<rtl::TObject*>(object)->ClassType()->InheritsFromName(className);
}

rtl::IUnknown* ObjectInterface(void* object, const rtl::TGUID& iid) {
    void* found = nullptr;
    if (!static_cast<rtl::TObject*>(object)->GetInterface(iid, &found)) return nullptr;
    return static_cast<rtl::IUnknown*>(found);
}

}  // namespace

TPSObjectHooks& ObjectHooks() noexcept {
    static TPSObjectHooks hooks{&ObjectInheritsFrom, &ObjectInterface};
    return hooks;
}

}  // namespace ps
