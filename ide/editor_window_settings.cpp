// What the IDE window keeps in the settings storage under "fmide_editor\": its placement, the
// widths of the side panels, the height of the message list and the eight editor options. The
// option properties read and write the stored values; the editor takes them when the placement
// is restored and gives them back before it is saved.
#include <QListWidget>
#include <QSplitter>

#include "app/settings/settings_store.h"
#include "app/support/form_storage.h"
#include "ide/editor_window.h"
#include "platform/exceptions.h"

namespace tav::ide {

namespace {

// Sets the size of one of a splitter's widgets, giving or taking the difference from the
// widget that stretches (index `stretching`).
void setSplitterSize(QSplitter& splitter, int index, int size, int stretching) {
    QList<int> sizes = splitter.sizes();
    if (index >= sizes.size() || stretching >= sizes.size() || size < 0) return;
    sizes[stretching] = std::max(sizes[stretching] + sizes[index] - size, 0);
    sizes[index] = size;
    splitter.setSizes(sizes);
}

}  // namespace

// Integer properties are stored as text; text that is not a number leaves the size alone. A
// splitter shares out its sizes only once it is shown, so until then the size waits.
std::function<void(const QString&)> Tfmide_editor::panelSizeSetter(QSplitter*& splitter, int index, int stretching) {
    return [this, &splitter, index, stretching](const QString& text) {
        bool ok = false;
        const int size = text.toInt(&ok);
        if (!ok) return;
        auto apply = [&splitter, index, size, stretching] { setSplitterSize(*splitter, index, size, stretching); };
        if (isVisible()) {
            apply();
        } else {
            pendingPanelSizes_.push_back(apply);
        }
    };
}

void Tfmide_editor::createFormStorage() {
    if (!dmMain) throw rtl::Exception("The settings storage is not open");
    fsIDE = std::make_unique<TFormStorage>(dmMain->asXML, *this, "fmide_editor\\");
    fsIDE->AddStoredProperty(
        "paScript.Width", [this] { return QString::number(splMain->sizes().value(0)); }, panelSizeSetter(splMain, 0, 1));
    fsIDE->AddStoredProperty(
        "paDebug.Width", [this] { return QString::number(splMain->sizes().value(2)); }, panelSizeSetter(splMain, 2, 1));
    fsIDE->AddStoredProperty(
        "messages.Height", [this] { return QString::number(splCentre->sizes().value(2)); },
        panelSizeSetter(splCentre, 2, 0));
    fsIDE->AddStoredValue("AutoIndent", ed->AutoIndent());
    fsIDE->AddStoredValue("ShowSpecialCharacters", ed->ShowSpecialCharacters());
    fsIDE->AddStoredValue("SmartTabs", ed->SmartTabs());
    fsIDE->AddStoredValue("TabIndent", ed->TabIndent());
    fsIDE->AddStoredValue("TabsToSpaces", ed->TabsToSpaces());
    fsIDE->AddStoredValue("TabWidth", ed->TabWidth());
    fsIDE->AddStoredValue("TrimTrailingSpaces", ed->TrimTrailingSpaces());
    fsIDE->AddStoredValue("WordWrap", ed->WordWrap());
    fsIDE->OnBeforeRestore = [this] { editorOptionsToStoredValues(); };
    fsIDE->OnAfterRestore = [this] { storedValuesToEditor(); };
    fsIDE->OnBeforeSave = [this] { editorOptionsToStoredValues(); };
    fsIDE->RestoreFormPlacement();
}

void Tfmide_editor::editorOptionsToStoredValues() {
    SetAutoIndent(ed->AutoIndent());
    SetShowSpecialCharacters(ed->ShowSpecialCharacters());
    SetSmartTabs(ed->SmartTabs());
    SetTabIndent(ed->TabIndent());
    SetTabsToSpaces(ed->TabsToSpaces());
    SetTabWidth(ed->TabWidth());
    SetTrimTrailingSpaces(ed->TrimTrailingSpaces());
    SetWordWrap(ed->WordWrap());
}

void Tfmide_editor::storedValuesToEditor() {
    ed->SetTabWidth(TabWidth());
    ed->SetWordWrap(WordWrap());
    ed->SetAutoIndent(AutoIndent());
    ed->SetShowSpecialCharacters(ShowSpecialCharacters());
    ed->SetSmartTabs(SmartTabs());
    ed->SetTabIndent(TabIndent());
    ed->SetTabsToSpaces(TabsToSpaces());
    ed->SetTrimTrailingSpaces(TrimTrailingSpaces());
}

bool Tfmide_editor::AutoIndent() const { return fsIDE->StoredValue("AutoIndent").toBool(); }
void Tfmide_editor::SetAutoIndent(bool value) { fsIDE->SetStoredValue("AutoIndent", value); }
bool Tfmide_editor::ShowSpecialCharacters() const { return fsIDE->StoredValue("ShowSpecialCharacters").toBool(); }
void Tfmide_editor::SetShowSpecialCharacters(bool value) { fsIDE->SetStoredValue("ShowSpecialCharacters", value); }
bool Tfmide_editor::SmartTabs() const { return fsIDE->StoredValue("SmartTabs").toBool(); }
void Tfmide_editor::SetSmartTabs(bool value) { fsIDE->SetStoredValue("SmartTabs", value); }
bool Tfmide_editor::TabIndent() const { return fsIDE->StoredValue("TabIndent").toBool(); }
void Tfmide_editor::SetTabIndent(bool value) { fsIDE->SetStoredValue("TabIndent", value); }
bool Tfmide_editor::TabsToSpaces() const { return fsIDE->StoredValue("TabsToSpaces").toBool(); }
void Tfmide_editor::SetTabsToSpaces(bool value) { fsIDE->SetStoredValue("TabsToSpaces", value); }
int Tfmide_editor::TabWidth() const { return fsIDE->StoredValue("TabWidth").toInt(); }
void Tfmide_editor::SetTabWidth(int value) { fsIDE->SetStoredValue("TabWidth", value); }
bool Tfmide_editor::TrimTrailingSpaces() const { return fsIDE->StoredValue("TrimTrailingSpaces").toBool(); }
void Tfmide_editor::SetTrimTrailingSpaces(bool value) { fsIDE->SetStoredValue("TrimTrailingSpaces", value); }
bool Tfmide_editor::WordWrap() const { return fsIDE->StoredValue("WordWrap").toBool(); }
void Tfmide_editor::SetWordWrap(bool value) { fsIDE->SetStoredValue("WordWrap", value); }

}  // namespace tav::ide
