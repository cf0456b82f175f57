/*
 * Stores a value of one type into a value of another under the script's assignment rules. When
 * both type records are the same object, AssignValue copies the value directly. Otherwise it
 * follows the source reference and picks a path by the destination's base code: narrow integers,
 * characters, strings, 64-bit integers and currency convert through the value readers, and the
 * other types go to one helper each. A helper returns TypeMismatch for a source it does not take,
 * and interface targets can also give InterfaceNotSupported. Dynamic arrays filled from a Variant
 * array call back into AssignValue once per element.
 */
#include "engine/runtime/values/assignment.h"

#include <cstdint>

#include "engine/runtime/host_calls/object_hooks.h"
#include "engine/runtime/values/standard_types.h"
#include "engine/runtime/values/value_readers.h"
#include "engine/runtime/values/values.h"

namespace ps {

namespace {

constexpr AssignStatus Ok = AssignStatus::Ok;
constexpr AssignStatus Mismatch = AssignStatus::TypeMismatch;

rtl::Variant LoadVariant(const void* p) {
    // VariantAt takes a non-const pointer, but the cell is only read here.
    VariantAt v(const_cast<void*>(p));
    return *v;
}

void StoreVariant(void* p, rtl::Variant value) {
    VariantAt v(p);
    *v = std::move(value);
}

void StoreInterface(void* p, rtl::IUnknown* intf) noexcept {
    // The caller hands over a reference it already holds. The new one is stored before the old one
    // is released, so the destination never holds a released interface while Release runs.
    auto* old = static_cast<rtl::IUnknown*>(LoadRef(p));
    StoreRef(p, intf);
    if (old) old->Release();
}

// tcU32 and tcS32 destinations take integers, characters and Variants (and tcS32 also objects).
AssignStatus AssignLongInt(void* dest, bool isSigned, const void* src, const TPSTypeRec* srcType) {
    std::uint32_t value = 0;
    switch (srcType->FBaseType) {
        case tcU8: case tcS8: case tcU16: case tcS16: case tcU32: case tcS32: case tcS64: case tcChar:
        case tcWideChar:
            // The value is read as 64 bits and only the low 32 bits are kept. For example, a tcS64
            // holding 0x100000005 stores 5.
            value = static_cast<std::uint32_t>(ReadInt64(src, srcType));
            break;
        case tcVariant: {
            const rtl::Variant v = LoadVariant(src);
            // A signed destination reads the Variant with AsInteger. An unsigned one reads AsInt64
            // and truncates, so a Variant of 4000000000 stores 4000000000.
            value = isSigned ? static_cast<std::uint32_t>(v.AsInteger()) : static_cast<std::uint32_t>(v.AsInt64());
            break;
        }
        case tcClass:
            // Only a signed destination takes an object, storing the low 32 bits of its address.
            if (!isSigned) return Mismatch;
            value = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(LoadRef(src)));
            break;
        default:
            return Mismatch;
    }
    Store<std::uint32_t>(dest, value);
    return Ok;
}

AssignStatus AssignReal(void* dest, std::uint8_t destCode, const void* src, const TPSTypeRec* srcType) {
    switch (srcType->FBaseType) {
        case tcU8: case tcS8: case tcU16: case tcS16: case tcU32: case tcS32: case tcS64: case tcSingle:
        case tcDouble: case tcExtended: case tcVariant: case tcCurrency:
            break;
        default:
            return Mismatch;
    }
    // Every accepted source goes through one long double read and is then narrowed to the
    // destination width. Any destCode other than single or double is stored as extended.
    const long double value = ReadReal(src, srcType);
    if (destCode == tcSingle) Store<float>(dest, static_cast<float>(value));
    else if (destCode == tcDouble) Store<double>(dest, static_cast<double>(value));
    else StoreExtended(dest, value);
    return Ok;
}

// A dynamic array takes a static array or another dynamic array of the same element type
// record, or a Variant holding an array.
AssignStatus AssignDynArray(void* dest, const TPSTypeRec* destType, const void* src, const TPSTypeRec* srcType) {
    const TPSTypeRec* element = static_cast<const TPSTypeRec_Array*>(destType)->FArrayType;
    switch (srcType->FBaseType) {
        case tcStaticArray: {
            const auto* arr = static_cast<const TPSTypeRec_StaticArray*>(srcType);
            // Element types must be the very same record object, not just an equal-looking one.
            // The destination is resized to the static array's size before the elements are copied
            // into its storage.
            if (arr->FArrayType != element) return Mismatch;
            DynArraySetLength(dest, destType, arr->FSize);
            return CopyValues(LoadRef(dest), src, arr->FSize, element) ? Ok : Mismatch;
        }
        case tcArray:
            if (static_cast<const TPSTypeRec_Array*>(srcType)->FArrayType != element) return Mismatch;
            // The whole dynamic array is copied once as a value of the destination type.
            return CopyValues(dest, src, 1, destType) ? Ok : Mismatch;
        case tcVariant: {
            const rtl::Variant v = LoadVariant(src);
            if (!rtl::VarIsArray(v)) return Mismatch;
            const std::int32_t low = rtl::VarArrayLowBound(v, 1);
            // Only the first dimension's bounds are used, and the length is computed in 64 bits.
            // For example, low 0 and high 2147483647 give 2147483648 without overflowing, and an
            // empty array (high = low - 1) gives 0.
            const std::int64_t length = std::int64_t{rtl::VarArrayHighBound(v, 1)} - low + 1;
            DynArraySetLength(dest, destType, length < 0 ? 0 : length);
            auto* elements = static_cast<std::uint8_t*>(LoadRef(dest));
            const TPSTypeRec* variantType = StandardType(tcVariant);
            for (std::int64_t i = 0; i < length; ++i) {
                const rtl::Variant item = rtl::VarArrayGet(v, static_cast<std::int32_t>(low + i));
                const AssignStatus status = AssignValue(elements + static_cast<std::size_t>(i) * element->FRealSize,
                                                        element, &item, variantType);
                // The first element that fails stops the loop, leaving the new length and the
                // earlier elements already assigned.
                if (status != Ok) return status;
            }
            return Ok;
        }
        default:
            return Mismatch;
    }
}

AssignStatus AssignToVariant(void* dest, const void* src, const TPSTypeRec* srcType) {
    // An interface exported as IDISPATCH is wrapped as a dispatch Variant. Every other source goes
    // through ValueToVariant.
    if (srcType->FBaseType == tcInterface && IsExportedAs(srcType, "IDISPATCH")) {
        StoreVariant(dest, rtl::Variant(static_cast<rtl::IDispatch*>(LoadRef(src))));
        return Ok;
    }
    rtl::Variant value;
    if (!ValueToVariant(src, srcType, value)) return Mismatch;
    StoreVariant(dest, std::move(value));
    return Ok;
}

AssignStatus AssignProcPtr(void* dest, const void* src, const TPSTypeRec* srcType) {
    // A tcU32 source replaces only the procedure number and keeps the rest of the destination's
    // current value.
    if (srcType->FBaseType == tcU32) {
        ProcPtrValue value = LoadProcPtr(dest);
        value.ProcNo = Load<std::uint32_t>(src);
        StoreProcPtr(dest, value);
        return Ok;
    }
    if (srcType->FBaseType != tcProcPtr) return Mismatch;
    StoreProcPtr(dest, LoadProcPtr(src));
    return Ok;
}

AssignStatus AssignObject(void* dest, const void* src, const TPSTypeRec* srcType) {
    switch (srcType->FBaseType) {
        case tcClass:
            StoreRef(dest, LoadRef(src));
            return Ok;
        case tcU32:
            // The unsigned 32-bit value is zero-extended into the reference, while the signed one
            // below is sign-extended.
            StoreRef(dest, reinterpret_cast<void*>(static_cast<std::uintptr_t>(Load<std::uint32_t>(src))));
            return Ok;
        case tcS32:
            StoreRef(dest, reinterpret_cast<void*>(static_cast<std::intptr_t>(Load<std::int32_t>(src))));
            return Ok;
        default:
            return Mismatch;
    }
}

AssignStatus AssignInterface(void* dest, const TPSTypeRec* destType, const void* src, const TPSTypeRec* srcType) {
    switch (srcType->FBaseType) {
        case tcVariant: {
            // A Variant can fill only an interface exported as IDISPATCH. The AddRef supplies the
            // reference that StoreInterface takes over.
            if (!IsExportedAs(destType, "IDISPATCH")) return Mismatch;
            rtl::IDispatch* intf = LoadVariant(src).AsDispatch();
            if (intf) intf->AddRef();
            StoreInterface(dest, intf);
            return Ok;
        }
        case tcClass: {
            void* object = LoadRef(src);
            // A nil object gives a nil interface and succeeds without asking the hook.
            if (!object) {
                StoreInterface(dest, nullptr);
                return Ok;
            }
            const auto hook = ObjectHooks().GetInterface;
            rtl::IUnknown* intf =
                hook ? hook(object, static_cast<const TPSTypeRec_Interface*>(destType)->FGuid) : nullptr;
            // A missing hook and a hook that returns null both report InterfaceNotSupported, and
            // the destination is left as it was.
            if (!intf) return AssignStatus::InterfaceNotSupported;
            StoreInterface(dest, intf);
            return Ok;
        }
        case tcInterface:
            return CopyValues(dest, src, 1, destType) ? Ok : Mismatch;
        default:
            return Mismatch;
    }
}

}  // namespace

