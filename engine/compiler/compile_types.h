// What the compiler knows while it compiles: types, parameter lists, registered host
// procedures, global variables, constants and their values, script and host procedures,
// local variables and attributes. All of it lives only for the length of one compilation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/image_format.h"
#include "engine/common/names.h"
#include "engine/common/ps_list.h"
#include "engine/common/type_classes.h"
#include "engine/compiler/node_pool.h"
#include "platform/ansi_string.h"
#include "platform/memory_budget.h"

namespace ps {

using rtl::AnsiString;

// Base codes that exist only inside the compiler (the image codes are in image_format.h).
constexpr std::uint8_t tcEnum = 129;      // enumeration; written as tcU8, tcU16 or tcU32
constexpr std::uint8_t tcTypeRef = 130;   // a type used as a value; written as tcU32
constexpr std::uint8_t tcExtClass = 131;  // class known through a TPSExternalClass hook object
constexpr std::uint8_t tcTypeLink = 255;  // alias of another type; never written

constexpr std::uint32_t kNoPosition = 0xFFFFFFFFu;
constexpr std::uint32_t kNoTypeNo = 0xFFFFFFFFu;

// Where something was declared in the script: byte offset, row and column
// (kNoPosition, 0, 0 when it was registered by the host).
struct TPSDeclarePosition {
    std::uint32_t Pos = kNoPosition;
    std::uint32_t Row = 0;
    std::uint32_t Col = 0;
};

class TPSType;
class TPSCompileTimeClass;
class TPSInterface;
class TPSExternalClass;
class TPSPascalCompiler;
struct TPSAttributeType;

enum TPSParameterMode : std::uint8_t { pmIn = 0, pmOut = 1, pmInOut = 2 };

struct TPSParameterDecl {
    AnsiString Name;  // upper-cased
    AnsiString OrgName;
    TPSParameterMode Mode = pmIn;
    TPSType* aType = nullptr;  // none for an untyped parameter
    std::uint32_t DeclarePos = 0;
    std::uint32_t DeclareRow = 0;
    std::uint32_t DeclareCol = 0;
};

struct TPSParametersDecl {
    std::vector<TPSParameterDecl> Params;
    TPSType* Result = nullptr;  // none for a procedure

    std::size_t ParamCount() const { return Params.size(); }
    // Same result type object, same count, same mode and type object pair by pair.
    bool Same(const TPSParametersDecl& other) const;
};

// A compile-time value: its type and one variant part chosen by the type's base code.
// Set values keep their bytes in `tstring`; enumeration values live in `tu32`.
struct TKrRVariant {
    PS_POOLED_NODE
    TPSType* FType = nullptr;
    union {
        std::uint8_t tu8;
        std::int8_t tS8;
        std::uint16_t tu16;
        std::int16_t ts16;
        std::uint32_t tu32;
        std::int32_t ts32;
        float tsingle;
        double tdouble;
        long double textended;
        std::int64_t tcurrency;  // scaled by 10000
        std::int64_t ts64;
        char tchar;
        char16_t twidechar;
        TPSType* ttype;
    };
    AnsiString tstring;
    std::u16string twidestring;
    std::u16string tunistring;

    TKrRVariant() : textended(0) {}
};

// A fresh value of the type: zero, or ByteSize zero bytes for a set.
void InitializeVariant(TKrRVariant& value, TPSType* type);

struct TPSAttribute {
    TPSAttributeType* AType = nullptr;
    std::vector<std::unique_ptr<TKrRVariant>> Values;
};

struct TPSAttributes {
    std::vector<std::unique_ptr<TPSAttribute>> Items;
    std::size_t Count() const { return Items.size(); }
};

struct TPSAttributeTypeField {
    AnsiString FieldOrgName;
    AnsiString FieldName;
    std::uint32_t FieldNameHash = 0;
    TPSType* FieldType = nullptr;
    bool Hidden = false;
};

class TPSInternalProcedure;

struct TPSAttributeType {
    AnsiString OrgName;
    AnsiString Name;
    std::uint32_t NameHash = 0;
    std::vector<TPSAttributeTypeField> Fields;
    // Called when an attribute of this type is attached; False fails the declaration.
    std::function<bool(TPSPascalCompiler&, TPSInternalProcedure&, TPSAttribute&)> OnApplyAttributeToProc;
    std::function<bool(TPSPascalCompiler&, TPSType&, TPSAttribute&)> OnApplyAttributeToType;
};

class TPSType {
public:
    explicit TPSType(std::uint8_t baseType) : BaseType(baseType) {}
    virtual ~TPSType() = default;
    TPSType(const TPSType&) = delete;
    TPSType& operator=(const TPSType&) = delete;

    void SetName(const AnsiString& originalName);

