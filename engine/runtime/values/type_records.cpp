/*
 * Computes the packed byte size of each kind of type record and, for records, every field's
 * offset, with SetSize turning any size above SizeLimit into SizeTooLarge; it also keeps the
 * export name and its hash together.
 */
#include "engine/runtime/values/type_records.h"

#include "engine/common/names.h"
#include "engine/runtime/values/attributes.h"

namespace ps {

TPSTypeRec::TPSTypeRec(TPSExec* owner, std::uint8_t baseType)
    : FBaseType(baseType), FAttributes(std::make_unique<TPSRuntimeAttributes>()), FOwner(owner) {}

TPSTypeRec::~TPSTypeRec() = default;

// ---------------------------------------------------------------------------------------------
// Sizes

void TPSTypeRec::SetExportName(const rtl::AnsiString& name) {
    FExportName = name;
    FExportNameHash = name.empty() ? 0 : NameHash(name.view());
}

void TPSTypeRec::CalcSize() { SetSize(FixedValueSize(FBaseType)); }

void TPSTypeRec_Record::CalcSize() {
    std::uint64_t offset = 0;
    FRealFieldOffsets.clear();
    FRealFieldOffsets.reserve(FFieldTypes.size());
    for (const TPSTypeRec* field : FFieldTypes) {
        // Fields sit back to back without padding, so each field's FRealSize must already be
        // computed: fields of 1, 4 and 2 bytes get offsets 0, 1 and 5 and a size of 7.
        FRealFieldOffsets.push_back(offset > SizeLimit ? SizeTooLarge : static_cast<std::uint32_t>(offset));
        offset += field->FRealSize;
    }
    SetSize(offset);
}

void TPSTypeRec_Array::CalcSize() { SetSize(FixedValueSize(tcArray)); }

void TPSTypeRec_StaticArray::CalcSize() {
    // A missing element type gives size 0; the product is formed in 64 bits so SetSize can clamp
    // it.
    SetSize(static_cast<std::uint64_t>(FArrayType ? FArrayType->FRealSize : 0) * FSize);
}

void TPSTypeRec_Set::CalcSize() {
    FByteSize = SetByteSize(FBitSize);
    SetSize(FByteSize);
}

TPSTypeRec* ArrayElementType(const TPSTypeRec* type) noexcept {
    switch (type->FBaseType) {
        case tcArray:
            return static_cast<const TPSTypeRec_Array*>(type)->FArrayType;
        case tcStaticArray:
            return static_cast<const TPSTypeRec_StaticArray*>(type)->FArrayType;
        default:
            return nullptr;
    }
}

}  // namespace ps
