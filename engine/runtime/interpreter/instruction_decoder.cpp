// Decoding an instruction of a procedure's code block into its decoded form (see
// decoded_code.h). Decoding never reports anything: what does not decode runs from its bytes.
#include <optional>
#include <string_view>

#include "engine/common/byte_io.h"
#include "engine/runtime/exec/exec.h"
#include "engine/runtime/interpreter/decoded_runner.h"
#include "engine/runtime/values/constant_values.h"
#include "engine/runtime/values/values.h"

namespace ps {

// Decodes one instruction of the current procedure into a DecodedInstr and records it in the
// procedure's DecodedCode table, so later turns can run the decoded form instead of reading the
// bytes. Decode places a ByteReader at the instruction and maps the opcode to its decoded form.
// DecodeArguments then reads the opcode's shape through Decoder, which turns each operand's kind
// byte and number into a variable, element or constant operand. Constants are built once on the
// heap and kept by the table until it is destroyed. Every slot starts out pointing at NotDecoded,
// one slot per code byte, and a failed decode points its slot at RunFromBytes.
DecodedCode::DecodedCode(std::uint32_t codeLength) : FAt(codeLength, &NotDecoded) {}

// Releases each constant that Decoder handed over through KeepConstant, so a decoded operand's
// ConstantData is valid only while this table lives.
DecodedCode::~DecodedCode() {
    for (const Constant& constant : FConstants) DestroyHeapValue(constant.Data, constant.Type);
}

namespace {
// Op and FastOp start out equal; Decode may later set FastOp to TryFuse while Op keeps the decoded
// form.
DecodedInstr WithOp(DecodedOp op) {
    DecodedInstr instr;
    instr.Op = op;
    instr.FastOp = op;
    return instr;
}
}  // namespace

// Shared markers that table slots point at: RunFromBytes for a position that runs from its bytes,
// NotDecoded for one not yet decoded.
DecodedInstr RunFromBytes = WithOp(DecodedOp::Bytes);
DecodedInstr NotDecoded = WithOp(DecodedOp::NotDecoded);

namespace {

using Kind = DecodedOperand::Kind;

// Derives all three fields from the one variable number; globalNo is the number unchanged.
void SetVariable(std::uint32_t varNo, bool& global, std::uint32_t& globalNo, std::int64_t& distance) noexcept {
    global = IsGlobalVarNumber(varNo);
    globalNo = varNo;
    distance = StackRelativeDistance(varNo);
}

// Constants of these codes are made once; others run from the bytes.
bool IsDecodedConstantCode(std::uint8_t code) noexcept {
    // A fixed-layout code decodes unless it is tcProcPtr; of the variable layouts, only the three
    // string codes decode.
    const ConstantEncoding encoding = ConstantEncodingOf(code);
    if (encoding.Layout == ConstantLayout::Fixed) return code != tcProcPtr;
    return code == tcAnsiString || code == tcUnicodeString || code == tcWideString;
}

}  // namespace

namespace {

class Decoder {
public:
    Decoder(ByteReader& reader, DecodedCode& code, TPSExec& exec)
        : reader_(reader), code_(code), exec_(exec), globals_(exec.GlobalVars()) {}

    // Reads a kind byte and a 32-bit number, and fails on a short read. For a variable the number
    // is the variable number; for a constant it is a type number, followed by the value. False
    // makes the whole instruction run from its bytes.
    bool Operand(DecodedOperand& out) {
        const std::optional<std::uint8_t> kindByte = reader_.readU8();
        const std::optional<std::uint32_t> number = reader_.readU32();
        if (!kindByte || !number) return false;
        const std::uint8_t kind = *kindByte;
        const std::uint32_t value = *number;
        switch (kind) {
            case okVariable:
                out.OperandKind = Kind::Variable;
                SetVariable(value, out.Global, out.GlobalNo, out.Distance);
                out.GlobalItem = GlobalItem(out.Global, out.GlobalNo);
                return true;
            case okConstant:
                return Constant(value, out);
            case okElement:
            case okElementByVar:
                out.OperandKind = kind == okElement ? Kind::Element : Kind::ElementByVar;
                SetVariable(value, out.Global, out.GlobalNo, out.Distance);
                out.GlobalItem = GlobalItem(out.Global, out.GlobalNo);
                // An element operand carries a second 32-bit number after the variable number.
                if (const std::optional<std::uint32_t> index = reader_.readU32()) {
                    out.Index = *index;
                } else {
                    return false;
                }
                if (kind == okElementByVar) {
                    // For okElementByVar the index is itself a variable number: Index goes in and
                    // comes back unchanged, while IndexGlobal and IndexDistance are filled.
                    SetVariable(out.Index, out.IndexGlobal, out.Index, out.IndexDistance);
                    out.IndexGlobalItem = GlobalItem(out.IndexGlobal, out.Index);
                }
                return true;
            default:
                return false;
        }
    }

