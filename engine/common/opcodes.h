// The instruction set, one row per opcode: its name, its number, the arguments that follow the
// opcode byte (in encoding order) and, in the comment, what it does. Everything that knows
// opcodes reads this table: the Opcode enum, OpcodeName, IsValidOpcode, OpcodeShape, and through
// them the disassembler, the run loop's decoder and the tests' code builder. Adding an opcode is
// one row here plus its handlers (TPSExec::ExecuteInstruction; the decoder and the decoded
// handlers when it is worth decoding).
//
// Arguments (OpArg):
//   Operand      kind byte, uint32, kind-specific bytes (see OperandKind)
//   CalcOp       byte, a CalcOperator
//   CompareOp    byte, a CompareOperator
//   ProcNo       uint32 procedure number
//   TypeNo       uint32 type number
//   Jump         int32 offset from the end of the instruction ("next")
//   HandlerJump  as Jump, -1 meaning none
//   InvertFlag   byte, nonzero inverts the condition
//   SubCode      byte, a HandlerSubCode
// In the effects the operands are named by their role; "flag" is the executor's jump flag.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

// clang-format off
#define TAVRIN_OPCODES(X)                                                                                    \
    X(opAssign,               0,   (Operand, Operand))                /* dest := src, converted */           \
    X(opCalculate,            1,   (CalcOp, Operand, Operand))        /* dest := dest op src */              \
    X(opPush,                 2,   (Operand))                         /* push a copy of the value */         \
    X(opPushVar,              3,   (Operand))                         /* push a reference to the variable */ \
    X(opPop,                  4,   ())                                /* drop the top item */                \
    X(opCall,                 5,   (ProcNo))                          /* call procedure procno */            \
    X(opJump,                 6,   (Jump))                            /* goto next + offset */               \
    X(opJumpIfTrue,           7,   (Jump, Operand))                   /* if value: goto next + offset */     \
    X(opJumpIfFalse,          8,   (Jump, Operand))                   /* if not value: goto next + offset */ \
    X(opReturn,               9,   ())                                /* return via pending finally parts */ \
    X(opPushType,             11,  (TypeNo))                          /* push a new value of type typeno */  \
    /* dest := left op right */                                                                              \
    X(opCompare,              12,  (CompareOp, Operand, Operand, Operand))                                   \
    X(opCallVar,              13,  (Operand))                         /* call the procedural value */        \
    X(opSetPointer,           14,  (Operand, Operand))                /* pointer dest := @src */             \
    X(opBooleanNot,           15,  (Operand))                         /* value := not value (Boolean) */     \
    X(opNegate,               16,  (Operand))                         /* value := -value */                  \
    X(opSetFlag,              17,  (Operand, InvertFlag))             /* flag := value xor invert */         \
    X(opJumpIfFlag,           18,  (Jump))                            /* if flag: goto next + offset */      \
    /* open a protected block: jumps to its finally, except, finally2 and end */                             \
    X(opPushExceptionHandler, 19,  (HandlerJump, HandlerJump, HandlerJump, HandlerJump))                     \
    X(opPopExceptionHandler,  20,  (SubCode))                         /* end the part the sub-code names */  \
    X(opBitwiseNot,           21,  (Operand))                         /* value := not value (bitwise) */     \
    X(opSetCopyPointer,       22,  (Operand, Operand))                /* pointer dest := @(copy of src) */   \
    X(opIncrement,            23,  (Operand))                         /* value := value + 1 */               \
    X(opDecrement,            24,  (Operand))                         /* value := value - 1 */               \
    X(opPopJump,              25,  (Jump))                            /* pop 1 item, goto next + offset */   \
    X(opPop2Jump,             26,  (Jump))                            /* pop 2 items, goto next + offset */  \
    X(opNop,                  255, ())                                /* nothing */
// clang-format on

namespace ps {

enum Opcode : std::uint8_t {
#define TAVRIN_OPCODE_ENUM(name, number, args) name = number,
    TAVRIN_OPCODES(TAVRIN_OPCODE_ENUM)
#undef TAVRIN_OPCODE_ENUM
};

// What follows the opcode byte, one entry per argument.
enum class OpArg : std::uint8_t {
    Operand,
    CalcOp,
    CompareOp,
    ProcNo,
    TypeNo,
    Jump,
    HandlerJump,
    InvertFlag,
    SubCode,
};

// The arguments of one opcode in encoding order.
struct OpShape {
    static constexpr std::size_t MaxArgs = 4;
    std::array<OpArg, MaxArgs> Args{};
    std::size_t Count = 0;

    constexpr OpShape() = default;
    constexpr OpShape(std::initializer_list<OpArg> args) {
        for (OpArg arg : args) Args[Count++] = arg;
    }
};

// The name of an opcode ("opAssign"), empty for a byte that is no opcode.
constexpr std::string_view OpcodeName(std::uint8_t code) {
    switch (code) {
#define TAVRIN_OPCODE_NAME(name, number, args) \
    case name: return #name;
        TAVRIN_OPCODES(TAVRIN_OPCODE_NAME)
#undef TAVRIN_OPCODE_NAME
        default: return {};
    }
}

constexpr bool IsValidOpcode(std::uint8_t code) { return !OpcodeName(code).empty(); }

#define TAVRIN_OPCODE_ARGS(...) __VA_ARGS__

// The arguments of an opcode; none for a byte that is no opcode.
constexpr OpShape OpcodeShape(std::uint8_t code) {
    using enum OpArg;
    switch (code) {
#define TAVRIN_OPCODE_SHAPE(name, number, args) \
    case name: return OpShape{TAVRIN_OPCODE_ARGS args};
        TAVRIN_OPCODES(TAVRIN_OPCODE_SHAPE)
#undef TAVRIN_OPCODE_SHAPE
        default: return {};
    }
}

#undef TAVRIN_OPCODE_ARGS

}  // namespace ps
