// Variant built-ins: the empty and Null Variants and their tests, VarType, late-bound calls
// through IDispatch (IDispatchInvoke), and the host notification variants whose reads and
// writes go to the executor's events.
#include <cstdint>
#include <vector>

#include "engine/runtime/builtins/builtin_support.h"
#include "engine/runtime/values/assignment.h"
#include "engine/runtime/values/value_readers.h"
#include "engine/runtime/values/values.h"
#include "platform/exceptions.h"

namespace ps::builtins {

namespace {

constexpr std::int64_t Result = FunctionResult;
constexpr std::int64_t Argument = FunctionParam(1);

// Stores a Variant into an item (or the variable a by-reference item refers to), converting
// it to the item's type; false when the item is missing or cannot take the value.
bool SetVariantItem(TPSExec& exec, TPSStack& stack, std::int64_t itemNo, const rtl::Variant& value) {
    ValueRef variable;
    if (!VariableOf(stack, itemNo, variable)) return false;
    return AssignValue(variable.Data, variable.Type, &value, exec.VariantType()) == AssignStatus::Ok;
}

// The argument as a Variant; false when it has no Variant form.
bool ArgumentVariant(TPSStack& stack, rtl::Variant& out) {
    ValueRef value;
    return ItemValue(stack, Argument, value) && ValueToVariant(value.Data, value.Type, out);
}

bool UnassignedHandler(TPSExec* caller, TPSExternalProcRec*, TPSStack*, TPSStack* stack) {
    return SetVariantItem(*caller, *stack, Result, rtl::Variant::Unassigned());
}

bool NullHandler(TPSExec* caller, TPSExternalProcRec*, TPSStack*, TPSStack* stack) {
    return SetVariantItem(*caller, *stack, Result, rtl::Variant::Null());
}

bool VarIsEmptyHandler(TPSExec*, TPSExternalProcRec*, TPSStack*, TPSStack* stack) {
    rtl::Variant v;
    if (!ArgumentVariant(*stack, v)) return false;
    stack->SetBool(Result, rtl::VarIsEmpty(v));
    return true;
}

bool VarIsNullHandler(TPSExec*, TPSExternalProcRec*, TPSStack*, TPSStack* stack) {
    rtl::Variant v;
    if (!ArgumentVariant(*stack, v)) return false;
    stack->SetBool(Result, rtl::VarIsNull(v));
    return true;
}

bool VarTypeHandler(TPSExec*, TPSExternalProcRec*, TPSStack*, TPSStack* stack) {
    rtl::Variant v;
    if (!ArgumentVariant(*stack, v)) return false;
    stack->SetUInt(Result, rtl::VarType(v));
    return true;
}

// ---- IDispatchInvoke (Self: IDispatch; PropertySet: Boolean; const Name: String;
//      Par: array of variant): variant ----

// The dispatch interface of parameter 1 (an IDispatch value or a Variant holding one).
rtl::IDispatch* DispatchOf(TPSStack& stack) {
    ValueRef self;
    if (!VariableOf(stack, FunctionParam(1), self)) return nullptr;
    if (self.Type->FBaseType == tcInterface) return static_cast<rtl::IDispatch*>(static_cast<rtl::IUnknown*>(LoadRef(self.Data)));
    if (self.Type->FBaseType == tcVariant) return VariantAt(self.Data)->AsDispatch();
    RaiseTypeMismatch();
}

// The elements of the open array of parameter 4 as Variants. An 8-bit string is passed as a
// 16-bit string; every other argument is a copy, so changes the callee makes are not seen.
std::vector<rtl::Variant> InvokeArguments(TPSStack& stack) {
    ValueRef array;
    if (!VariableOf(stack, FunctionParam(4), array) || array.Type->FBaseType != tcArray) RaiseTypeMismatch();
    const TPSTypeRec* element = ArrayElementType(array.Type);
    const std::int32_t count = DynArrayGetLength(array.Data, array.Type);
    const auto* elements = static_cast<const std::uint8_t*>(LoadRef(array.Data));
    std::vector<rtl::Variant> args(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        rtl::Variant& arg = args[static_cast<std::size_t>(i)];
        if (!ValueToVariant(elements + static_cast<std::size_t>(i) * element->FRealSize, element, arg))
            RaiseTypeMismatch();
        if (arg.VType == rtl::varString) arg = rtl::Variant(arg.AsUnicodeString());
    }
    return args;
}

bool IDispatchInvokeHandler(TPSExec* caller, TPSExternalProcRec*, TPSStack*, TPSStack* stack) {
    rtl::IDispatch* target = DispatchOf(*stack);
    if (!target) throw rtl::Exception("Variant is null, cannot invoke");
    const bool propertySet = stack->GetBool(FunctionParam(2));
    const rtl::UnicodeString name = stack->GetUnicodeString(FunctionParam(3));
    if (!name.empty() && !target->HasMember(name.view())) throw rtl::Exception("Unknown method");
    std::vector<rtl::Variant> args = InvokeArguments(*stack);
    // A property read and a method call are the same kind of call: the object tells them apart
    // by the member's name.
    const rtl::InvokeKind kind = propertySet ? rtl::InvokeKind::PropertyPut : rtl::InvokeKind::Method;
    const rtl::Variant result = target->Invoke(name.view(), kind, args, {});
    return SetVariantItem(*caller, *stack, Result, result);
}

// ---- Notification variants ----

bool NotificationVariantSet(TPSExec* caller, TPSExternalProcRec*, TPSStack*, TPSStack* stack) {
    ValueRef value;
    if (!caller->OnSetNVariant() || !ItemValue(*stack, ProcedureParam(2), value) ||
        value.Type->FBaseType != tcVariant)
        return false;
    caller->OnSetNVariant()(caller, stack->GetAnsiString(ProcedureParam(1)), *VariantAt(value.Data));
    return true;
}

bool NotificationVariantGet(TPSExec* caller, TPSExternalProcRec*, TPSStack*, TPSStack* stack) {
    if (!caller->OnGetNVariant()) return false;
    rtl::Variant value;
    caller->OnGetNVariant()(caller, stack->GetAnsiString(FunctionParam(1)), value);
    return SetVariantItem(*caller, *stack, Result, value);
}

}  // namespace

void RegisterVariantHandlers(TPSExec& exec) {
    exec.RegisterFunctionName("UNASSIGNED", UnassignedHandler, nullptr, nullptr);
    exec.RegisterFunctionName("VARISEMPTY", VarIsEmptyHandler, nullptr, nullptr);
    exec.RegisterFunctionName("NULL", NullHandler, nullptr, nullptr);
    exec.RegisterFunctionName("VARISNULL", VarIsNullHandler, nullptr, nullptr);
    exec.RegisterFunctionName("VARTYPE", VarTypeHandler, nullptr, nullptr);
    exec.RegisterFunctionName("IDISPATCHINVOKE", IDispatchInvokeHandler, nullptr, nullptr);
    exec.RegisterFunctionName("!NOTIFICATIONVARIANTSET", NotificationVariantSet, nullptr, nullptr);
    exec.RegisterFunctionName("!NOTIFICATIONVARIANTGET", NotificationVariantGet, nullptr, nullptr);
}

}  // namespace ps::builtins
