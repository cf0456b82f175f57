// Script exceptions: the four forms of protected blocks with and without errors, nesting,
// exits through finally blocks, errors crossing procedure calls, re-raising, and the
// conversion of host exceptions into script errors.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "engine/runtime/exec/exec.h"
#include "runtime_test_support.h"

namespace ps {
namespace {

using test::CodeBuilder;
using test::ExecFixture;
using test::HostFunction;

// The fixture adds a trace string (G0) that marks append letters to, and an integer (G1) to
// divide by zero.
class RuntimeExceptions : public ExecFixture {
protected:
    // Adds the trace and number globals to the image and imports CHECK before any test builds its
    // main code.
    void SetUp() override {
        ExecFixture::SetUp();
        trace = image.var(tAnsi);
        number = image.var(tS32);
        // A host procedure that records the error being handled and the executor's own.
        check = [this](TPSExec& e, TPSExternalProcRec&, TPSStack& stack) {
            // LastEx is the error the running except part handles, ExceptionCode the one still
            // pending, and the stack count shows how much the run holds at that moment. Each CHECK
            // call adds one entry to each list.
            handled.push_back(e.LastEx());
            pending.push_back(e.ExceptionCode());
            stackCounts.push_back(stack.Count());
            return true;
        };
        test::RegisterHost(exec, "CHECK", check);
        // The declaration is passed with an explicit length of one because the string holds a zero
        // byte.
        checkProc = image.import("CHECK", std::string_view("\0", 1));
    }

    void Mark(CodeBuilder& code, const char* letter) {
        // Adding an AnsiString constant to the trace appends the letter, so the trace lists the
        // marks in the order they ran.
        code.op(opCalculate).byte(coAdd).var(trace).constant(tAnsi).writeLongText(letter);
    }
    void DivideByZero(CodeBuilder& code) {
        // Dividing the Integer global by the constant 0 raises ErDivideByZero at this instruction.
        code.op(opCalculate).byte(coDivide).var(number).constant(tS32).writeI32(0);
    }
    std::string Trace() { return test::GlobalAnsi(exec, trace); }

