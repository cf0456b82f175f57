// The workbook classes' script declarations and their run-time bindings.
#include "workbook/document_import.h"

#include "engine/component/script.h"
#include "workbook/tav_document.h"

namespace tav {

namespace {

// Script binding for TtavDocument.Create. The class argument is ignored. An exception from the
// constructor, such as a failed open, propagates to the script call.
rtl::TObject* CreateDocument(rtl::TClass, rtl::UnicodeString AFileName) { return new TtavDocument(AFileName); }

}  // namespace

// The class information is built once, on the first call. It records the plugin's name and parent
// and registers a factory through rtl::CreateOwned.
rtl::TClass TPSImport_tavDocument::StaticClass() {
    static const rtl::TClassInfo info =
        rtl::TClassInfo("TPSImport_tavDocument", ps::TPSPlugin::StaticClass())
            .Creates(&rtl::CreateOwned<TPSImport_tavDocument, rtl::TComponent>);
    return &info;
}

void TPSImport_tavDocument::CompileImport1(ps::TPSScript& CompExec) {
    ps::TPSPascalCompiler& comp = CompExec.Comp();
    // Both classes are added before any member is registered, so TtavSheet is already known when
    // TtavDocument's Sheet property names it as its type.
    comp.AddClassN(comp.FindClass("TOBJECT"), "TtavDocument");
    comp.AddClassN(comp.FindClass("TOBJECT"), "TtavSheet");

    ps::TPSCompileTimeClass* document = comp.AddClassN(comp.FindClass("TObject"), "TtavDocument");
    document->RegisterMethod("Constructor Create( AFileName : string)");
    document->RegisterMethod("Procedure DeleteSheet( Index: Integer)");
    document->RegisterMethod("Procedure InsertSheet( Index: Integer)");
    // A property type string lists the value type first, then the index types. Sheet is read as
    // Sheet[Integer] giving TtavSheet, and Cell below is Cell[Integer, Integer] giving Variant.
    document->RegisterProperty("Sheet", "TtavSheet Integer", ps::iptR);
    document->RegisterProperty("SheetByName", "TtavSheet string", ps::iptR);
    document->RegisterProperty("SheetCount", "Integer", ps::iptR);
    document->RegisterProperty("Visible", "Boolean", ps::iptRW);

    ps::TPSCompileTimeClass* sheet = comp.AddClassN(comp.FindClass("TObject"), "TtavSheet");
    sheet->RegisterMethod("Procedure AutoFitColumn( Index : Integer)");
    sheet->RegisterMethod("Procedure InsertRow( Index : Integer)");
    sheet->RegisterMethod("Procedure InsertColumn( Index : Integer)");
    sheet->RegisterProperty("Name", "string", ps::iptR);
    sheet->RegisterProperty("Cell", "Variant Integer Integer", ps::iptRW);
    sheet->RegisterProperty("CellByName", "Variant string", ps::iptRW);
    sheet->RegisterProperty("CellLocked", "Boolean Integer Integer", ps::iptRW);
    sheet->RegisterProperty("SheetProtected", "Boolean", ps::iptRW);
}

// This is the run-time side of CompileImport1. Each name here must match one declared there, and
// read-only properties pass nullptr as their setter.
void TPSImport_tavDocument::ExecImport1(ps::TPSScript&, ps::TPSRuntimeClassImporter& ri) {
    ps::TPSRuntimeClass& document = ri.Add(TtavDocument::StaticClass());
    document.RegisterConstructor(&CreateDocument, "Create");
    document.RegisterMethod(&TtavDocument::DeleteSheet, "DeleteSheet");
    document.RegisterMethod(&TtavDocument::InsertSheet, "InsertSheet");
    document.RegisterPropertyHelper(&TtavDocument::Sheet, nullptr, "Sheet");
    document.RegisterPropertyHelper(&TtavDocument::SheetByName, nullptr, "SheetByName");
    document.RegisterPropertyHelper(&TtavDocument::SheetCount, nullptr, "SheetCount");
    document.RegisterPropertyHelper(&TtavDocument::GetVisible, &TtavDocument::SetVisible, "Visible");

    ps::TPSRuntimeClass& sheet = ri.Add(TtavSheet::StaticClass());
    sheet.RegisterMethod(&TtavSheet::AutoFitColumn, "AutoFitColumn");
    sheet.RegisterMethod(&TtavSheet::InsertRow, "InsertRow");
    sheet.RegisterMethod(&TtavSheet::InsertColumn, "InsertColumn");
    sheet.RegisterPropertyHelper(&TtavSheet::Name, nullptr, "Name");
    // The index arguments reach the helpers in declared order, so Cell[2, 3] in a script calls
    // GetCell(2, 3) or SetCell(2, 3, value).
    sheet.RegisterPropertyHelper(&TtavSheet::GetCell, &TtavSheet::SetCell, "Cell");
    sheet.RegisterPropertyHelper(&TtavSheet::GetCellByName, &TtavSheet::SetCellByName, "CellByName");
    sheet.RegisterPropertyHelper(&TtavSheet::GetCellLocked, &TtavSheet::SetCellLocked, "CellLocked");
    sheet.RegisterPropertyHelper(&TtavSheet::GetSheetProtected, &TtavSheet::SetSheetProtected, "SheetProtected");
}

}  // namespace tav