    std::uint32_t NameHash = 0;
    AnsiString Name;  // UpperName of the declared name; empty for anonymous types
    std::uint8_t BaseType;
    std::uint32_t DeclarePos = kNoPosition;
    std::uint32_t DeclareRow = 0;
    std::uint32_t DeclareCol = 0;
    bool Used = false;
    bool ExportName = false;
    AnsiString OriginalName;
    TPSAttributes Attributes;
    std::uint32_t FinalTypeNo = kNoTypeNo;
};

class TPSVariantType : public TPSType {
public:
    using TPSType::TPSType;
    // Dynamic invocation on Variant values (v.Name(...)): which host procedure to call and
    // with which types.
    virtual int GetDynInvokeProcNo(TPSPascalCompiler& owner, const AnsiString& name, const TPSParametersDecl* params);
    virtual TPSType* GetDynIvokeSelfType(TPSPascalCompiler& owner);
    virtual TPSType* GetDynInvokeParamType(TPSPascalCompiler& owner);
    virtual TPSType* GetDynIvokeResulType(TPSPascalCompiler& owner);
};

struct TPSRecordFieldTypeDef {
    AnsiString FieldOrgName;
    AnsiString FieldName;  // upper-cased
    std::uint32_t FieldNameHash = 0;
    TPSType* aType = nullptr;
};

class TPSRecordType : public TPSType {
public:
    TPSRecordType() : TPSType(tcRecord) {}
    TPSRecordFieldTypeDef& AddRecVal();
    std::vector<TPSRecordFieldTypeDef> Fields;
};

class TPSArrayType : public TPSType {
public:
    explicit TPSArrayType(std::uint8_t baseType = tcArray) : TPSType(baseType) {}
    TPSType* ArrayTypeNo = nullptr;  // element type
};

class TPSStaticArrayType : public TPSArrayType {
public:
    TPSStaticArrayType() : TPSArrayType(tcStaticArray) {}
    std::int32_t StartOffset = 0;
    std::uint32_t Length = 0;
};

class TPSSetType : public TPSType {
public:
    TPSSetType() : TPSType(tcSet) {}
    TPSType* SetType = nullptr;  // element type
    std::uint32_t BitSize() const;
    std::uint32_t ByteSize() const { return (BitSize() + 7) / 8; }
};

class TPSEnumType : public TPSType {
public:
    TPSEnumType() : TPSType(tcEnum) {}
    std::uint32_t HighValue = 0;
};

class TPSProceduralType : public TPSType {
public:
    TPSProceduralType() : TPSType(tcProcPtr) {}
    TPSParametersDecl ProcDef;
};

class TPSClassType : public TPSType {
public:
    TPSClassType() : TPSType(tcClass) {}
    TPSCompileTimeClass* Cl = nullptr;
};

class TPSInterfaceType : public TPSType {
public:
    TPSInterfaceType() : TPSType(tcInterface) {}
    TPSInterface* Intf = nullptr;
};

class TPSUndefinedClassType : public TPSType {
public:
    TPSUndefinedClassType() : TPSType(tcExtClass) {}
    TPSExternalClass* ExtClass = nullptr;
};

class TPSTypeLink : public TPSType {
public:
    TPSTypeLink() : TPSType(tcTypeLink) {}
    TPSType* LinkTypeNo = nullptr;  // the aliased type, never itself a link
};

// Resolves an alias to the type it names (a non-alias is returned as it is).
TPSType* ResolveTypeLink(TPSType* type);
// A new, unnamed type object of the class that the base code selects.
std::unique_ptr<TPSType> NewTypeForBaseCode(std::uint8_t baseType);
// The base code written to the image for a type (enumerations by width, type values and the
// notification variant as tcU32).
std::uint8_t ImageBaseCode(const TPSType& type);

// A host procedure registered by declaration.
struct TPSRegProc {
    std::uint32_t NameHash = 0;
    AnsiString Name;  // upper-cased
    TPSParametersDecl Decl;
    bool ExportName = true;
    AnsiString ImportDecl;  // result byte, then one byte per parameter (1 for var/out)
    AnsiString OrgName;
};

// The ImportDecl bytes of a declaration.
AnsiString MakeImportDecl(const TPSParametersDecl& decl);

struct TPSVar {
    std::uint32_t NameHash = 0;
    AnsiString OrgName;
    AnsiString Name;  // upper-cased
    TPSType* aType = nullptr;
    bool Used = false;
    AnsiString ExportName;  // empty: not exported
    std::uint32_t DeclarePos = kNoPosition;
    std::uint32_t DeclareRow = 0;
    std::uint32_t DeclareCol = 0;
    bool SaveAsPointer = false;
};

class TPSConstant {
public:
    AnsiString OrgName;
    std::uint32_t NameHash = 0;
    AnsiString Name;  // upper-cased
    std::uint32_t DeclPos = kNoPosition;
    std::uint32_t DeclRow = 0;
    std::uint32_t DeclCol = 0;
    std::unique_ptr<TKrRVariant> Value;

