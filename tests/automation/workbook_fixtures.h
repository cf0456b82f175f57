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

// Opening a missing or unreadable file leaves the stream failed, so both iterators compare equal
// at once and the result is an empty string rather than an exception.
inline std::string ReadBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The ofstream is a temporary, so it is closed and flushed at the end of this statement; the file
// is complete on disk before the function returns and any earlier content is truncated.
inline void WriteBytes(const std::string& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Goes through the platform's Unicode string form of the variant and then from UTF-16 to UTF-8, so
// tests can compare cell values with plain std::string literals.
inline std::string Utf8(const Variant& v) { return Utf16ToUtf8(VarToUnicodeStr(v).view()); }
// The reverse of Utf8: the text is carried as a WideString inside the variant, the form the
// automation calls below take for string arguments.
inline Variant Wide(const std::string& utf8) { return Variant(WideString(Utf8ToUtf16(utf8).view())); }

// The calls a client of "Excel.Application" makes, written once.
inline Variant OpenWorkbook(const Variant& app, const std::string& path) {
    // The path is the only positional argument to Workbooks.Open, passed as a wide string.
    return OleCall(OleGet(app, u"Workbooks"), u"Open", {Wide(path)});
}
inline Variant WorksheetOf(const Variant& book, int index) {
    return OleGet(OleGet(book, u"Worksheets"), u"Item", {Variant(index)});
}
// Cells.Item takes the row first and the column second, so CellOf(sheet, 2, 3) names C2.
inline Variant CellOf(const Variant& sheet, int row, int column) {
    return OleGet(OleGet(sheet, u"Cells"), u"Item", {Variant(row), Variant(column)});
}
inline Variant ReadCell(const Variant& sheet, int row, int column) { return OleGet(CellOf(sheet, row, column), u"Value"); }
inline void WriteCell(const Variant& sheet, int row, int column, const Variant& value) {
    OlePut(CellOf(sheet, row, column), u"Value", value);
}
// No positional arguments are passed; SaveChanges goes as a named argument, so the call reads like
// Close(SaveChanges:=save).
inline void CloseWorkbook(const Variant& book, bool save) {
    OleCall(book, u"Close", {}, {{u"SaveChanges", Variant(save)}});
}

// The message of the automation error a call raises ("no error" when it raises none).
template <typename Call>
std::string AutomationError(Call call) {
    // Only Exception is caught; any other exception type still propagates out of the test.
    try {
        call();
    } catch (const Exception& e) {
        return e.Message().str();
    }
    // A fixed text instead of an empty string, so that a test expecting a message sees "no error"
    // in the failure output when the call unexpectedly succeeds.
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

# A schema-level check of a saved package: every XML part well-formed, every part typed and
# every relationship target present, and the children of workbook, worksheets, styles and
# cell formats in the order the file format fixes, with the counts and numbering readers
# rely on. Prints the problems, or "package ok".
import xml.etree.ElementTree as ET
ORDER = {
    "worksheet": "sheetPr dimension sheetViews sheetFormatPr cols sheetData sheetCalcPr sheetProtection "
                 "protectedRanges scenarios autoFilter sortState dataConsolidate customSheetViews mergeCells "
                 "phoneticPr conditionalFormatting dataValidations hyperlinks printOptions pageMargins pageSetup "
                 "headerFooter rowBreaks colBreaks customProperties cellWatches ignoredErrors smartTags drawing "
                 "legacyDrawing legacyDrawingHF drawingHF picture oleObjects controls webPublishItems tableParts extLst",
    "workbook": "fileVersion fileSharing workbookPr workbookProtection bookViews sheets functionGroups "
                "externalReferences definedNames calcPr oleSize customWorkbookViews pivotCaches smartTagPr "
                "smartTagTypes webPublishing fileRecoveryPr webPublishObjects extLst",
    "styleSheet": "numFmts fonts fills borders cellStyleXfs cellXfs cellStyles dxfs tableStyles colors extLst",
    "xf": "alignment protection extLst",
}
def local(tag):
    return tag.split("}")[-1]
def check_order(element, where, problems):
    order = ORDER[local(element.tag)].split()
    last = -1
    for child in element:
        name = local(child.tag)
        if name not in order:
            problems.append("%s: unknown child %s" % (where, name))
            continue
        rank = order.index(name)
        if rank < last or (rank == last and name not in ("conditionalFormatting", "xf")):
            problems.append("%s: %s out of order" % (where, name))
        last = max(last, rank)
def cell_number(ref):
    letters = re.match(r"[A-Z]+", ref).group(0)
    column = 0
    for c in letters:
        column = column * 26 + ord(c) - 64
    return int(ref[len(letters):]), column
def check_package(name):
    problems = []
    with zipfile.ZipFile(path(name)) as z:
        names = z.namelist()
        trees = {}
        for n in names:
            if n.endswith(".xml") or n.endswith(".rels"):
                try:
                    trees[n] = ET.fromstring(z.read(n))
                except ET.ParseError as e:
                    problems.append("%s is not well-formed: %s" % (n, e))
        types = trees["[Content_Types].xml"]
        overrides = {e.get("PartName").lstrip("/").lower(): e.get("ContentType") for e in types if local(e.tag) == "Override"}
        defaults = {e.get("Extension").lower() for e in types if local(e.tag) == "Default"}
        lowered = {n.lower() for n in names}
        for n in names:
            if not n.endswith("/") and n.lower() not in overrides and n.rsplit(".", 1)[-1].lower() not in defaults:
                problems.append("%s has no content type" % n)
        for part in overrides:
            if part not in lowered:
                problems.append("content type for missing part %s" % part)
        for n, tree in trees.items():
            if not n.endswith(".rels"):
                continue
            source_folder = os.path.dirname(n.replace("_rels/", "")[:-5])
            for rel in tree:
                if rel.get("TargetMode") == "External":
                    continue
                target = rel.get("Target")
                full = target.lstrip("/") if target.startswith("/") else os.path.normpath(os.path.join(source_folder, target))
                if full.lower() not in lowered:
                    problems.append("%s: target %s missing" % (n, full))
        workbook = trees["xl/workbook.xml"]
        check_order(workbook, "workbook", problems)
        sheets = [e for e in workbook.iter() if local(e.tag) == "sheet"]
        if len({s.get("name").lower() for s in sheets}) != len(sheets): problems.append("sheet names repeat")
        if len({s.get("sheetId") for s in sheets}) != len(sheets): problems.append("sheet ids repeat")
        for d in workbook.iter():
            if local(d.tag) == "definedName" and d.get("localSheetId") is not None and int(d.get("localSheetId")) >= len(sheets):
                problems.append("defined name %s names sheet %s" % (d.get("name"), d.get("localSheetId")))
            if local(d.tag) == "workbookView" and int(d.get("activeTab", "0")) >= len(sheets):
                problems.append("active tab %s" % d.get("activeTab"))
        styles = trees.get("xl/styles.xml")
        xf_count = 0
        if styles is not None:
            check_order(styles, "styles", problems)
            for group in styles:
                if local(group.tag) in ("cellXfs", "cellStyleXfs"):
                    xfs = list(group)
                    if group.get("count") is not None and int(group.get("count")) != len(xfs):
                        problems.append("%s count %s for %d" % (local(group.tag), group.get("count"), len(xfs)))
                    for xf in xfs:
                        check_order(xf, "xf", problems)
                    if local(group.tag) == "cellXfs":
                        xf_count = len(xfs)
        for n, tree in trees.items():
            if local(tree.tag) != "worksheet":
                continue
            check_order(tree, n, problems)
            last_row = 0
            for row in tree.iter():
                if local(row.tag) != "row":
                    continue
                r = int(row.get("r"))
                if r <= last_row: problems.append("%s: row %d after %d" % (n, r, last_row))
                last_row = r
                last_column = 0
                for c in row:
                    cr, cc = cell_number(c.get("r"))
                    if cr != r or cc <= last_column: problems.append("%s: cell %s in row %d" % (n, c.get("r"), r))
                    last_column = cc
                    if styles is not None and int(c.get("s", "0")) >= xf_count: problems.append("%s: cell %s style %s" % (n, c.get("r"), c.get("s")))
            for group, item in (("mergeCells", "mergeCell"), ("dataValidations", "dataValidation")):
                for g in tree:
                    if local(g.tag) == group and g.get("count") is not None and int(g.get("count")) != len(list(g)):
                        problems.append("%s: %s count" % (n, group))
            previous = 0
            for g in tree:
                if local(g.tag) == "cols":
                    for col in g:
                        lo, hi = int(col.get("min")), int(col.get("max"))
                        if lo > hi or lo <= previous: problems.append("%s: col %d-%d" % (n, lo, hi))
                        previous = hi
    print("\n".join(problems) or "package ok")
)PY";

// Each test gets its own folder in SetUp, holding the workbooks and the fixture script, and
// TearDown removes it with everything a test left in it.
class WorkbookFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp needs a template ending in exactly six X characters, which it replaces in place
        // with a unique suffix.
        std::string pattern = (fs::temp_directory_path() / "tavrin-xlsx-XXXXXX").string();
        // pattern.data() is writable, so on success the string itself holds the created folder's
        // name; a failed ASSERT returns from SetUp and leaves dir_ empty.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // Owner permissions are restored first so that remove_all can enter and delete a folder a
        // test made read-only; the error_code overloads keep a failure here from throwing during
        // teardown.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }

    // Name is joined under the test folder, so Path("a.xlsx") gives "<folder>/a.xlsx".
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs a Python program with openpyxl imported, `folder` set to the test's folder and the
    // package helpers below defined; returns what it prints. A failing program fails the test.
    std::string Python(const std::string& program) const {
        // The script lives in the test folder and is overwritten by each call, so calls do not see
        // each other's programs.
        const std::string script = Path("fixture.py");
        // The program is appended after the preamble, so it can call path, patch, set_cell, parts
        // and check_package directly; for a cell reference such as "AB12", cell_number yields row
        // 12 and column 1*26+2 = 28.
        WriteBytes(script, std::string(kPythonPreamble) + program);
        // The folder becomes sys.argv[1] for the preamble's `folder`, and 2>&1 folds Python's
        // tracebacks and assertion messages into the returned output.
        const std::string command = std::string(kPython) + " " + script + " " + dir_.string() + " 2>&1";
        std::string output;
        // popen runs the command through the shell; a null pipe means the shell could not be
        // started, which is reported as a failure instead of reading from it.
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) {
            ADD_FAILURE() << "cannot run " << kPython;
            return {};
        }
        char buffer[4096];
        std::size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        // pclose waits for the child and returns its wait status, which is 0 only when the script
        // exits with status 0.
        const int status = pclose(pipe);
        // On failure the message shows the program text and everything it printed; the output is
        // still returned so the test can go on.
        EXPECT_EQ(status, 0) << "python failed:\n" << program << "\n---\n" << output;
        return output;
    }

    // Set by SetUp and removed with its contents by TearDown; every Path and Python call resolves
    // against it.
    fs::path dir_;
};

}  // namespace rtl::testing_support
