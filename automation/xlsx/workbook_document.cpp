// Opening, checking and saving a workbook package (see workbook_document.h). Cell values are
// in workbook_cells.cpp, range names in workbook_ranges.cpp.
#include "automation/xlsx/workbook_document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "automation/xlsx/message_text.h"
#include "automation/xlsx/safe_save.h"
#include "automation/xlsx/xml_scanner.h"
#include "platform/exceptions.h"

namespace rtl::xlsx {

namespace {

// Parts larger than this are refused (offsets into a worksheet are 32-bit).
constexpr std::size_t kMaxPartSize = std::size_t{1} << 31;

// Load turns away any file starting with these eight bytes before trying to open it as a zip
// package.
constexpr std::string_view kLegacySignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
// Appended to most refusals in Load so the message says which formats are accepted.
constexpr std::string_view kSupported = "only Office Open XML workbooks (.xlsx, .xlsm) are supported";

// Main-part content types of the workbooks this server reads.
constexpr std::string_view kWorkbookTypes[] = {
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
    "application/vnd.ms-excel.sheet.macroEnabled.main+xml",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml",
    "application/vnd.ms-excel.template.macroEnabled.main+xml",
    "application/vnd.ms-excel.addin.macroEnabled.main+xml",
};

// Relationship types are matched by their last segment only, whatever namespace precedes it.
bool EndsWith(std::string_view text, std::string_view tail) { return text.ends_with(tail); }

// Compares byte by byte ignoring ASCII case; part names and extensions in the content list are
// compared this way.
bool SameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The attribute of a relationship reference ("r:id", whatever the prefix).
pugi::xml_attribute RelationshipIdAttribute(const pugi::xml_node& node) {
    // The name must hold exactly one colon, three characters from its end: "r:id" and "x:id"
    // match, "id" and "a:b:id" do not; with no match an empty attribute is returned.
    for (pugi::xml_attribute a : node.attributes()) {
        const std::string_view name = a.name();
        if (name.ends_with(":id") && name.find(':') == name.size() - 3) return a;
    }
    return {};
}

// Resolves "." and ".." and drops empty pieces, so a leading slash vanishes:
// "/xl/worksheets/../styles.xml" becomes "xl/styles.xml". A ".." at the top is ignored, so the
// result never climbs above the package root.
std::string NormalizedPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    while (begin <= path.size()) {
        std::size_t end = path.find('/', begin);
        if (end == std::string::npos) end = path.size();
        const std::string piece = path.substr(begin, end - begin);
        if (piece == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        begin = end + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

bool HasWriteBits(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) != 0;
}

// access alone can succeed for a privileged process on a file with no write bits, so the mode bits
// are checked too.
bool IsWritable(const std::string& path) { return access(path.c_str(), W_OK) == 0 && HasWriteBits(path); }

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Failures become SaveError with the system message; Open turns them into an open failure.
    if (!in) throw SaveError(std::strerror(errno));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw SaveError(std::strerror(errno));
    return bytes;
}

}  // namespace

// Example: "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; a name without folder gives
// "_rels/" plus the name plus ".rels".
std::string RelationshipsPartOf(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    return folder + "_rels/" + name + ".rels";
}

WorkbookDocument::~WorkbookDocument() = default;

void WorkbookDocument::Fail(const std::string& reason) const {
    // Always throws; callers rely on it never returning, as after catch blocks that have no
    // return.
    throw EOleError(MessageText("Cannot open \"" + path_ + "\": " + reason));
}

std::string WorkbookDocument::FileName() const { return std::filesystem::path(path_).filename().string(); }

// ---- Opening ----

std::unique_ptr<WorkbookDocument> WorkbookDocument::Open(const std::string& path, bool readOnly) {
    std::unique_ptr<WorkbookDocument> doc(new WorkbookDocument());
    doc->path_ = path;
    doc->readOnly_ = readOnly;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        // Fail throws, so the generic system message is used only for other stat failures.
        if (errno == ENOENT || errno == ENOTDIR) doc->Fail("the file does not exist");
        doc->Fail(std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode)) doc->Fail("it is a folder, not a workbook");
    if (!S_ISREG(st.st_mode)) doc->Fail("it is not a file");
    char resolved[PATH_MAX];
    // Symbolic links are resolved so Save replaces the real file; if realpath fails the given path
    // is kept.
    doc->realPath_ = realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    if (!readOnly) {
        // For editing, both file and folder must be writable now, so a workbook that could not be
        // saved fails at opening.
        if (!IsWritable(doc->realPath_)) doc->Fail("the file is read-only, so changes could not be saved");
        const std::string folder = std::filesystem::path(doc->realPath_).parent_path().string();
        if (!IsWritable(folder))
            doc->Fail("the folder \"" + folder + "\" is read-only, so changes could not be saved");
    }
    std::string bytes;
    try {
        bytes = ReadFileBytes(path);
    } catch (const SaveError& e) {
        doc->Fail(std::string("the file cannot be read: ") + e.what());
    }
    doc->Load(std::move(bytes));
    return doc;
}

