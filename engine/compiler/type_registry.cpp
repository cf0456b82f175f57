// The type registry of a compilation: the default types, registration and lookup of types,
// type use and numbering, anonymous base types and the shared open-array types.
#include <array>
#include <typeinfo>

#include "engine/common/engine_errors.h"
#include "engine/compiler/compiler.h"

namespace ps {

namespace {

struct DefaultType {
    const char* Name;
    std::uint8_t BaseType;
};

// The simple default types after Boolean and its sized variants, in registration order.
constexpr std::array<DefaultType, 12> kCharAndIntegerTypes = {{
    {"Char", tcChar},
    {"WideChar", tcWideChar},
    {"WideString", tcWideString},
    {"UnicodeString", tcUnicodeString},
    {"AnsiString", tcAnsiString},
    {"String", tcUnicodeString},
    {"NativeString", tcUnicodeString},
    {"AnyString", tcAnsiString},
    {"ShortInt", tcS8},
    {"Word", tcU16},
    {"SmallInt", tcS16},
    {"LongInt", tcS32},
}};

// The default types registered after ___Pointer, LongWord and the two aliases.
constexpr std::array<DefaultType, 9> kWideAndRealTypes = {{
    {"tbtString", tcAnsiString},
    {"Int64", tcS64},
    {"Single", tcSingle},
    {"Double", tcDouble},
    {"Extended", tcExtended},
    {"Currency", tcCurrency},
    {"PChar", tcPChar},
    {"Variant", tcVariant},
    {"!NotificationVariant", tcNotificationVariant},
}};

struct InternalHostProc {
    const char* Name;
    const char* Decl;
};

constexpr std::array<InternalHostProc, 3> kInternalHostProcs = {{
    {"!ASSIGNED", "function Assigned(I: Longint): Boolean;"},
    {"!NOTIFICATIONVARIANTSET", "procedure _T(Name: tbtString; v: Variant);"},
    {"!NOTIFICATIONVARIANTGET", "function _T(Name: tbtString): Variant;"},
}};

struct OpenArrayRow {
    const char* Name;
    const char* Decl;
};

// The open-array type for an element base code; {nullptr, nullptr} when there is none.
// Records are handled by the caller (their rows carry the record's name).
OpenArrayRow OpenArrayRowFor(std::uint8_t code) {
    switch (code) {
        case tcU8: return {"!OPENARRAYOFU8", "array of byte"};
        case tcS8: return {"!OPENARRAYOFS8", "array of ShortInt"};
        case tcU16: return {"!OPENARRAYOFU16", "array of Word"};
        case tcS16: return {"!OPENARRAYOFS16", "array of SmallInt"};
        case tcU32: return {"!OPENARRAYOFU32", "array of Cardinal"};
        case tcS32: return {"!OPENARRAYOFS32", "array of Longint"};
        case tcSingle: return {"!OPENARRAYOFSINGLE", "array of Single"};
        case tcDouble: return {"!OPENARRAYOFDOUBLE", "array of Double"};
        case tcExtended: return {"!OPENARRAYOFEXTENDED", "array of Extended"};
        case tcAnsiString: return {"!OPENARRAYOFSTRING", "array of String"};
        case tcPChar: return {"!OPENARRAYOFPCHAR", "array of PChar"};
        case tcVariant:
        case tcNotificationVariant: return {"!OPENARRAYOFVARIANT", "array of variant"};
        case tcS64: return {"!OPENARRAYOFS64", "array of Int64"};
        case tcChar: return {"!OPENARRAYOFCHAR", "array of Char"};
        case tcWideString: return {"!OPENARRAYOFWIDESTRING", "array of WideString"};
        case tcWideChar: return {"!OPENARRAYOFWIDECHAR", "array of WideChar"};
        case tcClass: return {"!OPENARRAYOFTOBJECT", "array of TObject"};
        case tcUnicodeString: return {"!OPENARRAYOFUNICODESTRING", "array of UnicodeString"};
        default: return {nullptr, nullptr};
    }
}

}  // namespace

// ---- registration ----

TPSType* TPSPascalCompiler::RegisterType(std::unique_ptr<TPSType> type) {
    FTypes.push_back(std::move(type));
    return FTypes.back().get();
}

TPSType* TPSPascalCompiler::AddType(const AnsiString& name, std::uint8_t baseType) {
    CheckInCompilation();
    std::unique_ptr<TPSType> type = NewTypeForBaseCode(baseType);
    type->SetName(name);
    return RegisterType(std::move(type));
}

TPSType* TPSPascalCompiler::AddTypeCopy(const AnsiString& name, TPSType* typeNo) {
    CheckInCompilation();
    typeNo = ResolveTypeLink(typeNo);
    if (!typeNo) throw ZORCompilerException("Invalid Type");
    auto link = std::make_unique<TPSTypeLink>();
    link->SetName(name);
    link->LinkTypeNo = typeNo;
    return RegisterType(std::move(link));
}

TPSType* TPSPascalCompiler::AddTypeCopyN(const AnsiString& name, const AnsiString& fType) {
    return AddTypeCopy(name, FindType(fType));
}

// ---- lookup ----

const TPSNameIndex& TPSPascalCompiler::TypeNames() {
    FTypeNames.Update(FTypes.size(), [this](std::size_t i) -> const AnsiString& { return FTypes[i]->Name; });
    return FTypeNames;
}

// Anonymous types have no name, so an empty name finds nothing.
TPSType* TPSPascalCompiler::FindType(const AnsiString& name) {
    if (!InCompilation() || name.empty()) return nullptr;
    AnsiString upper = name;
    UpperNameInPlace(upper);
    const std::uint32_t newest = TypeNames().Newest(upper.view());
    return newest == TPSNameIndex::kNone ? nullptr : ResolveTypeLink(FTypes[newest].get());
}

TPSType* TPSPascalCompiler::FindTypeOldestFirst(std::string_view upperName) {
    if (upperName.empty()) return nullptr;
    const std::uint32_t oldest = TypeNames().Oldest(upperName);
    return oldest == TPSNameIndex::kNone ? nullptr : ResolveTypeLink(FTypes[oldest].get());
}

// ---- use and numbering ----

TPSType* TPSPascalCompiler::UseType(TPSType* type) {
    type = ResolveTypeLink(type);
    if (!type || type->Used) return type;
    type->Used = true;
    // The image requires every part of a type to carry a smaller number than the type.
    switch (type->BaseType) {
        case tcRecord:
            for (auto& field : static_cast<TPSRecordType*>(type)->Fields) UseType(field.aType);
            break;
        case tcArray:
        case tcStaticArray:
            UseType(static_cast<TPSArrayType*>(type)->ArrayTypeNo);
            break;
        case tcSet:
            UseType(static_cast<TPSSetType*>(type)->SetType);
            break;
        case tcProcPtr: {
            TPSParametersDecl& decl = static_cast<TPSProceduralType*>(type)->ProcDef;
            UseType(decl.Result);
            for (auto& param : decl.Params) UseType(param.aType);
            break;
        }
        default:
            break;
    }
    type->FinalTypeNo = FCurrUsedTypeNo++;
    return type;
}

// The answer never changes during a compilation (the registry only grows), so it is kept per
// base code: operands and temporaries ask for these types all the time.
TPSType* TPSPascalCompiler::AnonymousBaseType(std::uint8_t baseType) {
    TPSType*& known = FBaseTypes[baseType];
    for (std::size_t i = 0; !known && i < FTypes.size(); ++i) {
        const TPSType& candidate = *FTypes[i];
        if (typeid(candidate) == typeid(TPSType) && candidate.BaseType == baseType) known = FTypes[i].get();
    }
    // A plain TPSType, so that the next request finds it again.
    if (!known) known = RegisterType(std::make_unique<TPSType>(baseType));
    return UseType(known);
}

// ---- open arrays ----

TPSType* TPSPascalCompiler::OpenArrayType(TPSType* element, bool isConst) {
    AnsiString name;
    AnsiString decl;
    if (isConst) {
        name = "!OPENARRAYOFCONST";
        decl = "array of ___Pointer";
    } else {
        element = ResolveTypeLink(element);
        if (!element) return nullptr;
        if (element->BaseType == tcRecord) {
            name = "!OPENARRAYOFRECORD_" + element->Name;
            decl = "array of " + element->Name;
        } else {
            OpenArrayRow row = OpenArrayRowFor(element->BaseType);
            if (!row.Name) return nullptr;
            name = row.Name;
            decl = row.Decl;
        }
    }
    if (TPSType* existing = FindType(name)) return existing;
    TPSType* created = nullptr;
    try {
        created = AddTypeS(name, decl);
    } catch (const ZORCompilerException&) {
        return nullptr;  // the element type's name does not resolve (TObject not registered ...)
    }
    created->ExportName = true;
    return created;
}

// ---- the types every compilation starts with ----

void TPSPascalCompiler::DefineDefaultTypes() {
    AddType("Byte", tcU8);
    FDefaultBoolType = AddTypeS("Boolean", "(False, True)");
    FDefaultBoolType->ExportName = true;
    static_cast<TPSEnumType*>(AddType("LongBool", tcEnum))->HighValue = 2147483647;
    static_cast<TPSEnumType*>(AddType("WordBool", tcEnum))->HighValue = 65535;
    static_cast<TPSEnumType*>(AddType("ByteBool", tcEnum))->HighValue = 255;
    for (const DefaultType& t : kCharAndIntegerTypes) AddType(t.Name, t.BaseType);
    FAnyString = FindType("AnyString");
    // ___Pointer is used as soon as it exists: it always has type number 0.
    FPointerType = UseType(AddType("___Pointer", tcPointer));
    TPSType* longWord = AddType("LongWord", tcU32);
    AddTypeCopyN("Integer", "LongInt");
    AddTypeCopy("Cardinal", longWord);
    for (const DefaultType& t : kWideAndRealTypes) AddType(t.Name, t.BaseType);
    // All of them take part in every image, numbered from the newest registration back.
    for (auto it = FTypes.rbegin(); it != FTypes.rend(); ++it) UseType(it->get());
    FVariantArrayType = AddTypeS("TVariantArray", "array of Variant");

    for (const InternalHostProc& proc : kInternalHostProcs) {
        TPSRegProc* reg = AddDelphiFunction(proc.Decl);
        reg->Name = proc.Name;
        reg->NameHash = NameHash(reg->Name.view());
    }
}

}  // namespace ps
