// The run loop and the decoded instructions' handlers. Each handler first resolves all its
// operands without side effects; when anything is unusual it runs the instruction from its
// bytes instead, which reports exactly what it always reports. Then it sets the position past
// the instruction (as reading it would have) and does the instruction's work through the same
// functions the byte-reading instructions use.
#include "engine/runtime/interpreter/decoded_runner.h"

#include <cstddef>
#include <iterator>
#include <new>

#include "engine/runtime/exec/exec.h"
#include "engine/runtime/interpreter/common_arithmetic.h"
#include "engine/runtime/interpreter/common_comparisons.h"
#include "engine/runtime/interpreter/element_access.h"
#include "engine/runtime/interpreter/instruction_work.h"
#include "engine/runtime/interpreter/number_chain.h"
#include "engine/runtime/values/values.h"

namespace ps {

namespace {
using Kind = DecodedOperand::Kind;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Running decoded instructions

struct DecodedHandlers {
    using Operand = TPSExec::Operand;

    [[gnu::always_inline]] static TPSVariant* Item(TPSExec& e, bool global, TPSVariant* globalItem,
                                                   std::int64_t distance) noexcept {
        if (global) return globalItem;
        const std::int64_t index = e.FCurrStackBase + distance;
        if (index < 0 || index >= e.FStack.Count()) return nullptr;
        return e.FStack.ItemAt(static_cast<std::uint32_t>(index));
    }

    // A by-reference value becomes its target; false for an empty reference.
    [[gnu::always_inline]] static bool Follow(Operand& op) noexcept { return FollowReference(op.P, op.aType); }

    [[gnu::always_inline]] static bool IndexValue(TPSExec& e, const DecodedOperand& d, std::int64_t& index) noexcept {
        TPSVariant* item = Item(e, d.IndexGlobal, d.IndexGlobalItem, d.IndexDistance);
        if (!item) return false;
        Operand value{item->Data(), item->FType, false};
        return Follow(value) && LoadIndex(value.P, value.aType->FBaseType, index);
    }

    // The element `index` of the record or array `op` refers to.
    [[gnu::always_inline]] static bool Element(Operand& op, std::int64_t index) noexcept {
        return LocateElement(op.P, op.aType, index) == ElementFound::Yes;
    }

    [[gnu::always_inline]] static bool Resolve(TPSExec& e, const DecodedOperand& d, Operand& out,
                                               bool dereference) noexcept {
        if (d.OperandKind == Kind::Constant) {
            out = Operand{d.ConstantData, d.ConstantType, true};
            return true;
        }
        TPSVariant* item = Item(e, d.Global, d.GlobalItem, d.Distance);
        if (!item) return false;
        // Worked out in locals and stored once: the operand usually goes to memory (its users
        // take it by reference), and reading a field back from there would put a store and a
        // load on the path to the value's type.
        std::uint8_t* p = item->Data();
        TPSTypeRec* type = item->FType;
        if (d.OperandKind != Kind::Variable) {
            std::int64_t index = d.Index;
            if (!FollowReference(p, type)) return false;
            if (d.OperandKind == Kind::ElementByVar && !IndexValue(e, d, index)) return false;
            if (LocateElement(p, type, index) != ElementFound::Yes) return false;
        }
        if (dereference && !FollowReference(p, type)) return false;
        out.P = p;
        out.aType = type;
        out.IsConstant = false;
        return true;
    }

    // A destination: a variable or element, never a constant.
    [[gnu::always_inline]] static bool ResolveWritable(TPSExec& e, const DecodedOperand& d, Operand& out,
                                                       bool dereference) noexcept {
        return Resolve(e, d, out, dereference) && !out.IsConstant;
    }

    [[gnu::always_inline]] static void FromBytes(TPSExec& e, const DecodedInstr& d) {
        e.FCurrentPosition = d.Start + 1;
        e.ExecuteInstruction(d.Opcode);
    }

    [[gnu::always_inline]] static void Assign(TPSExec& e, const DecodedInstr& d) {
        Operand dest, src;
        if (!ResolveWritable(e, d.A, dest, true) || !Resolve(e, d.B, src, true)) return FromBytes(e, d);
        e.FCurrentPosition = d.Next;
        e.AssignOperands(dest, src);
    }

    [[gnu::always_inline]] static void Calculate(TPSExec& e, const DecodedInstr& d) {
        Operand dest, src;
        if (!ResolveWritable(e, d.A, dest, true) || !Resolve(e, d.B, src, true)) return FromBytes(e, d);
        e.FCurrentPosition = d.Next;
        CalculateResolved(e, d.Modifier, dest, src);
    }

    // opCalculate's work: the common Integer and Double cases first, then the general rules.
    [[gnu::always_inline]] static void CalculateResolved(TPSExec& e, std::uint8_t op, const Operand& dest,
                                                         const Operand& src) {
        const std::uint8_t destCode = dest.aType->FBaseType;
        const std::uint8_t srcCode = src.aType->FBaseType;
        if (CalculateCommonIntegers(dest.P, destCode, src.P, srcCode, op) ||
            CalculateCommonDoubles(dest.P, destCode, src.P, srcCode, op) ||
            CalculateCommonVariant(dest.P, destCode, src.P, srcCode, op)) {
            return;
        }
        e.CalculateOperands(op, dest, src);
    }

    // A comparison of two values of common types into a Boolean; false for others.
    [[gnu::always_inline]] static bool CompareCommon(std::uint8_t op, const Operand& dest, const Operand& left,
                                                     const Operand& right) noexcept {
        bool result = false;
        if (op > cmpEqual || dest.aType->FBaseType != tcU8 ||
            !CompareCommonValues(op, left.P, left.aType->FBaseType, right.P, right.aType->FBaseType, result)) {
            return false;
        }
        Store<std::uint8_t>(dest.P, result ? 1 : 0);
        return true;
    }

    [[gnu::always_inline]] static void Compare(TPSExec& e, const DecodedInstr& d) {
        Operand dest, left, right;
        if (!ResolveWritable(e, d.A, dest, true) || !Resolve(e, d.B, left, true) || !Resolve(e, d.C, right, true)) {
            return FromBytes(e, d);
        }
        e.FCurrentPosition = d.Next;
        if (CompareCommon(d.Modifier, dest, left, right)) return;
        e.CompareOperands(d.Modifier, dest, left, right);
    }

    [[gnu::always_inline]] static void Push(TPSExec& e, const DecodedInstr& d) {
        Operand src;
        if (!Resolve(e, d.A, src, true)) return FromBytes(e, d);
        e.FCurrentPosition = d.Next;
        e.PushOperand(src);
    }

    [[gnu::always_inline]] static void PushVar(TPSExec& e, const DecodedInstr& d) {
        Operand target;
        if (!ResolveWritable(e, d.A, target, true) || !e.FPointerType) return FromBytes(e, d);
        e.FCurrentPosition = d.Next;
        e.PushVarOperand(target);
    }

    [[gnu::always_inline]] static void PushType(TPSExec& e, const DecodedInstr& d) {
        e.FCurrentPosition = d.Next;
        e.FStack.PushType(d.Type);
    }

    // True when the item went; false when the instruction ran from its bytes.
    [[gnu::always_inline]] static bool Pop(TPSExec& e, const DecodedInstr& d) {
        const std::uint32_t count = e.FStack.Count();
        if (count == 0 || e.FStack.ItemAt(count - 1)->FType->FBaseType == tcReturnAddress) {
            FromBytes(e, d);
            return false;
        }
        e.FCurrentPosition = d.Next;
        e.FStack.Pop();
        return true;
    }

    // opPop twice: both items go when neither is a frame's return address.
    [[gnu::always_inline]] static void Pop2(TPSExec& e, const DecodedInstr& d) {
        const std::uint32_t count = e.FStack.Count();
        if (count < 2 || e.FStack.ItemAt(count - 1)->FType->FBaseType == tcReturnAddress ||
            e.FStack.ItemAt(count - 2)->FType->FBaseType == tcReturnAddress) {
            Pop(e, d);
            return;
        }
        e.FStack.Pop();
        e.FStack.Pop();
        e.FCurrentPosition = d.Then[0]->Next;
    }

