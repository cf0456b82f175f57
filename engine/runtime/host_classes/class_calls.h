// The handlers behind the "class" special import: method and constructor calls, property
// helper calls (plain, named and event properties), published-property access, casts and
// clearing to nil. Each reads its arguments from the stack layout given in class_bindings.h.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/runtime/exec/exec.h"

namespace ps {

bool ClassMethodCall(TPSExec* caller, TPSExternalProcRec* p, TPSStack* global, TPSStack* stack);
bool ClassConstructorCall(TPSExec* caller, TPSExternalProcRec* p, TPSStack* global, TPSStack* stack);
bool ClassVirtualConstructorCall(TPSExec* caller, TPSExternalProcRec* p, TPSStack* global, TPSStack* stack);
bool PropertyHelperCall(TPSExec* caller, TPSExternalProcRec* p, TPSStack* global, TPSStack* stack);
bool NamedPropertyHelperCall(TPSExec* caller, TPSExternalProcRec* p, TPSStack* global, TPSStack* stack);
bool EventPropertyCall(TPSExec* caller, TPSExternalProcRec* p, TPSStack* global, TPSStack* stack);
bool PublishedPropertyCall(TPSExec* caller, TPSExternalProcRec* p, TPSStack* global, TPSStack* stack);
bool ClassCastCall(TPSExec* caller, TPSExternalProcRec* p, TPSStack* global, TPSStack* stack);
bool ClassNilCall(TPSExec* caller, TPSExternalProcRec* p, TPSStack* global, TPSStack* stack);

// Whether a property import's declaration (the uint32 index count + 1) fits an accessor
// taking `indexCount` indexes.
bool PropertyAcceptsCount(std::string_view decl, std::size_t indexCount);
// Whether a constructor import's declaration (calling convention, result byte, parameter
// bytes) fits a virtual constructor: a result and at most one by-value parameter (the owner).
bool VirtualConstructorAcceptsShape(std::string_view decl);

}  // namespace ps