    // Store a host value into the constant by the constant's type; raise
    // "Constant Value is not assigned" or "Constant Value Type Mismatch".
    void SetInt(std::int32_t v);
    void SetUInt(std::uint32_t v);
    void SetInt64(std::int64_t v);
    void SetExtended(long double v);
    void SetString(const AnsiString& v);
    void SetChar(char v);
    void SetWideChar(char16_t v);
    void SetWideString(const std::u16string& v);
    void SetUnicodeString(const std::u16string& v);
    void SetSet(const AnsiString& bytes);
};

// An entry of the compiler's procedure list: a script procedure (TPSInternalProcedure) or a
// host procedure the script uses (TPSExternalProcedure).
class TPSProcedure {
public:
    virtual ~TPSProcedure() = default;
    bool IsInternal() const { return FInternal; }
    TPSAttributes Attributes;

protected:
    explicit TPSProcedure(bool internal) : FInternal(internal) {}

private:
    bool FInternal;
};

struct TPSProcVar {
    PS_POOLED_NODE
    std::uint32_t NameHash = 0;
    AnsiString Name;  // upper-cased; empty for temporaries
    AnsiString OrgName;
    TPSType* AType = nullptr;
    bool Used = false;
    std::uint32_t DeclarePos = 0;
    std::uint32_t DeclareRow = 0;
    std::uint32_t DeclareCol = 0;
};

// The bytecode of a script procedure while it is written. The code generator appends a few
// bytes at a time, so the buffer keeps spare room (std::string's growth) instead of resizing
// for every append; its blocks are still counted by the memory ceiling.
class TPSCodeBuffer {
public:
    TPSCodeBuffer() = default;
    explicit TPSCodeBuffer(std::string_view bytes) : FBytes(bytes) {}
    TPSCodeBuffer& operator=(std::string_view bytes) {
        FBytes.assign(bytes);
        return *this;
    }

    std::size_t size() const noexcept { return FBytes.size(); }
    bool empty() const noexcept { return FBytes.empty(); }
    const char* data() const noexcept { return FBytes.data(); }
    char* data() noexcept { return FBytes.data(); }
    std::string_view view() const noexcept { return {FBytes.data(), FBytes.size()}; }
    std::string str() const { return std::string(view()); }

    TPSCodeBuffer& operator+=(std::string_view bytes) {
        FBytes.append(bytes);
        return *this;
    }
    TPSCodeBuffer& operator+=(char byte) {
        FBytes.push_back(byte);
        return *this;
    }
    // Gives back the spare room once the procedure is complete.
    void ShrinkToFit() { FBytes.shrink_to_fit(); }

private:
    std::basic_string<char, std::char_traits<char>, rtl::BudgetAllocator<char>> FBytes;
};

class TPSInternalProcedure : public TPSProcedure {
public:
    TPSInternalProcedure() : TPSProcedure(true) {}
    bool Forwarded = false;
    TPSCodeBuffer Data;  // the bytecode so far
    std::uint32_t NameHash = 0;
    AnsiString Name;  // upper-cased
    TPSParametersDecl Decl;
    std::vector<std::unique_ptr<TPSProcVar>> ProcVars;
    bool Used = false;
    std::uint32_t OutputDeclPosition = 0;
    bool ResultUsed = false;
    // Labels: uint32 code offset (0xFFFFFFFF until placed), uint32 NameHash, then the name.
    TPSStringList Labels;
    // Gotos: uint32 offset just after the jump's displacement, uint32 label index.
    TPSStringList Gotos;
    std::uint32_t DeclareRow = 0;
    std::uint32_t DeclarePos = 0;
    std::uint32_t DeclareCol = 0;
    AnsiString OriginalName;

    void SetName(const AnsiString& originalName);
};

class TPSExternalProcedure : public TPSProcedure {
public:
    TPSExternalProcedure() : TPSProcedure(false) {}
    TPSRegProc* RegProc = nullptr;
};

// The script procedure of an entry; nullptr for a host procedure.
inline TPSInternalProcedure* AsInternal(TPSProcedure* proc) {
    return proc->IsInternal() ? static_cast<TPSInternalProcedure*>(proc) : nullptr;
}
inline const TPSInternalProcedure* AsInternal(const TPSProcedure* proc) {
    return proc->IsInternal() ? static_cast<const TPSInternalProcedure*>(proc) : nullptr;
}

}  // namespace ps