    // opPopJump and opPop2Jump (d.Modifier items).
    [[gnu::always_inline]] static void PopJump(TPSExec& e, const DecodedInstr& d) {
        const std::uint32_t count = e.FStack.Count();
        if (count < d.Modifier) return FromBytes(e, d);
        for (std::uint32_t i = 1; i <= d.Modifier; ++i) {
            if (e.FStack.Items(count - i)->FType->FBaseType == tcReturnAddress) return FromBytes(e, d);
        }
        for (std::uint32_t i = 0; i < d.Modifier; ++i) e.FStack.Pop();
        e.FCurrentPosition = d.Target;
    }

    [[gnu::always_inline]] static void Jump(TPSExec& e, const DecodedInstr& d) { e.FCurrentPosition = d.Target; }

    // opJumpIfTrue (d.Modifier 1) and opJumpIfFalse (0).
    [[gnu::always_inline]] static void ConditionalJump(TPSExec& e, const DecodedInstr& d) {
        Operand value;
        bool nonZero = false;
        if (!Resolve(e, d.A, value, true) || !ConditionValue(value.P, value.aType->FBaseType, nonZero)) {
            return FromBytes(e, d);
        }
        e.FCurrentPosition = nonZero == (d.Modifier != 0) ? d.Target : d.Next;
    }

    [[gnu::always_inline]] static void SetFlag(TPSExec& e, const DecodedInstr& d) {
        Operand value;
        bool nonZero = false;
        if (!Resolve(e, d.A, value, true) || !ConditionValue(value.P, value.aType->FBaseType, nonZero)) {
            return FromBytes(e, d);
        }
        e.FJumpFlag = d.Modifier != 0 ? !nonZero : nonZero;
        e.FCurrentPosition = d.Next;
    }

    [[gnu::always_inline]] static void JumpIfFlag(TPSExec& e, const DecodedInstr& d) {
        e.FCurrentPosition = e.FJumpFlag ? d.Target : d.Next;
    }

    [[gnu::always_inline]] static void SetPointer(TPSExec& e, const DecodedInstr& d) {
        Operand dest, src;
        if (!ResolveWritable(e, d.A, dest, false) || dest.aType->FBaseType != tcPointer ||
            !ResolveWritable(e, d.B, src, false)) {
            return FromBytes(e, d);
        }
        e.FCurrentPosition = d.Next;
        e.SetPointerOperands(dest, src);
    }

    // True when a loop counter stepped inline; false when the general rules or the bytes ran.
    [[gnu::always_inline]] static bool IncDec(TPSExec& e, const DecodedInstr& d, bool increment) {
        Operand value;
        if (!ResolveWritable(e, d.A, value, true)) {
            FromBytes(e, d);
            return false;
        }
        e.FCurrentPosition = d.Next;
        // A loop counter, the most frequent case: 32 bits that wrap around.
        const std::uint8_t code = value.aType->FBaseType;
        if (code == tcS32 || code == tcU32) {
            const std::uint32_t bits = Load<std::uint32_t>(value.P);
            Store<std::uint32_t>(value.P, increment ? bits + 1 : bits - 1);
            return true;
        }
        e.IncDecOperand(value, increment);
        return false;
    }

    [[gnu::always_inline]] static void Call(TPSExec& e, const DecodedInstr& d) {
        if (d.Number >= e.FProcs.size()) return FromBytes(e, d);
        e.FCurrentPosition = d.Next;
        e.CallProcedure(d.Number);
    }

    // opReturn: a frame that no finally block of its own waits on, and that has a caller,
    // is left at once; anything else takes the general return.
    [[gnu::always_inline]] static void Return(TPSExec& e, const DecodedInstr& d) {
        e.FCurrentPosition = d.Next;
        if (e.FCurrStackBase < 0 || (!e.FExceptionStack.empty() && e.TopHandlerBelongsToFrame())) return e.DoReturn();
        e.LeaveFrame();
    }

    [[gnu::always_inline]] static void Nop(TPSExec& e, const DecodedInstr& d) { e.FCurrentPosition = d.Next; }

    [[gnu::always_inline]] static void Bytes(TPSExec& e) { e.ExecuteInstruction(e.FData[e.FCurrentPosition++]); }

    // Runs one instruction: the decoded form when there is one. Where nothing observes single
    // instructions, a sequence that runs as one may run instead.
    [[gnu::always_inline]] static void Run(TPSExec& e, DecodedInstr* d) {
        switch (d->Op) {
            case DecodedOp::NotDecoded: return RunSingle(e, DecodedRunner::Decode(e, e.FCurrentPosition));
            case DecodedOp::Bytes: return Bytes(e);
            case DecodedOp::Assign: return Assign(e, *d);
            case DecodedOp::Calculate: return Calculate(e, *d);
            case DecodedOp::Compare: return Compare(e, *d);
            case DecodedOp::Push: return Push(e, *d);
            case DecodedOp::PushVar: return PushVar(e, *d);
            case DecodedOp::PushType: return PushType(e, *d);
            case DecodedOp::Pop: Pop(e, *d); return;
            case DecodedOp::Pop2: return Pop2(e, *d);
            case DecodedOp::PopJump: return PopJump(e, *d);
            case DecodedOp::Jump: return Jump(e, *d);
            case DecodedOp::ConditionalJump: return ConditionalJump(e, *d);
            case DecodedOp::SetFlag: return SetFlag(e, *d);
            case DecodedOp::JumpIfFlag: return JumpIfFlag(e, *d);
            case DecodedOp::SetPointer: return SetPointer(e, *d);
            case DecodedOp::Increment: IncDec(e, *d, true); return;
            case DecodedOp::Decrement: IncDec(e, *d, false); return;
            case DecodedOp::Call: return Call(e, *d);
            case DecodedOp::Return: return Return(e, *d);
            case DecodedOp::Nop: return Nop(e, *d);
            // The fused and specialised forms are FastOp values only (see RunThreaded).
            default: return Bytes(e);
        }
    }

    // The instruction alone, as the observed loop runs it.
    [[gnu::noinline]] static void RunSingle(TPSExec& e, DecodedInstr* d) { Run(e, d); }

    // Whether the opCompare of a sequence computes without anything unusual, and its result.
    [[gnu::always_inline]] static bool CommonComparison(TPSExec& e, const DecodedInstr& compare,
                                                        bool& result) noexcept {
        Operand left, right;
        return compare.Modifier <= cmpEqual && Resolve(e, compare.B, left, true) &&
               Resolve(e, compare.C, right, true) &&
               CompareCommonValues(compare.Modifier, left.P, left.aType->FBaseType, right.P, right.aType->FBaseType,
                                   result);
    }

    // opPushType Boolean; opCompare into it; opSetFlag of it; opPop; opJumpIfFlag: the pushed
    // Boolean is gone again at the end, so only the flag and the position remain. Runs as one
    // when the push needs no new room and the comparison is of common types; otherwise the
    // instructions run one by one.
    [[gnu::always_inline]] static void CondBranch(TPSExec& e, const DecodedInstr& d) { RunCondBranch<false>(e, d); }

