// Interface methods called from scripts: the "intf" special import reads its declaration
// (method index, calling convention, call shape) and calls the method through the method
// table the host registered for the object's interface.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/runtime/host_calls/binder.h"
#include "engine/runtime/host_calls/binder_interfaces.h"
#include "tests/engine/script_runner.h"
#include "tests/engine/test_objects.h"

namespace ps {
namespace {

using testing_support::IBigCounter;
using testing_support::ICounter;
using testing_support::TCounter;

// ---- The declaration the special import accepts ----

struct ImportCase {
    // Label names the generated test and is what PrintTo prints.
    const char* Label;
    std::string Decl;
    // When true, the test also checks the procedure pointer, the decoded index and the part of the
    // declaration that is kept.
    bool Accepted;
};

// Lets gtest show a failing case by its label rather than by the raw declaration bytes.
void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.Label; }

// Builds the binary tail of a declaration from small integers, one char per value.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out += static_cast<char>(b);
    return out;
}

class InterfaceImportTest : public ::testing::TestWithParam<ImportCase> {};

// The import is resolved with an empty name, so acceptance depends on the declaration alone.
TEST_P(InterfaceImportTest, TakesOnlyIntfDeclarationsWithIndexConventionAndShape) {
    const ImportCase& c = GetParam();
    TPSExec exec;
    TPSExternalProcRec proc(&exec);
    proc.FDecl = rtl::AnsiString(c.Decl);
    EXPECT_EQ(exec.ResolveImport(rtl::AnsiString(), &proc), c.Accepted);
    if (!c.Accepted) return;
    EXPECT_NE(proc.FProcPtr, nullptr);
    // The index is little-endian; the declaration keeps the convention byte and the shape.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(proc.FExt1), 0x04030201u);
    // The first ten characters are the six of "intf:." and the four index bytes. What remains, the
    // convention byte and the shape, must stay in FDecl.
    EXPECT_EQ(proc.FDecl.str(), c.Decl.substr(10));
}

// The accepted cases have at least two bytes after the index: a convention byte plus a result
// byte, or a longer shape with parameters. A lone convention byte, the bare prefix, a missing dot
// and another prefix are all refused.
const ImportCase kImportCases[] = {
    {"IndexConventionAndResultByte", "intf:." + Bytes({1, 2, 3, 4, 3, 1}), true},
    {"WithParameters", "intf:." + Bytes({1, 2, 3, 4, 0, 0, 1, 0}), true},
    {"FiveBytesAfterThePrefix", "intf:." + Bytes({1, 2, 3, 4, 3}), false},
    {"PrefixOnly", "intf:.", false},
    {"NoDotAfterTheColon", "intf:" + Bytes({1, 2, 3, 4, 3, 1, 0}), false},
    {"AnotherPrefix", "intx:." + Bytes({1, 2, 3, 4, 3, 1}), false},
};
// Parameter names come from each case's label through TestNameOf.
INSTANTIATE_TEST_SUITE_P(Intf, InterfaceImportTest, ::testing::ValuesIn(kImportCases),
                         [](const ::testing::TestParamInfo<ImportCase>& param) {
                             return testing_support::TestNameOf(param.param.Label);
                         });

// ---- Scripts calling interface methods ----

// Another interface the counter object does not implement, registered to show that a table
// is chosen by the object.
class IOther : public rtl::IUnknown {
public:
    // Registered only in the OnlyOther setup and never called by any script here.
    virtual std::int32_t Other() = 0;
};

// Global so that the plain host functions below can reach the object the runner creates. Each call
// wraps it in a new interface pointer handed to the script.
TCounter* counter = nullptr;
rtl::InterfacePtr<ICounter> MakeCounter() { return rtl::InterfacePtr<ICounter>(counter); }
rtl::InterfacePtr<IBigCounter> MakeBigCounter() { return rtl::InterfacePtr<IBigCounter>(counter); }

// Chooses which method tables the runner registers: in declared order, with Next and Reset
// swapped, only a table for IOther, or tables for both ICounter and IBigCounter.
enum class Registration { Ordered, Swapped, OnlyOther, CounterAndBig };

class InterfaceRunner : public testing_support::ScriptRunner {
public:
    // The counter receives the address of alive, and the destructor later expects alive to be
    // false. held keeps a host-side reference for the runner's lifetime.
    explicit InterfaceRunner(Registration registration) {
        counter = new TCounter(&alive);
        held = rtl::InterfacePtr<ICounter>(counter);
        // Declares the interfaces to the compiler. ICounter gets Next, Reset and Fill in that
        // order. IBigCounter derives from it and adds Twice, so Twice comes after the three
        // inherited methods.
        OnSystem = [](TPSPascalCompiler& self) {
            TGUID guid{};
            StringToGUID("{6A1E0001-1111-2222-0102-030405060708}", guid);
            TPSInterface* intf = self.AddInterface(self.FindInterface("IUnknown"), guid, "ICounter");
            intf->RegisterMethod("function Next(Step: Integer): Integer;", cdStdCall);
            intf->RegisterMethod("procedure Reset;", cdStdCall);
            intf->RegisterMethod("procedure Fill(var Total: Integer);", cdStdCall);
            StringToGUID("{6A1E0002-1111-2222-0102-030405060708}", guid);
            TPSInterface* big = self.AddInterface(intf, guid, "IBigCounter");
            big->RegisterMethod("function Twice: Int64;", cdStdCall);
            self.AddDelphiFunction("function MakeCounter: ICounter;");
            self.AddDelphiFunction("function MakeBigCounter: IBigCounter;");
        };
        RegisterDelphiFunction(exec, "MakeCounter", &MakeCounter, cdRegister);
        RegisterDelphiFunction(exec, "MakeBigCounter", &MakeBigCounter, cdRegister);
        // The compiler's declaration order fixes the index the script calls by. The registration
        // decides the host table that index is looked up in, so Swapped places Reset where the
        // script expects Next.
        switch (registration) {
            case Registration::Ordered:
                binder::RegisterInterfaceMethods<ICounter>(exec, &ICounter::Next, &ICounter::Reset, &ICounter::Fill);
                break;
            case Registration::Swapped:
                binder::RegisterInterfaceMethods<ICounter>(exec, &ICounter::Reset, &ICounter::Next, &ICounter::Fill);
                break;
            case Registration::OnlyOther:
                binder::RegisterInterfaceMethods<IOther>(exec, &IOther::Other);
                break;
            case Registration::CounterAndBig:
                binder::RegisterInterfaceMethods<ICounter>(exec, &ICounter::Next, &ICounter::Reset, &ICounter::Fill);
                // IBigCounter's table repeats the inherited methods first, so Twice sits at the
                // index just after them.
                binder::RegisterInterfaceMethods<IBigCounter>(exec, &ICounter::Next, &ICounter::Reset,
                                                              &ICounter::Fill, &IBigCounter::Twice);
                break;
        }
    }
    // Clearing exec drops the script's references before held releases the host's, after which
    // alive must be false.
    ~InterfaceRunner() {
        exec.Clear();
        held.Reset();
        EXPECT_FALSE(alive);  // every reference the script took is released
    }

