// Script procedures as host method pointers (GetProcAsMethod, fired by host code through
// binder::CallScriptMethod) and host methods as script procedural values (called by opCallVar).
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/host_calls/binder.h"
#include "engine/runtime/host_calls/binder_events.h"
#include "tests/engine/script_runner.h"

namespace ps {
namespace {

// ---- Host functions that take an event ----

// Fires the event with a by-value and a by-reference argument and returns its result; the
// by-reference argument starts as "host" and comes back into Log.
std::int32_t FireEvent(rtl::TMethod handler, std::int32_t a, rtl::AnsiString& log) {
    rtl::AnsiString text = "host";
    const std::int32_t result = binder::CallScriptMethod<std::int32_t>(handler, a, text);
    log = text;
    return result;
}

// Fires the event and reports what reached the host when it fails.
rtl::AnsiString FireAndCatch(rtl::TMethod handler) {
    rtl::AnsiString text;
    try {
        binder::CallScriptMethod<std::int32_t>(handler, 1, text);
    } catch (const ZORException& e) {
        return "caught: " + e.Message();
    }
    return "no error";
}

rtl::TMethod Echo(rtl::TMethod handler) { return handler; }

class Multiplier {
public:
    std::int32_t Calc(std::int32_t x, rtl::AnsiString& s) {
        s += "+host";
        return x * factor;
    }
    std::int32_t factor = 3;
};

const char* const kDeclarations = R"(
function OnCalc(X: Integer; var S: AnsiString): Integer;
begin
  S := S + '+script';
  Result := X * 10;
end;

function OnFail(X: Integer; var S: AnsiString): Integer;
begin
  Result := 0;
  RaiseException(erCustomError, 'boom');
  Trail := 'after the raise';
end;

procedure Plain;
begin
end;

var L: AnsiString;
)";

class EventRunner : public testing_support::ScriptRunner {
public:
    EventRunner() {
        OnSystem = [](TPSPascalCompiler& self) {
            self.AddTypeS("TCalcEvent", "function(X: Integer; var S: AnsiString): Integer");
            self.AddDelphiFunction("function FireEvent(H: TCalcEvent; A: Integer; var Log: AnsiString): Integer;");
            self.AddDelphiFunction("function FireAndCatch(H: TCalcEvent): AnsiString;");
            self.AddDelphiFunction("function Echo(H: TCalcEvent): TCalcEvent;");
            self.AddUsedVariableN("Handler", "TCalcEvent");
            self.AddUsedVariableN("Trail", "AnsiString");
        };
        RegisterDelphiFunction(exec, "FireEvent", &FireEvent, cdRegister);
        RegisterDelphiFunction(exec, "FireAndCatch", &FireAndCatch, cdRegister);
        RegisterDelphiFunction(exec, "Echo", &Echo, cdRegister);
    }

