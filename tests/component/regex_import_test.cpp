// Regular expressions in scripts: the plug-in's classes created, matched, replaced and split by
// small scripts, with errors as runtime errors.
#include <gtest/gtest.h>

#include <string>

#include "engine/component/classes/classes_import.h"
#include "engine/component/regex/perl_regex_import.h"
#include "engine/component/run_script.h"
#include "engine/runtime/values/value_readers.h"
#include "platform/codepage.h"

namespace ps {
namespace {

// The fixture adds the Classes and PerlRegEx plug-ins and registers R as a string variable that
// host and script share. Run reads R back after the script ends.
class RegexScripts : public ::testing::Test {
protected:
    RegexScripts() {
        script_.Plugins().AddPlugin(&classes_);
        script_.Plugins().AddPlugin(&regex_);
        script_.OnCompile = [](TPSScript* s) { s->AddRegisteredVariable("R", "string"); };
    }

    // Runs declarations and a body with a TPerlRegEx in `re`; R as text, or the failure.
    std::string Run(const std::string& declarations, const std::string& body) {
        rtl::TStringList lines;
        // The wrapper creates re before the body and frees it in a finally block, so a body that
        // raises still frees it. The declarations come after the var section and before begin, and
        // sl exists only in bodies that create it.
        lines.SetText(rtl::Utf8ToUtf16("var re: TPerlRegEx; sl: TStringList;\n" + declarations +
                                       "\nbegin\nre := TPerlRegEx.Create;\ntry\n" + body +
                                       "\nfinally\nre.Free;\nend;\nend."));
        script_.SetScript(lines);
        const TPSRunResult result = CompileAndRun(script_);
        // A failed compile returns the report's last entry. A failed run returns Report[1], the
        // entry that the error tests expect to start with "Exception:".
        if (result.Outcome == TPSRunOutcome::CompileFailed) return "compile: " + result.Report.back().str();
        if (result.Outcome == TPSRunOutcome::RunFailed) return "error: " + result.Report[1].str();
        TPSVariant* r = script_.GetVariable("R");
        return rtl::Utf16ToUtf8(ReadUnicodeString(r->Data(), r->FType).view());
    }

    TPSImport_Classes classes_;
    TPSImport_PerlRegEx regex_;
    TPSScript script_;
};

TEST_F(RegexScripts, MatchReplaceAndSplit) {
    struct Case {
        const char* body;
        const char* expected;
    };
    // Offsets count bytes from 1. "ana@host" begins at 6, and "bb" begins at 4 because č takes two
    // bytes. The empty matches of 'x*' on 'ab' leave Start at 2, 3 and 4. Split with limit 3 keeps
    // the rest ",c", which CommaText quotes, and the group named year is number 1.
    const Case cases[] = {
        {"re.RegEx := 'a'; re.Replacement := 'b'; re.Subject := 'aaa'; if re.ReplaceAll then R := re.Subject;",
         "bbb"},
        {"re.RegEx := 'a'; re.Subject := 'xyz'; if not re.ReplaceAll then R := 'none ' + re.Subject;", "none xyz"},
        {"re.RegEx := '(\\w+)@(\\w+)'; re.Subject := 'mail ana@host now'; if re.Match then "
         "R := re.SubExpressions[2] + ' ' + IntToStr(re.MatchedExpressionOffset) + ' ' + IntToStr(re.SubExpressionCount);",
         "host 6 2"},
        {"re.Options := [preCaseLess]; re.RegEx := 'B+'; re.Subject := 'čabbc'; if re.Match then "
         "R := re.MatchedExpression + IntToStr(re.MatchedExpressionOffset);",
         "bb4"},
        {"re.RegEx := 'x*'; re.Subject := 'ab'; if re.Match then repeat R := R + IntToStr(re.Start); "
         "until not re.MatchAgain;",
         "234"},
        {"sl := TStringList.Create; re.RegEx := ','; re.Subject := 'a,b,,c'; re.Split(sl, 3); "
         "R := sl.CommaText; sl.Free;",
         "a,b,\",c\""},
        {"re.RegEx := '(?<year>\\d{4})'; re.Subject := 'in 2024'; re.Match; re.Replacement := '\\g<year>!'; "
         "R := IntToStr(re.NamedSubExpression('year')) + re.ComputeReplacement;",
         "12024!"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run("", c.body), c.expected) << c.body;
}

TEST_F(RegexScripts, EventsCallScriptProcedures) {
    // "@Seen" assigns the script procedure to OnMatch. Match and MatchAgain each find an 'o' in
    // "foo", so R becomes "++".
    EXPECT_EQ(Run("procedure Seen(Sender: TObject); begin R := R + '+'; end;",
                  "re.OnMatch := @Seen; re.RegEx := 'o'; re.Subject := 'foo'; re.Match; re.MatchAgain;"),
              "++");
}

TEST_F(RegexScripts, ErrorsAreRuntimeErrors) {
    // R is set before Match fails, yet Run returns the error text rather than R. The unclosed
    // group is reported at offset 2, and reading MatchedExpression after a failed Match raises.
    // Each rfind(..., 0) == 0 checks that the result starts with the given text.
    const std::string error = Run("", "re.RegEx := '(a'; R := 'set'; re.Subject := 'a'; re.Match;");
    EXPECT_EQ(error.rfind("error: Exception: Error in regular expression at offset 2: ", 0), 0u) << error;
    EXPECT_EQ(Run("", "re.RegEx := 'a'; re.Subject := 'b'; re.Match; R := re.MatchedExpression;")
                  .rfind("error: Exception: Successful match required", 0),
              0u);
}

}  // namespace
}  // namespace ps
