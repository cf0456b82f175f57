// Calls and runs: script and host procedures with parameters and results, procedural values,
// RunProc and the typed calls through Variants, Pause and Stop, clean-up after runs, the
// per-instruction hook and the instruction budget, resources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/exec/exec.h"
#include "engine/runtime/values/values.h"
#include "platform/exceptions.h"
#include "runtime_test_support.h"

namespace ps {
namespace {

using test::CodeBuilder;
using test::ExecFixture;
using test::HostFunction;
using test::Local;
using test::Param;

// The fixture declares ADD (function of a by-value and a by-reference Integer: returns their
// sum and increments the second) and two globals, G0 and G1 (Integers).
class RuntimeCalls : public ExecFixture {
protected:
    // Registers G0, G1 and ADD in the image before each test adds its own code; the numbers the
    // image returns are what the test bytecode refers to.
    void SetUp() override {
        ExecFixture::SetUp();
        g0 = image.var(tS32, "G0");
        g1 = image.var(tS32, "G1");
        // The declaration string is the result type followed by the two parameter types. The first
        // parameter is marked @; the second, the one the body increments and the caller sees
        // change, is marked !.
        add = image.proc("ADD", std::to_string(tS32) + " @" + std::to_string(tS32) + " !" + std::to_string(tS32));
        CodeBuilder code;  // Param(1) is the result, Param(2) the first parameter, Param(3) the second
        // Result := first; Result := Result + second; then Inc(second). With first = 40 and second
        // = 2, the result is 42 and the caller's variable becomes 3.
        code.op(opAssign).var(Param(1)).var(Param(2));
        code.op(opCalculate).byte(coAdd).var(Param(1)).var(Param(3));
        code.op(opIncrement).var(Param(3));
        code.op(opReturn);
        image.code(add, code.finish());
    }

    // Calls ADD(a, G1) and stores the result into G0.
    void CallAdd(CodeBuilder& code, std::int32_t a) {
        // Pushes in reverse: a reference to G1 for the last parameter, then the value, then an
        // empty result cell. Inside ADD, Param(1) is therefore the result, while in the caller's
        // frame the same items are Local(1) to Local(3).
        code.op(opPushVar).var(g1);
        code.op(opPush).constant(tS32).writeI32(a);
        code.op(opPushType).u32(tS32);
        code.op(opCall).u32(add);
        // Local(3) is the result cell, the third item pushed. The three pops then remove result,
        // value and reference, leaving the stack as it was before the call.
        code.op(opAssign).var(g0).var(Local(3));
        code.op(opPop);
        code.op(opPop);
        code.op(opPop);
    }

    // Numbers handed out by the image in SetUp and written into the bytecode; they stay zero until
    // SetUp runs.
    std::uint32_t g0 = 0, g1 = 0, add = 0;
};

TEST_F(RuntimeCalls, ScriptFunctionsTakeValueAndReferenceParameters) {
    CodeBuilder code;
    // G1 starts at 2, so ADD(40, G1) puts 42 in G0 and leaves G1 at 3. The empty stack afterwards
    // shows that CallAdd's three pops balance its three pushes.
    code.op(opAssign).var(g1).constant(tS32).writeI32(2);
    CallAdd(code, 40);
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish())) << ErrorString();
    EXPECT_EQ(test::GlobalInt(exec, g0), 42);
    EXPECT_EQ(test::GlobalInt(exec, g1), 3) << "the by-reference parameter was changed";
    EXPECT_EQ(exec.Stack().Count(), 0u);
    EXPECT_EQ(exec.Status(), isLoaded);
}