    // A CondBranch, its comparison computed from the learnt operands (Learnt) or resolved ones.
    // When it cannot run as one, the specialised form runs the general one (out of line), and
    // the general form runs the instructions one by one.
    template <bool Learnt>
    [[gnu::always_inline]] static void RunCondBranch(TPSExec& e, const DecodedInstr& d) {
        const DecodedInstr& compare = *d.Then[0];
        const DecodedInstr& setFlag = *d.Then[1];
        const DecodedInstr& jump = *d.Then[3];
        bool result = false;
        const std::uint64_t pushedLength =
            std::uint64_t{e.FStack.FLength} + AlignToStackItem(CellHeaderSize + d.Type->FRealSize);
        if (e.FCurrStackBase + compare.A.Distance != e.FStack.Count() || pushedLength > e.FStack.FCapacity ||
            !(Learnt ? LearntComparison(e, compare, result) : CommonComparison(e, compare, result))) {
            if constexpr (Learnt) return CondBranchOutOfLine(e, d);
            return PushType(e, d);
        }
        e.FJumpFlag = setFlag.Modifier != 0 ? !result : result;
        e.FCurrentPosition = e.FJumpFlag ? jump.Target : jump.Next;
    }

    // opCompare X, L, R; opPop; opSetFlag X; opPop; opJumpIfFlag (see
    // DecodedOp::CompareDropBranch): X and the temporary above it go again at the end, so only
    // the flag and the position remain. Runs as one when X is the Boolean below the top item
    // and the comparison, from the learnt operands (Learnt) or resolved ones, is of common
    // types; otherwise the comparison runs alone and the others after it.
    template <bool Learnt>
    [[gnu::always_inline]] static void RunCompareDropBranch(TPSExec& e, const DecodedInstr& d) {
        const DecodedInstr& setFlag = *d.Then[1];
        const DecodedInstr& jump = *d.Then[3];
        const std::uint32_t count = e.FStack.Count();
        bool result = false;
        if (count < 2 || e.FCurrStackBase + d.A.Distance != std::int64_t{count} - 2 ||
            e.FStack.ItemAt(count - 2)->FType->FBaseType != tcU8 ||
            e.FStack.ItemAt(count - 1)->FType->FBaseType == tcReturnAddress ||
            !(Learnt ? LearntComparison(e, d, result) : CommonComparison(e, d, result))) {
            return RunSingle(e, const_cast<DecodedInstr*>(&d));
        }
        e.FStack.Pop();
        e.FStack.Pop();
        e.FJumpFlag = setFlag.Modifier != 0 ? !result : result;
        e.FCurrentPosition = e.FJumpFlag ? jump.Target : jump.Next;
    }

    // opCompare into a Boolean variable, then a conditional jump on that variable.
    [[gnu::always_inline]] static void CompareJump(TPSExec& e, const DecodedInstr& d) {
        const DecodedInstr& jump = *d.Then[0];
        Operand dest;
        bool result = false;
        if (!ResolveWritable(e, d.A, dest, true) || dest.aType->FBaseType != tcU8 || !CommonComparison(e, d, result)) {
            return RunSingle(e, const_cast<DecodedInstr*>(&d));
        }
        Store<std::uint8_t>(dest.P, result ? 1 : 0);
        e.FCurrentPosition = result == (jump.Modifier != 0) ? jump.Target : jump.Next;
    }

    // opPushType T; opAssign to the pushed item: the item is known without looking it up.
    [[gnu::always_inline]] static void PushAssign(TPSExec& e, const DecodedInstr& d) {
        const DecodedInstr& assign = *d.Then[0];
        if (e.FCurrStackBase + assign.A.Distance != e.FStack.Count()) return PushType(e, d);
        e.FCurrentPosition = d.Next;
        TPSVariant* item = e.FStack.PushType(d.Type);
        // From here on it is the assignment that runs (and reports).
        e.FInstructionStart = assign.Start;
        Operand src;
        if (!Resolve(e, assign.B, src, true)) return FromBytes(e, assign);
        e.FCurrentPosition = assign.Next;
        if (AssignIntoFreshItem(item->Data(), d.Type, src)) return;
        e.AssignOperands(Operand{item->Data(), item->FType, false}, src);
    }

    // The most frequent copies into a temporary just pushed (which holds nothing yet), inline:
    // a number of the temporary's own type, and an Integer or a plain Variant into a Variant.
    [[gnu::always_inline]] static bool AssignIntoFreshItem(std::uint8_t* cell, const TPSTypeRec* type,
                                                           const Operand& src) noexcept {
        const std::uint8_t code = type->FBaseType;
        const std::uint8_t srcCode = src.aType->FBaseType;
        if (IsWordCopy(code, srcCode, type->FRealSize)) {
            CopyWord(cell, src.P, type->FRealSize);
            return true;
        }
        return code == tcVariant && (srcCode == tcS32 || srcCode == tcVariant) && AssignPlainVariant(cell, src.P, srcCode);
    }

    [[gnu::always_inline]] static bool IsUtf16String(const Operand& op) noexcept {
        const std::uint8_t code = op.aType->FBaseType;
        return code == tcUnicodeString || code == tcWideString;
    }

    // Z := X + Y through a 16-bit string temporary (see DecodedOp::Concatenation): the
    // characters go into Z directly, without the temporary's two copies. Runs as one when X, Y
    // and Z are 16-bit strings (whose conversions into each other keep every character) and
    // the temporary would be the next item and need no new room; otherwise the instructions
    // run one by one. The join is the opCalculate's work, so what it reports (running out of
    // memory) is reported there.
    static void Concatenation(TPSExec& e, const DecodedInstr& d) {
        const DecodedInstr& assign = *d.Then[0];
        const DecodedInstr& add = *d.Then[1];
        const DecodedInstr& store = *d.Then[2];
        const DecodedInstr& pop = *d.Then[3];
        Operand first, second, dest;
        const std::uint64_t pushedLength =
            std::uint64_t{e.FStack.FLength} + AlignToStackItem(CellHeaderSize + d.Type->FRealSize);
        if (e.FCurrStackBase + assign.A.Distance != e.FStack.Count() || pushedLength > e.FStack.FCapacity ||
            !Resolve(e, assign.B, first, true) ||
            !IsUtf16String(first) || !Resolve(e, add.B, second, true) || !IsUtf16String(second) ||
            !ResolveWritable(e, store.A, dest, true) || !IsUtf16String(dest)) {
            return PushAssign(e, d);
        }
        e.FInstructionStart = add.Start;
        e.FCurrentPosition = add.Next;
        ConcatenateUtf16(dest.P, dest.aType->FBaseType, first.P, first.aType->FBaseType, second.P,
                         second.aType->FBaseType);
        e.FCurrentPosition = pop.Next;
    }

    // opAssign Z, T; opPop of the 16-bit string temporary T (see DecodedOp::StringMove): T's
    // block goes to Z and T goes empty. Runs as one while T is the top item and holds a 16-bit
    // string, Z is another 16-bit string, and the block can change hands; otherwise the
    // assignment runs alone and the opPop as the next instruction. Out of line: the time goes
    // into the strings.
    [[gnu::noinline]] static void StringMove(TPSExec& e, const DecodedInstr& d) {
        Operand dest, src;
        if (e.FCurrStackBase + d.B.Distance + 1 != e.FStack.Count() || !Resolve(e, d.B, src, false) ||
            !IsUtf16String(src) || !ResolveWritable(e, d.A, dest, true) || !IsUtf16String(dest) || dest.P == src.P ||
            !MoveUtf16String(dest.P, dest.aType->FBaseType, src.P, src.aType->FBaseType)) {
            return Assign(e, d);
        }
        e.FCurrentPosition = d.Next;
        e.FInstructionStart = d.Next;
        Pop(e, *d.Then[0]);
    }

    // ---- Specialised forms ----

    // The cell of a plain variable or constant operand when the variable's item still has the
    // type the instruction learnt; null otherwise (the general form then runs).
    [[gnu::always_inline]] static std::uint8_t* LearntCell(TPSExec& e, const DecodedOperand& op) noexcept {
        if (op.FixedCell) return op.FixedCell;
        TPSVariant* item = Item(e, false, nullptr, op.Distance);
        if (!item) return nullptr;
        if (!op.ReferenceType) return item->FType == op.LearntType ? item->Data() : nullptr;
        return ReferencedCell(item, op);
    }

