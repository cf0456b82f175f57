// The script's comparison operators on Variants.
//
// Empty and Null are ordered below every value (Empty below Null), each equal only to itself;
// VarCompareValue calls them not comparable (vrNotEqual) with anything else. Two texts compare
// by character codes (letter case counts); a Boolean and a text compare as texts ("True",
// "False"); two Booleans, and an integer up to 32 bits against a Boolean on the right, compare
// as Booleans (False before True); a date against anything compares as dates (a text read as a date);
// everything else compares as numbers, a text being read as a number (EVariantError when it is
// none), a Boolean on the left counting as -1 or 0.
#include <cmath>
#include <compare>
#include <cstdint>

#include "platform/variant.h"
#include "platform/variant_errors.h"
#include "platform/variant_values.h"

namespace rtl {

using namespace variant_values;

namespace {

__extension__ typedef __int128 Int128;

const char* opSymbol(TVarCompareOp op) {
    switch (op) {
        case TVarCompareOp::Equal: return "=";
        case TVarCompareOp::NotEqual: return "<>";
        case TVarCompareOp::Less: return "<";
        case TVarCompareOp::LessEqual: return "<=";
        case TVarCompareOp::Greater: return ">";
        case TVarCompareOp::GreaterEqual: return ">=";
    }
    return "?";
}

void checkComparable(const Variant& left, const Variant& right, const char* op) {
    if (KindOf(left.VType) == VarKind::Other || KindOf(right.VType) == VarKind::Other)
        variant_errors::RaiseInvalidOp(left.VType, op, right.VType);
}

bool isIntegral(VarKind k) { return k == VarKind::Boolean || k == VarKind::Integer || k == VarKind::Int64; }

std::partial_ordering compareTexts(const Variant& left, const Variant& right) {
    if (left.VType == varString && right.VType == varString)
        return AnsiString::viewRaw(left.VString) <=> AnsiString::viewRaw(right.VString);
    return ReadText(left, varUString).view() <=> ReadText(right, varUString).view();
}

std::partial_ordering compareNumbers(const Variant& left, const Variant& right) {
    VarKind l = KindOf(left.VType), r = KindOf(right.VType);
    if (isIntegral(l) && isIntegral(r)) return ReadInt64(left, varInt64) <=> ReadInt64(right, varInt64);
    bool exactAmounts = (isIntegral(l) || l == VarKind::Currency) && (isIntegral(r) || r == VarKind::Currency);
    if (exactAmounts) {
        auto scaled = [](const Variant& v) -> Int128 {
            return v.VType == varCurrency ? Int128(v.VCurrency) : Int128(ReadInt64(v, varInt64)) * Currency::kScale;
        };
        return scaled(left) <=> scaled(right);
    }
    return ReadDouble(left, varDouble) <=> ReadDouble(right, varDouble);
}

// Both operands are values (neither Empty nor Null).
std::partial_ordering compareValues(const Variant& left, const Variant& right) {
    VarKind l = KindOf(left.VType), r = KindOf(right.VType);
    if (l == VarKind::String && r == VarKind::String) return compareTexts(left, right);
    if ((l == VarKind::Boolean && r == VarKind::String) || (l == VarKind::String && r == VarKind::Boolean))
        return compareTexts(left, right);
    if (r == VarKind::Boolean && (l == VarKind::Boolean || l == VarKind::Integer)) return ReadBoolean(left) <=> (right.VBoolean != 0);
    if (l == VarKind::Date || r == VarKind::Date) return ReadDate(left) <=> ReadDate(right);
    return compareNumbers(left, right);
}

bool isValue(const Variant& v) { return !v.IsEmpty() && !v.IsNull(); }

// Empty < Null < any value.
int magnitudeRank(const Variant& v) { return v.IsEmpty() ? 0 : v.IsNull() ? 1 : 2; }

bool satisfies(std::partial_ordering order, TVarCompareOp op) {
    switch (op) {
        case TVarCompareOp::Equal: return order == 0;
        case TVarCompareOp::NotEqual: return order != 0;
        case TVarCompareOp::Less: return order < 0;
        case TVarCompareOp::LessEqual: return order <= 0;
        case TVarCompareOp::Greater: return order > 0;
        case TVarCompareOp::GreaterEqual: return order >= 0;
    }
    return false;
}

}  // namespace

TVariantRelationship VarCompareValue(const Variant& left, const Variant& right) {
    checkComparable(left, right, "=");
    if (!isValue(left) || !isValue(right))
        return left.VType == right.VType ? TVariantRelationship::vrEqual : TVariantRelationship::vrNotEqual;
    std::partial_ordering order = compareValues(left, right);
    if (order == 0) return TVariantRelationship::vrEqual;
    if (order < 0) return TVariantRelationship::vrLessThan;
    if (order > 0) return TVariantRelationship::vrGreaterThan;
    return TVariantRelationship::vrNotEqual;
}

bool VarCompare(const Variant& left, const Variant& right, TVarCompareOp op) {
    // Two Integers, the most frequent case, compare as numbers.
    if (left.VType == varInteger && right.VType == varInteger) return satisfies(left.VInteger <=> right.VInteger, op);
    checkComparable(left, right, opSymbol(op));
    if (!isValue(left) || !isValue(right)) return satisfies(magnitudeRank(left) <=> magnitudeRank(right), op);
    return satisfies(compareValues(left, right), op);
}

}  // namespace rtl