// A workbook from memory is always read-only; the name stands in for its path in messages, and it
// can be written only by Save with a path or by SaveToBytes.
std::unique_ptr<WorkbookDocument> WorkbookDocument::FromBytes(std::string bytes, const std::string& name) {
    std::unique_ptr<WorkbookDocument> doc(new WorkbookDocument());
    doc->path_ = name;
    doc->readOnly_ = true;
    doc->Load(std::move(bytes));
    return doc;
}

std::string WorkbookDocument::PartText(const std::string& part) const {
    try {
        // Reads a part up to kMaxPartSize; a package error becomes an open failure, which is why
        // no return follows the catch.
        return package_->Read(part, kMaxPartSize);
    } catch (const PackageError& e) {
        Fail(e.what());
    }
}

std::string WorkbookDocument::ResolveTarget(const std::string& source, const std::string& target) const {
    std::string path;
    // A target starting with '/' counts from the package root, any other from the folder of
    // source: "xl/workbook.xml" with "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml".
    if (!target.empty() && target[0] == '/') {
        path = NormalizedPath(target);
    } else {
        const std::size_t slash = source.rfind('/');
        path = NormalizedPath((slash == std::string::npos ? std::string() : source.substr(0, slash + 1)) + target);
    }
    // When the package knows the part, the name it returns replaces the computed one; otherwise
    // the computed path is returned and later Find calls decide whether it exists.
    if (auto entry = package_->Find(path)) return *entry;
    return path;
}

void WorkbookDocument::Load(std::string bytes) {
    // Checks run from cheapest to most detailed, so each kind of wrong file gets its own message:
    // legacy signature, zip signature, zip directory, OpenDocument mimetype, package lists, main
    // relationship, main content type.
    if (std::string_view(bytes).starts_with(kLegacySignature))
        Fail("it is a legacy binary workbook (.xls) or an encrypted workbook; " + std::string(kSupported));
    if (!std::string_view(bytes).starts_with("PK")) Fail("it is not a workbook; " + std::string(kSupported));
    try {
        package_ = std::make_unique<ZipPackage>(std::move(bytes));
    } catch (const PackageError& e) {
        Fail(std::string("the workbook package is damaged or truncated (") + e.what() + ")");
    }
    if (auto mimetype = package_->Find("mimetype")) {
        const std::string type = PartText(*mimetype);
        if (type.starts_with("application/vnd.oasis.opendocument.spreadsheet"))
            Fail("it is an OpenDocument spreadsheet (.ods); " + std::string(kSupported));
        if (type.starts_with("application/vnd.oasis.opendocument"))
            Fail("it is an OpenDocument file, not a workbook; " + std::string(kSupported));
    }
    const auto contentTypesPart = package_->Find("[Content_Types].xml");
    const auto packageRelsPart = package_->Find("_rels/.rels");
    // Both lists are required; saving later looks up the content list again and relies on it being
    // present.
    if (!contentTypesPart || !packageRelsPart)
        Fail("it is a zip archive but not an Office Open XML workbook; " + std::string(kSupported));
    pugi::xml_document packageRels;
    try {
        ParseXmlPart(contentTypes_, PartText(*contentTypesPart));
        ParseXmlPart(packageRels, PartText(*packageRelsPart));
    } catch (const XmlError& e) {
        Fail(std::string("the package's content list is damaged: ") + e.what());
    }
    for (pugi::xml_node rel : RootElement(packageRels).children()) {
        if (LocalNameOf(rel) == "Relationship" && EndsWith(rel.attribute("Type").value(), "/officeDocument")) {
            // The first officeDocument relationship names the main part, resolved from the package
            // root.
            workbookPart_ = ResolveTarget("", rel.attribute("Target").value());
            break;
        }
    }
    if (workbookPart_.empty()) Fail("the package has no main document; " + std::string(kSupported));

    // The content type of the main part: its override, else the default of its extension.
    std::string contentType;
    // The extension is what follows the last dot, "xml" for "xl/workbook.xml"; a name without a
    // dot is used whole.
    const std::string extension = workbookPart_.substr(workbookPart_.rfind('.') + 1);
    for (pugi::xml_node entry : RootElement(contentTypes_).children()) {
        const std::string_view kind = LocalNameOf(entry);
        // A matching Override wins and ends the search; a matching Default is only remembered, so
        // a later Override still replaces it.
        if (kind == "Override" && SameAscii(entry.attribute("PartName").value(), "/" + workbookPart_)) {
            contentType = entry.attribute("ContentType").value();
            break;
        }
        if (kind == "Default" && SameAscii(entry.attribute("Extension").value(), extension))
            contentType = entry.attribute("ContentType").value();
    }
    bool supported = false;
    for (std::string_view type : kWorkbookTypes) supported = supported || contentType == type;
    if (!supported) {
        // Binary workbooks get their own message; any other type is named in the refusal.
        if (contentType.find("sheet.binary") != std::string::npos)
            Fail("it is a binary workbook (.xlsb); " + std::string(kSupported));
        Fail("it is an Office Open XML document but not a workbook (" + contentType + ")");
    }
    ReadWorkbookPart();
}