TEST_F(RuntimeCalls, RecursionKeepsEachFrameApart) {
    const std::uint32_t factorial = image.proc("FACTORIAL");
    // A single global flag serves every level of the recursion. Sharing it works because each
    // level reads it at the very next instruction, before any deeper call overwrites it.
    const std::uint32_t more = image.var(tU8);
    CodeBuilder code;  // Param(1) result, Param(2) n
    // more := n <= 1. When that is false the code jumps to the recursive case; otherwise the
    // result is 1.
    code.op(opCompare).byte(cmpLessEqual).var(more).var(Param(2)).constant(tS32).writeI32(1);
    code.op(opJumpIfFalse).jump("recurse").var(more);
    code.op(opAssign).var(Param(1)).constant(tS32).writeI32(1);
    code.op(opReturn);
    code.label("recurse");
    // Pushes a copy of n and decrements that copy in place (Local(1) of this frame). The callee
    // gets n - 1, while Param(2) keeps n for the multiplication afterwards.
    code.op(opPush).var(Param(2));
    code.op(opDecrement).var(Local(1));
    code.op(opPushType).u32(tS32);
    code.op(opCall).u32(factorial);
    // Local(2) is the callee's result cell, pushed just above the copy of n.
    code.op(opAssign).var(Param(1)).var(Local(2));
    code.op(opCalculate).byte(coMultiply).var(Param(1)).var(Param(2));
    code.op(opReturn);  // pops the two items above the frame
    image.code(factorial, code.finish());
    CodeBuilder main;
    main.op(opPush).constant(tS32).writeI32(12);
    main.op(opPushType).u32(tS32);
    main.op(opCall).u32(factorial);
    main.op(opAssign).var(g0).var(Local(2));
    main.op(opReturn);
    ASSERT_TRUE(RunMain(main.finish())) << ErrorString();
    // 12! = 479001600 still fits in a signed 32-bit integer; 13! would not.
    EXPECT_EQ(test::GlobalInt(exec, g0), 479001600);
}

TEST_F(RuntimeCalls, HostProceduresFindParametersBelowTheResult) {
    HostFunction twice = [](TPSExec&, TPSExternalProcRec& p, TPSStack& stack) {
        // The record handed to the callback carries the same declaration bytes that are given to
        // image.import below.
        EXPECT_EQ(p.Decl(), rtl::AnsiString(std::string_view("\x01\x00", 2)));
        // A host procedure reaches its arguments from the top of the stack: -1 is the result cell
        // pushed last and -2 the parameter below it, so 21 becomes 42.
        stack.SetInt(-1, stack.GetInt(-2) * 2);
        return true;
    };
    test::RegisterHost(exec, "TWICE", twice);
    const std::uint32_t twiceProc = image.import("TWICE", std::string_view("\x01\x00", 2));
    CodeBuilder code;
    code.op(opPush).constant(tS32).writeI32(21);
    code.op(opPushType).u32(tS32);
    code.op(opCall).u32(twiceProc);
    code.op(opAssign).var(g0).var(Local(2));
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish())) << ErrorString();
    EXPECT_EQ(test::GlobalInt(exec, g0), 42);
}

// The code half of a method value. self is the data pointer stored with it, here an Int32 holding
// 100, and the stack is laid out as for a host procedure, so the result is the parameter plus 100.
bool MethodCode(TPSExec*, void* self, const TPSTypeRec_ProcPtr* shape, TPSStack* stack) {
    // shape is the procedural type the call went through; its parameter info has two entries for
    // this declaration.
    EXPECT_EQ(shape->FParamInfo.size(), 2u);
    stack->SetInt(-1, stack->GetInt(-2) + *static_cast<std::int32_t*>(self));
    return true;
}

TEST_F(RuntimeCalls, ProceduralValuesCallScriptProceduresAndHostMethods) {
    // Both variables share one procedural type, so the same call sequence works whether the value
    // names a script procedure or a host method.
    const std::uint32_t procType = image.procPtrType(std::string("\x01\x00", 2));
    const std::uint32_t p = image.var(procType);
    const std::uint32_t method = image.var(procType);
    CodeBuilder code;
    // A procedural value holding only ADD's number calls the script procedure. With G1 = 1 and 10,
    // it gives 11 and leaves G1 at 2.
    code.op(opAssign).var(p).constant(tU32).writeU32(add);  // only the procedure number
    code.op(opAssign).var(g1).constant(tS32).writeI32(1);
    code.op(opPushVar).var(g1);
    code.op(opPush).constant(tS32).writeI32(10);
    code.op(opPushType).u32(tS32);
    code.op(opCallVar).var(p);
    code.op(opAssign).var(g0).var(Local(3));
    code.op(opPop);
    code.op(opPop);
    code.op(opPop);
    // The second call has no by-reference parameter; its result, 5 + 100 = 105, overwrites G1.
    code.op(opPush).constant(tS32).writeI32(5);
    code.op(opPushType).u32(tS32);
    code.op(opCallVar).var(method);
    code.op(opAssign).var(g1).var(Local(2));
    code.op(opReturn);
    image.main(code.finish());
    ASSERT_TRUE(LoadImage());
    std::int32_t self = 100;
    // The method value is written into the loaded global before the run starts: a zero first
    // field, the code of MethodCode and the address of self, a test local that must stay alive
    // through RunScript.
    StoreProcPtr(test::Global(exec, method).Data(),
                 ProcPtrValue{0, reinterpret_cast<void*>(&MethodCode), &self});
    ASSERT_TRUE(exec.RunScript()) << ErrorString();
    EXPECT_EQ(test::GlobalInt(exec, g0), 11);
    EXPECT_EQ(test::GlobalInt(exec, g1), 105);
}

