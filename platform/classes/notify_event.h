// Events of host objects (TNotifyEvent: procedure(Sender: TObject)) held as method pointers.
//
// A method pointer made here by host code carries a plain function taking the data part and the
// sender. Method pointers made elsewhere (script procedures, made by the script engine) are
// fired by the callers the engine registers: each caller says whether it recognised the method
// pointer. An empty method pointer is never fired.
#pragma once

#include "platform/method_pointer.h"

namespace rtl {

class TObject;

using TNotifyEvent = TMethod;

// The code part of a host-made notify event.
using TNotifyProc = void (*)(void* data, TObject* sender);

// A notify event calling proc(data, sender).
TMethod MakeNotifyEvent(TNotifyProc proc, void* data = nullptr);

// Fires a method pointer that the caller recognises; returns false for one it does not know.
using TNotifyEventCaller = bool (*)(const TMethod& event, TObject* sender);
// Adds a caller (once; registering it again changes nothing).
void RegisterNotifyEventCaller(TNotifyEventCaller caller);
void UnregisterNotifyEventCaller(TNotifyEventCaller caller);

// Calls the event with `sender`: nothing when it is empty; a registered caller when one
// recognises it; otherwise the host-made function. Errors of the handler propagate.
void CallNotifyEvent(const TMethod& event, TObject* sender);

}  // namespace rtl