void WorkbookDocument::ReadWorkbookPart() {
    if (!package_->Find(workbookPart_)) Fail("the part " + workbookPart_ + " is missing");
    try {
        ParseXmlPart(workbookXml_, PartText(workbookPart_));
    } catch (const XmlError& e) {
        Fail("the part " + workbookPart_ + " is damaged: " + e.what() + " (at byte " + std::to_string(e.Offset) + ")");
    }
    const pugi::xml_node workbook = RootElement(workbookXml_);
    if (LocalNameOf(workbook) != "workbook") Fail("the part " + workbookPart_ + " is no workbook");

    const auto relsPart = package_->Find(RelationshipsPartOf(workbookPart_));
    // The workbook's relationships are required because every sheet is found through them.
    if (!relsPart) Fail("the workbook's relationships are missing");
    workbookRelsPart_ = *relsPart;
    try {
        ParseXmlPart(workbookRels_, PartText(workbookRelsPart_));
    } catch (const XmlError& e) {
        Fail("the part " + workbookRelsPart_ + " is damaged: " + e.what());
    }
    for (pugi::xml_node rel : RootElement(workbookRels_).children()) {
        // External targets are not parts of the package and are skipped.
        if (LocalNameOf(rel) != "Relationship" || std::string_view(rel.attribute("TargetMode").value()) == "External")
            continue;
        const std::string_view type = rel.attribute("Type").value();
        const std::string target = ResolveTarget(workbookPart_, rel.attribute("Target").value());
        try {
            // Each part is used only if it exists; when a type appears twice the later
            // relationship wins.
            if (EndsWith(type, "/sharedStrings") && package_->Find(target)) {
                sharedStrings_.Load(PartText(target));
            } else if (EndsWith(type, "/styles") && package_->Find(target)) {
                stylesPart_ = target;
                styles_.Load(PartText(target));
            } else if (EndsWith(type, "/calcChain") && package_->Find(target)) {
                // The calculation chain is not read; its name is kept so BuildPackage can drop it
                // after formula edits.
                calcChainPart_ = target;
            }
        } catch (const XmlError& e) {
            Fail("the part " + target + " is damaged: " + e.what() + " (at byte " + std::to_string(e.Offset) + ")");
        }
    }

    const pugi::xml_node properties = ChildNamed(workbook, "workbookPr");
    const std::string_view date1904 = properties.attribute("date1904").value();
    // Only "1" and "true" select the 1904 system; a missing attribute means the 1900 system.
    date1904_ = date1904 == "1" || date1904 == "true";
    for (pugi::xml_node name : ChildNamed(workbook, "definedNames").children()) {
        if (LocalNameOf(name) != "definedName") continue;
        DefinedName defined;
        defined.Name = name.attribute("name").value();
        // A missing or unreadable localSheetId gives -1.
        defined.LocalSheet = name.attribute("localSheetId") ? name.attribute("localSheetId").as_int(-1) : -1;
        defined.Text = name.text().get();
        names_.push_back(std::move(defined));
    }
    ReadSheets(workbook);
    const pugi::xml_node view = ChildNamed(ChildNamed(workbook, "bookViews"), "workbookView");
    // A negative or too large activeTab falls back to the first sheet: activeTab 7 with three
    // sheets gives 0.
    activeSheet_ = static_cast<std::size_t>(std::max(0, view.attribute("activeTab").as_int(0)));
    if (activeSheet_ >= sheets_.size()) activeSheet_ = 0;
    activeSheetAsRead_ = activeSheet_;
}