    std::string Text(const char* name) const {
        TPSVariant* v = exec.GetVar2(name);
        return v ? ReadAnsiString(v->Data(), v->FType).str() : "<none>";
    }
};

TEST(GetProcAsMethodTest, SameRecordEveryTimeAndEmptyForNoProcedure) {
    EventRunner runner;
    ASSERT_TRUE(runner.Load({"Integer", kDeclarations, "R := 1;"}));
    TPSExec& exec = runner.exec;
    const std::int32_t procNo = exec.GetProc("OnCalc");
    ASSERT_GT(procNo, 0);
    const rtl::TMethod first = exec.GetProcAsMethod(static_cast<std::uint32_t>(procNo));
    EXPECT_FALSE(first.IsEmpty());
    EXPECT_NE(first.Data, nullptr);
    EXPECT_EQ(exec.GetProcAsMethod(static_cast<std::uint32_t>(procNo)), first);
    EXPECT_EQ(exec.GetProcAsMethodN("oncalc"), first);
    EXPECT_NE(exec.GetProcAsMethodN("Plain"), first);
    EXPECT_TRUE(exec.GetProcAsMethod(0).IsEmpty());
    EXPECT_TRUE(exec.GetProcAsMethod(0xFFFFFFFFu).IsEmpty());
    EXPECT_TRUE(exec.GetProcAsMethodN("NoSuchProc").IsEmpty());
    exec.Clear();  // releases the records (the sanitizer build checks that nothing leaks)
}

TEST(ScriptEventTest, HostFiresAScriptProcedureWithValueReferenceAndResult) {
    EventRunner runner;
    ASSERT_TRUE(runner.Run({"Integer", kDeclarations, "R := FireEvent(@OnCalc, 4, L); Trail := L;"}))
        << runner.Error();
    EXPECT_EQ(runner.Result(), "40");
    EXPECT_EQ(runner.Text("Trail"), "host+script");
}

// The host can fire the event outside a run too, straight from its method pointer.
TEST(ScriptEventTest, HostFiresTheEventOutsideARun) {
    EventRunner runner;
    ASSERT_TRUE(runner.Load({"Integer", kDeclarations, "R := 1;"}));
    rtl::AnsiString text = "direct";
    const rtl::TMethod handler = runner.exec.GetProcAsMethodN("OnCalc");
    EXPECT_EQ(binder::CallScriptMethod<std::int32_t>(handler, 6, text), 60);
    EXPECT_EQ(text.str(), "direct+script");
    // A call whose arguments do not fit the procedure's declaration is refused.
    EXPECT_THROW(binder::CallScriptMethod<std::int32_t>(handler, 6), rtl::Exception);
    EXPECT_THROW(binder::CallScriptMethod<std::int32_t>(handler, 6, rtl::AnsiString("not a variable")),
                 rtl::Exception);
    EXPECT_THROW(binder::CallScriptMethod<void>(handler, 6, text), rtl::Exception);
}

// An error in the event ends the nested run at its boundary and reaches the host as a
// ZORException carrying the error's text; the outer run goes on.
TEST(ScriptEventTest, ErrorReachesTheHostThatFiredTheEvent) {
    EventRunner runner;
    ASSERT_TRUE(
        runner.Run({"Integer", kDeclarations, "R := 1; L := FireAndCatch(@OnFail); Trail := Trail + '/' + L; R := 5;"}))
        << runner.Error();
    EXPECT_EQ(runner.Result(), "5");
    // Nothing after the raise ran in the event; the host saw the error's text.
    EXPECT_EQ(runner.Text("Trail"), "/caught: boom");
}

// When the host lets the exception pass, the script's call converts it (erCustomError with
// the text) and the outer script's except block handles it.
TEST(ScriptEventTest, ErrorPassedThroughTheHostIsHandledByTheOuterScript) {
    EventRunner runner;
    ASSERT_TRUE(runner.Run({"Integer", kDeclarations,
                            "R := 1;\n"
                            "try\n"
                            "  R := FireEvent(@OnFail, 1, L);\n"
                            "  R := 2;\n"
                            "except\n"
                            "  if ExceptionType = erCustomError then R := R + 10;\n"
                            "  Trail := Trail + '|' + ExceptionParam;\n"
                            "end;\n"
                            "R := R + 100;"}))
        << runner.Error();
    EXPECT_EQ(runner.Result(), "111");
    EXPECT_EQ(runner.Text("Trail"), "|boom");
}

TEST(ScriptEventTest, ErrorWithoutAHandlerEndsTheOuterRun) {
    EventRunner runner;
    ASSERT_TRUE(runner.Load({"Integer", kDeclarations, "R := 1; R := FireEvent(@OnFail, 1, L); R := 2;"}));
    EXPECT_FALSE(runner.exec.RunScript());
    EXPECT_EQ(runner.exec.ExceptionCode(), erCustomError);
    EXPECT_EQ(runner.Error(), "boom");
    EXPECT_EQ(runner.Result(), "1");
}

// ---- Method pointers held by script procedural values ----

TEST(ScriptMethodValueTest, HostMethodInAProceduralVariableIsCalledByTheScript) {
    EventRunner runner;
    ASSERT_TRUE(runner.Load({"Integer", kDeclarations, "L := 'x'; R := Handler(7, L); Trail := L;"}));
    Multiplier multiplier;
    TPSVariant* handler = runner.exec.GetVar2("Handler");
    ASSERT_NE(handler, nullptr);
    binder::StoreMethod({handler->Data(), handler->FType},
                        binder::MakeMethodPointer(runner.exec, &multiplier, &Multiplier::Calc));
    ASSERT_TRUE(runner.exec.RunScript()) << runner.Error();
    EXPECT_EQ(runner.Result(), "21");
    EXPECT_EQ(runner.Text("Trail"), "x+host");
}

std::int32_t Halve(std::int32_t x, rtl::AnsiString& s) {
    s = "halved";
    return x / 2;
}
std::int32_t WrongShape(std::int32_t x, rtl::AnsiString s) { return x + static_cast<std::int32_t>(s.size()); }

TEST(ScriptMethodValueTest, PlainFunctionAndShapeCheck) {
    EventRunner runner;
    ASSERT_TRUE(runner.Load({"Integer", kDeclarations, "R := 1; R := Handler(8, L); Trail := L;"}));
    TPSVariant* handler = runner.exec.GetVar2("Handler");
    binder::StoreMethod({handler->Data(), handler->FType}, binder::MakeMethodPointer(runner.exec, &Halve));
    ASSERT_TRUE(runner.exec.RunScript()) << runner.Error();
    EXPECT_EQ(runner.Result(), "4");
    EXPECT_EQ(runner.Text("Trail"), "halved");

    // A by-value C++ parameter where the procedural type says var: the call fails cleanly.
    ASSERT_TRUE(runner.Load({"Integer", kDeclarations, "R := 1; R := Handler(8, L); R := 2;"}));
    handler = runner.exec.GetVar2("Handler");
    binder::StoreMethod({handler->Data(), handler->FType}, binder::MakeMethodPointer(runner.exec, &WrongShape));
    EXPECT_FALSE(runner.exec.RunScript());
    EXPECT_EQ(runner.exec.ExceptionCode(), erCouldNotCallProc) << runner.Error();
    EXPECT_EQ(runner.Result(), "1");
}

// A script procedure's method pointer handed back to the script becomes the procedure again.
TEST(ScriptMethodValueTest, ScriptProcedureComesBackAsItself) {
    EventRunner runner;
    ASSERT_TRUE(runner.Run({"Integer", kDeclarations, "Handler := Echo(@OnCalc); L := 'x'; R := Handler(2, L); Trail := L;"}))
        << runner.Error();
    EXPECT_EQ(runner.Result(), "20");
    EXPECT_EQ(runner.Text("Trail"), "x+script");
}

}  // namespace
}  // namespace ps
