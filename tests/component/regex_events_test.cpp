// OnMatch and OnReplace of TPerlRegEx: C++ callbacks, host-made notify events, and script
// procedures fired through the executor (with errors reaching the code that fired them).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/component/regex/perl_regex.h"
#include "engine/runtime/exec/errors.h"
#include "platform/classes/notify_event.h"
#include "platform/codepage.h"
#include "tests/engine/script_runner.h"

namespace ps {
namespace {

// U and S convert between the tests' UTF-8 literals and the UTF-16 strings that TPerlRegEx takes
// and returns.
rtl::UnicodeString U(const std::string& utf8) { return rtl::Utf8ToUtf16(utf8); }
std::string S(const rtl::UnicodeString& text) { return rtl::Utf16ToUtf8(text.view()); }

// ReplaceAll fires OnMatch once for each match. OnReplace then gets the expanded template by
// reference, so for the two-character match "22" the template "#$&" becomes "#22" and the callback
// wraps it into "[#22]".
TEST(PerlRegExEventTest, CallbacksSeeEveryMatchAndMayChangeTheReplacement) {
    TPerlRegEx re;
    re.SetRegEx(U("\\d+"));
    re.SetReplacement(U("#$&"));
    re.SetSubject(U("a1b22c333"));
    std::vector<std::string> seen;
    re.SetOnMatchCallback([&](rtl::TObject* sender) {
        ASSERT_EQ(sender, &re);
        seen.push_back(S(re.MatchedExpression()));
    });
    re.SetOnReplaceCallback([&](rtl::TObject* sender, rtl::UnicodeString& replaceWith) {
        ASSERT_EQ(sender, &re);
        if (re.MatchedExpressionLength() == 2) replaceWith = U("[") + replaceWith + U("]");
    });
    EXPECT_TRUE(re.ReplaceAll());
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "22", "333"}));
    EXPECT_EQ(S(re.Subject()), "a#1b[#22]c#333");
    // A failed search fires nothing.
    re.SetRegEx(U("z"));
    EXPECT_FALSE(re.Match());
    EXPECT_EQ(seen.size(), 3u);
}

// Replace returns what the handler made of the replacement.
TEST(PerlRegExEventTest, ReplaceReturnsTheChangedReplacement) {
    TPerlRegEx re;
    re.SetRegEx(U("b"));
    re.SetReplacement(U("x"));
    re.SetSubject(U("abc"));
    re.SetOnReplaceCallback([](rtl::TObject*, rtl::UnicodeString& replaceWith) { replaceWith = U("YY"); });
    ASSERT_TRUE(re.Match());
    // ComputeReplacement expands the template without calling the handler, which gives "x".
    // Replace runs the handler, and the handler's "YY" is what goes into the subject.
    EXPECT_EQ(S(re.ComputeReplacement()), "x");
    EXPECT_EQ(S(re.Replace()), "YY");
    EXPECT_EQ(S(re.Subject()), "aYYc");
}

// MakeNotifyEvent pairs CountNotify with &log as its data pointer, and CountNotify casts that
// pointer back to count the calls and record the last sender.
struct NotifyLog {
    int calls = 0;
    rtl::TObject* sender = nullptr;
};
void CountNotify(void* data, rtl::TObject* sender) {
    auto* log = static_cast<NotifyLog*>(data);
    ++log->calls;
    log->sender = sender;
}

TEST(PerlRegExEventTest, HostMadeNotifyEventAndUnknownReplaceEvent) {
    TPerlRegEx re;
    re.SetRegEx(U("a"));
    re.SetSubject(U("aa"));
    NotifyLog log;
    const rtl::TMethod event = rtl::MakeNotifyEvent(&CountNotify, &log);
    re.SetOnMatch(event);
    EXPECT_EQ(re.OnMatch(), event);
    EXPECT_TRUE(re.Match());
    EXPECT_TRUE(re.MatchAgain());
    EXPECT_EQ(log.calls, 2);
    EXPECT_EQ(log.sender, &re);
    // A callback replaces the method pointer.
    re.SetOnMatchCallback([](rtl::TObject*) {});
    EXPECT_TRUE(re.OnMatch().IsEmpty());
    EXPECT_TRUE(re.Match());
    EXPECT_EQ(log.calls, 2);

    // The replace event has no host-made form: such a method pointer cannot be called.
    re.SetOnReplace(event);
    ASSERT_TRUE(re.Match());
    EXPECT_THROW(re.Replace(), rtl::Exception);
    EXPECT_EQ(S(re.Subject()), "aa");
}

