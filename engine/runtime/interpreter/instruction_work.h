// The work of the hottest instructions once their operands are resolved, inline, because both
// the byte-reading instructions and the decoded ones run it for almost every instruction.
#pragma once

#include "engine/runtime/exec/exec.h"
#include "engine/runtime/values/assignment.h"
#include "engine/runtime/values/number_variants.h"
#include "engine/runtime/values/values.h"

namespace ps {

// Numbers and characters of one code copy as bytes, which is what the assignment rules give.
inline bool IsPlainScalar(std::uint8_t code) noexcept {
    return (code >= tcU8 && code <= tcExtended) || code == tcS64 || code == tcChar || code == tcWideChar ||
           code == tcCurrency;
}

// A copy between two values of one plain type that is one 4- or 8-byte word: the copies the
// specialised and fused forms do inline.
inline bool IsWordCopy(std::uint8_t code, std::uint8_t srcCode, std::uint32_t size) noexcept {
    return code == srcCode && IsPlainScalar(code) && (size == 4 || size == 8);
}
inline void CopyWord(std::uint8_t* dest, const std::uint8_t* src, std::uint32_t size) noexcept {
    if (size == 8) Store<std::uint64_t>(dest, Load<std::uint64_t>(src));
    else Store<std::uint32_t>(dest, Load<std::uint32_t>(src));
}

// The condition tested by jumps and opSetFlag: codes 1 and 2 test one byte, 3 and 4 two bytes,
// 5 and 6 four bytes; false for any other code.
inline bool ConditionValue(const std::uint8_t* p, std::uint8_t code, bool& nonZero) noexcept {
    switch (code) {
        case tcU8: case tcS8: nonZero = Load<std::uint8_t>(p) != 0; return true;
        case tcU16: case tcS16: nonZero = Load<std::uint16_t>(p) != 0; return true;
        case tcU32: case tcS32: nonZero = Load<std::uint32_t>(p) != 0; return true;
        default: return false;
    }
}

// An Integer, or a Variant that owns nothing, assigned to a Variant that owns nothing: the
// cell takes the value's type code and payload (what copying such a Variant gives). False
// when either side is of another kind.
inline bool AssignPlainVariant(std::uint8_t* dest, const std::uint8_t* src, std::uint8_t srcCode) noexcept {
    rtl::Variant* target = PlainVariantAt(dest);
    if (!target) return false;
    if (srcCode == tcS32) {
        StoreIntegerVariant(*target, Load<std::int32_t>(src));
        return true;
    }
    const rtl::Variant* source = PlainVariantAt(const_cast<std::uint8_t*>(src));
    if (!source) return false;
    StoreVariantPayload(*target, source->VType, source->VInt64);
    return true;
}

inline bool TPSExec::AssignCommonOperands(const Operand& dest, const Operand& src) {
    // A value assigned to itself stays as it is (the compiler writes x := x before x := x op y).
    if (dest.P == src.P && dest.aType == src.aType) return true;
    const std::uint8_t code = dest.aType->FBaseType;
    const std::uint8_t srcCode = src.aType->FBaseType;
    if (code == srcCode && IsPlainScalar(code)) {
        CopyBytes(dest.P, src.P, dest.aType->FRealSize);
        return true;
    }
    // Between LongInt and LongWord the assignment rules keep the 32 bits as they are.
    if ((code == tcS32 || code == tcU32) && (srcCode == tcS32 || srcCode == tcU32)) {
        Store<std::uint32_t>(dest.P, Load<std::uint32_t>(src.P));
        return true;
    }
    // A Byte or Word takes the low bits of an Integer or Cardinal.
    if ((srcCode == tcS32 || srcCode == tcU32) && (code == tcU8 || code == tcU16)) {
        const std::uint32_t value = Load<std::uint32_t>(src.P);
        if (code == tcU8) Store<std::uint8_t>(dest.P, static_cast<std::uint8_t>(value));
        else Store<std::uint16_t>(dest.P, static_cast<std::uint16_t>(value));
        return true;
    }
    // Variants: an Integer becomes an Integer Variant; a Variant is copied.
    if (code == tcVariant && (srcCode == tcS32 || srcCode == tcVariant)) {
        if (AssignPlainVariant(dest.P, src.P, srcCode)) return true;
        VariantAt target(dest.P);
        if (srcCode == tcS32) {
            *target = rtl::Variant(Load<std::int32_t>(src.P));
        } else {
            VariantAt source(src.P);
            *target = *source;
        }
        return true;
    }
    // Every Integer is exact in a Double and in an Int64.
    if (srcCode == tcS32 && (code == tcDouble || code == tcS64)) {
        if (code == tcDouble) Store<double>(dest.P, Load<std::int32_t>(src.P));
        else Store<std::int64_t>(dest.P, Load<std::int32_t>(src.P));
        return true;
    }
    return false;
}

inline void TPSExec::AssignOperands(const Operand& dest, const Operand& src) {
    if (AssignCommonOperands(dest, src)) return;
    ReportAssignStatus(static_cast<int>(AssignValue(dest.P, dest.aType, src.P, src.aType)));
}

inline void TPSExec::SetPointerOperands(const Operand& dest, const Operand& src) {
    PointerValue target{src.P, src.aType, 0};
    if (src.aType->FBaseType == tcPointer) target = LoadPointer(src.P);
    PointerValue pointer = LoadPointer(dest.P);
    // A target the pointer owned is released once the pointer refers to something else.
    if (pointer.Owned != 0 && pointer.Target != target.Target) {
        DestroyHeapValue(pointer.Target, pointer.TargetType);
        pointer.Owned = 0;
    }
    pointer.Target = target.Target;
    pointer.TargetType = target.TargetType;
    StorePointer(dest.P, pointer);
}

// ---- Calls, returns and references: every call and every var argument runs these ----

inline void TPSExec::CallProcedure(std::uint32_t procNo) {
    TPSProcRec* proc = FProcs[procNo].get();
    if (proc->IsExternal()) CallHostProcedure(static_cast<TPSExternalProcRec*>(proc));
    else EnterScriptProcedure(static_cast<TPSInternalProcRec*>(proc));
}

// Pushes the frame's return address and continues at the start of the callee.
inline void TPSExec::EnterScriptProcedure(TPSInternalProcRec* proc) {
    // The return address is written whole, so the item needs no initialization first.
    TPSTypeRec* frameType = FReturnAddressType.get();
    TPSVariant* item = FStack.Push(CellHeaderSize + frameType->FRealSize);
    item->FType = frameType;
    StoreReturnAddress(item->Data(), ReturnAddressValue{FCurrProc, FCurrentPosition, FCurrStackBase});
    FCurrStackBase = static_cast<std::int32_t>(FStack.Count() - 1);
    SetCurrentProc(proc);
    FCurrentPosition = 0;
}

inline void TPSExec::LeaveFrame() {
    FStack.PopTo(static_cast<std::uint32_t>(FCurrStackBase) + 1);
    TPSVariant* frame = FStack.Items(static_cast<std::uint32_t>(FCurrStackBase));
    if (!frame || frame->FType != FReturnAddressType.get()) {
        CMD_Err(erOutOfStackRange);
        return;
    }
    const ReturnAddressValue back = LoadReturnAddress(frame->Data());
    // The frame is the top item now and owns nothing.
    FStack.PopUnowned();
    SetCurrentProc(back.CurrProc);
    FCurrentPosition = back.Position;
    FCurrStackBase = back.StackBase;
    if (!back.CurrProc) FStatus = FRunEntryStatus;
}

inline TPSVariant* TPSExec::PushReference(void* target, TPSTypeRec* targetType) {
    TPSTypeRec* pointerType = PointerType();
    if (!pointerType) return nullptr;
    const std::uint8_t* oldData = FStack.FDataPtr;
    const std::uint32_t oldLength = FStack.FLength;
    // The pointer is written whole, so the item needs no initialization first.
    TPSVariant* item = FStack.Push(CellHeaderSize + pointerType->FRealSize);
    item->FType = pointerType;
    target = FStack.Rebased(target, oldData, oldLength);
    StorePointer(item->Data(), PointerValue{target, targetType, 0});
    return item;
}

inline void TPSExec::PushVarOperand(const Operand& target) {
    if (target.aType->FBaseType == tcPointer) {
        const PointerValue inner = LoadPointer(target.P);
        PushReference(inner.Target, inner.TargetType);
        return;
    }
    PushReference(target.P, target.aType);
}

}  // namespace ps
