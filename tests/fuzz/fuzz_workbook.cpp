// libFuzzer target: arbitrary bytes opened as a workbook package by the built-in spreadsheet
// server. A package that opens has every cell of every worksheet read; then two cells of the
// first worksheet are written and the package is saved to memory, and the saved package must
// open again and deliver the written values. Refusals are exceptions with a message; anything
// else (a crash, a sanitizer report, a saved package that does not open) is a finding.
//
// The first byte picks how the rest is read. Even (a zip archive starts with "P"): the bytes
// are the package itself. Odd: the bytes are parts, each a name and a content ending in a zero
// byte, which the target packs into a zip archive first; mutations then reach the XML of the
// parts, which a changed byte inside a compressed (and checksummed) entry never does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <zip.h>

#include "automation/xlsx/workbook_document.h"
#include "platform/exceptions.h"
#include "platform/variant.h"

namespace {

using rtl::xlsx::SheetEntry;
using rtl::xlsx::WorkbookDocument;

void ReadEveryCell(const WorkbookDocument& doc) {
    for (std::size_t i = 0; i < doc.SheetCount(); ++i) {
        const SheetEntry& sheet = *doc.SheetAt(i);
        if (!sheet.Content) continue;
        sheet.Content->ForEachCell([&](std::int32_t row, std::int32_t column) {
            try {
                const rtl::Variant value = doc.ReadCell(sheet, row, column);
                if (rtl::VarIsArray(value)) std::abort();  // one cell is one value
            } catch (const rtl::Exception&) {
                // a damaged cell: refused with a message
            }
        });
    }
}

SheetEntry* FirstWorksheet(const WorkbookDocument& doc) {
    for (std::size_t i = 0; i < doc.SheetCount(); ++i)
        if (doc.SheetAt(i)->Content) return doc.SheetAt(i).get();
    return nullptr;
}

// Packs "name\0content\0name\0content..." into a zip archive (empty when libzip refuses).
std::string PackParts(std::string_view text) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = target ? zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        if (target) zip_source_free(target);
        return {};
    }
    zip_source_keep(target);
    std::vector<std::string> pieces;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\0', begin);
        if (end == std::string_view::npos) end = text.size();
        pieces.emplace_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
        zip_source_t* part = zip_source_buffer(archive, pieces[i + 1].data(), pieces[i + 1].size(), 0);
        if (part && zip_file_add(archive, pieces[i].c_str(), part, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0)
            zip_source_free(part);
    }
    std::string bytes;
    if (zip_close(archive) != 0) {
        zip_discard(archive);
    } else if (zip_source_open(target) == 0) {  // an archive without entries writes nothing
        char buffer[4096];
        zip_int64_t n = 0;
        while ((n = zip_source_read(target, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
        zip_source_close(target);
    }
    zip_source_free(target);
    return bytes;
}

bool SameValue(const rtl::Variant& a, const rtl::Variant& b) {
    return a.VType == b.VType && rtl::VarToStr(a).str() == rtl::VarToStr(b).str();
}

// Writes A1 and B2, saves to memory and checks that the saved package delivers them as the
// workbook did before saving.
void WriteSaveAndReopen(WorkbookDocument& doc) {
    SheetEntry* sheet = FirstWorksheet(doc);
    if (!sheet) return;
    rtl::Variant a1, b2;
    try {
        doc.WriteCell(*sheet, 1, 1, rtl::Variant(1.5));
        doc.WriteCell(*sheet, 2, 2, rtl::Variant(u"fuzz"));
        a1 = doc.ReadCell(*sheet, 1, 1);
        b2 = doc.ReadCell(*sheet, 2, 2);
    } catch (const rtl::Exception&) {
        return;  // a protected cell or part of an array formula
    }
    std::string saved;
    try {
        saved = doc.SaveToBytes();
    } catch (const rtl::Exception&) {
        return;  // the package cannot be written again (libzip refuses what it read)
    }
    const std::unique_ptr<WorkbookDocument> again = WorkbookDocument::FromBytes(std::move(saved), "saved.xlsx");
    SheetEntry* copy = FirstWorksheet(*again);
    if (!copy || !SameValue(again->ReadCell(*copy, 1, 1), a1) || !SameValue(again->ReadCell(*copy, 2, 2), b2))
        std::abort();
    ReadEveryCell(*again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (data[0] % 2 == 1) bytes = PackParts(std::string_view(bytes).substr(1));
    std::unique_ptr<WorkbookDocument> doc;
    try {
        doc = WorkbookDocument::FromBytes(std::move(bytes), "fuzz.xlsx");
    } catch (const rtl::Exception&) {
        return 0;  // not a workbook the server opens: refused with a message
    }
    ReadEveryCell(*doc);
    WriteSaveAndReopen(*doc);
    return 0;
}
