// Watch texts of script values, by base type, and the walk through an object's published
// properties.
#include "engine/component/watch_text.h"

#include <string>

#include "engine/runtime/values/values.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/float_text.h"
#include "platform/format_settings.h"

namespace ps {

namespace {

// Texts shorter than this get leading blanks in FloatWatchText; a longer text is returned as it
// is.
constexpr std::size_t FloatWatchWidth = 23;

// Two overloads keep each value's sign as it widens to 64 bits: a tcU32 holding 4294967295 prints
// as that number, not as -1.
rtl::AnsiString Decimal(std::int64_t value) { return rtl::AnsiString(std::to_string(value)); }
rtl::AnsiString Decimal(std::uint64_t value) { return rtl::AnsiString(std::to_string(value)); }

// The quoted form of a 16-bit text, converted to the system's code page first.
rtl::AnsiString QuotedWideText(std::u16string_view text) { return QuotedWatchText(rtl::UnicodeToAnsi(text).view()); }

// "(" fields ")" of a record value.
rtl::AnsiString RecordWatchText(const std::uint8_t* value, const TPSTypeRec* type) {
    // The dynamic_cast checks that the type really describes a record before its field offsets and
    // types are read; any other kind of type record gives [Invalid].
    const auto* record = dynamic_cast<const TPSTypeRec_Record*>(type);
    if (!record) return "[Invalid]";
    std::string text = "(";
    for (std::uint32_t i = 0; i < record->FieldCount(); ++i) {
        if (i > 0) text += ", ";
        // Each field is read at its real offset from the record's start. Fields get an empty path,
        // so an object field inside a record shows only its class name.
        text += ValueWatchText(value + record->FRealFieldOffsets[i], record->FFieldTypes[i], {}).view();
    }
    return rtl::AnsiString(text + ")");
}

// "[" elements "]" of `count` consecutive values of one type.
rtl::AnsiString ElementsWatchText(const std::uint8_t* elements, std::uint32_t count, const TPSTypeRec* element) {
    std::string text = "[";
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i > 0) text += ", ";
        // Element i starts i element sizes after the first. The product is taken in size_t, so it
        // is not limited to 32 bits. Elements, like fields, get an empty path.
        text += ValueWatchText(elements + static_cast<std::size_t>(i) * element->FRealSize, element, {}).view();
    }
    return rtl::AnsiString(text + "]");
}

rtl::AnsiString DynamicArrayWatchText(const void* value, const TPSTypeRec* type) {
    const auto* array = dynamic_cast<const TPSTypeRec_Array*>(type);
    if (!array || !array->FArrayType) return "[Invalid]";
    // The value holds a pointer to the elements, and the length comes from the array's header. A
    // null pointer counts as length 0 and shows as [], and so does a negative length.
    auto* elements = static_cast<std::uint8_t*>(LoadRef(value));
    const std::int32_t length = elements ? DynArrayHeaderOf(elements)->Length : 0;
    return ElementsWatchText(elements, length > 0 ? static_cast<std::uint32_t>(length) : 0, array->FArrayType);
}

rtl::AnsiString StaticArrayWatchText(const void* value, const TPSTypeRec* type) {
    const auto* array = dynamic_cast<const TPSTypeRec_StaticArray*>(type);
    if (!array || !array->FArrayType) return "[Invalid]";
    // A static array's FSize elements sit in the value itself, with no pointer to follow.
    return ElementsWatchText(static_cast<const std::uint8_t*>(value), array->FSize, array->FArrayType);
}

// A copy of the Variant a value holds (it may sit at an unaligned address).
rtl::Variant LoadVariant(const void* value) {
    VariantAt v(const_cast<void*>(value));
    return *v;
}

// Strips every character with code 32 or below from both ends, so a path piece " Owner " is looked
// up as "Owner"; an all-blank piece becomes empty.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

// Shown for a property whose value cannot be read (no getter for its kind).
constexpr const char* UnreadableProperty = "[Unknown]";

rtl::AnsiString EnumerationWatchText(const rtl::TPropInfo& property, std::int64_t ordinal) {
    // The ordinal indexes the property's enum names. With three names, ordinal 5 or any negative
    // ordinal falls through and shows as the number.
    if (ordinal >= 0 && static_cast<std::uint64_t>(ordinal) < property.EnumNames.size())
        return property.EnumNames[static_cast<std::size_t>(ordinal)];
    return Decimal(ordinal);  // a value without a known name
}

