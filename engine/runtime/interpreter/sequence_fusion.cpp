// Finding the sequences of decoded instructions that run as one where nothing observes single
// instructions (see DecodedOp): each candidate head is checked once, the first time the
// unobserved loop reaches it.
#include <vector>

#include "engine/runtime/exec/exec.h"
#include "engine/runtime/interpreter/decoded_runner.h"

namespace ps {

namespace {

using Kind = DecodedOperand::Kind;

bool SameVariable(const DecodedOperand& a, const DecodedOperand& b) noexcept {
    return a.OperandKind == DecodedOperand::Kind::Variable && b.OperandKind == DecodedOperand::Kind::Variable &&
           a.Global == b.Global && (a.Global ? a.GlobalNo == b.GlobalNo : a.Distance == b.Distance);
}

bool IsLocalVariable(const DecodedOperand& a) noexcept {
    return a.OperandKind == DecodedOperand::Kind::Variable && !a.Global;
}

// Whether an operand reaches the items from frame distance t on (the temporaries of a
// sequence): as the variable itself, or as an element's index variable.
bool RefersToItemsFrom(const DecodedOperand& op, std::int64_t t) noexcept {
    return !op.Global && op.OperandKind != Kind::Constant &&
           (op.Distance >= t || (op.OperandKind == Kind::ElementByVar && !op.IndexGlobal && op.IndexDistance >= t));
}

bool IsChainTemporaryCode(std::uint8_t code) noexcept { return code == tcS32 || code == tcDouble || code == tcVariant; }

// An operand a chain can read where it stands: a plain variable or a constant, not among the
// items the sequence pushes (from frame distance `first` on).
bool IsChainOperand(const DecodedOperand& op, std::int64_t first) noexcept {
    return (op.OperandKind == Kind::Variable || op.OperandKind == Kind::Constant) && !RefersToItemsFrom(op, first);
}

std::uint32_t PushedRoom(const TPSTypeRec* type) noexcept {
    return static_cast<std::uint32_t>(AlignToStackItem(CellHeaderSize + type->FRealSize));
}

}  // namespace

// The decoded instruction at `position` when it lies inside the code; null otherwise.
DecodedInstr* DecodedRunner::At(TPSExec& exec, std::uint32_t position) {
    TPSInternalProcRec& proc = *exec.CurrProc();
    if (position >= proc.Length()) return nullptr;
    DecodedInstr* d = proc.FDecoded->Table()[position];
    return d->Op == DecodedOp::NotDecoded ? Decode(exec, position) : d;
}

// The steps to elements after opPushType pointer; opSetPointer P, X (P at distance `p`).
std::vector<PathStep> DecodedRunner::PathSteps(TPSExec& exec, std::int64_t p, std::uint32_t& position) {
    std::vector<PathStep> steps;
    for (;;) {
        DecodedInstr* next = At(exec, position);
        if (!next) break;
        if (next->Op == DecodedOp::SetPointer && IsLocalVariable(next->A) && next->A.Distance == p &&
            next->B.OperandKind == Kind::Element && !next->B.Global && next->B.Distance == p) {
            steps.push_back(PathStep{false, next->B.Index, nullptr, nullptr});
            position = next->Next;
            continue;
        }
        // opPushType index; opAssign T, V; opSetPointer P, P[T]; opPop
        if (next->Op != DecodedOp::PushType) break;
        const std::uint8_t indexCode = next->Type->FBaseType;
        if (indexCode != tcU32 && indexCode != tcS32) break;
        DecodedInstr* assign = At(exec, next->Next);
        if (!assign || assign->Op != DecodedOp::Assign || !IsLocalVariable(assign->A) || assign->A.Distance != p + 1 ||
            assign->B.OperandKind != Kind::Variable) {
            break;
        }
        DecodedInstr* step = At(exec, assign->Next);
        if (!step || step->Op != DecodedOp::SetPointer || !IsLocalVariable(step->A) || step->A.Distance != p ||
            step->B.OperandKind != Kind::ElementByVar || step->B.Global || step->B.Distance != p ||
            step->B.IndexGlobal || step->B.IndexDistance != p + 1) {
            break;
        }
        DecodedInstr* pop = At(exec, step->Next);
        if (!pop || pop->Op != DecodedOp::Pop) break;
        steps.push_back(PathStep{true, 0, assign, next->Type});
        position = pop->Next;
    }
    return steps;
}

void DecodedRunner::Fuse(TPSExec& exec, DecodedInstr& head) {
    head.FastOp = head.Op;
    if (head.Op == DecodedOp::PushType) {
        if (head.Type->FBaseType == tcPointer) {
            FusePointerPath(exec, head);
            return;
        }
        if (head.Type->FBaseType == tcU8 && FuseCondBranch(exec, head)) return;
        if (FuseNumberChain(exec, head)) return;
        FusePushAssign(exec, head);
    } else if (head.Op == DecodedOp::Pop) {
        DecodedInstr* second = At(exec, head.Next);
        if (!second || second->Op != DecodedOp::Pop) return;
        head.Then[0] = second;
        head.FastOp = DecodedOp::Pop2;
    } else if (head.Op == DecodedOp::Jump) {
        // The instruction jumped to is known once decoded: the jump goes straight on to it.
        DecodedInstr* target = At(exec, head.Target);
        if (!target) return;
        head.Then[0] = target;
        head.FastOp = DecodedOp::JumpTo;
    } else if (head.Op == DecodedOp::Compare) {
        DecodedInstr* jump = At(exec, head.Next);
        if (!jump) return;
        if (jump->Op == DecodedOp::ConditionalJump && SameVariable(jump->A, head.A)) {
            head.Then[0] = jump;
            head.FastOp = DecodedOp::CompareJump;
            return;
        }
        FuseCompareDropBranch(exec, head);
    }
}

// opAssign X, X, which the compiler writes before x := x op y, changes nothing. Where X is a
// global variable that is no reference (its item and type never change), it runs as nothing
// and knows the instruction after it at once, so that the instruction before it can go
// straight on past it (see DecodedHandlers::Learn). Other variables keep the assignment, which
// learns its operands like any other.
void DecodedRunner::FuseSelfAssign(TPSExec& exec, DecodedInstr& assign) {
    const TPSVariant* item = assign.A.GlobalItem;
    if (!SameVariable(assign.A, assign.B) || !assign.A.Global || !item || item->FType->FBaseType == tcPointer) return;
    assign.FastOp = DecodedOp::Nop;
    DecodedInstr* next = At(exec, assign.Next);
    if (next && next != &RunFromBytes) assign.Following = next;
}

// opCompare X, L, R; opPop; opSetFlag X; opPop; opJumpIfFlag with X a local variable (the
// handler checks that X is the item below the top one when it runs).
void DecodedRunner::FuseCompareDropBranch(TPSExec& exec, DecodedInstr& head) {
    if (!IsLocalVariable(head.A)) return;
    DecodedInstr* dropOperand = At(exec, head.Next);
    if (!dropOperand || dropOperand->Op != DecodedOp::Pop) return;
    DecodedInstr* setFlag = At(exec, dropOperand->Next);
    if (!setFlag || setFlag->Op != DecodedOp::SetFlag || !SameVariable(setFlag->A, head.A)) return;
    DecodedInstr* dropFlag = At(exec, setFlag->Next);
    if (!dropFlag || dropFlag->Op != DecodedOp::Pop) return;
    DecodedInstr* jump = At(exec, dropFlag->Next);
    if (!jump || jump->Op != DecodedOp::JumpIfFlag) return;
    head.Then[0] = dropOperand;
    head.Then[1] = setFlag;
    head.Then[2] = dropFlag;
    head.Then[3] = jump;
    head.FastOp = DecodedOp::CompareDropBranch;
}

void DecodedRunner::FusePointerPath(TPSExec& exec, DecodedInstr& head) {
    DecodedInstr* setPointer = At(exec, head.Next);
    if (!setPointer || setPointer->Op != DecodedOp::SetPointer || !IsLocalVariable(setPointer->A) ||
        setPointer->B.OperandKind != DecodedOperand::Kind::Variable) {
        return;
    }
    std::uint32_t end = setPointer->Next;
    std::vector<PathStep> steps = PathSteps(exec, setPointer->A.Distance, end);
    if (steps.empty()) return;
    head.Then[0] = setPointer;
    head.StepCount = static_cast<std::uint32_t>(steps.size());
    head.Steps = exec.CurrProc()->FDecoded->KeepSteps(std::move(steps));
    head.Target = end;
    head.FastOp = DecodedOp::PointerPath;
    // One use of the pointer and its pop after the path: the three run as one.
    const std::int64_t p = setPointer->A.Distance;
    const auto isPointer = [p](const DecodedOperand& op) { return IsLocalVariable(op) && op.Distance == p; };
    const auto refersToPointer = [p](const DecodedOperand& op) {
        return !op.Global && op.OperandKind != DecodedOperand::Kind::Constant &&
               (op.Distance == p || (op.OperandKind == DecodedOperand::Kind::ElementByVar && !op.IndexGlobal &&
                                     op.IndexDistance == p));
    };
    DecodedInstr* use = At(exec, end);
    if (!use || (use->Op != DecodedOp::Assign && use->Op != DecodedOp::Calculate)) return;
    const bool destIsPointer = isPointer(use->A);
    const bool srcIsPointer = isPointer(use->B);
    if (destIsPointer == srcIsPointer) return;
    if (!destIsPointer && refersToPointer(use->A)) return;
    if (!srcIsPointer && refersToPointer(use->B)) return;
    DecodedInstr* pop = At(exec, use->Next);
    if (!pop || pop->Op != DecodedOp::Pop) return;
    head.Then[1] = use;
    head.Then[2] = pop;
    head.FastOp = DecodedOp::PathUse;
}

bool DecodedRunner::FuseCondBranch(TPSExec& exec, DecodedInstr& head) {
    DecodedInstr* compare = At(exec, head.Next);
    if (!compare || compare->Op != DecodedOp::Compare || !IsLocalVariable(compare->A)) return false;
    DecodedInstr* setFlag = At(exec, compare->Next);
    if (!setFlag || setFlag->Op != DecodedOp::SetFlag || !SameVariable(setFlag->A, compare->A)) return false;
    DecodedInstr* pop = At(exec, setFlag->Next);
    if (!pop || pop->Op != DecodedOp::Pop) return false;
    DecodedInstr* jump = At(exec, pop->Next);
    if (!jump || jump->Op != DecodedOp::JumpIfFlag) return false;
    head.Then[0] = compare;
    head.Then[1] = setFlag;
    head.Then[2] = pop;
    head.Then[3] = jump;
    head.FastOp = DecodedOp::CondBranch;
    return true;
}

void DecodedRunner::FusePushAssign(TPSExec& exec, DecodedInstr& head) {
    DecodedInstr* assign = At(exec, head.Next);
    if (!assign || assign->Op != DecodedOp::Assign || !IsLocalVariable(assign->A)) return;
    head.Then[0] = assign;
    head.FastOp = DecodedOp::PushAssign;
    FuseConcatenation(exec, head);
}

// opPushType T (a 16-bit string); opAssign T, X; opCalculate coAdd T, Y; opAssign Z, T; opPop:
// what the compiler emits for Z := X + Y. X, Y and Z must not refer to the temporary T, which
// the fused form never makes.
void DecodedRunner::FuseConcatenation(TPSExec& exec, DecodedInstr& head) {
    const std::uint8_t code = head.Type->FBaseType;
    if (code != tcUnicodeString && code != tcWideString) return;
    const DecodedInstr& assign = *head.Then[0];
    const std::int64_t t = assign.A.Distance;
    const auto refersToTemporary = [t](const DecodedOperand& op) { return RefersToItemsFrom(op, t); };
    const auto isTemporary = [t](const DecodedOperand& op) { return IsLocalVariable(op) && op.Distance == t; };
    DecodedInstr* add = At(exec, assign.Next);
    if (!add || add->Op != DecodedOp::Calculate || add->Modifier != coAdd || !isTemporary(add->A)) return;
    DecodedInstr* store = At(exec, add->Next);
    if (!store || store->Op != DecodedOp::Assign || !isTemporary(store->B)) return;
    DecodedInstr* pop = At(exec, store->Next);
    if (!pop || pop->Op != DecodedOp::Pop) return;
    if (refersToTemporary(assign.B) || refersToTemporary(add->B) || refersToTemporary(store->A)) return;
    head.Then[1] = add;
    head.Then[2] = store;
    head.Then[3] = pop;
    head.FastOp = DecodedOp::Concatenation;
}

// See NumberChain: `head` is the opPushType of the temporary, or of the Boolean an if on the
// temporary compares into.
bool DecodedRunner::FuseNumberChain(TPSExec& exec, DecodedInstr& head) {
    DecodedInstr* push = &head;
    const bool branch = head.Type->FBaseType == tcU8;
    if (branch) {
        push = At(exec, head.Next);
        if (!push || push->Op != DecodedOp::PushType) return false;
    }
    if (!IsChainTemporaryCode(push->Type->FBaseType)) return false;
    DecodedInstr* assign = At(exec, push->Next);
    if (!assign || assign->Op != DecodedOp::Assign || !IsLocalVariable(assign->A)) return false;
    const std::int64_t t = assign->A.Distance;
    const std::int64_t first = branch ? t - 1 : t;
    if (!IsChainOperand(assign->B, first)) return false;
    NumberChain chain;
    chain.TemporaryCode = push->Type->FBaseType;
    chain.First = assign->B;
    chain.FirstItem = first;
    chain.PushedRoom = PushedRoom(push->Type) + (branch ? PushedRoom(head.Type) : 0);
    DecodedInstr* next = At(exec, assign->Next);
    while (next && next->Op == DecodedOp::Calculate && IsLocalVariable(next->A) && next->A.Distance == t &&
           chain.StepCount < NumberChain::kMaxSteps) {
        if (!IsChainOperand(next->B, first) || next->Modifier == coAs) return false;
        chain.Operators[chain.StepCount] = next->Modifier;
        chain.Sources[chain.StepCount++] = next->B;
        next = At(exec, next->Next);
    }
    if (!next) return false;
    chain.TemporaryType = push->Type;
    if (branch) {
        if (!ChainBranch(exec, *next, t, chain)) return false;
    } else if (!ChainUse(exec, *next, t, chain)) {
        // T stays: computed and pushed with its value (with no opCalculate, PushAssign does that).
        if (chain.StepCount == 0) return false;
        chain.Ending = NumberChain::Use::Push;
        chain.End = next->Start;
    }
    // What runs instead once the chain gives up (see NumberChain::Fallback).
    if (!branch) FusePushAssign(exec, head);
    chain.Fallback = head.FastOp;
    head.Chain = exec.CurrProc()->FDecoded->KeepChain(chain);
    head.FastOp = chain.TemporaryCode == tcS32      ? DecodedOp::NumberChainInt32
                  : chain.TemporaryCode == tcDouble ? DecodedOp::NumberChainDouble
                                                    : DecodedOp::NumberChainVariant;
    return true;
}

// opCalculate Z, T or opAssign Z, T, then the opPop of T.
bool DecodedRunner::ChainUse(TPSExec& exec, const DecodedInstr& use, std::int64_t t, NumberChain& chain) {
    if (use.Op != DecodedOp::Calculate && use.Op != DecodedOp::Assign) return false;
    if (!IsLocalVariable(use.B) || use.B.Distance != t || use.A.OperandKind != Kind::Variable ||
        !IsChainOperand(use.A, t) || (use.Op == DecodedOp::Calculate && use.Modifier == coAs)) {
        return false;
    }
    DecodedInstr* pop = At(exec, use.Next);
    if (!pop || pop->Op != DecodedOp::Pop) return false;
    chain.Ending = use.Op == DecodedOp::Calculate ? NumberChain::Use::Calculate : NumberChain::Use::Assign;
    chain.UseModifier = use.Modifier;
    chain.Other = use.A;
    chain.End = pop->Next;
    return true;
}

// opCompare B, T, Z (or B, Z, T) with B the item right below T; opPop; opSetFlag B; opPop;
// opJumpIfFlag.
bool DecodedRunner::ChainBranch(TPSExec& exec, const DecodedInstr& compare, std::int64_t t, NumberChain& chain) {
    if (compare.Op != DecodedOp::Compare || !IsLocalVariable(compare.A) || compare.A.Distance != t - 1 ||
        compare.Modifier > cmpEqual) {
        return false;
    }
    const auto isTemporary = [t](const DecodedOperand& op) { return IsLocalVariable(op) && op.Distance == t; };
    chain.TemporaryOnLeft = isTemporary(compare.B);
    const DecodedOperand& other = chain.TemporaryOnLeft ? compare.C : compare.B;
    if ((!chain.TemporaryOnLeft && !isTemporary(compare.C)) || !IsChainOperand(other, t - 1)) return false;
    DecodedInstr* dropTemporary = At(exec, compare.Next);
    if (!dropTemporary || dropTemporary->Op != DecodedOp::Pop) return false;
    DecodedInstr* setFlag = At(exec, dropTemporary->Next);
    if (!setFlag || setFlag->Op != DecodedOp::SetFlag || !SameVariable(setFlag->A, compare.A)) return false;
    DecodedInstr* dropFlag = At(exec, setFlag->Next);
    if (!dropFlag || dropFlag->Op != DecodedOp::Pop) return false;
    DecodedInstr* jump = At(exec, dropFlag->Next);
    if (!jump || jump->Op != DecodedOp::JumpIfFlag) return false;
    chain.Ending = NumberChain::Use::Branch;
    chain.UseModifier = compare.Modifier;
    chain.Other = other;
    chain.InvertFlag = setFlag->Modifier != 0;
    chain.JumpTarget = jump->Target;
    chain.End = jump->Next;
    return true;
}

// opAssign Z, T; opPop, where T is a local variable holding a 16-bit string now and Z does not
// reach T or the items above it: the store of a temporary that goes right after it.
bool DecodedRunner::FuseStringMove(TPSExec& exec, DecodedInstr& assign) noexcept {
    if (!IsLocalVariable(assign.B) || RefersToItemsFrom(assign.A, assign.B.Distance)) return false;
    DecodedInstr* pop = nullptr;
    try {
        pop = At(exec, assign.Next);
    } catch (...) {
        return false;  // no room to decode the next instruction: the assignment stays as it is
    }
    if (!pop || pop->Op != DecodedOp::Pop) return false;
    const std::int64_t index = exec.CurrStackBase() + assign.B.Distance;
    if (index < 0 || index >= exec.Stack().Count()) return false;
    const std::uint8_t code = exec.Stack().ItemAt(static_cast<std::uint32_t>(index))->FType->FBaseType;
    if (code != tcUnicodeString && code != tcWideString) return false;
    assign.Then[0] = pop;
    assign.FastOp = DecodedOp::StringMove;
    return true;
}

}  // namespace ps
