// TComponent: ownership, names, the state flags and free notifications.
#include "platform/classes/component.h"

#include <algorithm>
#include <string>

#include "platform/codepage.h"

namespace rtl {

namespace {

// Folds only the ASCII letters a to z to upper case by subtracting 32 (u'a', 97, becomes u'A',
// 65). Every other code unit stays as it is, so accented letters in two names must match exactly.
char16_t upperAscii(char16_t c) noexcept { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// The lengths are checked first, then each code-unit pair is compared after ASCII folding:
// "Button1" matches "BUTTON1", but "Ä" does not match "ä".
bool sameName(std::u16string_view a, std::u16string_view b) noexcept {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
               return upperAscii(x) == upperAscii(y);
           });
}

bool isIdentStart(char16_t c) noexcept { return (upperAscii(c) >= u'A' && upperAscii(c) <= u'Z') || c == u'_'; }

// An empty name is rejected here, so a caller that allows empty names must check for them before
// calling, as validateRename does. Example: "_x9" passes, while "9x" fails at its first character.
bool isValidIdent(std::u16string_view name) noexcept {
    if (name.empty() || !isIdentStart(name[0])) return false;
    return std::all_of(name.begin() + 1, name.end(),
                       [](char16_t c) { return isIdentStart(c) || (c >= u'0' && c <= u'9'); });
}

// The message is `before`, then the name converted to UTF-8, then `after`; this function always
// throws.
[[noreturn]] void raiseComponentError(const std::string& before, const UnicodeString& name, const std::string& after) {
    throw EComponentError(AnsiString(before + Utf16ToUtf8(name.view()) + after));
}

}  // namespace

TClass TComponent::StaticClass() {
    static const TClassInfo info =
        TClassInfo("TComponent", TPersistent::StaticClass())
            .Creates(&CreateOwned<TComponent, TComponent>)
            .Published(StrProperty<TComponent>("Name", "String", &TComponent::Name, &TComponent::SetName))
            .Published(OrdProperty<TComponent, int>("Tag", TTypeKind::tkInteger, "LongInt", &TComponent::Tag,
                                                    &TComponent::SetTag));
    return &info;
}

// The owner's Notification(opInsert) runs from inside this constructor, before any derived class's
// constructor. A name clash cannot occur here because name_ is still empty.
TComponent::TComponent(TComponent* owner) {
    if (owner) owner->InsertComponent(this);
}

// Destroying comes first, so csDestroying is set on this component and its whole subtree before
// any link is undone. Then come the partners, then the owned components, and last of all the
// component leaves its owner.
TComponent::~TComponent() {
    Destroying();
    while (!freeNotifies_.empty()) {
        // The partner is popped before it is notified, so a Notification that calls back into
        // RemoveFreeNotification finds nothing left to erase, and the loop still shrinks by one
        // each pass.
        TComponent* partner = freeNotifies_.back();
        freeNotifies_.pop_back();
        partner->Notification(this, opRemove);
        // The base Notification already drops this link; this call also covers an override that
        // does not call the base.
        partner->forgetFreeNotification(this);
    }
    DestroyComponents();
    // owner_ is still set only when the component is freed on its own. DestroyComponents clears
    // owner_ before deleting, so a child does not erase itself from a list that is being emptied,
    // and its owner gets no opRemove for it.
    if (owner_) owner_->RemoveComponent(this);
}

// ---- Ownership ----

TComponent* TComponent::FindComponent(const UnicodeString& name) const {
    // Unnamed components never match, not even each other. The scan runs in list order and returns
    // the first match.
    if (name.empty()) return nullptr;
    for (TComponent* c : components_) {
        if (sameName(c->name_.view(), name.view())) return c;
    }
    return nullptr;
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* last = components_.back();
        // The child is taken out before it is deleted, so each pass shrinks the list even though
        // the child's destructor runs in between.
        components_.pop_back();
        last->owner_ = nullptr;
        delete last;
    }
}