// The watch text of a published property that is not an object.
rtl::AnsiString PropertyWatchText(const rtl::TPropInfo& property, rtl::TObject& object) {
    using K = rtl::TTypeKind;
    // Every readable kind needs its getter, and a missing getter gives [Unknown]. A character
    // property shows as "#" and its code, so code 65 gives #65.
    switch (property.Kind) {
        case K::tkInteger:
        case K::tkInt64:
            return property.GetOrd ? Decimal(property.GetOrd(object)) : UnreadableProperty;
        case K::tkChar:
        case K::tkWChar:
            return property.GetOrd ? "#" + Decimal(property.GetOrd(object)) : UnreadableProperty;
        case K::tkEnumeration:
            return property.GetOrd ? EnumerationWatchText(property, property.GetOrd(object)) : UnreadableProperty;
        case K::tkFloat:
            // Float properties use the runtime's fixed conversion, not the 23-character form that
            // script floats get.
            return property.GetFloat ? rtl::UnicodeToAnsi(rtl::FloatToFixed12(property.GetFloat(object)).view())
                                     : UnreadableProperty;
        case K::tkString:
        case K::tkLString:
        case K::tkWString:
        case K::tkUString:
            // Quotes around the text as it is: property texts are not quoted character by character.
            return property.GetStr ? "'" + rtl::UnicodeToAnsi(property.GetStr(object).view()) + "'"
                                   : UnreadableProperty;
        // Sets, methods and Variants are named by kind only; their getters are not called.
        case K::tkSet: return "[Set]";
        case K::tkMethod: return "[Method]";
        case K::tkVariant: return "[Variant]";
        default: return "[Unknown]";
    }
}

}  // namespace

// open tracks whether a quoted run still needs its closing quote. A control character closes the
// run first, so "x" followed by a tab gives 'x'#9, and "it's" gives 'it''s'. Bytes of 128 and up
// stay inside quotes, because the test is on the unsigned code.
rtl::AnsiString QuotedWatchText(std::string_view text) {
    if (text.empty()) return "''";
    std::string quoted;
    bool open = false;  // inside a quoted run
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 32) {
            if (open) quoted += '\'';
            open = false;
            quoted += '#';
            quoted += std::to_string(code);
            continue;
        }
        if (!open) quoted += '\'';
        open = true;
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    if (open) quoted += '\'';
    return rtl::AnsiString(quoted);
}

rtl::AnsiString FloatWatchText(long double value) {
    const rtl::TFormatSettings pointDecimals;  // the runtime's plain conversion always writes "."
    // Exponent format with precision 15 and 4 exponent digits; the UTF-16 result is converted back
    // to the system code page.
    std::string text = rtl::UnicodeToAnsi(rtl::FloatToStrF(value, rtl::ffExponent, 15, 4, pointDecimals).view()).str();
    // Right-aligned in the width: a blank where a positive number has no sign; infinities and
    // NaN are padded the same way.
    if (text.size() < FloatWatchWidth) text.insert(0, FloatWatchWidth - text.size(), ' ');
    return rtl::AnsiString(text);
}

// Only one level of reference is followed. When the target is itself a pointer, ValueWatchText
// shows Nil for it.
rtl::AnsiString CellWatchText(const TPSVariant* cell, std::string_view path) {
    if (!cell) return "nil";
    const TPSTypeRec* type = cell->FType;
    const void* value = cell->Data();
    if (!type) return "[Invalid]";
    if (type->FBaseType == tcPointer) {
        // A by-reference item (a var parameter, a pointer variable) shows what it refers to.
        const PointerValue target = LoadPointer(value);
        if (!target.Target || !target.TargetType) return "nil";
        value = target.Target;
        type = target.TargetType;
    }
    return ValueWatchText(value, type, path);
}

