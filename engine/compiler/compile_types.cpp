// The compile-time type model: type objects by base code, aliases, parameter lists,
// compile-time values and the dynamic-invocation hooks of Variant types.
#include "engine/compiler/compile_types.h"

#include <cstring>

#include "engine/compiler/compiler.h"

namespace ps {

// ---- parameter lists ----

bool TPSParametersDecl::Same(const TPSParametersDecl& other) const {
    // Parameter and result types are compared as type objects, not by structure, so two separately
    // built but identical types count as different; parameter names and positions are ignored.
    if (Result != other.Result || Params.size() != other.Params.size()) return false;
    for (std::size_t i = 0; i < Params.size(); ++i) {
        if (Params[i].Mode != other.Params[i].Mode || Params[i].aType != other.Params[i].aType) return false;
    }
    return true;
}

AnsiString MakeImportDecl(const TPSParametersDecl& decl) {
    // One byte for the result and one per parameter, zero-filled; e.g. a function taking (in, var)
    // gives the bytes 1, 0, 1.
    AnsiString bytes(decl.Params.size() + 1, '\0');
    char* out = bytes.unique();
    out[0] = decl.Result ? 1 : 0;
    for (std::size_t i = 0; i < decl.Params.size(); ++i) {
        TPSParameterMode mode = decl.Params[i].Mode;
        // Only pmIn gives 0; out and var parameters both give 1.
        out[i + 1] = (mode == pmOut || mode == pmInOut) ? 1 : 0;
    }
    return bytes;
}

// ---- values ----

void InitializeVariant(TKrRVariant& value, TPSType* type) {
    // The alias is resolved first, so FType never holds a link and the set test below sees the
    // real base code.
    type = ResolveTypeLink(type);
    value.FType = type;
    // The variant part is an anonymous union as wide as its widest member (long double).
    std::memset(static_cast<void*>(&value.textended), 0, sizeof(value.textended));
    // The strings are emptied so that a reused value keeps no text from an earlier type.
    value.tstring.clear();
    value.twidestring.clear();
    value.tunistring.clear();
    // A set of an enumeration with HighValue 9 has 10 bits, so it gets (10 + 7) / 8 = 2 zero
    // bytes.
    if (type && type->BaseType == tcSet) {
        value.tstring = AnsiString(static_cast<const TPSSetType*>(type)->ByteSize(), '\0');
    }
}

// ---- types ----

void TPSType::SetName(const AnsiString& originalName) {
    OriginalName = originalName;
    // The hash is taken from the upper-cased name, so spellings that differ only in case get the
    // same Name and NameHash.
    Name = UpperName(originalName.view());
    NameHash = ps::NameHash(Name.view());
}

TPSRecordFieldTypeDef& TPSRecordType::AddRecVal() {
    // The returned reference points into the vector and is invalidated when a later AddRecVal
    // reallocates it.
    Fields.emplace_back();
    return Fields.back();
}

std::uint32_t TPSSetType::BitSize() const {
    // A missing element type, or any element other than a byte, char or enumeration, gives 0 bits
    // and so a ByteSize of 0.
    const TPSType* element = ResolveTypeLink(SetType);
    if (!element) return 0;
    switch (element->BaseType) {
        case tcU8:
        case tcChar:
            return 256;
        case tcEnum:
            // Enumeration values run from 0 to HighValue, so HighValue 3 needs 4 bits.
            return static_cast<const TPSEnumType*>(element)->HighValue + 1;
        default:
            return 0;
    }
}

TPSType* ResolveTypeLink(TPSType* type) {
    // Only one level is followed, which relies on LinkTypeNo never being a link itself; a null
    // type is returned unchanged.
    if (type && type->BaseType == tcTypeLink) return static_cast<TPSTypeLink*>(type)->LinkTypeNo;
    return type;
}

std::unique_ptr<TPSType> NewTypeForBaseCode(std::uint8_t baseType) {
    switch (baseType) {
        case tcVariant:
        case tcNotificationVariant:
            // Both variant codes share one class, and the base code passed in keeps them apart.
            return std::make_unique<TPSVariantType>(baseType);
        case tcRecord:
            return std::make_unique<TPSRecordType>();
        case tcArray:
            return std::make_unique<TPSArrayType>();
        case tcStaticArray:
            return std::make_unique<TPSStaticArrayType>();
        case tcSet:
            return std::make_unique<TPSSetType>();
        case tcEnum:
            return std::make_unique<TPSEnumType>();
        case tcProcPtr:
            return std::make_unique<TPSProceduralType>();
        case tcClass:
            return std::make_unique<TPSClassType>();
        case tcInterface:
            return std::make_unique<TPSInterfaceType>();
        case tcExtClass:
            return std::make_unique<TPSUndefinedClassType>();
        case tcTypeLink:
            return std::make_unique<TPSTypeLink>();
        default:
            return std::make_unique<TPSType>(baseType);
    }
}

std::uint8_t ImageBaseCode(const TPSType& type) {
    switch (type.BaseType) {
        case tcEnum: {
            std::uint32_t high = static_cast<const TPSEnumType&>(type).HighValue;
            // The enumeration is written in the narrowest unsigned width that holds HighValue;
            // e.g. HighValue 300 gives tcU16.
            if (high <= 0xFF) return tcU8;
            if (high <= 0xFFFF) return tcU16;
            return tcU32;
        }
        case tcTypeRef:
        case tcNotificationVariant:
            return tcU32;
        case tcExtClass:
            // A hook class stands for the type its hook object names. No hook class exists in
            // this tool's registrations yet; until TPSExternalClass is part of the model, such
            // a type is written as an object reference.
            return tcClass;
        case tcTypeLink: {
            const TPSType* target = static_cast<const TPSTypeLink&>(type).LinkTypeNo;
            // A link without a target is written as tcTypeLink itself.
            return target ? ImageBaseCode(*target) : tcTypeLink;
        }
        default:
            return type.BaseType;
    }
}

// ---- procedures ----

void TPSInternalProcedure::SetName(const AnsiString& originalName) {
    OriginalName = originalName;
    Name = UpperName(originalName.view());
    NameHash = ps::NameHash(Name.view());
}

// ---- dynamic invocation on Variant values ----

int TPSVariantType::GetDynInvokeProcNo(TPSPascalCompiler& owner, const AnsiString& /*name*/,
                                       const TPSParametersDecl* /*params*/) {
    // The name and parameters are not used, so every dynamic call on a Variant goes to the one
    // host procedure found under this name.
    return owner.FindProc("IDISPATCHINVOKE");
}

TPSType* TPSVariantType::GetDynIvokeSelfType(TPSPascalCompiler& owner) {
    return owner.UseType(owner.FindType("IDISPATCH"));
}

TPSType* TPSVariantType::GetDynInvokeParamType(TPSPascalCompiler& owner) {
    // Arguments are passed as an open array whose element type is this variant type.
    return owner.UseType(owner.OpenArrayType(this, false));
}

TPSType* TPSVariantType::GetDynIvokeResulType(TPSPascalCompiler& owner) {
    return owner.FindType("VARIANT");
}

}  // namespace ps
