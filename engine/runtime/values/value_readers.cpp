/*
 * Converts a value of any type, given its address and type record, into one requested kind by
 * switching on the base type and loading through the alignment-free Load helpers. Each public
 * reader first calls FollowReference, so a by-reference item is read at its target. ReadInt,
 * ReadCurrency and ReadWideString hand some cases on to the other readers. ValueToVariant recurses
 * element by element through VariantArrayOf for dynamic and static arrays.
 */
#include "engine/runtime/values/value_readers.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/runtime/values/values.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace ps {

namespace {

// A copy of the Variant a value holds (Variants may sit at unaligned addresses).
rtl::Variant LoadVariant(const void* p) {
    // VariantAt gives an aligned view of the possibly packed Variant, and returning *v copies it
    // out before the view writes its bytes back.
    VariantAt v(const_cast<void*>(p));
    return *v;
}

bool IsStringVariant(const rtl::Variant& v) {
    const rtl::TVarType t = v.VType;
    return t == rtl::varString || t == rtl::varUString || t == rtl::varOleStr;
}

// A Variant read as an unsigned number: a one-character string gives its character code.
std::uint64_t VariantOrdinal(const rtl::Variant& v) {
    // Non-string Variants go through AsInt64 and are cast, so -1 becomes 0xFFFFFFFFFFFFFFFF.
    if (!IsStringVariant(v)) return static_cast<std::uint64_t>(v.AsInt64());
    if (v.VType == rtl::varString) {
        const rtl::AnsiString s = v.AsAnsiString();
        // A string whose length is not exactly one raises, so "AB" fails while "A" gives 65.
        if (s.size() != 1) RaiseTypeMismatch();
        return static_cast<unsigned char>(s[0]);
    }
    const rtl::UnicodeString s = v.AsUnicodeString();
    if (s.size() != 1) RaiseTypeMismatch();
    return s[0];
}

// The characters of an 8-bit string value up to its terminating zero.
rtl::AnsiString PCharText(const void* p) {
    BorrowedAnsi s(p);
    // c_str ends the text at the first zero byte, so a held string "ab\0c" reads as "ab".
    return rtl::AnsiString(s->c_str());
}

rtl::Variant VariantArrayOf(const std::uint8_t* elements, std::int64_t count, const TPSTypeRec* element,
                            bool& ok) {
    // The Variants are collected first and packed by VarArrayOf only once every element has
    // converted; the first element without a Variant form sets ok to false and yields an empty
    // Variant. Element i lies at i times the element's FRealSize, matching the packed layout.
    std::vector<rtl::Variant> values(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        if (!ValueToVariant(elements + static_cast<std::size_t>(i) * element->FRealSize, element,
                            values[static_cast<std::size_t>(i)])) {
            ok = false;
            return {};
        }
    }
    ok = true;
    return rtl::VarArrayOf(values);
}

}  // namespace

void RaiseTypeMismatch() { throw rtl::Exception("Type Mismatch"); }

void FollowReference(const void*& p, const TPSTypeRec*& aType) {
    if (aType->FBaseType != tcPointer) return;
    const PointerValue target = LoadPointer(p);
    // Both a target address and a target type are required before the value is reread at the
    // target.
    if (!target.Target || !target.TargetType) RaiseTypeMismatch();
    p = target.Target;
    aType = target.TargetType;
}

std::uint32_t ReadUInt(const void* p, const TPSTypeRec* aType) {
    FollowReference(p, aType);
    switch (aType->FBaseType) {
        case tcU8: case tcChar: return Load<std::uint8_t>(p);
        // Signed sources are sign-extended and then reinterpreted, so an S8 of -1 reads as
        // 0xFFFFFFFF.
        case tcS8: return static_cast<std::uint32_t>(Load<std::int8_t>(p));
        case tcU16: case tcWideChar: return Load<std::uint16_t>(p);
        case tcS16: return static_cast<std::uint32_t>(Load<std::int16_t>(p));
        // A 64-bit value yields only the four bytes at its address.
        case tcU32: case tcS32: case tcS64: return Load<std::uint32_t>(p);
        case tcVariant: return static_cast<std::uint32_t>(VariantOrdinal(LoadVariant(p)));
        default: RaiseTypeMismatch();
    }
}

std::int32_t ReadInt(const void* p, const TPSTypeRec* aType) {
    FollowReference(p, aType);
    // Non-Variant types reuse ReadUInt and reinterpret the bits, so a U32 holding 0xFFFFFFFF reads
    // as -1.
    if (aType->FBaseType != tcVariant) return static_cast<std::int32_t>(ReadUInt(p, aType));
    const rtl::Variant v = LoadVariant(p);
    // A one-character string Variant gives its character code; any other Variant uses AsInteger.
    if (IsStringVariant(v)) return static_cast<std::int32_t>(VariantOrdinal(v));
    return v.AsInteger();
}