    // Variable and procedure numbers from the image, filled in by SetUp.
    std::uint32_t trace = 0, number = 0, checkProc = 0;
    HostFunction check;
    // Filled by CHECK in call order; empty when no except part called CHECK.
    std::vector<TPSError> handled, pending;
    std::vector<std::uint32_t> stackCounts;
};

// ---------------------------------------------------------------------------------------------
// The four forms

enum class Form { TryFinally, TryExcept, FinallyThenExcept, ExceptThenFinally };

struct FormCase {
    const char* name;
    Form form;
    // raiseInBody divides by zero inside the protected body and raiseInExcept does so again inside
    // the except part. trace is the expected marks and succeeds the expected result of RunScript.
    bool raiseInBody;
    bool raiseInExcept;
    std::string trace;
    bool succeeds;
};

// Lets the test output name a case by its name field.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class RuntimeTryForms : public RuntimeExceptions, public ::testing::WithParamInterface<FormCase> {};

TEST_P(RuntimeTryForms, RunTheirPartsInOrder) {
    const FormCase& c = GetParam();
    // The handler has four targets: a first finally, the except part, a second finally after the
    // except part, and the end. TryFinally and FinallyThenExcept use the first slot, every form
    // but TryFinally uses the except slot, and only ExceptThenFinally uses the third.
    const bool hasFinally = c.form == Form::TryFinally || c.form == Form::FinallyThenExcept;
    const bool hasExcept = c.form != Form::TryFinally;
    const bool hasFinally2 = c.form == Form::ExceptThenFinally;
    CodeBuilder code;
    code.op(opPushExceptionHandler);
    // A missing part is written as noJump, so the handler always carries four slots.
    hasFinally ? code.jump("finally") : code.noJump();
    hasExcept ? code.jump("except") : code.noJump();
    hasFinally2 ? code.jump("finally2") : code.noJump();
    code.jump("end");
    // Marks: t at the start of the body, b at its end, f in the first finally, x in the except
    // part, g in the second finally and e after the block.
    Mark(code, "t");
    if (c.raiseInBody) DivideByZero(code);
    Mark(code, "b");
    // Closes the body. Without an error, control runs the finally parts that exist and skips the
    // except part, as the traces tbfe, tbe and tbge show.
    code.op(opPopExceptionHandler).byte(ehEndTry);
    if (hasFinally) {
        code.label("finally");
        Mark(code, "f");
        // Ends the finally part. After a normal body the run goes on past the block; after an
        // error, the error continues to the except part if there is one, or out of the block.
        code.op(opPopExceptionHandler).byte(ehEndFinally);
    }
    if (hasExcept) {
        code.label("except");
        code.op(opCall).u32(checkProc);
        Mark(code, "x");
        if (c.raiseInExcept) DivideByZero(code);
        // Ends the except part: the handled error is gone, and the run goes on to a second
        // finally, if any, then past the block.
        code.op(opPopExceptionHandler).byte(ehEndExcept);
    }
    if (hasFinally2) {
        code.label("finally2");
        Mark(code, "g");
        // Ends the second finally, which runs with or without a handled error, and also when the
        // except part itself raises, as txg shows.
        code.op(opPopExceptionHandler).byte(ehEndFinally2);
    }
    code.label("end");
    Mark(code, "e");
    code.op(opReturn);

    // RunMain is false when an error leaves the outermost block; the trace then stops at the last
    // mark reached.
    EXPECT_EQ(RunMain(code.finish()), c.succeeds) << ErrorString();
    EXPECT_EQ(Trace(), c.trace);
    if (c.succeeds) {
        EXPECT_EQ(exec.ExceptionCode(), ErNoError);
        EXPECT_EQ(exec.Status(), isLoaded);
    } else {
        EXPECT_EQ(exec.ExceptionCode(), ErDivideByZero) << "the error continues after the finally part";
        // A failed run ends paused rather than loaded, the same status Pause leaves.
        EXPECT_EQ(exec.Status(), isPaused);
    }
    // CHECK runs only in except parts, so these entries exist only when the body raised and the
    // form has one.
    if (c.raiseInBody && hasExcept) {
        ASSERT_EQ(handled.size(), 1u);
        EXPECT_EQ(handled[0], ErDivideByZero) << "the except part sees the error it handles";
        EXPECT_EQ(pending[0], ErNoError) << "and the error no longer pends";
    }
}

// For example, FinallyExceptWithError gives tfxe: the body stops at the division, the finally part
// runs, the except part handles the error and the run reaches the end. ErrorInTheExceptPart gives
// tx and fails because the new error has no handler.
INSTANTIATE_TEST_SUITE_P(
    Forms, RuntimeTryForms,
    ::testing::Values(FormCase{"FinallyWithoutError", Form::TryFinally, false, false, "tbfe", true},
                      FormCase{"FinallyWithError", Form::TryFinally, true, false, "tf", false},
                      FormCase{"ExceptWithoutError", Form::TryExcept, false, false, "tbe", true},
                      FormCase{"ExceptWithError", Form::TryExcept, true, false, "txe", true},
                      FormCase{"ErrorInTheExceptPart", Form::TryExcept, true, true, "tx", false},
                      FormCase{"FinallyExceptWithoutError", Form::FinallyThenExcept, false, false, "tbfe", true},
                      FormCase{"FinallyExceptWithError", Form::FinallyThenExcept, true, false, "tfxe", true},
                      FormCase{"ExceptFinallyWithoutError", Form::ExceptThenFinally, false, false, "tbge", true},
                      FormCase{"ExceptFinallyWithError", Form::ExceptThenFinally, true, false, "txge", true},
                      FormCase{"ExceptFinallyErrorInExcept", Form::ExceptThenFinally, true, true, "txg", false}),
    [](const ::testing::TestParamInfo<FormCase>& c) { return std::string(c.param.name); });

TEST_F(RuntimeExceptions, ModuloByZeroIsCaughtLikeDivision) {
    CodeBuilder code;
    // The handler has only an except target, with noJump in both finally slots.
    code.op(opPushExceptionHandler).noJump().jump("except").noJump().jump("end");
    // Modulo by zero is reported under the same code as division.
    code.op(opCalculate).byte(coModulo).var(number).constant(tS32).writeI32(0);
    code.op(opPopExceptionHandler).byte(ehEndTry);
    code.label("except");
    code.op(opCall).u32(checkProc);
    code.op(opPopExceptionHandler).byte(ehEndExcept);
    code.label("end");
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish())) << ErrorString();
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0], ErDivideByZero);
}