    // The cell a by-reference variable refers to, when the item is still such a reference and
    // refers to a value of the learnt type; null otherwise.
    [[gnu::always_inline]] static std::uint8_t* ReferencedCell(TPSVariant* item, const DecodedOperand& op) noexcept {
        if (item->FType != op.ReferenceType) return nullptr;
        const PointerValue target = LoadPointer(item->Data());
        return target.TargetType == op.LearntType ? static_cast<std::uint8_t*>(target.Target) : nullptr;
    }

    // Records the operand's type for a specialised form: plain variables, a frame's
    // by-reference variables that refer to a value that is not a reference itself, and
    // constants qualify.
    static bool LearnOperand(TPSExec& e, DecodedOperand& op) noexcept {
        if (op.OperandKind == Kind::Constant) {
            op.LearntType = op.ConstantType;
            op.FixedCell = op.ConstantData;
        } else {
            if (op.OperandKind != Kind::Variable) return false;
            TPSVariant* item = Item(e, op.Global, op.GlobalItem, op.Distance);
            if (!item) return false;
            if (item->FType->FBaseType == tcPointer) return LearnReference(item, op);
            op.LearntType = item->FType;
            // Global variables stay where the loader put them, with their types.
            op.FixedCell = op.Global ? item->Data() : nullptr;
        }
        op.LearntCode = op.LearntType->FBaseType;
        return true;
    }

    static bool LearnReference(TPSVariant* item, DecodedOperand& op) noexcept {
        const PointerValue target = LoadPointer(item->Data());
        if (op.Global || !target.Target || !target.TargetType || target.TargetType->FBaseType == tcPointer) return false;
        op.ReferenceType = item->FType;
        op.LearntType = target.TargetType;
        op.LearntCode = op.LearntType->FBaseType;
        return true;
    }

    // The first unobserved run of a standalone opCalculate or opAssign, or of a fused
    // comparison: when its operands are plain variables or constants, later runs take a
    // specialised form, the most common types one of their own.
    static void Specialise(TPSExec& e, DecodedInstr& d) noexcept {
        d.SpecialiseChecked = true;
        if (d.Op == DecodedOp::Assign && DecodedRunner::FuseStringMove(e, d)) return;
        if (d.FastOp == DecodedOp::CompareJump || d.FastOp == DecodedOp::CondBranch ||
            d.FastOp == DecodedOp::CompareDropBranch) {
            // The comparison is the sequence's first instruction, or the second of a CondBranch.
            auto& compare = const_cast<DecodedInstr&>(d.FastOp == DecodedOp::CondBranch ? *d.Then[0] : d);
            if (LearnOperand(e, compare.B) && LearnOperand(e, compare.C)) {
                d.FastOp = d.FastOp == DecodedOp::CompareJump ? DecodedOp::CompareJumpLearnt
                           : d.FastOp == DecodedOp::CondBranch ? DecodedOp::CondBranchLearnt
                                                               : DecodedOp::CompareDropBranchLearnt;
            }
            return;
        }
        if (d.A.OperandKind != Kind::Variable || !LearnOperand(e, d.A) || !LearnOperand(e, d.B)) return;
        const std::uint8_t code = d.A.LearntCode;
        const std::uint8_t srcCode = d.B.LearntCode;
        if (d.Op == DecodedOp::Calculate && d.Modifier != coAs) {
            if (code == tcS32 && srcCode == tcS32) d.FastOp = Int32Form(d.Modifier);
            else if (code == tcDouble && srcCode == tcDouble) d.FastOp = DoubleForm(d.Modifier);
            else if (code == tcVariant) d.FastOp = DecodedOp::CalcVariant;
            else d.FastOp = DecodedOp::CalcLearnt;
        } else if (d.Op == DecodedOp::Assign) {
            const bool wordCopy = IsWordCopy(code, srcCode, d.A.LearntType->FRealSize);
            d.FastOp = wordCopy ? DecodedOp::CopyScalar : DecodedOp::AssignLearnt;
        }
    }

    // The form of an opCalculate on two Integers: one of its own for + - *.
    static DecodedOp Int32Form(std::uint8_t op) noexcept {
        switch (op) {
            case coAdd: return DecodedOp::CalcInt32Add;
            case coSubtract: return DecodedOp::CalcInt32Subtract;
            case coMultiply: return DecodedOp::CalcInt32Multiply;
            default: return DecodedOp::CalcInt32;
        }
    }

    // The form of an opCalculate on two Doubles: one of its own for + - *.
    static DecodedOp DoubleForm(std::uint8_t op) noexcept {
        switch (op) {
            case coAdd: return DecodedOp::CalcDoubleAdd;
            case coSubtract: return DecodedOp::CalcDoubleSubtract;
            case coMultiply: return DecodedOp::CalcDoubleMultiply;
            default: return DecodedOp::CalcDouble;
        }
    }

    // The specialised forms return true when they finished inline, and false when the
    // general form or the general rules ran instead (which may have reported an error).

    [[gnu::always_inline]] static bool CalcInt32(TPSExec& e, const DecodedInstr& d) {
        std::uint8_t* a = nullptr;
        std::uint8_t* b = nullptr;
        if (!LearntCells(e, d, a, b)) return false;
        std::int32_t value = Load<std::int32_t>(a);
        if (!CalculateInteger(value, Load<std::int32_t>(b), d.Modifier)) {
            e.CalculateOperands(d.Modifier, LearntOperand(d.A, a), LearntOperand(d.B, b));
            return false;
        }
        Store<std::int32_t>(a, value);
        return true;
    }

    // + - * on two Integers, which wrap around and cannot fail: the shared integer arithmetic
    // with the operator known at compile time, so its switch folds away.
    template <std::uint8_t Op>
    [[gnu::always_inline]] static bool CalcInt32Op(TPSExec& e, const DecodedInstr& d) {
        std::uint8_t* a = nullptr;
        std::uint8_t* b = nullptr;
        if (!LearntCells(e, d, a, b)) return false;
        std::int32_t value = Load<std::int32_t>(a);
        CalculateInteger(value, Load<std::int32_t>(b), Op);
        Store<std::int32_t>(a, value);
        return true;
    }

    // + - * on two Doubles; a result out of range goes to the general rules.
    template <std::uint8_t Op>
    [[gnu::always_inline]] static bool CalcDoubleOp(TPSExec& e, const DecodedInstr& d) {
        std::uint8_t* a = nullptr;
        std::uint8_t* b = nullptr;
        if (!LearntCells(e, d, a, b)) return false;
        if (StoreDoubleInRange(a, ExtendedArithmetic(Op, Load<double>(a), Load<double>(b)))) return true;
        e.CalculateOperands(Op, LearntOperand(d.A, a), LearntOperand(d.B, b));
        return false;
    }

    [[gnu::always_inline]] static bool CalcDouble(TPSExec& e, const DecodedInstr& d) {
        std::uint8_t* a = nullptr;
        std::uint8_t* b = nullptr;
        if (!LearntCells(e, d, a, b)) return false;
        if (CalculateCommonDoubles(a, tcDouble, b, tcDouble, d.Modifier)) return true;
        e.CalculateOperands(d.Modifier, LearntOperand(d.A, a), LearntOperand(d.B, b));
        return false;
    }

    [[gnu::always_inline]] static bool CopyScalar(TPSExec& e, const DecodedInstr& d) {
        std::uint8_t* a = nullptr;
        std::uint8_t* b = nullptr;
        if (!LearntCells(e, d, a, b)) return false;
        CopyWord(a, b, d.A.LearntType->FRealSize);
        return true;
    }

    // The cells of a specialised form's two operands, the position set past the instruction;
    // false when an operand no longer has its learnt type, after the general form ran instead.
    [[gnu::always_inline]] static bool LearntCells(TPSExec& e, const DecodedInstr& d, std::uint8_t*& a,
                                                   std::uint8_t*& b) {
        a = LearntCell(e, d.A);
        b = LearntCell(e, d.B);
        if (!a || !b) {
            RunSingle(e, const_cast<DecodedInstr*>(&d));
            return false;
        }
        e.FCurrentPosition = d.Next;
        return true;
    }

