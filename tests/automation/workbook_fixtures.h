// Workbook fixtures for the server tests: a fresh folder per test, workbooks made by openpyxl
// (an independent reader and writer of .xlsx files, run by Debian's own interpreter) and read
// back with it, and the parts of a package listed with Python's zipfile.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "automation/ole_calls.h"
#include "automation/ole_registry.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/variant.h"
#include "platform/wide_string.h"

namespace rtl::testing_support {

namespace fs = std::filesystem;

// The interpreter that has openpyxl (the first python3 on the PATH may not).
inline constexpr const char* kPython = "/usr/bin/python3";

inline std::string ReadBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string Utf8(const Variant& v) { return Utf16ToUtf8(VarToUnicodeStr(v).view()); }
inline Variant Wide(const std::string& utf8) { return Variant(WideString(Utf8ToUtf16(utf8).view())); }

// The calls a client of "Excel.Application" makes, written once.
inline Variant OpenWorkbook(const Variant& app, const std::string& path) {
    return OleCall(OleGet(app, u"Workbooks"), u"Open", {Wide(path)});
}
inline Variant WorksheetOf(const Variant& book, int index) {
    return OleGet(OleGet(book, u"Worksheets"), u"Item", {Variant(index)});
}
inline Variant CellOf(const Variant& sheet, int row, int column) {
    return OleGet(OleGet(sheet, u"Cells"), u"Item", {Variant(row), Variant(column)});
}
inline Variant ReadCell(const Variant& sheet, int row, int column) { return OleGet(CellOf(sheet, row, column), u"Value"); }
inline void WriteCell(const Variant& sheet, int row, int column, const Variant& value) {
    OlePut(CellOf(sheet, row, column), u"Value", value);
}
inline void CloseWorkbook(const Variant& book, bool save) {
    OleCall(book, u"Close", {}, {{u"SaveChanges", Variant(save)}});
}

// The message of the automation error a call raises ("no error" when it raises none).
template <typename Call>
std::string AutomationError(Call call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.Message().str();
    }
    return "no error";
}

// Helpers of the fixture programs:
//   patch(name, edits, added)  rewrites a package: edits maps part names to functions of the
//                              part's text, added maps new part names to their content
//   set_cell(xml, ref, markup) replaces the <c> element of cell `ref`
//   parts(name)                the parts of a package as a dict of bytes
inline constexpr const char* kPythonPreamble = R"PY(
import sys, os, zipfile, datetime, re
import openpyxl
folder = sys.argv[1]

def path(name):
    return os.path.join(folder, name)

def patch(name, edits={}, added={}):
    with zipfile.ZipFile(path(name)) as source:
        items = [(info.filename, source.read(info.filename)) for info in source.infolist()]
    with zipfile.ZipFile(path(name), "w", zipfile.ZIP_DEFLATED) as out:
        for part, data in items:
            if part in edits:
                data = edits[part](data.decode("utf-8")).encode("utf-8")
            out.writestr(part, data)
        for part, data in added.items():
            out.writestr(part, data)

def set_cell(xml, ref, markup):
    pattern = r'<c r="%s"(?:\s[^>]*?)?(?:/>|>.*?</c>)' % re.escape(ref)
    result, count = re.subn(pattern, lambda m: markup, xml, count=1, flags=re.S)
    assert count == 1, ref
    return result

def parts(name):
    with zipfile.ZipFile(path(name)) as z:
        return {info.filename: z.read(info.filename) for info in z.infolist()}
)PY";

class WorkbookFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavrin-xlsx-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs a Python program with openpyxl imported, `folder` set to the test's folder and the
    // package helpers below defined; returns what it prints. A failing program fails the test.
    std::string Python(const std::string& program) const {
        const std::string script = Path("fixture.py");
        WriteBytes(script, std::string(kPythonPreamble) + program);
        const std::string command = std::string(kPython) + " " + script + " " + dir_.string() + " 2>&1";
        std::string output;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) {
            ADD_FAILURE() << "cannot run " << kPython;
            return {};
        }
        char buffer[4096];
        std::size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        const int status = pclose(pipe);
        EXPECT_EQ(status, 0) << "python failed:\n" << program << "\n---\n" << output;
        return output;
    }

    fs::path dir_;
};

}  // namespace rtl::testing_support
