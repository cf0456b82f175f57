// Questions about values of the expression tree.
#include "engine/compiler/values.h"

namespace ps {

// Each kind resolves its type link before returning it. A variable reports the type of its last
// selector, so for a field read such as R.X the field's type comes back, not the record's. A
// constant with no FData, nil, a procedure address and an array constructor all end in nullptr.
TPSType* ValueType(const TPSValue& value) {
    if (auto* var = As<TPSValueVar>(&value)) return ResolveTypeLink(var->SelectedType());
    if (auto* data = As<TPSValueData>(&value)) return data->FData ? ResolveTypeLink(data->FData->FType) : nullptr;
    if (auto* unary = As<TPSUnValueOp>(&value)) return ResolveTypeLink(unary->FType);
    if (auto* binary = As<TPSBinValueOp>(&value)) return ResolveTypeLink(binary->FType);
    if (auto* call = As<TPSValueProc>(&value)) return ResolveTypeLink(call->FResultType);
    return nullptr;
}

bool IsConstantValue(const TPSValue& value) { return As<TPSValueData>(&value) != nullptr; }

bool IsPlainVar(const TPSValue& value) {
    auto* var = As<TPSValueVar>(&value);
    // A result variable passes the TPSValueVar test too, since its kind lies in that range, so it
    // has to be excluded here by name.
    return var && var->FRecItems.empty() && !As<TPSValueResultVar>(&value);
}

bool ReadsVariable(const TPSValue& value, std::uint32_t varNo) {
    // Tested before TPSValueVar because a ResultVar would also match that test. Its own number
    // only names a temporary, so only what its source reads counts.
    if (auto* result = As<TPSValueResultVar>(&value)) return result->FSource && ReadsVariable(*result->FSource, varNo);
    if (auto* var = As<TPSValueVar>(&value)) {
        if (var->VarNumber() == varNo) return true;
        for (const auto& item : var->FRecItems) {
            // Constant field numbers and indices read no variable; only computed indices are
            // searched.
            if (item->IsNumber()) continue;
            const TPSValue* index = static_cast<const TPSSubValue&>(*item).FSubNo.get();
            if (index && ReadsVariable(*index, varNo)) return true;
        }
        return false;
    }
    if (auto* unary = As<TPSUnValueOp>(&value)) return ReadsVariable(*unary->FVal1, varNo);
    if (auto* binary = As<TPSBinValueOp>(&value)) {
        return ReadsVariable(*binary->FVal1, varNo) || ReadsVariable(*binary->FVal2, varNo);
    }
    if (auto* call = As<TPSValueProc>(&value)) {
        for (const TPSParameter& param : call->FParameters) {
            if (param.FValue && ReadsVariable(*param.FValue, varNo)) return true;
        }
        // A call through a procedural value also reads the value it calls through.
        if (auto* through = As<TPSValueProcVal>(&value)) return ReadsVariable(*through->FProcNo, varNo);
        return false;
    }
    if (auto* array = As<TPSValueArray>(&value)) {
        for (const auto& item : array->FItems) {
            if (ReadsVariable(*item, varNo)) return true;
        }
        return false;
    }
    return false;
}

}  // namespace ps
