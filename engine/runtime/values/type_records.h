// Runtime type records: one object per type entry of a loaded image, describing the layout of
// the values of that type.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/common/image_format.h"
#include "platform/ansi_string.h"
#include "platform/interfaces.h"

namespace ps {

class TPSExec;
class TPSRuntimeAttributes;

class TPSTypeRec {
public:
    TPSTypeRec(TPSExec* owner, std::uint8_t baseType);
    virtual ~TPSTypeRec();
    TPSTypeRec(const TPSTypeRec&) = delete;
    TPSTypeRec& operator=(const TPSTypeRec&) = delete;

    // Sets FRealSize from the base type and the entry's data. A size that cannot be held
    // (above SizeLimit) is stored as SizeTooLarge.
    virtual void CalcSize();

    std::uint8_t BaseType() const noexcept { return FBaseType; }
    std::uint32_t RealSize() const noexcept { return FRealSize; }
    const rtl::AnsiString& ExportName() const noexcept { return FExportName; }
    std::uint32_t ExportNameHash() const noexcept { return FExportNameHash; }
    void SetExportName(const rtl::AnsiString& name);
    TPSRuntimeAttributes& Attributes() noexcept { return *FAttributes; }
    TPSExec* Owner() const noexcept { return FOwner; }

    static constexpr std::uint32_t SizeTooLarge = 0xFFFFFFFFu;
    // The largest value this executor holds (a value must fit a stack buffer).
    static constexpr std::uint64_t SizeLimit = 0x40000000u;

    std::uint32_t FExportNameHash = 0;
    rtl::AnsiString FExportName;
    std::uint8_t FBaseType;
    std::unique_ptr<TPSRuntimeAttributes> FAttributes;  // owned, created with the record
    std::uint32_t FRealSize = 0;

protected:
    void SetSize(std::uint64_t size) noexcept {
        FRealSize = size > SizeLimit ? SizeTooLarge : static_cast<std::uint32_t>(size);
    }

private:
    TPSExec* FOwner;
};

class TPSTypeRec_Record : public TPSTypeRec {
public:
    explicit TPSTypeRec_Record(TPSExec* owner) : TPSTypeRec(owner, tcRecord) {}
    void CalcSize() override;

    std::uint32_t FieldCount() const noexcept { return static_cast<std::uint32_t>(FFieldTypes.size()); }

    std::vector<TPSTypeRec*> FFieldTypes;          // not owned
    std::vector<std::uint32_t> FRealFieldOffsets;  // byte offset of each field
};

class TPSTypeRec_Array : public TPSTypeRec {
public:
    explicit TPSTypeRec_Array(TPSExec* owner, TPSTypeRec* elementType = nullptr)
        : TPSTypeRec(owner, tcArray), FArrayType(elementType) {}
    void CalcSize() override;

    TPSTypeRec* FArrayType;
};

class TPSTypeRec_StaticArray : public TPSTypeRec {
public:
    explicit TPSTypeRec_StaticArray(TPSExec* owner) : TPSTypeRec(owner, tcStaticArray) {}
    void CalcSize() override;

    TPSTypeRec* FArrayType = nullptr;
    std::uint32_t FSize = 0;         // element count
    std::int32_t FStartOffset = 0;   // declared low bound; not used for addressing
};

class TPSTypeRec_Set : public TPSTypeRec {
public:
    explicit TPSTypeRec_Set(TPSExec* owner) : TPSTypeRec(owner, tcSet) {}
    void CalcSize() override;

    std::uint32_t FBitSize = 0;
    std::uint32_t FByteSize = 0;
};

class TPSTypeRec_ProcPtr : public TPSTypeRec {
public:
    explicit TPSTypeRec_ProcPtr(TPSExec* owner) : TPSTypeRec(owner, tcProcPtr) {}

    rtl::AnsiString FParamInfo;  // call-shape declaration of the procedural type
};

class TPSTypeRec_Class : public TPSTypeRec {
public:
    explicit TPSTypeRec_Class(TPSExec* owner) : TPSTypeRec(owner, tcClass) {}

    rtl::AnsiString FCN;  // class name
};

class TPSTypeRec_Interface : public TPSTypeRec {
public:
    explicit TPSTypeRec_Interface(TPSExec* owner) : TPSTypeRec(owner, tcInterface) {}

    rtl::TGUID FGuid;
};

// The element type of a dynamic or static array type, or nullptr for other types.
TPSTypeRec* ArrayElementType(const TPSTypeRec* type) noexcept;

// True when the type's export name is exactly `name` (an upper-case name).
inline bool IsExportedAs(const TPSTypeRec* type, std::string_view name) noexcept {
    return type->FExportName.view() == name;
}

}  // namespace ps
