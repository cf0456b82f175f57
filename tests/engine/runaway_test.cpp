// Runaway scripts end as runtime errors. A script whose strings or arrays grow without end is
// refused by the memory ceiling: "Out Of Memory" at the growing instruction, which a script
// can catch like any other error, and the refused value keeps what it held. A stop request
// (what tavrin-run's signal handler makes) ends a run before its next instruction with
// "Script stopped", which no protected block takes.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "engine/runtime/exec/errors.h"
#include "engine/runtime/exec/exec.h"
#include "platform/memory_budget.h"
#include "tests/engine/script_runner.h"

namespace ps {
namespace {

using testing_support::RunnerScript;
using testing_support::ScriptRunner;

constexpr std::size_t kMiB = std::size_t(1) << 20;

// Sets a ceiling 32 MiB above what is held now, and puts the previous one back.
class CeilingAboveNow {
public:
    CeilingAboveNow() : saved_(rtl::MemoryCeiling()) { rtl::SetMemoryCeiling(rtl::MemoryInUse() + 32 * kMiB); }
    ~CeilingAboveNow() { rtl::SetMemoryCeiling(saved_); }
    CeilingAboveNow(const CeilingAboveNow&) = delete;
    CeilingAboveNow& operator=(const CeilingAboveNow&) = delete;

private:
    std::size_t saved_;
};

struct RunawayCase {
    const char* Label;
    RunnerScript Script;
    const char* Error;   // the recorded error's text, empty when the run succeeds
    const char* Result;  // R afterwards
};

std::ostream& operator<<(std::ostream& out, const RunawayCase& c) { return out << c.Label; }

const RunawayCase kMemoryCases[] = {
    {"an 8-bit string doubled",
     {"Integer", "var s: AnsiString; i: Integer;", "R := 1; s := 'x'; for i := 1 to 64 do s := s + s; R := 2;"},
     "Out Of Memory",
     "1"},
    {"a UnicodeString doubled",
     {"Integer", "var s: UnicodeString; i: Integer;", "R := 1; s := 'x'; for i := 1 to 64 do s := s + s; R := 2;"},
     "Out Of Memory",
     "1"},
    {"a WideString doubled",
     {"Integer", "var s: WideString; i: Integer;", "R := 1; s := 'x'; for i := 1 to 64 do s := s + s; R := 2;"},
     "Out Of Memory",
     "1"},
    {"a string grown piece by piece",
     {"Integer", "var s: string; piece: string;",
      "R := 1; piece := StringOfChar('p', 100000); while True do s := s + piece; R := 2;"},
     "Out Of Memory",
     "1"},
    {"an array grown without end",
     {"Integer", "var a: array of Integer;", "R := 1; while True do SetLength(a, Length(a) + 100000); R := 2;"},
     "Out Of Memory",
     "1"},
    {"an array of strings, each one new",
     {"Integer", "var a: array of string; i: Integer;",
      "R := 1; i := 0; while True do begin SetLength(a, i + 1); a[i] := StringOfChar('q', 50000); i := i + 1; end;"},
     "Out Of Memory",
     "1"},
    {"an array copied before it grows (shared block)",
     {"Integer", "var a, b: array of Int64;",
      "R := 1; while True do begin b := a; SetLength(a, Length(a) * 2 + 1000); end;"},
     "Out Of Memory",
     "1"},
    // The refused append leaves the string as it was: the handler sees the last length.
    {"a refused string caught by the script keeps its text",
     {"Integer", "var s: string;",
      "s := 'x'; try while True do s := s + s; except R := Ord(ExceptionType = erOutOfMemory); end; "
      "if Length(s) >= 1048576 then R := R + 10;"},
     "",
     "11"},
    {"a refused array caught by the script keeps its elements",
     {"Integer", "var a: array of Integer;",
      "try while True do begin SetLength(a, Length(a) + 100000); a[Length(a) - 1] := Length(a); end; "
      "except R := 1; end; if a[High(a)] = Length(a) then R := R + 10;"},
     "",
     "11"},
};

class MemoryCeilingTest : public ::testing::TestWithParam<RunawayCase> {};

TEST_P(MemoryCeilingTest, GrowthPastTheCeilingIsOutOfMemory) {
    const RunawayCase& c = GetParam();
    CeilingAboveNow ceiling;
    ScriptRunner runner;
    ASSERT_TRUE(runner.Load(c.Script));
    const bool ran = runner.exec.RunScript();
    EXPECT_EQ(ran, c.Error[0] == '\0');
    EXPECT_EQ(runner.Error(), c.Error[0] ? c.Error : "No Error");
    EXPECT_EQ(runner.Result(), c.Result);
    // Everything the script held goes back when the executor lets it go.
    runner.exec.Stop();
    runner.exec.Cleanup();
    EXPECT_LT(rtl::MemoryInUse(), rtl::MemoryCeiling() - 16 * kMiB);
}

INSTANTIATE_TEST_SUITE_P(Runaway, MemoryCeilingTest, ::testing::ValuesIn(kMemoryCases),
                         [](const ::testing::TestParamInfo<RunawayCase>& param) {
                             return testing_support::TestNameOf(param.param.Label);
                         });

// ---- Stop requests ----

// Clears any stop request before and after a test.
class StopRequestTest : public ::testing::Test {
protected:
    void SetUp() override { TPSExec::ClearStopRequest(); }
    void TearDown() override { TPSExec::ClearStopRequest(); }

