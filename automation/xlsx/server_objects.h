// The automation objects of the built-in spreadsheet server, as a caller of "Excel.Application"
// sees them:
//
//   Application   Workbooks, DisplayAlerts, Visible, Quit
//   Workbooks     Count, Item(Index), Open(Filename, UpdateLinks, ReadOnly, ...)
//   Workbook      Sheets, Worksheets, ActiveSheet, Close(SaveChanges, Filename), Save, Name,
//                 FullName, Path, Saved
//   Sheets        Count, Item(Index), Add(Before, After, Count, Type) - every sheet, or (as
//                 Worksheets) the worksheets only
//   Worksheet     Name, Index, Cells, Range(Cell1, Cell2), Rows(RowIndex), Columns(ColumnIndex),
//                 Select, Activate, Delete, ProtectContents, Protect, Unprotect
//   Range         Value, Item(RowIndex, ColumnIndex), Row, Column, Count, Address, Cells, Locked,
//                 Insert (whole rows or columns), AutoFit (whole columns)
//
// Objects are made fresh for every call that returns one; they refer to the workbook's model,
// which lives while any of them or the application does. A workbook that has been closed (or
// whose application has quit) refuses every call with a message.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "automation/dispatch_object.h"
#include "automation/xlsx/workbook_document.h"

namespace rtl::xlsx {

// A workbook the application has open.
struct ServerState;

struct OpenWorkbook {
    std::unique_ptr<WorkbookDocument> Document;
    bool Closed = false;
    std::weak_ptr<ServerState> Application;  // for its DisplayAlerts

    // The document; EOleError when the workbook has been closed.
    WorkbookDocument& Use() const;
};

struct ServerState {
    bool DisplayAlerts = true;
    bool Visible = false;
    bool HasQuit = false;
    std::vector<std::shared_ptr<OpenWorkbook>> Workbooks;

    // EOleError once the application has quit.
    void CheckRunning() const;
};

class ApplicationObject : public TDispatchObject {
public:
    ApplicationObject() : state_(std::make_shared<ServerState>()) {}

    Variant Workbooks(const DispatchArgs& args);
    Variant GetDisplayAlerts(const DispatchArgs& args);
    void SetDisplayAlerts(const DispatchArgs& args, const Variant& value);
    Variant GetVisible(const DispatchArgs& args);
    void SetVisible(const DispatchArgs& args, const Variant& value);
    Variant Quit(const DispatchArgs& args);

protected:
    const DispatchTable& Members() const override;
    std::u16string_view ClassName() const override { return u"Application"; }

private:
    std::shared_ptr<ServerState> state_;
};

class WorkbooksObject : public TDispatchObject {
public:
    explicit WorkbooksObject(std::shared_ptr<ServerState> state) : state_(std::move(state)) {}

    Variant Count(const DispatchArgs& args);
    Variant Item(const DispatchArgs& args);
    Variant Open(const DispatchArgs& args);

protected:
    const DispatchTable& Members() const override;
    std::u16string_view ClassName() const override { return u"Workbooks"; }

private:
    std::shared_ptr<ServerState> state_;
};

class WorkbookObject : public TDispatchObject {
public:
    WorkbookObject(std::shared_ptr<ServerState> state, std::shared_ptr<OpenWorkbook> book)
        : state_(std::move(state)), book_(std::move(book)) {}

    Variant Sheets(const DispatchArgs& args);
    Variant Worksheets(const DispatchArgs& args);
    Variant ActiveSheet(const DispatchArgs& args);
    Variant Close(const DispatchArgs& args);
    Variant Save(const DispatchArgs& args);
    Variant Name(const DispatchArgs& args);
    Variant FullName(const DispatchArgs& args);
    Variant Path(const DispatchArgs& args);
    Variant Saved(const DispatchArgs& args);

protected:
    const DispatchTable& Members() const override;
    std::u16string_view ClassName() const override { return u"Workbook"; }

private:
    std::shared_ptr<ServerState> state_;
    std::shared_ptr<OpenWorkbook> book_;
};

class SheetsObject : public TDispatchObject {
public:
    SheetsObject(std::shared_ptr<OpenWorkbook> book, bool worksheetsOnly)
        : book_(std::move(book)), worksheetsOnly_(worksheetsOnly) {}