TEST_F(RuntimeExceptions, AnInnerFinallyRunsBeforeAnOuterExcept) {
    CodeBuilder code;
    // The outer block has only an except part and the inner block only a finally part. The error
    // passes through the inner finally, marking i, then reaches the outer except, marking o; the !
    // after the inner block is skipped.
    code.op(opPushExceptionHandler).noJump().jump("outerExcept").noJump().jump("outerEnd");
    code.op(opPushExceptionHandler).jump("innerFinally").noJump().noJump().jump("innerEnd");
    DivideByZero(code);
    code.op(opPopExceptionHandler).byte(ehEndTry);
    code.label("innerFinally");
    Mark(code, "i");
    code.op(opPopExceptionHandler).byte(ehEndFinally);
    code.label("innerEnd");
    Mark(code, "!");
    code.op(opPopExceptionHandler).byte(ehEndTry);
    code.label("outerExcept");
    Mark(code, "o");
    code.op(opPopExceptionHandler).byte(ehEndExcept);
    code.label("outerEnd");
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish())) << ErrorString();
    EXPECT_EQ(Trace(), "io");
}

TEST_F(RuntimeExceptions, ExitRunsNestedFinallyBlocksInnerFirst) {
    // EXITING exits from inside two nested try-finally blocks, and its inner finally part calls
    // INNER.
    const std::uint32_t inner = image.proc("INNER");
    const std::uint32_t exiting = image.proc("EXITING");
    {
        // A procedure with a protected block of its own, called from a finally part: its
        // normal end must not be taken for the waiting exit.
        CodeBuilder code;
        code.op(opPushExceptionHandler).jump("finally").noJump().noJump().jump("end");
        Mark(code, "q");
        code.op(opPopExceptionHandler).byte(ehEndTry);
        code.label("finally");
        Mark(code, "r");
        code.op(opPopExceptionHandler).byte(ehEndFinally);
        code.label("end");
        code.op(opReturn);
        image.code(inner, code.finish());
    }
    {
        CodeBuilder code;
        code.op(opPushExceptionHandler).jump("outerFinally").noJump().noJump().jump("outerEnd");
        code.op(opPushExceptionHandler).jump("innerFinally").noJump().noJump().jump("innerEnd");
        Mark(code, "a");
        code.op(opReturn);  // exit
        // Never reached: the exit runs the pending finally parts and leaves the procedure, so X, Y
        // and Z never appear.
        Mark(code, "X");
        code.op(opPopExceptionHandler).byte(ehEndTry);
        code.label("innerFinally");
        Mark(code, "i");
        // INNER ends its own block with ehEndFinally while the exit is still waiting here. The
        // trace shows its marks q and r, then control comes back to finish this finally part.
        code.op(opCall).u32(inner);
        code.op(opPopExceptionHandler).byte(ehEndFinally);
        code.label("innerEnd");
        Mark(code, "Y");
        code.op(opPopExceptionHandler).byte(ehEndTry);
        code.label("outerFinally");
        Mark(code, "o");
        // After the outer finally, the waiting exit completes and control returns to main, which
        // marks m.
        code.op(opPopExceptionHandler).byte(ehEndFinally);
        code.label("outerEnd");
        Mark(code, "Z");
        code.op(opReturn);
        image.code(exiting, code.finish());
    }
    CodeBuilder main;
    main.op(opCall).u32(exiting);
    Mark(main, "m");
    main.op(opReturn);
    ASSERT_TRUE(RunMain(main.finish())) << ErrorString();
    // a, then the inner finally's i with INNER's q and r, then the outer finally's o, then main's
    // m.
    EXPECT_EQ(Trace(), "aiqrom");
    EXPECT_EQ(exec.Stack().Count(), 0u);
}

