// The unattended run. Each resource is held by an owner whose destruction releases it, so a
// failure at any step releases exactly what was acquired before it, in reverse order: the
// script lines, the host, the CSV table, the workbook (closing it saves its changes).
#include "host/run_job.h"

#include "csv/tav_data.h"
#include "host/script_host.h"
#include "platform/exceptions.h"
#include "platform/format_settings.h"
#include "workbook/tav_document.h"

namespace tav {

TtavTavrin::TtavTavrin()
    : FCSVFieldDelimiter(rtl::FormatSettings.ListSeparator), FParameters(std::make_unique<rtl::TStringList>()) {}

TtavTavrin::~TtavTavrin() = default;

rtl::UnicodeString TtavTavrin::CSVFieldDelimiterAsString() const {
    if (FCSVFieldDelimiter == u'\t') return u"\\t";
    return rtl::UnicodeString(std::u16string(1, FCSVFieldDelimiter));
}

void TtavTavrin::SetCSVFieldDelimiterAsString(const rtl::UnicodeString& value) {
    const std::u16string_view text = value.view();
    if (text.size() == 2 && text[0] == u'\\' && (text[1] == u't' || text[1] == u'T')) {
        FCSVFieldDelimiter = u'\t';
        return;
    }
    if (text.size() != 1) throw rtl::Exception("CSV field delimiter must be a single character or \\t");
    FCSVFieldDelimiter = text[0];
}

void TtavTavrin::CheckScriptPath() const {
    if (FKVPS_File.empty()) throw rtl::Exception("Please specify file containing script");
}

void TtavTavrin::LoadScriptLines(rtl::TStringList& lines) const { lines.LoadFromFile(FKVPS_File); }

std::unique_ptr<TtavScript> TtavTavrin::CreateHost() const { return std::make_unique<TtavScript>(); }

void TtavTavrin::DoExecute() {
    CheckScriptPath();
    // The automation layer needs no apartment: its server lives in this process.
    std::unique_ptr<TtavDocument> document;
    if (!FXLS_File.empty()) document = std::make_unique<TtavDocument>(FXLS_File);
    std::unique_ptr<TtavData> data;
    if (!FCSV_File.empty()) data = std::make_unique<TtavData>(FCSV_File, FCSVHasHeader, FCSVFieldDelimiter);
    std::unique_ptr<TtavScript> host = CreateHost();
    {
        rtl::TStringList lines;
        LoadScriptLines(lines);
        host->SetScriptText(lines);
    }
    host->SetDocument(document.get());
    host->SetData(data.get());
    host->SetParameters(*FParameters);
    host->Execute();
    // On success the workbook is closed here, so that an error while saving reaches the
    // caller; after a failure the owners release everything and the first error continues.
    host.reset();
    data.reset();
    if (document) document->Close();
}

}  // namespace tav
