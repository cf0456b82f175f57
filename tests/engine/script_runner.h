// Runs a small script end to end for tests: compiled by the compiler with a host variable R of
// a chosen type, loaded into an executor, run; R and the recorded error read back as text.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/compiler/compiler.h"
#include "engine/runtime/exec/errors.h"
#include "engine/runtime/exec/exec.h"
#include "engine/runtime/values/value_readers.h"
#include "platform/codepage.h"
#include "platform/variant.h"
#include "tests/engine/compiler_test_support.h"

namespace ps::testing_support {

// A script: the declarations before the main block and its statements. R is a host variable
// of ResultType.
struct RunnerScript {
    const char* ResultType;
    const char* Declarations;
    const char* Body;
};

class ScriptRunner {
public:
    // Compiles and loads the script; failures are reported as test failures.
    bool Load(const RunnerScript& script) {
        TPSPascalCompiler compiler;
        const rtl::AnsiString resultType(script.ResultType);
        compiler.OnUses = [this, resultType](TPSPascalCompiler& self, const rtl::AnsiString& name) {
            if (name != "SYSTEM") return true;
            if (OnSystem) OnSystem(self);
            self.AddUsedVariableN("R", resultType);
            return true;
        };
        const std::string text = std::string(script.Declarations) + "\nbegin\n" + script.Body + "\nend.";
        if (!compiler.Compile(rtl::AnsiString(text))) {
            ADD_FAILURE() << text << "\n" << ::testing::PrintToString(MessageLines(compiler));
            return false;
        }
        rtl::AnsiString image;
        compiler.GetOutput(image);
        if (!exec.LoadData(image.view())) {
            ADD_FAILURE() << "load: " << Error();
            return false;
        }
        return true;
    }

    bool Run(const RunnerScript& script) { return Load(script) && exec.RunScript(); }

    // R as text (through its Variant form).
    std::string Result() const {
        TPSVariant* r = exec.GetVar2("R");
        if (!r) return "<no R>";
        rtl::Variant v;
        if (!ValueToVariant(r->Data(), r->FType, v)) return "<no Variant form>";
        return rtl::Utf16ToUtf8(rtl::VarToUnicodeStr(v).view());
    }

    std::string Error() const { return ErrorText(exec.ExceptionCode(), exec.ExceptionString().view()).str(); }

    // Further declarations of the SYSTEM unit, made before R.
    std::function<void(TPSPascalCompiler&)> OnSystem;
    TPSExec exec;
};

}  // namespace ps::testing_support
