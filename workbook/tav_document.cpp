// The automation calls of the workbook's life and operations (see tav_document.h).
#include "workbook/tav_document.h"

#include <exception>
#include <filesystem>
#include <string>

#include "automation/ole_calls.h"
#include "automation/ole_registry.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/wide_string.h"

namespace tav {

namespace {

// The file name made absolute against the current directory, as a wide string.
rtl::WideString AbsolutePath(const rtl::UnicodeString& fileName) {
    // The path goes through UTF-8 for std::filesystem and is resolved against this process's
    // current directory, then normalised. For example, "a/../b.xlsx" in /w becomes /w/b.xlsx. It
    // is then turned back into UTF-16.
    const std::filesystem::path path(rtl::Utf16ToUtf8(fileName.view()));
    const std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
    return rtl::WideString(rtl::Utf8ToUtf16(absolute).view());
}

// Runs `step` and keeps its error if none was kept before, so that clean-up goes on.
template <typename Step>
void Attempt(std::exception_ptr& first, Step step) {
    // Catches every exception type. Once one error is kept, later ones are dropped.
    try {
        step();
    } catch (...) {
        if (!first) first = std::current_exception();
    }
}

}  // namespace

rtl::TClass TtavDocument::StaticClass() {
    static const rtl::TClassInfo info("TtavDocument", rtl::TObject::StaticClass());
    return &info;
}

TtavDocument::TtavDocument(const rtl::UnicodeString& AFileName) {
    try {
        try {
            // Only a failure at this step is rewrapped with the fixed prefix. Later automation
            // errors propagate unchanged.
            MSExcel = rtl::CreateOleObject(u"Excel.Application");
        } catch (const rtl::Exception& e) {
            throw rtl::Exception("Cannot create Excel OLE object:\r\n" + e.Message().str());
        }
        const rtl::Variant workbooks = rtl::OleCall(MSExcel, u"WorkBooks");
        WBK = rtl::OleCall(workbooks, u"Open", {rtl::Variant(AbsolutePath(AFileName))});
        // Sheets.Count is read once. Worksheets.Item(i) then fills FSheets, so entry i - 1 holds
        // item i.
        const int count = rtl::OleGet(rtl::OleGet(WBK, u"Sheets"), u"Count").AsInteger();
        for (int i = 1; i <= count; ++i) {
            const rtl::Variant worksheets = rtl::OleGet(WBK, u"Worksheets");
            FSheets.push_back(std::make_unique<TtavSheet>(rtl::OleGet(worksheets, u"Item", {rtl::Variant(i)})));
        }
    } catch (...) {
        // The half-built document is closed as a finished one would be; the first error is
        // the one to report.
        std::exception_ptr ignored;
        // Close copes with whatever was set: an empty MSExcel means nothing to quit, and an empty
        // WBK means no workbook close. Its own error is dropped, and the original is rethrown.
        Attempt(ignored, [this] { Close(); });
        throw;
    }
}

TtavDocument::~TtavDocument() {
    std::exception_ptr ignored;
    // After an explicit Close, this returns at once because MSExcel has been cleared.
    Attempt(ignored, [this] { Close(); });
}

void TtavDocument::Close() {
    // The sheets are freed first, even when no application exists, so no TtavSheet outlives its
    // workbook.
    FSheets.clear();
    if (rtl::VarIsEmpty(MSExcel)) return;
    std::exception_ptr first;
    Attempt(first, [this] { rtl::OlePut(MSExcel, u"DisplayAlerts", rtl::Variant(false)); });
    if (!rtl::VarIsEmpty(WBK)) {
        Attempt(first, [this] { rtl::OleCall(WBK, u"Close", {}, {{u"SaveChanges", rtl::Variant(true)}}); });
        // Cleared even when Close failed, so a later Close does not try to save the workbook
        // again.
        WBK.Clear();
    }
    Attempt(first, [this] { rtl::OleCall(MSExcel, u"Quit"); });
    MSExcel.Clear();
    // Both references are already cleared, so a Close after a failure, or the destructor, does
    // nothing.
    if (first) std::rethrow_exception(first);
}

void TtavDocument::ListIndexError(int Index) {
    // The message carries the zero-based position. With 4 sheets, Sheet(0) reports "(-1)" and
    // Sheet(5) reports "(4)".
    throw rtl::EListError("List index out of bounds (" + std::to_string(Index - 1) + ")");
}

TtavSheet* TtavDocument::Sheet(int Index) const {
    // The valid range is 1 to SheetCount, so an empty document rejects every index.
    if (Index < 1 || Index > SheetCount()) ListIndexError(Index);
    return FSheets[static_cast<std::size_t>(Index - 1)].get();
}

TtavSheet* TtavDocument::SheetByName(const rtl::UnicodeString& Name) const {
    // Reads one Name per sheet until a match, so of two sheets with the same name the first is
    // returned.
    for (int i = 1; i <= SheetCount(); ++i)
        if (Sheet(i)->Name() == Name) return Sheet(i);
    return nullptr;
}

bool TtavDocument::GetVisible() const { return rtl::OleGet(MSExcel, u"Visible").AsBoolean(); }

void TtavDocument::SetVisible(bool Value) { rtl::OlePut(MSExcel, u"Visible", rtl::Variant(Value)); }

void TtavDocument::InsertSheet(int Index) {
    // The active sheet is read before anything is selected, so it can be selected again
    // afterwards.
    const rtl::Variant active = rtl::OleGet(WBK, u"ActiveSheet");
    std::exception_ptr first;
    Attempt(first, [&] {
        rtl::OleCall(rtl::OleGet(WBK, u"Sheets", {rtl::Variant(Index)}), u"Select");
        const rtl::Variant added = rtl::OleCall(rtl::OleCall(WBK, u"Sheets"), u"Add");
        // Index may be SheetCount + 1. The new entry goes at position Index - 1, so with three
        // sheets, Index 2 makes it Sheet(2) and the former second sheet Sheet(3).
        if (Index < 1 || Index > SheetCount() + 1) ListIndexError(Index);
        FSheets.insert(FSheets.begin() + (Index - 1), std::make_unique<TtavSheet>(added));
    });
    // Runs even when the insert failed. The first error kept is the one rethrown.
    Attempt(first, [&] { rtl::OleCall(active, u"Select"); });
    if (first) std::rethrow_exception(first);
}

void TtavDocument::DeleteSheet(int Index) {
    // The current value is kept so that it can be restored after the deletion.
    const rtl::Variant alerts = rtl::OleGet(MSExcel, u"DisplayAlerts");
    std::exception_ptr first;
    Attempt(first, [&] {
        rtl::OlePut(MSExcel, u"DisplayAlerts", rtl::Variant(false));
        // Sheet(Index) checks the index before Delete, so a bad index deletes nothing. The erase
        // then uses that same checked index.
        rtl::OleCall(Sheet(Index)->WS(), u"Delete");
        FSheets.erase(FSheets.begin() + (Index - 1));
    });
    // Runs even when the deletion failed.
    Attempt(first, [&] { rtl::OlePut(MSExcel, u"DisplayAlerts", alerts); });
    if (first) std::rethrow_exception(first);
}

}  // namespace tav