// type must not be null; CellWatchText checks this before calling. Unsigned widths widen to uint64
// and signed ones to int64, so a byte with all bits set shows 255 as tcU8 and -1 as tcS8.
rtl::AnsiString ValueWatchText(const void* value, const TPSTypeRec* type, std::string_view path) {
    switch (type->FBaseType) {
        case tcU8: return Decimal(std::uint64_t{Load<std::uint8_t>(value)});
        case tcU16: return Decimal(std::uint64_t{Load<std::uint16_t>(value)});
        case tcU32: return Decimal(std::uint64_t{Load<std::uint32_t>(value)});
        case tcS8: return Decimal(std::int64_t{Load<std::int8_t>(value)});
        case tcS16: return Decimal(std::int64_t{Load<std::int16_t>(value)});
        case tcS32: return Decimal(std::int64_t{Load<std::int32_t>(value)});
        case tcS64: return Decimal(Load<std::int64_t>(value));
        case tcSingle: return FloatWatchText(Load<float>(value));
        case tcDouble: return FloatWatchText(Load<double>(value));
        case tcExtended: return FloatWatchText(LoadExtended(value));
        case tcAnsiString: return QuotedWatchText(BorrowedAnsi(value)->view());
        case tcPChar: {
            // A nil PChar shows nil before any text is read through it.
            if (!LoadRef(value)) return "nil";
            const BorrowedAnsi text(value);
            return QuotedWatchText(std::string_view(text->c_str()));  // up to the terminating zero
        }
        case tcChar: {
            // A single character goes through the same quoting, so a control character shows as
            // #nn without quotes and a quote shows as ''''.
            const char c = Load<char>(value);
            return QuotedWatchText(std::string_view(&c, 1));
        }
        case tcWideString: return QuotedWideText(BorrowedWide(value)->view());
        case tcUnicodeString: return QuotedWideText(BorrowedUnicode(value)->view());
        case tcWideChar: {
            const char16_t c = Load<char16_t>(value);
            return QuotedWideText(std::u16string_view(&c, 1));
        }
        case tcRecord: return RecordWatchText(static_cast<const std::uint8_t*>(value), type);
        case tcArray: return DynamicArrayWatchText(value, type);
        case tcStaticArray: return StaticArrayWatchText(value, type);
        case tcPointer: return "Nil";
        case tcProcPtr: return "Proc: " + Decimal(std::uint64_t{LoadProcPtr(value).ProcNo});
        // Only class values use path; every other kind ignores it.
        case tcClass: return ObjectWatchText(static_cast<rtl::TObject*>(LoadRef(value)), path);
        case tcInterface: return "Interface";
        case tcVariant: return VariantWatchText(LoadVariant(value));
        default: return "[Invalid]";
    }
}

// Only string Variants are quoted. Other kinds use the Variant's own text conversion, and a
// conversion that throws an rtl::Exception shows the message instead of ending the watch.
rtl::AnsiString VariantWatchText(const rtl::Variant& v) {
    switch (v.VType) {
        case rtl::varDispatch: return "Variant(IDispatch)";
        case rtl::varNull: return "Null";
        case rtl::varOleStr:
        case rtl::varString: return QuotedWatchText(v.AsAnsiString().view());
        default: break;
    }
    try {
        return v.AsAnsiString();
    } catch (const rtl::Exception& e) {
        return "Exception: " + e.Message();
    }
}

rtl::AnsiString ObjectWatchText(rtl::TObject* object, std::string_view path) {
    // Each turn takes the next dot-separated name off path. For "OWNER.NAME", OWNER is looked up
    // first, and if it is an object property the loop goes on from its value with path "NAME". A
    // non-object property ends the walk even when names remain. A trailing dot, as in "OWNER.",
    // leaves an empty path, so the class name is shown.
    for (;;) {
        if (!object) return "nil";
        if (path.empty()) return object->ClassName();
        const std::size_t dot = path.find('.');
        const std::string_view name = TrimBlanks(path.substr(0, dot));
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
        const rtl::TPropInfo* property = object->ClassType()->FindProperty(name);
        if (!property) return "Unknown Identifier";
        if (property->Kind != rtl::TTypeKind::tkClass) return PropertyWatchText(*property, *object);
        if (!property->GetOrd) return UnreadableProperty;
        // An object property holds its object's address; the walk goes on from that object.
        object = reinterpret_cast<rtl::TObject*>(static_cast<std::intptr_t>(property->GetOrd(*object)));
    }
}

}  // namespace ps
