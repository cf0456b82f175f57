// An event of the regular-expression objects, fired only when assigned. It holds either
//   - a method pointer (what the script's property helpers exchange raw), fired by FireMethod
//     (regex_event.cpp): a script procedure's method pointer runs in its executor, and an
//     error in the handler reaches the code that fired the event as an exception; or
//   - a C++ callback, for host code that is no script.
// Assigning one form removes the other.
#pragma once

#include <functional>
#include <utility>

#include "platform/method_pointer.h"
#include "platform/object.h"
#include "platform/unicode_string.h"

namespace ps::regex {

// OnMatch (a notify event): a script procedure, or a host-made notify event of the platform's
// convention (rtl::MakeNotifyEvent).
void FireMethod(const rtl::TMethod& method, rtl::TObject* sender);
// OnReplace: a script procedure; the event has no host-made form, so any other method pointer
// raises "Could not call proc".
void FireMethod(const rtl::TMethod& method, rtl::TObject* sender, rtl::UnicodeString& replaceWith);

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
    // change. Copies of the handler are called: it may assign the event anew while it runs.
    void Fire(Args... args) const {
        if (callback_) {
            const Callback callback = callback_;
            callback(std::forward<Args>(args)...);
        } else if (!method_.IsEmpty()) {
            const rtl::TMethod method = method_;
            FireMethod(method, std::forward<Args>(args)...);
        }
    }

private:
    rtl::TMethod method_;
    Callback callback_;
};

}  // namespace ps::regex