    TPSTypeRec* Type(std::uint32_t typeNo) const noexcept {
        return exec_.GetTypeNo(typeNo);
    }

private:
    // Builds the value on the heap, either from FixedSize bytes or through ReadConstantValue. On a
    // failed read the value is destroyed here; on success the table owns it.
    bool Constant(std::uint32_t typeNo, DecodedOperand& out) {
        TPSTypeRec* type = Type(typeNo);
        if (!type || !IsDecodedConstantCode(type->FBaseType)) return false;
        auto* data = static_cast<std::uint8_t*>(CreateHeapValue(type));
        const ConstantEncoding encoding = ConstantEncodingOf(type->FBaseType);
        bool ok = false;
        if (encoding.Layout == ConstantLayout::Fixed) {
            const std::optional<std::string_view> bytes = reader_.readBytes(encoding.FixedSize);
            ok = bytes.has_value();
            if (ok) CopyBytes(data, bytes->data(), encoding.FixedSize);
        } else {
            ok = ReadConstantValue(reader_, data, type) == ConstantRead::Ok;
        }
        if (!ok) {
            DestroyHeapValue(data, type);
            return false;
        }
        code_.KeepConstant(data, type);
        out.OperandKind = Kind::Constant;
        out.ConstantData = data;
        out.ConstantType = type;
        return true;
    }

    // Null for a variable that is not global; for a global variable the item is looked up once, at
    // decode time.
    TPSVariant* GlobalItem(bool global, std::uint32_t globalNo) const noexcept {
        return global ? globals_.Items(globalNo) : nullptr;
    }