// ---------------------------------------------------------------------------------------------
// RunProc and the typed calls

TEST_F(RuntimeCalls, RunProcPassesCellsByReference) {
    // The main procedure is a lone return; the image only has to load so that procedures can be
    // run directly.
    image.main(std::string(1, static_cast<char>(opReturn)));
    ASSERT_TRUE(LoadImage());
    TPSTypeRec* integer = exec.GetTypeNo(tS32);
    // These cells are heap values owned by the test and released at its end with DestroyHeapCell.
    TPSVariant* second = CreateHeapCell(integer);
    TPSVariant* first = CreateHeapCell(integer);
    TPSVariant* result = CreateHeapCell(integer);
    Store<std::int32_t>(second->Data(), 5);
    Store<std::int32_t>(first->Data(), 37);
    // RunProc takes the cells in stack order, last parameter first and result last, as the
    // bytecode pushes them. ADD(37, second) with second = 5 gives 42 and leaves second at 6.
    TPSVariant* cells[] = {second, first, result};
    EXPECT_TRUE(exec.RunProc(cells, add)) << ErrorString();
    EXPECT_EQ(Load<std::int32_t>(result->Data()), 42);
    EXPECT_EQ(Load<std::int32_t>(second->Data()), 6);
    EXPECT_EQ(exec.Status(), isLoaded) << "the state before the call comes back";
    EXPECT_EQ(exec.Stack().Count(), 0u);
    // A cell list holding a null entry is refused.
    TPSVariant* withNull[] = {second, nullptr};
    EXPECT_FALSE(exec.RunProc(withNull, add));
    // Procedure 99 does not exist in this image, and that is reported as erOutOfProcRange.
    EXPECT_FALSE(exec.RunProc(cells, 99));
    EXPECT_EQ(exec.ExceptionCode(), erOutOfProcRange);
    for (TPSVariant* cell : cells) DestroyHeapCell(cell);
}

TEST_F(RuntimeCalls, RunProcCallsHostProceduresDirectly) {
    HostFunction twice = [](TPSExec&, TPSExternalProcRec&, TPSStack& stack) {
        // A negative argument makes the procedure fail by returning false, which RunProc turns
        // into erCouldNotCallProc with the stack left empty.
        if (stack.GetInt(-2) < 0) return false;
        stack.SetInt(-1, stack.GetInt(-2) * 2);
        return true;
    };
    test::RegisterHost(exec, "TWICE", twice);
    const std::uint32_t twiceProc = image.import("TWICE", std::string_view("\x01\x00", 2));
    image.main(std::string(1, static_cast<char>(opReturn)));
    ASSERT_TRUE(LoadImage());
    TPSTypeRec* integer = exec.GetTypeNo(tS32);
    TPSVariant* param = CreateHeapCell(integer);
    TPSVariant* result = CreateHeapCell(integer);
    TPSVariant* cells[] = {param, result};
    Store<std::int32_t>(param->Data(), 21);
    // No bytecode runs here: RunProc calls the imported procedure with the two cells, 21 in and 42
    // out.
    EXPECT_TRUE(exec.RunProc(cells, twiceProc));
    EXPECT_EQ(Load<std::int32_t>(result->Data()), 42);
    Store<std::int32_t>(param->Data(), -1);
    EXPECT_FALSE(exec.RunProc(cells, twiceProc));
    EXPECT_EQ(exec.ExceptionCode(), erCouldNotCallProc);
    EXPECT_EQ(exec.Stack().Count(), 0u);
    for (TPSVariant* cell : cells) DestroyHeapCell(cell);
}

