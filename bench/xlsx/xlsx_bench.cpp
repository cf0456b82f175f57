// The workbook benchmark in C++: copies a workbook, opens the copy through "Excel.Application"
// (the built-in server), reads two cells, writes cells spread over the first sheet (numbers
// and texts in turn), saves on close and quits, as a script run does through DOCUMENT.
// Prints the two cells read and the number of cells written; xlsx_openpyxl.py does the same
// with openpyxl.
//
//   xlsx_edit_bench SOURCE TARGET WRITES
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "automation/ole_calls.h"
#include "automation/ole_registry.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/wide_string.h"

namespace {

rtl::Variant Wide(const std::string& text) { return rtl::Variant(rtl::WideString(rtl::Utf8ToUtf16(text).view())); }

std::string Text(const rtl::Variant& v) { return rtl::Utf16ToUtf8(rtl::VarToUnicodeStr(v).view()); }

rtl::Variant Cell(const rtl::Variant& cells, int row, int column) {
    return rtl::OleGet(cells, u"Item", {rtl::Variant(row), rtl::Variant(column)});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: xlsx_edit_bench SOURCE TARGET WRITES\n");
        return 2;
    }
    try {
        std::filesystem::copy_file(argv[1], argv[2], std::filesystem::copy_options::overwrite_existing);
        const int writes = std::atoi(argv[3]);
        const rtl::Variant app = rtl::CreateOleObject(u"Excel.Application");
        const rtl::Variant book = rtl::OleCall(rtl::OleGet(app, u"Workbooks"), u"Open", {Wide(argv[2])});
        const rtl::Variant sheet = rtl::OleGet(rtl::OleGet(book, u"Worksheets"), u"Item", {rtl::Variant(1)});
        const rtl::Variant cells = rtl::OleGet(sheet, u"Cells");
        const std::string first = Text(rtl::OleGet(Cell(cells, 1000, 1), u"Value"));
        const std::string last = Text(rtl::OleGet(Cell(cells, 100000, 10), u"Value"));
        for (int i = 0; i < writes; ++i) {
            const int row = 2 + i * 9, column = 1 + i % 10;
            const rtl::Variant value = i % 2 == 0 ? rtl::Variant(i * 0.5) : Wide("new " + std::to_string(i));
            rtl::OlePut(Cell(cells, row, column), u"Value", value);
        }
        rtl::OleCall(book, u"Close", {}, {{u"SaveChanges", rtl::Variant(true)}});
        rtl::OleCall(app, u"Quit");
        std::printf("%s %s %d\n", first.c_str(), last.c_str(), writes);
        return 0;
    } catch (const rtl::Exception& e) {
        std::fprintf(stderr, "xlsx_edit_bench: %s\n", e.Message().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "xlsx_edit_bench: %s\n", e.what());
    }
    return 1;
}