// ---- Script procedures as handlers ----

const char* const kHandlers = R"(
procedure Matched(Sender: TObject);
begin
  Count := Count + 1;
end;

procedure Bracket(Sender: TObject; var ReplaceWith: string);
begin
  ReplaceWith := '<' + ReplaceWith + '>';
end;

procedure Fail(Sender: TObject; var ReplaceWith: string);
begin
  RaiseException(erCustomError, 'no replacing today');
end;
)";

// In the compiler's system unit HandlerScript declares a TObject class, the replace-event
// procedure type and Count as a used Integer variable, so kHandlers compiles. Count() reads that
// variable's 32-bit value back from the executor, or gives -1 when the variable is not found.
class HandlerScript : public testing_support::ScriptRunner {
public:
    HandlerScript() {
        OnSystem = [](TPSPascalCompiler& self) {
            self.AddClassN(nullptr, "TObject");
            self.AddTypeS("TPerlRegExReplaceEvent", "Procedure ( Sender : TObject; var ReplaceWith : string)");
            self.AddUsedVariableN("Count", "Integer");
        };
    }
    int Count() const {
        TPSVariant* v = exec.GetVar2("Count");
        std::int32_t value = -1;
        if (v) std::memcpy(&value, v->Data(), sizeof value);
        return value;
    }
};

// GetProcAsMethodN turns script procedures into method pointers that the regex object stores and
// calls like any other event. "\U$&" upper-cases each match before Bracket wraps it, and Count
// reaches 3, one call per match.
TEST(PerlRegExScriptEventTest, ScriptProceduresHandleMatchAndReplace) {
    HandlerScript script;
    ASSERT_TRUE(script.Load({"Integer", kHandlers, "R := 0;"}));
    TPerlRegEx re;
    re.SetRegEx(U("\\w+"));
    re.SetReplacement(U("\\U$&"));
    re.SetSubject(U("one two čtri"));
    const rtl::TMethod matched = script.exec.GetProcAsMethodN("Matched");
    const rtl::TMethod bracket = script.exec.GetProcAsMethodN("Bracket");
    re.SetOnMatch(matched);
    re.SetOnReplace(bracket);
    EXPECT_EQ(re.OnMatch(), matched);
    EXPECT_EQ(re.OnReplace(), bracket);
    EXPECT_TRUE(re.ReplaceAll());
    EXPECT_EQ(S(re.Subject()), "<ONE> <TWO> č<TRI>");  // byte-wise: \w is ASCII only
    EXPECT_EQ(script.Count(), 3);
}

// RaiseException in the script comes out of Replace as a ZORException that carries the script's
// message, and the subject is left as "abc". Fail has the replace-event shape, so setting it as
// OnMatch makes Match throw.
TEST(PerlRegExScriptEventTest, ErrorInTheHandlerReachesTheCaller) {
    HandlerScript script;
    ASSERT_TRUE(script.Load({"Integer", kHandlers, "R := 0;"}));
    TPerlRegEx re;
    re.SetRegEx(U("b"));
    re.SetSubject(U("abc"));
    re.SetOnReplace(script.exec.GetProcAsMethodN("Fail"));
    ASSERT_TRUE(re.Match());
    try {
        re.Replace();
        ADD_FAILURE() << "no error";
    } catch (const ZORException& e) {
        EXPECT_EQ(e.Message().str(), "no replacing today");
    }
    EXPECT_EQ(S(re.Subject()), "abc");
    // A procedure of the wrong shape is refused before anything runs.
    re.SetOnMatch(script.exec.GetProcAsMethodN("Fail"));
    EXPECT_THROW(re.Match(), rtl::Exception);
}

}  // namespace
}  // namespace ps
