// Bad input to the built-in server: files it cannot open and cells it cannot address. Each
// fails with a message that names the file or the cell, and the file on disk stays exactly as
// it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <limits>

#include "automation/xlsx/message_text.h"
#include "tests/automation/workbook_fixtures.h"

namespace rtl::testing_support {
namespace {

// Each test gets good.xlsx, with sheets Data and Other and two defined names, one pointing at
// Other!$A$1 and one at a constant. It also gets stored.xlsx, a copy of good.xlsx whose parts are
// kept uncompressed. One application object serves every call in a test.
class ServerFailures : public WorkbookFixture {
protected:
    void SetUp() override {
        WorkbookFixture::SetUp();
        Python(R"PY(
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
ws["A1"] = 1
ws["B1"] = 2
other = wb.create_sheet("Other")
other["A1"] = 3
wb.defined_names.append(openpyxl.workbook.defined_name.DefinedName("Elsewhere", attr_text="Other!$A$1"))
wb.defined_names.append(openpyxl.workbook.defined_name.DefinedName("Constant", attr_text="42"))
wb.save(path("good.xlsx"))
# A copy whose sheet is stored, not compressed, so that a byte of it can be damaged.
with zipfile.ZipFile(path("good.xlsx")) as source, zipfile.ZipFile(path("stored.xlsx"), "w") as out:
    for info in source.infolist():
        out.writestr(info.filename, source.read(info.filename), zipfile.ZIP_STORED)
)PY");
        app_ = CreateOleObject(u"Excel.Application");
    }
    void TearDown() override {
        // The application is released before the base fixture's teardown runs.
        app_.Clear();
        WorkbookFixture::TearDown();
    }

    // Opens the file and returns the error; the file must be unchanged afterwards.
    std::string OpenError(const std::string& file) {
        // Only an existing regular file is read before and after the open; a missing file or a
        // folder has no bytes to compare, so just the error is returned.
        const bool exists = fs::is_regular_file(file);
        const std::string before = exists ? ReadBytes(file) : std::string();
        const std::string error = AutomationError([&] { OpenWorkbook(app_, file); });
        if (exists) {
            EXPECT_EQ(ReadBytes(file), before) << file;
        }
        return error;
    }