    // A learnt operand's cell as an operand.
    [[gnu::always_inline]] static Operand LearntOperand(const DecodedOperand& op, std::uint8_t* cell) noexcept {
        return Operand{cell, op.LearntType, op.OperandKind == Kind::Constant};
    }

    [[gnu::always_inline]] static bool CalcLearnt(TPSExec& e, const DecodedInstr& d) {
        std::uint8_t* a = nullptr;
        std::uint8_t* b = nullptr;
        if (!LearntCells(e, d, a, b)) return false;
        const std::uint8_t op = d.Modifier;
        if (CalculateCommonIntegers(a, d.A.LearntCode, b, d.B.LearntCode, op) ||
            CalculateCommonDoubles(a, d.A.LearntCode, b, d.B.LearntCode, op) ||
            CalculateCommonVariant(a, d.A.LearntCode, b, d.B.LearntCode, op)) {
            return true;
        }
        e.CalculateOperands(op, LearntOperand(d.A, a), LearntOperand(d.B, b));
        return false;
    }

    // An Integer held by a Variant cell, or by an Integer operand; false for anything else.
    [[gnu::always_inline]] static bool HeldInteger(const std::uint8_t* p, std::uint8_t code, std::int32_t& value) noexcept {
        if (code == tcS32) {
            value = Load<std::int32_t>(p);
            return true;
        }
        const rtl::Variant* v = code == tcVariant ? NumberVariantAt(const_cast<std::uint8_t*>(p)) : nullptr;
        if (!v || v->VType != rtl::varInteger) return false;
        value = v->VInteger;
        return true;
    }

    // opCalculate on a Variant: two Integers with + - * mod inline, other numbers by the
    // common Variant arithmetic, anything else by the general rules.
    [[gnu::always_inline]] static bool CalcVariant(TPSExec& e, const DecodedInstr& d) {
        std::uint8_t* a = nullptr;
        std::uint8_t* b = nullptr;
        if (!LearntCells(e, d, a, b)) return false;
        const std::uint8_t op = d.Modifier;
        std::int32_t left = 0;
        std::int32_t right = 0;
        if (op <= coModulo && op != coDivide && HeldInteger(a, tcVariant, left) && HeldInteger(b, d.B.LearntCode, right) &&
            (op != coModulo || right != 0)) {
            const std::int64_t x = left;
            const std::int64_t y = right;
            auto& target = *std::launder(reinterpret_cast<rtl::Variant*>(a));
            switch (op) {
                case coAdd: StoreIntegerResult(target, x + y); break;
                case coSubtract: StoreIntegerResult(target, x - y); break;
                case coMultiply: StoreIntegerResult(target, x * y); break;
                default: StoreIntegerResult(target, y == -1 ? 0 : x % y); break;
            }
            return true;
        }
        if (CalculateCommonVariant(a, tcVariant, b, d.B.LearntCode, op)) return true;
        e.CalculateOperands(op, LearntOperand(d.A, a), LearntOperand(d.B, b));
        return false;
    }

    [[gnu::always_inline]] static bool AssignLearnt(TPSExec& e, const DecodedInstr& d) {
        std::uint8_t* a = nullptr;
        std::uint8_t* b = nullptr;
        if (!LearntCells(e, d, a, b)) return false;
        // A number into a Variant, the most frequent of these, inline.
        if (d.A.LearntCode == tcVariant && (d.B.LearntCode == tcS32 || d.B.LearntCode == tcVariant) &&
            AssignPlainVariant(a, b, d.B.LearntCode)) {
            return true;
        }
        const Operand dest = LearntOperand(d.A, a);
        const Operand src = LearntOperand(d.B, b);
        if (TPSExec::AssignCommonOperands(dest, src)) return true;
        e.ReportAssignStatus(static_cast<int>(AssignValue(dest.P, dest.aType, src.P, src.aType)));
        return false;
    }

    // ---- Number chains (see NumberChain) ----

    // True when the chain ran; false after its head ran alone (the chain could not run, and
    // the sequence goes on one instruction at a time). Code is the temporary's type code.
    template <std::uint8_t Code>
    [[gnu::always_inline]] static bool RunNumberChain(TPSExec& e, DecodedInstr& d) {
        NumberChain& chain = *d.Chain;
        if (chain.Learnt && ChainRuns<Code>(e, chain)) return true;
        return ChainMissed(e, d);
    }

    // The learnt chain did not run, or has not learnt yet: a first run learns the operands and
    // tries again; otherwise the miss is counted (the chain gives up for good after
    // kMaxMisses) and the head runs alone.
    [[gnu::noinline]] static bool ChainMissed(TPSExec& e, DecodedInstr& d) {
        NumberChain& chain = *d.Chain;
        if (!chain.Learnt) {
            if (!LearnChain(e, chain)) chain.Misses = NumberChain::kMaxMisses - 1;
            else if (RunLearntChain(e, chain)) return true;
        }
        if (++chain.Misses >= NumberChain::kMaxMisses) d.FastOp = chain.Fallback;
        PushType(e, d);
        return false;
    }

    static bool LearnChain(TPSExec& e, NumberChain& chain) noexcept {
        if (!LearnOperand(e, chain.First)) return false;
        if (chain.Ending != NumberChain::Use::Push && !LearnOperand(e, chain.Other)) return false;
        for (std::uint32_t i = 0; i < chain.StepCount; ++i) {
            if (!LearnOperand(e, chain.Sources[i])) return false;
        }
        chain.Learnt = true;
        return true;
    }

    static bool RunLearntChain(TPSExec& e, const NumberChain& chain) {
        switch (chain.TemporaryCode) {
            case tcS32: return ChainRuns<tcS32>(e, chain);
            case tcDouble: return ChainRuns<tcDouble>(e, chain);
            default: return ChainRuns<tcVariant>(e, chain);
        }
    }

    // Computes the temporary and uses it, or changes nothing and returns false. Code is the
    // temporary's type code. (Only pushing the temporary can fail, as an opPushType can: when
    // the item list has no room left.)
    template <std::uint8_t Code>
    [[gnu::always_inline]] static bool ChainRuns(TPSExec& e, const NumberChain& chain) {
        if (e.FCurrStackBase + chain.FirstItem != e.FStack.Count() ||
            std::uint64_t{e.FStack.FLength} + chain.PushedRoom > e.FStack.FCapacity) {
            return false;
        }
        if constexpr (Code == tcVariant) return ComputeChain<VariantTemporary>(e, chain);
        else return ComputeChain<CellTemporary<Code>>(e, chain);
    }

    // The chain's steps on a temporary of the given kind (see number_chain.h), and its use.
    template <typename Temporary>
    [[gnu::always_inline]] static bool ComputeChain(TPSExec& e, const NumberChain& chain) {
        Temporary temporary;
        const std::uint8_t* first = LearntCell(e, chain.First);
        if (!first || !temporary.Start(first, chain.First.LearntCode)) return false;
        for (std::uint32_t i = 0; i < chain.StepCount; ++i) {
            const std::uint8_t* src = LearntCell(e, chain.Sources[i]);
            if (!src || !temporary.Step(src, chain.Sources[i].LearntCode, chain.Operators[i])) return false;
        }
        if (chain.Ending == NumberChain::Use::Push) return temporary.WriteFresh(PushChainTemporary(e, chain));
        std::uint8_t* other = LearntCell(e, chain.Other);
        if (!other) return false;
        const std::uint8_t otherCode = chain.Other.LearntCode;
        bool done = false;
        bool result = false;
        switch (chain.Ending) {
            case NumberChain::Use::Calculate:
                done = temporary.CalculateInto(other, otherCode, chain.UseModifier);
                break;
            case NumberChain::Use::Assign:
                done = temporary.StoreInto(other, otherCode, chain.Other.LearntType->FRealSize);
                break;
            case NumberChain::Use::Branch:
                if (!temporary.Compare(chain.UseModifier, chain.TemporaryOnLeft, other, otherCode, result))
                    return false;
                return ChainBranches(e, chain, result);
            case NumberChain::Use::Push: break;  // pushed above
        }
        if (done) e.FCurrentPosition = chain.End;
        return done;
    }

