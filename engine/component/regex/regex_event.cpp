// Firing the method pointers of the regular-expression events: script procedures through the
// executor (binder::CallScriptMethod), other method pointers by the event's host convention.
#include "engine/component/regex/regex_event.h"

#include "engine/runtime/host_calls/binder_events.h"
#include "engine/runtime/host_calls/script_methods.h"
#include "platform/classes/notify_event.h"

namespace ps::regex {

void FireMethod(const rtl::TMethod& method, rtl::TObject* sender) {
    if (ScriptMethodRecordOf(method)) {
        binder::CallScriptMethod<void>(method, static_cast<rtl::TObject*>(sender));  // by value
    } else {
        rtl::CallNotifyEvent(method, sender);
    }
}

void FireMethod(const rtl::TMethod& method, rtl::TObject* sender, rtl::UnicodeString& replaceWith) {
    if (!ScriptMethodRecordOf(method)) RaiseCouldNotCallEvent();
    binder::CallScriptMethod<void>(method, static_cast<rtl::TObject*>(sender), replaceWith);
}

}  // namespace ps::regex