void WorkbookDocument::ReadSheets(const pugi::xml_node& workbook) {
    for (pugi::xml_node node : ChildNamed(workbook, "sheets").children()) {
        if (LocalNameOf(node) != "sheet") continue;
        auto sheet = std::make_shared<SheetEntry>();
        sheet->Name = node.attribute("name").value();
        const std::string_view state = node.attribute("state").value();
        sheet->Hidden = state == "hidden" || state == "veryHidden";
        // The sheet is tied to the relationship whose Id equals its r:id value; if several match,
        // the last is used.
        sheet->RelationshipId = RelationshipIdAttribute(node).value();
        pugi::xml_node rel;
        for (pugi::xml_node r : RootElement(workbookRels_).children())
            if (LocalNameOf(r) == "Relationship" && sheet->RelationshipId == r.attribute("Id").value()) rel = r;
        if (!rel) Fail("the sheet \"" + sheet->Name + "\" has no part");
        const std::string_view type = rel.attribute("Type").value();
        if (EndsWith(type, "/worksheet")) sheet->Kind = SheetKind::Worksheet;
        else if (EndsWith(type, "/chartsheet")) sheet->Kind = SheetKind::Chartsheet;
        else if (EndsWith(type, "/dialogsheet")) sheet->Kind = SheetKind::Dialogsheet;
        else sheet->Kind = SheetKind::Macrosheet;
        sheet->PartName = ResolveTarget(workbookPart_, rel.attribute("Target").value());
        // The part must exist for every kind of sheet, even those whose content is not read.
        if (!package_->Find(sheet->PartName))
            Fail("the part " + sheet->PartName + " of sheet \"" + sheet->Name + "\" is missing");
        // Only worksheets are parsed; the others keep a null Content, which cell reading and
        // writing refuse.
        if (sheet->Kind == SheetKind::Worksheet) {
            try {
                sheet->Content = std::make_unique<Worksheet>(PartText(sheet->PartName));
            } catch (const XmlError& e) {
                Fail("the sheet \"" + sheet->Name + "\" (" + sheet->PartName + ") is damaged: " + e.what() +
                     " (at byte " + std::to_string(e.Offset) + ")");
            }
        }
        sheets_.push_back(std::move(sheet));
    }
    // At least one sheet is needed, since activeSheet_ indexes sheets_.
    if (sheets_.empty()) Fail("the workbook has no sheets");
}

// ---- Sheets ----

std::size_t WorkbookDocument::IndexOf(const SheetEntry& sheet) const noexcept {
    // Sheets are matched by address, not name, so an entry removed from the workbook is not found
    // even if another sheet has its name.
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        if (sheets_[i].get() == &sheet) return i;
    // The not-found value is the largest size_t, so callers test it with >= sheets_.size().
    return static_cast<std::size_t>(-1);
}

void WorkbookDocument::Activate(const SheetEntry& sheet) {
    const std::size_t index = IndexOf(sheet);
    if (index >= sheets_.size()) throw EOleError("The sheet is no longer part of the workbook");
    if (sheet.Hidden) throw EOleError(MessageText("The " + Where(sheet) + " is hidden and cannot be selected"));
    // Activating the already active sheet changes nothing and marks nothing as changed.
    if (index == activeSheet_) return;
    // The previous sheet is deselected before the new one is selected; sheets without cells have
    // no selection to change.
    if (Worksheet* previous = sheets_[activeSheet_]->Content.get()) previous->SetSelected(false);
    if (sheet.Content) sheet.Content->SetSelected(true);
    activeSheet_ = index;
}

std::string WorkbookDocument::Where(const SheetEntry& sheet) const {
    return "sheet \"" + sheet.Name + "\" of \"" + path_ + "\"";
}

// ---- Saving ----

