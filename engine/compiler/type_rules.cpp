// Assignment compatibility: whether a value of one type may be stored into a destination of
// another (assignments, value parameters, results).
#include "engine/compiler/compiler.h"
#include "engine/compiler/host_classes.h"

namespace ps {

namespace {

// Classes, interfaces and hook classes as destinations (and classes stored into LongWord or
// LongInt).
bool ObjectTypesAssignable(TPSType* dest, TPSType* source) {
    const std::uint8_t d = dest->BaseType;
    const std::uint8_t s = source->BaseType;
    if (d == tcClass) {
        TPSCompileTimeClass* cls = static_cast<TPSClassType*>(dest)->Cl;
        return (cls && cls->IsCompatibleWith(source)) || s == tcU32 || s == tcS32;
    }
    if ((d == tcU32 || d == tcS32) && s == tcClass) return true;
    if (d == tcInterface) {
        TPSInterface* intf = static_cast<TPSInterfaceType*>(dest)->Intf;
        return intf && intf->IsCompatibleWith(source);
    }
    // Two hook classes are compatible when the destination's hook object says so.
    if (d == tcExtClass && s == tcExtClass) {
        TPSExternalClass* hook = static_cast<TPSUndefinedClassType*>(dest)->ExtClass;
        TPSExternalClass* other = static_cast<TPSUndefinedClassType*>(source)->ExtClass;
        return dest == source || (hook && other && hook->IsCompatibleWith(other));
    }
    return false;
}

}  // namespace

bool TPSPascalCompiler::TypesAssignable(TPSType* dest, TPSType* source, bool allowEnumIntegerMix) {
    dest = ResolveTypeLink(dest);
    source = ResolveTypeLink(source);
    if (!dest || !source) return false;
    const std::uint8_t d = dest->BaseType;
    const std::uint8_t s = source->BaseType;

    if ((d == tcProcPtr && dest == source) || d == tcPointer || s == tcPointer) return true;
    if (IsVariantCode(d) || IsVariantCode(s)) return true;
    if ((IsIntegerCode(d) && IsIntegerCode(s)) || (IsRealCode(d) && IsNumericCode(s))) return true;
    if (IsAnsiStringCode(d) && (IsAnsiStringCode(s) || s == tcChar)) return true;
    if (IsArrayCode(d) && IsArrayCode(s) &&
        TypesAssignable(static_cast<TPSArrayType*>(dest)->ArrayTypeNo,
                        static_cast<TPSArrayType*>(source)->ArrayTypeNo, allowEnumIntegerMix)) {
        return true;
    }
    if ((d == tcChar && s == tcChar) || (d == tcSet && s == tcSet) || (d == tcChar && s == tcWideChar) ||
        (d == tcWideChar && IsCharCode(s))) {
        return true;
    }
    if (IsWideStringCode(d) && (IsCharCode(s) || IsAnsiStringCode(s) || IsWideStringCode(s))) return true;
    if (IsAnsiStringCode(d) && s == tcWideString) return true;
    if (s == tcUnicodeString) return true;  // converted, or refused, by the executor
    if (IsAnsiStringCode(d) && IsCharCode(s)) return true;
    if (d == tcRecord && s == tcRecord && dest == source) return true;
    if (d == tcEnum && s == tcEnum) return true;
    if (allowEnumIntegerMix && ((IsIntegerCode(d) && s == tcEnum) || (d == tcEnum && IsIntegerCode(s)))) return true;
    return ObjectTypesAssignable(dest, source);
}

}  // namespace ps
