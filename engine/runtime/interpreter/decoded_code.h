// Decoded instructions: the executor decodes an instruction of a procedure's code block the
// first time it runs and keeps the result, so that later runs of it skip reading opcode,
// operand kinds, numbers and constants from the bytes again. A decoded instruction holds its
// operands resolved as far as the code alone allows (variable numbers split into global number
// or frame distance, constants made once) and a handler that runs it.
//
// Decoding never reports anything: an instruction that does not decode (an opcode without a
// decoded form, a malformed operand, a constant of an unusual type) is marked to run from its
// bytes, and a decoded handler that meets anything unusual at run time (a variable out of
// range, an empty reference, a constant where a variable must be) runs the instruction from
// its bytes instead, before it changed anything. Every error is therefore reported by the one
// byte-reading implementation, and the decoded form changes nothing a script can observe.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace ps {

class TPSExec;
class TPSTypeRec;
struct TPSVariant;

struct DecodedOperand {
    enum class Kind : std::uint8_t { Variable, Constant, Element, ElementByVar };
    Kind OperandKind = Kind::Variable;
    // The variable (of an element: the variable holding the record or array).
    bool Global = false;
    std::uint32_t GlobalNo = 0;
    // A global variable's item, found once (global variables stay where the loader put them);
    // null for a number beyond them.
    TPSVariant* GlobalItem = nullptr;
    std::int64_t Distance = 0;  // from the frame's return-address item
    // The element index, or the index variable of ElementByVar.
    std::uint32_t Index = 0;
    bool IndexGlobal = false;
    TPSVariant* IndexGlobalItem = nullptr;
    std::int64_t IndexDistance = 0;
    // A constant: its value, made once.
    std::uint8_t* ConstantData = nullptr;
    TPSTypeRec* ConstantType = nullptr;
    // A variable's type as an instruction specialised for it first found it (see
    // DecodedOp::CalcInt32): the specialised form runs only while the item still has it. A
    // constant's is its ConstantType.
    TPSTypeRec* LearntType = nullptr;
    // The learnt type's code.
    std::uint8_t LearntCode = 0;
    // A learnt constant's or global variable's cell, which stays where it is with the type it
    // has (null for a frame's variable, whose item is looked up and checked each time).
    std::uint8_t* FixedCell = nullptr;
    // A frame's by-reference variable (a var parameter, a function's result): LearntType is
    // the type of the value it refers to, and ReferenceType the item's own (pointer) type.
    TPSTypeRec* ReferenceType = nullptr;
};

// What a decoded instruction does; NotDecoded and Bytes are the two states of an instruction
// that has no decoded form (yet).
enum class DecodedOp : std::uint8_t {
    NotDecoded,
    Bytes,
    Assign,
    Calculate,
    Compare,
    Push,
    PushVar,
    PushType,
    Pop,
    PopJump,
    Jump,
    ConditionalJump,
    SetFlag,
    JumpIfFlag,
    SetPointer,
    Increment,
    Decrement,
    Call,
    Return,
    Nop,
    // Only in FastOp (runs where nothing observes single instructions):
    TryFuse,      // not yet checked for a sequence that runs as one
    CondBranch,   // opPushType of a Boolean, opCompare into it, opSetFlag of it, opPop, opJumpIfFlag
    CompareJump,  // opCompare into a variable, opJumpIfTrue/opJumpIfFalse on that variable
    PointerPath,  // opPushType of a pointer, opSetPointer to a variable, then steps to elements
    PushAssign,   // opPushType, opAssign to the pushed item
    PathUse,      // a PointerPath, one opAssign/opCalculate using the pointer, opPop of it
    Pop2,         // opPop, opPop
    // opPushType of a 16-bit string T; opAssign T, X; opCalculate coAdd T, Y; opAssign Z, T;
    // opPop (Z := X + Y through a temporary)
    Concatenation,
    // Specialised for the types the operands had when the instruction first ran unobserved
    // (plain variables and constants only):
    CalcInt32,          // opCalculate on an Integer with an Integer
    CalcDouble,         // opCalculate on a Double with a Double
    CopyScalar,         // opAssign between two numbers of one type (4 or 8 bytes)
    CalcVariant,        // opCalculate on a Variant
    CalcLearnt,         // opCalculate on operands of other types
    AssignLearnt,       // opAssign between operands of other types
    CompareJumpLearnt,  // a CompareJump whose comparison has plain operands
    CondBranchLearnt,   // a CondBranch whose comparison has plain operands
    // opCompare X, L, R into the Boolean X below the top item; opPop; opSetFlag X; opPop;
    // opJumpIfFlag (an if on a comparison whose operand needed a temporary), and the same
    // with the comparison's operands learnt
    CompareDropBranch,
    CompareDropBranchLearnt,
    // opAssign Z, T; opPop of T, a 16-bit string temporary (what the compiler emits at the end
    // of Z := X + Y + ...): T's characters are handed to Z instead of copied
    StringMove,
    // CalcInt32 for + - * (the operator picked by the dispatch, not by a branch in the handler)
    CalcInt32Add,
    CalcInt32Subtract,
    CalcInt32Multiply,
    // CalcDouble for + - *
    CalcDoubleAdd,
    CalcDoubleSubtract,
    CalcDoubleMultiply,
    JumpTo,  // opJump, the instruction at its target in Then[0]
    // A number temporary computed outside the stack and used at once (see NumberChain): on the
    // opPushType of the temporary, or on the opPushType of the Boolean of an if on it; one
    // form per type of the temporary
    NumberChainInt32,
    NumberChainDouble,
    NumberChainVariant,
};