void TComponent::Destroying() {
    // Without this return, a second call would walk the already-flagged subtree again.
    if (HasState(csDestroying)) return;
    setState(csDestroying);
    for (TComponent* c : components_) c->Destroying();
}

void TComponent::InsertComponent(TComponent* component) {
    if (!component || component->owner_ == this) return;
    // This walks up from this component through the owner_ links. Finding `component` there would
    // make a cycle: if A owns B, then B->InsertComponent(A) meets A at the second step and throws.
    for (const TComponent* c = this; c; c = c->owner_) {
        if (c == component) throw EComponentError("A component cannot own itself or one of its owners");
    }
    // Uniqueness is checked before the component leaves its old owner, so a clash leaves it where
    // it was.
    if (!component->name_.empty() && FindComponent(component->name_))
        raiseComponentError("A component named ", component->name_, " already exists");
    // The old owner gets its opRemove first. This owner's opInsert comes only after components_
    // and owner_ are updated.
    if (component->owner_) component->owner_->RemoveComponent(component);
    components_.push_back(component);
    component->owner_ = this;
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    if (!component || component->owner_ != this) return;
    // The notification goes out while the component is still listed and still names this as its
    // owner. A component owned elsewhere is ignored, and nothing is freed.
    Notification(component, opRemove);
    std::erase(components_, component);
    component->owner_ = nullptr;
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount())
        throw EListError(AnsiString("List index out of bounds (" + std::to_string(index) + ")"));
    return components_[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const {
    if (!owner_) return -1;
    const auto& list = owner_->components_;
    const auto at = std::find(list.begin(), list.end(), this);
    return at == list.end() ? -1 : static_cast<int>(at - list.begin());
}

void TComponent::SetComponentIndex(int index) {
    const int current = ComponentIndex();
    if (current < 0) return;
    auto& list = owner_->components_;
    // With four owned components, -3 becomes 0 and 10 becomes 3. Inserting into the shortened list
    // after the erase puts the component exactly at `index`. No notification is sent.
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (index == current) return;
    list.erase(list.begin() + current);
    list.insert(list.begin() + index, this);
}

// ---- Names ----

void TComponent::validateRename(const UnicodeString& name) const {
    if (!name.empty() && !isValidIdent(name.view())) raiseComponentError("'", name, "' is not a valid component name");
    // The identifier check applies with or without an owner. Uniqueness is skipped for a change of
    // letter case only, because FindComponent would otherwise find this component itself.
    if (!owner_ || name.empty() || sameName(name_.view(), name.view())) return;
    if (owner_->FindComponent(name)) raiseComponentError("A component named ", name, " already exists");
}

void TComponent::SetName(const UnicodeString& name) {
    // The comparison is exact, so "button1" to "Button1" goes on to validateRename and is accepted
    // as a case change.
    if (name == name_) return;
    validateRename(name);
    name_ = name;
}

// ---- Free notifications ----

void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this) return;
    // The flag is set even when the link already exists. The recursive call makes the reverse
    // link: A adds B, B adds A and calls back, and the call on A stops at the find.
    setState(csFreeNotification);
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) != freeNotifies_.end()) return;
    freeNotifies_.push_back(component);
    component->FreeNotification(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    if (!component) return;
    // Both directions are dropped without any notification.
    forgetFreeNotification(component);
    component->forgetFreeNotification(this);
}

void TComponent::forgetFreeNotification(TComponent* component) noexcept { std::erase(freeNotifies_, component); }

void TComponent::Notification(TComponent* component, TOperation operation) {
    // On opRemove, the free-notification link is dropped both ways before forwarding. Forwarding
    // then reaches the whole ownership subtree, except the subject itself.
    if (operation == opRemove && component) RemoveFreeNotification(component);
    // The owned components hear about it too (a copy: a handler may change the list).
    const std::vector<TComponent*> owned = components_;
    for (TComponent* c : owned) {
        if (c != component) c->Notification(component, operation);
    }
}

}  // namespace rtl
