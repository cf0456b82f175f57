// The debugger component: breakpoints (once per entry into their row, following a renamed main
// file), stepping into and over procedures, pausing and resuming from its events with the state
// checks of each command, and the watch texts of every kind of value.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/component/script_debugger.h"
#include "engine/component/watch_text.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace ps {
namespace {

// TStringList splits the text at its line breaks, and the script takes the resulting lines as its
// source.
void SetScript(TPSScript& script, const std::string& text) {
    rtl::TStringList lines;
    lines.SetText(rtl::AnsiToUnicode(text));
    script.SetScript(lines);
}

// Joins every compiler message, one per line, for a failed compile's output.
std::string Messages(TPSScript& script) {
    std::string text;
    for (std::uint32_t i = 0; i < script.CompilerMessageCount(); ++i) text += script.CompilerErrorToStr(i).str() + "\n";
    return text;
}

// The row (from 1) of the first line of `text` that contains `marker`.
std::uint32_t RowOf(const std::string& text, std::string_view marker) {
    const std::size_t at = text.find(marker);
    EXPECT_NE(at, std::string::npos) << marker;
    const auto end = text.begin() + static_cast<std::ptrdiff_t>(at);
    // Counts the line breaks before the marker and adds 1. A marker on the third line has two
    // breaks before it, so its row is 3.
    return 1 + static_cast<std::uint32_t>(std::count(text.begin(), end, '\n'));
}

// The message of the rtl::Exception that `action` raises ("" when it raises none).
std::string RaisedMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const rtl::Exception& e) {
        // Only rtl::Exception is caught. The empty string for "nothing raised" is what the state
        // table in CommandsCheckTheExecutorsState uses to mean "accepted".
        return e.what();
    }
    return "";
}

class ScriptDebuggerTest : public ::testing::Test {
protected:
    void Compile(const std::string& text) {
        // The text is kept so that Row can find markers in the script that was actually compiled.
        text_ = text;
        SetScript(debugger, text);
        ASSERT_TRUE(debugger.Compile()) << Messages(debugger);
    }
    std::uint32_t Row(std::string_view marker) const { return RowOf(text_, marker); }
    void BreakAt(std::string_view marker) {
        // Breakpoints are set under MainFileName, so they follow the main file when it is renamed.
        debugger.SetBreakPoint(debugger.MainFileName(), static_cast<std::int32_t>(Row(marker)));
    }
    // Rows at which OnBreakpoint fired.
    void RecordBreakpoints() {
        debugger.OnBreakpoint = [this](rtl::TObject*, const rtl::AnsiString&, std::uint32_t, std::uint32_t row,
                                       std::uint32_t) { hits.push_back(row); };
    }
    // Every turn of the pause loop records the row it waits at and then calls `command`; a run
    // that keeps pausing far longer than any test expects is stopped.
    void OnEachPause(std::function<void()> command) {
        debugger.OnIdle = [this, command](rtl::TObject*) {
            // CurrentRow is read before the command runs, so each entry is the row the script
            // waited at.
            paused.push_back(debugger.Exec().CurrentRow());
            // After 100 recorded turns, Stop replaces the command, so a run that keeps pausing
            // still ends.
            if (paused.size() > 100) debugger.Stop();
            else command();
        };
    }

    TPSScriptDebugger debugger;
    // Rows recorded by RecordBreakpoints, in firing order.
    std::vector<std::uint32_t> hits;
    // Rows recorded by OnEachPause, one per turn of the pause loop.
    std::vector<std::uint32_t> paused;

private:
    std::string text_;
};

// ---------------------------------------------------------------------------------------------
// Breakpoints

