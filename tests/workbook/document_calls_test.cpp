// The workbook model against a recording stand-in for the spreadsheet application: every
// operation of TtavDocument and TtavSheet issues exactly its automation calls, in their order,
// with their argument types; failures clean up as they must.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/workbook/recording_server.h"
#include "workbook/tav_document.h"

namespace tav::testing_support {
namespace {

using Calls = std::vector<std::string>;

// Each test owns a fresh RecordingServer. `Recorded` hands out only the log entries added since
// its previous call, so a bare `Recorded()` discards calls that a test does not check.
class DocumentCalls : public ::testing::Test {
protected:
    // The calls since the last look.
    Calls Recorded() {
        // `seen_` is the index of the first unreported entry. It is cast because iterator
        // arithmetic takes a signed distance.
        Calls calls(server_.log->Calls.begin() + static_cast<std::ptrdiff_t>(seen_), server_.log->Calls.end());
        seen_ = server_.log->Calls.size();
        return calls;
    }

    template <typename Call>
    static std::string ErrorOf(Call call) {
        try {
            call();
        } catch (const rtl::Exception& e) {
            return e.Message().str();
        }
        return "no error";
    }

    // `Open` receives an absolute path built from the current folder, so expectations are built
    // the same way.
    static std::string AbsoluteBook() { return (std::filesystem::current_path() / "book.xlsx").string(); }