TEST_F(RuntimeExceptions, AnErrorInACalledProcedureUnwindsToTheCallersBlock) {
    // Main pushes one Integer for FAILING before the call and pops it afterwards; the error skips
    // that pop.
    const std::uint32_t failing = image.proc("FAILING", "-1 @5");
    {
        CodeBuilder code;
        code.op(opPushType).u32(tAnsi);  // a local that the unwinding must release
        // Local(1) is the AnsiString cell pushed just before; it is given a value so that it holds
        // text when the error unwinds the frame.
        code.op(opAssign).var(test::Local(1)).constant(tAnsi).writeLongText("local");
        DivideByZero(code);
        Mark(code, "X");
        code.op(opReturn);
        image.code(failing, code.finish());
    }
    CodeBuilder main;
    main.op(opPushExceptionHandler).noJump().jump("except").noJump().jump("end");
    main.op(opPush).constant(tS32).writeI32(1);
    main.op(opCall).u32(failing);
    // Skipped by the error. The unwinding itself removes the pushed argument, as the zero stack
    // count seen by CHECK shows.
    main.op(opPop);
    main.op(opPopExceptionHandler).byte(ehEndTry);
    main.label("except");
    main.op(opCall).u32(checkProc);
    Mark(main, "c");
    main.op(opPopExceptionHandler).byte(ehEndExcept);
    main.label("end");
    main.op(opReturn);
    ASSERT_TRUE(RunMain(main.finish())) << ErrorString();
    // Only c appears: FAILING never reached X.
    EXPECT_EQ(Trace(), "c");
    ASSERT_EQ(stackCounts.size(), 1u);
    EXPECT_EQ(stackCounts[0], 0u) << "the callee's frame and the parameter are gone";
    EXPECT_EQ(handled[0], ErDivideByZero);
}

TEST_F(RuntimeExceptions, RaiseLastExceptionReRaisesTheHandledError) {
    HostFunction reraise = [](TPSExec& e, TPSExternalProcRec&, TPSStack&) {
        // Called from inside an except part, this raises again the error that part is handling, so
        // the rest of the part is skipped.
        e.RaiseLastException();
        return true;
    };
    test::RegisterHost(exec, "RERAISE", reraise);
    const std::uint32_t reraiseProc = image.import("RERAISE");
    CodeBuilder code;
    code.op(opPushExceptionHandler).noJump().jump("outer").noJump().jump("end");
    code.op(opPushExceptionHandler).noJump().jump("inner").noJump().jump("innerEnd");
    DivideByZero(code);
    code.op(opPopExceptionHandler).byte(ehEndTry);
    code.label("inner");
    Mark(code, "i");
    code.op(opCall).u32(reraiseProc);
    // Never reached: X is absent from the trace.
    Mark(code, "X");
    code.op(opPopExceptionHandler).byte(ehEndExcept);
    code.label("innerEnd");
    code.op(opPopExceptionHandler).byte(ehEndTry);
    code.label("outer");
    Mark(code, "o");
    code.op(opCall).u32(checkProc);
    code.op(opPopExceptionHandler).byte(ehEndExcept);
    code.label("end");
    code.op(opReturn);
    ASSERT_TRUE(RunMain(code.finish())) << ErrorString();
    EXPECT_EQ(Trace(), "io");
    // CHECK runs only in the outer except part and sees the same ErDivideByZero raised again.
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0], ErDivideByZero);
}

// ---------------------------------------------------------------------------------------------
// Host exceptions

struct HostErrorCase {
    const char* name;
    // raise throws the host exception. error and param are the expected ExceptionCode and
    // ExceptionString, keepsObject says whether the executor keeps the thrown object, and
    // firesOnException whether the OnException callback runs once.
    std::function<void()> raise;
    TPSError error;
    std::string param;
    bool keepsObject;
    bool firesOnException;
};

void PrintTo(const HostErrorCase& c, std::ostream* os) { *os << c.name; }

class RuntimeHostErrors : public RuntimeExceptions, public ::testing::WithParamInterface<HostErrorCase> {};

