// opCompare: dest := (left op right). The left operand's code decides; the right operand is
// read with the reader that fits it.
#include <compare>
#include <cstring>
#include <optional>

#include "engine/runtime/exec/exec.h"
#include "engine/runtime/host_calls/object_hooks.h"
#include "engine/runtime/interpreter/common_comparisons.h"
#include "engine/runtime/interpreter/operand_access.h"
#include "engine/runtime/interpreter/temp_scope.h"
#include "engine/runtime/values/value_readers.h"
#include "engine/runtime/values/values.h"

namespace ps {

namespace {

// The outcome of a comparison, or why it could not be made.
struct CompareResult {
    // TypeMismatch is reported as ErTypeMismatch and OutOfRecordRange as erOutofRecordRange; only
    // IsElement yields OutOfRecordRange. Value is false unless a comparison was made.
    enum Kind { Value, TypeMismatch, OutOfRecordRange } kind = Value;
    bool value = false;
};

// Returned wherever the right operand does not fit the left's code; its value stays false.
constexpr CompareResult Mismatch{CompareResult::TypeMismatch};
CompareResult Result(bool value) { return {CompareResult::Value, value}; }

// Which operators each left code takes.
bool OrderedCode(std::uint8_t code) {  // <, >
    // The ranges rely on the numeric order of the type codes. Sets are left out because
    // CompareSets only defines subset, superset and equality.
    return (code >= tcU8 && code <= tcAnsiString) || code == tcPChar || (code >= tcVariant && code <= tcWideChar) ||
           code == tcCurrency || code == tcUnicodeString;
}

bool OrderedOrSetCode(std::uint8_t code) { return OrderedCode(code) || code == tcSet; }  // <=, >=

// Wider than OrderedCode: records, procedure pointers, sets and interfaces can be tested only for
// equality.
bool EqualityCode(std::uint8_t code) {  // =, <>
    return (code >= tcU8 && code <= tcRecord) || code == tcPChar || (code >= tcVariant && code <= tcProcPtr) ||
           (code >= tcSet && code <= tcInterface) || code == tcUnicodeString;
}

// Checked after references are followed and before the switch in CompareValues, so a rejected code
// gives a mismatch without reading the right operand. cmpIs and cmpIn never come here, and the
// default case covers = and <>.
bool Accepts(std::uint8_t op, std::uint8_t code) {
    switch (op) {
        case cmpGreaterEqual: case cmpLessEqual: return OrderedOrSetCode(code);
        case cmpGreater: case cmpLess: return OrderedCode(code);
        default: return EqualityCode(code);
    }
}

// Turns a three-way string comparison into the operator's answer: for instance, an order of less
// makes cmpLessEqual and cmpNotEqual hold and cmpGreater fail.
bool HoldsOrdering(std::uint8_t op, std::strong_ordering order) {
    switch (op) {
        case cmpGreaterEqual: return order >= 0;
        case cmpLessEqual: return order <= 0;
        case cmpGreater: return order > 0;
        case cmpLess: return order < 0;
        case cmpNotEqual: return order != 0;
        default: return order == 0;
    }
}

rtl::TVarCompareOp VariantOperator(std::uint8_t op) {
    switch (op) {
        case cmpGreaterEqual: return rtl::TVarCompareOp::GreaterEqual;
        case cmpLessEqual: return rtl::TVarCompareOp::LessEqual;
        case cmpGreater: return rtl::TVarCompareOp::Greater;
        case cmpLess: return rtl::TVarCompareOp::Less;
        case cmpNotEqual: return rtl::TVarCompareOp::NotEqual;
        default: return rtl::TVarCompareOp::Equal;
    }
}

// Decides whether a Byte on the left is compared as a one-character string (AnsiString or PChar on
// the right) or as a number.
bool IsAnsiText(const TPSTypeRec* type) {
    return type->FBaseType == tcAnsiString || type->FBaseType == tcPChar;
}

// Every element of `a` is in `b`.
bool IsSubset(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t size) {
    // A bit set in a but clear in b disproves it; for example a = 0b0101 and b = 0b0111 gives a &
    // ~b = 0, so a is a subset. A size of 0 gives true.
    for (std::uint32_t i = 0; i < size; ++i)
        if ((a[i] & ~b[i]) != 0) return false;
    return true;
}

CompareResult CompareSets(std::uint8_t op, const void* left, const TPSTypeRec* leftType, const void* right,
                          const TPSTypeRec* rightType) {
    // Both operands must share the very same type record, so sets of separately declared types are
    // mismatched even when their sizes agree.
    if (rightType != leftType) return Mismatch;
    const std::uint32_t size = static_cast<const TPSTypeRec_Set*>(leftType)->FByteSize;
    const auto* a = static_cast<const std::uint8_t*>(left);
    const auto* b = static_cast<const std::uint8_t*>(right);
    switch (op) {
        // left >= right means left contains right, so the operands are passed to IsSubset swapped.
        case cmpGreaterEqual: return Result(IsSubset(b, a, size));
        case cmpLessEqual: return Result(IsSubset(a, b, size));
        case cmpNotEqual: return Result(std::memcmp(a, b, size) != 0);
        default: return Result(std::memcmp(a, b, size) == 0);
    }
}

CompareResult CompareProcPtrs(std::uint8_t op, const void* left, const void* right, const TPSTypeRec* rightType) {
    if (rightType->FBaseType != tcProcPtr) return Mismatch;
    const ProcPtrValue a = LoadProcPtr(left);
    const ProcPtrValue b = LoadProcPtr(right);
    // Equal numbers decide unless the number is 0, when the Data fields must match too; for
    // example {0, x} and {0, y} with x ≠ y differ.
    const bool equal = a.ProcNo == b.ProcNo && (a.ProcNo != 0 || a.Data == b.Data);
    // Any operator other than cmpEqual yields the negation.
    return Result(op == cmpEqual ? equal : !equal);
}

CompareResult CompareValues(std::uint8_t op, const void* left, const TPSTypeRec* leftType, const void* right,
                            const TPSTypeRec* rightType) {
    // On a miss, result is left unwritten and the general path below reads both operands again.
    if (bool result = false; CompareCommonValues(op, left, leftType->FBaseType, right, rightType->FBaseType, result))
        return Result(result);
    // Both pointers and types are replaced by those of the referenced values, so the code switched
    // on below is the value's own.
    FollowReference(left, leftType);
    FollowReference(right, rightType);
    const std::uint8_t code = leftType->FBaseType;
    if (!Accepts(op, code)) return Mismatch;
    switch (code) {
        case tcU8:
            if (IsAnsiText(rightType)) {
                const rtl::AnsiString a(1, static_cast<char>(Load<std::uint8_t>(left)));
                return Result(HoldsOrdering(op, a <=> ReadAnsiString(right, rightType)));
            }
            // A right operand that is not text is read as a 32-bit unsigned number.
            return Result(Holds(op, std::uint32_t{Load<std::uint8_t>(left)}, ReadUInt(right, rightType)));
        // Unsigned left codes read the right operand unsigned and signed ones read it signed, so a
        // Byte 0 against an Integer -1 compares 0 with 4294967295 and is less.
        case tcU16: return Result(Holds(op, std::uint32_t{Load<std::uint16_t>(left)}, ReadUInt(right, rightType)));
        case tcU32: return Result(Holds(op, Load<std::uint32_t>(left), ReadUInt(right, rightType)));
        case tcS8: return Result(Holds(op, std::int32_t{Load<std::int8_t>(left)}, ReadInt(right, rightType)));
        case tcS16: return Result(Holds(op, std::int32_t{Load<std::int16_t>(left)}, ReadInt(right, rightType)));
        case tcS32: return Result(Holds(op, Load<std::int32_t>(left), ReadInt(right, rightType)));
        case tcS64: return Result(Holds(op, Load<std::int64_t>(left), ReadInt64(right, rightType)));
        // Single, Double and Extended all go through ReadReal, so mixed kinds compare in one
        // common type.
        case tcSingle: case tcDouble: case tcExtended:
            return Result(Holds(op, ReadReal(left, leftType), ReadReal(right, rightType)));
        // The left's raw 64-bit cell is compared with what ReadCurrency gives for the right
        // operand.
        case tcCurrency: return Result(Holds(op, Load<std::int64_t>(left), ReadCurrency(right, rightType)));
        case tcChar: {
            // A Char becomes a one-character AnsiString, so a Char against a string compares as
            // two strings.
            const rtl::AnsiString a(1, Load<char>(left));
            return Result(HoldsOrdering(op, a <=> ReadAnsiString(right, rightType)));
        }
        case tcAnsiString: case tcPChar:
            return Result(HoldsOrdering(op, *BorrowedAnsi(left) <=> ReadAnsiString(right, rightType)));
        case tcWideChar: {
            const rtl::UnicodeString a(1, Load<char16_t>(left));
            return Result(HoldsOrdering(op, a <=> ReadUnicodeString(right, rightType)));
        }
        case tcWideString: case tcUnicodeString:
            return Result(HoldsOrdering(op, ReadUnicodeString(left, leftType) <=> ReadUnicodeString(right, rightType)));
        case tcVariant: {
            if (rightType->FBaseType == tcVariant) {
                // Both Variants are compared where they stand.
                VariantAt a(const_cast<void*>(left));
                VariantAt b(const_cast<void*>(right));
                return Result(rtl::VarCompare(*a, *b, VariantOperator(op)));
            }
            // A right operand that is not a Variant is converted into a temporary one; an Integer
            // is wrapped directly, and a failed conversion is a mismatch.
            rtl::Variant b;
            if (rightType->FBaseType == tcS32) b = rtl::Variant(Load<std::int32_t>(right));
            else if (!ValueToVariant(right, rightType, b)) return Mismatch;
            VariantAt a(const_cast<void*>(left));
            return Result(rtl::VarCompare(*a, b, VariantOperator(op)));
        }
        case tcSet:
            return CompareSets(op, left, leftType, right, rightType);
        case tcRecord: {
            // Records need the same type record and are equal only when all FRealSize bytes match.
            if (rightType != leftType) return Mismatch;
            const bool equal = std::memcmp(left, right, leftType->FRealSize) == 0;
            return Result(op == cmpEqual ? equal : !equal);
        }
        case tcProcPtr:
            return CompareProcPtrs(op, left, right, rightType);
        case tcClass: case tcInterface: {
            // Only a class against a class or an interface against an interface; equality is
            // identity of the stored references.
            if (rightType->FBaseType != code) return Mismatch;
            const bool equal = LoadRef(left) == LoadRef(right);
            return Result(op == cmpEqual ? equal : !equal);
        }
        default:
            return Mismatch;
    }
}

// left in right: right a set (left read as an element number) or an array of Variants.
CompareResult IsElement(const void* left, const TPSTypeRec* leftType, const void* right, const TPSTypeRec* rightType) {
    // Only the right operand's reference is followed; the left is read through its own type by
    // ReadUInt or ValueToVariant.
    FollowReference(right, rightType);
    if (rightType->FBaseType == tcSet) {
        const std::uint32_t element = ReadUInt(left, leftType);
        const auto* set = static_cast<const TPSTypeRec_Set*>(rightType);
        // For example, element 40 against a set of 32 bits is reported as out of range rather than
        // as false.
        if (element >= set->FBitSize) return {CompareResult::OutOfRecordRange};
        const auto* bits = static_cast<const std::uint8_t*>(right);
        // Element 10 is bit 2 of byte 1.
        return Result((bits[element / 8] >> (element % 8)) & 1);
    }
    const TPSTypeRec* elementType = ArrayElementType(rightType);
    // Only arrays of Variants are searched.
    if (!elementType || elementType->FBaseType != tcVariant) return Mismatch;
    rtl::Variant value;
    if (!ValueToVariant(left, leftType, value)) return Mismatch;
    // A dynamic array's cell holds a pointer to its elements, while a static array's elements lie
    // in the cell itself.
    const auto* elements = static_cast<const std::uint8_t*>(rightType->FBaseType == tcArray ? LoadRef(right) : right);
    const std::int64_t count = rightType->FBaseType == tcArray
                                   ? DynArrayGetLength(right, rightType)
                                   : static_cast<const TPSTypeRec_StaticArray*>(rightType)->FSize;
    for (std::int64_t i = 0; i < count; ++i) {
        VariantAt element(const_cast<std::uint8_t*>(elements) + static_cast<std::size_t>(i) * elementType->FRealSize);
        // The first equal element ends the search; an empty array gives false.
        if (rtl::VarCompare(value, *element, rtl::TVarCompareOp::Equal)) return Result(true);
    }
    return Result(false);
}

// Stores a Boolean into a comparison's destination; false for a code that cannot hold one.
bool StoreBoolean(std::uint8_t* dest, const TPSTypeRec* destType, bool value) {
    switch (destType->FBaseType) {
        // True is stored as 1 in the destination's own width, for signed and unsigned codes alike.
        case tcU8: case tcS8: Store<std::uint8_t>(dest, value ? 1 : 0); return true;
        case tcU16: case tcS16: Store<std::uint16_t>(dest, value ? 1 : 0); return true;
        case tcU32: case tcS32: Store<std::uint32_t>(dest, value ? 1 : 0); return true;
        case tcVariant: {
            VariantAt v(dest);
            *v = rtl::Variant(value);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

// left is right: an object of the class the right side's type number names, or a descendant.
bool TPSExec::CheckClassTest(const void* left, const TPSTypeRec* leftType, const void* right,
                             const TPSTypeRec* rightType, bool& result) {
    // False here becomes a type mismatch in CompareOperands, as it does when the type number names
    // no class.
    if (leftType->FBaseType != tcClass || rightType->FBaseType != tcU32) return false;
    const TPSTypeRec* classType = GetTypeNo(Load<std::uint32_t>(right));
    if (!classType || classType->FBaseType != tcClass) return false;
    void* object = LoadRef(left);
    // A nil object is in no class, and the hook is not consulted.
    if (!object) {
        result = false;
        return true;
    }
    const auto inheritsFrom = ObjectHooks().InheritsFrom;
    // Without an InheritsFrom hook the test cannot be made and is reported as a mismatch.
    if (!inheritsFrom) return false;
    result = inheritsFrom(object, static_cast<const TPSTypeRec_Class*>(classType)->FCN.view());
    return true;
}

void TPSExec::DoCompare() {
    TempScope temps(FTempVars);
    std::uint8_t op = 0;
    // The operator byte comes first; a missing byte is reported as ErOutOfRange.
    if (!ReadU8(op)) {
        CMD_Err(ErOutOfRange);
        return;
    }
    Operand dest, left, right;
    // A failed operand read returns here without a further report from this method.
    if (!ReadWritableOperand(dest) || !ReadOperand(left) || !ReadOperand(right)) return;
    // cmpIs is the highest operator taken; anything above it is rejected only after all operands
    // have been read.
    if (op > cmpIs) {
        CMD_Err(erInvalidOpcodeParameter);
        return;
    }
    CompareOperands(op, dest, left, right);
}

void TPSExec::CompareOperands(std::uint8_t op, const Operand& dest, const Operand& left, const Operand& right) {
    CompareResult outcome;
    if (op == cmpIs) {
        bool value = false;
        outcome = CheckClassTest(left.P, left.aType, right.P, right.aType, value) ? Result(value) : Mismatch;
    } else if (op == cmpIn) {
        outcome = IsElement(left.P, left.aType, right.P, right.aType);
    } else {
        outcome = CompareValues(op, left.P, left.aType, right.P, right.aType);
    }
    // On either error nothing is stored into the destination.
    if (outcome.kind == CompareResult::OutOfRecordRange) {
        CMD_Err(erOutofRecordRange);
        return;
    }
    // A destination code that cannot hold a Boolean is reported as a type mismatch, like a failed
    // comparison.
    if (outcome.kind == CompareResult::TypeMismatch || !StoreBoolean(dest.P, dest.aType, outcome.value)) {
        CMD_Err(ErTypeMismatch);
    }
}

}  // namespace ps