std::int64_t ReadInt64(const void* p, const TPSTypeRec* aType) {
    FollowReference(p, aType);
    switch (aType->FBaseType) {
        case tcU8: case tcChar: return Load<std::uint8_t>(p);
        case tcS8: return Load<std::int8_t>(p);
        case tcU16: case tcWideChar: return Load<std::uint16_t>(p);
        case tcS16: return Load<std::int16_t>(p);
        case tcU32: return Load<std::uint32_t>(p);
        case tcS32: return Load<std::int32_t>(p);
        case tcS64: return Load<std::int64_t>(p);
        case tcVariant: return LoadVariant(p).AsInt64();
        default: RaiseTypeMismatch();
    }
}

long double ReadReal(const void* p, const TPSTypeRec* aType) {
    FollowReference(p, aType);
    switch (aType->FBaseType) {
        case tcU8: return Load<std::uint8_t>(p);
        case tcS8: return Load<std::int8_t>(p);
        case tcU16: return Load<std::uint16_t>(p);
        case tcS16: return Load<std::int16_t>(p);
        case tcU32: return Load<std::uint32_t>(p);
        case tcS32: return Load<std::int32_t>(p);
        case tcSingle: return Load<float>(p);
        case tcDouble: return Load<double>(p);
        case tcExtended: return LoadExtended(p);
        case tcS64: return static_cast<long double>(Load<std::int64_t>(p));
        // Currency is stored as a scaled 64-bit integer, so it is divided by kScale; with a scale
        // of 10000 a stored 15000 reads as 1.5.
        case tcCurrency: return static_cast<long double>(Load<std::int64_t>(p)) / rtl::Currency::kScale;
        case tcVariant: return LoadVariant(p).AsExtended();
        default: RaiseTypeMismatch();
    }
}

std::int64_t RealToCurrency(long double value) {
    // Rounding uses llrint, so under the default rounding mode a scaled amount of 2.5 units
    // becomes 2 and 3.5 becomes 4.
    return static_cast<std::int64_t>(std::llrint(value * rtl::Currency::kScale));
}

std::int64_t ReadCurrency(const void* p, const TPSTypeRec* aType) {
    FollowReference(p, aType);
    switch (aType->FBaseType) {
        case tcU8: case tcS8: case tcU16: case tcS16: case tcU32: case tcS32: case tcS64:
            // Integers are scaled by kScale in unsigned 64-bit arithmetic, so 3 becomes 30000 with
            // a scale of 10000.
            return static_cast<std::int64_t>(static_cast<std::uint64_t>(ReadInt64(p, aType)) *
                                             rtl::Currency::kScale);
        case tcSingle: case tcDouble: case tcExtended:
            return RealToCurrency(ReadReal(p, aType));
        case tcCurrency: return Load<std::int64_t>(p);
        // Scaled is the Variant's currency already multiplied by the scale, matching tcCurrency
        // storage.
        case tcVariant: return LoadVariant(p).AsCurrency().Scaled;
        default: RaiseTypeMismatch();
    }
}

rtl::AnsiString ReadAnsiString(const void* p, const TPSTypeRec* aType) {
    FollowReference(p, aType);
    switch (aType->FBaseType) {
        // A single byte becomes a one-character string; 16-bit sources are converted by
        // UnicodeToAnsi.
        case tcU8: case tcChar: return rtl::AnsiString(1, static_cast<char>(Load<std::uint8_t>(p)));
        case tcAnsiString: case tcPChar: return *BorrowedAnsi(p);
        case tcVariant: return LoadVariant(p).AsAnsiString();
        case tcWideString: return rtl::UnicodeToAnsi(BorrowedWide(p)->view());
        case tcUnicodeString: return rtl::UnicodeToAnsi(BorrowedUnicode(p)->view());
        case tcWideChar: {
            const char16_t c = Load<char16_t>(p);
            return rtl::UnicodeToAnsi(std::u16string_view(&c, 1));
        }
        default: RaiseTypeMismatch();
    }
}

rtl::UnicodeString ReadUnicodeString(const void* p, const TPSTypeRec* aType) {
    FollowReference(p, aType);
    switch (aType->FBaseType) {
        case tcU8: return rtl::UnicodeString(1, static_cast<char16_t>(Load<std::uint8_t>(p)));
        case tcU16: case tcWideChar: return rtl::UnicodeString(1, Load<char16_t>(p));
        // 8-bit text, including a lone tcChar, is widened with AnsiToUnicode, while tcU8 maps its
        // byte straight to a code unit.
        case tcAnsiString: case tcPChar: return rtl::AnsiToUnicode(BorrowedAnsi(p)->view());
        case tcChar: {
            const char c = Load<char>(p);
            return rtl::AnsiToUnicode(std::string_view(&c, 1));
        }
        case tcVariant: return LoadVariant(p).AsUnicodeString();
        case tcWideString: return rtl::UnicodeString(BorrowedWide(p)->view());
        case tcUnicodeString: return *BorrowedUnicode(p);
        default: RaiseTypeMismatch();
    }
}

