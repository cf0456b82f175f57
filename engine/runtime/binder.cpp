// The non-template parts of the binder: the call-shape check, Variant items and registration.
#include "engine/runtime/binder.h"

#include "engine/runtime/assignment.h"
#include "engine/runtime/builtin_support.h"
#include "engine/runtime/standard_types.h"
#include "engine/runtime/value_readers.h"

namespace ps::binder {

// decl has one byte for the result, then one per parameter, and any nonzero byte counts as set.
// For a procedure with two parameters, the second by reference, only a three-byte decl with byte 0
// zero, byte 1 zero and byte 2 nonzero matches.
bool ShapeMatches(const rtl::AnsiString& decl, bool hasResult, std::span<const bool> byReference) noexcept {
    const std::string_view bytes = decl.view();
    if (bytes.size() != byReference.size() + 1) return false;
    if ((bytes[0] != 0) != hasResult) return false;
    for (std::size_t k = 0; k < byReference.size(); ++k) {
        if ((bytes[k + 1] != 0) != byReference[k]) return false;
    }
    return true;
}

rtl::Variant ReadVariantItem(TPSStack& stack, std::int64_t itemNo) {
    builtins::ValueRef value;
    rtl::Variant out;
    // An item that is not a variable, or whose value has no Variant form, raises a type mismatch
    // instead of returning.
    if (!builtins::VariableOf(stack, itemNo, value) || !ValueToVariant(value.Data, value.Type, out)) {
        RaiseTypeMismatch();
    }
    return out;
}

void WriteVariantItem(TPSStack& stack, std::int64_t itemNo, const rtl::Variant& value) {
    builtins::ValueRef target;
    if (!builtins::VariableOf(stack, itemNo, target)) RaiseTypeMismatch();
    // The Variant is converted into the target's own type by AssignValue; any status but Ok raises
    // a type mismatch.
    if (AssignValue(target.Data, target.Type, &value, StandardType(tcVariant)) != AssignStatus::Ok) {
        RaiseTypeMismatch();
    }
}

namespace {

void FreeBinding(TPSExec*, TProcRec* p) {
    delete static_cast<NativeBinding*>(p->Ext1);
    p->Ext1 = nullptr;
}

}  // namespace

TProcRec* RegisterBinding(TPSExec& exec, std::string_view name, TPSProcPtr handler, NativeBinding* binding,
                          void* self, TPSCallingConvention cc) {
    if (!IsValidCallingConvention(cc)) {
        // No registration owns the binding yet, so it is deleted here.
        delete binding;
        return nullptr;
    }
    binding->CallingConvention = cc;
    TProcRec* rec = exec.RegisterFunctionName(name, handler, binding, self);
    // With FreeProc set, the registration deletes the binding and clears Ext1 when it is freed.
    rec->FreeProc = &FreeBinding;
    return rec;
}

}  // namespace ps::binder
