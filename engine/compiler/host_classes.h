// Compile-time descriptions of host classes: the ancestor, the members (methods, constructors,
// properties) in registration order, the default property, and the procedure numbers of the
// imports made for them. Lookups go from the last registered member to the first, then on to
// the ancestor, so a later registration hides an earlier one and a descendant sees its
// ancestors' members. TPSExternalClass is the hook object of classes that are not described
// member by member.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/compiler/compile_types.h"
#include "platform/object.h"

namespace ps {

class TPSCompileTimeClass;

// Access of a property.
enum TPSPropType : std::uint8_t { iptRW = 0, iptR = 1, iptW = 2 };

class TPSDelphiClassItem {
public:
    explicit TPSDelphiClassItem(TPSCompileTimeClass* owner) : FOwner(owner) {}
    virtual ~TPSDelphiClassItem() = default;
    TPSDelphiClassItem(const TPSDelphiClassItem&) = delete;
    TPSDelphiClassItem& operator=(const TPSDelphiClassItem&) = delete;

    void SetName(const AnsiString& originalName);

    TPSCompileTimeClass* FOwner;
    AnsiString FOrgName;
    AnsiString FName;  // upper-cased
    std::uint32_t FNameHash = 0;
    TPSParametersDecl FDecl;
};

class TPSDelphiClassItemMethod : public TPSDelphiClassItem {
public:
    using TPSDelphiClassItem::TPSDelphiClassItem;
    std::uint32_t FMethodNo = 0xFFFFFFFFu;  // procedure number of its import, once made
};

// A constructor: its declaration's result is the class type.
class TPSDelphiClassItemConstructor : public TPSDelphiClassItemMethod {
public:
    using TPSDelphiClassItemMethod::TPSDelphiClassItemMethod;
};

// A property: the declaration's result is the property type, its parameters the index
// parameters.
class TPSDelphiClassItemProperty : public TPSDelphiClassItem {
public:
    using TPSDelphiClassItem::TPSDelphiClassItem;
    std::uint32_t FReadProcNo = 0xFFFFFFFFu;
    std::uint32_t FWriteProcNo = 0xFFFFFFFFu;
    TPSPropType FAccessType = iptRW;
};

class TPSCompileTimeClass {
public:
    TPSCompileTimeClass(TPSPascalCompiler& owner, const AnsiString& className, TPSCompileTimeClass* inheritsFrom,
                        TPSType* type, rtl::TClass hostClass = nullptr);

    // A method or constructor from a declaration string ("procedure Clear;",
    // "constructor Create(AOwner: TComponent)"). False, adding nothing, when the declaration
    // cannot be read.
    bool RegisterMethod(const AnsiString& decl);
    // A property: PropertyType is the property type followed by its index types, separated by
    // blanks. An unknown type name registers nothing.
    void RegisterProperty(const AnsiString& propertyName, const AnsiString& propertyType, TPSPropType access);
    // The published property of the host class's metadata, with its type name and access.
    // False when there is no such property or it can neither be read nor written.
    bool RegisterPublishedProperty(const AnsiString& name);
    // Every published property of a kind scripts can hold, last to first.
    void RegisterPublishedProperties();
    // Makes the named property the default property; raises "Not a property", "Not an array
    // property" or "Unknown Property".
    void SetDefaultPropery(const AnsiString& name);

    // Lookups by upper-case name along the ancestor chain (see the file comment).
    TPSDelphiClassItemMethod* Func_Find(const AnsiString& upperName);
    TPSDelphiClassItemConstructor* ClassFunc_Find(const AnsiString& upperName);
    TPSDelphiClassItemProperty* Property_Find(const AnsiString& upperName);
    // The nearest default property along the ancestor chain, or none.
    TPSDelphiClassItemProperty* DefaultProperty();

    // True when `type` is a class type whose class is this class or a descendant.
    bool IsCompatibleWith(TPSType* type) const;

    TPSCompileTimeClass* ClassInheritsFrom() const { return FInheritsFrom; }
    void SetClassInheritsFrom(TPSCompileTimeClass* cls) { FInheritsFrom = cls; }
    bool IsAbstract() const { return FIsAbstract; }
    void SetIsAbstract(bool value) { FIsAbstract = value; }
    TPSType* aType() const { return FType; }

    TPSCompileTimeClass* FInheritsFrom;
    rtl::TClass FClass;
    AnsiString FClassName;  // upper-cased
    std::uint32_t FClassNameHash;
    std::vector<std::unique_ptr<TPSDelphiClassItem>> FClassItems;
    std::int32_t FDefaultProperty = -1;
    bool FIsAbstract = false;
    std::int32_t FCastProc = -1;
    std::int32_t FNilProc = -1;
    TPSType* FType;
    TPSPascalCompiler& FOwner;

private:
    template <typename Item>
    Item* FindItem(const AnsiString& upperName);
};

// A hook object for a class that is not described member by member: its type has base code
// tcExtClass, and the compiler asks the hook how its members are called. Every operation of
// this base class declines.
class TPSExternalClass {
public:
    TPSExternalClass(TPSPascalCompiler& se, TPSType* typeNo) : SE(se), FTypeNo(typeNo) {}
    virtual ~TPSExternalClass() = default;
    TPSExternalClass(const TPSExternalClass&) = delete;
    TPSExternalClass& operator=(const TPSExternalClass&) = delete;

    // The type that stands for the class in the image.
    virtual TPSType* SelfType() { return nullptr; }
    // A class-level member (T.Name) and the procedure to call for it.
    virtual bool ClassFunc_Find(const AnsiString& /*name*/, std::uint32_t& /*index*/) { return false; }
    virtual bool ClassFunc_Call(std::uint32_t /*index*/, std::uint32_t& /*procNo*/) { return false; }
    // An instance member (object.Name) and the procedure to call for it.
    virtual bool Func_Find(const AnsiString& /*name*/, std::uint32_t& /*index*/) { return false; }
    virtual bool Func_Call(std::uint32_t /*index*/, std::uint32_t& /*procNo*/) { return false; }
    virtual bool IsCompatibleWith(TPSExternalClass* /*cls*/) { return false; }
    virtual bool SetNil(std::uint32_t& /*procNo*/) { return false; }
    virtual bool CastToType(TPSType* /*intoType*/, std::uint32_t& /*procNo*/) { return false; }
    virtual bool CompareClass(TPSType* /*otherTypeNo*/, std::uint32_t& /*procNo*/) { return false; }

    TPSPascalCompiler& SE;
    TPSType* FTypeNo;
};

}  // namespace ps
