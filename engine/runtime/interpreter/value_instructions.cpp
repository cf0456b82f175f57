// Instructions that move values or change one in place: opAssign, opPush, opPushVar,
// opSetPointer, opSetCopyPointer, opBooleanNot, opNegate, opBitwiseNot, opIncrement,
// opDecrement.
#include <cmath>

#include "engine/runtime/exec/exec.h"
#include "engine/runtime/interpreter/instruction_work.h"
#include "engine/runtime/interpreter/operand_access.h"
#include "engine/runtime/interpreter/temp_scope.h"
#include "engine/runtime/values/assignment.h"
#include "engine/runtime/values/values.h"

namespace ps {

namespace {

// Applies `f` to an integer value of code 1 to 6 or 17 in its own width; false for others.
template <typename F>
bool WithInteger(std::uint8_t* p, std::uint8_t code, bool allow64, F f) {
    // Each width is loaded unsigned and the lambda's result is cast back to that width, so the
    // arithmetic wraps. For example, negating a tcS8 holding -1 loads 255, computes 0 - 255 = -255
    // as int, and stores 1. Signed and unsigned 32-bit share one case because wrapped results have
    // the same bits.
    switch (code) {
        case tcU8: Store<std::uint8_t>(p, static_cast<std::uint8_t>(f(Load<std::uint8_t>(p)))); return true;
        case tcS8: Store<std::int8_t>(p, static_cast<std::int8_t>(f(Load<std::uint8_t>(p)))); return true;
        case tcU16: Store<std::uint16_t>(p, static_cast<std::uint16_t>(f(Load<std::uint16_t>(p)))); return true;
        case tcS16: Store<std::int16_t>(p, static_cast<std::int16_t>(f(Load<std::uint16_t>(p)))); return true;
        case tcU32: case tcS32: Store<std::uint32_t>(p, static_cast<std::uint32_t>(f(Load<std::uint32_t>(p)))); return true;
        case tcS64:
            if (!allow64) return false;
            Store<std::uint64_t>(p, static_cast<std::uint64_t>(f(Load<std::uint64_t>(p))));
            return true;
        default:
            return false;
    }
}

}  // namespace

// Turns an assignment status into a runtime error and returns true only for Ok. A value outside
// the enum skips every case and returns false without raising anything.
bool TPSExec::ReportAssignStatus(int status) {
    switch (static_cast<AssignStatus>(status)) {
        case AssignStatus::Ok:
            return true;
        case AssignStatus::TypeMismatch:
            CMD_Err(ErTypeMismatch);
            return false;
        case AssignStatus::InterfaceNotSupported:
            CMD_Err(erInterfaceNotSupported);
            return false;
    }
    return false;
}

void TPSExec::DoAssign() {
    // The scope is opened before any operand is read, so the constant temporaries those reads push
    // are popped on every way out, including the early return.
    TempScope temps(FTempVars);
    Operand dest, src;
    if (!ReadWritableOperand(dest) || !ReadOperand(src)) return;
    AssignOperands(dest, src);
}

void TPSExec::DoPush() {
    TempScope temps(FTempVars);
    Operand src;
    if (!ReadOperand(src)) return;
    PushOperand(src);
}

// PushType can grow the stack and move its buffer, so the data pointer and length are saved first
// and used to rebase a source that lived inside the old buffer.
void TPSExec::PushOperand(Operand src) {
    const std::uint8_t* oldData = FStack.FDataPtr;
    const std::uint32_t oldLength = FStack.FLength;
    TPSVariant* item = FStack.PushType(src.aType);
    // The operand may be an item of the stack that the push just moved.
    src.P = static_cast<std::uint8_t*>(FStack.Rebased(src.P, oldData, oldLength));
    // The new cell and the source have the same type record, so AssignValue takes its direct
    // CopyValues path.
    ReportAssignStatus(static_cast<int>(AssignValue(item->Data(), src.aType, src.P, src.aType)));
}

void TPSExec::DoPushVar() {
    TempScope temps(FTempVars);
    Operand target;
    if (!ReadWritableOperand(target)) return;
    PushVarOperand(target);
}

// The destination of opSetPointer and opSetCopyPointer: a by-reference variable taken as the
// pointer itself.
bool TPSExec::ReadPointerDestination(Operand& dest) {
    if (!ReadOperand(dest, false)) return false;
    // The destination must be a variable of pointer type. A constant or any other type gives
    // erInvalidOpcodeParameter before the source is read.
    if (dest.IsConstant || dest.aType->FBaseType != tcPointer) {
        CMD_Err(erInvalidOpcodeParameter);
        return false;
    }
    return true;
}

void TPSExec::DoSetPointer() {
    TempScope temps(FTempVars);
    Operand dest, src;
    if (!ReadPointerDestination(dest) || !ReadWritableOperand(src, false)) return;
    SetPointerOperands(dest, src);
}

void TPSExec::DoSetCopyPointer() {
    TempScope temps(FTempVars);
    Operand dest, src;
    if (!ReadPointerDestination(dest) || !ReadOperand(src, false)) return;
    PointerValue copy;
    const void* from = src.P;
    TPSTypeRec* fromType = src.aType;
    std::uintptr_t owned = PointerOwnedByCopy;
    // A pointer source is copied through to its target and the copy is marked PointerOwnedNew. Any
    // other source is copied as itself and marked PointerOwnedByCopy.
    if (src.aType->FBaseType == tcPointer) {
        const PointerValue inner = LoadPointer(src.P);
        from = inner.Target;
        fromType = inner.TargetType;
        owned = PointerOwnedNew;
    }
    // The copy is made before the old target goes: the source may be that very target.
    if (from && fromType) {
        copy = PointerValue{CreateHeapValue(fromType), fromType, owned};
        bool copied = false;
        try {
            copied = CopyValues(copy.Target, from, 1, fromType);
        } catch (...) {
            DestroyHeapValue(copy.Target, fromType);  // out of memory: reported by the run loop
            throw;
        }
        // A failed copy frees the new value and raises a type mismatch, and the destination keeps
        // its old target.
        if (!copied) {
            DestroyHeapValue(copy.Target, fromType);
            CMD_Err(ErTypeMismatch);
            return;
        }
    }
    const PointerValue old = LoadPointer(dest.P);
    // The old target is destroyed only when the pointer owns it. A pointer that does not own its
    // target just drops it.
    if (old.Owned != 0) DestroyHeapValue(old.Target, old.TargetType);
    StorePointer(dest.P, copy);
}

void TPSExec::DoBooleanNot() {
    TempScope temps(FTempVars);
    Operand value;
    if (!ReadOperand(value)) return;
    // Every integer width maps zero to 1 and anything else to 0, for example 5 becomes 0. A
    // Variant is replaced by the Boolean result of comparing it with 0.
    const auto logicalNot = [](auto v) { return v == 0 ? 1 : 0; };
    if (WithInteger(value.P, value.aType->FBaseType, true, logicalNot)) return;
    if (value.aType->FBaseType == tcVariant) {
        VariantAt v(value.P);
        *v = rtl::Variant(rtl::VarCompare(*v, rtl::Variant(0), rtl::TVarCompareOp::Equal));
        return;
    }
    CMD_Err(ErTypeMismatch);
}

void TPSExec::DoNegate() {
    TempScope temps(FTempVars);
    Operand value;
    if (!ReadOperand(value)) return;
    const auto negate = [](auto v) { return decltype(v)(0) - v; };
    if (WithInteger(value.P, value.aType->FBaseType, true, negate)) return;
    switch (value.aType->FBaseType) {
        case tcSingle: Store<float>(value.P, -Load<float>(value.P)); return;
        case tcDouble: Store<double>(value.P, -Load<double>(value.P)); return;
        case tcExtended: StoreExtended(value.P, -LoadExtended(value.P)); return;
        case tcCurrency:
            // Currency is negated as a 64-bit integer in unsigned arithmetic, so the most negative
            // value wraps to itself instead of overflowing a signed type.
            Store<std::uint64_t>(value.P, std::uint64_t{0} - Load<std::uint64_t>(value.P));
            return;
        case tcVariant: {
            VariantAt v(value.P);
            *v = rtl::VarNegate(*v);
            return;
        }
        default:
            CMD_Err(ErTypeMismatch);
    }
}

void TPSExec::DoBitwiseNot() {
    TempScope temps(FTempVars);
    Operand value;
    if (!ReadOperand(value)) return;
    // `~` on a promoted narrow value yields an int with the high bits set, so the result is cast
    // back to the loaded width. For example, ~0x0F on a byte gives 0xF0.
    const auto complement = [](auto v) { return static_cast<decltype(v)>(~v); };
    if (WithInteger(value.P, value.aType->FBaseType, true, complement)) return;
    if (value.aType->FBaseType == tcVariant) {
        VariantAt v(value.P);
        *v = rtl::VarNot(*v);
        return;
    }
    CMD_Err(ErTypeMismatch);
}

void TPSExec::DoIncDec(bool increment) {
    TempScope temps(FTempVars);
    Operand value;
    if (!ReadWritableOperand(value)) return;
    IncDecOperand(value, increment);
}

void TPSExec::IncDecOperand(const Operand& value, bool increment) {
    const auto step = [increment](auto v) { return increment ? v + 1 : v - 1; };
    // Only integers step, and they wrap: a tcU8 holding 255 incremented becomes 0. Reals, currency
    // and Variants raise a type mismatch.
    if (!WithInteger(value.P, value.aType->FBaseType, true, step)) CMD_Err(ErTypeMismatch);
}

}  // namespace ps