TEST_F(RuntimeCalls, RunProcPConvertsVariants) {
    image.main(std::string(1, static_cast<char>(opReturn)));
    ASSERT_TRUE(LoadImage());
    // RunProcP takes its arguments in declaration order, unlike RunProc, and converts each Variant
    // to the parameter type. The string 2 becomes the Integer 2, so 40 + 2 = 42.
    const rtl::Variant args[] = {rtl::Variant(40), rtl::Variant("2")};
    EXPECT_EQ(exec.RunProcP(args, add).AsInteger(), 42);
    // The procedure is also found by name; the lower-case add still finds ADD.
    EXPECT_EQ(exec.RunProcPN(args, "add").AsInteger(), 42);

    // RunProcPVar writes by-reference parameters back. 1.0 is converted to 1, the result is 1 + 9
    // = 10, and the second Variant, incremented by ADD, becomes 10 and stays an Integer.
    rtl::Variant varArgs[] = {rtl::Variant(1.0), rtl::Variant(9)};
    EXPECT_EQ(exec.RunProcPVar(varArgs, add).AsInteger(), 10);
    EXPECT_EQ(varArgs[1].AsInteger(), 10) << "the by-reference parameter comes back";
    EXPECT_EQ(varArgs[1].VType, rtl::varInteger);
}

TEST_F(RuntimeCalls, RunProcPRefusesWhatDoesNotFit) {
    image.main(std::string(1, static_cast<char>(opReturn)));
    ASSERT_TRUE(LoadImage());
    // Runs the call and expects it to raise an rtl::Exception with exactly this message; a call
    // that returns normally is recorded as a failure.
    const auto expectRaise = [](const char* text, auto&& call) {
        try {
            call();
            ADD_FAILURE() << "expected: " << text;
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message().view(), text);
        }
    };
    // ADD takes exactly two parameters, so three arguments and one argument are refused by count.
    // abc cannot become an Integer, and neither 99 nor an unknown name matches a procedure.
    const rtl::Variant three[] = {rtl::Variant(1), rtl::Variant(2), rtl::Variant(3)};
    const rtl::Variant one[] = {rtl::Variant(1)};
    const rtl::Variant notANumber[] = {rtl::Variant(1), rtl::Variant("abc")};
    expectRaise("Too many parameters", [&] { exec.RunProcP(three, add); });
    expectRaise("Not enough parameters", [&] { exec.RunProcP(one, add); });
    expectRaise("Invalid parameter", [&] { exec.RunProcP(notANumber, add); });
    expectRaise("Unknown procedure", [&] { exec.RunProcP(one, 99); });
    expectRaise("Unknown procedure", [&] { exec.RunProcPN(one, "NOTHING"); });
}

TEST_F(RuntimeCalls, RunProcPRaisesAnErrorOfTheCall) {
    // FAILING has no parameters and divides G0 by zero, so RunProcP gets an empty argument list.
    const std::uint32_t failing = image.proc("FAILING");
    CodeBuilder code;
    code.op(opCalculate).byte(coDivide).var(g0).constant(tS32).writeI32(0);
    code.op(opReturn);
    image.code(failing, code.finish());
    image.main(std::string(1, static_cast<char>(opReturn)));
    ASSERT_TRUE(LoadImage());
    // The runtime error leaves RunProcP as the matching host exception class rather than as a
    // return value.
    EXPECT_THROW(exec.RunProcP({}, failing), rtl::EDivByZero);
    EXPECT_EQ(exec.Stack().Count(), 0u) << "the abandoned frame was removed";
}

TEST_F(RuntimeCalls, AHostProcedureMayRunAScriptProcedureDuringARun) {
    HostFunction callback = [this](TPSExec& e, TPSExternalProcRec&, TPSStack&) {
        const rtl::Variant args[] = {rtl::Variant(100), rtl::Variant(0)};
        // The nested RunProcP calls ADD(100, 0). The callback succeeds only if that returns 100,
        // so a wrong result would fail the outer run at this call.
        return e.RunProcP(args, add).AsInteger() == 100;
    };
    test::RegisterHost(exec, "CALLBACK", callback);
    const std::uint32_t callbackProc = image.import("CALLBACK");
    CodeBuilder code;
    code.op(opPushType).u32(tAnsi);
    code.op(opCall).u32(callbackProc);
    // Reached only if the outer run kept its position and state through the nested run.
    code.op(opAssign).var(g0).constant(tS32).writeI32(7);
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish())) << ErrorString();
    EXPECT_EQ(test::GlobalInt(exec, g0), 7) << "the outer run went on after the nested call";
    EXPECT_EQ(exec.Status(), isLoaded);
}

// ---------------------------------------------------------------------------------------------
// Pause, Stop, clean-up