rtl::WideString ReadWideString(const void* p, const TPSTypeRec* aType) {
    FollowReference(p, aType);
    if (aType->FBaseType == tcWideString) return rtl::WideString::copyRaw(LoadRef(p));
    if (aType->FBaseType == tcVariant) return LoadVariant(p).AsWideString();
    // Every other type goes through ReadUnicodeString, so this reader accepts whatever that one
    // does and raises for the rest.
    return rtl::WideString(ReadUnicodeString(p, aType).view());
}

void* ReadObject(const void* p, const TPSTypeRec* aType) {
    FollowReference(p, aType);
    // Only class values count as objects; the reference is returned as stored.
    if (aType->FBaseType != tcClass) RaiseTypeMismatch();
    return LoadRef(p);
}

bool ValueToVariant(const void* p, const TPSTypeRec* aType, rtl::Variant& out) {
    if (!aType) {
        out = rtl::Variant::Null();
        return true;
    }
    if (aType->FBaseType == tcPointer) {
        const PointerValue target = LoadPointer(p);
        // Unlike FollowReference, a missing target type returns false rather than raising; only a
        // missing address with a known type raises.
        if (!target.TargetType) return false;
        if (!target.Target) RaiseTypeMismatch();
        p = target.Target;
        aType = target.TargetType;
    }
    switch (aType->FBaseType) {
        case tcU8:
            // A U8 exported as BOOLEAN becomes a boolean Variant (any nonzero byte is true), and a
            // Double exported as TDATETIME becomes a date Variant; other U8 and Double types stay
            // numbers.
            if (IsExportedAs(aType, "BOOLEAN")) out = rtl::Variant(Load<std::uint8_t>(p) != 0);
            else out = rtl::Variant(Load<std::uint8_t>(p));
            return true;
        case tcS8: out = rtl::Variant(Load<std::int8_t>(p)); return true;
        case tcU16: out = rtl::Variant(Load<std::uint16_t>(p)); return true;
        case tcS16: out = rtl::Variant(Load<std::int16_t>(p)); return true;
        case tcU32: out = rtl::Variant(Load<std::uint32_t>(p)); return true;
        case tcS32: out = rtl::Variant(Load<std::int32_t>(p)); return true;
        // Single and Extended values are both stored as double.
        case tcSingle: out = rtl::Variant(static_cast<double>(Load<float>(p))); return true;
        case tcDouble:
            if (IsExportedAs(aType, "TDATETIME")) out = rtl::Variant::FromDate(Load<double>(p));
            else out = rtl::Variant(Load<double>(p));
            return true;
        case tcExtended: out = rtl::Variant(static_cast<double>(LoadExtended(p))); return true;
        case tcAnsiString: out = rtl::Variant(*BorrowedAnsi(p)); return true;
        case tcPChar: out = rtl::Variant(PCharText(p)); return true;
        case tcVariant: out = LoadVariant(p); return true;
        case tcS64: out = rtl::Variant(static_cast<long long>(Load<std::int64_t>(p))); return true;
        case tcChar: out = rtl::Variant(Load<char>(p)); return true;
        case tcWideString: out = rtl::Variant(rtl::WideString::copyRaw(LoadRef(p))); return true;
        case tcWideChar: out = rtl::Variant(Load<char16_t>(p)); return true;
        case tcCurrency: out = rtl::Variant(rtl::Currency::FromScaled(Load<std::int64_t>(p))); return true;
        case tcUnicodeString: out = rtl::Variant(*BorrowedUnicode(p)); return true;
        case tcArray: {
            const TPSTypeRec* element = static_cast<const TPSTypeRec_Array*>(aType)->FArrayType;
            const auto* elements = static_cast<const std::uint8_t*>(LoadRef(p));
            bool ok = false;
            // The element count comes from DynArrayGetLength, and ok is passed back as this
            // conversion's result.
            out = VariantArrayOf(elements, DynArrayGetLength(p, aType), element, ok);
            return ok;
        }
        case tcStaticArray: {
            const auto* arr = static_cast<const TPSTypeRec_StaticArray*>(aType);
            bool ok = false;
            // A static array's FSize elements sit in place at p.
            out = VariantArrayOf(static_cast<const std::uint8_t*>(p), arr->FSize, arr->FArrayType, ok);
            return ok;
        }
        default:
            return false;
    }
}

}  // namespace ps