    bool alive = false;
    rtl::InterfacePtr<ICounter> held;
};

// The result is built digit by digit. Next(2) then Next(3) gives 5, and Fill adds 2 to 100, so R
// becomes 5 * 1000 + 102 = 5102. After Reset, Next(0) gives 0, and 5102 * 10 + 0 = 51020.
TEST(InterfaceCallTest, MethodsRunOnTheHostObject) {
    InterfaceRunner runner(Registration::Ordered);
    ASSERT_TRUE(runner.Run({"Integer", "var C: ICounter; T: Integer;",
                            "C := MakeCounter; C.Next(2); T := 100; C.Fill(T); R := C.Next(3) * 1000 + T; "
                            "C.Reset; R := R * 10 + C.Next(0);"}))
        << runner.Error();
    EXPECT_EQ(runner.Result(), "51020");  // Next: 5, Fill: 100 + 2, then 0 after Reset
}

// Next(21) leaves the counter at 21, so Twice returns 42. This is reached only through the
// IBigCounter table, which is registered here alongside ICounter's.
TEST(InterfaceCallTest, DerivedInterfaceUsesTheMostDerivedTable) {
    InterfaceRunner runner(Registration::CounterAndBig);
    ASSERT_TRUE(runner.Run({"Int64", "var B: IBigCounter;", "B := MakeBigCounter; B.Next(21); R := B.Twice;"}))
        << runner.Error();
    EXPECT_EQ(runner.Result(), "42");
}

// The call on the unassigned interface stops the run before R := 2, so R keeps 1.
TEST(InterfaceCallTest, NilInterfaceIsANullPointerError) {
    InterfaceRunner runner(Registration::Ordered);
    ASSERT_TRUE(runner.Load({"Integer", "var C: ICounter;", "R := 1; C.Reset; R := 2;"}));
    EXPECT_FALSE(runner.exec.RunScript());
    EXPECT_EQ(runner.exec.ExceptionCode(), erNullPointerException);
    EXPECT_EQ(runner.Error(), "Null Pointer Exception");
    EXPECT_EQ(runner.Result(), "1");
}

// Body always sets R to 1 first. R still being 1 afterwards shows that the refused call ran no
// method that wrote a result.
struct FailingCallCase {
    const char* Label;
    Registration With;
    const char* Body;
};

void PrintTo(const FailingCallCase& c, std::ostream* os) { *os << c.Label; }

class InterfaceCallFailureTest : public ::testing::TestWithParam<FailingCallCase> {};

// A method table that does not fit ends the call with erCouldNotCallProc, never a crash and
// never a call of the wrong method with misread parameters.
TEST_P(InterfaceCallFailureTest, CouldNotCallProc) {
    const FailingCallCase& c = GetParam();
    InterfaceRunner runner(c.With);
    ASSERT_TRUE(runner.Load({"Integer", "var C: ICounter; B: IBigCounter;", c.Body}));
    EXPECT_FALSE(runner.exec.RunScript());
    EXPECT_EQ(runner.exec.ExceptionCode(), erCouldNotCallProc) << runner.Error();
    EXPECT_EQ(runner.Result(), "1");
}

// Swapped puts Reset's signature at Next's index. OnlyOther registers no table for the counter's
// interfaces. Ordered has no IBigCounter table, so Twice's index falls beyond ICounter's three
// entries.
const FailingCallCase kFailingCalls[] = {
    {"SignatureAtTheIndexDisagrees", Registration::Swapped, "R := 1; C := MakeCounter; R := C.Next(1);"},
    {"NoTableForTheObject", Registration::OnlyOther, "R := 1; C := MakeCounter; C.Reset; R := 2;"},
    {"IndexBeyondTheTable", Registration::Ordered, "R := 1; B := MakeBigCounter; R := B.Twice;"},
};
INSTANTIATE_TEST_SUITE_P(Intf, InterfaceCallFailureTest, ::testing::ValuesIn(kFailingCalls),
                         [](const ::testing::TestParamInfo<FailingCallCase>& param) {
                             return testing_support::TestNameOf(param.param.Label);
                         });

}  // namespace
}  // namespace ps