TEST_F(RuntimeCalls, PauseEndsTheRunAndRunScriptResumesIt) {
    HostFunction pause = [](TPSExec& e, TPSExternalProcRec&, TPSStack&) {
        // Pause, called from inside the run, lets the current instruction finish and then ends
        // RunScript with true.
        e.Pause();
        return true;
    };
    test::RegisterHost(exec, "PAUSE", pause);
    const std::uint32_t pauseProc = image.import("PAUSE");
    CodeBuilder code;
    code.op(opAssign).var(g0).constant(tS32).writeI32(1);
    code.op(opCall).u32(pauseProc);
    code.op(opAssign).var(g0).constant(tS32).writeI32(2);
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish())) << ErrorString();
    EXPECT_EQ(exec.Status(), isPaused);
    // Only the assignment before the pause has run.
    EXPECT_EQ(test::GlobalInt(exec, g0), 1);
    // Resuming continues at the instruction after the call and sets G0 to 2.
    ASSERT_TRUE(exec.RunScript());
    EXPECT_EQ(test::GlobalInt(exec, g0), 2);
    EXPECT_EQ(exec.Status(), isPaused) << "a resumed run ends in the state it resumed from";
    exec.Stop();
    EXPECT_EQ(exec.Status(), isLoaded);
}

TEST_F(RuntimeCalls, StopWhilePausedEmptiesTheStacks) {
    HostFunction pause = [](TPSExec& e, TPSExternalProcRec&, TPSStack&) {
        e.Pause();
        return true;
    };
    test::RegisterHost(exec, "PAUSE", pause);
    const std::uint32_t pauseProc = image.import("PAUSE");
    CodeBuilder code;
    code.op(opAssign).var(g1).constant(tS32).writeI32(1);
    // Sets up ADD's three stack items and then pauses before ADD is called, so the paused run
    // still holds them.
    code.op(opPushVar).var(g1);
    code.op(opPush).constant(tS32).writeI32(1);
    code.op(opPushType).u32(tS32);
    code.op(opCall).u32(pauseProc);
    code.op(opCall).u32(add);
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish()));
    ASSERT_EQ(exec.Status(), isPaused);
    EXPECT_EQ(exec.Stack().Count(), 3u);
    // Stopping a paused run drops the pushed reference, the value and the result cell without
    // running the rest of the code.
    exec.Stop();
    EXPECT_EQ(exec.Status(), isLoaded);
    EXPECT_EQ(exec.Stack().Count(), 0u);
    EXPECT_EQ(test::GlobalInt(exec, g1), 1) << "ADD never ran";
    // A stopped image runs again from its start.
    EXPECT_TRUE(exec.RunScript());
    // Running again repeats the same path and pauses at the same point with the same three items.
    EXPECT_EQ(exec.Status(), isPaused);
    EXPECT_EQ(exec.Stack().Count(), 3u);
}

TEST_F(RuntimeCalls, StopDuringARunEndsItAfterTheCurrentInstruction) {
    HostFunction stop = [](TPSExec& e, TPSExternalProcRec&, TPSStack&) {
        // Stop, called within the run, ends it once the host call returns. RunScript still reports
        // success because no error was raised.
        e.Stop();
        return true;
    };
    test::RegisterHost(exec, "STOP", stop);
    const std::uint32_t stopProc = image.import("STOP");
    CodeBuilder code;
    code.op(opPushType).u32(tAnsi);
    code.op(opCall).u32(stopProc);
    code.op(opAssign).var(g0).constant(tS32).writeI32(1);
    code.op(opReturn);
    EXPECT_TRUE(RunMain(code.finish())) << ErrorString();
    EXPECT_EQ(exec.Status(), isLoaded);
    // The assignment after the call never ran, and the result cell pushed for STOP is gone.
    EXPECT_EQ(test::GlobalInt(exec, g0), 0);
    EXPECT_EQ(exec.Stack().Count(), 0u);
}

TEST_F(RuntimeCalls, CleanupAfterARunResetsTheGlobals) {
    CodeBuilder code;
    code.op(opAssign).var(g0).constant(tS32).writeI32(5);
    code.op(opReturn);
    image.main(code.finish());
    ASSERT_TRUE(LoadImage());
    ASSERT_TRUE(exec.RunScript());
    EXPECT_EQ(test::GlobalInt(exec, g0), 5) << "no clean-up unless asked for";
    // With clean-up on, the globals are reset after the run ends, so the 5 written by the script
    // reads back as 0.
    exec.SetCallCleanup(true);
    ASSERT_TRUE(exec.RunScript());
    EXPECT_EQ(test::GlobalInt(exec, g0), 0);
}

