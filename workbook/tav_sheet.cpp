// The automation calls of a worksheet's operations (see tav_sheet.h).
#include "workbook/tav_sheet.h"

#include "automation/ole_calls.h"
#include "platform/wide_string.h"

namespace tav {

namespace {

// Turns script text into a wide-string Variant, the form passed as automation arguments.
rtl::Variant WideText(const rtl::UnicodeString& text) { return rtl::Variant(rtl::WideString(text.view())); }

}  // namespace

rtl::TClass TtavSheet::StaticClass() {
    static const rtl::TClassInfo info("TtavSheet", rtl::TObject::StaticClass());
    return &info;
}

// Every cell access makes two automation calls, Cells and then Item(Row, Column). The cell object
// is fetched anew each time and not kept.
rtl::Variant TtavSheet::CellObject(int Row, int Column) const {
    const rtl::Variant cells = rtl::OleGet(FWS, u"Cells");
    return rtl::OleGet(cells, u"Item", {rtl::Variant(Row), rtl::Variant(Column)});
}

rtl::UnicodeString TtavSheet::Name() const { return rtl::OleGet(FWS, u"Name").AsUnicodeString(); }

rtl::Variant TtavSheet::GetCell(int Row, int Column) const { return rtl::OleGet(CellObject(Row, Column), u"Value"); }

void TtavSheet::SetCell(int Row, int Column, const rtl::Variant& V) { rtl::OlePut(CellObject(Row, Column), u"Value", V); }

rtl::Variant TtavSheet::GetCellByName(const rtl::UnicodeString& Name) const {
    // The name is passed as both corners of the Range, so "B2" addresses that one cell and a
    // defined name addresses the whole range it names.
    const rtl::Variant range = rtl::OleGet(FWS, u"Range", {WideText(Name), WideText(Name)});
    return rtl::OleGet(range, u"Value");
}

void TtavSheet::SetCellByName(const rtl::UnicodeString& Name, const rtl::Variant& V) {
    const rtl::Variant range = rtl::OleGet(FWS, u"Range", {WideText(Name), WideText(Name)});
    rtl::OlePut(range, u"Value", V);
}

bool TtavSheet::GetCellLocked(int Row, int Column) const {
    return rtl::OleGet(CellObject(Row, Column), u"Locked").AsBoolean();
}

void TtavSheet::SetCellLocked(int Row, int Column, bool B) { rtl::OlePut(CellObject(Row, Column), u"Locked", rtl::Variant(B)); }

bool TtavSheet::GetSheetProtected() const { return rtl::OleGet(FWS, u"ProtectContents").AsBoolean(); }

void TtavSheet::SetSheetProtected(bool B) {
    // Protect and Unprotect are called with no password argument.
    if (B) rtl::OleCall(FWS, u"Protect");
    else rtl::OleCall(FWS, u"Unprotect");
}

// Index is passed unchecked as a 32-bit column number; an invalid one fails in the application.
void TtavSheet::AutoFitColumn(int Index) { rtl::OleCall(rtl::OleGet(FWS, u"Columns", {rtl::Variant(Index)}), u"Autofit"); }

// Index is passed unchecked as a 32-bit row number; errors come from the application.
void TtavSheet::InsertRow(int Index) { rtl::OleCall(rtl::OleGet(FWS, u"Rows", {rtl::Variant(Index)}), u"Insert"); }

void TtavSheet::InsertColumn(int Index) { rtl::OleCall(rtl::OleGet(FWS, u"Columns", {rtl::Variant(Index)}), u"Insert"); }

}  // namespace tav
