// TtavTavrin: one request of the user carried to the engine. The unattended run opens the
// workbook, loads the CSV table, hands both and the parameter lines to a script host, compiles
// and runs the script, and releases everything again in reverse order whatever fails.
// (The IDE path, TtavDebugger, derives from it with the IDE.)
#pragma once

#include <memory>

#include "platform/classes/strings.h"
#include "platform/unicode_string.h"

namespace tav {

class TtavScript;

class TtavTavrin {
public:
    // CSVHasHeader true, the delimiter the regional list separator, no parameters.
    TtavTavrin();
    virtual ~TtavTavrin();
    TtavTavrin(const TtavTavrin&) = delete;
    TtavTavrin& operator=(const TtavTavrin&) = delete;

    void Execute() { DoExecute(); }

    const rtl::UnicodeString& KVPS_File() const noexcept { return FKVPS_File; }
    void SetKVPS_File(const rtl::UnicodeString& value) { FKVPS_File = value; }
    const rtl::UnicodeString& XLS_File() const noexcept { return FXLS_File; }
    void SetXLS_File(const rtl::UnicodeString& value) { FXLS_File = value; }
    const rtl::UnicodeString& CSV_File() const noexcept { return FCSV_File; }
    void SetCSV_File(const rtl::UnicodeString& value) { FCSV_File = value; }
    bool CSVHasHeader() const noexcept { return FCSVHasHeader; }
    void SetCSVHasHeader(bool value) noexcept { FCSVHasHeader = value; }
    char16_t CSVFieldDelimiter() const noexcept { return FCSVFieldDelimiter; }
    void SetCSVFieldDelimiter(char16_t value) noexcept { FCSVFieldDelimiter = value; }
    // "\t" for TAB, otherwise the delimiter itself. Writing takes "\t" (any letter case) or
    // exactly one character; anything else raises "CSV field delimiter must be a single
    // character or \t" and changes nothing.
    rtl::UnicodeString CSVFieldDelimiterAsString() const;
    void SetCSVFieldDelimiterAsString(const rtl::UnicodeString& value);
    rtl::TStringList& Parameters() noexcept { return *FParameters; }
    void SetParameters(const rtl::TStrings& value) { FParameters->Assign(const_cast<rtl::TStrings*>(&value)); }

protected:
    virtual void DoExecute();
    // The script host of an unattended run (a plain TtavScript).
    virtual std::unique_ptr<TtavScript> CreateHost() const;
    // Raises "Please specify file containing script" without a script path.
    void CheckScriptPath() const;
    // The script file's lines (byte-order mark honoured, otherwise the system code page).
    void LoadScriptLines(rtl::TStringList& lines) const;

private:
    rtl::UnicodeString FKVPS_File;
    rtl::UnicodeString FXLS_File;
    rtl::UnicodeString FCSV_File;
    bool FCSVHasHeader = true;
    char16_t FCSVFieldDelimiter;
    std::unique_ptr<rtl::TStringList> FParameters;
};

}  // namespace tav
