// The structure of a workbook: rows and columns inserted into a worksheet, sheets added and
// deleted, and every formula that refers to what moved rewritten to follow it (see
// workbook_document.h). Formulas are read by the formula tokenizer; one that cannot be read
// stays as it was and the server's log says where it is.
#include <algorithm>

#include "automation/xlsx/formula_references.h"
#include "automation/xlsx/message_text.h"
#include "automation/xlsx/server_log.h"
#include "automation/xlsx/sheet_frame.h"
#include "automation/xlsx/variant_text.h"
#include "automation/xlsx/workbook_document.h"
#include "automation/xlsx/xml_scanner.h"
#include "platform/exceptions.h"

namespace rtl::xlsx {

namespace {

constexpr std::string_view kRelationshipsNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kWorksheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr const char* kLastVisibleSheet =
    "A workbook must contain at least one visible worksheet. To hide, delete, or move the selected sheet(s), you "
    "must first insert a new sheet or unhide a sheet that is already hidden.";

// A new worksheet: empty, with one view, the default row height and page margins.
constexpr std::string_view kEmptyWorksheet =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<dimension ref=\"A1\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
    "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData/>"
    "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
    "</worksheet>";

// Whether the insertion point lies inside the area (so that the area would be torn apart).
bool Splits(const CellArea& area, const Insertion& insertion) {
    // Example: inserting rows at 3 splits an area of rows 2 to 5 (2 < 3 and 3 <= 5). Inserting at
    // 2 does not split it, because the whole area moves down, and inserting at 6 leaves it in
    // place.
    return insertion.Along == Axis::Rows ? area.Top < insertion.At && insertion.At <= area.Bottom
                                         : area.Left < insertion.At && insertion.At <= area.Right;
}

// The areas of a formula's own attributes (the cells of an array or shared formula, the input
// cells of a data table) after the insertion.
std::string MovedFormulaAttributes(std::string attributes, const Insertion& insertion) {
    // The ref, r1 and r2 attributes are each moved on their own. One that is absent or does not
    // parse as an area is left as it is, and so is one for which AreaAfterInsertion gives nothing.
    for (const char* name : {"ref", "r1", "r2"}) {
        XmlAttribute a;
        CellArea area;
        if (!FindAttribute(attributes, 0, name, a) || !ParseArea(a.RawValue, area)) continue;
        if (const auto moved = AreaAfterInsertion(area, insertion))
            attributes = WithAttributeValue(attributes, name, AreaName(*moved));
    }
    return attributes;
}

bool IsElement(const pugi::xml_node& node, std::string_view localName) {
    // Only element nodes count, so text, comment and other nodes between the elements are skipped.
    return node.type() == pugi::node_element && LocalNameOf(node) == localName;
}

// "Sheet12" -> 12; 0 for any other name.
std::int64_t SheetNumberOf(std::string_view name) {
    // Accepts "Sheet" in any case followed by 1 to 9 digits without a leading zero. "sheet3" gives
    // 3; "Sheet07", "Sheet" and "Sheet3a" give 0. Nine digits always fit the 64-bit number.
    if (name.size() <= 5 || name.size() > 14 || !SameNameIgnoringCase(name.substr(0, 5), "Sheet") || name[5] == '0')
        return 0;
    std::int64_t number = 0;
    for (char c : name.substr(5)) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

// Removes the children of `parent` for which `match` holds.
template <typename Match>
void RemoveChildren(pugi::xml_node parent, Match match) {
    for (pugi::xml_node child = parent.first_child(); child;) {
        // The next sibling is taken before the child may be removed, so the walk can go on from it
        // after the removal.
        const pugi::xml_node next = child.next_sibling();
        if (child.type() == pugi::node_element && match(child)) parent.remove_child(child);
        child = next;
    }
}

}  // namespace

void WorkbookDocument::LogUnreadable(std::string_view formula, const std::string& where) const {
    // The formula is tokenized again only to get the Problem text for the log line.
    LogServerMessage("The formula of " + where + " in \"" + path_ + "\" cannot be read (" +
                     TokenizeFormula(formula).Problem + ") and was left as it was: " + std::string(formula));
}

// ---- Rewriting every formula ----

void WorkbookDocument::RewriteSharedFormula(SheetEntry& sheet, const SharedFormulaGroup& group,
                                            const FormulaRewrite& rewrite, const Insertion* moving,
                                            std::vector<std::pair<CellAddress, CellContent>>& edits) {
    Worksheet& ws = *sheet.Content;
    const std::string where = "the shared formula of cells " + AreaName(group.Area) + " of sheet \"" + sheet.Name + "\"";
    auto cells = SharedFormulaCells(ws, group);
    // When the shared formula cannot be read, its cells keep their text. With an insertion on this
    // sheet, only the anchor's ref attribute moves, and an edit for the anchor is queued even if
    // that attribute is unchanged.
    if (!cells) {
        // Left shared as it is; only where its cells stand follows an insertion (one that
        // would tear the group apart was refused before anything changed).
        LogUnreadable(group.Formula, where);
        CellContent anchor = ws.Content(group.Anchor.Row, group.Anchor.Column);
        if (moving) {
            anchor.FormulaAttributes = MovedFormulaAttributes(anchor.FormulaAttributes, *moving);
            edits.emplace_back(group.Anchor, std::move(anchor));
        }
        return;
    }
    std::optional<std::string> anchorText;
    // An insertion that splits the group means it can no longer stay one shared formula, so its
    // cells will be written out one by one.
    bool keepsPattern = !(moving && Splits(group.Area, *moving));
    for (auto& [address, content] : *cells) {
        auto rewritten = rewrite(content.Formula, sheet.Name);
        // If one cell's formula cannot be rewritten, the group gets no edits at all, so it is
        // never left half rewritten.
        if (!rewritten) {
            LogUnreadable(content.Formula, where);
            return;
        }
        content.Formula = std::move(*rewritten);
        const bool anchor = address.Row == group.Anchor.Row && address.Column == group.Anchor.Column;
        if (anchor) anchorText = content.Formula;
    }
    // The group stays shared when every cell's new formula is the anchor's, moved to it.
    for (const auto& [address, content] : *cells) {
        if (!keepsPattern || !anchorText) break;
        keepsPattern = ShiftRelativeReferences(*anchorText, address.Row - group.Anchor.Row,
                                               address.Column - group.Anchor.Column) == content.Formula;
    }
    if (keepsPattern && anchorText) {
        CellContent anchor = ws.Content(group.Anchor.Row, group.Anchor.Column);
        std::string attributes = moving ? MovedFormulaAttributes(anchor.FormulaAttributes, *moving) : anchor.FormulaAttributes;
        // When neither the formula nor its moved attributes changed, no edit is queued.
        if (anchor.Formula == *anchorText && attributes == anchor.FormulaAttributes) return;
        anchor.Formula = *anchorText;
        anchor.FormulaAttributes = std::move(attributes);
        edits.emplace_back(group.Anchor, std::move(anchor));
        return;
    }
    // Each cell is queued with its own formula. SharedFormulaCells has already removed the shared
    // marking, so the caller sees a written-out group and forgets it.
    for (auto& cell : *cells) edits.push_back(std::move(cell));
}

void WorkbookDocument::RewriteCellFormulas(SheetEntry& sheet, const FormulaRewrite& rewrite, const Insertion* moving) {
    Worksheet& ws = *sheet.Content;
    std::vector<std::pair<CellAddress, CellContent>> edits;
    // Indexes of groups whose cells were written out one by one; they are forgotten only after
    // every edit is in place.
    std::vector<std::int64_t> writtenOut;
    for (const SharedFormulaGroup& group : ws.SharedFormulas()) {
        const std::size_t before = edits.size();
        RewriteSharedFormula(sheet, group, rewrite, moving, edits);
        // A group was written out when its last queued edit is no longer a shared formula. An
        // anchor kept shared still reads as shared here.
        if (edits.size() > before && FormulaKind(edits.back().second) != "shared") writtenOut.push_back(group.Index);
    }
    // Edits are only collected during the walk and written after it, so the walk reads every cell
    // as it was before any change.
    ws.ForEachFormulaCell([&](std::int32_t row, std::int32_t column) {
        CellContent content = ws.Content(row, column);
        // Cells of shared groups were handled with their group above.
        if (FormulaKind(content) == "shared") return;  // the groups' own
        std::optional<std::string> formula = content.Formula;
        // An empty formula text is not passed to the rewrite, but its attributes may still move.
        if (!content.Formula.empty()) formula = rewrite(content.Formula, sheet.Name);
        if (!formula) {
            LogUnreadable(content.Formula, "cell " + CellName(row, column) + " of sheet \"" + sheet.Name + "\"");
            // A formula that cannot be read keeps its text; its ref attribute still follows an
            // insertion.
            formula = content.Formula;
        }
        std::string attributes = moving ? MovedFormulaAttributes(content.FormulaAttributes, *moving) : content.FormulaAttributes;
        if (*formula == content.Formula && attributes == content.FormulaAttributes) return;
        content.Formula = std::move(*formula);
        content.FormulaAttributes = std::move(attributes);
        edits.emplace_back(CellAddress{row, column}, std::move(content));
    });
    for (auto& [address, content] : edits) ws.SetContent(address.Row, address.Column, std::move(content));
    for (std::int64_t index : writtenOut) ws.ForgetSharedFormula(index);
    if (!edits.empty()) formulasChanged_ = true;
}

void WorkbookDocument::RewriteFrameFormulas(SheetEntry& sheet, const FormulaRewrite& rewrite) {
    // Works on a copy of the frame and sets it back only when some formula in it changed.
    std::unique_ptr<pugi::xml_document> frame = sheet.Content->CopyFrame();
    const bool changed = xlsx::RewriteFrameFormulas(
        RootElement(*frame), [&](std::string_view formula, const std::string& where) -> std::optional<std::string> {
            auto rewritten = rewrite(formula, sheet.Name);
            if (!rewritten) LogUnreadable(formula, where + " of sheet \"" + sheet.Name + "\"");
            return rewritten;
        });
    if (changed) sheet.Content->SetFrame(std::move(frame));
}

void WorkbookDocument::RewriteDefinedNames(const FormulaRewrite& rewrite) {
    std::size_t i = 0;
    // Walks the definedName elements in step with names_, so both must list the same names in the
    // same order; at() raises if the tree holds more names than names_.
    for (pugi::xml_node node : ChildNamed(RootElement(workbookXml_), "definedNames").children()) {
        if (!IsElement(node, "definedName")) continue;
        DefinedName& name = names_.at(i++);
        // The host is the name's own sheet. A workbook-level name, or one whose sheet index is out
        // of range, gets an empty host.
        const std::string host = name.LocalSheet >= 0 && static_cast<std::size_t>(name.LocalSheet) < sheets_.size()
                                     ? sheets_[static_cast<std::size_t>(name.LocalSheet)]->Name
                                     : std::string();
        const auto rewritten = rewrite(name.Text, host);
        if (!rewritten) {
            LogUnreadable(name.Text, "the defined name \"" + name.Name + "\"");
            continue;
        }
        if (*rewritten == name.Text) continue;
        name.Text = *rewritten;
        // The tree is updated together with names_ so that saving writes the new text.
        node.text().set(name.Text.c_str());
        workbookChanged_ = true;
    }
}

// ---- Rows and columns ----

void WorkbookDocument::CheckInsertion(const SheetEntry& sheet, const Insertion& insertion) const {
    const bool rows = insertion.Along == Axis::Rows;
    if (!sheet.Content) RaiseOleError("The " + Where(sheet) + " is not a worksheet and has no cells");
    // Only the position and a count of at least 1 are checked here; every check comes before any
    // change, so a refused insertion leaves the workbook as it was.
    if (insertion.At < 1 || insertion.At > (rows ? kMaxRows : kMaxColumns) || insertion.Count < 1)
        RaiseOleError(std::string(rows ? "Row " : "Column ") + std::to_string(insertion.At) + " is outside the " +
                      Where(sheet));
    const Worksheet& ws = *sheet.Content;
    if (ws.IsProtected()) RaiseOleError(kProtectedCellMessage);
    // Tables and pivot tables keep their areas in parts of their own, which are not moved:
    // the sheet is left as it is rather than torn from them.
    if (const auto rels = package_->Find(RelationshipsPartOf(sheet.PartName))) {
        pugi::xml_document relationships;
        ParseXmlPart(relationships, PartText(*rels));
        for (pugi::xml_node rel : RootElement(relationships).children()) {
            const std::string_view type = rel.attribute("Type").value();
            // Any table or pivot table relationship on the sheet refuses the whole insertion, even
            // one whose area would not move.
            if (type.ends_with("/table") || type.ends_with("/pivotTable"))
                RaiseOleError(std::string(rows ? "Rows" : "Columns") + " cannot be inserted into the " + Where(sheet) +
                              ": it holds tables or pivot tables, which this server cannot move");
        }
    }
    // HasContentAtEdge is asked about the axis of the insertion, and refuses when shifting would
    // push stored cells past the sheet's last row or column.
    if (ws.HasContentAtEdge(insertion.Along))
        RaiseOleError("To prevent possible loss of data, cells that are not empty cannot be shifted off the " +
                      Where(sheet));
    for (const CellArea& area : ws.LockedFormulaAreas())
        if (Splits(area, insertion)) RaiseOleError("You can't change part of an array.");
    // A shared formula that cannot be read may still move as a whole; it is refused only when the
    // insertion would split it.
    for (const SharedFormulaGroup& group : ws.SharedFormulas())
        if (Splits(group.Area, insertion) && !SharedFormulaCells(ws, group))
            RaiseOleError("The shared formula of cells " + AreaName(group.Area) + " of the " + Where(sheet) +
                          " cannot be read, so its cells cannot be torn apart: " + group.Formula);
}

void WorkbookDocument::InsertCells(SheetEntry& sheet, const Insertion& insertion) {
    CheckInsertion(sheet, insertion);
    const std::string target = sheet.Name;
    // Formulas on any sheet are rewritten by FormulaAfterInsertion against the target sheet's
    // name; the lambda holds references to locals of this call and is used only within it.
    const FormulaRewrite rewrite = [&](std::string_view formula, const std::string& host) {
        return FormulaAfterInsertion(formula, host, target, insertion);
    };
    for (const auto& other : sheets_)
        if (other->Content) RewriteCellFormulas(*other, rewrite, other.get() == &sheet ? &insertion : nullptr);
    // The cells move only after their formulas are rewritten; the sheet's frame areas follow right
    // after.
    sheet.Content->InsertCells(insertion);
    ShiftFrameAreas(sheet.Content->Frame(), insertion);
    for (const auto& other : sheets_)
        if (other->Content) RewriteFrameFormulas(*other, rewrite);
    RewriteDefinedNames(rewrite);
    formulasChanged_ = true;  // cells moved: the calculation chain no longer holds
    MarkFullCalculation();
}

// ---- Sheets ----

std::string WorkbookDocument::NewSheetName() {
    // The counter is raised to the highest "SheetN" in use first. With Sheet1 and Sheet7 the next
    // name is Sheet8, and because the counter is kept, deleting Sheet8 still gives Sheet9 next.
    for (const auto& sheet : sheets_) sheetNumber_ = std::max(sheetNumber_, SheetNumberOf(sheet->Name));
    for (;;) {
        const std::string name = "Sheet" + std::to_string(++sheetNumber_);
        if (std::none_of(sheets_.begin(), sheets_.end(),
                         [&](const auto& sheet) { return SameNameIgnoringCase(sheet->Name, name); }))
            return name;
    }
}

std::shared_ptr<SheetEntry> WorkbookDocument::AddSheet(std::size_t position) {
    // A position past the end appends the sheet.
    position = std::min(position, sheets_.size());
    auto entry = std::make_shared<SheetEntry>();
    entry->Name = NewSheetName();
    // The workbook part's folder with its slash: "xl/workbook.xml" gives "xl/"; a part without a
    // slash gives an empty folder.
    const std::string folder = workbookPart_.substr(0, workbookPart_.rfind('/') + 1);
    // Takes the lowest sheetK.xml not stored in the package, not added since the last save and not
    // named by any current sheet.
    for (int k = 1;; ++k) {
        entry->PartName = folder + "worksheets/sheet" + std::to_string(k) + ".xml";
        const bool taken = package_->Find(entry->PartName) || addedParts_.count(entry->PartName) ||
                           std::any_of(sheets_.begin(), sheets_.end(), [&](const auto& s) { return s->PartName == entry->PartName; });
        if (!taken) break;
    }
    pugi::xml_node rels = RootElement(workbookRels_);
    std::set<std::string> ids;
    for (pugi::xml_node rel : rels.children()) ids.insert(rel.attribute("Id").value());
    // Picks the lowest "rIdN" that no relationship of the workbook uses yet.
    for (int n = 1; ids.count(entry->RelationshipId = "rId" + std::to_string(n)); ++n) {
    }
    entry->Content = std::make_unique<Worksheet>(std::string(kEmptyWorksheet));

    pugi::xml_node workbook = RootElement(workbookXml_);
    pugi::xml_node list = ChildNamed(workbook, "sheets");
    std::int64_t sheetId = 0;
    pugi::xml_node before, model;
    std::size_t index = 0;
    // The new sheetId is one more than the highest in use. The first sheet element serves as the
    // model, and the element now at `position` is the one to insert before.
    for (pugi::xml_node node : list.children()) {
        if (!IsElement(node, "sheet")) continue;
        sheetId = std::max<std::int64_t>(sheetId, node.attribute("sheetId").as_llong(0));
        if (!model) model = node;
        if (index++ == position) before = node;
    }
    const std::string sheetName = PrefixOf(list) + "sheet";
    pugi::xml_node node = before ? list.insert_child_before(sheetName.c_str(), before) : list.append_child(sheetName.c_str());
    node.append_attribute("name").set_value(entry->Name.c_str());
    node.append_attribute("sheetId").set_value(std::to_string(sheetId + 1).c_str());
    std::string idName;
    // The relationship id attribute keeps the model's prefix. With no sheet element to copy, no
    // name is found and "r:id" is used.
    for (pugi::xml_attribute a : model.attributes())
        if (std::string_view(a.name()).ends_with(":id")) idName = a.name();
    if (idName.empty()) {  // the relationships namespace needs a prefix of its own
        idName = "r:id";
        if (!workbook.attribute("xmlns:r")) workbook.append_attribute("xmlns:r").set_value(std::string(kRelationshipsNamespace).c_str());
    }
    // A namespace that the other sheets declare on themselves is declared on this one too.
    const std::string declaration = "xmlns:" + idName.substr(0, idName.find(':'));
    // Copies the namespace declaration only when the model carries it on itself; a declaration on
    // the workbook element already covers the new sheet.
    if (const pugi::xml_attribute own = model.attribute(declaration.c_str()))
        node.prepend_attribute(declaration.c_str()).set_value(own.value());
    node.append_attribute(idName.c_str()).set_value(entry->RelationshipId.c_str());

    pugi::xml_node rel = rels.append_child((PrefixOf(rels) + "Relationship").c_str());
    rel.append_attribute("Id").set_value(entry->RelationshipId.c_str());
    rel.append_attribute("Type").set_value((std::string(kRelationshipsNamespace) + "/worksheet").c_str());
    // The Target is relative to the workbook's folder, while the content type override below names
    // the part absolutely with a leading "/".
    rel.append_attribute("Target").set_value(entry->PartName.substr(folder.size()).c_str());
    pugi::xml_node types = RootElement(contentTypes_);
    pugi::xml_node type = types.append_child((PrefixOf(types) + "Override").c_str());
    type.append_attribute("PartName").set_value(("/" + entry->PartName).c_str());
    type.append_attribute("ContentType").set_value(std::string(kWorksheetType).c_str());

    std::size_t i = 0;
    for (pugi::xml_node name : ChildNamed(workbook, "definedNames").children()) {
        if (!IsElement(name, "definedName")) continue;
        DefinedName& defined = names_.at(i++);
        // Sheet-local names at or after the insertion point get their localSheetId raised by one,
        // so they still point at the same sheet.
        if (defined.LocalSheet < 0 || static_cast<std::size_t>(defined.LocalSheet) < position) continue;
        name.attribute("localSheetId").set_value(std::to_string(++defined.LocalSheet).c_str());
    }
    sheets_.insert(sheets_.begin() + static_cast<std::ptrdiff_t>(position), entry);
    // The active index is raised when the sheet it pointed at moved down, before the new sheet is
    // activated.
    if (activeSheet_ >= position) ++activeSheet_;
    addedParts_.insert(entry->PartName);
    sheetsChanged_ = partListsChanged_ = workbookChanged_ = true;
    Activate(*entry);
    return entry;
}

void WorkbookDocument::RemoveSheetParts(const SheetEntry& sheet) {
    RemoveChildren(ChildNamed(RootElement(workbookXml_), "sheets"), [&](const pugi::xml_node& node) {
        for (pugi::xml_attribute a : node.attributes())
            if (std::string_view(a.name()).ends_with(":id") && sheet.RelationshipId == a.value()) return true;
        return false;
    });
    RemoveChildren(RootElement(workbookRels_),
                   [&](const pugi::xml_node& rel) { return sheet.RelationshipId == rel.attribute("Id").value(); });
    RemoveChildren(RootElement(contentTypes_), [&](const pugi::xml_node& entry) {
        return LocalNameOf(entry) == "Override" && std::string_view(entry.attribute("PartName").value()) == "/" + sheet.PartName;
    });
    // A part added since the last save is simply forgotten; a part stored in the package is marked
    // for removal.
    if (!addedParts_.erase(sheet.PartName)) removedParts_.insert(sheet.PartName);
    // The sheet's own relationships part is dropped too when the package stores one.
    if (auto stored = package_->Find(RelationshipsPartOf(sheet.PartName))) removedParts_.insert(*stored);
    partListsChanged_ = true;
}

void WorkbookDocument::DeleteSheet(SheetEntry& sheet) {
    const std::size_t index = IndexOf(sheet);
    if (index >= sheets_.size()) throw EOleError("The sheet is no longer part of the workbook");
    const auto visible = std::count_if(sheets_.begin(), sheets_.end(), [](const auto& s) { return !s->Hidden; });
    // A hidden sheet can always be deleted; a visible one only while another visible sheet
    // remains.
    if (!sheet.Hidden && visible <= 1) RaiseOleError(kLastVisibleSheet);
    std::vector<std::string> order;
    // The sheet order from before the deletion is handed to every rewrite.
    for (const auto& s : sheets_) order.push_back(s->Name);
    const std::string deleted = sheet.Name;
    const FormulaRewrite rewrite = [&](std::string_view formula, const std::string&) {
        return FormulaAfterSheetDeletion(formula, deleted, order);
    };
    for (const auto& other : sheets_) {
        // The deleted sheet's own formulas are skipped, since they go with it.
        if (other.get() == &sheet || !other->Content) continue;
        RewriteCellFormulas(*other, rewrite, nullptr);
        RewriteFrameFormulas(*other, rewrite);
    }
    // The sheet's own names go with it; the others are rewritten and keep their sheets.
    pugi::xml_node workbook = RootElement(workbookXml_);
    pugi::xml_node namesNode = ChildNamed(workbook, "definedNames");
    std::size_t i = 0;
    // Names local to the deleted sheet are removed from the tree and names_ together, without
    // advancing i, so both lists stay in step for RewriteDefinedNames.
    for (pugi::xml_node node = namesNode.first_child(); node;) {
        const pugi::xml_node next = node.next_sibling();
        if (IsElement(node, "definedName")) {
            DefinedName& name = names_.at(i);
            if (name.LocalSheet == static_cast<std::int32_t>(index)) {
                namesNode.remove_child(node);
                names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(i));
                node = next;
                continue;
            }
            // Names on later sheets get their localSheetId lowered by one to follow the shift.
            if (name.LocalSheet > static_cast<std::int32_t>(index))
                node.attribute("localSheetId").set_value(std::to_string(--name.LocalSheet).c_str());
            ++i;
        }
        node = next;
    }
    RewriteDefinedNames(rewrite);
    // A definedNames element left without names is removed.
    if (namesNode && !ChildNamed(namesNode, "definedName")) workbook.remove_child(namesNode);
    RemoveSheetParts(sheet);

    const bool wasActive = index == activeSheet_;
    sheets_.erase(sheets_.begin() + static_cast<std::ptrdiff_t>(index));
    if (activeSheet_ > index) --activeSheet_;
    if (wasActive) {
        // The next visible sheet becomes active, or else the last visible one before it.
        std::optional<std::size_t> chosen;
        for (std::size_t k = index; k < sheets_.size() && !chosen; ++k)
            if (!sheets_[k]->Hidden) chosen = k;
        // Example: sheets A, B (hidden), C with A active; deleting A leaves B and C, B is skipped
        // as hidden, and C becomes active.
        for (std::size_t k = std::min(index, sheets_.size()); k > 0 && !chosen; --k)
            if (!sheets_[k - 1]->Hidden) chosen = k - 1;
        activeSheet_ = chosen.value_or(0);
        // The newly active worksheet is also marked selected; a sheet without cells gets no mark.
        if (Worksheet* ws = sheets_[activeSheet_]->Content.get()) ws->SetSelected(true);
    }
    formulasChanged_ = true;  // the calculation chain names the deleted sheet's cells
    sheetsChanged_ = workbookChanged_ = true;
    MarkFullCalculation();
}

}  // namespace rtl::xlsx