TEST(ScriptDebuggerBreakpoints, OneEntryPerFileAndRow) {
    TPSScriptDebugger debugger;
    debugger.SetBreakPoint("", 3);
    debugger.SetBreakPoint("", 3);
    debugger.SetBreakPoint("unit.kvps", 3);
    debugger.SetBreakPoint("Unit.kvps", 3);  // file names are compared exactly
    debugger.SetBreakPoint("", 7);
    // The repeated ("", 3) is kept once, and "unit.kvps" and "Unit.kvps" are two entries, so the
    // five calls leave 4.
    EXPECT_EQ(debugger.BreakPointCount(), 4);
    EXPECT_TRUE(debugger.HasBreakPoint("unit.kvps", 3));
    EXPECT_FALSE(debugger.HasBreakPoint("UNIT.KVPS", 3));
    EXPECT_FALSE(debugger.HasBreakPoint("", 4));

    debugger.ClearBreakPoint("", 4);  // none there: nothing happens
    EXPECT_EQ(debugger.BreakPointCount(), 4);
    debugger.ClearBreakPoint("Unit.kvps", 3);
    EXPECT_EQ(debugger.BreakPointCount(), 3);
    EXPECT_FALSE(debugger.HasBreakPoint("Unit.kvps", 3));
    EXPECT_TRUE(debugger.HasBreakPoint("unit.kvps", 3));
    // After ("Unit.kvps", 3) goes, the list is ("", 3), ("unit.kvps", 3), ("", 7), so index 2 is
    // row 7.
    EXPECT_EQ(debugger.BreakPoint(2).Line(), 7) << "the others keep their order";

    debugger.ClearBreakPoints();
    EXPECT_EQ(debugger.BreakPointCount(), 0);
}

TEST(ScriptDebuggerBreakpoints, RenamingTheMainFileMovesItsBreakpoints) {
    TPSScriptDebugger debugger;
    debugger.SetBreakPoint("", 1);
    debugger.SetBreakPoint("main.kvps", 2);  // already on the new name: dropped
    debugger.SetBreakPoint("", 2);
    debugger.SetBreakPoint("other.kvps", 4);  // another file: untouched
    debugger.SetMainFileName("main.kvps");
    EXPECT_EQ(debugger.MainFileName(), "main.kvps");
    // ("", 1) and ("", 2) move to "main.kvps". ("", 2) lands on the existing ("main.kvps", 2), so
    // only one of them stays, and with "other.kvps" that makes 3.
    ASSERT_EQ(debugger.BreakPointCount(), 3);
    EXPECT_TRUE(debugger.HasBreakPoint("main.kvps", 1)) << "found through the new name's hash";
    EXPECT_TRUE(debugger.HasBreakPoint("main.kvps", 2));
    EXPECT_TRUE(debugger.HasBreakPoint("other.kvps", 4));
    EXPECT_FALSE(debugger.HasBreakPoint("", 1));
    // A moved breakpoint carries the hash of its new name.
    EXPECT_EQ(debugger.BreakPoint(0).FileNameHash(), static_cast<std::int32_t>(NameHash("main.kvps")));

    debugger.SetMainFileName("main.kvps");  // the same name: nothing moves
    EXPECT_EQ(debugger.BreakPointCount(), 3);
}

TEST_F(ScriptDebuggerTest, ABreakpointFiresOncePerEntryIntoItsRow) {
    Compile(
        "var i, s: Integer;\n"
        "begin {begin}\n"
        "  s := 0; s := s + 1; {two}\n"
        "  i := 0;\n"
        "  while i < 3 do\n"
        "  begin\n"
        "    i := i + 1; {body}\n"
        "  end;\n"
        "  for i := 1 to 3 do s := s + i; {loop}\n"
        "end.\n");
    // The row of "begin" holds no statement start, so this breakpoint never fires and is absent
    // from the expected hits.
    BreakAt("{begin}");  // no statement starts there
    BreakAt("{two}");
    BreakAt("{body}");
    BreakAt("{loop}");
    RecordBreakpoints();
    std::vector<std::uint32_t> reported;
    debugger.OnLineInfo = [&](rtl::TObject* sender, const rtl::AnsiString& fileName, std::uint32_t, std::uint32_t row,
                              std::uint32_t) {
        EXPECT_EQ(sender, &debugger);
        EXPECT_EQ(fileName, "");
        reported.push_back(row);
    };
    ASSERT_TRUE(debugger.Execute()) << "without an idle handler a pause ends at once";
    // The {two} row holds two statements, and both are reported to OnLineInfo, but its breakpoint
    // fires only on entering the row.
    EXPECT_EQ(std::count(reported.begin(), reported.end(), Row("{two}")), 2) << "both statements are reported";
    // The while body fires once per iteration, three times. The for loop on one line stays in its
    // row while it repeats, so it fires once.
    const std::vector<std::uint32_t> expected = {Row("{two}"), Row("{body}"), Row("{body}"), Row("{body}"),
                                                 Row("{loop}")};
    EXPECT_EQ(hits, expected);
    // s is 1 after {two}, and the loop adds 1 + 2 + 3, so it ends at 7.
    EXPECT_EQ(debugger.GetVarContents("s"), "7");
}

