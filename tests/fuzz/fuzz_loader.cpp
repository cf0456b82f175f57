// Feeds arbitrary bytes to the executor's loader; an image that loads is run with an
// instruction budget (and resumed once when it pauses). Any outcome is fine as long as it ends
// without a crash or sanitizer report and leaves the executor in a consistent state.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/runtime/exec/exec.h"

namespace {

// A host procedure that reads its first stack item, if any, as text: exercises the typed
// accessors on whatever the script pushed. Conversion failures become script errors.
bool ReadTopItem(ps::TPSExec*, ps::TPSExternalProcRec*, ps::TPSStack*, ps::TPSStack* stack) {
    if (stack->Count() != 0) (void)stack->GetAnsiString(-1);
    return true;
}

bool Fail(ps::TPSExec*, ps::TPSExternalProcRec*, ps::TPSStack*, ps::TPSStack*) { return false; }

bool TakeEverySpecialImport(ps::TPSExec*, ps::TPSExternalProcRec* p, void*) {
    p->FProcPtr = Fail;
    return true;
}

void CheckLoaded(const ps::TPSExec& exec) {
    if (exec.Status() == ps::isNotLoaded) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    ps::TPSExec exec;
    exec.RegisterFunctionName("PRINT", ReadTopItem, nullptr, nullptr);
    exec.RegisterFunctionName("FAIL", Fail, nullptr, nullptr);
    exec.AddSpecialProcImport("", TakeEverySpecialImport, nullptr);
    exec.SetStackLimit(16u << 20);
    exec.SetInstructionBudget(20000);

    if (!exec.LoadData(image)) {
        // A failed load leaves nothing behind and says why.
        if (exec.Status() != ps::isNotLoaded || exec.GetTypeCount() != 0 || exec.GetProcCount() != 0 ||
            exec.GetVarCount() != 0)
            std::abort();
        return 0;
    }
    exec.RunScript();
    CheckLoaded(exec);
    if (exec.Status() == ps::isPaused) {
        exec.RunScript();  // resume once
        CheckLoaded(exec);
    }
    exec.Stop();
    if (exec.Status() != ps::isLoaded || exec.Stack().Count() != 0) std::abort();
    (void)ps::ErrorText(exec.ExceptionCode(), exec.ExceptionString().view());
    return 0;
}