    // The end of a Push: the temporary's item, pushed (its value is for the caller to write).
    [[gnu::always_inline]] static std::uint8_t* PushChainTemporary(TPSExec& e, const NumberChain& chain) {
        TPSVariant* item = e.FStack.PushType(chain.TemporaryType);
        e.FCurrentPosition = chain.End;
        return item->Data();
    }

    // The end of a Branch: the flag opSetFlag sets from the comparison, and the jump.
    [[gnu::always_inline]] static bool ChainBranches(TPSExec& e, const NumberChain& chain, bool result) noexcept {
        e.FJumpFlag = chain.InvertFlag ? !result : result;
        e.FCurrentPosition = e.FJumpFlag ? chain.JumpTarget : chain.End;
        return true;
    }

    // The comparison of a fused sequence from its learnt operands: false when an operand no
    // longer has its learnt type or the comparison is not a common one.
    [[gnu::always_inline]] static bool LearntComparison(TPSExec& e, const DecodedInstr& compare,
                                                        bool& result) noexcept {
        const std::uint8_t* left = LearntCell(e, compare.B);
        const std::uint8_t* right = LearntCell(e, compare.C);
        return left && right && compare.Modifier <= cmpEqual &&
               CompareCommonValues(compare.Modifier, left, compare.B.LearntCode, right, compare.C.LearntCode, result);
    }

    [[gnu::always_inline]] static void CompareJumpLearnt(TPSExec& e, const DecodedInstr& d) {
        const DecodedInstr& jump = *d.Then[0];
        Operand dest;
        bool result = false;
        if (!ResolveWritable(e, d.A, dest, true) || dest.aType->FBaseType != tcU8 || !LearntComparison(e, d, result)) {
            return CompareJumpOutOfLine(e, d);
        }
        Store<std::uint8_t>(dest.P, result ? 1 : 0);
        e.FCurrentPosition = result == (jump.Modifier != 0) ? jump.Target : jump.Next;
    }

    // The general forms of the fused comparisons, out of line for their specialised forms.
    [[gnu::noinline]] static void CompareJumpOutOfLine(TPSExec& e, const DecodedInstr& d) { CompareJump(e, d); }
    [[gnu::noinline]] static void CondBranchOutOfLine(TPSExec& e, const DecodedInstr& d) { CondBranch(e, d); }

    [[gnu::always_inline]] static void CondBranchLearnt(TPSExec& e, const DecodedInstr& d) { RunCondBranch<true>(e, d); }

    // ---- PointerPath ----

    // The index a step's temporary holds once the opAssign into it ran: an Integer or
    // Cardinal copied into a Cardinal or Integer temporary keeps its 32 bits.
    [[gnu::always_inline]] static bool StepIndex(TPSExec& e, const PathStep& step, std::int64_t& index) noexcept {
        if (!step.ByVariable) {
            index = step.Index;
            return true;
        }
        Operand value;
        if (!Resolve(e, step.Assign->B, value, true)) return false;
        const std::uint8_t code = value.aType->FBaseType;
        if (code != tcS32 && code != tcU32) return false;
        const std::uint32_t bits = Load<std::uint32_t>(value.P);
        index = step.IndexType->FBaseType == tcU32 ? std::int64_t{bits} : std::int64_t{static_cast<std::int32_t>(bits)};
        return true;
    }

    // opPushType pointer; opSetPointer P, X; then steps to elements of what P refers to: only
    // the final reference remains, in the pushed item (the index temporaries are popped again).
    // Runs as one when every step finds its element and the pushes need no new room; otherwise
    // the instructions run one by one and report what they report.
    static void PointerPath(TPSExec& e, const DecodedInstr& d) {
        Operand target;
        if (!PathTarget(e, d, target)) return PushType(e, d);
        // The pointer is written whole, so the item needs no initialization first.
        TPSVariant* item = e.FStack.Push(CellHeaderSize + d.Type->FRealSize);
        item->FType = d.Type;
        StorePointer(item->Data(), PointerValue{target.P, target.aType, 0});
        e.FCurrentPosition = d.Target;
    }

    // Where the path of a PointerPath ends, when every step finds its element and the pushes
    // would need no new room; false otherwise (nothing has changed then).
    [[gnu::always_inline]] static bool PathTarget(TPSExec& e, const DecodedInstr& d, Operand& target) noexcept {
        const DecodedInstr& setPointer = *d.Then[0];
        const std::uint64_t pushedLength = std::uint64_t{e.FStack.FLength} +
                                           AlignToStackItem(CellHeaderSize + d.Type->FRealSize) +
                                           AlignToStackItem(CellHeaderSize + 8);
        if (e.FCurrStackBase + setPointer.A.Distance != e.FStack.Count() || pushedLength > e.FStack.FCapacity ||
            !ResolveWritable(e, setPointer.B, target, false)) {
            return false;
        }
        if (target.aType->FBaseType == tcPointer) {
            const PointerValue inner = LoadPointer(target.P);
            target.P = static_cast<std::uint8_t*>(inner.Target);
            target.aType = inner.TargetType;
        }
        if (target.P && target.aType && target.aType == d.PathRoot) return KnownPathTarget(e, d, target);
        TPSTypeRec* root = target.aType;
        for (std::uint32_t i = 0; i < d.StepCount; ++i) {
            std::int64_t index = 0;
            if (!target.P || !target.aType || !StepIndex(e, d.Steps[i], index) || !Element(target, index) ||
                target.aType->FBaseType == tcPointer) {
                return false;
            }
        }
        LearnPath(d, root);
        return true;
    }

    // The path from a root of the type it was learnt for: the steps' strides.
    [[gnu::always_inline]] static bool KnownPathTarget(TPSExec& e, const DecodedInstr& d, Operand& target) noexcept {
        std::uint8_t* p = target.P;
        for (std::uint32_t i = 0; i < d.StepCount; ++i) {
            const PathStep& step = d.Steps[i];
            if (!step.ByVariable) {
                p += step.Stride;
                continue;
            }
            std::int64_t index = 0;
            if (!StepIndex(e, step, index) || index < 0 || index >= step.Count) return false;
            p += static_cast<std::uint64_t>(index) * step.Stride;
        }
        target = Operand{p, d.PathEnd, false};
        return true;
    }

    // Records the strides of the path from a root of type `root` when every step is a field
    // or a static array element (these do not depend on the values on the way).
    static void LearnPath(const DecodedInstr& d, TPSTypeRec* root) noexcept {
        d.PathRoot = nullptr;  // the strides below are rewritten
        TPSTypeRec* type = root;
        for (std::uint32_t i = 0; i < d.StepCount; ++i) {
            const PathStep& step = d.Steps[i];
            if (type->FBaseType == tcRecord && !step.ByVariable) {
                const auto* rec = static_cast<const TPSTypeRec_Record*>(type);
                if (step.Index >= rec->FieldCount()) return;
                step.Stride = rec->FRealFieldOffsets[step.Index];
                type = rec->FFieldTypes[step.Index];
            } else if (type->FBaseType == tcStaticArray) {
                const auto* arr = static_cast<const TPSTypeRec_StaticArray*>(type);
                step.Count = arr->FSize;
                step.Stride = arr->FArrayType->FRealSize;
                if (!step.ByVariable) {
                    if (step.Index >= arr->FSize) return;
                    step.Stride *= step.Index;
                }
                type = arr->FArrayType;
            } else {
                return;
            }
            if (type->FBaseType == tcPointer) return;
        }
        d.PathEnd = type;
        d.PathRoot = root;
    }

