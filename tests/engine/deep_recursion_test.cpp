// Deep recursion in scripts: the call stack grows by doubling and gives memory back (down to
// the room it always keeps) as it unwinds, by-reference parameters that point into it stay valid however often it moves, and a
// recursion without end stops at the call-stack limit with erOutOfMemory at the recursive call,
// which a script can catch like any other runtime error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/compiler/compiler.h"
#include "engine/runtime/debug/debug_exec.h"
#include "engine/runtime/exec/errors.h"
#include "engine/runtime/values/value_layout.h"
#include "tests/engine/compiler_test_support.h"
#include "tests/engine/runtime_test_support.h"
#include "tests/engine/script_runner.h"

namespace ps {
namespace {

using testing_support::MessageLines;
using testing_support::RunnerScript;
using testing_support::ScriptRunner;

// Each case recurses 100,000 calls deep: the stack doubles a dozen times on the way down and
// halves again on the way back. ProbeStack, called at the deepest level and by the main block
// afterwards, records the call stack's capacity.
struct DeepCase {
    const char* Label;
    RunnerScript Script;
    const char* Expected;
};

std::ostream& operator<<(std::ostream& out, const DeepCase& c) { return out << c.Label; }

const DeepCase kDeepCases[] = {
    {"a function result built on the way back",
     {"Int64", "function Down(n: Integer): Int64; begin if n = 0 then begin ProbeStack; Result := 0; end "
      "else Result := Down(n - 1) + n; end;",
      "R := Down(100000); ProbeStack;"},
     "5000050000"},
    // Every level passes on its var parameter, which points at a local of the first call: an
    // item of the stack that moves each time the stack grows or shrinks.
    {"a var parameter into the stack passed down every level",
     {"Int64",
      "procedure Add(var total: Int64; n: Integer); begin if n > 0 then begin total := total + n; Add(total, n - 1); end "
      "else ProbeStack; end;\n"
      "function Sum(n: Integer): Int64; var local: Int64; begin local := 0; Add(local, n); Result := local; end;",
      "R := Sum(100000); ProbeStack;"},
     "5000050000"},
    // Each level holds its own string; the last three levels leave their digits.
    {"strings on every level are released on the way back",
     {"String",
      "function Tail(n: Integer; s: String): String; begin if n = 0 then begin ProbeStack; Result := s; end "
      "else Result := Tail(n - 1, Copy(s + IntToStr(n mod 10), 2, 3)); end;",
      "R := Tail(100000, 'xyz'); ProbeStack;"},
     "321"},
};

// A runner whose scripts can call ProbeStack, which records the call stack's capacity.
class ProbingRunner : public ScriptRunner {
public:
    ProbingRunner() {
        OnSystem = [](TPSPascalCompiler& compiler) { compiler.AddFunction("procedure ProbeStack;"); };
        probe_ = [this](TPSExec& e, TPSExternalProcRec&, TPSStack&) {
            Capacities.push_back(e.Stack().FCapacity);
            return true;
        };
        test::RegisterHost(exec, "PROBESTACK", probe_);
    }
    std::vector<std::uint32_t> Capacities;

private:
    test::HostFunction probe_;
};

class DeepRecursion : public ::testing::TestWithParam<DeepCase> {};

TEST_P(DeepRecursion, ComputesAndGivesTheStackBack) {
    const DeepCase& c = GetParam();
    ProbingRunner runner;
    ASSERT_TRUE(runner.Load(c.Script));
    ASSERT_TRUE(runner.exec.RunScript()) << runner.Error();
    EXPECT_EQ(runner.Result(), c.Expected);
    // Megabytes at the deepest level; afterwards given back down to the room every stack keeps.
    ASSERT_EQ(runner.Capacities.size(), 2u);
    EXPECT_GE(runner.Capacities[0], 4 * TPSStack::KeptCapacity);
    EXPECT_EQ(runner.Capacities[1], TPSStack::KeptCapacity);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeepRecursion, ::testing::ValuesIn(kDeepCases),
                         [](const ::testing::TestParamInfo<DeepCase>& param) {
                             return testing_support::TestNameOf(param.param.Label);
                         });

constexpr const char* kEndless =
    "var depth: Integer;\n"
    "procedure Forever(n: Integer);\n"
    "begin\n"
    "  depth := n;\n"
    "  Forever(n + 1);\n"
    "end;\n"
    "begin\n"
    "  Forever(1);\n"
    "end.";

class EndlessRecursion : public ::testing::Test {
protected:
    void Compile(const char* script) {
        TPSPascalCompiler compiler;
        ASSERT_TRUE(compiler.Compile(AnsiString(script))) << ::testing::PrintToString(MessageLines(compiler));
        AnsiString image, debugData;
        ASSERT_TRUE(compiler.GetOutput(image));
        ASSERT_TRUE(compiler.GetDebugOutput(debugData));
        ASSERT_TRUE(exec.LoadData(image.view()));
        exec.LoadDebugData(debugData.view());
    }
    // The global depth, which the endless procedure sets on every level.
    std::int32_t Depth() {
        const TPSVariant* depth = exec.FindVisibleVar("depth");
        return depth ? ps::Load<std::int32_t>(depth->Data()) : -1;
    }

