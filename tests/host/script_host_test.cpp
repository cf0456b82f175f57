// The script host and the run job: the fixed report texts, the ready-made variables, and the
// run job's checks and delimiter texts.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host/run_job.h"
#include "host/script_host.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace tav {
namespace {

// Runs a script text with a fresh host; the error message, or "ok".
std::string RunHost(const std::string& text, TtavScript& host) {
    // The host is reused across calls, and each call replaces its script with the new lines, so
    // reported rows count from the text's first line.
    rtl::TStringList lines;
    lines.SetText(rtl::Utf8ToUtf16(text));
    host.SetScriptText(lines);
    try {
        host.Execute();
    } catch (const rtl::Exception& e) {
        return e.what();
    }
    return "ok";
}

// Constructing with DeferInitialize and calling Initialize from this constructor means Initialize
// runs on an object that is already a RecordingHost, with the override below in effect.
class RecordingHost : public TtavScript {
public:
    RecordingHost() : TtavScript(DeferInitialize{}) { Initialize(); }
    // Each debug text is appended with a ';' after it, and the texts pile up across every script
    // the host runs.
    std::string output;

protected:
    void DoOutputDebugString(const rtl::UnicodeString& text) override { output += rtl::Utf16ToUtf8(text.view()) + ";"; }
};

// A compile report is a header followed by one "[kind] (row:column): message" line per message.
// For example, 'b' sits at column 3 of row 3 behind two spaces.
TEST(ScriptHost, ReportsCompileAndRuntimeFailuresWithTheirFixedTexts) {
    TtavScript host;
    EXPECT_EQ(RunHost("var a: Integer;\nbegin\n  b := 1;\nend.", host),
              "Compile error(s):\r\n[Error] (3:3): Unknown identifier 'b'\r\n");
    EXPECT_EQ(RunHost("var a: Boolean;\nbegin\n  if a and True then a := False;\n  x := 1;\nend.", host),
              "Compile error(s):\r\n[Warning] (3:6): \"and True\" is not needed\r\n"
              "[Error] (4:3): Unknown identifier 'x'\r\n")
        << "messages made before the error come first";
    // Only the prefix is compared, because the bytecode position that follows "(0:" is not fixed.
    EXPECT_EQ(RunHost("var a, b: Integer;\nbegin\n  b := 0;\n  a := 1 div b;\nend.", host)
                  .rfind("Runtime error\r\ndivide by Zero at line 4, column 3, bytecode(0:", 0),
              0u);
    const std::string report = RunHost("var a, b: Integer;\nbegin\n  b := 0;\n  a := 1 div b;\nend.", host);
    // After "::" the report repeats the failing source line.
    EXPECT_EQ(report.substr(report.find("::")), "::  a := 1 div b;\r\n");
}

TEST(ScriptHost, BindsTheReadyMadeVariables) {
    RecordingHost host;
    host.Parameters().Add(u"first");
    host.Parameters().Add(u"second");
    // PARAMETERS is indexed from 0, so item 1 is "second", and Count is 2. DOCUMENT and DATA are
    // nil when no workbook or table was given.
    EXPECT_EQ(RunHost("begin if DOCUMENT = nil then OutputDebugString('no workbook');"
                      " if DATA = nil then OutputDebugString('no table');"
                      " OutputDebugString(PARAMETERS[1] + IntToStr(PARAMETERS.Count)); end.",
                      host),
              "ok");
    EXPECT_EQ(RunHost("begin OutputDebugString(Format('%s|%d|%.2f|%s', ['x', 42, RoundToEx(2.675, 2), "
                      "LeftStr('abc', 2)])); end.",
                      host),
              "ok");
    EXPECT_EQ(host.output, "no workbook;no table;second2;x|42|2.68|ab;");
}

// Each newly built host must register the host functions again; MidStr from 0 and RightStr of 0
// give "ab" plus an empty text.
TEST(ScriptHost, AHostBuiltTwiceRegistersAgain) {
    RecordingHost first;
    EXPECT_EQ(RunHost("begin OutputDebugString(MidStr('abcdef', 0, 2) + RightStr('abc', 0)); end.", first), "ok");
    RecordingHost second;
    EXPECT_EQ(RunHost("begin OutputDebugString(ReplaceStr('a-a', 'a', 'b')); end.", second), "ok");
    EXPECT_EQ(first.output + second.output, "ab;b-b;");
}

TEST(RunJob, ChecksTheScriptPathAndTheDelimiterText) {
    TtavTavrin job;
    job.SetXLS_File(u"/nonexistent/book.xlsx");
    // Only a workbook path is set, so Execute refuses for the missing script file.
    try {
        job.Execute();
        ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Please specify file containing script");
    }
    struct Case {
        const char16_t* text;
        char16_t delimiter;
        const char* readBack;
    };
    // Both "\t" and "\T" set a tab, which reads back as the lower-case escape.
    const Case cases[] = {{u"\\t", u'\t', "\\t"}, {u"\\T", u'\t', "\\t"}, {u";", u';', ";"}, {u",", u',', ","}};
    for (const Case& c : cases) {
        job.SetCSVFieldDelimiterAsString(c.text);
        EXPECT_EQ(job.CSVFieldDelimiter(), c.delimiter);
        EXPECT_EQ(rtl::Utf16ToUtf8(job.CSVFieldDelimiterAsString().view()), c.readBack);
    }
    // An empty or two-character text raises and keeps the previous delimiter; that is ',' because
    // the last case above set it.
    for (const char16_t* wrong : {u"", u";;"}) {
        EXPECT_THROW(job.SetCSVFieldDelimiterAsString(wrong), rtl::Exception);
        EXPECT_EQ(job.CSVFieldDelimiter(), u',') << "unchanged";
    }
}

}  // namespace
}  // namespace tav
