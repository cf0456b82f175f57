// Decoding an instruction of a procedure's code block into its decoded form (see
// decoded_code.h). Decoding never reports anything: what does not decode runs from its bytes.
#include "engine/common/byte_io.h"
#include "engine/runtime/exec/exec.h"
#include "engine/runtime/interpreter/decoded_runner.h"
#include "engine/runtime/values/constant_values.h"
#include "engine/runtime/values/values.h"

namespace ps {

DecodedCode::DecodedCode(std::uint32_t codeLength) : FAt(codeLength, &NotDecoded) {}

DecodedCode::~DecodedCode() {
    for (const Constant& constant : FConstants) DestroyHeapValue(constant.Data, constant.Type);
}

namespace {
DecodedInstr WithOp(DecodedOp op) {
    DecodedInstr instr;
    instr.Op = op;
    instr.FastOp = op;
    return instr;
}
}  // namespace

DecodedInstr RunFromBytes = WithOp(DecodedOp::Bytes);
DecodedInstr NotDecoded = WithOp(DecodedOp::NotDecoded);

namespace {

using Kind = DecodedOperand::Kind;

// Reads immediates from a code block; any read past the end marks the cursor failed.
class CodeCursor {
public:
    CodeCursor(const std::uint8_t* data, std::uint32_t length, std::uint32_t position) noexcept
        : data_(data), length_(length), position_(position) {}

    bool Ok() const noexcept { return ok_; }
    std::uint32_t Position() const noexcept { return position_; }
    const std::uint8_t* Data() const noexcept { return data_; }
    std::uint32_t Length() const noexcept { return length_; }
    void Skip(std::uint32_t bytes) noexcept { position_ += bytes; }

    bool Has(std::uint32_t bytes) noexcept {
        if (std::uint64_t{position_} + bytes > length_) ok_ = false;
        return ok_;
    }
    std::uint8_t U8() noexcept {
        if (!Has(1)) return 0;
        return data_[position_++];
    }
    std::uint32_t U32() noexcept {
        if (!Has(4)) return 0;
        const std::uint32_t value = Load<std::uint32_t>(data_ + position_);
        position_ += 4;
        return value;
    }

private:
    const std::uint8_t* data_;
    std::uint32_t length_;
    std::uint32_t position_;
    bool ok_ = true;
};

void SetVariable(std::uint32_t varNo, bool& global, std::uint32_t& globalNo, std::int64_t& distance) noexcept {
    global = IsGlobalVarNumber(varNo);
    globalNo = varNo;
    distance = StackRelativeDistance(varNo);
}

// Constants of these codes are made once; others run from the bytes.
bool IsDecodedConstantCode(std::uint8_t code) noexcept {
    const ConstantEncoding encoding = ConstantEncodingOf(code);
    if (encoding.Layout == ConstantLayout::Fixed) return code != tcProcPtr;
    return code == tcAnsiString || code == tcUnicodeString || code == tcWideString;
}

}  // namespace

namespace {

class Decoder {
public:
    Decoder(CodeCursor& cursor, DecodedCode& code, TPSExec& exec)
        : cursor_(cursor), code_(code), exec_(exec), globals_(exec.GlobalVars()) {}

    bool Operand(DecodedOperand& out) {
        const std::uint8_t kind = cursor_.U8();
        const std::uint32_t value = cursor_.U32();
        if (!cursor_.Ok()) return false;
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
                out.Index = cursor_.U32();
                if (kind == okElementByVar) {
                    SetVariable(out.Index, out.IndexGlobal, out.Index, out.IndexDistance);
                    out.IndexGlobalItem = GlobalItem(out.IndexGlobal, out.Index);
                }
                return cursor_.Ok();
            default:
                return false;
        }
    }