struct DecodedInstr;

// One step of a PointerPath: to the element of a constant index (opSetPointer P, P[c]), or of
// an index copied into a temporary first (opPushType; opAssign T, V; opSetPointer P, P[T]; opPop).
struct PathStep {
    bool ByVariable = false;
    std::uint32_t Index = 0;
    const DecodedInstr* Assign = nullptr;   // the opAssign of the index
    const TPSTypeRec* IndexType = nullptr;  // the temporary's type
    // Filled when the path is first walked from a root of a known type (see PathRoot): the
    // bytes this step adds (a field's offset, a constant element's offset, or the element
    // size a variable index is multiplied by) and the element count a variable index must
    // stay below.
    mutable std::uint64_t Stride = 0;
    mutable std::int64_t Count = 0;
};

// opPushType T (an Integer, a Double or a Variant); opAssign T, X; up to kMaxSteps opCalculate
// T, Y; then one use of T and its opPop: opCalculate Z, T or opAssign Z, T, or (after an
// opPushType of a Boolean B right before T's) opCompare B, T, Z or B, Z, T; opPop; opSetFlag B;
// opPop; opJumpIfFlag. This is what the compiler emits for an expression computed into a
// temporary, such as z := z + x * y or if x + y > z. The chain computes T in a cell of its own
// and uses it, pushing and popping nothing, when every operand is a plain variable or constant
// of the type learnt for it and every step is one of the common cases that cannot report;
// otherwise the instructions run one by one, the chain having changed nothing. A temporary
// that stays (an argument of a call, F(n - 1)) is pushed with its value once computed, and the
// run goes on after the last opCalculate (Use::Push).
struct NumberChain {
    static constexpr std::uint32_t kMaxSteps = 4;
    enum class Use : std::uint8_t { Calculate, Assign, Branch, Push };
    Use Ending = Use::Assign;
    std::uint8_t TemporaryCode = 0;
    TPSTypeRec* TemporaryType = nullptr;
    // The operator of the opCalculate that uses T, or the comparison of a Branch.
    std::uint8_t UseModifier = 0;
    // A Branch: whether T is the comparison's left operand, and the opSetFlag's invert byte.
    bool TemporaryOnLeft = true;
    bool InvertFlag = false;
    // Whether the operands' types were learnt, and how often the chain could not run since.
    // A chain whose operands cannot be learnt, or that could not run kMaxMisses times, gives
    // up: its head takes the Fallback form for good.
    static constexpr std::uint8_t kMaxMisses = 16;
    bool Learnt = false;
    std::uint8_t Misses = 0;
    DecodedOp Fallback = DecodedOp::PushType;
    std::uint32_t StepCount = 0;
    std::uint8_t Operators[kMaxSteps] = {};
    // Copies of the instructions' operands, learnt for the chain: X, the Ys, and Z (none for
    // Use::Push).
    DecodedOperand First;
    DecodedOperand Sources[kMaxSteps];
    DecodedOperand Other;
    // The frame distance of the first item the sequence pushes (B's or T's), and the stack
    // room its pushes take: the chain runs only where the pushes would need no new room.
    std::int64_t FirstItem = 0;
    std::uint32_t PushedRoom = 0;
    // Where the run goes on: after the sequence, or for a Branch whose flag is set, the target.
    std::uint32_t End = 0;
    std::uint32_t JumpTarget = 0;
};

