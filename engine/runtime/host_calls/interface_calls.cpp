// The "intf" special import: a script call of an interface method by its method index, run
// through the method table the host registered for the object's interface.
#include <cstdint>
#include <string_view>

#include "engine/runtime/exec/exec.h"
#include "engine/runtime/host_calls/binder.h"
#include "engine/runtime/host_calls/interface_methods.h"

namespace ps {

void TPSInterfaceMethods::Add(std::unique_ptr<InterfaceRegistration> registration) {
    registrations_.push_back(std::move(registration));
}

TPSInterfaceMethods::Target TPSInterfaceMethods::Find(rtl::IUnknown* object, std::uint32_t index) const {
    const InterfaceRegistration* best = nullptr;
    void* bestSelf = nullptr;
    bool bestExact = false;
    for (const auto& registration : registrations_) {
        void* self = registration->Cast(object);
        if (!self) continue;
        const bool exact = registration->IsExactly(object);
        const bool better = !best || (exact && !bestExact) ||
                            (exact == bestExact && registration->Methods.size() > best->Methods.size());
        if (!better) continue;
        best = registration.get();
        bestSelf = self;
        bestExact = exact;
    }
    if (!best || index >= best->Methods.size() || !best->Methods[index]) return {};
    return {best->Methods[index].get(), bestSelf};
}

namespace {

constexpr std::string_view InterfacePrefix = "intf:.";
constexpr std::size_t MethodIndexSize = 4;

std::uint32_t ReadLittleEndian32(std::string_view bytes) noexcept {
    std::uint32_t value = 0;
    for (std::size_t i = MethodIndexSize; i-- > 0;) value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
    return value;
}

// The import's declaration is the calling-convention byte and the call shape; Ext1 holds the
// method index. The interface is the item under the result item (the top item without one).
bool InterfaceMethodHandler(TPSExec* caller, TPSExternalProcRec* p, TPSStack*, TPSStack* stack) {
    const std::string_view decl = p->Decl().view();
    if (decl.size() < 2) return false;
    const rtl::AnsiString shape(decl.substr(1));
    const bool hasResult = decl[1] != 0;
    const binder::ScriptValue self = binder::ParameterValue(*stack, hasResult ? -2 : -1);
    if (self.Type->FBaseType != tcInterface) return false;
    auto* object = static_cast<rtl::IUnknown*>(LoadRef(self.Data));
    if (!object) {
        caller->CMD_Err(erNullPointerException);
        return false;
    }
    const auto index = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p->FExt1));
    const TPSInterfaceMethods::Target target = caller->InterfaceMethods().Find(object, index);
    return target.Method && target.Method->Call(target.Self, shape, *stack);
}

// Takes "intf:." + method index (4 bytes, little-endian) + calling convention + call shape.
bool InterfaceImport(TPSExec*, TPSExternalProcRec* p, void*) {
    const std::string_view decl = p->Decl().view();
    if (!decl.starts_with(InterfacePrefix) || decl.size() - InterfacePrefix.size() <= 5) return false;
    const std::string_view rest = decl.substr(InterfacePrefix.size());
    p->FExt1 = reinterpret_cast<void*>(static_cast<std::uintptr_t>(ReadLittleEndian32(rest)));
    p->FDecl = rtl::AnsiString(rest.substr(MethodIndexSize));
    p->FProcPtr = &InterfaceMethodHandler;
    return true;
}

}  // namespace

void RegisterInterfaceLibrary(TPSExec& exec) { exec.AddSpecialProcImport("intf", &InterfaceImport, nullptr); }

}  // namespace ps