    RecordingServer server_;
    std::size_t seen_ = 0;
};

// Creation starts the application and opens the workbook. It reads the Sheets count, then fetches
// each worksheet by its 1-based index, fetching Worksheets again before every `Item`.
const Calls kCreate = {
    "create Excel.Application",
    "Application: call WorkBooks()",
    "Workbooks: call Open(OleStr '" + (std::filesystem::current_path() / "book.xlsx").string() + "')",
    "Workbook: get Sheets()",
    "Sheets: get Count()",
    "Workbook: get Worksheets()",
    "Worksheets: get Item(Integer 1)",
    "Workbook: get Worksheets()",
    "Worksheets: get Item(Integer 2)",
    "Workbook: get Worksheets()",
    "Worksheets: get Item(Integer 3)",
};

// Closing turns alerts off, closes with saving, then quits the application.
const Calls kDestroy = {
    "Application: put DisplayAlerts(Boolean False)",
    "Workbook: call Close(SaveChanges:=Boolean True)",
    "Application: call Quit()",
};

TEST_F(DocumentCalls, CreateAndDestroy) {
    {
        // The relative path with `./` and `..` must reach `Open` as the same absolute path as
        // plain book.xlsx, or it would not match `kCreate`.
        TtavDocument doc(u"./sub/../book.xlsx");
        EXPECT_EQ(Recorded(), kCreate);
        EXPECT_EQ(doc.SheetCount(), 3);
        EXPECT_EQ(doc.ClassName(), "TtavDocument");
    }
    EXPECT_EQ(Recorded(), kDestroy);
    // `Alive` of 0 means every object the server handed out was released.
    EXPECT_EQ(server_.log->Alive, 0);
}

TEST_F(DocumentCalls, DocumentOperations) {
    TtavDocument doc(u"book.xlsx");
    Recorded();
    EXPECT_EQ(doc.Sheet(1)->Name().str(), u"Sheet1");
    EXPECT_EQ(Recorded(), Calls{"Sheet1: get Name()"});

    EXPECT_EQ(doc.SheetByName(u"Data"), doc.Sheet(2));
    // `SheetByName` reads names in order and stops at the first match. A name that is not found
    // reads all three.
    EXPECT_EQ(Recorded(), (Calls{"Sheet1: get Name()", "Sheet2: get Name()"}));
    EXPECT_EQ(doc.SheetByName(u"data"), nullptr);  // letter case counts
    EXPECT_EQ(Recorded(), (Calls{"Sheet1: get Name()", "Sheet2: get Name()", "Sheet3: get Name()"}));

    EXPECT_FALSE(doc.GetVisible());
    doc.SetVisible(true);
    EXPECT_TRUE(doc.GetVisible());
    EXPECT_EQ(Recorded(), (Calls{"Application: get Visible()", "Application: put Visible(Boolean True)",
                                 "Application: get Visible()"}));

    // `Sheet` is 1-based and reports the 0-based index it tried: 0 gives -1 and 4 gives 3.
    EXPECT_EQ(ErrorOf([&] { doc.Sheet(0); }), "List index out of bounds (-1)");
    EXPECT_EQ(ErrorOf([&] { doc.Sheet(4); }), "List index out of bounds (3)");
    // A bad index fails before any call reaches the server.
    EXPECT_EQ(Recorded(), Calls{});
}

TEST_F(DocumentCalls, SheetOperations) {
    TtavDocument doc(u"book.xlsx");
    TtavSheet& sheet = *doc.Sheet(2);
    Recorded();
    struct Case {
        std::function<void()> operation;
        Calls calls;
    };
    // Each case pairs an operation with the exact calls it must cause. They are checked one case
    // at a time, so cases cannot mix.
    const Case cases[] = {
        {[&] { EXPECT_EQ(rtl::VarToStr(sheet.GetCell(4, 5)).str(), "Sheet2.Cells.Item(4,5)"); },
         {"Sheet2: get Cells()", "Sheet2.Cells: get Item(Integer 4, Integer 5)", "Sheet2.Cells.Item(4,5): get Value()"}},
        {[&] { sheet.SetCell(4, 5, rtl::Variant(1.5)); },
         {"Sheet2: get Cells()", "Sheet2.Cells: get Item(Integer 4, Integer 5)",
          "Sheet2.Cells.Item(4,5): put Value(Double 1.5)"}},
        {[&] { sheet.GetCellByName(u"B7"); }, {"Sheet2: get Range(OleStr 'B7', OleStr 'B7')", "Sheet2.Range: get Value()"}},
        {[&] { sheet.SetCellByName(u"Total", rtl::Variant(3)); },
         {"Sheet2: get Range(OleStr 'Total', OleStr 'Total')", "Sheet2.Range: put Value(Integer 3)"}},
        {[&] { EXPECT_TRUE(sheet.GetCellLocked(1, 2)); },
         {"Sheet2: get Cells()", "Sheet2.Cells: get Item(Integer 1, Integer 2)", "Sheet2.Cells.Item(1,2): get Locked()"}},
        {[&] { sheet.SetCellLocked(1, 2, false); },
         {"Sheet2: get Cells()", "Sheet2.Cells: get Item(Integer 1, Integer 2)",
          "Sheet2.Cells.Item(1,2): put Locked(Boolean False)"}},
        {[&] { EXPECT_TRUE(sheet.GetSheetProtected()); }, {"Sheet2: get ProtectContents()"}},
        {[&] { sheet.SetSheetProtected(true); }, {"Sheet2: call Protect()"}},
        {[&] { sheet.SetSheetProtected(false); }, {"Sheet2: call Unprotect()"}},
        {[&] { sheet.AutoFitColumn(3); }, {"Sheet2: get Columns(Integer 3)", "Sheet2.Columns(3): call Autofit()"}},
        {[&] { sheet.InsertRow(5); }, {"Sheet2: get Rows(Integer 5)", "Sheet2.Rows(5): call Insert()"}},
        {[&] { sheet.InsertColumn(2); }, {"Sheet2: get Columns(Integer 2)", "Sheet2.Columns(2): call Insert()"}},
        {[&] { EXPECT_EQ(sheet.Name().str(), u"Data"); }, {"Sheet2: get Name()"}},
    };
    // `Recorded` after each operation keeps one case's calls out of the next case.
    for (const Case& c : cases) {
        c.operation();
        EXPECT_EQ(Recorded(), c.calls);
    }
}

TEST_F(DocumentCalls, InsertSheet) {
    TtavDocument doc(u"book.xlsx");
    TtavSheet* second = doc.Sheet(2);
    Recorded();
    // InsertSheet(2) remembers the active sheet and selects sheet 2. `Add` then inserts there, and
    // the previously active Sheet1 is selected again.
    doc.InsertSheet(2);
    EXPECT_EQ(Recorded(), (Calls{"Workbook: get ActiveSheet()", "Workbook: get Sheets(Integer 2)", "Sheet2: call Select()",
                                 "Workbook: call Sheets()", "Sheets: call Add()", "Sheet1: call Select()"}));
    EXPECT_EQ(doc.SheetCount(), 4);
    EXPECT_EQ(doc.Sheet(2)->Name().str(), u"NewSheet");
    // The former second sheet moves to position 3 as the same object, so pointers to it stay
    // valid.
    EXPECT_EQ(doc.Sheet(3), second);
    Recorded();
    // A failed Add: nothing is inserted and the active sheet is selected again.
    server_.log->Failing.insert("Sheets: Add");
    EXPECT_EQ(ErrorOf([&] { doc.InsertSheet(1); }), "fake failure");
    // The saved active sheet is selected again even though `Add` failed, and the error is passed
    // on.
    EXPECT_EQ(Recorded(), (Calls{"Workbook: get ActiveSheet()", "Workbook: get Sheets(Integer 1)", "Sheet1: call Select()",
                                 "Workbook: call Sheets()", "Sheets: call Add()", "Sheet1: call Select()"}));
    EXPECT_EQ(doc.SheetCount(), 4);
}

TEST_F(DocumentCalls, DeleteSheetRestoresDisplayAlerts) {
    TtavDocument doc(u"book.xlsx");
    Recorded();
    // `DeleteSheet` reads the current DisplayAlerts value and turns alerts off before deleting.
    // Afterwards it writes back the value it read.
    doc.DeleteSheet(3);
    EXPECT_EQ(Recorded(), (Calls{"Application: get DisplayAlerts()", "Application: put DisplayAlerts(Boolean False)",
                                 "Sheet3: call Delete()", "Application: put DisplayAlerts(Boolean True)"}));
    EXPECT_EQ(doc.SheetCount(), 2);
    // An index outside the list fails before anything is deleted.
    EXPECT_EQ(ErrorOf([&] { doc.DeleteSheet(0); }), "List index out of bounds (-1)");
    // Alerts are turned off and restored even when the index check fails, so the check comes after
    // they are switched off.
    EXPECT_EQ(Recorded(), (Calls{"Application: get DisplayAlerts()", "Application: put DisplayAlerts(Boolean False)",
                                 "Application: put DisplayAlerts(Boolean True)"}));
    // A refused deletion keeps the sheet; alerts that were off stay off.
    server_.log->DisplayAlerts = false;
    server_.log->Failing.insert("Sheet1: Delete");
    EXPECT_EQ(ErrorOf([&] { doc.DeleteSheet(1); }), "fake failure");
    EXPECT_EQ(Recorded(), (Calls{"Application: get DisplayAlerts()", "Application: put DisplayAlerts(Boolean False)",
                                 "Sheet1: call Delete()", "Application: put DisplayAlerts(Boolean False)"}));
    EXPECT_EQ(doc.SheetCount(), 2);
}

TEST_F(DocumentCalls, FailuresWhileCreatingCloseWhatWasStarted) {
    server_.log->Failing = {"create"};
    EXPECT_EQ(ErrorOf([] { TtavDocument doc(u"book.xlsx"); }), "Cannot create Excel OLE object:\r\nClass not registered");
    // When the application cannot be created, nothing was started, so there is nothing to close or
    // quit.
    EXPECT_EQ(Recorded(), Calls{"create Excel.Application"});

    server_.log->Failing = {"Workbooks: Open"};
    EXPECT_EQ(ErrorOf([] { TtavDocument doc(u"book.xlsx"); }), "fake failure");
    // The application exists but no workbook is open, so cleanup turns alerts off and quits
    // without any `Close`.
    EXPECT_EQ(Recorded(), (Calls{"create Excel.Application", "Application: call WorkBooks()",
                                 "Workbooks: call Open(OleStr '" + AbsoluteBook() + "')",
                                 "Application: put DisplayAlerts(Boolean False)", "Application: call Quit()"}));

    server_.log->Failing = {"Worksheets: Item"};
    EXPECT_EQ(ErrorOf([] { TtavDocument doc(u"book.xlsx"); }), "fake failure");
    // The first 7 entries run up to the failing Item(Integer 1). The workbook is open by then, so
    // the full close sequence follows.
    Calls expected(kCreate.begin(), kCreate.begin() + 7);
    expected.insert(expected.end(), kDestroy.begin(), kDestroy.end());
    EXPECT_EQ(Recorded(), expected);
    EXPECT_EQ(server_.log->Alive, 0);
}

TEST_F(DocumentCalls, AFailedSaveStillQuitsAndReportsTheError) {
    TtavDocument doc(u"book.xlsx");
    Recorded();
    // A failing `Close` still leads to `Quit`, and its error is reported afterwards.
    server_.log->Failing = {"Workbook: Close"};
    EXPECT_EQ(ErrorOf([&] { doc.Close(); }), "fake failure");
    EXPECT_EQ(Recorded(), kDestroy);
    // Once closed, the document makes no further calls and lists no sheets.
    doc.Close();  // already closed: no calls
    EXPECT_EQ(Recorded(), Calls{});
    EXPECT_EQ(doc.SheetCount(), 0);
}

}  // namespace
}  // namespace tav::testing_support
