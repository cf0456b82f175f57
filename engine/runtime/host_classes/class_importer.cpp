// The runtime class registry and the "class" special import: resolving the compiler's member
// import names against the registry when an image is loaded. The calls themselves are in
// class_calls.cpp.
#include "engine/runtime/host_classes/class_importer.h"

#include <cstring>

#include "engine/common/names.h"
#include "engine/runtime/host_classes/class_calls.h"

namespace ps {

namespace {

// ClassImport refuses any import name that does not start with this prefix.
constexpr std::string_view kClassPrefix = "class:";

// An explicit name wins, and an empty one falls back to the host class's own name. Both are
// upper-cased, so Add2, FindClass and the TPSRuntimeClass constructor all compare the same form.
rtl::AnsiString ClassNameOf(rtl::TClass aClass, std::string_view aName) {
    return UpperName(aName.empty() ? aClass->ClassName().view() : aName);
}

// The resource callback that CreateAndRegister installs with autoFree. It deletes the registry
// passed as the resource pointer.
void FreeImporter(TPSExec*, void* p) { delete static_cast<TPSRuntimeClassImporter*>(p); }

// Binds a class member by its item kind (see the resolver below). False when the item has no
// code for the access or its C++ signature does not take the import's call shape.
bool BindItem(TPSExternalProcRec* p, const TClassItem& item, bool write, TPSRuntimeClassImporter& importer) {
    // Here decl is only the part after "C|M|", because ClassImport has already stripped the rest.
    const std::string_view decl = p->FDecl.view();
    switch (item.b) {
        case ikMethod:
        case ikVirtualMethod:
            // Method bindings check the declaration without its first byte, and at least one byte
            // must follow it. The binding object goes to FExt1, and FExt2 is cleared.
            if (!item.Ptr || decl.size() < 2 || !item.Ptr->AcceptsShape(decl.substr(1))) return false;
            p->FProcPtr = &ClassMethodCall;
            p->FExt1 = item.Ptr.get();
            p->FExt2 = nullptr;
            return true;
        case ikConstructor:
            if (!item.Ptr || decl.size() < 2 || !item.Ptr->AcceptsShape(decl.substr(1))) return false;
            p->FProcPtr = &ClassConstructorCall;
            p->FExt1 = item.Ptr.get();
            // Unlike methods, constructors also get the registry in FExt2, as virtual constructors
            // do, which have no binding in FExt1.
            p->FExt2 = &importer;
            return true;
        case ikVirtualConstructor:
            if (!VirtualConstructorAcceptsShape(decl)) return false;
            p->FProcPtr = &ClassVirtualConstructorCall;
            p->FExt1 = nullptr;
            p->FExt2 = &importer;
            return true;
        case ikPropertyHelper:
        case ikEventPropertyHelper:
        case ikPropertyHelperName: {
            // One item serves both directions. A read import takes FReadFunc and a write import
            // takes FWriteFunc. A helper registered with nullptr for one side has no accessor
            // there, so that import fails to bind: Count registered read-only makes "COUNT@" fail.
            const binder::PropertyAccessor* accessor = write ? item.FWriteFunc.get() : item.FReadFunc.get();
            if (!accessor || !PropertyAcceptsCount(decl, accessor->IndexCount())) return false;
            p->FProcPtr = item.b == ikPropertyHelper        ? &PropertyHelperCall
                          : item.b == ikEventPropertyHelper ? &EventPropertyCall
                                                            : &NamedPropertyHelperCall;
            // The handler tells the direction by which slot is set: FExt1 for a read, FExt2 for a
            // write. The other slot is null.
            p->FExt1 = write ? nullptr : const_cast<binder::PropertyAccessor*>(accessor);
            p->FExt2 = write ? const_cast<binder::PropertyAccessor*>(accessor) : nullptr;
            return true;
        }
        // Kind value 2, or any other unlisted kind, never binds.
        default:
            return false;
    }
}

// Resolves "class:" import names:
//   "-"                   clear to nil
//   "+"                   cast (Ext2: the registry)
//   C "|" M "|" rest      a member of class C; M ending in "@" is a property write
// The rest becomes the procedure's declaration. A member without an item may be a published
// property of the host class.
bool ClassImport(TPSExec*, TPSExternalProcRec* p, void* tag) {
    // The tag is the registry that RegisterClassLibraryRuntime passed to AddSpecialProcImport.
    auto& importer = *static_cast<TPSRuntimeClassImporter*>(tag);
    std::string_view rest = p->FDecl.view();
    if (!rest.starts_with(kClassPrefix)) return false;
    rest.remove_prefix(kClassPrefix.size());
    if (rest == "-") {
        p->FProcPtr = &ClassNilCall;
        return true;
    }
    if (rest == "+") {
        p->FProcPtr = &ClassCastCall;
        p->FExt2 = &importer;
        return true;
    }
    // Example: "class:TSTRINGS|COUNT@|xy" gives class "TSTRINGS", member "COUNT" as a write, and
    // declaration "xy".
    const std::size_t classEnd = rest.find('|');
    if (classEnd == std::string_view::npos) return false;
    TPSRuntimeClass* cls = importer.FindClass(rest.substr(0, classEnd));
    if (!cls) return false;
    rest.remove_prefix(classEnd + 1);
    const std::size_t memberEnd = rest.find('|');
    if (memberEnd == std::string_view::npos) return false;
    std::string_view member = rest.substr(0, memberEnd);
    const bool write = member.ends_with('@');
    if (write) member.remove_suffix(1);
    // FName and FDecl are overwritten, so the handlers and the accessor checks see only the member
    // name and the text after the second '|'.
    p->FName = rtl::AnsiString(member);
    p->FDecl = rtl::AnsiString(rest.substr(memberEnd + 1));
    if (const TClassItem* item = cls->FindItem(p->FName.view())) return BindItem(p, *item, write, importer);
    // A published property is tried only when no item of that name is registered. It must take no
    // indexes.
    const rtl::TPropInfo* published = cls->FClass ? cls->FClass->FindProperty(p->FName.view()) : nullptr;
    if (!published || !PropertyAcceptsCount(p->FDecl.view(), 0)) return false;
    p->FProcPtr = &PublishedPropertyCall;
    p->FExt1 = const_cast<rtl::TPropInfo*>(published);
    // Here FExt2 holds the direction as an integer, not a pointer: 1 for a read, 0 for a write.
    p->FExt2 = reinterpret_cast<void*>(static_cast<std::uintptr_t>(write ? 0 : 1));
    return true;
}

}  // namespace

// ---- TPSRuntimeClass ----

TPSRuntimeClass::TPSRuntimeClass(rtl::TClass aClass, std::string_view aName)
    : FClass(aClass), FClassName(ClassNameOf(aClass, aName)), FClassNameHash(NameHash(FClassName.view())) {}

// A duplicate name is appended beside the old item, and FindItem returns the newest. The returned
// reference holds only until the next AddItem, because emplace_back may reallocate FClassItems.
TClassItem& TPSRuntimeClass::AddItem(std::string_view name, TPSRuntimeClassItemKind kind) {
    TClassItem& item = FClassItems.emplace_back();
    item.FName = UpperName(name);
    item.FNameHash = NameHash(item.FName.view());
    item.b = kind;
    return item;
}

// The name is not upper-cased here, unlike in FindClass, so callers must pass it already
// upper-cased. The hash is compared before the text.
const TClassItem* TPSRuntimeClass::FindItem(std::string_view upperName) const noexcept {
    const std::uint32_t hash = NameHash(upperName);
    for (std::size_t i = FClassItems.size(); i-- > 0;) {
        const TClassItem& item = FClassItems[i];
        if (item.FNameHash == hash && item.FName.view() == upperName) return &item;
    }
    return nullptr;
}

// ---- TPSRuntimeClassImporter ----

TPSRuntimeClassImporter::~TPSRuntimeClassImporter() { Clear(); }

// Without autoFree the caller keeps ownership of the returned registry.
TPSRuntimeClassImporter* TPSRuntimeClassImporter::CreateAndRegister(TPSExec& exec, bool autoFree) {
    auto* importer = new TPSRuntimeClassImporter();
    RegisterClassLibraryRuntime(exec, *importer);
    if (autoFree) exec.AddResource(&FreeImporter, importer);
    return importer;
}

TPSRuntimeClass& TPSRuntimeClassImporter::Add(rtl::TClass aClass) { return Add2(aClass, ""); }

// Adding a name that is already registered returns the existing entry with its members. aClass is
// then ignored.
TPSRuntimeClass& TPSRuntimeClassImporter::Add2(rtl::TClass aClass, std::string_view name) {
    const rtl::AnsiString scriptName = ClassNameOf(aClass, name);
    if (TPSRuntimeClass* existing = FindClass(scriptName.view())) return *existing;
    FClasses.push_back(std::make_unique<TPSRuntimeClass>(aClass, scriptName.view()));
    return *FClasses.back();
}

TPSRuntimeClass* TPSRuntimeClassImporter::FindClass(std::string_view name) const noexcept {
    const rtl::AnsiString upperName = UpperName(name);
    const std::uint32_t hash = NameHash(upperName.view());
    // Each class sits behind a unique_ptr, so references returned by Add stay valid while FClasses
    // grows.
    for (std::size_t i = FClasses.size(); i-- > 0;) {
        TPSRuntimeClass& cls = *FClasses[i];
        if (cls.FClassNameHash == hash && cls.FClassName == upperName) return &cls;
    }
    return nullptr;
}

// Destroys every registered class and its items. The destructor calls this.
void TPSRuntimeClassImporter::Clear() { FClasses.clear(); }

void RegisterClassLibraryRuntime(TPSExec& exec, TPSRuntimeClassImporter& importer) {
    // Import names under "class" are then resolved by ClassImport, with this registry as the tag.
    exec.AddSpecialProcImport("class", &ClassImport, &importer);
}

}  // namespace ps
