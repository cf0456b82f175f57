/*
 * Gives every caller the same process-wide hooks, created on first call.
 */
#include "engine/runtime/object_hooks.h"

namespace ps {

TPSObjectHooks& ObjectHooks() noexcept {
    static TPSObjectHooks hooks;
    return hooks;
}

}  // namespace ps
