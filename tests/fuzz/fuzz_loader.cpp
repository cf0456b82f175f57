// Feeds arbitrary bytes to the executor's loader; an image that loads is run with an
// instruction budget (and resumed once when it pauses). Any outcome is fine as long as it ends
// without a crash or sanitizer report and leaves the executor in a consistent state. An image
// that ends within the budget runs once more unobserved, and both runs must end alike.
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

struct Outcome {
    ps::TPSError Code = ps::ErNoError;
    std::uint32_t Proc = 0;
    std::uint32_t Position = 0;
    bool Finished = false;  // ended within the instruction budget
};

// Loads and runs the image (resumed once when it pauses); budget 0 runs it unobserved.
// Returns false when the image does not load.
bool RunImage(std::string_view image, std::uint64_t budget, Outcome& outcome) {
    ps::TPSExec exec;
    exec.RegisterFunctionName("PRINT", ReadTopItem, nullptr, nullptr);
    exec.RegisterFunctionName("FAIL", Fail, nullptr, nullptr);
    exec.AddSpecialProcImport("", TakeEverySpecialImport, nullptr);
    exec.SetStackLimit(16u << 20);
    exec.SetInstructionBudget(budget);

    if (!exec.LoadData(image)) {
        // A failed load leaves nothing behind and says why.
        if (exec.Status() != ps::isNotLoaded || exec.GetTypeCount() != 0 || exec.GetProcCount() != 0 ||
            exec.GetVarCount() != 0)
            std::abort();
        return false;
    }
    exec.RunScript();
    CheckLoaded(exec);
    if (exec.Status() == ps::isPaused) {
        exec.RunScript();  // resume once
        CheckLoaded(exec);
    }
    outcome = {exec.ExceptionCode(), exec.ExceptionProcNo(), exec.ExceptionPos(),
               budget == 0 || exec.InstructionBudgetLeft() != 0};
    exec.Stop();
    if (exec.Status() != ps::isLoaded || exec.Stack().Count() != 0) std::abort();
    (void)ps::ErrorText(exec.ExceptionCode(), exec.ExceptionString().view());
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    Outcome observed;
    if (!RunImage(image, 20000, observed) || !observed.Finished) return 0;
    // A script that ends within the budget runs again where nothing observes it (decoded,
    // fused and specialised forms): it must end the same way, with the same error at the same
    // place. Running out of memory is left out: the unobserved forms may need less of it.
    Outcome unobserved;
    RunImage(image, 0, unobserved);
    if (observed.Code == ps::erOutOfMemory || unobserved.Code == ps::erOutOfMemory) return 0;
    if (observed.Code != unobserved.Code || observed.Proc != unobserved.Proc ||
        observed.Position != unobserved.Position)
        std::abort();
    return 0;
}