TEST_P(RuntimeHostErrors, AreConvertedByClass) {
    const HostErrorCase& c = GetParam();
    HostFunction raising = [&c](TPSExec&, TPSExternalProcRec&, TPSStack&) {
        // The host procedure throws from inside the run, and nothing in the script catches it.
        c.raise();
        return true;
    };
    test::RegisterHost(exec, "RAISING", raising);
    const std::uint32_t raisingProc = image.import("RAISING");
    int events = 0;
    // Counts OnException calls for this single failing call.
    exec.SetOnException([&](TPSExec*, TPSError, const rtl::AnsiString&, std::exception_ptr, std::uint32_t, std::uint32_t) {
        ++events;
    });
    CodeBuilder code;
    code.op(opCall).u32(raisingProc);
    code.op(opReturn);
    EXPECT_FALSE(RunMain(code.finish()));
    EXPECT_EQ(exec.ExceptionCode(), c.error);
    EXPECT_EQ(exec.ExceptionString().str(), c.param);
    // ExceptionObject holds the thrown object in every case except the ZORException.
    EXPECT_EQ(static_cast<bool>(exec.ExceptionObject()), c.keepsObject);
    EXPECT_EQ(events, c.firesOnException ? 1 : 0);
}

// The thrown class picks the code. Integer and float division both map to ErDivideByZero and other
// math errors to ErMathError. A ZORException maps to erCustomError with no object and no
// OnException call, bad_alloc to erOutOfMemory, and anything else, even an int, to erException.
INSTANTIATE_TEST_SUITE_P(
    Classes, RuntimeHostErrors,
    ::testing::Values(
        HostErrorCase{"IntegerDivision", [] { throw rtl::EDivByZero("Division by zero"); }, ErDivideByZero,
                      "Division by zero", true, true},
        HostErrorCase{"FloatDivision", [] { throw rtl::EZeroDivide("Floating point division by zero"); },
                      ErDivideByZero, "Floating point division by zero", true, true},
        HostErrorCase{"OtherMath", [] { throw rtl::EOverflow("Floating point overflow"); }, ErMathError,
                      "Floating point overflow", true, true},
        HostErrorCase{"GeneralError", [] { throw rtl::EConvertError("'x' is not a valid integer value"); },
                      erException, "'x' is not a valid integer value", true, true},
        HostErrorCase{"ScriptError", [] { throw ZORException("from a nested run", nullptr, 7, 9); }, erCustomError,
                      "from a nested run", false, false},
        HostErrorCase{"AnyOtherObject", [] { throw 42; }, erException, "", true, true},
        HostErrorCase{"OutOfMemory", [] { throw std::bad_alloc(); }, erOutOfMemory, "", true, true}),
    [](const ::testing::TestParamInfo<HostErrorCase>& c) { return std::string(c.param.name); });

TEST_F(RuntimeExceptions, AScriptErrorFromTheHostKeepsItsPosition) {
    HostFunction raising = [](TPSExec&, TPSExternalProcRec&, TPSStack&) -> bool {
        // The ZORException carries procedure 7 and position 9, and the executor reports those
        // rather than where the call stood.
        throw ZORException("inner", nullptr, 7, 9);
    };
    test::RegisterHost(exec, "RAISING", raising);
    const std::uint32_t raisingProc = image.import("RAISING");
    CodeBuilder code;
    code.op(opCall).u32(raisingProc);
    code.op(opReturn);
    EXPECT_FALSE(RunMain(code.finish()));
    EXPECT_EQ(exec.ExceptionProcNo(), 7u);
    EXPECT_EQ(exec.ExceptionPos(), 9u);
}

