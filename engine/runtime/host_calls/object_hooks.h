// How the runtime asks host objects about their classes and interfaces. Object references
// (tcClass values) are opaque to the interpreter; by default the hooks treat them as
// rtl::TObject instances (class metadata, GetInterface). Without hooks, class tests and casts
// of non-nil objects fail with a type mismatch and objects give no interfaces.
#pragma once

#include <string_view>

#include "platform/interfaces.h"

namespace ps {

struct TPSObjectHooks {
    // True when the object's class is the named class (an upper-case script class name) or
    // descends from it.
    bool (*InheritsFrom)(void* object, std::string_view className) = nullptr;
    // The object's interface with that identity, reference added; nullptr when it has none.
    rtl::IUnknown* (*GetInterface)(void* object, const rtl::TGUID& iid) = nullptr;
};

// The hooks every executor uses.
TPSObjectHooks& ObjectHooks() noexcept;

}  // namespace ps
