// The workbook a script edits (DOCUMENT): it starts the spreadsheet application through
// automation ("Excel.Application", hidden), opens the file and keeps one TtavSheet per sheet,
// counted from 1. Closing it saves the workbook in place, closes it and quits the application.
//
// Every operation is a fixed sequence of automation calls (see each member). Errors of the
// application propagate as the automation layer's EOleError with the application's message;
// a sheet index outside 1 to SheetCount fails with EListError "List index out of bounds (%d)"
// carrying Index - 1.
//
// Closing can fail (the workbook cannot be saved), and a destructor cannot report that: the
// owner calls Close() and sees the error; the destructor closes a document that is still open
// and drops any error.
#pragma once

#include <memory>
#include <vector>

#include "platform/object.h"
#include "platform/unicode_string.h"
#include "platform/variant.h"
#include "workbook/tav_sheet.h"

namespace tav {

class TtavDocument : public rtl::TObject {
    RTL_CLASS(TtavDocument, rtl::TObject)

public:
    // Creates the application object ("Cannot create Excel OLE object:\r\n%s" when that
    // fails), calls MSExcel.WorkBooks and its Open with the absolute path as a wide string,
    // reads WBK.Sheets.Count and, for i from 1, WBK.Worksheets.Item(i). When any step fails,
    // what was started is closed again as in Close, and the error propagates.
    explicit TtavDocument(const rtl::UnicodeString& AFileName);
    ~TtavDocument() override;

    // Frees the sheets, then, if the application exists: writes MSExcel.DisplayAlerts :=
    // false, calls WBK.Close with SaveChanges := true (when a workbook is open) and releases
    // it, calls MSExcel.Quit and releases it. Quit is called also when saving failed; the
    // first error then propagates. Nothing happens the second time.
    void Close();

    // The sheet at Index (from 1); no automation call.
    TtavSheet* Sheet(int Index) const;
    // Reads Sheet[i].WS.Name for i from 1 and returns the first sheet whose name equals Name
    // (letter case significant), or nullptr.
    TtavSheet* SheetByName(const rtl::UnicodeString& Name) const;
    int SheetCount() const noexcept { return static_cast<int>(FSheets.size()); }
    // read (write) MSExcel.Visible
    bool GetVisible() const;
    void SetVisible(bool Value);
    // Reads WBK.ActiveSheet, reads WBK.Sheets(Index) and calls its Select, calls WBK.Sheets
    // and its Add, and puts a TtavSheet for the new sheet at Index; the sheet that was active
    // is selected again in any case.
    void InsertSheet(int Index);
    // Reads MSExcel.DisplayAlerts, writes it false, calls Delete on Sheet[Index].WS (the index
    // is checked first) and removes the entry; DisplayAlerts is written back in any case.
    void DeleteSheet(int Index);

private:
    [[noreturn]] static void ListIndexError(int Index);

    rtl::Variant MSExcel;
    rtl::Variant WBK;
    std::vector<std::unique_ptr<TtavSheet>> FSheets;
};

}  // namespace tav
