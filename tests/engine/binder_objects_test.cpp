// The binder with host objects and interfaces: class values hold rtl::TObject pointers and
// are passed by value, by reference and as results; interface values are lent to calls and
// stored with exact reference counting.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/compiler/host_classes.h"

#include "engine/runtime/host_calls/binder.h"
#include "tests/engine/script_runner.h"
#include "tests/engine/test_objects.h"

namespace ps {
namespace {

using testing_support::ICounter;
using testing_support::TCounter;
using testing_support::TGadget;
using testing_support::TWidget;

// What the host functions below work on; one per test.
struct Host {
    TWidget plain{"plain"};
    TGadget gadget{"gadget"};
    bool counterAlive = false;
    TCounter* counter = nullptr;  // created per test, the host's own reference held by `held`
    rtl::InterfacePtr<ICounter> held;
    std::uint32_t refsSeenInCall = 0;
    bool gadgetCalled = false;
};
Host* host = nullptr;

TWidget* MakeWidget(std::int32_t which) { return which == 0 ? &host->plain : &host->gadget; }
rtl::AnsiString WidgetName(TWidget* w) { return w ? w->Name + "/" + w->ClassName() : rtl::AnsiString("nil"); }
rtl::AnsiString GadgetName(TGadget* g) {
    host->gadgetCalled = true;
    return g ? g->Name : rtl::AnsiString("nil");
}
void SwapWidget(TWidget*& w) { w = w == &host->plain ? static_cast<TWidget*>(&host->gadget) : &host->plain; }
void ClearWidget(TWidget*& w) { w = nullptr; }

// Interfaces: results as an owning pointer and as a borrowed one, parameters lent.
rtl::InterfacePtr<ICounter> MakeCounter() { return host->held; }
ICounter* BorrowCounter() { return host->held.get(); }
std::int32_t CounterRefs(ICounter* c) {
    host->refsSeenInCall = static_cast<TCounter*>(c)->RefCount();
    return c->Next(1);
}
rtl::AnsiString IsNilCounter(ICounter* c) { return c ? "set" : "nil"; }
void ReplaceCounter(rtl::InterfacePtr<ICounter>& c) { c = host->held; }
void DropCounter(rtl::InterfacePtr<ICounter>& c) { c.Reset(); }
std::int32_t HeldCounterRefs(rtl::InterfacePtr<ICounter> c) {
    host->refsSeenInCall = static_cast<TCounter*>(c.get())->RefCount();
    return 0;
}

class ObjectRunner : public testing_support::ScriptRunner {
public:
    ObjectRunner() {
        host = &state;
        state.counter = new TCounter(&state.counterAlive);
        state.held = rtl::InterfacePtr<ICounter>(state.counter);
        OnSystem = [](TPSPascalCompiler& self) {
            auto* widget = static_cast<TPSClassType*>(self.AddType("TWidget", tcClass));
            widget->Cl = self.AddToFreeList(std::make_unique<TPSCompileTimeClass>(self, "TWIDGET", nullptr, widget));
            TGUID compileGuid{};
            StringToGUID("{6A1E0001-1111-2222-0102-030405060708}", compileGuid);
            self.AddInterface(self.FindInterface("IUnknown"), compileGuid, "ICounter");
            for (const char* decl : {
                     "function MakeWidget(Which: Integer): TWidget;",
                     "function WidgetName(W: TWidget): AnsiString;",
                     "function GadgetName(W: TWidget): AnsiString;",
                     "procedure SwapWidget(var W: TWidget);",
                     "procedure ClearWidget(var W: TWidget);",
                     "function MakeCounter: ICounter;",
                     "function BorrowCounter: ICounter;",
                     "function CounterRefs(C: ICounter): Integer;",
                     "function IsNilCounter(C: ICounter): AnsiString;",
                     "procedure ReplaceCounter(var C: ICounter);",
                     "procedure DropCounter(var C: ICounter);",
                     "function HeldCounterRefs(C: ICounter): Integer;",
                 })
                self.AddDelphiFunction(decl);
        };
        RegisterDelphiFunction(exec, "MakeWidget", &MakeWidget, cdRegister);
        RegisterDelphiFunction(exec, "WidgetName", &WidgetName, cdRegister);
        RegisterDelphiFunction(exec, "GadgetName", &GadgetName, cdRegister);
        RegisterDelphiFunction(exec, "SwapWidget", &SwapWidget, cdRegister);
        RegisterDelphiFunction(exec, "ClearWidget", &ClearWidget, cdRegister);
        RegisterDelphiFunction(exec, "MakeCounter", &MakeCounter, cdRegister);
        RegisterDelphiFunction(exec, "BorrowCounter", &BorrowCounter, cdRegister);
        RegisterDelphiFunction(exec, "CounterRefs", &CounterRefs, cdRegister);
        RegisterDelphiFunction(exec, "IsNilCounter", &IsNilCounter, cdRegister);
        RegisterDelphiFunction(exec, "ReplaceCounter", &ReplaceCounter, cdRegister);
        RegisterDelphiFunction(exec, "DropCounter", &DropCounter, cdRegister);
        RegisterDelphiFunction(exec, "HeldCounterRefs", &HeldCounterRefs, cdRegister);
    }
    ~ObjectRunner() {
        exec.Clear();
        host = nullptr;
    }