TEST_F(RuntimeExceptions, RaiseCurrentExceptionHandsTheErrorToTheHost) {
    HostFunction raising = [](TPSExec&, TPSExternalProcRec&, TPSStack&) -> bool {
        throw rtl::EDivByZero("the original object");
    };
    test::RegisterHost(exec, "RAISING", raising);
    const std::uint32_t raisingProc = image.import("RAISING");
    CodeBuilder code;
    code.op(opCall).u32(raisingProc);
    code.op(opReturn);
    // The host exception is stored with the error, so after the failed run RaiseCurrentException
    // can throw it again.
    EXPECT_FALSE(RunMain(code.finish()));
    try {
        // Rethrows the stored object itself, with its class and message.
        exec.RaiseCurrentException();
        FAIL() << "expected the host exception";
    } catch (const rtl::EDivByZero& e) {
        EXPECT_EQ(e.Message().view(), "the original object");
    }
    EXPECT_FALSE(exec.ExceptionObject()) << "the executor gave the object up";

    // Without an object: a ZORException with the error's text and position.
    TPSExec other;
    // A second executor and image with no host procedures, so the error comes from the bytecode
    // itself.
    test::RuntimeImage img;
    const std::uint32_t s32 = img.type(tcS32);
    const std::uint32_t g = img.var(s32);
    CodeBuilder bad;
    // Assigning a Double constant to an S32 global is a type mismatch, so the error has no host
    // exception object.
    bad.op(opAssign).var(g).constant(img.type(tcDouble)).writeF64(1.5);
    bad.op(opReturn);
    img.main(bad.finish());
    ASSERT_TRUE(other.LoadData(img.build()));
    EXPECT_FALSE(other.RunScript());
    try {
        other.RaiseCurrentException();
        FAIL() << "expected a ZORException";
    } catch (const ZORException& e) {
        EXPECT_EQ(e.Message().view(), "Type Mismatch");
        // FProcNo is 0 here, and FExec points at the executor whose error it is.
        EXPECT_EQ(e.FProcNo, 0u);
        EXPECT_EQ(e.FExec, &other);
    }
}

TEST_F(RuntimeExceptions, AFailingHandlerWithoutAnErrorCouldNotBeCalled) {
    // Fails by returning false without reporting anything.
    HostFunction failing = [](TPSExec&, TPSExternalProcRec&, TPSStack&) { return false; };
    HostFunction reporting = [](TPSExec& e, TPSExternalProcRec&, TPSStack&) {
        // Reports its own error before returning false; the reported code and text take the place
        // of erCouldNotCallProc.
        e.CMD_Err2(erCustomError, "my own error");
        return false;
    };
    test::RegisterHost(exec, "FAILING", failing);
    test::RegisterHost(exec, "REPORTING", reporting);
    const std::uint32_t failingProc = image.import("FAILING");
    const std::uint32_t reportingProc = image.import("REPORTING");
    CodeBuilder code;
    code.op(opPushExceptionHandler).noJump().jump("except").noJump().jump("end");
    // Inside the block, the silent failure becomes erCouldNotCallProc, which the except part
    // handles and CHECK records.
    code.op(opCall).u32(failingProc);
    code.op(opPopExceptionHandler).byte(ehEndTry);
    code.label("except");
    code.op(opCall).u32(checkProc);
    code.op(opPopExceptionHandler).byte(ehEndExcept);
    code.label("end");
    // Outside any block, so this error ends the run with erCustomError and the text passed to
    // CMD_Err2.
    code.op(opCall).u32(reportingProc);
    code.op(opReturn);
    EXPECT_FALSE(RunMain(code.finish()));
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0], erCouldNotCallProc);
    EXPECT_EQ(exec.ExceptionCode(), erCustomError);
    EXPECT_EQ(ErrorString(), "my own error");
}

TEST_F(RuntimeExceptions, OnExceptionSeesEveryReportedError) {
    std::vector<std::uint32_t> positions;
    // Records the position argument of each call; the code must be ErDivideByZero and the
    // procedure 1.
    exec.SetOnException([&](TPSExec*, TPSError code, const rtl::AnsiString&, std::exception_ptr, std::uint32_t proc,
                            std::uint32_t pos) {
        EXPECT_EQ(code, ErDivideByZero);
        EXPECT_EQ(proc, 1u);
        positions.push_back(pos);
    });
    CodeBuilder code;
    // The division is main's first instruction, so it starts at position 0.
    DivideByZero(code);
    code.op(opReturn);
    EXPECT_FALSE(RunMain(code.finish()));
    EXPECT_EQ(positions, (std::vector<std::uint32_t>{0})) << "the start of the failing instruction";
}

}  // namespace
}  // namespace ps