    ByteReader& reader_;
    DecodedCode& code_;
    const TPSExec& exec_;
    const TPSStack& globals_;
};

}  // namespace

namespace {

// The decoded form of each opcode; NotDecoded for the opcodes that always run from their bytes.
DecodedOp DecodedFormOf(std::uint8_t opcode) noexcept {
    // opPopJump and opPop2Jump share one form, as do opJumpIfTrue and opJumpIfFalse; Decode keeps
    // the difference in Modifier.
    switch (opcode) {
        case opAssign: return DecodedOp::Assign;
        case opCalculate: return DecodedOp::Calculate;
        case opCompare: return DecodedOp::Compare;
        case opPush: return DecodedOp::Push;
        case opPushVar: return DecodedOp::PushVar;
        case opPushType: return DecodedOp::PushType;
        case opPop: return DecodedOp::Pop;
        case opPopJump:
        case opPop2Jump: return DecodedOp::PopJump;
        case opJump: return DecodedOp::Jump;
        case opJumpIfTrue:
        case opJumpIfFalse: return DecodedOp::ConditionalJump;
        case opSetFlag: return DecodedOp::SetFlag;
        case opJumpIfFlag: return DecodedOp::JumpIfFlag;
        case opSetPointer: return DecodedOp::SetPointer;
        case opIncrement: return DecodedOp::Increment;
        case opDecrement: return DecodedOp::Decrement;
        case opNop: return DecodedOp::Nop;
        case opCall: return DecodedOp::Call;
        case opReturn: return DecodedOp::Return;
        default: return DecodedOp::NotDecoded;
    }
}

// Reads the arguments of d.Opcode in the order of its shape, stopping at the first that does
// not decode. The operands go to A, B, C in turn.
bool DecodeArguments(Decoder& decoder, ByteReader& reader, DecodedInstr& d, std::uint32_t& offset) {
    // Operands fill A, B and C in the order they appear in the shape, whatever other arguments
    // come between them.
    DecodedOperand* operands[] = {&d.A, &d.B, &d.C};
    std::size_t nextOperand = 0;
    const OpShape shape = OpcodeShape(d.Opcode);
    for (std::size_t i = 0; i < shape.Count; ++i) {
        const OpArg arg = shape.Args[i];
        if (arg == OpArg::Operand) {
            if (!decoder.Operand(*operands[nextOperand++])) return false;
            continue;
        }
        // A single protected-block argument sends the whole instruction to its bytes.
        if (arg == OpArg::HandlerJump || arg == OpArg::SubCode) return false;  // protected blocks run from their bytes
        if (arg == OpArg::CalcOp || arg == OpArg::CompareOp || arg == OpArg::InvertFlag) {
            const std::optional<std::uint8_t> byte = reader.readU8();
            if (!byte) return false;
            // Operator bytes above coAs or cmpIs are rejected, so a decoded instruction only ever
            // holds a known operator.
            if ((arg == OpArg::CalcOp && *byte > coAs) || (arg == OpArg::CompareOp && *byte > cmpIs)) return false;
            d.Modifier = *byte;
            continue;
        }
        const std::optional<std::uint32_t> number = reader.readU32();
        if (!number) return false;
        if (arg == OpArg::TypeNo) {
            d.Type = decoder.Type(*number);
            if (!d.Type) return false;
        } else if (arg == OpArg::ProcNo) {
            d.Number = *number;
        } else {  // OpArg::Jump
            // The offset counts from the end of the instruction, which is why Decode adds it to
            // Next.
            offset = *number;
        }
    }
    return true;
}

}  // namespace

// The result is recorded even when decoding fails, so the slot stops holding NotDecoded.
DecodedInstr* DecodedRunner::Decode(TPSExec& exec, std::uint32_t position) {
    TPSInternalProcRec& proc = *exec.CurrProc();
    DecodedCode& code = *proc.FDecoded;
    ByteReader reader(proc.Data(), proc.Length());
    reader.seek(position);
    Decoder decoder(reader, code, exec);
    DecodedInstr d;
    d.Start = position;
    const std::optional<std::uint8_t> opcode = reader.readU8();
    // When the code ends before the opcode, Opcode is 0 and Op is NotDecoded, and no arguments are
    // read.
    d.Opcode = opcode.value_or(0);
    d.Op = opcode ? DecodedFormOf(*opcode) : DecodedOp::NotDecoded;
    std::uint32_t offset = 0;
    const bool ok = d.Op != DecodedOp::NotDecoded && DecodeArguments(decoder, reader, d, offset);
    // The opcodes that share a decoded form differ in what it keeps.
    if (d.Op == DecodedOp::PopJump) d.Modifier = d.Opcode == opPopJump ? 1 : 2;
    // PopJump keeps the number of items to pop (1 or 2, as in DoPopJump); ConditionalJump keeps 1
    // for jump-if-true.
    if (d.Op == DecodedOp::ConditionalJump) d.Modifier = d.Opcode == opJumpIfTrue ? 1 : 0;
    DecodedInstr* result = &RunFromBytes;
    if (ok) {
        d.Next = static_cast<std::uint32_t>(reader.position());
        // The addition wraps like JumpBy: Next 20 with offset 0xFFFFFFF0 gives Target 4.
        d.Target = d.Next + offset;
        // These opcodes may start a fused sequence; FastOp TryFuse leaves that check to Fuse.
        const bool mayHeadSequence = d.Op == DecodedOp::PushType || d.Op == DecodedOp::Compare ||
                                     d.Op == DecodedOp::Pop || d.Op == DecodedOp::Jump;
        d.FastOp = mayHeadSequence ? DecodedOp::TryFuse : d.Op;
        // The instruction is copied into a slot the table owns, and the position points at that
        // copy.
        result = &(code.Add() = d);
    }
    code.Table()[position] = result;
    // Only a newly decoded opAssign gets the self-assignment check; RunFromBytes never does.
    if (result->Op == DecodedOp::Assign) FuseSelfAssign(exec, *result);
    return result;
}

}  // namespace ps
