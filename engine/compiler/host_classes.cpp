// Host classes at compile time: member registration from declaration strings and from the host
// class's published properties, lookups along the ancestor chain, and compatibility.
#include "engine/compiler/host_classes.h"

#include "engine/common/engine_errors.h"
#include "engine/compiler/compiler.h"

namespace ps {

namespace {

// The property kinds that scripts can hold as published properties.
bool IsScriptPropertyKind(rtl::TTypeKind kind) {
    using K = rtl::TTypeKind;
    switch (kind) {
        case K::tkInteger: case K::tkChar: case K::tkEnumeration: case K::tkFloat: case K::tkString:
        case K::tkSet: case K::tkClass: case K::tkMethod: case K::tkLString: case K::tkWString:
        case K::tkUString:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Keeps the name as written in FOrgName, plus an upper-case copy and its hash. Every lookup
// compares the hash first and the upper-case name only on a hash match, so all three must be set
// together, as here.
void TPSDelphiClassItem::SetName(const AnsiString& originalName) {
    FOrgName = originalName;
    FName = UpperName(originalName.view());
    FNameHash = NameHash(FName.view());
}

// The class name is stored upper-cased and hashed, so FindClass matches it regardless of case. The
// compiler reference is kept because every later registration parses through it.
TPSCompileTimeClass::TPSCompileTimeClass(TPSPascalCompiler& owner, const AnsiString& className,
                                         TPSCompileTimeClass* inheritsFrom, TPSType* type, rtl::TClass hostClass)
    : FInheritsFrom(inheritsFrom),
      FClass(hostClass),
      FClassName(UpperName(className.view())),
      FClassNameHash(NameHash(FClassName.view())),
      FType(type),
      FOwner(owner) {}

bool TPSCompileTimeClass::RegisterMethod(const AnsiString& decl) {
    TPSPascalParser parser;
    parser.SetText(decl);
    AnsiString orgName;
    TPSParametersDecl parsed;
    bool isConstructor = false;
    // The header is parsed with this class's name and type, so a constructor declaration gets the
    // class type as its result. On a parse failure nothing is appended.
    if (!FOwner.ParseProcedureHeader(parser, FClassName, FType, orgName, parsed, &isConstructor)) return false;
    std::unique_ptr<TPSDelphiClassItemMethod> item;
    // The item kind decides which lookups find it. A constructor is also a
    // TPSDelphiClassItemMethod, so Func_Find returns constructors too, while ClassFunc_Find
    // matches only constructors.
    if (isConstructor) item = std::make_unique<TPSDelphiClassItemConstructor>(this);
    else item = std::make_unique<TPSDelphiClassItemMethod>(this);
    item->SetName(orgName);
    item->FDecl = std::move(parsed);
    // Appending keeps registration order. Lookups scan from the end, so registering a name again
    // hides the earlier item without removing it.
    FClassItems.push_back(std::move(item));
    return true;
}

void TPSCompileTimeClass::RegisterProperty(const AnsiString& propertyName, const AnsiString& propertyType,
                                           TPSPropType access) {
    TPSParametersDecl decl;
    // The type string becomes a declaration whose result is the property type and whose parameters
    // are the index types. When parsing fails the method returns with nothing added and nothing
    // reported.
    if (!FOwner.ParsePropertyDeclaration(propertyType, decl)) return;
    auto item = std::make_unique<TPSDelphiClassItemProperty>(this);
    item->SetName(propertyName);
    item->FDecl = std::move(decl);
    item->FAccessType = access;
    FClassItems.push_back(std::move(item));
}

bool TPSCompileTimeClass::RegisterPublishedProperty(const AnsiString& name) {
    // Without a host class there is no metadata to search, so the property counts as missing.
    const rtl::TPropInfo* info = FClass ? FClass->FindProperty(name.view()) : nullptr;
    if (!info) return false;
    const bool readable = info->IsReadable();
    const bool writable = info->IsWritable();
    if (!readable && !writable) return false;
    // Example: a property with only a getter gets iptR, one with getter and setter gets iptRW.
    const TPSPropType access = readable && writable ? iptRW : readable ? iptR : iptW;
    // The item is registered under the metadata's own spelling and type name. The true result
    // reflects only the metadata checks above, not whether RegisterProperty added an item.
    RegisterProperty(info->Name, info->TypeName, access);
    return true;
}

void TPSCompileTimeClass::RegisterPublishedProperties() {
    if (!FClass) return;
    const std::vector<const rtl::TPropInfo*> properties = FClass->Properties();
    // Walking in reverse registers the first property in metadata order last, so it wins lookups
    // when two entries share a name.
    for (auto it = properties.rbegin(); it != properties.rend(); ++it) {
        if (IsScriptPropertyKind((*it)->Kind)) RegisterPublishedProperty((*it)->Name);
    }
}

void TPSCompileTimeClass::SetDefaultPropery(const AnsiString& name) {
    const AnsiString upperName = UpperName(name.view());
    const std::uint32_t hash = NameHash(upperName.view());
    // Only this class's own items are searched, newest first. The property must therefore be
    // registered on this class before it is named here; ancestors' properties are not considered.
    for (std::size_t i = FClassItems.size(); i-- > 0;) {
        TPSDelphiClassItem& item = *FClassItems[i];
        if (item.FNameHash != hash || item.FName != upperName) continue;
        auto* property = dynamic_cast<TPSDelphiClassItemProperty*>(&item);
        // The newest item with the name decides. If that item is a method, this throws even when
        // an older property of the same name exists.
        if (!property) throw ZORCompilerException("Not a property");
        // A property without index parameters is rejected.
        if (property->FDecl.Params.empty()) throw ZORCompilerException("Not an array property");
        // An index into FClassItems is stored rather than a pointer. It stays valid because items
        // are only appended in this code, never removed or reordered.
        FDefaultProperty = static_cast<std::int32_t>(i);
        return;
    }
    throw ZORCompilerException("Unknown Property");
}

template <typename Item>
Item* TPSCompileTimeClass::FindItem(const AnsiString& upperName) {
    const std::uint32_t hash = NameHash(upperName.view());
    // Walks this class, then each ancestor, and within each class goes newest to oldest. The first
    // name match of the requested kind wins; a match of another kind is skipped and the search
    // goes on, so a property and a method may share a name.
    for (TPSCompileTimeClass* cls = this; cls; cls = cls->FInheritsFrom) {
        for (std::size_t i = cls->FClassItems.size(); i-- > 0;) {
            TPSDelphiClassItem& item = *cls->FClassItems[i];
            if (item.FNameHash != hash || item.FName != upperName) continue;
            if (auto* typed = dynamic_cast<Item*>(&item)) return typed;
        }
    }
    return nullptr;
}

TPSDelphiClassItemMethod* TPSCompileTimeClass::Func_Find(const AnsiString& upperName) {
    return FindItem<TPSDelphiClassItemMethod>(upperName);
}

TPSDelphiClassItemConstructor* TPSCompileTimeClass::ClassFunc_Find(const AnsiString& upperName) {
    return FindItem<TPSDelphiClassItemConstructor>(upperName);
}

TPSDelphiClassItemProperty* TPSCompileTimeClass::Property_Find(const AnsiString& upperName) {
    // An empty name asks for the default property along the ancestor chain instead of a named
    // member.
    if (upperName.empty()) return DefaultProperty();
    return FindItem<TPSDelphiClassItemProperty>(upperName);
}

TPSDelphiClassItemProperty* TPSCompileTimeClass::DefaultProperty() {
    for (TPSCompileTimeClass* cls = this; cls; cls = cls->FInheritsFrom) {
        // The first class in the chain with a default wins, so a descendant's default hides its
        // ancestor's.
        if (cls->FDefaultProperty >= 0) {
            // The cast holds because SetDefaultPropery stores only indices of items that passed
            // its property check.
            return static_cast<TPSDelphiClassItemProperty*>(
                cls->FClassItems[static_cast<std::size_t>(cls->FDefaultProperty)].get());
        }
    }
    return nullptr;
}

bool TPSCompileTimeClass::IsCompatibleWith(TPSType* type) const {
    // Resolving the link first makes an alias of a class type compare like the class type itself.
    type = ResolveTypeLink(type);
    if (!type || type->BaseType != tcClass) return false;
    // Walks upward from the given type's class. Example: if B inherits from A, A's
    // IsCompatibleWith(B's type) is true, but B's IsCompatibleWith(A's type) is false.
    for (TPSCompileTimeClass* cls = static_cast<TPSClassType*>(type)->Cl; cls; cls = cls->FInheritsFrom) {
        if (cls == this) return true;
    }
    return false;
}

// ---- registration on the compiler ----

TPSCompileTimeClass* TPSPascalCompiler::AddClass(TPSCompileTimeClass* inheritsFrom, rtl::TClass aClass) {
    CheckInCompilation();
    const AnsiString name = aClass->ClassName();
    // An existing class of that name is returned as is; inheritsFrom and aClass are then ignored.
    if (TPSCompileTimeClass* existing = FindClass(name)) return existing;
    return NewClass(inheritsFrom, name, aClass);
}

TPSCompileTimeClass* TPSPascalCompiler::AddClassN(TPSCompileTimeClass* inheritsFrom, const AnsiString& aClass) {
    CheckInCompilation();
    if (TPSCompileTimeClass* existing = FindClass(aClass)) {
        // For a known name, a non-null inheritsFrom replaces the ancestor, so a class first added
        // without one can be linked later. Passing null leaves the ancestor unchanged.
        if (inheritsFrom) existing->FInheritsFrom = inheritsFrom;
        return existing;
    }
    // Added by name only, with no host class, so the published-property registrations find nothing
    // for it.
    return NewClass(inheritsFrom, aClass, nullptr);
}

TPSCompileTimeClass* TPSPascalCompiler::NewClass(TPSCompileTimeClass* inheritsFrom, const AnsiString& name,
                                                 rtl::TClass hostClass) {
    auto type = std::make_unique<TPSClassType>();
    type->SetName(name);
    type->ExportName = true;
    // The type is registered first because the class object is built with the registered type
    // pointer. The type's Cl then points back to the class, linking the two both ways.
    TPSClassType* classType = static_cast<TPSClassType*>(RegisterType(std::move(type)));
    FClasses.push_back(std::make_unique<TPSCompileTimeClass>(*this, name, inheritsFrom, classType, hostClass));
    classType->Cl = FClasses.back().get();
    return classType->Cl;
}

TPSCompileTimeClass* TPSPascalCompiler::FindClass(const AnsiString& aClass) {
    const AnsiString upperName = UpperName(aClass.view());
    const std::uint32_t hash = NameHash(upperName.view());
    for (const auto& cls : FClasses) {
        if (cls->FClassNameHash == hash && cls->FClassName == upperName) return cls.get();
    }
    return nullptr;
}

}  // namespace ps