TEST_F(RuntimeCalls, AHostMainProcedureCannotRun) {
    HostFunction nothing = [](TPSExec&, TPSExternalProcRec&, TPSStack&) { return true; };
    test::RegisterHost(exec, "NOTHING", nothing);
    // The main procedure is an imported host procedure rather than script code. RunScript refuses
    // it with erNoMainProc, and the image stays loaded.
    image.setMain(image.import("NOTHING"));
    ASSERT_TRUE(LoadImage());
    EXPECT_FALSE(exec.RunScript());
    EXPECT_EQ(exec.ExceptionCode(), erNoMainProc);
    EXPECT_EQ(exec.Status(), isLoaded);
}

// ---------------------------------------------------------------------------------------------
// Observing a run

TEST_F(RuntimeCalls, TheLineHookSeesEveryInstruction) {
    std::vector<std::uint32_t> positions;
    // The hook is called before each instruction, with CurrentPosition at that instruction's first
    // byte.
    exec.SetOnRunLine([&](TPSExec* e) { positions.push_back(e->CurrentPosition()); });
    CodeBuilder code;
    code.op(opNop);
    code.op(opIncrement).var(g0);
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish()));
    // opNop is one byte at 0, and opIncrement with its variable operand takes six bytes from 1, so
    // opReturn starts at 7.
    EXPECT_EQ(positions, (std::vector<std::uint32_t>{0, 1, 7}));
}

TEST_F(RuntimeCalls, AnInstructionBudgetStopsEndlessCode) {
    CodeBuilder code;
    code.label("loop");
    code.op(opIncrement).var(g0);
    code.op(opJump).jump("loop");
    image.main(code.finish());
    ASSERT_TRUE(LoadImage());
    // Each loop pass is two instructions, so 1001 instructions are 501 increments and 500 jumps.
    // After that the run ends without an error and the image is loaded again.
    exec.SetInstructionBudget(1001);
    EXPECT_TRUE(exec.RunScript());
    EXPECT_EQ(exec.Status(), isLoaded);
    EXPECT_EQ(test::GlobalInt(exec, g0), 501);
}

// ---------------------------------------------------------------------------------------------
// Resources

std::vector<std::pair<void*, void*>> released;
// Each release procedure records itself and the pointer it was given, so the test can see which
// resources were released and by which procedure.
void ReleaseA(TPSExec* e, void* p) { released.push_back({reinterpret_cast<void*>(&ReleaseA), p}); (void)e; }
void ReleaseB(TPSExec* e, void* p) { released.push_back({reinterpret_cast<void*>(&ReleaseB), p}); (void)e; }

TEST(RuntimeResources, AreFoundByProcedureAndReleasedByClear) {
    released.clear();
    int a1 = 0, a2 = 0, b1 = 0;
    TPSExec exec;
    exec.AddResource(ReleaseA, &a1);
    exec.AddResource(ReleaseB, &b1);
    exec.AddResource(ReleaseA, &a2);
    // With two entries for ReleaseA, the most recently added one, a2, is found.
    EXPECT_EQ(exec.FindProcResource(ReleaseA), &a2);
    std::int32_t at = 99;
    // Starting from 99, past the three entries, the search finds a2 at index 2 and leaves at one
    // below it. From 1 it finds a1 at index 0 and leaves -1, and from -1 nothing is found.
    EXPECT_EQ(exec.FindProcResource2(ReleaseA, at), &a2);
    EXPECT_EQ(at, 1);
    EXPECT_EQ(exec.FindProcResource2(ReleaseA, at), &a1);
    EXPECT_EQ(at, -1);
    EXPECT_EQ(exec.FindProcResource2(ReleaseA, at), nullptr);
    EXPECT_TRUE(exec.IsValidResource(ReleaseB, &b1));
    // A resource counts as valid only together with the release procedure it was added with.
    EXPECT_FALSE(exec.IsValidResource(ReleaseA, &b1));
    exec.DeleteResource(&b1);
    EXPECT_FALSE(exec.IsValidResource(ReleaseB, &b1));
    exec.Clear();
    // There are two release calls in all, one for each ReleaseA entry still held when Clear ran;
    // deleting b1 added none.
    EXPECT_EQ(released.size(), 2u);
    EXPECT_EQ(exec.FindProcResource(ReleaseA), nullptr);
}

}  // namespace
}  // namespace ps