    Variant app_;
};

TEST_F(ServerFailures, FilesThatAreNoUsableWorkbook) {
    const std::string good = ReadBytes(Path("good.xlsx"));
    WriteBytes(Path("notes.txt"), "just some text\n");
    // The first half of a valid package, cut off in the middle.
    WriteBytes(Path("half.xlsx"), good.substr(0, good.size() / 2));
    // Eight fixed leading bytes followed by 4096 zero bytes; the expected message for this file
    // names legacy binary or encrypted workbooks.
    WriteBytes(Path("legacy.xls"), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(4096, '\0'));
    std::string damaged = ReadBytes(Path("stored.xlsx"));
    // Because stored.xlsx keeps its parts uncompressed, "<sheetData>" can be found in the raw
    // bytes. Changing one character inside it alters the part without touching the zip structure.
    const std::size_t sheetData = damaged.find("<sheetData>");
    ASSERT_NE(sheetData, std::string::npos);
    damaged[sheetData + 3] = 'X';  // the stored sheet no longer matches its checksum
    WriteBytes(Path("damaged.xlsx"), damaged);
    // patch rewrites stored.xlsx only after damaged.xlsx was copied from it. The two files
    // therefore carry different faults: a checksum mismatch and an end tag that does not match.
    Python(R"PY(
patch("stored.xlsx", {"xl/worksheets/sheet1.xml": lambda x: x.replace("</row>", "</rows>", 1)})
with zipfile.ZipFile(path("sheet.ods"), "w") as z:
    z.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet")
    z.writestr("content.xml", "<office:document-content/>")
with zipfile.ZipFile(path("letter.docx"), "w") as z:
    z.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
    z.writestr("_rels/.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
    z.writestr("word/document.xml", "<document/>")
with zipfile.ZipFile(path("plain.zip"), "w") as z:
    z.writestr("readme.txt", "hello")
)PY");
    // A folder whose name looks like a workbook.
    fs::create_directory(Path("folder.xlsx"));
    struct Case {
        std::string file;
        std::string reason;
    };
    // Each reason is searched for inside the message, and several are only its opening words.
    const Case cases[] = {
        {Path("missing.xlsx"), "the file does not exist"},
        {Path("notes.txt"), "it is not a workbook; only Office Open XML workbooks (.xlsx, .xlsm) are supported"},
        {Path("half.xlsx"), "the workbook package is damaged or truncated"},
        {Path("damaged.xlsx"), "the part xl/worksheets/sheet1.xml is damaged"},
        {Path("stored.xlsx"), "the sheet \"Data\" (xl/worksheets/sheet1.xml) is damaged: end tag </rows> does not match <row>"},
        {Path("legacy.xls"), "it is a legacy binary workbook (.xls) or an encrypted workbook; only Office Open XML"},
        {Path("sheet.ods"), "it is an OpenDocument spreadsheet (.ods); only Office Open XML workbooks"},
        {Path("letter.docx"), "it is an Office Open XML document but not a workbook"},
        {Path("plain.zip"), "it is a zip archive but not an Office Open XML workbook"},
        {Path("folder.xlsx"), "it is a folder, not a workbook"},
    };
    for (const Case& c : cases) {
        const std::string error = OpenError(c.file);
        // rfind with position 0 can only match at the start, so this checks that the message
        // begins with the prefix naming the file.
        EXPECT_EQ(error.rfind("Cannot open \"" + c.file + "\": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // No failed open leaves a workbook behind in the Workbooks collection.
    EXPECT_EQ(OleGet(OleGet(app_, u"Workbooks"), u"Count").AsInteger(), 0);
}

// With write permission removed from good.xlsx, a plain open is refused because changes could not
// be saved, while Open with ReadOnly succeeds. Writes to that book are accepted, but saving them
// fails with a message about the read-only opening. A folder without write permission gives its
// own message, naming the folder.
TEST_F(ServerFailures, ReadOnlyFileOrFolder) {
    const std::string file = Path("good.xlsx");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(OpenError(file), "Cannot open \"" + file + "\": the file is read-only, so changes could not be saved");
    // Opened read-only on purpose, it can be read but not saved.
    const Variant book = OleCall(OleGet(app_, u"Workbooks"), u"Open", {}, {{u"Filename", Wide(file)}, {u"ReadOnly", Variant(true)}});
    EXPECT_EQ(ReadCell(WorksheetOf(book, 1), 1, 1).AsInteger(), 1);
    WriteCell(WorksheetOf(book, 1), 1, 1, Variant(5));
    EXPECT_EQ(AutomationError([&] { CloseWorkbook(book, true); }),
              "Cannot save \"" + file + "\": the workbook was opened read-only");
    CloseWorkbook(book, false);
    // Write permission is given back first, so the next message comes from the folder alone.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);

    // Owner read and execute without write: the folder can be listed and its files read, but
    // nothing can be created in it.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(OpenError(file),
              "Cannot open \"" + file + "\": the folder \"" + dir_.string() + "\" is read-only, so changes could not be saved");
    fs::permissions(dir_, fs::perms::owner_all);
}

// The save fails while the folder is read-only, and so does a Close that names a path inside a
// folder that does not exist. The file then still has its old bytes and the directory still has
// three entries. The workbook also stays open, so a later save can succeed.
TEST_F(ServerFailures, SavingThatCannotHappenLeavesTheFileAsItWas) {
    const std::string file = Path("good.xlsx");
    const std::string before = ReadBytes(file);
    const Variant book = OpenWorkbook(app_, file);
    WriteCell(WorksheetOf(book, 1), 1, 1, Variant(5));
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(AutomationError([&] { CloseWorkbook(book, true); }),
              "Cannot save \"" + file + "\": the folder \"" + dir_.string() + "\" is read-only");
    fs::permissions(dir_, fs::perms::owner_all);
    const std::string elsewhere = Path("no-such-folder/copy.xlsx");
    // Close takes its arguments by position here: whether to save, then the file name.
    EXPECT_EQ(AutomationError([&] { OleCall(book, u"Close", {Variant(true), Wide(elsewhere)}); }).rfind(
                  "Cannot save \"" + elsewhere + "\": ", 0),
              0u);
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);  // no stray files
    // With the folder writable again, closing the same book saves the pending value.
    CloseWorkbook(book, true);  // the workbook stayed open: now it saves
    EXPECT_EQ(Python("print(openpyxl.load_workbook(path('good.xlsx'))['Data']['A1'].value)\n"), "5\n");
}

// Each bad address fails with a message naming the text or coordinates, the sheet and the file.
// After all of them the book still reports Saved, and closing it with a save leaves the file bytes
// as they were.
TEST_F(ServerFailures, CellsAndRangesThatDoNotExist) {
    const std::string file = Path("good.xlsx");
    const std::string before = ReadBytes(file);
    const Variant book = OpenWorkbook(app_, file);
    const Variant ws = WorksheetOf(book, 1);
    const std::string where = "sheet \"Data\" of \"" + file + "\"";
    // The limits are 1 to 1048576 rows and 1 to 16384 columns.
    const std::string limits = ": rows run from 1 to 1048576 and columns from 1 to 16384";
    struct Case {
        std::function<void()> call;
        std::string error;
    };
    // Range accepts a cell, a range or a defined name. A name that points to another sheet, or to
    // a constant, is refused with its definition quoted. A text may have at most 32767 characters,
    // so 40000 is rejected.
    const Case cases[] = {
        {[&] { OleGet(ws, u"Range", {Wide("A0")}); }, "\"A0\" is not a valid cell name, range or defined name (" + where + ")"},
        {[&] { OleGet(ws, u"Range", {Wide("XFE1")}); }, "\"XFE1\" is not a valid cell name, range or defined name (" + where + ")"},
        {[&] { OleGet(ws, u"Range", {Wide("Nothing")}); }, "\"Nothing\" is not a valid cell name, range or defined name (" + where + ")"},
        {[&] { OleGet(ws, u"Range", {Wide("Other!A1")}); }, "The range \"Other!A1\" is not on the " + where},
        {[&] { OleGet(ws, u"Range", {Wide("Elsewhere")}); }, "The name \"Elsewhere\" (Other!$A$1) refers to another sheet than the " + where},
        {[&] { OleGet(ws, u"Range", {Wide("Constant")}); }, "The name \"Constant\" (42) does not refer to cells of the " + where},
        {[&] { ReadCell(ws, 0, 1); }, "Item(0, 1) is outside the " + where + limits},
        {[&] { ReadCell(ws, 1, 16385); }, "Item(1, 16385) is outside the " + where + limits},
        {[&] { WriteCell(ws, 1048577, 1, Variant(1)); }, "Item(1048577, 1) is outside the " + where + limits},
        {[&] { OleGet(OleGet(ws, u"Cells"), u"Item", {Variant(1), Wide("ZZZZ")}); }, "Item: \"ZZZZ\" is not a column"},
        {[&] { WriteCell(ws, 1, 1, Variant(std::numeric_limits<double>::infinity())); },
         "Cell A1 of " + where + " cannot hold an infinite or undefined number"},
        {[&] { WriteCell(ws, 1, 1, Wide(std::string(40000, 'x'))); },
         "Cell A1 of " + where + " cannot hold a text of 40000 characters (at most 32767)"},
    };
    for (const Case& c : cases) EXPECT_EQ(AutomationError(c.call), c.error);
    EXPECT_TRUE(OleGet(book, u"Saved").AsBoolean());
    CloseWorkbook(book, true);
    EXPECT_EQ(ReadBytes(file), before);
}

TEST_F(ServerFailures, ProtectedCellsAndArrayFormulasRefuseWrites) {
    // Sheet Locked is protected and every cell except B1 is locked. Sheet Array gets an array
    // formula over A1:A2, written straight into the sheet XML by patch.
    Python(R"PY(
from openpyxl.styles import Protection
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Locked"
ws["A1"] = 1
ws["B1"] = 2
ws["B1"].protection = Protection(locked=False)
ws.protection.sheet = True
second = wb.create_sheet("Array")
second["A1"] = 0
second["A2"] = 0
wb.save(path("guarded.xlsx"))
patch("guarded.xlsx", {"xl/worksheets/sheet2.xml": lambda x:
    set_cell(set_cell(x, "A1", '<c r="A1"><f t="array" ref="A1:A2">ROW(B1:B2)</f><v>1</v></c>'),
             "A2", '<c r="A2"><v>2</v></c>')})
)PY");
    const std::string file = Path("guarded.xlsx");
    const Variant book = OpenWorkbook(app_, file);
    const Variant locked = WorksheetOf(book, 1);
    EXPECT_EQ(AutomationError([&] { WriteCell(locked, 1, 1, Variant(5)); }),
              xlsx::kProtectedCellMessage);
    // C3 is empty, yet a write to it is refused as well, because cells are locked unless marked
    // otherwise.
    EXPECT_EQ(AutomationError([&] { WriteCell(locked, 3, 3, Variant(5)); }),
              xlsx::kProtectedCellMessage);
    // Only B1, marked unlocked, accepts the write.
    WriteCell(locked, 1, 2, Variant(5));  // an unlocked cell
    const Variant array = WorksheetOf(book, 2);
    EXPECT_EQ(AutomationError([&] { WriteCell(array, 2, 1, Variant(5)); }),
              "Cell A2 of sheet \"Array\" of \"" + file + "\" is part of the array formula A1:A2, which cannot be changed one cell at a time");
    // After saving, A1 is still 1 and A2 still 2, while B1 holds 5: the refused writes left no
    // trace.
    CloseWorkbook(book, true);
    EXPECT_EQ(Python("ws = openpyxl.load_workbook(path('guarded.xlsx'))\nprint(ws['Locked']['A1'].value, ws['Locked']['B1'].value, ws['Array']['A2'].value)\n"),
              "1 5 2\n");
}

}  // namespace
}  // namespace rtl::testing_support
