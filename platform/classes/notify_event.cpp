// Firing notify events: host-made method pointers directly, others through registered callers.
#include "platform/classes/notify_event.h"

#include <algorithm>
#include <vector>

namespace rtl {

namespace {

// The program runs on one thread; the list changes only when an engine registers its caller.
std::vector<TNotifyEventCaller>& callers() {
    static std::vector<TNotifyEventCaller> list;
    return list;
}

}  // namespace

TMethod MakeNotifyEvent(TNotifyProc proc, void* data) {
    return TMethod{reinterpret_cast<void*>(proc), data};
}

void RegisterNotifyEventCaller(TNotifyEventCaller caller) {
    auto& list = callers();
    if (caller && std::find(list.begin(), list.end(), caller) == list.end()) list.push_back(caller);
}

void UnregisterNotifyEventCaller(TNotifyEventCaller caller) { std::erase(callers(), caller); }

void CallNotifyEvent(const TMethod& event, TObject* sender) {
    if (event.IsEmpty()) return;
    // Copies: the handler may register or unregister callers (or replace the event) meanwhile.
    const TMethod target = event;
    const std::vector<TNotifyEventCaller> list = callers();
    for (TNotifyEventCaller caller : list) {
        if (caller(target, sender)) return;
    }
    reinterpret_cast<TNotifyProc>(target.Code)(target.Data, sender);
}

}  // namespace rtl
