// The application, its workbook collection, workbooks and sheet collections of the built-in
// server (see server_objects.h).
#include <filesystem>

#include "automation/xlsx/message_text.h"
#include "automation/xlsx/server.h"
#include "automation/xlsx/server_objects.h"
#include "automation/xlsx/variant_text.h"
#include "platform/exceptions.h"

namespace rtl::xlsx {

namespace {

// A collection index: a number counted from 1, or a name.
struct CollectionIndex {
    // Only one of Number and Name is meaningful, chosen by ByName: a name leaves Number at 0, and
    // a number leaves Name empty.
    bool ByName = false;
    std::int64_t Number = 0;
    std::string Name;
};

// Any text variant counts as a name, so the string "2" looks for an item named "2", not the second
// one. Every other variant goes through AsInteger, and that conversion's failure propagates to the
// caller.
CollectionIndex IndexArgument(const Variant& value) {
    CollectionIndex index;
    if (IsTextVariant(value)) {
        index.ByName = true;
        index.Name = Utf8Of(value);
    } else {
        index.Number = value.AsInteger();
    }
    return index;
}

// Pairs the sheet entry with the open workbook it belongs to, so the new worksheet object holds
// both.
Variant SheetObject(const std::shared_ptr<OpenWorkbook>& book, const std::shared_ptr<SheetEntry>& sheet) {
    return NewDispatch<WorksheetObject>(book, sheet);
}

}  // namespace

Variant NewApplication() { return NewDispatch<ApplicationObject>(); }

// Every workbook, sheets and worksheet member starts here. A workbook object kept after Close or
// Quit then raises an OLE error instead of reaching the document, and callers work on the returned
// document.
WorkbookDocument& OpenWorkbook::Use() const {
    if (Closed) RaiseOleError("The workbook \"" + Document->Path() + "\" has been closed");
    return *Document;
}

// Application and Workbooks members check this first. Quit does not, so calling Quit a second time
// just finds nothing left to close.
void ServerState::CheckRunning() const {
    if (HasQuit) throw EOleError("The spreadsheet application has quit");
}

// ---- Application ----

const DispatchTable& ApplicationObject::Members() const {
    // Built once, on first use, and shared by every application object. Workbooks has only a
    // getter, and the other two properties have both a getter and a setter.
    static const DispatchTable table = DispatchTable()
                                           .Property(u"Workbooks", &ApplicationObject::Workbooks)
                                           .Property(u"DisplayAlerts", &ApplicationObject::GetDisplayAlerts,
                                                     &ApplicationObject::SetDisplayAlerts)
                                           .Property(u"Visible", &ApplicationObject::GetVisible,
                                                     &ApplicationObject::SetVisible)
                                           .Method(u"Quit", &ApplicationObject::Quit);
    return table;
}

Variant ApplicationObject::Workbooks(const DispatchArgs&) {
    state_->CheckRunning();
    // Each call makes a new collection object over the shared state, so it sees workbooks that are
    // opened or closed later.
    return NewDispatch<WorkbooksObject>(state_);
}

Variant ApplicationObject::GetDisplayAlerts(const DispatchArgs&) {
    state_->CheckRunning();
    return Variant(state_->DisplayAlerts);
}

void ApplicationObject::SetDisplayAlerts(const DispatchArgs&, const Variant& value) {
    state_->CheckRunning();
    state_->DisplayAlerts = value.AsBoolean();
}

// There is no window to show: the setting is kept and read back.
Variant ApplicationObject::GetVisible(const DispatchArgs&) {
    state_->CheckRunning();
    return Variant(state_->Visible);
}

void ApplicationObject::SetVisible(const DispatchArgs&, const Variant& value) {
    state_->CheckRunning();
    state_->Visible = value.AsBoolean();
}

// Closes every workbook without saving (changes not saved before are dropped).
Variant ApplicationObject::Quit(const DispatchArgs&) {
    // Books are marked closed before the list is dropped. Workbook and sheet objects still holding
    // a shared OpenWorkbook then fail in Use rather than working on a document that is no longer
    // listed.
    for (const auto& book : state_->Workbooks) book->Closed = true;
    state_->Workbooks.clear();
    state_->HasQuit = true;
    return Variant();
}

// ---- Workbooks ----

const DispatchTable& WorkbooksObject::Members() const {
    // Open lists all its parameter names so that named arguments land at their positions. Only
    // Filename (0) and ReadOnly (2) are read; the rest are accepted and ignored. With Item as the
    // default, Workbooks(1) means the same as Workbooks.Item(1).
    static const DispatchTable table =
        DispatchTable()
            .Property(u"Count", &WorkbooksObject::Count)
            .Property(u"Item", &WorkbooksObject::Item, nullptr, {u"Index"})
            .Method(u"Open", &WorkbooksObject::Open,
                    {u"Filename", u"UpdateLinks", u"ReadOnly", u"Format", u"Password", u"WriteResPassword",
                     u"IgnoreReadOnlyRecommended", u"Origin", u"Delimiter", u"Editable", u"Notify", u"Converter",
                     u"AddToMru", u"Local", u"CorruptLoad"})
            .Default(u"Item");
    return table;
}

Variant WorkbooksObject::Count(const DispatchArgs&) {
    state_->CheckRunning();
    return Variant(static_cast<std::int32_t>(state_->Workbooks.size()));
}

// Searches in the order the workbooks were opened. A name is compared, ignoring case, with the
// document's FileName; a number counts from 1, so 0 or a negative number never matches.
Variant WorkbooksObject::Item(const DispatchArgs& args) {
    state_->CheckRunning();
    const CollectionIndex index = IndexArgument(args.Required(0));
    for (std::size_t i = 0; i < state_->Workbooks.size(); ++i) {
        const auto& book = state_->Workbooks[i];
        const bool match = index.ByName ? SameNameIgnoringCase(book->Document->FileName(), index.Name)
                                        : index.Number == static_cast<std::int64_t>(i) + 1;
        if (match) return NewDispatch<WorkbookObject>(state_, book);
    }
    // Reached only when nothing matched. For example, Item(3) with two workbooks open raises
    // "There is no open workbook 3 (2 are open)".
    RaiseOleError(index.ByName ? "No workbook named \"" + index.Name + "\" is open"
                               : "There is no open workbook " + std::to_string(index.Number) + " (" +
                                     std::to_string(state_->Workbooks.size()) + " are open)");
}

Variant WorkbooksObject::Open(const DispatchArgs& args) {
    state_->CheckRunning();
    const std::string name = Utf8Of(args.Required(0));
    if (name.empty()) throw EOleError("Open: no file name given");
    // A relative name is resolved against the current directory and normalized. For example,
    // "data/../book.xlsx" opened from /work becomes "/work/book.xlsx".
    const std::string path = std::filesystem::absolute(name).lexically_normal().string();
    // Read-only only when the third argument is given and true.
    const bool readOnly = args.Has(2) && args.Required(2).AsBoolean();
    std::error_code error;
    // equivalent compares the files themselves, so another spelling of an open file is still
    // refused. In its error_code form, a listed path that no longer exists simply does not match
    // instead of throwing.
    for (const auto& book : state_->Workbooks)
        if (std::filesystem::equivalent(book->Document->Path(), path, error))
            RaiseOleError("The workbook \"" + path + "\" is already open");
    auto book = std::make_shared<OpenWorkbook>();
    // The document is opened before the book is listed, so a failing Open leaves the workbook list
    // unchanged.
    book->Document = WorkbookDocument::Open(path, readOnly);
    book->Application = state_;
    state_->Workbooks.push_back(book);
    return NewDispatch<WorkbookObject>(state_, std::move(book));
}

// ---- Workbook ----

const DispatchTable& WorkbookObject::Members() const {
    static const DispatchTable table =
        DispatchTable()
            .Property(u"Sheets", &WorkbookObject::Sheets)
            .Property(u"Worksheets", &WorkbookObject::Worksheets)
            .Property(u"ActiveSheet", &WorkbookObject::ActiveSheet)
            .Method(u"Close", &WorkbookObject::Close, {u"SaveChanges", u"Filename", u"RouteWorkbook"})
            .Method(u"Save", &WorkbookObject::Save)
            .Property(u"Name", &WorkbookObject::Name)
            .Property(u"FullName", &WorkbookObject::FullName)
            .Property(u"Path", &WorkbookObject::Path)
            .Property(u"Saved", &WorkbookObject::Saved);
    return table;
}

// Sheets lists every sheet and Worksheets only worksheets (the flag passed here). Use is called so
// that a closed workbook fails now rather than on a later call.
Variant WorkbookObject::Sheets(const DispatchArgs&) {
    book_->Use();
    return NewDispatch<SheetsObject>(book_, false);
}

Variant WorkbookObject::Worksheets(const DispatchArgs&) {
    book_->Use();
    return NewDispatch<SheetsObject>(book_, true);
}

Variant WorkbookObject::ActiveSheet(const DispatchArgs&) {
    WorkbookDocument& doc = book_->Use();
    return SheetObject(book_, doc.SheetAt(doc.ActiveSheet()));
}

// Saves when SaveChanges is true and there is something to save (or a new file name is
// given); without SaveChanges the changes are dropped, since there is nobody to ask.
Variant WorkbookObject::Close(const DispatchArgs& args) {
    WorkbookDocument& doc = book_->Use();
    // SaveChanges is the first argument and Filename the second. A file name forces a save even
    // when nothing changed.
    const bool save = args.Has(0) && args.Required(0).AsBoolean();
    const std::string fileName = args.Has(1) ? Utf8Of(args.Required(1)) : std::string();
    if (save && (doc.Changed() || !fileName.empty())) doc.Save(fileName, WorkbookDocument::AfterSaving::Close);
    // These steps come after the save, so a save that throws leaves the workbook open and still
    // listed. std::erase removes this book's shared pointer by equality.
    book_->Closed = true;
    std::erase(state_->Workbooks, book_);
    return Variant();
}

Variant WorkbookObject::Save(const DispatchArgs&) {
    WorkbookDocument& doc = book_->Use();
    // An unchanged workbook is not written again.
    if (doc.Changed()) doc.Save();
    return Variant();
}

Variant WorkbookObject::Name(const DispatchArgs&) { return TextVariant(book_->Use().FileName()); }

Variant WorkbookObject::FullName(const DispatchArgs&) { return TextVariant(book_->Use().Path()); }

Variant WorkbookObject::Path(const DispatchArgs&) {
    // The directory part of the full path: "/work/book.xlsx" gives "/work".
    return TextVariant(std::filesystem::path(book_->Use().Path()).parent_path().string());
}

// Saved is the inverse of Changed.
Variant WorkbookObject::Saved(const DispatchArgs&) { return Variant(!book_->Use().Changed()); }

// ---- Sheets and Worksheets ----

const DispatchTable& SheetsObject::Members() const {
    static const DispatchTable table = DispatchTable()
                                           .Property(u"Count", &SheetsObject::Count)
                                           .Property(u"Item", &SheetsObject::Item, nullptr, {u"Index"})
                                           .Method(u"Add", &SheetsObject::Add, {u"Before", u"After", u"Count", u"Type"})
                                           .Default(u"Item");
    return table;
}

// Rebuilt from the document on every call, in sheet order, so indexes follow the current order and
// include sheets added since. With worksheetsOnly_, sheets of other kinds are skipped, so
// Worksheets(2) and Sheets(2) can be different sheets.
std::vector<std::shared_ptr<SheetEntry>> SheetsObject::Listed() const {
    const WorkbookDocument& doc = book_->Use();
    std::vector<std::shared_ptr<SheetEntry>> sheets;
    for (std::size_t i = 0; i < doc.SheetCount(); ++i)
        if (!worksheetsOnly_ || doc.SheetAt(i)->Kind == SheetKind::Worksheet) sheets.push_back(doc.SheetAt(i));
    return sheets;
}

Variant SheetsObject::Count(const DispatchArgs&) { return Variant(static_cast<std::int32_t>(Listed().size())); }

Variant SheetsObject::Item(const DispatchArgs& args) {
    const auto sheets = Listed();
    const CollectionIndex index = IndexArgument(args.Required(0));
    const std::string what = worksheetsOnly_ ? "worksheet" : "sheet";
    // Names are matched, ignoring case, only among the listed sheets.
    if (index.ByName) {
        for (const auto& sheet : sheets)
            if (SameNameIgnoringCase(sheet->Name, index.Name)) return SheetObject(book_, sheet);
        RaiseOleError("\"" + book_->Document->Path() + "\" has no " + what + " named \"" + index.Name + "\"");
    }
    // Numbers run from 1 to the listed count. For example, Item(4) with three listed sheets raises
    // "... has no sheet 4 (it has 3)".
    if (index.Number < 1 || index.Number > static_cast<std::int64_t>(sheets.size()))
        RaiseOleError("\"" + book_->Document->Path() + "\" has no " + what + " " + std::to_string(index.Number) +
                      " (it has " + std::to_string(sheets.size()) + ")");
    return SheetObject(book_, sheets[static_cast<std::size_t>(index.Number - 1)]);
}

// A new worksheet before the sheet Before, after the sheet After, or else before the active
// sheet; it becomes the active sheet. Count adds that many; the last one added is returned.
Variant SheetsObject::Add(const DispatchArgs& args) {
    WorkbookDocument& doc = book_->Use();
    // A variant that is not a worksheet object yields SheetCount and so fails the range check. Any
    // index from IndexOf at or past SheetCount is refused in the same way.
    auto positionOf = [&](const Variant& sheet, const char* parameter) {
        const WorksheetObject* object = DispatchObjectOf<WorksheetObject>(sheet);
        const std::size_t index = object ? doc.IndexOf(*object->Sheet()) : doc.SheetCount();
        if (index >= doc.SheetCount()) RaiseOleError(std::string("Add: ") + parameter + " is no sheet of \"" + doc.Path() + "\"");
        return index;
    };
    // Before wins when both Before and After are given. After inserts one past the sheet's index:
    // a sheet at index 2 gives position 3.
    std::size_t position = doc.ActiveSheet();
    if (args.Has(0)) position = positionOf(args.Required(0), "Before");
    else if (args.Has(1)) position = positionOf(args.Required(1), "After") + 1;
    // Count defaults to 1 and must be 1 to 255; an invalid Count raises an error before any sheet
    // is added.
    const std::int64_t count = args.Has(2) ? args.Required(2).AsInteger() : 1;
    if (count < 1 || count > 255) RaiseOleError("Add: Count must be from 1 to 255");
    constexpr std::int64_t kWorksheetType = -4167;
    // An omitted Type is accepted; a given Type must equal kWorksheetType.
    if (args.Has(3) && args.Required(3).AsInteger() != kWorksheetType)
        RaiseOleError("Add: only worksheets can be added (Type " + std::to_string(kWorksheetType) + ")");
    std::shared_ptr<SheetEntry> added;
    // Every sheet is added at the same position, and added keeps only the last result.
    for (std::int64_t i = 0; i < count; ++i) added = doc.AddSheet(position);
    return SheetObject(book_, added);
}

}  // namespace rtl::xlsx
