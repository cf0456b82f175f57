// An event of the regular-expression objects, fired only when assigned. It holds either
//   - a method pointer (what the script's property helpers exchange raw): a script procedure's
//     method pointer is run by the executor (binder::CallScriptMethod), so an error in the
//     handler reaches the code that fired the event as an exception; any other method pointer
//     goes to the event kind's host convention (FireHostMethod below), or
//   - a C++ callback, for host code that is no script.
// Assigning one form removes the other.
#pragma once

#include <functional>
#include <utility>

#include "engine/runtime/binder_events.h"
#include "engine/runtime/script_methods.h"
#include "platform/classes/notify_event.h"
#include "platform/method_pointer.h"
#include "platform/object.h"
#include "platform/unicode_string.h"

namespace ps::regex {

// Host-made method pointers. A notify event follows the platform's convention
// (rtl::MakeNotifyEvent, fired by rtl::CallNotifyEvent); the replace event has no host form.
inline void FireHostMethod(const rtl::TMethod& method, rtl::TObject* sender) { rtl::CallNotifyEvent(method, sender); }
[[noreturn]] inline void FireHostMethod(const rtl::TMethod&, rtl::TObject*, rtl::UnicodeString&) {
    RaiseCouldNotCallEvent();
}

template <typename... Args>
class RegExEvent {
public:
    using Callback = std::function<void(Args...)>;

    // The method pointer assigned (empty when there is none, also while a callback is set).
    rtl::TMethod Method() const noexcept { return method_; }
    void SetMethod(const rtl::TMethod& method) {
        method_ = method;
        callback_ = nullptr;
    }
    void SetCallback(Callback callback) {
        callback_ = std::move(callback);
        method_ = {};
    }
    bool Assigned() const noexcept { return callback_ || !method_.IsEmpty(); }

    // A by-reference argument (a `T&` of Args) is passed on as the variable the handler may
    // change.
    void Fire(Args... args) const {
        // Copies: the handler may assign the event anew while it runs.
        if (callback_) {
            const Callback callback = callback_;
            callback(std::forward<Args>(args)...);
            return;
        }
        if (method_.IsEmpty()) return;
        const rtl::TMethod method = method_;
        if (ScriptMethodRecordOf(method)) {
            binder::CallScriptMethod<void>(method, std::forward<Args>(args)...);
        } else {
            FireHostMethod(method, std::forward<Args>(args)...);
        }
    }

private:
    rtl::TMethod method_;
    Callback callback_;
};

}  // namespace ps::regex