    // An operand of the instruction that uses a path: the path's pointer item (which would
    // have been dereferenced to the path's end) is the end itself.
    [[gnu::always_inline]] static bool ResolveUse(TPSExec& e, const DecodedOperand& d, std::int64_t pathDistance,
                                                  const Operand& end, Operand& out) noexcept {
        if (d.OperandKind == Kind::Variable && !d.Global && d.Distance == pathDistance) {
            out = end;
            return true;
        }
        return Resolve(e, d, out, true);
    }

    // A PointerPath, one opAssign or opCalculate that uses the pointer, and the opPop of it:
    // the use works on the path's end directly and nothing is pushed or popped. The use's
    // errors are reported at the use.
    static void PathUse(TPSExec& e, const DecodedInstr& d) {
        const DecodedInstr& use = *d.Then[1];
        const DecodedInstr& pop = *d.Then[2];
        const std::int64_t pathDistance = d.Then[0]->A.Distance;
        Operand end, dest, src;
        if (!PathTarget(e, d, end) || !ResolveUse(e, use.A, pathDistance, end, dest) || dest.IsConstant ||
            !ResolveUse(e, use.B, pathDistance, end, src)) {
            return PushType(e, d);
        }
        e.FInstructionStart = use.Start;
        e.FCurrentPosition = pop.Next;
        if (use.Op == DecodedOp::Assign) {
            e.AssignOperands(dest, src);
            return;
        }
        CalculateResolved(e, use.Modifier, dest, src);
    }

    // The loop that runs where nothing observes single instructions (see below); returns when
    // the status is no longer isRunning.
    static void RunThreaded(TPSExec& e);

    // The instruction the run goes on with after reaching `d`: past the assignments that run
    // as nothing and know what follows them (see DecodedRunner::FuseSelfAssign).
    [[gnu::always_inline]] static DecodedInstr* PastNothing(DecodedInstr* d) noexcept {
        while (d->FastOp == DecodedOp::Nop && d->Op == DecodedOp::Assign && d->Following) d = d->Following;
        return d;
    }

