/*
 * Reads one constant from the image into an already prepared value of its type. The type's base
 * code picks an encoding. Fixed-size constants are copied byte for byte, text constants fill an
 * ANSI, wide or Unicode string, and sets take their byte size from their own type record. Running
 * out of bytes returns Short, and a type with no encoding returns Invalid.
 */
#include "engine/runtime/values/constant_values.h"

#include <string>

#include "engine/runtime/values/value_layout.h"

namespace ps {

namespace {

ConstantRead ReadFixed(ByteReader& reader, void* dest, std::uint8_t code, std::uint32_t size) {
    const auto bytes = reader.readBytes(size);
    // The bytes are read before the destination is touched, so a short read leaves the value
    // unchanged.
    if (!bytes) return ConstantRead::Short;
    if (code == tcProcPtr) {
        // The procedure number; the method part stays empty.
        StoreProcPtr(dest, ProcPtrValue{Load<std::uint32_t>(bytes->data()), nullptr, nullptr});
        return ConstantRead::Ok;
    }
    std::memcpy(dest, bytes->data(), size);
    return ConstantRead::Ok;
}

ConstantRead ReadAnsiText(ByteReader& reader, void* dest) {
    const auto text = reader.readLongText();
    if (!text) return ConstantRead::Short;
    StoreAnsi(dest, rtl::AnsiString(*text));
    return ConstantRead::Ok;
}

ConstantRead ReadWideText(ByteReader& reader, void* dest, std::uint8_t code) {
    auto text = reader.readWideText();
    if (!text) return ConstantRead::Short;
    // A tcWideString gets a WideString, and every other wide-text code gets a UnicodeString.
    if (code == tcWideString) StoreWide(dest, rtl::WideString(*text));
    else StoreUnicode(dest, rtl::UnicodeString(*text));
    return ConstantRead::Ok;
}

}  // namespace

ConstantRead ReadConstantValue(ByteReader& reader, void* dest, const TPSTypeRec* aType) {
    const std::uint8_t code = aType->FBaseType;
    const ConstantEncoding encoding = ConstantEncodingOf(code);
    switch (encoding.Layout) {
        case ConstantLayout::Fixed:
            return ReadFixed(reader, dest, code, encoding.FixedSize);
        case ConstantLayout::AnsiText:
            return ReadAnsiText(reader, dest);
        case ConstantLayout::WideText:
            return ReadWideText(reader, dest, code);
        case ConstantLayout::SetBitmap:
            // A set's size varies by type, so it is taken from the set record rather than from the
            // encoding table.
            return ReadFixed(reader, dest, code, static_cast<const TPSTypeRec_Set*>(aType)->FByteSize);
        case ConstantLayout::Invalid:
            break;
    }
    return ConstantRead::Invalid;
}

}  // namespace ps
