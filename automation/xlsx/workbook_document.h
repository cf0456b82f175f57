// An open workbook: its package, the parts the server reads (workbook, relationships, shared
// strings, styles, worksheets) and everything written since it was opened. Opening checks the
// file and reads every worksheet, so a file that cannot be used fails at once with a message
// naming it; the file itself is only ever read until it is saved. Saving writes a complete new
// package through ReplaceFileSafely, with every part that did not change copied as it is
// stored.
//
// Values follow the spreadsheet: numbers are Doubles (Dates when the cell's number format is
// a date or time format), text is an OLE string, Booleans, error values as the automation
// error codes, and an empty cell (or a formula with no cached result) Empty. Writing a value
// replaces a formula in the cell, keeps the cell's format, and marks the workbook for a full
// recalculation when it is next opened; once formulas change, the calculation chain is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/xlsx/cell_reference.h"
#include "automation/xlsx/shared_strings.h"
#include "automation/xlsx/styles.h"
#include "automation/xlsx/worksheet.h"
#include "automation/xlsx/xml_document.h"
#include "automation/xlsx/zip_package.h"
#include "platform/variant.h"

namespace rtl::xlsx {

// The relationships part of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
std::string RelationshipsPartOf(const std::string& part);

enum class SheetKind { Worksheet, Chartsheet, Dialogsheet, Macrosheet };

// One entry of the workbook's sheet list. Objects that scripts hold refer to entries, which
// stay the same while the workbook is open.
struct SheetEntry {
    std::string Name;  // UTF-8
    std::string RelationshipId;
    std::string PartName;  // the zip entry
    SheetKind Kind = SheetKind::Worksheet;
    bool Hidden = false;
    std::unique_ptr<Worksheet> Content;  // worksheets only
};

class WorkbookDocument {
public:
    // Opens a workbook file. `readOnly` skips the checks that the file and its folder can be
    // written (the workbook then cannot be saved). EOleError when the file cannot be used.
    static std::unique_ptr<WorkbookDocument> Open(const std::string& path, bool readOnly);
    // A workbook from bytes in memory (never saved to a file); `name` stands for it in messages.
    static std::unique_ptr<WorkbookDocument> FromBytes(std::string bytes, const std::string& name);

    ~WorkbookDocument();
    WorkbookDocument(const WorkbookDocument&) = delete;
    WorkbookDocument& operator=(const WorkbookDocument&) = delete;

    const std::string& Path() const noexcept { return path_; }
    std::string FileName() const;
    bool IsReadOnly() const noexcept { return readOnly_; }

    // ---- Sheets ----
    std::size_t SheetCount() const noexcept { return sheets_.size(); }
    const std::shared_ptr<SheetEntry>& SheetAt(std::size_t index) const { return sheets_.at(index); }
    // Position in the sheet list; npos when the entry is not (or no longer) in it.
    std::size_t IndexOf(const SheetEntry& sheet) const noexcept;
    std::size_t ActiveSheet() const noexcept { return activeSheet_; }
    // Makes the sheet the active one (the one shown and selected when the workbook opens).
    void Activate(const SheetEntry& sheet);

    // ---- Cells ----
    Variant ReadCell(const SheetEntry& sheet, std::int32_t row, std::int32_t column) const;
    void WriteCell(SheetEntry& sheet, std::int32_t row, std::int32_t column, const Variant& value);
    // The areas a range text names on `sheet`: a cell ("B7", "$B$7"), an area ("A1:C3", "A:C",
    // "2:5"), a list of them ("A1,C3:D4"), any of these after the sheet's name ("Data!A1"), or a
    // defined name whose areas lie on the sheet. EOleError for anything else.
    std::vector<CellArea> ResolveRange(const SheetEntry& sheet, std::string_view text) const;
    // "sheet "Data" of "/path/book.xlsx"", for messages.
    std::string Where(const SheetEntry& sheet) const;

    // ---- Structure (workbook_structure.cpp) ----
    // Inserts empty rows or columns into a worksheet: its cells move, and every formula of the
    // workbook, the defined names and the areas the sheet names follow. A formula that cannot
    // be read stays as it was and is logged.
    void InsertCells(SheetEntry& sheet, const Insertion& insertion);
    // A new, empty worksheet with a fresh name "SheetN" at `position` (from 0), made active.
    std::shared_ptr<SheetEntry> AddSheet(std::size_t position);
    // Deletes a sheet; references to it become #REF! references. EOleError for the last
    // visible sheet.
    void DeleteSheet(SheetEntry& sheet);

