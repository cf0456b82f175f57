// The bytecode image format shared by the code generator, the loader, the interpreter and the
// disassembler: header layout, base type codes, opcodes, operand kinds, operator and handler
// sub-codes, table-entry flags, and the in-memory value sizes of every base type on this
// 64-bit machine. Everything here is a constant or a constexpr helper; nothing allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "engine/common/opcodes.h"

namespace ps {

// ---------------------------------------------------------------------------------------------
// Header

// The four bytes every image starts with.
inline constexpr std::string_view ImageMagic = "KRPS";

// The version the writer stamps, and the range the loader accepts.
inline constexpr std::uint32_t ImageVersionWritten = 23;
inline constexpr std::uint32_t ImageVersionOldest = 12;
inline constexpr std::uint32_t ImageVersionNewest = 23;
// From this version on every type entry is followed by an attribute block.
inline constexpr std::uint32_t FirstVersionWithTypeAttributes = 21;

constexpr bool IsAcceptedImageVersion(std::uint32_t version) {
    return version >= ImageVersionOldest && version <= ImageVersionNewest;
}
constexpr bool TypeEntriesCarryAttributes(std::uint32_t version) { return version >= FirstVersionWithTypeAttributes; }

// "No such item": MainProcNo of an image without a main procedure, and an unused offset of
// opPushExceptionHandler (there it reads as the int32 -1).
inline constexpr std::uint32_t NoneIndex = 0xFFFFFFFFu;

// The fixed 28-byte header at offset 0. All fields are little-endian uint32 after the magic.
struct ImageHeader {
    static constexpr std::size_t Size = 28;
    static constexpr std::size_t MagicOffset = 0;
    static constexpr std::size_t VersionOffset = 4;
    static constexpr std::size_t TypeCountOffset = 8;
    static constexpr std::size_t ProcCountOffset = 12;
    static constexpr std::size_t VarCountOffset = 16;
    static constexpr std::size_t MainProcNoOffset = 20;
    static constexpr std::size_t ReservedOffset = 24;