AssignStatus AssignValue(void* dest, const TPSTypeRec* destType, const void* src, const TPSTypeRec* srcType) {
    // The check compares record pointers, so two distinct record types never match and fall to the
    // default Mismatch below.
    if (destType == srcType) return CopyValues(dest, src, 1, destType) ? Ok : Mismatch;
    FollowReference(src, srcType);
    switch (destType->FBaseType) {
        case tcU8: case tcChar:
            // Narrowing keeps only the low bits. For example, 300 read into a tcU8 (or a tcChar)
            // stores 44.
            Store<std::uint8_t>(dest, static_cast<std::uint8_t>(ReadUInt(src, srcType)));
            return Ok;
        case tcU16: case tcWideChar:
            Store<std::uint16_t>(dest, static_cast<std::uint16_t>(ReadUInt(src, srcType)));
            return Ok;
        case tcS8:
            Store<std::int8_t>(dest, static_cast<std::int8_t>(ReadInt(src, srcType)));
            return Ok;
        case tcS16:
            Store<std::int16_t>(dest, static_cast<std::int16_t>(ReadInt(src, srcType)));
            return Ok;
        case tcU32:
            return AssignLongInt(dest, false, src, srcType);
        case tcS32:
            return AssignLongInt(dest, true, src, srcType);
        case tcSingle: case tcDouble: case tcExtended:
            return AssignReal(dest, destType->FBaseType, src, srcType);
        case tcAnsiString: case tcPChar:
            // ANSI strings and PChar destinations are both stored through StoreAnsi.
            StoreAnsi(dest, ReadAnsiString(src, srcType));
            return Ok;
        case tcArray:
            return AssignDynArray(dest, destType, src, srcType);
        case tcVariant:
            return AssignToVariant(dest, src, srcType);
        case tcS64:
            Store<std::int64_t>(dest, ReadInt64(src, srcType));
            return Ok;
        case tcWideString:
            StoreWide(dest, ReadWideString(src, srcType));
            return Ok;
        case tcUnicodeString:
            StoreUnicode(dest, ReadUnicodeString(src, srcType));
            return Ok;
        case tcProcPtr:
            return AssignProcPtr(dest, src, srcType);
        case tcCurrency:
            Store<std::int64_t>(dest, ReadCurrency(src, srcType));
            return Ok;
        case tcClass:
            return AssignObject(dest, src, srcType);
        case tcInterface:
            return AssignInterface(dest, destType, src, srcType);
        default:  // records, static arrays and sets only from their own type; nothing else
            return Mismatch;
    }
}

}  // namespace ps