bool WorkbookDocument::Changed() const noexcept {
    if (workbookChanged_ || styles_.Changed() || activeSheet_ != activeSheetAsRead_) return true;
    for (const auto& sheet : sheets_)
        if (sheet->Content && sheet->Content->Changed()) return true;
    return false;
}

void WorkbookDocument::MarkFullCalculation() {
    // After the first call the workbook XML is not inspected again.
    if (fullCalculationMarked_) return;
    fullCalculationMarked_ = true;
    pugi::xml_node workbook = RootElement(workbookXml_);
    pugi::xml_node calc = ChildNamed(workbook, "calcPr");
    if (!calc) {
        // calcPr comes after the sheets and defined names and before everything else.
        static constexpr std::string_view kLater[] = {"oleSize",      "customWorkbookViews", "pivotCaches",
                                                      "smartTagPr",   "smartTagTypes",       "webPublishing",
                                                      "fileRecoveryPr", "webPublishObjects", "extLst"};
        pugi::xml_node before;
        // calcPr goes before the first element that must follow it; with none present it is
        // appended.
        for (pugi::xml_node child = workbook.first_child(); child && !before; child = child.next_sibling())
            for (std::string_view later : kLater)
                if (child.type() == pugi::node_element && LocalNameOf(child) == later) before = child;
        // The new element takes the root's prefix so it shares the namespace of its siblings.
        const std::string name = PrefixOf(workbook) + "calcPr";
        calc = before ? workbook.insert_child_before(name.c_str(), before) : workbook.append_child(name.c_str());
    }
    pugi::xml_attribute full = calc.attribute("fullCalcOnLoad");
    // A workbook that already asks for full calculation is left untouched and not marked as
    // changed.
    if (full && (std::string_view(full.value()) == "1" || std::string_view(full.value()) == "true")) return;
    (full ? full : calc.append_attribute("fullCalcOnLoad")).set_value("1");
    workbookChanged_ = true;
}

void WorkbookDocument::DropCalculationChain(std::map<std::string, std::string>& replaced,
                                            std::set<std::string>& removed) {
    // The chain part is removed from the package, not rewritten, and its relationship and
    // content-type override go with it.
    removed.insert(calcChainPart_);
    pugi::xml_node rels = RootElement(workbookRels_);
    for (pugi::xml_node rel = rels.first_child(); rel;) {
        // The next sibling is taken before removal because a removed node no longer leads to it.
        const pugi::xml_node next = rel.next_sibling();
        if (LocalNameOf(rel) == "Relationship" && EndsWith(rel.attribute("Type").value(), "/calcChain"))
            rels.remove_child(rel);
        rel = next;
    }
    // Both lists are written into replaced here, so they are saved even if partListsChanged_ is
    // not set.
    replaced[workbookRelsPart_] = WriteXmlPart(workbookRels_);
    pugi::xml_node types = RootElement(contentTypes_);
    for (pugi::xml_node entry = types.first_child(); entry;) {
        const pugi::xml_node next = entry.next_sibling();
        if (LocalNameOf(entry) == "Override" && SameAscii(entry.attribute("PartName").value(), "/" + calcChainPart_))
            types.remove_child(entry);
        entry = next;
    }
    replaced[*package_->Find("[Content_Types].xml")] = WriteXmlPart(contentTypes_);
}