    Host state;
};

struct ObjectCase {
    const char* Label;
    testing_support::RunnerScript Script;
    const char* Expected;
};

void PrintTo(const ObjectCase& c, std::ostream* os) { *os << c.Label; }

class BinderObjectTest : public ::testing::TestWithParam<ObjectCase> {};

TEST_P(BinderObjectTest, ScriptSeesTheHostObjects) {
    ObjectRunner runner;
    ASSERT_TRUE(runner.Run(GetParam().Script)) << runner.Error();
    EXPECT_EQ(runner.Result(), GetParam().Expected);
}

const ObjectCase kObjectCases[] = {
    {"ResultAndValue", {"AnsiString", "var W: TWidget;", "W := MakeWidget(0); R := WidgetName(W);"}, "plain/TWidget"},
    {"DerivedClassAsBase", {"AnsiString", "", "R := WidgetName(MakeWidget(1));"}, "gadget/TGadget"},
    {"NilIsNullptr", {"AnsiString", "var W: TWidget;", "R := WidgetName(W);"}, "nil"},
    {"NilForADerivedClass", {"AnsiString", "var W: TWidget;", "R := GadgetName(W);"}, "nil"},
    {"DerivedClassParameter", {"AnsiString", "", "R := GadgetName(MakeWidget(1));"}, "gadget"},
    {"ByReference",
     {"AnsiString", "var W: TWidget;", "W := MakeWidget(0); SwapWidget(W); R := WidgetName(W);"},
     "gadget/TGadget"},
    {"ByReferenceFromNil", {"AnsiString", "var W: TWidget;", "SwapWidget(W); R := WidgetName(W);"}, "plain/TWidget"},
    {"ByReferenceToNil",
     {"AnsiString", "var W: TWidget;", "W := MakeWidget(1); ClearWidget(W); R := WidgetName(W);"},
     "nil"},
    {"InterfaceNil", {"AnsiString", "var C: ICounter;", "R := IsNilCounter(C);"}, "nil"},
    {"InterfaceResultAndValue",
     {"Integer", "var C: ICounter;", "C := MakeCounter; CounterRefs(C); R := CounterRefs(C);"},
     "2"},
};
INSTANTIATE_TEST_SUITE_P(Binder, BinderObjectTest, ::testing::ValuesIn(kObjectCases),
                         [](const ::testing::TestParamInfo<ObjectCase>& param) {
                             return testing_support::TestNameOf(param.param.Label);
                         });

// An object of another class than the parameter's fails the call like other value
// mismatches, without calling the host.
TEST(BinderObjectMismatchTest, ObjectOfAnotherClassIsRefused) {
    ObjectRunner runner;
    ASSERT_TRUE(runner.Load({"AnsiString", "", "R := 'before'; R := GadgetName(MakeWidget(0));"}));
    EXPECT_FALSE(runner.exec.RunScript());
    EXPECT_EQ(runner.exec.ExceptionCode(), erException) << runner.Error();
    EXPECT_EQ(runner.exec.ExceptionString().str(), "Type Mismatch");
    EXPECT_FALSE(runner.state.gadgetCalled);
    EXPECT_EQ(runner.Result(), "before");
}

// Reference counts, exactly: the host holds one reference throughout; every script variable
// that holds the interface holds one more, and a lent parameter adds none of the binder's own.
class InterfaceCountTest : public ::testing::Test {
protected:
    std::uint32_t Refs() const { return runner.state.counter->RefCount(); }

    ObjectRunner runner;
};

TEST_F(InterfaceCountTest, ResultStoredOnceAndReleasedWithTheVariable) {
    ASSERT_TRUE(runner.Run({"Integer", "var C, D: ICounter;", "C := MakeCounter; D := BorrowCounter; R := 1;"}))
        << runner.Error();
    EXPECT_EQ(Refs(), 3u);  // the host, C and D
    runner.exec.Clear();
    EXPECT_EQ(Refs(), 1u);
    EXPECT_TRUE(runner.state.counterAlive);
}

TEST_F(InterfaceCountTest, ResultIntoAVariableReleasesTheOldReference) {
    ASSERT_TRUE(runner.Run({"Integer", "var C: ICounter;", "C := MakeCounter; C := MakeCounter; C := BorrowCounter;"}))
        << runner.Error();
    EXPECT_EQ(Refs(), 2u);
}

TEST_F(InterfaceCountTest, ParameterIsLentWithoutACopy) {
    // Inside the call: the host's reference, C's, and the by-value argument item the script
    // pushed; the binder lends that item's reference and takes none of its own.
    ASSERT_TRUE(runner.Run({"Integer", "var C: ICounter;", "C := MakeCounter; R := CounterRefs(C);"}))
        << runner.Error();
    EXPECT_EQ(runner.state.refsSeenInCall, 3u);
    EXPECT_EQ(Refs(), 2u);
}

TEST_F(InterfaceCountTest, OwningParameterCopiesAreReleasedAfterTheCall) {
    // An rtl::InterfacePtr parameter holds references of its own during the call (the value
    // read from the item and the by-value copy the function receives) and drops them after.
    ASSERT_TRUE(runner.Run({"Integer", "var C: ICounter;", "C := MakeCounter; R := HeldCounterRefs(C);"}))
        << runner.Error();
    EXPECT_EQ(runner.state.refsSeenInCall, 5u);
    EXPECT_EQ(Refs(), 2u);
}

TEST_F(InterfaceCountTest, ByReferenceWritesBackWithCounting) {
    ASSERT_TRUE(runner.Run({"AnsiString", "var C: ICounter;", "ReplaceCounter(C); R := IsNilCounter(C);"}))
        << runner.Error();
    EXPECT_EQ(runner.Result(), "set");
    EXPECT_EQ(Refs(), 2u);
    ASSERT_TRUE(runner.Run({"AnsiString", "var C: ICounter;", "C := MakeCounter; DropCounter(C); R := IsNilCounter(C);"}))
        << runner.Error();
    EXPECT_EQ(runner.Result(), "nil");
    EXPECT_EQ(Refs(), 1u);
}

}  // namespace
}  // namespace ps
