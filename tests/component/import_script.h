// A script component with the Classes and DateUtils imports and a host procedure Output that
// collects lines, for tests that run scripts against the standard imports.
#pragma once

#include <string>
#include <vector>

#include "engine/component/classes/classes_import.h"
#include "engine/component/dateutils/dateutils_import.h"
#include "engine/component/script.h"
#include "platform/codepage.h"

namespace ps::testing_support {

class ImportScript {
public:
    ImportScript() {
        script.Plugins().AddPlugin(&classes);
        script.Plugins().AddPlugin(&dates);
        script.OnCompile = [this](TPSScript* s) {
            s->AddMethod(this, &ImportScript::Output, "procedure Output(const S: string);");
        };
    }

    // Sets the script text (UTF-8) and compiles it.
    bool Compile(const std::string& text) {
        rtl::TStringList lines;
        lines.SetText(rtl::Utf8ToUtf16(text));
        script.SetScript(lines);
        return script.Compile();
    }

    // Compiles and runs the script; the lines it wrote with Output joined by "|", followed by
    // "|runtime error: <text>" when the run failed; or "compile error: <messages>".
    std::string Run(const std::string& text) {
        output.clear();
        if (!Compile(text)) return "compile error: " + Messages();
        const bool ran = script.Execute();
        std::string joined;
        for (const std::string& line : output) joined += (joined.empty() ? "" : "|") + line;
        if (!ran) joined += "|runtime error: " + script.ExecErrorToString().str();
        return joined;
    }

    // The compiler's messages of the last compile, separated by "; ".
    std::string Messages() {
        std::string all;
        for (std::uint32_t i = 0; i < script.CompilerMessageCount(); ++i) {
            all += (i ? "; " : "") + script.CompilerErrorToStr(i).str();
        }
        return all;
    }

    void Output(const rtl::UnicodeString& s) { output.push_back(rtl::Utf16ToUtf8(s.view())); }

    TPSScript script;
    TPSImport_Classes classes;
    TPSImport_DateUtils dates;
    std::vector<std::string> output;
};

}  // namespace ps::testing_support