    // Records that the run went on from `d` at `position` of d's procedure, to `next`.
    [[gnu::always_inline]] static void Learn(DecodedInstr& d, std::uint32_t position, DecodedInstr* next) noexcept {
        if (&d == &RunFromBytes || &d == &NotDecoded || next == &NotDecoded) return;
        // RunFromBytes stands in for every instruction without a decoded form: it has no
        // position of its own to go on to, so those are reached through the position.
        if (position == d.Next && next != &RunFromBytes) d.Following = PastNothing(next);
        for (int i = 0; i < 2; ++i) {
            if (!d.Continuation[i]) {
                d.ContinuationAt[i] = position;
                d.Continuation[i] = next;
                return;
            }
        }
    }
};

// The unobserved run loop, threaded: every handler ends with its own fetch of the next
// instruction and its own indirect jump, so the processor predicts each jump from the handler
// it leaves instead of from one shared switch. The loop keeps what the switched loop does per
// instruction: it stops once the status is no longer isRunning, records the instruction's
// start and refuses a position past the code.
//
// The next instruction comes from the continuations the current one has learnt (see
// DecodedInstr::Continuation) when the position is one of them and the procedure is still the
// one the current instruction belongs to; the checks only steer predicted branches, so the
// fetch does not wait for them. Otherwise it comes from the procedure's table, and the
// current instruction learns the continuation when it has room for one more. The two shared
// stand-ins (RunFromBytes, NotDecoded) learn nothing, and no instruction learns NotDecoded,
// which its position's decoded instruction replaces.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-label-as-value"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
void DecodedHandlers::RunThreaded(TPSExec& e) {
    // Indexed by DecodedOp, in its order.
    static void* const handlers[] = {
        &&NotDecoded,
        &&Bytes,
        &&Assign,
        &&Calculate,
        &&Compare,
        &&Push,
        &&PushVar,
        &&PushType,
        &&Pop,
        &&PopJump,
        &&Jump,
        &&ConditionalJump,
        &&SetFlag,
        &&JumpIfFlag,
        &&SetPointer,
        &&Increment,
        &&Decrement,
        &&Call,
        &&Return,
        &&Nop,
        &&TryFuse,
        &&CondBranch,
        &&CompareJump,
        &&PointerPath,
        &&PushAssign,
        &&PathUse,
        &&Pop2,
        &&Concatenation,
        &&CalcInt32,
        &&CalcDouble,
        &&CopyScalar,
        &&CalcVariant,
        &&CalcLearnt,
        &&AssignLearnt,
        &&CompareJumpLearnt,
        &&CondBranchLearnt,
        &&CompareDropBranch,
        &&CompareDropBranchLearnt,
        &&StringMove,
        &&CalcInt32Add,
        &&CalcInt32Subtract,
        &&CalcInt32Multiply,
        &&CalcDoubleAdd,
        &&CalcDoubleSubtract,
        &&CalcDoubleMultiply,
        &&JumpTo,
        &&NumberChainInt32,
        &&NumberChainDouble,
        &&NumberChainVariant,
    };
    static_assert(std::size(handlers) == static_cast<std::size_t>(DecodedOp::NumberChainVariant) + 1);
    // Before the first instruction: a current instruction that has learnt nothing.
    DecodedInstr start;
    DecodedInstr* d = &start;
    DecodedInstr** table = nullptr;
#define TAVRIN_NEXT_INSTRUCTION()                                                             \
    do {                                                                                      \
        if (e.FStatus != isRunning) return;                                                   \
        const std::uint32_t position = e.FCurrentPosition;                                    \
        e.FInstructionStart = position;                                                       \
        const bool sameProcedure = e.FDecodedAt == table;                                     \
        if (sameProcedure && position == d->ContinuationAt[0] && d->Continuation[0]) {        \
            d = d->Continuation[0];                                                           \
        } else if (sameProcedure && position == d->ContinuationAt[1] && d->Continuation[1]) { \
            d = d->Continuation[1];                                                           \
        } else {                                                                              \
            if (position >= e.FDataLength) {                                                  \
                e.CMD_Err(ErOutOfRange);                                                      \
                goto Next;                                                                    \
            }                                                                                 \
            DecodedInstr* next = e.FDecodedAt[position];                                      \
            if (sameProcedure) Learn(*d, position, next);                                     \
            table = e.FDecodedAt;                                                             \
            d = next;                                                                         \
        }                                                                                     \
        goto* handlers[static_cast<std::size_t>(d->FastOp)];                                  \
    } while (false)
    // After a handler that finished a single instruction inline, which neither jumps, calls nor
    // reports, nor changes the status: the run goes on at the instruction's Next, in the same
    // procedure, so once that instruction is known the run goes straight to it. (A stop
    // request is still seen at the next jump, call or return: a procedure's code is finite.)
    // The instruction known may lie past assignments that do nothing (see PastNothing), so the
    // position is set to its start.
#define TAVRIN_NEXT_FOLLOWING()                                  \
    do {                                                         \
        if (DecodedInstr* following = d->Following) {            \
            e.FInstructionStart = following->Start;              \
            e.FCurrentPosition = following->Start;               \
            d = following;                                       \
            goto* handlers[static_cast<std::size_t>(d->FastOp)]; \
        }                                                        \
        TAVRIN_NEXT_INSTRUCTION();                               \
    } while (false)
    // After the first run of an instruction, which ran it alone: where it went on is not
    // learnt, because an instruction that starts a sequence runs the whole sequence from now on
    // and goes on elsewhere (learning the single instruction's end would take a continuation
    // that is never used again).
#define TAVRIN_NEXT_UNLEARNT() \
    do {                       \
        table = nullptr;       \
        TAVRIN_NEXT_INSTRUCTION(); \
    } while (false)
Next:
    TAVRIN_NEXT_INSTRUCTION();
NotDecoded:
    d = DecodedRunner::Decode(e, e.FCurrentPosition);
    RunSingle(e, d);
    TAVRIN_NEXT_UNLEARNT();
Bytes:
    DecodedHandlers::Bytes(e);
    TAVRIN_NEXT_INSTRUCTION();
Assign:
    if (!d->SpecialiseChecked) Specialise(e, *d);
    DecodedHandlers::Assign(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
Calculate:
    if (!d->SpecialiseChecked) Specialise(e, *d);
    DecodedHandlers::Calculate(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
Compare:
    DecodedHandlers::Compare(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
Push:
    DecodedHandlers::Push(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
PushVar:
    DecodedHandlers::PushVar(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
PushType:
    DecodedHandlers::PushType(e, *d);
    TAVRIN_NEXT_FOLLOWING();
Pop:
    if (DecodedHandlers::Pop(e, *d)) TAVRIN_NEXT_FOLLOWING();
    TAVRIN_NEXT_INSTRUCTION();
PopJump:
    DecodedHandlers::PopJump(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
Jump:
    DecodedHandlers::Jump(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
JumpTo:
    // A stop request is seen here, as at every jump; the instruction jumped to is the one the
    // table holds at the target, which decoding fixed (an instruction without a decoded form
    // runs from the position).
    DecodedHandlers::Jump(e, *d);
    if (e.FStatus != isRunning) return;
    e.FInstructionStart = d->Target;
    d = const_cast<DecodedInstr*>(d->Then[0]);
    goto* handlers[static_cast<std::size_t>(d->FastOp)];
ConditionalJump:
    DecodedHandlers::ConditionalJump(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
SetFlag:
    DecodedHandlers::SetFlag(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
JumpIfFlag:
    DecodedHandlers::JumpIfFlag(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
SetPointer:
    DecodedHandlers::SetPointer(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
Increment:
    if (IncDec(e, *d, true)) TAVRIN_NEXT_FOLLOWING();
    TAVRIN_NEXT_INSTRUCTION();
Decrement:
    if (IncDec(e, *d, false)) TAVRIN_NEXT_FOLLOWING();
    TAVRIN_NEXT_INSTRUCTION();
Call:
    DecodedHandlers::Call(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
Return:
    DecodedHandlers::Return(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
Nop:
    DecodedHandlers::Nop(e, *d);
    TAVRIN_NEXT_FOLLOWING();
TryFuse:
    DecodedRunner::Fuse(e, *d);
    RunSingle(e, d);
    TAVRIN_NEXT_UNLEARNT();
CondBranch:
    if (!d->SpecialiseChecked) Specialise(e, *d);
    DecodedHandlers::CondBranch(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
CompareJump:
    if (!d->SpecialiseChecked) Specialise(e, *d);
    DecodedHandlers::CompareJump(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
PointerPath:
    DecodedHandlers::PointerPath(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
PushAssign:
    DecodedHandlers::PushAssign(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
PathUse:
    DecodedHandlers::PathUse(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
Pop2:
    DecodedHandlers::Pop2(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
Concatenation:
    DecodedHandlers::Concatenation(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
    TAVRIN_NEXT_INSTRUCTION();
CalcInt32:
    if (DecodedHandlers::CalcInt32(e, *d)) TAVRIN_NEXT_FOLLOWING();
    TAVRIN_NEXT_INSTRUCTION();
CalcInt32Add:
    if (DecodedHandlers::CalcInt32Op<coAdd>(e, *d)) TAVRIN_NEXT_FOLLOWING();
    TAVRIN_NEXT_INSTRUCTION();
CalcInt32Subtract:
    if (DecodedHandlers::CalcInt32Op<coSubtract>(e, *d)) TAVRIN_NEXT_FOLLOWING();
    TAVRIN_NEXT_INSTRUCTION();
CalcInt32Multiply:
    if (DecodedHandlers::CalcInt32Op<coMultiply>(e, *d)) TAVRIN_NEXT_FOLLOWING();
    TAVRIN_NEXT_INSTRUCTION();
CalcDoubleAdd:
    if (DecodedHandlers::CalcDoubleOp<coAdd>(e, *d)) TAVRIN_NEXT_FOLLOWING();
    TAVRIN_NEXT_INSTRUCTION();
CalcDoubleSubtract:
    if (DecodedHandlers::CalcDoubleOp<coSubtract>(e, *d)) TAVRIN_NEXT_FOLLOWING();
    TAVRIN_NEXT_INSTRUCTION();
CalcDoubleMultiply:
    if (DecodedHandlers::CalcDoubleOp<coMultiply>(e, *d)) TAVRIN_NEXT_FOLLOWING();
    TAVRIN_NEXT_INSTRUCTION();
CalcDouble:
    if (DecodedHandlers::CalcDouble(e, *d)) TAVRIN_NEXT_FOLLOWING();
    TAVRIN_NEXT_INSTRUCTION();
CopyScalar:
    if (DecodedHandlers::CopyScalar(e, *d)) TAVRIN_NEXT_FOLLOWING();
    TAVRIN_NEXT_INSTRUCTION();
CalcVariant:
    if (DecodedHandlers::CalcVariant(e, *d)) TAVRIN_NEXT_FOLLOWING();
    TAVRIN_NEXT_INSTRUCTION();
CalcLearnt:
    if (DecodedHandlers::CalcLearnt(e, *d)) TAVRIN_NEXT_FOLLOWING();
    TAVRIN_NEXT_INSTRUCTION();
AssignLearnt:
    if (DecodedHandlers::AssignLearnt(e, *d)) TAVRIN_NEXT_FOLLOWING();
    TAVRIN_NEXT_INSTRUCTION();
CompareJumpLearnt:
    DecodedHandlers::CompareJumpLearnt(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
CondBranchLearnt:
    DecodedHandlers::CondBranchLearnt(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
CompareDropBranch:
    if (!d->SpecialiseChecked) Specialise(e, *d);
    DecodedHandlers::RunCompareDropBranch<false>(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
CompareDropBranchLearnt:
    DecodedHandlers::RunCompareDropBranch<true>(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
StringMove:
    DecodedHandlers::StringMove(e, *d);
    TAVRIN_NEXT_INSTRUCTION();
NumberChainInt32:
    if (DecodedHandlers::RunNumberChain<tcS32>(e, *d)) TAVRIN_NEXT_INSTRUCTION();
    TAVRIN_NEXT_FOLLOWING();
NumberChainDouble:
    if (DecodedHandlers::RunNumberChain<tcDouble>(e, *d)) TAVRIN_NEXT_INSTRUCTION();
    TAVRIN_NEXT_FOLLOWING();
NumberChainVariant:
    if (DecodedHandlers::RunNumberChain<tcVariant>(e, *d)) TAVRIN_NEXT_INSTRUCTION();
    TAVRIN_NEXT_FOLLOWING();
#undef TAVRIN_NEXT_UNLEARNT
#undef TAVRIN_NEXT_FOLLOWING
#undef TAVRIN_NEXT_INSTRUCTION
}
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// The run loop (see interpreter.cpp for RunScript): fetches the decoded instruction at the
// current position and runs it. Whether anything observes the run (a RunLine hook, an
// instruction budget) is decided once per run: the unobserved loop does nothing per
// instruction but fetch and execute.
template <bool Observed>
void TPSExec::RunLoop() {
    while (FStatus == isRunning) {
        try {
            if constexpr (!Observed) {
                DecodedHandlers::RunThreaded(*this);
                continue;
            }
            while (FStatus == isRunning) {
                if (!BeforeInstruction()) break;
                FInstructionStart = FCurrentPosition;
                if (FCurrentPosition >= FDataLength) {
                    CMD_Err(ErOutOfRange);
                    continue;
                }
                DecodedHandlers::Run(*this, FDecodedAt[FCurrentPosition]);
            }
        } catch (...) {
            HandleHostException(std::current_exception());
        }
    }
}

template void TPSExec::RunLoop<true>();
template void TPSExec::RunLoop<false>();

}  // namespace ps