TEST_F(ScriptDebuggerTest, TheLastRowReportedIsRememberedAcrossRuns) {
    // The whole script sits on row 1, so the first run enters row 1 once and ends there.
    Compile("var s: Integer; begin s := 1; s := 2; end.");
    debugger.SetBreakPoint("", 1);
    RecordBreakpoints();
    ASSERT_TRUE(debugger.Execute());
    ASSERT_TRUE(debugger.Execute());
    EXPECT_EQ(hits, (std::vector<std::uint32_t>{1})) << "the second run starts on the row the first one ended on";
}

TEST_F(ScriptDebuggerTest, BreakpointsFollowTheMainFileName) {
    Compile("var s: Integer;\nbegin\n  s := 1;\nend.");
    // Set under the empty name and then moved by the rename.
    debugger.SetBreakPoint("", 3);
    debugger.SetMainFileName("main.kvps");
    std::vector<std::string> files;
    debugger.OnBreakpoint = [&](rtl::TObject*, const rtl::AnsiString& fileName, std::uint32_t, std::uint32_t row,
                                std::uint32_t) {
        files.push_back(fileName.str());
        hits.push_back(row);
    };
    ASSERT_TRUE(debugger.Execute());
    EXPECT_EQ(hits, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(files, (std::vector<std::string>{"main.kvps"}))
        << "the main file's name stands in for the executor's empty one";
}

// ---------------------------------------------------------------------------------------------
// Stepping

const std::string kProcedureScript =
    "procedure Bump(var x: Integer);\n"
    "begin\n"
    "  x := x + 1; {first}\n"
    "  x := x + 1; {second}\n"
    "end; {procend}\n"
    "var n: Integer;\n"
    "begin\n"
    "  n := 0; {start}\n"
    "  Bump(n); {call}\n"
    "  n := n * 10; {after}\n"
    "end. {mainend}\n";

TEST_F(ScriptDebuggerTest, StepIntoEntersTheProcedure) {
    Compile(kProcedureScript);
    OnEachPause([this] { debugger.StepInto(); });
    // StepInto is accepted on a loaded script before it runs, so the first turn of the pause loop
    // comes at the first line.
    debugger.StepInto();  // accepted before Execute: the run stops at its first line
    ASSERT_TRUE(debugger.Execute());
    // Stepping into pauses on every row with code, including the procedure's "end" and the
    // program's "end.".
    const std::vector<std::uint32_t> expected = {Row("{start}"), Row("{call}"),  Row("{first}"),  Row("{second}"),
                                                 Row("{procend}"), Row("{after}"), Row("{mainend}")};
    EXPECT_EQ(paused, expected);
    // Bump adds 2 to n, then n is multiplied by 10: (0 + 2) × 10 = 20.
    EXPECT_EQ(debugger.GetVarContents("n"), "20");
}

TEST_F(ScriptDebuggerTest, StepOverPassesTheCall) {
    Compile(kProcedureScript);
    OnEachPause([this] { debugger.StepOver(); });
    debugger.StepInto();
    ASSERT_TRUE(debugger.Execute());
    // At {call}, StepOver runs all of Bump without pausing and waits again at {after}.
    EXPECT_EQ(paused, (std::vector<std::uint32_t>{Row("{start}"), Row("{call}"), Row("{after}"), Row("{mainend}")}));
}

TEST_F(ScriptDebuggerTest, StepOverFromInsideTheProcedureReturnsToTheCaller) {
    Compile(kProcedureScript);
    BreakAt("{second}");
    std::vector<std::string> watched;
    OnEachPause([&] {
        watched.push_back(debugger.GetVarContents("x").str());
        debugger.StepOver();
    });
    ASSERT_TRUE(debugger.Execute());
    EXPECT_EQ(paused,
              (std::vector<std::uint32_t>{Row("{second}"), Row("{procend}"), Row("{after}"), Row("{mainend}")}));
    // At {second} only the first increment has run, so x is 1, and at {procend} it is 2. Back in
    // the main program x is not in scope.
    EXPECT_EQ(watched, (std::vector<std::string>{"1", "2", "Unknown Identifier", "Unknown Identifier"}))
        << "the var parameter shows the caller's variable while inside the procedure";
}

// ---------------------------------------------------------------------------------------------
// Pause, resume and the state checks

TEST_F(ScriptDebuggerTest, APauseAskedForFromAnEventIsResumedFromTheIdleHandler) {
    Compile(
        "var i, total: Integer;\n"
        "begin\n"
        "  total := 0;\n"
        "  for i := 1 to 5 do\n"
        "    total := total + i; {body}\n"
        "end.\n");
    int bodyReports = 0;
    debugger.OnLineInfo = [&](rtl::TObject*, const rtl::AnsiString&, std::uint32_t, std::uint32_t row, std::uint32_t) {
        // The pause is asked for on the third report of the body row, before that iteration's
        // addition has run.
        if (row == Row("{body}") && ++bodyReports == 3) debugger.Pause();
    };
    std::vector<std::string> seen;
    OnEachPause([&] {
        EXPECT_TRUE(debugger.Running()) << "a paused script is still running";
        EXPECT_EQ(debugger.Exec().DebugMode(), dmPaused);
        seen = {debugger.GetVarContents("i").str(), debugger.GetVarContents("total").str()};
        debugger.Resume();
    });
    ASSERT_TRUE(debugger.Execute());
    EXPECT_EQ(paused, (std::vector<std::uint32_t>{Row("{body}")})) << "one turn: Resume ends the pause";
    // At that point i is 3 and total is 1 + 2 = 3.
    EXPECT_EQ(seen, (std::vector<std::string>{"3", "3"})) << "paused before the third addition";
    // After Resume the loop finishes: 1 + 2 + 3 + 4 + 5 = 15.
    EXPECT_EQ(debugger.GetVarContents("total"), "15");
}

TEST_F(ScriptDebuggerTest, StopFromThePauseEndsTheRun) {
    Compile(
        "var total: Integer;\n"
        "begin\n"
        "  total := 1; {first}\n"
        "  total := 2;\n"
        "end.\n");
    BreakAt("{first}");
    // Stop ends the run at the first pause, so the next line never runs.
    OnEachPause([this] { debugger.Stop(); });
    debugger.Execute();
    EXPECT_EQ(paused.size(), 1u);
    EXPECT_NE(debugger.GetVarContents("total"), "2") << "the line after the breakpoint did not run";
}

TEST_F(ScriptDebuggerTest, CommandsCheckTheExecutorsState) {
    struct Expectation {
        const char* state;
        // Each field holds the message the command raises, and the empty string means the command
        // was accepted.
        const char* pause;  // "" means accepted
        const char* resume;
        const char* stepInto;
        const char* stepOver;
    };
    auto check = [this](const Expectation& e) {
        SCOPED_TRACE(e.state);
        EXPECT_EQ(RaisedMessage([this] { debugger.Pause(); }), e.pause);
        EXPECT_EQ(RaisedMessage([this] { debugger.Resume(); }), e.resume);
        EXPECT_EQ(RaisedMessage([this] { debugger.StepInto(); }), e.stepInto);
        EXPECT_EQ(RaisedMessage([this] { debugger.StepOver(); }), e.stepOver);
        // Run clears a step or pause that was just accepted, so the next check starts in the same
        // state.
        debugger.Exec().Run();  // forget an accepted step
    };
    // With nothing loaded, Pause and Resume report "Not running" and the steps report "No script".
    check({"nothing loaded", "Not running", "Not running", "No script", "No script"});

    Compile("var a, b: Integer;\nbegin\n  b := 0;\n  a := 1 div b;\nend.");
    check({"loaded", "Not running", "Not running", "", ""});

    // "1 div b" with b = 0 fails at run time, so Execute returns false.
    ASSERT_FALSE(debugger.Execute());
    ASSERT_EQ(debugger.Exec().Status(), isPaused) << "a runtime error leaves the executor paused";
    check({"after a runtime error", "Not running", "Not running", "No script", "No script"});
    debugger.Stop();
    // Only after Stop are the steps accepted again.
    check({"stopped after the error", "Not running", "Not running", "", ""});

    std::vector<Expectation> whileRunning;
    // Inside the run, an accepted Pause leads to a pause turn, and this handler resumes it so the
    // run can go on.
    OnEachPause([&] { debugger.Resume(); });
    debugger.OnLineInfo = [&](rtl::TObject*, const rtl::AnsiString&, std::uint32_t, std::uint32_t, std::uint32_t) {
        // Only the first reported row runs the checks, so the table is checked once.
        if (!whileRunning.empty()) return;
        whileRunning.push_back({"running", "", "", "", ""});
        check(whileRunning.back());
    };
    debugger.Execute();
    EXPECT_EQ(whileRunning.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Watch texts of script variables

void DeclareHostClasses(TPSPascalCompiler& c) {
    // Declares the compile-time class tree TObject → TPersistent → TComponent and TPersistent →
    // TStrings → TStringList. Of these, only TComponent registers its published properties.
    TPSCompileTimeClass* object = c.AddClassN(nullptr, "TObject");
    TPSCompileTimeClass* persistent = c.AddClass(object, rtl::TPersistent::StaticClass());
    c.AddClass(persistent, rtl::TComponent::StaticClass())->RegisterPublishedProperties();
    c.AddClass(c.AddClass(persistent, rtl::TStrings::StaticClass()), rtl::TStringList::StaticClass());
}

void RegisterHostClasses(TPSRuntimeClassImporter& r) {
    // The runtime counterparts of the classes declared in DeclareHostClasses.
    r.Add(rtl::TObject::StaticClass());
    r.Add(rtl::TPersistent::StaticClass());
    r.Add(rtl::TComponent::StaticClass());
    r.Add(rtl::TStrings::StaticClass());
    r.Add(rtl::TStringList::StaticClass());
}

class ScriptDebuggerWatchTest : public ScriptDebuggerTest {
protected:
    ScriptDebuggerWatchTest() {
        // Gives the component the name and tag that the watches on Box read.
        box.SetName(u"Box1");
        box.SetTag(7);
        debugger.OnCompImport = [](rtl::TObject*, TPSPascalCompiler& c) { DeclareHostClasses(c); };
        debugger.OnExecImport = [](rtl::TObject*, TPSExec&, TPSRuntimeClassImporter& r) { RegisterHostClasses(r); };
        debugger.OnCompile = [](TPSScript* s) {
            // The variables exist at compile time through OnCompile, and OnExecute binds them to
            // the fixture's objects before each run.
            s->AddRegisteredVariable("Box", "TComponent");
            s->AddRegisteredVariable("List", "TStringList");
        };
        debugger.OnExecute = [this](TPSScript* s) {
            s->SetVarToInstance("BOX", &box);
            s->SetVarToInstance("LIST", &list);
        };
    }

    // Runs the script and takes the watch texts at its breakpoint.
    std::vector<std::string> WatchesAt(std::string_view marker, const std::vector<std::string>& names) {
        // The watches are read inside OnBreakpoint while the script waits at the marked row, so
        // that row's scope is visible.
        BreakAt(marker);
        std::vector<std::string> texts;
        debugger.OnBreakpoint = [&](rtl::TObject*, const rtl::AnsiString&, std::uint32_t, std::uint32_t,
                                    std::uint32_t) {
            for (const std::string& name : names) texts.push_back(debugger.GetVarContents(name).str());
        };
        // The run must finish for the texts to be complete, and on failure the executor's error
        // text is printed.
        EXPECT_TRUE(debugger.Execute()) << debugger.ExecErrorToString().str();
        return texts;
    }

    // A component with no owner, living as long as the fixture.
    rtl::TComponent box{nullptr};
    rtl::TStringList list;
};

TEST_F(ScriptDebuggerWatchTest, EveryKindOfValue) {
    Compile(
        "type TPair = record N: Integer; S: string; end;\n"
        "  TProc = procedure;\n"
        "procedure Nothing; begin end;\n"
        "var\n"
        "  b: Byte; w: Word; lw: Cardinal; si: ShortInt; sm: SmallInt; i: Integer; i64: Int64; flag: Boolean;\n"
        "  sg: Single; d: Double; e: Extended; cur: Currency;\n"
        "  a: AnsiString; s, empty, lines: string; ws: WideString; ch, tab: Char; wc: WideChar; pc, pnil: PChar;\n"
        "  r: TPair; arr, none: array of Integer; st: array[1..3] of Byte; bits: set of Byte;\n"
        "  vi, vn, va, vempty: Variant; u: IUnknown; p: TProc; nobody: TComponent;\n"
        "begin\n"
        "  b := 200; w := 60000; lw := 4000000000; si := -5; sm := -300; i := -70000; i64 := -5000000000;\n"
        "  flag := True; sg := 0.1; d := 1.5; e := -123456.789; cur := 2;\n"
        "  a := 'ansi'; s := 'it''s'; empty := ''; lines := 'a'#13#10'b'; ws := 'wide'; ch := 'x'; tab := #9;\n"
        "  wc := 'y'; pc := 'pc';\n"
        "  r.N := 5; r.S := 'x';\n"
        "  SetLength(arr, 3); arr[0] := 1; arr[1] := 2; arr[2] := 3;\n"
        "  st[1] := 7; st[2] := 8; st[3] := 9;\n"
        "  vi := 42; vn := Null; va := a;\n"
        "  p := @Nothing;\n"
        "end. {here}\n");
    struct Case {
        std::string name;
        std::string text;
    };
    // Names are looked up without regard to case ("I"), and blanks around the parts of a dotted
    // path are ignored ("Box. Name "). Single 0.1 shows its rounding in the 23-character float
    // form. A dotted name into a record shows the whole record, and a property of a nil object
    // shows "nil".
    const std::vector<Case> cases = {
        {"b", "200"},
        {"w", "60000"},
        {"lw", "4000000000"},
        {"si", "-5"},
        {"sm", "-300"},
        {"i", "-70000"},
        {"I", "-70000"},
        {"i64", "-5000000000"},
        {"flag", "1"},
        {"sg", " 1.00000001490116E-0001"},
        {"d", " 1.50000000000000E+0000"},
        {"e", "-1.23456789000000E+0005"},
        {"cur", "[Invalid]"},
        {"a", "'ansi'"},
        {"s", "'it''s'"},
        {"empty", "''"},
        {"lines", "'a'#13#10'b'"},
        {"ws", "'wide'"},
        {"ch", "'x'"},
        {"tab", "#9"},
        {"wc", "'y'"},
        {"pc", "'pc'"},
        {"pnil", "nil"},
        {"r", "(5, 'x')"},
        {"r.N", "(5, 'x')"},
        {"arr", "[1, 2, 3]"},
        {"none", "[]"},
        {"st", "[7, 8, 9]"},
        {"bits", "[Invalid]"},
        {"vi", "42"},
        {"vn", "Null"},
        {"va", "'ansi'"},
        {"vempty", ""},
        {"u", "Interface"},
        {"Box", "TComponent"},
        {"box.name", "'Box1'"},
        {"Box.Tag", "7"},
        {"Box. Name ", "'Box1'"},
        {"Box.Missing", "Unknown Identifier"},
        {"List", "TStringList"},
        {"List.Count", "Unknown Identifier"},
        {"nobody", "nil"},
        {"nobody.Name", "nil"},
        {"missing", "Unknown Identifier"},
    };
    std::vector<std::string> names;
    for (const Case& c : cases) names.push_back(c.name);
    // "p" is read last because its expected text depends on the procedure table and is checked
    // separately.
    names.push_back("p");
    const std::vector<std::string> texts = WatchesAt("{here}", names);
    ASSERT_EQ(texts.size(), names.size()) << "the breakpoint was not hit";
    for (std::size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(texts[k], cases[k].text) << "watch on " << cases[k].name;

    // A procedural value shows its procedure's number: its place in the procedure table.
    const TPSStringList& procs = debugger.Exec().ProcNames();
    std::uint32_t nothing = 0;
    while (nothing < procs.Count() && procs.GetItem(nothing) != "Nothing") ++nothing;
    ASSERT_LT(nothing, procs.Count());
    EXPECT_EQ(texts.back(), "Proc: " + std::to_string(nothing));
}

TEST_F(ScriptDebuggerWatchTest, LocalsHideGlobalsAndParametersIncludeTheResult) {
    Compile(
        "var x, total: Integer;\n"
        "function Add(a: Integer; var acc: Integer): Integer;\n"
        "var x: string;\n"
        "begin\n"
        "  x := 'local';\n"
        "  acc := acc + a;\n"
        "  Result := acc * 2; {inside}\n"
        "end;\n"
        "begin\n"
        "  x := 1; total := 10;\n"
        "  Add(5, total);\n"
        "end.\n");
    // Inside Add, the local string x hides the global x. acc and total both show 10 + 5 = 15
    // through the var parameter. Result is 0 because its row has not run yet.
    EXPECT_EQ(WatchesAt("{inside}", {"x", "a", "acc", "Result", "total", "Box.Name"}),
              (std::vector<std::string>{"'local'", "5", "15", "0", "15", "'Box1'"}));
}

TEST_F(ScriptDebuggerTest, AListedNameWithoutACellShowsNil) {
    Compile("var a: Integer; begin a := 3; end.");
    ASSERT_TRUE(debugger.Execute());
    EXPECT_EQ(debugger.GetVarContents("a"), "3");
    // Debug data naming one global more than the script has.
    debugger.Exec().LoadDebugData(std::string_view("\x01" "A\x01" "GHOST\x01" "\x00", 10));
    EXPECT_EQ(debugger.GetVarContents("ghost"), "nil");
    EXPECT_EQ(debugger.GetVarContents("a"), "3");
    EXPECT_EQ(debugger.GetVarContents("other"), "Unknown Identifier");
}

// ---------------------------------------------------------------------------------------------
// Watch texts, value by value

TEST(WatchText, Quoting) {
    // Printable runs go inside quotes with each apostrophe doubled, and control characters stand
    // outside as #code. A text made only of control characters gets no quotes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ab", "'ab'"},
        {"", "''"},
        {"a\r\nb", "'a'#13#10'b'"},
        {"it's", "'it''s'"},
        {"'", "''''"},
        {"\tx", "#9'x'"},
        {"x\t", "'x'#9"},
        {"\r\n", "#13#10"},
        {"caf\xe9", "'caf\xe9'"},  // bytes above 127 are printable
    };
    for (const auto& [text, quoted] : cases) EXPECT_EQ(QuotedWatchText(text), quoted) << text;
}

TEST(WatchText, FloatsIn23Characters) {
    // Each text is 23 characters: a sign or blank, one digit, a point, 14 decimals, "E", the
    // exponent's sign and four exponent digits. 9.9999999999999999 rounds up to
    // 1.00000000000000E+0001, and infinity is right-aligned in the same width.
    const std::vector<std::pair<long double, std::string>> cases = {
        {1.5L, " 1.50000000000000E+0000"},
        {-123456.789L, "-1.23456789000000E+0005"},
        {0.0L, " 0.00000000000000E+0000"},
        {1e300L, " 1.00000000000000E+0300"},
        {2.5e-10L, " 2.50000000000000E-0010"},
        {9.9999999999999999L, " 1.00000000000000E+0001"},
        {std::numeric_limits<long double>::infinity(), "                   +Inf"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FloatWatchText(value), text) << static_cast<double>(value);
}

TEST(WatchText, Variants) {
    const rtl::Variant dispatch(static_cast<rtl::IDispatch*>(nullptr));
    const rtl::Variant numbers = rtl::VarArrayOf({rtl::Variant(1), rtl::Variant(2)});
    // The message comes from the library's own failed conversion, so the expected text follows
    // whatever that message is.
    std::string arrayFailure;
    try {
        (void)numbers.AsAnsiString();
    } catch (const rtl::Exception& e) {
        arrayFailure = e.what();
    }
    ASSERT_FALSE(arrayFailure.empty());
    const std::vector<std::pair<rtl::Variant, std::string>> cases = {
        {rtl::Variant(42), "42"},
        {rtl::Variant::Null(), "Null"},
        {rtl::Variant(), ""},
        {dispatch, "Variant(IDispatch)"},
        {rtl::Variant(rtl::AnsiString("it's")), "'it''s'"},
        {rtl::Variant(rtl::WideString(u"a\tb")), "'a'#9'b'"},
        {rtl::Variant(rtl::UnicodeString(u"plain")), "plain"},  // neither an OLE nor a byte string
        {numbers, "Exception: " + arrayFailure},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(VariantWatchText(v), text) << text;
}

TEST(WatchText, ReferencesAndAbsentCells) {
    TPSTypeRec integer(nullptr, tcS32);
    integer.CalcSize();
    TPSTypeRec pointer(nullptr, tcPointer);
    pointer.CalcSize();
    std::int32_t target = 12;

    // The buffer holds a cell header plus three references, and alignas(8) lets it be viewed as a
    // TPSVariant.
    alignas(8) std::uint8_t cell[CellHeaderSize + 3 * ReferenceSize] = {};
    auto* variant = reinterpret_cast<TPSVariant*>(cell);
    variant->FType = &pointer;
    EXPECT_EQ(CellWatchText(variant, ""), "nil") << "a reference without a target";
    StorePointer(variant->Data(), PointerValue{&target, &integer, 0});
    EXPECT_EQ(CellWatchText(variant, ""), "12") << "a reference shows its target";
    // A pointer read as part of a value shows "Nil" with a capital N, unlike a cell's "nil".
    EXPECT_EQ(ValueWatchText(variant->Data(), &pointer, ""), "Nil") << "a pointer inside a value";
    EXPECT_EQ(CellWatchText(nullptr, ""), "nil");
}

// A host class with a published property of every kind.
class TGadget : public rtl::TObject {
    RTL_CLASS(TGadget, rtl::TObject)

public:
    // Each getter returns a fixed value, so the expected watch texts are constant.
    std::int32_t Count() const { return -3; }
    std::int32_t Letter() const { return 'A'; }
    std::int32_t Align() const { return align; }
    double Ratio() const { return 2.5; }
    rtl::UnicodeString Caption() const { return u"it's"; }
    std::int32_t Options() const { return 5; }
    rtl::TMethod OnClick() const { return {}; }
    void SetSecret(std::int32_t) {}

    std::int32_t align = 1;
    TGadget* child = nullptr;
};

// Builds an ordinal property with an empty type name from a getter and setter, either of which may
// be null.
rtl::TPropInfo Ordinal(const char* name, rtl::TTypeKind kind, std::int32_t (TGadget::*get)() const,
                       void (TGadget::*set)(std::int32_t)) {
    return rtl::OrdProperty<TGadget, std::int32_t>(name, kind, "", get, set);
}

// The function-local static builds the class info once, and every later call returns the same
// address.
rtl::TClass TGadget::StaticClass() {
    using K = rtl::TTypeKind;
    auto align = Ordinal("Align", K::tkEnumeration, &TGadget::Align, nullptr);
    align.EnumNames = {"alNone", "alTop", "alBottom"};
    rtl::TPropInfo child;
    child.Name = "Child";
    child.Kind = K::tkClass;
    child.TypeName = "TGadget";
    // The child pointer is published as an integer, and a zero value is how a missing child reads.
    child.GetOrd = [](rtl::TObject& o) {
        return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(static_cast<TGadget&>(o).child));
    };
    // Value and Bounds get no getter, and Secret gets only a setter, so none of the three can be
    // read.
    rtl::TPropInfo variant;
    variant.Name = "Value";
    variant.Kind = K::tkVariant;
    rtl::TPropInfo record;
    record.Name = "Bounds";
    record.Kind = K::tkRecord;
    static const rtl::TClassInfo info =
        rtl::TClassInfo("TGadget", rtl::TObject::StaticClass())
            .Published(Ordinal("Count", K::tkInteger, &TGadget::Count, nullptr))
            .Published(Ordinal("Letter", K::tkChar, &TGadget::Letter, nullptr))
            .Published(std::move(align))
            .Published(rtl::FloatProperty<TGadget>("Ratio", "Double", &TGadget::Ratio, nullptr))
            .Published(rtl::StrProperty<TGadget>("Caption", "string", &TGadget::Caption, nullptr))
            .Published(Ordinal("Options", K::tkSet, &TGadget::Options, nullptr))
            .Published(rtl::MethodProperty<TGadget>("OnClick", "TNotifyEvent", &TGadget::OnClick, nullptr))
            .Published(std::move(variant))
            .Published(std::move(record))
            .Published(Ordinal("Secret", K::tkInteger, nullptr, &TGadget::SetSecret))
            .Published(std::move(child));
    return &info;
}

TEST(WatchText, PublishedPropertyWalk) {
    TGadget outer, inner;
    outer.child = &inner;
    inner.align = 2;
    // Paths are given in upper case and walked one segment at a time. Letter shows #65 as a
    // character code, and Align maps ordinal 1 to alTop and the child's 2 to alBottom. Ratio shows
    // 12 decimals. Any path below a nil child reads "nil", and any unknown segment gives "Unknown
    // Identifier".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "TGadget"},
        {"COUNT", "-3"},
        {"LETTER", "#65"},
        {"ALIGN", "alTop"},
        {"RATIO", "2.500000000000"},
        {"CAPTION", "'it's'"},  // quotes around the text, none doubled
        {"OPTIONS", "[Set]"},
        {"ONCLICK", "[Method]"},
        {"VALUE", "[Variant]"},
        {"BOUNDS", "[Unknown]"},
        {"SECRET", "[Unknown]"},  // cannot be read
        {"CHILD", "TGadget"},
        {"CHILD.ALIGN", "alBottom"},
        {"CHILD.CHILD", "nil"},
        {"CHILD.CHILD.COUNT", "nil"},
        {"CHILD.NOPE", "Unknown Identifier"},
        {"NOPE.COUNT", "Unknown Identifier"},
    };
    for (const auto& [path, text] : cases) EXPECT_EQ(ObjectWatchText(&outer, path), text) << path;
    inner.align = 9;
    // Ordinal 9 lies beyond the three enum names, so the plain number is shown.
    EXPECT_EQ(ObjectWatchText(&inner, "ALIGN"), "9") << "an ordinal without a name";
    EXPECT_EQ(ObjectWatchText(nullptr, ""), "nil");
}

}  // namespace
}  // namespace ps
