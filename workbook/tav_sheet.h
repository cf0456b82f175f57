// One worksheet of a TtavDocument, as scripts use it: cell values by row and column or by cell
// name, cell locking, sheet protection, column auto-fit and row and column insertion. Every
// operation is a fixed sequence of automation calls on the worksheet's automation value `WS`
// (made in this order, with 32-bit integer and wide string arguments); rows and columns count
// from 1.
#pragma once

#include <utility>

#include "platform/object.h"
#include "platform/unicode_string.h"
#include "platform/variant.h"

namespace tav {

class TtavSheet : public rtl::TObject {
    RTL_CLASS(TtavSheet, rtl::TObject)

public:
    explicit TtavSheet(rtl::Variant AWS) : FWS(std::move(AWS)) {}

    // The worksheet's automation value.
    const rtl::Variant& WS() const noexcept { return FWS; }

    // read WS.Name
    rtl::UnicodeString Name() const;
    // read WS.Cells, read its Item(Row, Column), read (write) that object's Value
    rtl::Variant GetCell(int Row, int Column) const;
    void SetCell(int Row, int Column, const rtl::Variant& V);
    // read WS.Range(Name, Name), read (write) its Value; a range name writes every cell of it
    rtl::Variant GetCellByName(const rtl::UnicodeString& Name) const;
    void SetCellByName(const rtl::UnicodeString& Name, const rtl::Variant& V);
    // read WS.Cells, Item(Row, Column), read (write) Locked
    bool GetCellLocked(int Row, int Column) const;
    void SetCellLocked(int Row, int Column, bool B);
    // read WS.ProtectContents; writing true calls WS.Protect, false WS.Unprotect (no arguments)
    bool GetSheetProtected() const;
    void SetSheetProtected(bool B);
    // read WS.Columns(Index), call its Autofit
    void AutoFitColumn(int Index);
    // read WS.Rows(Index) (WS.Columns(Index)), call its Insert
    void InsertRow(int Index);
    void InsertColumn(int Index);

private:
    rtl::Variant CellObject(int Row, int Column) const;

    rtl::Variant FWS;
};

}  // namespace tav
