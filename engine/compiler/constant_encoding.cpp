/*
 * Writes one compile-time constant into a ByteWriter, choosing the encoding from the base code of
 * the value's resolved type. It returns false and writes nothing when the type link does not
 * resolve or the type has no constant encoding. Enums take the width their image base code gives,
 * and type references are written as a type number. Numbers and chars are written at their fixed
 * sizes, strings through the writer's text routines, and sets as raw bytes sized to the set.
 */
#include "engine/compiler/constant_encoding.h"

namespace ps {

bool WriteConstantValue(ByteWriter& out, const TKrRVariant& value) {
    TPSType* type = ResolveTypeLink(value.FType);
    if (!type) return false;
    switch (type->BaseType) {
        case tcEnum:
            // An enum's width comes from its image base code, not from tu32. For example, an enum
            // whose image code is tcU8 and whose value is 3 writes the single byte 3.
            switch (ImageBaseCode(*type)) {
                case tcU8:
                    out.writeU8(static_cast<std::uint8_t>(value.tu32));
                    return true;
                case tcU16:
                    out.writeU16(static_cast<std::uint16_t>(value.tu32));
                    return true;
                default:
                    out.writeU32(value.tu32);
                    return true;
            }
        case tcTypeRef:
            // A null type reference writes kNoTypeNo. Otherwise the resolved type's FinalTypeNo is
            // written, so that type must already be numbered when the constant is written.
            out.writeU32(value.ttype ? ResolveTypeLink(value.ttype)->FinalTypeNo : kNoTypeNo);
            return true;
        case tcU8:
        case tcS8:
        case tcChar:
            out.writeU8(value.tu8);
            return true;
        case tcU16:
        case tcS16:
        case tcWideChar:
            out.writeU16(value.tu16);
            return true;
        case tcU32:
        case tcS32:
        case tcProcPtr:
            out.writeU32(value.tu32);
            return true;
        case tcSingle:
            out.writeF32(value.tsingle);
            return true;
        case tcDouble:
            out.writeF64(value.tdouble);
            return true;
        // The signed 64-bit and currency values are cast to unsigned, so their bit pattern is
        // written unchanged.
        case tcS64:
            out.writeU64(static_cast<std::uint64_t>(value.ts64));
            return true;
        case tcCurrency:
            out.writeU64(static_cast<std::uint64_t>(value.tcurrency));
            return true;
        case tcExtended:
            out.writeExtended(value.textended);
            return true;
        case tcAnsiString:
        case tcPChar:
            out.writeLongText(value.tstring.view());
            return true;
        case tcWideString:
            out.writeWideText(value.twidestring);
            return true;
        case tcUnicodeString:
            out.writeWideText(value.tunistring);
            return true;
        case tcSet: {
            auto* set = static_cast<TPSSetType*>(type);
            // The set's bytes are taken from tstring and resized to the set's ByteSize, which pads
            // with zero bytes or cuts the tail. For example, 2 stored bytes with a ByteSize of 4
            // write those 2 bytes followed by 2 zeros.
            std::string bytes(value.tstring.view());
            bytes.resize(set->ByteSize(), '\0');
            out.writeBytes(bytes);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace ps