    Variant Count(const DispatchArgs& args);
    Variant Item(const DispatchArgs& args);
    Variant Add(const DispatchArgs& args);

protected:
    const DispatchTable& Members() const override;
    std::u16string_view ClassName() const override { return worksheetsOnly_ ? u"Worksheets" : u"Sheets"; }

private:
    std::vector<std::shared_ptr<SheetEntry>> Listed() const;

    std::shared_ptr<OpenWorkbook> book_;
    bool worksheetsOnly_;
};

class WorksheetObject : public TDispatchObject {
public:
    WorksheetObject(std::shared_ptr<OpenWorkbook> book, std::shared_ptr<SheetEntry> sheet)
        : book_(std::move(book)), sheet_(std::move(sheet)) {}

    Variant Name(const DispatchArgs& args);
    Variant Index(const DispatchArgs& args);
    Variant Cells(const DispatchArgs& args);
    Variant Range(const DispatchArgs& args);
    Variant Rows(const DispatchArgs& args);
    Variant Columns(const DispatchArgs& args);
    Variant Select(const DispatchArgs& args);
    Variant Delete(const DispatchArgs& args);
    Variant ProtectContents(const DispatchArgs& args);
    Variant Protect(const DispatchArgs& args);
    Variant Unprotect(const DispatchArgs& args);

    const std::shared_ptr<SheetEntry>& Sheet() const noexcept { return sheet_; }

protected:
    const DispatchTable& Members() const override;
    std::u16string_view ClassName() const override { return u"Worksheet"; }

private:
    // The document, once it is known that the sheet is still in it.
    WorkbookDocument& Document() const;
    std::vector<CellArea> AreasOf(const Variant& cell, const char* parameter) const;
    // The worksheet's cells, or EOleError for a sheet of another kind.
    Worksheet& Cells() const;

    std::shared_ptr<OpenWorkbook> book_;
    std::shared_ptr<SheetEntry> sheet_;
};

class RangeObject : public TDispatchObject {
public:
    RangeObject(std::shared_ptr<OpenWorkbook> book, std::shared_ptr<SheetEntry> sheet, std::vector<CellArea> areas)
        : book_(std::move(book)), sheet_(std::move(sheet)), areas_(std::move(areas)) {}

    Variant GetValue(const DispatchArgs& args);
    void SetValue(const DispatchArgs& args, const Variant& value);
    Variant Item(const DispatchArgs& args);
    void SetItem(const DispatchArgs& args, const Variant& value);
    Variant GetDefault(const DispatchArgs& args);
    void SetDefault(const DispatchArgs& args, const Variant& value);
    Variant Row(const DispatchArgs& args);
    Variant Column(const DispatchArgs& args);
    Variant Count(const DispatchArgs& args);
    Variant Address(const DispatchArgs& args);
    Variant Cells(const DispatchArgs& args);
    Variant GetLocked(const DispatchArgs& args);
    void SetLocked(const DispatchArgs& args, const Variant& value);
    Variant Insert(const DispatchArgs& args);
    Variant AutoFit(const DispatchArgs& args);

    const std::shared_ptr<SheetEntry>& Sheet() const noexcept { return sheet_; }
    const std::vector<CellArea>& Areas() const noexcept { return areas_; }

protected:
    const DispatchTable& Members() const override;
    std::u16string_view ClassName() const override { return u"Range"; }

private:
    WorkbookDocument& Document() const;
    // The cell at Item's arguments, relative to the first area's top left corner.
    CellAddress ItemCell(const DispatchArgs& args) const;
    Variant ItemRange(const CellAddress& cell) const;
    // EOleError when the range has more cells than one call may touch.
    void CheckSize(const WorkbookDocument& doc, const char* what) const;

    std::shared_ptr<OpenWorkbook> book_;
    std::shared_ptr<SheetEntry> sheet_;
    std::vector<CellArea> areas_;
};

}  // namespace rtl::xlsx