    TPSDebugExec exec;
};

// The error names the recursive call: procedure 1 (Forever), line 5, column 3.
TEST_F(EndlessRecursion, StopsAtTheStackLimitWithItsPosition) {
    Compile(kEndless);
    exec.SetStackLimit(8u << 20);
    EXPECT_FALSE(exec.RunScript());
    EXPECT_EQ(exec.ExceptionCode(), erOutOfMemory);
    EXPECT_EQ(ErrorText(exec.ExceptionCode(), exec.ExceptionString().view()).str(), "Out Of Memory");
    EXPECT_EQ(exec.ExceptionProcNo(), 1u);
    std::uint32_t pos = 0, row = 0, col = 0;
    AnsiString file;
    ASSERT_TRUE(exec.TranslatePositionEx(exec.ExceptionProcNo(), exec.ExceptionPos(), pos, row, col, file));
    EXPECT_EQ(row, 5u);
    EXPECT_EQ(col, 3u);
    // Eight megabytes hold tens of thousands of frames; the limit, not something else, ended it.
    EXPECT_GT(Depth(), 50000);
    EXPECT_LE(exec.Stack().FCapacity, 8u << 20);
}

// Without SetStackLimit the call stack stops at DefaultCallStackLimit: frames of a little over
// 4 KiB (a local static array) fill it after about 64,000 calls. A million frames of up to
// 256 bytes fit under it.
TEST_F(EndlessRecursion, StopsAtTheDefaultLimit) {
    Compile(
        "var depth: Integer;\n"
        "procedure Forever(n: Integer);\n"
        "var pad: array[0..1023] of Integer;\n"
        "begin\n"
        "  depth := n;\n"
        "  Forever(n + 1);\n"
        "end;\n"
        "begin\n"
        "  Forever(1);\n"
        "end.");
    EXPECT_FALSE(exec.RunScript());
    EXPECT_EQ(exec.ExceptionCode(), erOutOfMemory);
    const std::uint64_t frameAtMost = 4096 + 256;
    EXPECT_GT(static_cast<std::uint64_t>(Depth()), TPSExec::DefaultCallStackLimit / frameAtMost);
    EXPECT_LT(static_cast<std::uint64_t>(Depth()), TPSExec::DefaultCallStackLimit / 4096);
    EXPECT_GE(TPSExec::DefaultCallStackLimit, 1000000u * 256);
    EXPECT_LE(exec.Stack().FCapacity, TPSExec::DefaultCallStackLimit);
}

// Caught in the script, the error unwinds every frame; the script goes on with the stack small
// again.
TEST(EndlessRecursionCaught, UnwindsAndContinues) {
    ProbingRunner runner;
    ASSERT_TRUE(runner.Load(RunnerScript{
        "String", "procedure Forever(n: Integer); begin Forever(n + 1); end;",
        "try Forever(1); except R := ExceptionToString(ExceptionType, ExceptionParam); end; ProbeStack; "
        "R := R + ' then on';"}));
    runner.exec.SetStackLimit(8u << 20);
    ASSERT_TRUE(runner.exec.RunScript()) << runner.Error();
    EXPECT_EQ(runner.Result(), "Out Of Memory then on");
    EXPECT_EQ(runner.Capacities, std::vector<std::uint32_t>{TPSStack::KeptCapacity});
}

}  // namespace
}  // namespace ps
