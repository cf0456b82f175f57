// The class metadata walks (ancestry, published properties, virtual construction) and the
// root class's own metadata.
#include "platform/object.h"

#include "platform/exceptions.h"

namespace rtl {

namespace {

// Maps only the letters a to z to A to Z. Every other byte stays as it is, so non-ASCII letters
// match only when their bytes are identical.
char UpperAscii(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Lengths must match first. The bytes are then compared pairwise through UpperAscii, so "count"
// matches "COUNT" but "Count" does not match "Counts".
bool SameAsciiText(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    }
    return true;
}

}  // namespace

bool TClassInfo::InheritsFrom(TClass other) const noexcept {
    // Walks from this class up the parent chain and stops at the root, whose parent is null.
    // Classes are compared by metadata pointer, not by name.
    for (TClass c = this; c; c = c->parent_) {
        if (c == other) return true;
    }
    return false;
}

bool TClassInfo::InheritsFromName(std::string_view className) const noexcept {
    for (TClass c = this; c; c = c->parent_) {
        if (SameAsciiText(c->className_.view(), className)) return true;
    }
    return false;
}

TObject* TClassInfo::Create(TObject* owner) const {
    if (!create_) throw EInvalidOperation("Cannot create an instance of " + className_);
    return create_(owner);
}

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const noexcept {
    // A class's own properties are searched before its parent's, so a descendant's property hides
    // an ancestor's property of the same name.
    for (TClass c = this; c; c = c->parent_) {
        for (const auto& p : c->properties_) {
            if (SameAsciiText(p->Name.view(), name)) return p.get();
        }
    }
    return nullptr;
}

std::vector<const TPropInfo*> TClassInfo::Properties() const {
    std::vector<const TPropInfo*> out;
    // The recursion puts the root's properties first and each level appends its own. Properties
    // with the same name at two levels both appear.
    if (parent_) out = parent_->Properties();
    for (const auto& p : properties_) out.push_back(p.get());
    return out;
}

TClass TObject::StaticClass() {
    // Built once, on the first call. The root has no parent, so ancestry walks end here.
    static const TClassInfo info =
        TClassInfo("TObject", nullptr).Creates([](TObject*) -> TObject* { return new TObject(); });
    return &info;
}

bool TObject::GetInterface(const TGUID&, void** obj) {
    *obj = nullptr;
    return false;
}

void RaiseInvalidCast() { throw EInvalidCast("Invalid class typecast"); }

}  // namespace rtl
