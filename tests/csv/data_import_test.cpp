// The CSV table in scripts: DATA read by row, by default property and by header name; index
// errors as runtime errors; tables created by scripts; no property can be written.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "csv/data_import.h"
#include "csv/tav_data.h"
#include "engine/component/classes/classes_import.h"
#include "engine/component/run_script.h"
#include "engine/runtime/values/value_readers.h"
#include "platform/codepage.h"

namespace tav {
namespace {

// Each test gets a header row plus two data rows loaded as a table, with the classes and data
// plug-ins installed before any compile.
class DataScripts : public ::testing::Test {
protected:
    DataScripts() {
        path_ = ::testing::TempDir() + "data_import_test.csv";
        // Written as raw bytes with CRLF line breaks and ';' as the delimiter, which matches the
        // table's constructor arguments.
        std::ofstream(path_, std::ios::binary) << "Name;Age\r\nAna;31\r\nIvo;27\r\n";
        table_ = std::make_unique<TtavData>(rtl::Utf8ToUtf16(path_), true, u';');
        script_.Plugins().AddPlugin(&classes_);
        script_.Plugins().AddPlugin(&data_);
        script_.OnCompile = [](ps::TPSScript* s) {
            s->AddRegisteredVariable("DATA", "TTAVDATA");
            s->AddRegisteredVariable("R", "string");
        };
        // Each execution binds DATA to the fixture's table, so scripts read the same three rows.
        script_.OnExecute = [this](ps::TPSScript* s) { s->SetVarToInstance("DATA", table_.get()); };
    }
    ~DataScripts() override { std::remove(path_.c_str()); }

    // Runs the body; R as text, or "error: " and the report's second line.
    std::string Run(const std::string& body) {
        rtl::TStringList lines;
        lines.SetText(rtl::Utf8ToUtf16("begin\n" + body + "\nend."));
        script_.SetScript(lines);
        const ps::TPSRunResult result = ps::CompileAndRun(script_);
        // A compile failure reports the last line of the report; a run failure reports its second
        // line.
        if (result.Outcome == ps::TPSRunOutcome::CompileFailed) return "compile: " + result.Report.back().str();
        if (result.Outcome == ps::TPSRunOutcome::RunFailed) return "error: " + result.Report[1].str();
        ps::TPSVariant* r = script_.GetVariable("R");
        return rtl::Utf16ToUtf8(ps::ReadUnicodeString(r->Data(), r->FType).view());
    }

    std::string path_;
    std::unique_ptr<TtavData> table_;
    // Declared before script_, so both plug-ins are constructed before it and destroyed after it.
    ps::TPSImport_Classes classes_;
    TPSImport_tavData data_;
    ps::TPSScript script_;
};

TEST_F(DataScripts, ReadsByRowDefaultPropertyAndHeader) {
    struct Case {
        const char* body;
        const char* expected;
    };
    // Row 0 is the header, so Row[1] is Ana and RowCount is 3. Header lookups ignore case ('age',
    // 'NAME'). LocateRow finds 'IVO' at row 2 and HeaderIndex['NAME'] is 0, which gives "20".
    const Case cases[] = {
        {"R := DATA.Row[1].Column[0] + '/' + DATA.Cell[2, 1];", "Ana/27"},
        {"R := DATA[1][0] + ' ' + DATA[0][1];", "Ana Age"},
        {"R := IntToStr(DATA.RowCount) + ' ' + IntToStr(DATA.HeaderCount) + ' ' + DATA.Header[1];", "3 2 Age"},
        {"R := DATA.GetRowByHeader('age', '27', 1)[0];", "Ivo"},
        {"if DATA.GetRowByHeader('Height', '1', 0) = nil then R := 'none';", "none"},
        {"R := IntToStr(DATA.LocateRow(0, 'IVO', 1)) + IntToStr(DATA.HeaderIndex['NAME']);", "20"},
        {"if DATA.HasHeaderRow then R := DATA.FieldDelimiter + IntToStr(DATA[2].ColumnCount);", ";2"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.body), c.expected) << c.body;
}

TEST_F(DataScripts, IndexErrorsAreRuntimeErrors) {
    EXPECT_EQ(Run("R := DATA[3][0];").rfind("error: Exception: List index out of bounds (3) at line 2, column 1", 0), 0u);
    EXPECT_EQ(Run("R := DATA[1][2];").rfind("error: Exception: List index out of bounds (2) at line 2", 0), 0u);
    EXPECT_EQ(Run("R := DATA.Header[-1];").rfind("error: Exception: List index out of bounds (-1)", 0), 0u);
}

TEST_F(DataScripts, ScriptsCreateTablesAndCannotWriteThem) {
    // Without a header row, the generated header is "Col000", and the file's "Name" line becomes
    // data row 0.
    EXPECT_EQ(Run("DATA := TtavData.Create('" + path_ + "', False, ';'); R := DATA.Header[0] + DATA[0][0]; DATA.Free;"),
              "Col000Name");
    // RowCount has no setter, so the assignment is rejected at compile time rather than at run
    // time.
    EXPECT_EQ(Run("DATA.RowCount := 1;"), "compile: [Error] (2:15): Read-only property");
}

}  // namespace
}  // namespace tav
