// Whole scripts compiled with the compiler and run by the executor, where the test looks at the
// executor itself (error position, status) or at the benchmark workloads. Scripts that only
// show how the language behaves are in the corpus under tests/lang. The host supplies Print and
// the few built-in procedures the scripts use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/compiler/compiler.h"
#include "engine/runtime/exec/exec.h"
#include "engine/runtime/values/values.h"
#include "platform/codepage.h"
#include "runtime_test_support.h"
#include "tests/engine/compiler_test_support.h"

namespace ps {
namespace {

using test::HostFunction;

// Compiles whole scripts with the Pascal compiler, loads the resulting image into the executor and
// runs it, with host procedures registered in SetUp before any load. Each host lambda works on
// stack items: a procedure reads its last parameter at -1, while a function writes its result at
// -1 and reads its first parameter at -2. Printed lines collect in output in call order. Tests
// compare that output and, after a failed run, the executor's exception code, status and procedure
// number.
class RuntimeScripts : public ::testing::Test {
protected:
    void SetUp() override {
        // Print and OutputDebugString share this lambda, so both append to output; the UTF-16
        // script string is converted to UTF-8 so it can be compared with the expected lines.
        print = [this](TPSExec&, TPSExternalProcRec&, TPSStack& stack) {
            output.push_back(rtl::Utf16ToUtf8(stack.GetString(-1).view()));
            return true;
        };
        intToStr = [](TPSExec&, TPSExternalProcRec&, TPSStack& stack) {
            // The result item is on top (-1) and the integer argument sits just below it (-2).
            stack.SetString(-1, rtl::Utf8ToUtf16(std::to_string(stack.GetInt64(-2))));
            return true;
        };
        trunc = [](TPSExec&, TPSExternalProcRec&, TPSStack& stack) {
            // The cast truncates toward zero: 2.7 gives 2 and -2.7 gives -2.
            stack.SetInt(-1, static_cast<std::int32_t>(stack.GetReal(-2)));
            return true;
        };
        exceptionType = [](TPSExec& e, TPSExternalProcRec&, TPSStack& stack) {
            // Hands the script the code of the executor's last exception, which the first script
            // compares with ErDivideByZero inside its except block.
            stack.SetUInt(-1, e.LastEx());
            return true;
        };
        // Sizes the temporary array of an array constructor (parameters: var arr, count).
        setArrayLength = [](TPSExec&, TPSExternalProcRec&, TPSStack& stack) {
            // The var parameter arrives as a pointer item whose target and target type name the
            // dynamic array to resize.
            const PointerValue arr = LoadPointer(stack.Item(-1)->Data());
            DynArraySetLength(arr.Target, arr.TargetType, stack.GetInt(-2));
            return true;
        };
        // Registration keeps the address of each HostFunction member as Ext1, so these members
        // must stay alive as long as exec does.
        test::RegisterHost(exec, "PRINT", print);
        test::RegisterHost(exec, "SETARRAYLENGTH", setArrayLength);
        test::RegisterHost(exec, "INTTOSTR", intToStr);
        test::RegisterHost(exec, "EXCEPTIONTYPE", exceptionType);
        test::RegisterHost(exec, "TRUNC", trunc);
        test::RegisterHost(exec, "OUTPUTDEBUGSTRING", print);
    }

    // Compiles and loads the script; false (with the messages reported) when either fails.
    bool Load(const std::string& script) {
        TPSPascalCompiler compiler;
        // Print and OutputDebugString are declared only when the unit name is SYSTEM; any other
        // unit name is accepted without adding anything.
        compiler.OnUses = [](TPSPascalCompiler& self, const AnsiString& name) {
            if (name == "SYSTEM") {
                self.AddFunction("procedure Print(s: String);");
                self.AddFunction("procedure OutputDebugString(s: String);");
            }
            return true;
        };
        if (!compiler.Compile(AnsiString(script))) {
            // All compiler messages are reported as one failure, so a broken script shows every
            // error at once.
            ADD_FAILURE() << ::testing::PrintToString(testing_support::MessageLines(compiler));
            return false;
        }
        AnsiString image;
        compiler.GetOutput(image);
        if (!exec.LoadData(image.view())) {
            ADD_FAILURE() << "load: " << ErrorText(exec.ExceptionCode(), exec.ExceptionString().view());
            return false;
        }
        return true;
    }
    // The && short-circuit means a script that failed to compile or load is never run; true only
    // when all three steps succeed.
    bool Run(const std::string& script) { return Load(script) && exec.RunScript(); }
    std::string Error() const { return ErrorText(exec.ExceptionCode(), exec.ExceptionString().view()).str(); }