struct DecodedInstr {
    DecodedOp Op = DecodedOp::NotDecoded;
    // What the run loop does when nothing observes single instructions: Op, or a sequence
    // starting here run as one (its instructions are in Then).
    DecodedOp FastOp = DecodedOp::NotDecoded;
    std::uint8_t Opcode = 0;
    // What varies between the instructions of one decoded form: the operator of opCalculate and
    // opCompare, the invert byte of opSetFlag, 1 for opJumpIfTrue and 0 for opJumpIfFalse, the
    // items opPopJump (1) and opPop2Jump (2) pop.
    std::uint8_t Modifier = 0;
    // Whether the unobserved loop has checked this instruction for a specialised form.
    bool SpecialiseChecked = false;
    std::uint32_t Start = 0;
    std::uint32_t Next = 0;
    // The position a jump goes to (wrapping like the 32-bit offsets it is made from).
    std::uint32_t Target = 0;
    // The procedure number of opCall.
    std::uint32_t Number = 0;
    TPSTypeRec* Type = nullptr;
    DecodedOperand A, B, C;
    const DecodedInstr* Then[4] = {};
    // The steps of a PointerPath.
    const PathStep* Steps = nullptr;
    std::uint32_t StepCount = 0;
    // A PointerPath from a root of this type ends at a value of type PathEnd, every step a
    // field or a static array element: the strides of the steps compute the address.
    mutable const TPSTypeRec* PathRoot = nullptr;
    mutable TPSTypeRec* PathEnd = nullptr;
    // The chain of a NumberChain form.
    NumberChain* Chain = nullptr;
    // Where the unobserved loop went on after this instruction, learnt as it ran: up to two
    // positions of the same procedure and the decoded instructions there (null while unknown).
    // The loop takes the next instruction from here instead of from the procedure's table, so
    // that fetching it does not wait for the position the instruction just stored.
    std::uint32_t ContinuationAt[2] = {};
    DecodedInstr* Continuation[2] = {};
    // The decoded instruction at Next, once the loop went there from this one: a handler that
    // finished a single instruction the plain way goes straight on to it.
    DecodedInstr* Following = nullptr;
};

// The decoded instructions of one procedure, and the constants they made.
class DecodedCode {
public:
    explicit DecodedCode(std::uint32_t codeLength);
    ~DecodedCode();
    DecodedCode(const DecodedCode&) = delete;
    DecodedCode& operator=(const DecodedCode&) = delete;

    // One entry per code byte: the instruction starting there once decoded, NotDecoded before.
    DecodedInstr** Table() noexcept { return FAt.data(); }
    DecodedInstr& Add() { return FInstrs.emplace_back(); }
    // Keeps a constant (made with CreateHeapValue) until the code goes.
    void KeepConstant(std::uint8_t* data, TPSTypeRec* type) { FConstants.push_back({data, type}); }
    // Keeps the steps of a path; the returned array stays where it is.
    const PathStep* KeepSteps(std::vector<PathStep> steps) { return FSteps.emplace_back(std::move(steps)).data(); }
    // Keeps a chain; it stays where it is.
    NumberChain* KeepChain(const NumberChain& chain) { return &FChains.emplace_back(chain); }

private:
    struct Constant {
        std::uint8_t* Data;
        TPSTypeRec* Type;
    };
    std::vector<DecodedInstr*> FAt;
    std::deque<DecodedInstr> FInstrs;
    std::vector<Constant> FConstants;
    std::deque<std::vector<PathStep>> FSteps;
    std::deque<NumberChain> FChains;
};

// An instruction that runs from its bytes, and one not decoded yet (running it decodes it).
extern DecodedInstr RunFromBytes;
extern DecodedInstr NotDecoded;

}  // namespace ps