    // A runner whose scripts can call RequestStop: the request arrives while the script runs,
    // as a signal's would.
    static void AddRequestStop(ScriptRunner& runner) {
        runner.OnSystem = [](TPSPascalCompiler& c) { c.AddFunction("procedure RequestStop;"); };
        runner.exec.RegisterFunctionName("REQUESTSTOP", RequestStopFromScript, nullptr, nullptr);
    }
    static bool RequestStopFromScript(TPSExec*, TPSExternalProcRec*, TPSStack*, TPSStack*) {
        TPSExec::RequestStop();
        return true;
    }
};

TEST_F(StopRequestTest, ARunStopsBeforeItsNextInstructionAndNoProtectedBlockTakesIt) {
    const RunnerScript scripts[] = {
        {"Integer", "", "R := 1; RequestStop; R := 2; R := 3;"},
        {"Integer", "", "R := 1; try RequestStop; R := 2; except R := 4; end; R := 3;"},
        {"Integer", "", "R := 1; try try RequestStop; R := 2; finally R := 5; end; except R := 4; end;"},
        {"Integer", "procedure Deep(n: Integer); begin if n = 0 then RequestStop else Deep(n - 1); R := 2; end;",
         "R := 1; Deep(50);"},
    };
    for (const RunnerScript& script : scripts) {
        SCOPED_TRACE(script.Body);
        TPSExec::ClearStopRequest();
        ScriptRunner runner;
        AddRequestStop(runner);
        ASSERT_TRUE(runner.Load(script));
        EXPECT_FALSE(runner.exec.RunScript());
        EXPECT_EQ(runner.exec.ExceptionCode(), erCustomError);
        EXPECT_EQ(runner.Error(), "Script stopped");
        EXPECT_EQ(runner.Result(), "1");
        EXPECT_EQ(runner.exec.Status(), isPaused);
        // The host ends the run as after any error.
        runner.exec.Stop();
        EXPECT_EQ(runner.exec.Status(), isLoaded);
    }
}

TEST_F(StopRequestTest, ARequestMadeBeforeTheRunStopsItAtItsFirstInstructionUntilCleared) {
    const RunnerScript script{"Integer", "", "R := 7;"};
    ScriptRunner runner;
    ASSERT_TRUE(runner.Load(script));
    TPSExec::RequestStop();
    EXPECT_TRUE(TPSExec::StopRequested());
    EXPECT_FALSE(runner.exec.RunScript());
    EXPECT_EQ(runner.Error(), "Script stopped");
    EXPECT_EQ(runner.exec.ExceptionPos(), 0u);
    EXPECT_EQ(runner.Result(), "0");
    runner.exec.Stop();

    TPSExec::ClearStopRequest();
    EXPECT_TRUE(runner.exec.RunScript());
    EXPECT_EQ(runner.Result(), "7");
}

}  // namespace
}  // namespace ps