    TPSExec exec;
    HostFunction print, intToStr, exceptionType, setArrayLength, trunc;
    std::vector<std::string> output;
};

using Lines = std::vector<std::string>;

TEST_F(RuntimeScripts, AnUnhandledErrorEndsTheRunWithItsPosition) {
    // Trace: Fail's divide by zero is caught and printed. In Guarded, exit runs both finally
    // blocks, and Result stays 1 because Result := 2 is skipped. Then 5 mod zero has only a
    // finally, which prints before the error leaves the run unhandled, so RunScript returns false.
    EXPECT_FALSE(Run("var zero, x: Integer;\n"
                     "function Guarded: Integer;\n"
                     "begin\n"
                     "  Result := 1;\n"
                     "  try\n"
                     "    try\n"
                     "      exit;\n"
                     "    finally\n"
                     "      Print('inner finally');\n"
                     "    end;\n"
                     "  finally\n"
                     "    Print('outer finally');\n"
                     "  end;\n"
                     "  Result := 2;\n"
                     "end;\n"
                     "procedure Fail;\n"
                     "begin x := 1 div zero; Print('not reached'); end;\n"
                     "begin\n"
                     "  try\n"
                     "    Fail;\n"
                     "  except\n"
                     "    if ExceptionType = ErDivideByZero then Print('divide by zero caught');\n"
                     "  end;\n"
                     "  Print(IntToStr(Guarded));\n"
                     "  try\n"
                     "    x := 5 mod zero;\n"
                     "  finally\n"
                     "    Print('finally runs before the error ends the run');\n"
                     "  end;\n"
                     "  Print('not reached');\n"
                     "end."));
    EXPECT_EQ(output, (Lines{"divide by zero caught", "inner finally", "outer finally", "1",
                             "finally runs before the error ends the run"}));
    EXPECT_EQ(exec.ExceptionCode(), ErDivideByZero);
    // After an unhandled error the executor is left paused, and its exception fields point at the
    // main procedure, where the mod ran.
    EXPECT_EQ(exec.Status(), isPaused);
    EXPECT_EQ(exec.ExceptionProcNo(), static_cast<std::uint32_t>(exec.GetProc("!MAIN")));
}

// ---------------------------------------------------------------------------------------------
// The benchmark workloads, made small: each prints the checksum that its Python version prints
// for the same size (computed with bench/<name>/<name>.py after the same edit of its constant).

struct Workload {
    const char* name;
    const char* constant;  // the size constant made small
    int size;
    const char* checksum;
};

// Lets gtest name a failing workload by its name instead of dumping the struct's bytes.
void PrintTo(const Workload& w, std::ostream* os) { *os << w.name; }

class RuntimeBenchWorkloads : public RuntimeScripts, public ::testing::WithParamInterface<Workload> {};

TEST_P(RuntimeBenchWorkloads, PrintTheChecksumOfThePythonVersion) {
    const Workload& w = GetParam();
    // The project root is two levels above the test data folder.
    const std::filesystem::path root = std::filesystem::path(TAVRIN_TEST_DATA).parent_path().parent_path();
    const std::filesystem::path path = root / "bench" / w.name / (std::string(w.name) + ".kvps");
    std::ifstream file(path);
    ASSERT_TRUE(file) << path;
    std::stringstream text;
    text << file.rdbuf();
    // With constant N and size 300, a line such as "N = 1000000;" becomes "N = 300;". The \b stops
    // a longer name like MAXN from matching. "$01" is the two-digit form of group 1, so the digits
    // that follow are not read as part of a group number such as $1300.
    const std::regex constant(std::string("(\\b") + w.constant + " = )[0-9]+;");
    const std::string script = std::regex_replace(text.str(), constant, "$01" + std::to_string(w.size) + ";");
    // An unchanged text means no constant matched, and the script would otherwise run at full
    // size.
    ASSERT_NE(script, text.str()) << "the size constant was not found";
    ASSERT_TRUE(Run(script)) << Error();
    EXPECT_EQ(output, (Lines{w.checksum}));
}

INSTANTIATE_TEST_SUITE_P(
    Small, RuntimeBenchWorkloads,
    ::testing::Values(Workload{"calls", "N", 300, "795 1 406 96956"}, Workload{"fib", "N", 15, "610"},
                      Workload{"loops", "N", 300, "167155 228729"}, Workload{"mandelbrot", "N", 20, "109 6944"},
                      Workload{"quicksort", "N", 300, "0 351229076"}, Workload{"records", "Steps", 100, "477411"},
                      Workload{"sieve", "N", 300, "62 8275"}, Workload{"variants", "N", 300, "56475 1350"}),
    [](const ::testing::TestParamInfo<Workload>& w) { return std::string(w.param.name); });

}  // namespace
}  // namespace ps