    TPSTypeRec* Type(std::uint32_t typeNo) const noexcept {
        return exec_.GetTypeNo(typeNo);
    }

private:
    bool Constant(std::uint32_t typeNo, DecodedOperand& out) {
        TPSTypeRec* type = Type(typeNo);
        if (!type || !IsDecodedConstantCode(type->FBaseType)) return false;
        auto* data = static_cast<std::uint8_t*>(CreateHeapValue(type));
        const ConstantEncoding encoding = ConstantEncodingOf(type->FBaseType);
        bool ok = false;
        if (encoding.Layout == ConstantLayout::Fixed) {
            ok = cursor_.Has(encoding.FixedSize);
            if (ok) {
                CopyBytes(data, cursor_.Data() + cursor_.Position(), encoding.FixedSize);
                cursor_.Skip(encoding.FixedSize);
            }
        } else {
            ByteReader reader(cursor_.Data(), cursor_.Length());
            reader.seek(cursor_.Position());
            ok = ReadConstantValue(reader, data, type) == ConstantRead::Ok;
            if (ok) cursor_.Skip(static_cast<std::uint32_t>(reader.position()) - cursor_.Position());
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

    TPSVariant* GlobalItem(bool global, std::uint32_t globalNo) const noexcept {
        return global ? globals_.Items(globalNo) : nullptr;
    }

    CodeCursor& cursor_;
    DecodedCode& code_;
    const TPSExec& exec_;
    const TPSStack& globals_;
};

}  // namespace

DecodedInstr* DecodedRunner::Decode(TPSExec& exec, std::uint32_t position) {
    TPSInternalProcRec& proc = *exec.CurrProc();
    DecodedCode& code = *proc.FDecoded;
    CodeCursor cursor(proc.Data(), proc.Length(), position);
    Decoder decoder(cursor, code, exec);
    DecodedInstr d;
    d.Start = position;
    d.Opcode = cursor.U8();
    bool ok = true;
    std::uint32_t offset = 0;
    switch (d.Opcode) {
        case opAssign:
            d.Op = DecodedOp::Assign;
            ok = decoder.Operand(d.A) && decoder.Operand(d.B);
            break;
        case opCalculate:
            d.Op = DecodedOp::Calculate;
            d.Operator = cursor.U8();
            ok = cursor.Ok() && d.Operator <= coAs && decoder.Operand(d.A) && decoder.Operand(d.B);
            break;
        case opCompare:
            d.Op = DecodedOp::Compare;
            d.Operator = cursor.U8();
            ok = cursor.Ok() && d.Operator <= cmpIs && decoder.Operand(d.A) && decoder.Operand(d.B) &&
                 decoder.Operand(d.C);
            break;
        case opPush:
            d.Op = DecodedOp::Push;
            ok = decoder.Operand(d.A);
            break;
        case opPushVar:
            d.Op = DecodedOp::PushVar;
            ok = decoder.Operand(d.A);
            break;
        case opPushType:
            d.Op = DecodedOp::PushType;
            d.Type = decoder.Type(cursor.U32());
            ok = cursor.Ok() && d.Type;
            break;
        case opPop:
            d.Op = DecodedOp::Pop;
            break;
        case opPopJump:
        case opPop2Jump:
            d.Op = DecodedOp::PopJump;
            d.Operator = d.Opcode == opPopJump ? 1 : 2;
            offset = cursor.U32();
            break;
        case opJump:
            d.Op = DecodedOp::Jump;
            offset = cursor.U32();
            break;
        case opJumpIfTrue:
        case opJumpIfFalse:
            d.Op = DecodedOp::ConditionalJump;
            d.Operator = d.Opcode == opJumpIfTrue ? 1 : 0;
            offset = cursor.U32();
            ok = cursor.Ok() && decoder.Operand(d.A);
            break;
        case opSetFlag:
            d.Op = DecodedOp::SetFlag;
            ok = decoder.Operand(d.A);
            d.Operator = cursor.U8();
            break;
        case opJumpIfFlag:
            d.Op = DecodedOp::JumpIfFlag;
            offset = cursor.U32();
            break;
        case opSetPointer:
            d.Op = DecodedOp::SetPointer;
            ok = decoder.Operand(d.A) && decoder.Operand(d.B);
            break;
        case opIncrement:
        case opDecrement:
            d.Op = d.Opcode == opIncrement ? DecodedOp::Increment : DecodedOp::Decrement;
            ok = decoder.Operand(d.A);
            break;
        case opNop:
            d.Op = DecodedOp::Nop;
            break;
        case opCall:
            d.Op = DecodedOp::Call;
            d.Number = cursor.U32();
            break;
        case opReturn:
            d.Op = DecodedOp::Return;
            break;
        default:
            ok = false;
            break;
    }
    DecodedInstr* result = &RunFromBytes;
    if (ok && cursor.Ok()) {
        d.Next = cursor.Position();
        d.Target = d.Next + offset;
        const bool mayHeadSequence =
            d.Op == DecodedOp::PushType || d.Op == DecodedOp::Compare || d.Op == DecodedOp::Pop;
        d.FastOp = mayHeadSequence ? DecodedOp::TryFuse : d.Op;
        result = &(code.Add() = d);
    }
    code.Table()[position] = result;
    return result;
}

}  // namespace ps