std::string WorkbookDocument::BuildPackage(std::map<std::string, std::string>& replaced) {
    // Starts from the parts removed earlier in this session; DropCalculationChain adds only to
    // this copy.
    std::set<std::string> removed = removedParts_;
    for (const auto& sheet : sheets_)
        if (sheet->Content && (sheet->Content->Changed() || addedParts_.count(sheet->PartName)))
            replaced[sheet->PartName] = sheet->Content->Write();
    if (styles_.Changed()) replaced[stylesPart_] = styles_.Write();
    if (activeSheet_ != activeSheetAsRead_ || sheetsChanged_) {
        pugi::xml_node view = ChildNamed(ChildNamed(RootElement(workbookXml_), "bookViews"), "workbookView");
        if (view) {
            const std::string tab = std::to_string(activeSheet_);
            (view.attribute("activeTab") ? view.attribute("activeTab") : view.append_attribute("activeTab"))
                .set_value(tab.c_str());
            // The first tab shown must be a sheet that is still there.
            if (pugi::xml_attribute first = view.attribute("firstSheet");
                first && first.as_llong(0) >= static_cast<long long>(sheets_.size()))
                first.set_value("0");
            // Touching the view marks the workbook part for rewriting; without a workbookView
            // element nothing is written. Example: with three sheets left, firstSheet 4 is reset
            // to 0.
            workbookChanged_ = true;
        }
    }
    // Runs after the view and any MarkFullCalculation edits, so both are in the written part.
    if (workbookChanged_) replaced[workbookPart_] = WriteXmlPart(workbookXml_);
    if (partListsChanged_) {
        replaced[workbookRelsPart_] = WriteXmlPart(workbookRels_);
        replaced[*package_->Find("[Content_Types].xml")] = WriteXmlPart(contentTypes_);
    }
    // Runs last, so the lists it writes, with the chain removed, replace any written just above.
    if (formulasChanged_ && !calcChainPart_.empty()) DropCalculationChain(replaced, removed);
    try {
        // replaced is left filled so the caller can reuse the written sheet XML.
        return package_->Rewrite(replaced, removed);
    } catch (const PackageError& e) {
        throw EOleError(MessageText("Cannot save \"" + path_ + "\": " + e.what()));
    }
}

std::string WorkbookDocument::SaveToBytes() {
    // The change flags are not reset, so the document still counts as unsaved afterwards.
    std::map<std::string, std::string> replaced;
    return BuildPackage(replaced);
}

void WorkbookDocument::Save(const std::string& path, AfterSaving after) {
    // The name used in messages: the new path for Save As, otherwise the current one.
    const std::string shown = path.empty() ? path_ : path;
    auto fail = [&](const std::string& reason) {
        throw EOleError(MessageText("Cannot save \"" + shown + "\": " + reason));
    };
    // A read-only workbook may still be saved under a new path, which then makes it editable.
    if (readOnly_ && path.empty()) fail("the workbook was opened read-only");
    std::string target = path.empty() ? realPath_ : std::filesystem::absolute(path).string();
    char resolved[PATH_MAX];
    // An existing target that is a symbolic link is resolved, so the link stays and the file it
    // points to is replaced.
    if (!path.empty() && realpath(target.c_str(), resolved)) target = resolved;
    // Permissions are checked only for an existing file or folder; a missing folder is left to the
    // write itself.
    if (access(target.c_str(), F_OK) == 0 && !IsWritable(target)) fail("the file is read-only");
    const std::string folder = std::filesystem::path(target).parent_path().string();
    if (access(folder.c_str(), F_OK) == 0 && !IsWritable(folder)) fail("the folder \"" + folder + "\" is read-only");
    std::map<std::string, std::string> replaced;
    // The package is built before the file is touched, so a build error leaves the file on disk as
    // it was.
    std::string bytes = BuildPackage(replaced);
    try {
        ReplaceFileSafely(target, bytes);
    } catch (const SaveError& e) {
        fail(e.what());
    }
    if (!path.empty()) {
        // After Save As the document follows the new file, and later saves without a path go
        // there.
        path_ = std::filesystem::absolute(path).string();
        realPath_ = target;
        readOnly_ = false;
    }
    // Only KeepWorking rebuilds the in-memory state; with any other value the change flags stay
    // set.
    if (after == AfterSaving::KeepWorking) AfterSave(std::move(bytes), replaced);
}

void WorkbookDocument::AfterSave(std::string bytes, std::map<std::string, std::string>& replaced) {
    // The saved bytes become the package, so later reads and saves start from what is on disk.
    package_ = std::make_unique<ZipPackage>(std::move(bytes));
    for (const auto& sheet : sheets_) {
        const auto written = replaced.find(sheet->PartName);
        // Sheets whose XML was written are rebuilt from it, moving the text out of replaced; the
        // others keep their objects.
        if (sheet->Content && written != replaced.end())
            sheet->Content = std::make_unique<Worksheet>(std::move(written->second));
    }
    styles_.MarkSaved();
    workbookChanged_ = sheetsChanged_ = partListsChanged_ = false;
    addedParts_.clear();
    removedParts_.clear();
    // A chain dropped in this save no longer exists, so its name is forgotten; otherwise it is
    // kept.
    if (formulasChanged_) calcChainPart_.clear();
    formulasChanged_ = false;
    activeSheetAsRead_ = activeSheet_;
}

}  // namespace rtl::xlsx
