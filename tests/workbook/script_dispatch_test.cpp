// Scripts that hold the built-in server's objects in Variants: member calls, property reads and
// writes and the built-in IDispatchInvoke reach the server, and its errors become runtime
// errors with its message.
#include <gtest/gtest.h>

#include "engine/runtime/exec/errors.h"
#include "engine/runtime/values/value_layout.h"
#include "tests/automation/workbook_fixtures.h"
#include "tests/engine/script_runner.h"

namespace rtl::testing_support {
namespace {

class ScriptDispatch : public WorkbookFixture {
protected:
    void SetUp() override {
        WorkbookFixture::SetUp();
        Python(R"PY(
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
ws["A1"] = 42
ws["B1"] = "label"
wb.create_sheet("Second")
wb.save(path("script.xlsx"))
)PY");
    }

    // Runs the statements with App (a Variant) holding a new application object and R a
    // string; returns whether the run succeeded.
    bool Run(const std::string& body) {
        runner_.OnSystem = [](ps::TPSPascalCompiler& compiler) { compiler.AddUsedVariableN("App", "Variant"); };
        const std::string declarations = "var Book, Sheet: Variant;";
        if (!runner_.Load({"String", declarations.c_str(), body.c_str()})) return false;
        *ps::VariantAt(runner_.exec.GetVar2("App")->Data()) = CreateOleObject(u"Excel.Application");
        return runner_.exec.RunScript();
    }

    std::string OpenStatement() const { return "Book := App.Workbooks.Open('" + Path("script.xlsx") + "');\n"; }

    ps::testing_support::ScriptRunner runner_;
};

TEST_F(ScriptDispatch, CallsReadsAndWritesReachTheServer) {
    ASSERT_TRUE(Run(OpenStatement() + R"PAS(
Sheet := Book.Worksheets.Item(1);
R := Sheet.Cells.Item(1, 1).Value;
R := R + ' ' + Sheet.Range('B1').Value + ' ' + Sheet.Name + ' ' + IntToStr(Book.Sheets.Count);
Sheet.Cells.Item(2, 2).Value := 'written';
Sheet.Range('C3', 'D4').Value := 3.5;
R := R + ' ' + IDispatchInvoke(Sheet, False, 'Name', []);
IDispatchInvoke(Sheet.Cells.Item(5, 1), True, 'Value', [7]);
Book.Close(True);
App.Quit;
)PAS")) << runner_.Error();
    EXPECT_EQ(runner_.Result(), "42 label Data 2 Data");
    runner_.exec.Clear();
    EXPECT_EQ(Python(R"PY(
ws = openpyxl.load_workbook(path("script.xlsx"))["Data"]
print(ws["B2"].value, ws["C3"].value, ws["D4"].value, ws["A5"].value)
)PY"),
              "written 3.5 3.5 7\n");
}

TEST_F(ScriptDispatch, ServerErrorsBecomeRuntimeErrors) {
    EXPECT_FALSE(Run(OpenStatement() + "Sheet := Book.Worksheets.Item(1);\nR := Sheet.Range('A0').Value;"));
    EXPECT_EQ(runner_.exec.ExceptionCode(), ps::erException);
    EXPECT_NE(runner_.Error().find("\"A0\" is not a valid cell name, range or defined name (sheet \"Data\" of \"" +
                                   Path("script.xlsx") + "\")"),
              std::string::npos)
        << runner_.Error();
    runner_.exec.Clear();
}

}  // namespace
}  // namespace rtl::testing_support
