// The CSV table's script declarations and their run-time bindings.
#include "csv/data_import.h"

#include "csv/tav_data.h"
#include "engine/component/script.h"

namespace tav {

namespace {

// The script's Char is 8-bit. Casting through unsigned char maps bytes above 127 to U+0080–U+00FF
// without sign extension: '\xA7' becomes 0x00A7, not 0xFFA7. The class argument is not used.
rtl::TObject* CreateData(rtl::TClass, rtl::UnicodeString AFileName, bool AHasHeaderRow, char AFieldDelimiter) {
    return new TtavData(AFileName, AHasHeaderRow, static_cast<char16_t>(static_cast<unsigned char>(AFieldDelimiter)));
}

// The delimiter as the script's 8-bit Char.
char FieldDelimiterOf(TtavData* self) { return static_cast<char>(self->FieldDelimiter()); }

}  // namespace

// The class record is built once, on first call, naming TPSPlugin as parent and CreateOwned as the
// factory.
rtl::TClass TPSImport_tavData::StaticClass() {
    static const rtl::TClassInfo info =
        rtl::TClassInfo("TPSImport_tavData", ps::TPSPlugin::StaticClass())
            .Creates(&rtl::CreateOwned<TPSImport_tavData, rtl::TComponent>);
    return &info;
}

void TPSImport_tavData::CompileImport1(ps::TPSScript& CompExec) {
    ps::TPSPascalCompiler& comp = CompExec.Comp();
    ps::TPSCompileTimeClass* object = comp.FindClass("TOBJECT");
    // Both class names are declared first, so TtavData's Row property and GetRowByHeader can name
    // TtavDataRow as a type before that class gets its members below.
    comp.AddClassN(object, "TtavData");
    comp.AddClassN(object, "TtavDataRow");

    ps::TPSCompileTimeClass* data = comp.AddClassN(comp.FindClass("TObject"), "TtavData");
    data->RegisterMethod("Constructor Create( AFileName : string; AHasHeaderRow : Boolean; AFieldDelimiter: Char)");
    data->RegisterProperty("FieldDelimiter", "Char", ps::iptR);
    data->RegisterProperty("HasHeaderRow", "Boolean", ps::iptR);
    // In a property type string the first word is the value type and the rest are index types:
    // Header[Integer] gives a string, and Cell takes two Integer indices.
    data->RegisterProperty("Header", "string Integer", ps::iptR);
    data->RegisterProperty("HeaderCount", "Integer", ps::iptR);
    data->RegisterProperty("HeaderIndex", "Integer string", ps::iptR);
    data->RegisterProperty("Row", "TtavDataRow Integer", ps::iptR);
    // With Row as the default property, a script's data[i] means data.Row[i]; likewise, Column
    // makes row[c] mean row.Column[c].
    data->SetDefaultPropery("Row");
    data->RegisterProperty("RowCount", "Integer", ps::iptR);
    data->RegisterProperty("Cell", "string Integer Integer", ps::iptR);
    data->RegisterMethod("Function LocateRow( KeyColumn : Integer; KeyValue : string; RowOffset : Integer) : Integer");
    data->RegisterMethod(
        "Function GetRowByHeader( const HeaderName, KeyValue : string; RowOffset : Integer) : TtavDataRow");

    ps::TPSCompileTimeClass* row = comp.AddClassN(comp.FindClass("TObject"), "TtavDataRow");
    row->RegisterProperty("Column", "string Integer", ps::iptR);
    row->SetDefaultPropery("Column");
    row->RegisterProperty("ColumnCount", "Integer", ps::iptR);
}

// Bindings are looked up by the name strings, which must match those declared in CompileImport1.
// Every write helper is null, in line with the read-only declarations.
void TPSImport_tavData::ExecImport1(ps::TPSScript&, ps::TPSRuntimeClassImporter& ri) {
    ps::TPSRuntimeClass& data = ri.Add(TtavData::StaticClass());
    data.RegisterConstructor(&CreateData, "Create");
    // FieldDelimiter goes through FieldDelimiterOf to narrow the char16_t delimiter to the
    // script's 8-bit Char.
    data.RegisterPropertyHelper(&FieldDelimiterOf, nullptr, "FieldDelimiter");
    data.RegisterPropertyHelper(&TtavData::HasHeaderRow, nullptr, "HasHeaderRow");
    data.RegisterPropertyHelper(&TtavData::Header, nullptr, "Header");
    data.RegisterPropertyHelper(&TtavData::HeaderCount, nullptr, "HeaderCount");
    data.RegisterPropertyHelper(&TtavData::HeaderIndex, nullptr, "HeaderIndex");
    data.RegisterPropertyHelper(&TtavData::Row, nullptr, "Row");
    data.RegisterPropertyHelper(&TtavData::RowCount, nullptr, "RowCount");
    data.RegisterPropertyHelper(&TtavData::Cell, nullptr, "Cell");
    data.RegisterMethod(&TtavData::LocateRow, "LocateRow");
    data.RegisterMethod(&TtavData::GetRowByHeader, "GetRowByHeader");

    ps::TPSRuntimeClass& row = ri.Add(TtavDataRow::StaticClass());
    row.RegisterPropertyHelper(&TtavDataRow::Column, nullptr, "Column");
    row.RegisterPropertyHelper(&TtavDataRow::ColumnCount, nullptr, "ColumnCount");
}

}  // namespace tav