    // ---- Locking, protection, column widths (workbook_formats.cpp) ----
    // Whether the cells' formats lock them: true, false, or Null when they differ.
    Variant CellsLocked(const SheetEntry& sheet, const std::vector<CellArea>& areas) const;
    // Gives each cell a format that is its own with the locking changed (another cell sharing
    // its format keeps it). EOleError on a protected sheet.
    void SetCellsLocked(SheetEntry& sheet, const std::vector<CellArea>& areas, bool locked);
    // Protects the sheet's cells, objects and scenarios without a password, or takes the
    // protection off (EOleError when it has a password).
    void ProtectSheet(SheetEntry& sheet, bool on);
    // Fits the column's width to the widest text it displays, in the workbook's default font.
    void AutoFitColumn(SheetEntry& sheet, std::int32_t column);

    // ---- Saving ----
    bool Changed() const noexcept;
    // The complete new package with every change written in.
    std::string SaveToBytes();
    // Saves to the workbook's file (or `path` when given); EOleError when it cannot, and the
    // file is then as it was. Unless the workbook is about to be closed, it then goes on from
    // the saved package.
    enum class AfterSaving { KeepWorking, Close };
    void Save(const std::string& path = {}, AfterSaving after = AfterSaving::KeepWorking);

private:
    WorkbookDocument() = default;
    void Load(std::string bytes);
    void ReadWorkbookPart();
    void ReadSheets(const pugi::xml_node& workbook);
    [[noreturn]] void Fail(const std::string& reason) const;
    std::string PartText(const std::string& part) const;
    std::string ResolveTarget(const std::string& source, const std::string& target) const;

    void CheckWritable(const SheetEntry& sheet, const Worksheet& ws, std::int32_t row, std::int32_t column,
                       const CellContent& old) const;
    CellContent ContentFor(const SheetEntry& sheet, std::int32_t row, std::int32_t column, const CellContent& old,
                           const Variant& value);
    void ExpandSharedFormula(SheetEntry& sheet, const CellContent& anchor, std::int32_t row, std::int32_t column);
    // The cells of a shared formula, each with the formula as it reads in its place and no
    // longer marked shared; nothing when the formula cannot be read.
    std::optional<std::vector<std::pair<CellAddress, CellContent>>> SharedFormulaCells(
        const Worksheet& ws, const SharedFormulaGroup& group) const;

    // A rewrite of formula text written on the sheet named `host`; nothing when unreadable.
    using FormulaRewrite = std::function<std::optional<std::string>(std::string_view formula, const std::string& host)>;
    void RewriteCellFormulas(SheetEntry& sheet, const FormulaRewrite& rewrite, const Insertion* moving);
    void RewriteSharedFormula(SheetEntry& sheet, const SharedFormulaGroup& group, const FormulaRewrite& rewrite,
                              const Insertion* moving, std::vector<std::pair<CellAddress, CellContent>>& edits);
    void RewriteFrameFormulas(SheetEntry& sheet, const FormulaRewrite& rewrite);
    void RewriteDefinedNames(const FormulaRewrite& rewrite);
    void LogUnreadable(std::string_view formula, const std::string& where) const;
    void CheckInsertion(const SheetEntry& sheet, const Insertion& insertion) const;
    std::string NewSheetName();
    void RemoveSheetParts(const SheetEntry& sheet);
    std::optional<CellArea> AreaOnSheet(const SheetEntry& sheet, std::string_view reference, bool& otherSheet) const;
    void MarkFullCalculation();
    std::string BuildPackage(std::map<std::string, std::string>& replaced);
    void DropCalculationChain(std::map<std::string, std::string>& replaced, std::set<std::string>& removed);
    void AfterSave(std::string bytes, std::map<std::string, std::string>& replaced);

    std::string path_;      // as given, absolute
    std::string realPath_;  // symbolic links resolved: the file that saving replaces
    bool readOnly_ = false;
    std::unique_ptr<ZipPackage> package_;

    std::string workbookPart_;
    pugi::xml_document workbookXml_;
    std::string workbookRelsPart_;
    pugi::xml_document workbookRels_;
    pugi::xml_document contentTypes_;
    std::string stylesPart_, calcChainPart_;
    SharedStrings sharedStrings_;
    Styles styles_;
    bool date1904_ = false;

    struct DefinedName {
        std::string Name;
        std::int32_t LocalSheet = -1;  // -1: the whole workbook
        std::string Text;
    };
    std::vector<DefinedName> names_;
    std::vector<std::shared_ptr<SheetEntry>> sheets_;
    std::size_t activeSheet_ = 0, activeSheetAsRead_ = 0;

    std::set<std::string> addedParts_, removedParts_;  // since the last save
    std::int64_t sheetNumber_ = 0;                    // the N of the last "SheetN" given out
    bool sheetsChanged_ = false;                      // sheets added or deleted
    bool partListsChanged_ = false;                   // relationships and content types

    bool fullCalculationMarked_ = false;  // calcPr fullCalcOnLoad set in the tree
    bool workbookChanged_ = false;
    bool formulasChanged_ = false;
};

}  // namespace rtl::xlsx
