// Registration of the built-in procedures and the common handler that runs the selector
// built-ins by the selector number the registration stored in FExt1.
#include "engine/runtime/builtins/builtins.h"

#include <array>
#include <cstdint>

#include "engine/runtime/builtins/builtin_support.h"

namespace ps {

namespace {

using builtins::SelectorBuiltin;
using builtins::SelectorHandler;

// Selectors run from 0 to 43; 9, 13 and 14 are bound to nothing.
constexpr std::uint32_t SelectorCount = 44;
using SelectorTable = std::array<SelectorHandler, SelectorCount>;

// Walks the four selector groups in one fixed order: strings, numbers, exceptions, values.
// Building the table and registering the names both use this same walk.
template <typename Visit>
void ForEachSelectorBuiltin(Visit visit) {
    for (auto group : {builtins::StringSelectorBuiltins(), builtins::NumberSelectorBuiltins(),
                       builtins::ExceptionSelectorBuiltins(), builtins::ValueSelectorBuiltins()})
        for (const SelectorBuiltin& builtin : group) visit(builtin);
}

const SelectorTable& Selectors() {
    // Built once, on the first call, as a function-local static. Entries start null, so a selector
    // that no group claims stays null. When two entries share a selector the later one wins;
    // REPLICATE and STRINGOFCHAR both use 28 with one handler.
    static const SelectorTable table = [] {
        SelectorTable t{};
        ForEachSelectorBuiltin([&t](const SelectorBuiltin& b) { t[b.Selector] = b.Handler; });
        return t;
    }();
    return table;
}

bool CommonBuiltinHandler(TPSExec* caller, TPSExternalProcRec* p, TPSStack*, TPSStack* stack) {
    // RegisterStandardLibrary stored the selector as an integer cast to the FExt1 pointer; casting
    // back recovers it, e.g. 41 for SIZEOF.
    const auto selector = reinterpret_cast<std::uintptr_t>(p->FExt1);
    // An out-of-range or unbound selector fails without reporting an error.
    if (selector >= SelectorCount || !Selectors()[selector]) return false;
    return Selectors()[selector](*caller, *stack);
}

}  // namespace

// All selector built-ins share CommonBuiltinHandler and differ only in their FExt1 value; the
// built-ins with handlers of their own are registered after them.
void RegisterStandardLibrary(TPSExec& exec) {
    ForEachSelectorBuiltin([&exec](const SelectorBuiltin& b) {
        exec.RegisterFunctionName(b.Name, CommonBuiltinHandler,
                                  reinterpret_cast<void*>(static_cast<std::uintptr_t>(b.Selector)), nullptr);
    });
    builtins::RegisterNumberHandlers(exec);
    builtins::RegisterArrayHandlers(exec);
    builtins::RegisterVariantHandlers(exec);
}

namespace builtins {

bool ItemValue(TPSStack& stack, std::int64_t itemNo, ValueRef& out) {
    TPSVariant* item = stack.Item(itemNo);
    if (!item || !item->FType) return false;
    out = {item->Data(), item->FType};
    return true;
}

bool VariableOf(TPSStack& stack, std::int64_t itemNo, ValueRef& out) {
    if (!ItemValue(stack, itemNo, out)) return false;
    if (out.Type->FBaseType != tcPointer) return true;
    const PointerValue target = LoadPointer(out.Data);
    // A reference with no target or no target type fails; out then still holds the item itself, as
    // ItemValue left it.
    if (!target.Target || !target.TargetType) return false;
    out = {target.Target, target.TargetType};
    return true;
}

std::uint8_t StringKindOf(TPSStack& stack, std::int64_t itemNo) {
    ValueRef value;
    if (!VariableOf(stack, itemNo, value)) return tcAnsiString;
    const std::uint8_t code = value.Type->FBaseType;
    // Any other base type, tcPChar included, counts as an 8-bit string, and a missing item also
    // gives tcAnsiString.
    return code == tcUnicodeString || code == tcWideString ? code : static_cast<std::uint8_t>(tcAnsiString);
}

bool ReportOutOfStringRange(TPSExec& exec) {
    exec.CMD_Err2(erCustomError, "Out of string range");
    return false;
}

}  // namespace builtins

}  // namespace ps