    std::uint32_t Version = ImageVersionWritten;
    std::uint32_t TypeCount = 0;
    std::uint32_t ProcCount = 0;
    std::uint32_t VarCount = 0;
    std::uint32_t MainProcNo = NoneIndex;
    std::uint32_t Reserved = 0;  // written as 0, never read
};

// ---------------------------------------------------------------------------------------------
// Base type codes: one byte per type entry, also the tag of every runtime value.

enum BaseType : std::uint8_t {
    tcReturnAddress = 0,  // executor only: the return-address stack item of a frame
    tcU8 = 1,             // Byte, Boolean (and enumerations of up to 256 values)
    tcS8 = 2,             // ShortInt
    tcU16 = 3,            // Word
    tcS16 = 4,            // SmallInt
    tcU32 = 5,            // LongWord, Cardinal
    tcS32 = 6,            // LongInt, Integer
    tcSingle = 7,
    tcDouble = 8,
    tcExtended = 9,     // x87 80-bit
    tcAnsiString = 10,  // reference-counted 8-bit string
    tcRecord = 11,
    tcArray = 12,    // dynamic array
    tcPointer = 13,  // by-reference item or pointer variable
    tcPChar = 14,
    tcReserved15 = 15,  // unused
    tcVariant = 16,
    tcS64 = 17,         // Int64
    tcChar = 18,        // 8-bit character
    tcWideString = 19,  // 16-bit string, copied on assignment
    tcWideChar = 20,
    tcProcPtr = 21,  // procedural value
    tcStaticArray = 22,
    tcSet = 23,
    tcCurrency = 24,             // int64 holding the amount times 10000
    tcClass = 25,                // object reference
    tcInterface = 26,            // reference-counted interface
    tcNotificationVariant = 27,  // compile time only
    tcUnicodeString = 28,        // reference-counted 16-bit string
};

inline constexpr std::uint8_t LastBaseType = tcUnicodeString;
// Bit 7 of a type entry's code byte: an export name follows the type-specific data.
inline constexpr std::uint8_t tcExportNameFlag = 0x80;
inline constexpr std::uint8_t BaseTypeMask = 0x7F;

// Codes that may stand in a type entry of an image.
constexpr bool IsValidImageTypeCode(std::uint8_t code) {
    return code >= tcU8 && code <= LastBaseType && code != tcReserved15 && code != tcNotificationVariant;
}

// Codes whose values own memory or references that must be released when the value dies.
constexpr bool NeedsFinalization(std::uint8_t code) {
    switch (code) {
        case tcAnsiString:
        case tcRecord:
        case tcArray:
        case tcPointer:
        case tcVariant:
        case tcWideString:
        case tcStaticArray:
        case tcInterface:
        case tcUnicodeString: return true;
        default: return false;
    }
}

constexpr std::string_view BaseTypeName(std::uint8_t code) {
    constexpr std::array<std::string_view, LastBaseType + 1> names = {
        "tcReturnAddress", "tcU8",       "tcS8",          "tcU16",
        "tcS16",           "tcU32",      "tcS32",         "tcSingle",
        "tcDouble",        "tcExtended", "tcAnsiString",  "tcRecord",
        "tcArray",         "tcPointer",  "tcPChar",       "tcReserved15",
        "tcVariant",       "tcS64",      "tcChar",        "tcWideString",
        "tcWideChar",      "tcProcPtr",  "tcStaticArray", "tcSet",
        "tcCurrency",      "tcClass",    "tcInterface",   "tcNotificationVariant",
        "tcUnicodeString"};
    return code <= LastBaseType ? names[code] : std::string_view{};
}

// ---------------------------------------------------------------------------------------------
// Limits of type entries

inline constexpr std::uint32_t MaxShortNameLength = 255;            // class names, proc-ptr info
inline constexpr std::uint32_t MaxExportNameLength = 0x40000000;    // export names and declarations
inline constexpr std::uint32_t StaticArrayCountLimit = 0x20000000;  // element count is below this
inline constexpr std::uint32_t MaxSetBits = 256;
inline constexpr std::size_t GuidSize = 16;

constexpr std::uint32_t SetByteSize(std::uint32_t bitCount) { return (bitCount + 7) / 8; }

// ---------------------------------------------------------------------------------------------
// Constant encoding: how a value of a base type is stored in an operand of kind okConstant and
// in an attribute value.

enum class ConstantLayout : std::uint8_t {
    Invalid,    // the base type has no constant encoding
    Fixed,      // FixedSize bytes
    AnsiText,   // uint32 byte length, then the bytes
    WideText,   // uint32 character count, then two bytes per character
    SetBitmap,  // the set type's byte size
};

struct ConstantEncoding {
    ConstantLayout Layout = ConstantLayout::Invalid;
    std::uint32_t FixedSize = 0;  // only for ConstantLayout::Fixed
};

constexpr ConstantEncoding ConstantEncodingOf(std::uint8_t code) {
    switch (code) {
        case tcU8:
        case tcS8:
        case tcChar: return {ConstantLayout::Fixed, 1};
        case tcU16:
        case tcS16:
        case tcWideChar: return {ConstantLayout::Fixed, 2};
        case tcU32:
        case tcS32:
        case tcSingle:
        case tcProcPtr:  // the procedure number; the method part stays empty
            return {ConstantLayout::Fixed, 4};
        case tcDouble:
        case tcS64:
        case tcCurrency: return {ConstantLayout::Fixed, 8};
        case tcExtended: return {ConstantLayout::Fixed, 10};
        case tcAnsiString:
        case tcPChar: return {ConstantLayout::AnsiText, 0};
        case tcWideString:
        case tcUnicodeString: return {ConstantLayout::WideText, 0};
        case tcSet: return {ConstantLayout::SetBitmap, 0};
        default: return {};
    }
}

// ---------------------------------------------------------------------------------------------
// Procedure and variable table entries

inline constexpr std::uint8_t ProcFlagImported = 0x01;    // host procedure
inline constexpr std::uint8_t ProcFlagExportInfo = 0x02;  // declaration / export info follows
inline constexpr std::uint8_t ProcFlagAttributes = 0x04;  // an attribute block follows
inline constexpr std::uint8_t VarFlagExported = 0x01;     // an export name follows

// The name the writer gives the main procedure.
inline constexpr std::string_view MainProcName = "!MAIN";

// ---------------------------------------------------------------------------------------------
// Instructions

// The opcodes, their arguments and effects: see opcodes.h.

// An operand is a kind byte, a uint32, then kind-specific bytes.
enum OperandKind : std::uint8_t {
    okVariable = 0,      // uint32 variable number
    okConstant = 1,      // uint32 type number, then the constant encoded by its base type
    okElement = 2,       // uint32 variable number, uint32 element index
    okElementByVar = 3,  // uint32 variable number, uint32 variable number of the index
};

inline constexpr std::uint8_t LastOperandKind = okElementByVar;

// Variable numbers: below FirstStackRelativeNumber a global variable; from there on a stack
// item relative to the current frame's return-address item, which has StackRelativeBase.
inline constexpr std::uint32_t FirstStackRelativeNumber = 0x40000000;
inline constexpr std::uint32_t StackRelativeBase = 0x60000000;

constexpr bool IsGlobalVarNumber(std::uint32_t varNo) { return varNo < FirstStackRelativeNumber; }
// Distance from the frame's return-address item: +1 is the first local, -1 the last
// parameter the caller pushed.
constexpr std::int64_t StackRelativeDistance(std::uint32_t varNo) {
    return static_cast<std::int64_t>(varNo) - StackRelativeBase;
}

// Operators of opCalculate.
enum CalcOperator : std::uint8_t {
    coAdd = 0,
    coSubtract = 1,
    coMultiply = 2,
    coDivide = 3,
    coModulo = 4,
    coShiftLeft = 5,
    coShiftRight = 6,
    coAnd = 7,
    coOr = 8,
    coXor = 9,
    coAs = 10,
};

constexpr std::string_view CalcOperatorName(std::uint8_t op) {
    constexpr std::array<std::string_view, coAs + 1> names = {"coAdd",    "coSubtract",  "coMultiply",   "coDivide",
                                                              "coModulo", "coShiftLeft", "coShiftRight", "coAnd",
                                                              "coOr",     "coXor",       "coAs"};
    return op <= coAs ? names[op] : std::string_view{};
}

// Operators of opCompare.
enum CompareOperator : std::uint8_t {
    cmpGreaterEqual = 0,
    cmpLessEqual = 1,
    cmpGreater = 2,
    cmpLess = 3,
    cmpNotEqual = 4,
    cmpEqual = 5,
    cmpIn = 6,
    cmpIs = 7,
};

constexpr std::string_view CompareOperatorName(std::uint8_t op) {
    constexpr std::array<std::string_view, cmpIs + 1> names = {
        "cmpGreaterEqual", "cmpLessEqual", "cmpGreater", "cmpLess", "cmpNotEqual", "cmpEqual", "cmpIn", "cmpIs"};
    return op <= cmpIs ? names[op] : std::string_view{};
}

// Sub-codes of opPopExceptionHandler: which part of a protected block ends here.
enum HandlerSubCode : std::uint8_t {
    ehEndTry = 0,
    ehEndFinally = 1,
    ehEndExcept = 2,
    ehEndFinally2 = 3,
};

constexpr std::string_view HandlerSubCodeName(std::uint8_t code) {
    constexpr std::array<std::string_view, ehEndFinally2 + 1> names = {"ehEndTry", "ehEndFinally", "ehEndExcept",
                                                                       "ehEndFinally2"};
    return code <= ehEndFinally2 ? names[code] : std::string_view{};
}

// ---------------------------------------------------------------------------------------------
// In-memory value sizes on this machine (64-bit references). This is the one table every
// layout decision of the runtime derives from.

inline constexpr std::uint32_t ReferenceSize = 8;

// tcReturnAddress: calling procedure record, return position, saved stack base.
inline constexpr std::uint32_t ReturnAddressProcOffset = 0;
inline constexpr std::uint32_t ReturnAddressPositionOffset = 8;
inline constexpr std::uint32_t ReturnAddressStackBaseOffset = 12;
// tcPointer: target address, target type record, owned flag (one word each).
inline constexpr std::uint32_t PointerTargetOffset = 0;
inline constexpr std::uint32_t PointerTypeOffset = 8;
inline constexpr std::uint32_t PointerOwnedOffset = 16;
// tcProcPtr: procedure number, then a method pointer (code, data).
inline constexpr std::uint32_t ProcPtrProcNoOffset = 0;
inline constexpr std::uint32_t ProcPtrCodeOffset = 8;
inline constexpr std::uint32_t ProcPtrDataOffset = 16;

struct ValueSize {
    std::uint32_t Bytes = 0;
    // The size depends on the type entry (fields, element count, bit count), not on the code.
    bool Computed = false;
};

inline constexpr std::array<ValueSize, LastBaseType + 1> ValueSizes = {{
    {16, false},             // tcReturnAddress
    {1, false},              // tcU8
    {1, false},              // tcS8
    {2, false},              // tcU16
    {2, false},              // tcS16
    {4, false},              // tcU32
    {4, false},              // tcS32
    {4, false},              // tcSingle
    {8, false},              // tcDouble
    {10, false},             // tcExtended
    {ReferenceSize, false},  // tcAnsiString
    {0, true},               // tcRecord: sum of the field sizes, packed
    {ReferenceSize, false},  // tcArray
    {24, false},             // tcPointer
    {ReferenceSize, false},  // tcPChar
    {0, false},              // tcReserved15
    {16, false},             // tcVariant
    {8, false},              // tcS64
    {1, false},              // tcChar
    {ReferenceSize, false},  // tcWideString
    {2, false},              // tcWideChar
    {24, false},             // tcProcPtr
    {0, true},               // tcStaticArray: element size times element count
    {0, true},               // tcSet: SetByteSize of the bit count
    {8, false},              // tcCurrency
    {ReferenceSize, false},  // tcClass
    {ReferenceSize, false},  // tcInterface
    {0, false},              // tcNotificationVariant
    {ReferenceSize, false},  // tcUnicodeString
}};

// Size of a value of the code, or 0 for codes whose size is computed per type (and unknown codes).
constexpr std::uint32_t FixedValueSize(std::uint8_t code) { return code <= LastBaseType ? ValueSizes[code].Bytes : 0; }
constexpr bool IsValueSizeComputed(std::uint8_t code) { return code <= LastBaseType && ValueSizes[code].Computed; }

// Stack items (type record reference followed by the value) are rounded up to this.
inline constexpr std::uint32_t StackItemAlign = 8;

constexpr std::uint64_t AlignToStackItem(std::uint64_t size) {
    return (size + StackItemAlign - 1) / StackItemAlign * StackItemAlign;
}

static_assert(sizeof(void*) == ReferenceSize, "value layouts assume 64-bit references");
static_assert(ValueSizes[tcPointer].Bytes == 3 * ReferenceSize);
static_assert(ValueSizes[tcProcPtr].Bytes == ProcPtrDataOffset + ReferenceSize);
static_assert(ValueSizes[tcReturnAddress].Bytes == ReturnAddressStackBaseOffset + 4);
static_assert(std::numeric_limits<long double>::digits == 64, "tcExtended values are stored as x87 80-bit long double");

}  // namespace ps
