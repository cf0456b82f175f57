// The script component: the order of the import hooks, registrations that are only possible
// while compiling, recompiling from scratch, running, errors and plug-in lifetime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/component/script.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace ps {
namespace {

// Shared by every test, so the hook-order test clears it before it starts; each LoggingPlugin hook
// appends to it in call order.
std::vector<std::string> g_log;

// Every hook override records "<name>.<hook>", so two instances with different names show both the
// order of the hooks and the order of the plug-ins within each hook.
class LoggingPlugin : public TPSPlugin {
public:
    explicit LoggingPlugin(std::string name) : name_(std::move(name)) {}
    void CompOnUses(TPSScript&) override { g_log.push_back(name_ + ".CompOnUses"); }
    void ExecOnUses(TPSScript&) override { g_log.push_back(name_ + ".ExecOnUses"); }
    void CompileImport1(TPSScript&) override { g_log.push_back(name_ + ".CompileImport1"); }
    void CompileImport2(TPSScript&) override { g_log.push_back(name_ + ".CompileImport2"); }
    void ExecImport1(TPSScript&, TPSRuntimeClassImporter&) override { g_log.push_back(name_ + ".ExecImport1"); }
    void ExecImport2(TPSScript&, TPSRuntimeClassImporter&) override { g_log.push_back(name_ + ".ExecImport2"); }

private:
    std::string name_;
};

// Bound to scripts through AddFunction; the script's Twice(21) gives 42, which Output then records
// as "42;".
std::int32_t Twice(std::int32_t v) { return 2 * v; }
rtl::UnicodeString g_output;
// Appends s followed by ';', so successive script calls build one string, e.g. Output('bound')
// then Output('0') gives "bound;0;".
void Output(const rtl::UnicodeString& s) { g_output = g_output + s + u";"; }

// Splits the text into lines, so sources with "\n" keep their line numbers, as the runtime-error
// test needs for its row 4.
void SetScript(TPSScript& script, const std::string& text) {
    rtl::TStringList lines;
    lines.SetText(rtl::AnsiToUnicode(text));
    script.SetScript(lines);
}

std::vector<std::string> Messages(const TPSScript& constScript) {
    // CompilerMessageCount and CompilerErrorToStr are called through a non-const reference, hence
    // the cast away from const.
    auto& script = const_cast<TPSScript&>(constScript);
    std::vector<std::string> lines;
    for (std::uint32_t i = 0; i < script.CompilerMessageCount(); ++i) lines.push_back(script.CompilerErrorToStr(i).str());
    return lines;
}

TEST(ScriptComponent, ImportHooksRunInTheirFixedOrder) {
    g_log.clear();
    TPSScript script;
    LoggingPlugin first("p1"), second("p2");
    script.Plugins().AddPlugin(&first);
    script.Plugins().Add();  // an item without a plug-in is skipped
    script.Plugins().AddPlugin(&second);
    script.OnExecImport = [](rtl::TObject*, TPSExec&, TPSRuntimeClassImporter&) { g_log.push_back("OnExecImport"); };
    script.OnCompImport = [](rtl::TObject*, TPSPascalCompiler&) { g_log.push_back("OnCompImport"); };
    script.OnCompile = [](TPSScript*) { g_log.push_back("OnCompile"); };
    SetScript(script, "begin end.");
    ASSERT_TRUE(script.Compile()) << ::testing::PrintToString(Messages(script));
    // Expected order: ExecImport1 for each plug-in, then OnExecImport, then ExecImport2,
    // ExecOnUses, CompOnUses and CompileImport1 per plug-in, then OnCompImport, CompileImport2 and
    // finally OnCompile. Within each step the plug-ins run in collection order, and the empty item
    // adds no entry.
    const std::vector<std::string> expected = {
        "p1.ExecImport1", "p2.ExecImport1", "OnExecImport",      "p1.ExecImport2",     "p2.ExecImport2",
        "p1.ExecOnUses",  "p2.ExecOnUses",  "p1.CompOnUses",     "p2.CompOnUses",      "p1.CompileImport1",
        "p2.CompileImport1", "OnCompImport", "p1.CompileImport2", "p2.CompileImport2", "OnCompile",
    };
    EXPECT_EQ(g_log, expected);
}

TEST(ScriptComponent, FunctionsAreAddedOnlyWhileCompiling) {
    TPSScript script;
    // Outside OnCompile there is nothing to register into, so the call is refused.
    EXPECT_FALSE(script.AddFunction(&Twice, "function Twice(V: Integer): Integer;")) << "before Compile";
    bool addedInside = false;
    bool mismatchRefused = false;
    bool badDeclarationRefused = false;
    script.OnCompile = [&](TPSScript* s) {
        addedInside = s->AddFunction(&Twice, "function Twice(V: Integer): Integer;");
        // The declared name differs and it takes a var parameter that Twice does not have, so the
        // call returns false.
        mismatchRefused = !s->AddFunction(&Twice, "function Thrice(var V: Integer): Integer;");
        // Malformed: no procedure name and no closing parenthesis.
        badDeclarationRefused = !s->AddFunction(&Output, "procedure (s: string");
        // Its result is not checked, but the script below calls Output, so compiling depends on it
        // being added.
        s->AddFunction(&Output, "procedure Output(s: string);");
    };
    SetScript(script, "begin Output(IntToStr(Twice(21))); end.");
    ASSERT_TRUE(script.Compile()) << ::testing::PrintToString(Messages(script));
    EXPECT_TRUE(addedInside);
    EXPECT_TRUE(mismatchRefused) << "the C++ function takes no var parameter";
    EXPECT_TRUE(badDeclarationRefused);
    EXPECT_FALSE(script.AddFunction(&Twice, "function Twice2(V: Integer): Integer;")) << "after a successful Compile";
    g_output = u"";
    ASSERT_TRUE(script.Execute()) << script.ExecErrorToString().str();
    EXPECT_EQ(rtl::Utf16ToUtf8(g_output.view()), "42;");

    // Thrice was refused in OnCompile, so compiling a script that calls it must fail.
    SetScript(script, "begin Output(IntToStr(Thrice(1))); end.");
    EXPECT_FALSE(script.Compile()) << "a refused declaration leaves no name behind";
}

TEST(ScriptComponent, ASecondCompileStartsFromScratch) {
    TPSScript script;
    bool withTwice = true;
    script.OnCompile = [&](TPSScript* s) {
        if (withTwice) s->AddFunction(&Twice, "function Twice(V: Integer): Integer;");
    };
    SetScript(script, "var i: Integer; begin i := Twice(2); end.");
    ASSERT_TRUE(script.Compile());
    withTwice = false;
    // OnCompile runs again but adds nothing this time, so the earlier registration of Twice does
    // not survive; the error points at column 28, where "Twice" starts in the source.
    EXPECT_FALSE(script.Compile());
    EXPECT_EQ(Messages(script), (std::vector<std::string>{"[Error] (1:28): Unknown identifier 'Twice'"}));
}

TEST(ScriptComponent, RuntimeErrorsAreDescribedByItsProperties) {
    TPSScript script;
    SetScript(script, "var a, b: Integer;\nbegin\n  b := 0;\n  a := 1 div b;\nend.");
    ASSERT_TRUE(script.Compile());
    EXPECT_FALSE(script.Execute());
    EXPECT_EQ(script.ExecErrorCode(), ErDivideByZero);
    EXPECT_EQ(script.ExecErrorToString(), "divide by Zero");
    EXPECT_EQ(script.ExecErrorRow(), 4u);
    EXPECT_EQ(script.ExecErrorCol(), 3u);
}

TEST(ScriptComponent, RunningStateIsChecked) {
    TPSScript script;
    EXPECT_THROW(
        {
            try {
                script.Stop();
            } catch (const rtl::Exception& e) {
                EXPECT_STREQ(e.what(), "Not running");
                // Rethrows so EXPECT_THROW still sees the exception after its message has been
                // checked.
                throw;
            }
        },
        rtl::Exception);
    // Static because the unary + converts the lambda into a plain function pointer, which is only
    // possible when it captures nothing.
    static TPSScript* running = nullptr;
    static std::string nested;
    running = &script;
    script.OnCompile = [](TPSScript* s) {
        s->AddFunction(+[]() {
            try {
                // The nested Execute throws while the outer run is active; catching it here lets
                // the outer Execute still return true.
                running->Execute();
            } catch (const rtl::Exception& e) {
                nested = e.what();
            }
        }, "procedure Again;");
    };
    SetScript(script, "begin Again; end.");
    ASSERT_TRUE(script.Compile());
    EXPECT_TRUE(script.Execute());
    EXPECT_EQ(nested, "Script engine already running");
}

TEST(ScriptComponent, RegisteredVariablesAreBoundByName) {
    TPSScript script;
    script.OnCompile = [](TPSScript* s) {
        s->AddRegisteredVariable("Shared", "TObject");
        s->AddRegisteredVariable("Number", "Integer");
        s->AddFunction(&Output, "procedure Output(s: string);");
    };
    // Shared is declared as TObject, so the class is registered for the compiler here and for the
    // runtime on the next line.
    script.OnCompImport = [](rtl::TObject*, TPSPascalCompiler& c) { c.AddClassN(nullptr, "TObject"); };
    script.OnExecImport = [](rtl::TObject*, TPSExec&, TPSRuntimeClassImporter& r) { r.Add(rtl::TObject::StaticClass()); };
    SetScript(script, "begin if Shared <> nil then Output('bound'); Output(IntToStr(Number)); end.");
    ASSERT_TRUE(script.Compile()) << ::testing::PrintToString(Messages(script));
    rtl::TObject object;
    // The name is matched regardless of case: "SHARED" binds the script's Shared.
    EXPECT_TRUE(script.SetVarToInstance("SHARED", &object));
    // The call still succeeds, but Number keeps its default 0, which is why the output ends with
    // "0;".
    EXPECT_TRUE(script.SetVarToInstance("Number", &object)) << "a variable of another type is left as it is";
    EXPECT_FALSE(script.SetVarToInstance("Missing", &object));
    g_output = u"";
    ASSERT_TRUE(script.Execute()) << script.ExecErrorToString().str();
    EXPECT_EQ(rtl::Utf16ToUtf8(g_output.view()), "bound;0;");
}

TEST(ScriptComponent, AFreedPluginLeavesTheCollection) {
    TPSScript script;
    auto* plugin = new LoggingPlugin("gone");
    LoggingPlugin kept("kept");
    script.Plugins().AddPlugin(plugin);
    script.Plugins().AddPlugin(&kept);
    script.Plugins().AddPlugin(plugin);
    ASSERT_EQ(script.Plugins().Count(), 3);
    // Deleting the plug-in removes both items that refer to it, taking the count from 3 to 1.
    delete plugin;
    ASSERT_EQ(script.Plugins().Count(), 1);
    EXPECT_EQ(script.Plugins().Item(0)->Plugin(), &kept);
    // The item's display name is empty; it is not taken from the plug-in's own name.
    EXPECT_EQ(rtl::Utf16ToUtf8(script.Plugins().Item(0)->DisplayName().view()), "");
}

TEST(ScriptComponent, UnknownUnitsAskTheHost) {
    TPSScript script;
    SetScript(script, "uses Helpers; begin Output(Greeting); end.");
    EXPECT_FALSE(script.Compile());
    // Without OnFindUnknownFile the unit cannot be found, and the error is reported at column 6,
    // where "Helpers" starts.
    EXPECT_EQ(Messages(script), (std::vector<std::string>{"[Error] (1:6): Unknown identifier ''"}));
    script.OnCompile = [](TPSScript* s) { s->AddFunction(&Output, "procedure Output(s: string);"); };
    script.OnFindUnknownFile = [](rtl::TObject*, const rtl::AnsiString&, rtl::AnsiString& fileName,
                                  rtl::AnsiString& output) {
        // The name arrives in upper case, so the comparison uses "HELPERS"; the unit's source is
        // handed back through output.
        if (fileName != "HELPERS") return false;
        output = "unit Helpers; function Greeting: string; begin Result := 'hi'; end; end.";
        return true;
    };
    ASSERT_TRUE(script.Compile()) << ::testing::PrintToString(Messages(script));
    g_output = u"";
    ASSERT_TRUE(script.Execute());
    EXPECT_EQ(rtl::Utf16ToUtf8(g_output.view()), "hi;");
}

}  // namespace
}  // namespace ps
