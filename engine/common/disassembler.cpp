// Image disassembler.
//
// Listing format (one item per line, '\n' line ends, stable for comparisons in tests):
//
//   magic KRPS
//   version 23
//   types 3            (then procs N, vars N)
//   main P1            ("main none" for 0xFFFFFFFF)
//   type table
//     T0 tcS32 export 'INTEGER'
//       attribute 'NAME' (T0(5), T1('text'))
//   procedure table
//     P0 import 'PRINT' decl proc(val)
//     P1 script at 120 length 14 export '!MAIN' decl '-1'
//   variable table
//     G0 T0 export 'COUNT'
//   code P1 '!MAIN'
//     0000 opAssign G0, T0(5)
//     0011 opJump -> 0000
//
// Notation:
// - Tn is type number n, Pn procedure number n.
// - Variables: Gn is global variable n. Stack-relative numbers are written relative to the
//   frame's return-address item: Base+1 is the first local (0x60000001), Base-1 the last item
//   the caller pushed (0x5FFFFFFF), Base the return address itself (0x60000000).
// - Operands: a variable; Tn(value) for a constant of type n; V[i] for element i of variable V;
//   V[W] for the element of V indexed by the value of variable W.
// - Constants are decoded by the base type: integers in decimal, floats in their shortest
//   round-trip form (x87 values that are not canonical as 'x87:' and 20 hex digits, most
//   significant first), currency with four decimals, characters and strings Pascal-quoted
//   ('it''s'#10), sets as their element list [0,3,8], procedural values as Pn.
// - Texts of the tables are Pascal-quoted the same way; call-shape declarations made only of
//   0 and 1 bytes are shown as func(var, val) / proc(val).
// - Code positions are offsets within the procedure's own block, in decimal padded to four
//   digits, so that they match the positions runtime errors report. Jumps show their absolute
//   target ("-> 0023"); unused exception-handler offsets show "none".
// - Image offsets in error messages are decimal byte offsets from the start of the image.
#include "engine/common/disassembler.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/common/byte_io.h"
#include "engine/common/image_format.h"

namespace ps {

namespace {

// ---------------------------------------------------------------------------------------------
// Failure

struct MalformedImage {
    std::string message;
};

[[noreturn]] void Refuse(std::string message) { throw MalformedImage{std::move(message)}; }

// ---------------------------------------------------------------------------------------------
// Text helpers

// Pascal string literal: printable ASCII inside quotes, everything else as #code.
template <typename Unit>
std::string QuoteUnits(std::basic_string_view<Unit> text) {
    std::string out;
    bool quoted = false;
    for (Unit unit : text) {
        const unsigned code = static_cast<std::make_unsigned_t<Unit>>(unit);
        if (code >= 0x20 && code < 0x7F) {
            if (!quoted) out += '\'';
            quoted = true;
            if (code == '\'') out += '\'';
            out += static_cast<char>(code);
        } else {
            if (quoted) out += '\'';
            quoted = false;
            out += '#';
            out += std::to_string(code);
        }
    }
    if (quoted) out += '\'';
    return out.empty() ? "''" : out;
}

std::string Quote(std::string_view text) { return QuoteUnits(text); }
std::string Quote(std::u16string_view text) { return QuoteUnits(text); }

std::string TypeRef(std::uint32_t typeNo) { return "T" + std::to_string(typeNo); }
std::string ProcRef(std::uint32_t procNo) { return "P" + std::to_string(procNo); }

std::string VarRef(std::uint32_t varNo) {
    if (IsGlobalVarNumber(varNo)) return "G" + std::to_string(varNo);
    const std::int64_t distance = StackRelativeDistance(varNo);
    if (distance == 0) return "Base";
    return (distance > 0 ? "Base+" : "Base-") + std::to_string(distance > 0 ? distance : -distance);
}

// Decimal, at least four digits.
std::string CodePosition(std::int64_t position) {
    std::string digits = std::to_string(position < 0 ? -position : position);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return position < 0 ? "-" + digits : digits;
}

std::string Hex(std::uint64_t value, int width) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%0*llX", width, static_cast<unsigned long long>(value));
    return buffer;
}

// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} from the in-memory layout (three little-endian fields,
// then eight bytes in order).
std::string FormatGuid(std::string_view bytes) {
    ByteReader in(bytes);
    const std::uint32_t data1 = *in.readU32();
    const std::uint16_t data2 = *in.readU16();
    const std::uint16_t data3 = *in.readU16();
    std::string out = "{" + Hex(data1, 8) + "-" + Hex(data2, 4) + "-" + Hex(data3, 4) + "-";
    for (int i = 0; i < 8; ++i) {
        if (i == 2) out += '-';
        out += Hex(*in.readU8(), 2);
    }
    return out + "}";
}

// A call-shape declaration: result byte, then one byte per parameter (1 by reference).
std::string FormatCallShape(std::string_view shape) {
    const bool wellFormed = !shape.empty() && shape.find_first_not_of(std::string_view("\0\1", 2)) == std::string::npos;
    if (!wellFormed) return Quote(shape);
    std::string out = shape[0] == 1 ? "func(" : "proc(";
    for (std::size_t i = 1; i < shape.size(); ++i) {
        if (i > 1) out += ", ";
        out += shape[i] == 1 ? "var" : "val";
    }
    return out + ")";
}

template <typename Float>
std::string FormatFloat(Float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// x87 values whose integer bit disagrees with the exponent (unnormals, pseudo-denormals,
// pseudo-infinities) have no decimal meaning; they are shown as raw bits.
std::string FormatExtended(std::string_view bytes) {
    ByteReader in(bytes);
    const std::uint64_t mantissa = *in.readU64();
    const std::uint16_t signAndExponent = *in.readU16();
    const bool integerBit = (mantissa >> 63) != 0;
    const bool exponentZero = (signAndExponent & 0x7FFF) == 0;
    if (integerBit == exponentZero) return "x87:" + Hex(signAndExponent, 4) + Hex(mantissa, 16);
    return FormatFloat(*ByteReader(bytes).readExtended());
}

std::string FormatCurrency(std::uint64_t bits) {
    const auto amount = static_cast<std::int64_t>(bits);
    const std::uint64_t magnitude = amount < 0 ? 0 - bits : bits;
    std::string fraction = std::to_string(magnitude % 10000);
    fraction.insert(0, 4 - fraction.size(), '0');
    return (amount < 0 ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction;
}

std::string FormatSet(std::string_view bitmap) {
    std::string out = "[";
    for (std::size_t byte = 0; byte < bitmap.size(); ++byte) {
        const auto bits = static_cast<unsigned char>(bitmap[byte]);
        for (int bit = 0; bit < 8; ++bit) {
            if ((bits >> bit & 1) == 0) continue;
            if (out.size() > 1) out += ',';
            out += std::to_string(byte * 8 + bit);
        }
    }
    return out + "]";
}

// ---------------------------------------------------------------------------------------------
// What the code listing needs to know about the tables

struct TypeInfo {
    std::uint8_t code = 0;
    std::uint32_t setBytes = 0;  // tcSet only
};

struct ProcInfo {
    bool imported = false;
    std::string_view name;  // import name, or export name of a script procedure
    std::uint32_t codeOffset = 0;
    std::uint32_t codeLength = 0;
};

// Reads one constant (operand of kind okConstant or attribute value) of a type whose base type
// has an encoding, and formats it. Empty when the bytes run out.
std::optional<std::string> ReadConstantValue(ByteReader& in, const TypeInfo& type) {
    const ConstantEncoding encoding = ConstantEncodingOf(type.code);
    switch (encoding.Layout) {
        case ConstantLayout::AnsiText: {
            auto text = in.readLongText();
            if (!text) return std::nullopt;
            return Quote(*text);
        }
        case ConstantLayout::WideText: {
            auto text = in.readWideText();
            if (!text) return std::nullopt;
            return Quote(std::u16string_view(*text));
        }
        case ConstantLayout::SetBitmap: {
            auto bitmap = in.readBytes(type.setBytes);
            if (!bitmap) return std::nullopt;
            return FormatSet(*bitmap);
        }
        case ConstantLayout::Fixed: break;
        case ConstantLayout::Invalid: return std::nullopt;
    }
    auto raw = in.readBytes(encoding.FixedSize);
    if (!raw) return std::nullopt;
    ByteReader value(*raw);
    switch (type.code) {
        case tcU8: return std::to_string(*value.readU8());
        case tcS8: return std::to_string(static_cast<std::int8_t>(*value.readU8()));
        case tcU16: return std::to_string(*value.readU16());
        case tcS16: return std::to_string(static_cast<std::int16_t>(*value.readU16()));
        case tcU32: return std::to_string(*value.readU32());
        case tcS32: return std::to_string(*value.readI32());
        case tcS64: return std::to_string(static_cast<std::int64_t>(*value.readU64()));
        case tcSingle: return FormatFloat(*value.readF32());
        case tcDouble: return FormatFloat(*value.readF64());
        case tcExtended: return FormatExtended(*raw);
        case tcCurrency: return FormatCurrency(*value.readU64());
        case tcChar: return Quote(*raw);
        case tcWideChar: return Quote(std::u16string(1, static_cast<char16_t>(*value.readU16())));
        case tcProcPtr: return ProcRef(*value.readU32());
        default: return std::nullopt;  // unreachable: every fixed layout is listed above
    }
}

// ---------------------------------------------------------------------------------------------
// Instruction arguments (their order per opcode is OpcodeShape in opcodes.h)

constexpr std::array<std::string_view, 4> HandlerJumpLabels = {"finally", "except", "finally2", "end"};

std::string OperatorName(std::string_view name, std::string_view prefix, std::uint8_t code) {
    return name.empty() ? std::string(prefix) + "#" + std::to_string(code) : std::string(name);
}

// ---------------------------------------------------------------------------------------------
// One procedure's code block

class CodeLister {
public:
    CodeLister(std::string_view block, std::uint32_t procNo, const std::vector<TypeInfo>& types,
               const std::vector<ProcInfo>& procs)
        : in_(block), procNo_(procNo), types_(types), procs_(procs) {}

    void list(std::string& out) {
        while (!in_.atEnd()) listInstruction(out);
    }

private:
    // A decoded argument; jumps are resolved once the end of the instruction is known.
    struct Piece {
        std::string text;
        std::optional<std::int32_t> jump;
    };

    void listInstruction(std::string& out) {
        start_ = in_.position();
        const std::uint8_t opcode = *in_.readU8();
        if (!IsValidOpcode(opcode)) refuse("invalid opcode " + std::to_string(opcode), start_);
        const OpShape shape = OpcodeShape(opcode);
        std::vector<Piece> pieces;
        int handlerJumps = 0;
        for (std::size_t i = 0; i < shape.Count; ++i) pieces.push_back(readArg(shape.Args[i], handlerJumps));

        const std::int64_t end = static_cast<std::int64_t>(in_.position());
        out += "  " + CodePosition(static_cast<std::int64_t>(start_)) + " ";
        out += OpcodeName(opcode);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            out += i == 0 ? " " : ", ";
            out += pieces[i].text;
            if (pieces[i].jump) out += "-> " + CodePosition(end + *pieces[i].jump);
        }
        out += '\n';
    }

    Piece readArg(OpArg arg, int& handlerJumps) {
        using enum OpArg;
        switch (arg) {
            case Operand: return {readOperand(), std::nullopt};
            case CalcOp: {
                const std::uint8_t op = need(in_.readU8());
                return {OperatorName(CalcOperatorName(op), "co", op), std::nullopt};
            }
            case CompareOp: {
                const std::uint8_t op = need(in_.readU8());
                return {OperatorName(CompareOperatorName(op), "cmp", op), std::nullopt};
            }
            case ProcNo: return {procText(need(in_.readU32())), std::nullopt};
            case TypeNo: return {TypeRef(need(in_.readU32())), std::nullopt};
            case Jump: return {"", need(in_.readI32())};
            case HandlerJump: {
                const std::string label(HandlerJumpLabels[handlerJumps++]);
                const std::int32_t offset = need(in_.readI32());
                if (offset == -1) return {label + " none", std::nullopt};
                return {label + " ", offset};
            }
            case InvertFlag: return {"invert " + std::to_string(need(in_.readU8())), std::nullopt};
            case SubCode: {
                const std::uint8_t code = need(in_.readU8());
                return {OperatorName(HandlerSubCodeName(code), "eh", code), std::nullopt};
            }
        }
        return {};
    }

    std::string procText(std::uint32_t procNo) const {
        std::string text = ProcRef(procNo);
        if (procNo < procs_.size() && !procs_[procNo].name.empty()) text += " " + Quote(procs_[procNo].name);
        return text;
    }

    std::string readOperand() {
        const std::size_t at = in_.position();
        const std::uint8_t kind = need(in_.readU8());
        if (kind > LastOperandKind) refuse("invalid operand kind " + std::to_string(kind), at);
        const std::uint32_t value = need(in_.readU32());
        switch (kind) {
            case okVariable: return VarRef(value);
            case okConstant: return readConstant(value, at);
            case okElement: return VarRef(value) + "[" + std::to_string(need(in_.readU32())) + "]";
            default:  // okElementByVar
                return VarRef(value) + "[" + VarRef(need(in_.readU32())) + "]";
        }
    }

    std::string readConstant(std::uint32_t typeNo, std::size_t at) {
        if (typeNo >= types_.size()) refuse("constant type " + TypeRef(typeNo) + " out of range", at);
        const TypeInfo& type = types_[typeNo];
        if (ConstantEncodingOf(type.code).Layout == ConstantLayout::Invalid)
            refuse("constant of type " + TypeRef(typeNo) + " (" + std::string(BaseTypeName(type.code)) +
                       ") has no encoding",
                   at);
        return TypeRef(typeNo) + "(" + need(ReadConstantValue(in_, type)) + ")";
    }

    template <typename T>
    T need(std::optional<T> value) const {
        if (!value) refuse("truncated instruction", start_);
        return std::move(*value);
    }

    [[noreturn]] void refuse(const std::string& problem, std::size_t at) const {
        Refuse(problem + " at " + CodePosition(static_cast<std::int64_t>(at)) + " in procedure " +
               std::to_string(procNo_));
    }

    ByteReader in_;
    std::uint32_t procNo_;
    const std::vector<TypeInfo>& types_;
    const std::vector<ProcInfo>& procs_;
    std::size_t start_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The tables

class ImageLister {
public:
    explicit ImageLister(std::string_view image) : image_(image), in_(image) {}

    std::string list() {
        listHeader();
        out_ += "type table\n";
        for (std::uint32_t i = 0; i < header_.TypeCount; ++i) listType(i);
        out_ += "procedure table\n";
        for (std::uint32_t i = 0; i < header_.ProcCount; ++i) listProc(i);
        out_ += "variable table\n";
        for (std::uint32_t i = 0; i < header_.VarCount; ++i) listVar(i);
        checkMainProc();
        for (std::uint32_t i = 0; i < procs_.size(); ++i) listCode(i);
        return std::move(out_);
    }

private:
    void listHeader() {
        if (image_.size() < ImageHeader::Size)
            Refuse("truncated header at offset " + std::to_string(image_.size()) + " (" +
                   std::to_string(ImageHeader::Size) + " bytes needed)");
        const std::string_view magic = *in_.readBytes(ImageMagic.size());
        if (magic != ImageMagic) Refuse("invalid magic " + Quote(magic) + " at offset 0");
        header_.Version = *in_.readU32();
        header_.TypeCount = *in_.readU32();
        header_.ProcCount = *in_.readU32();
        header_.VarCount = *in_.readU32();
        header_.MainProcNo = *in_.readU32();
        header_.Reserved = *in_.readU32();
        if (!IsAcceptedImageVersion(header_.Version))
            Refuse("unsupported version " + std::to_string(header_.Version) + " at offset " +
                   std::to_string(ImageHeader::VersionOffset) + " (accepted " + std::to_string(ImageVersionOldest) +
                   " to " + std::to_string(ImageVersionNewest) + ")");
        out_ += "magic " + std::string(ImageMagic) + "\n";
        out_ += "version " + std::to_string(header_.Version) + "\n";
        out_ += "types " + std::to_string(header_.TypeCount) + "\n";
        out_ += "procs " + std::to_string(header_.ProcCount) + "\n";
        out_ += "vars " + std::to_string(header_.VarCount) + "\n";
        out_ += "main " + (header_.MainProcNo == NoneIndex ? std::string("none") : ProcRef(header_.MainProcNo)) + "\n";
    }

    // --- types

    void listType(std::uint32_t typeNo) {
        enter("type table", "type " + std::to_string(typeNo));
        const std::size_t at = in_.position();
        const std::uint8_t codeByte = need(in_.readU8());
        const std::uint8_t code = codeByte & BaseTypeMask;
        if (!IsValidImageTypeCode(code)) refuse("invalid base type code " + std::to_string(code), at);
        TypeInfo info{code, 0};
        out_ += "  " + TypeRef(typeNo) + " " + std::string(BaseTypeName(code));
        out_ += typeSpecificData(info, typeNo);
        types_.push_back(info);
        if (codeByte & tcExportNameFlag) out_ += " export " + Quote(readExportName());
        out_ += '\n';
        if (TypeEntriesCarryAttributes(header_.Version)) listAttributeBlock();
    }

    std::string typeSpecificData(TypeInfo& info, std::uint32_t typeNo) {
        switch (info.code) {
            case tcRecord: {
                const std::size_t at = in_.position();
                const std::uint32_t count = need(in_.readU32());
                if (count == 0) refuse("record without fields", at);
                std::string text = " fields";
                for (std::uint32_t i = 0; i < count; ++i) text += " " + readEarlierType(typeNo);
                return text;
            }
            case tcArray: return " of " + readEarlierType(typeNo);
            case tcStaticArray: {
                std::string text = " of " + readEarlierType(typeNo);
                const std::size_t at = in_.position();
                const std::uint32_t count = need(in_.readU32());
                if (count >= StaticArrayCountLimit)
                    refuse("static array count " + std::to_string(count) + " (must be below " +
                               std::to_string(StaticArrayCountLimit) + ")",
                           at);
                // The low bound is a declared Pascal bound and may be negative.
                const std::int32_t start = need(in_.readI32());
                return text + " count " + std::to_string(count) + " start " + std::to_string(start);
            }
            case tcSet: {
                const std::size_t at = in_.position();
                const std::uint32_t bits = need(in_.readU32());
                if (bits > MaxSetBits)
                    refuse("set of " + std::to_string(bits) + " bits (at most " + std::to_string(MaxSetBits) + ")", at);
                info.setBytes = SetByteSize(bits);
                return " bits " + std::to_string(bits) + " bytes " + std::to_string(info.setBytes);
            }
            case tcProcPtr: return " " + FormatCallShape(readShortLongText("parameter info"));
            case tcClass: return " " + Quote(readShortLongText("class name"));
            case tcInterface: return " " + FormatGuid(need(in_.readBytes(GuidSize)));
            default: return {};
        }
    }

    // A uint32 type number that must refer to a type entry before the current one.
    std::string readEarlierType(std::uint32_t typeNo) {
        const std::size_t at = in_.position();
        const std::uint32_t ref = need(in_.readU32());
        if (ref >= typeNo) refuse("forward type reference " + TypeRef(ref), at);
        return TypeRef(ref);
    }

    // uint32 length of at most 255, then the bytes.
    std::string_view readShortLongText(const std::string& what) {
        const std::size_t at = in_.position();
        const std::uint32_t length = need(in_.readU32());
        if (length > MaxShortNameLength)
            refuse(what + " length " + std::to_string(length) + " (at most " + std::to_string(MaxShortNameLength) + ")",
                   at);
        return need(in_.readBytes(length));
    }

    // uint32 length of at most 0x40000000, then the bytes.
    std::string_view readExportName(const std::string& what = "export name") {
        const std::size_t at = in_.position();
        const std::uint32_t length = need(in_.readU32());
        if (length > MaxExportNameLength)
            refuse(
                what + " length " + std::to_string(length) + " (at most " + std::to_string(MaxExportNameLength) + ")",
                at);
        return need(in_.readBytes(length));
    }

    // --- attributes

    void listAttributeBlock() {
        const std::string outerSection = section_;
        section_ = "attribute block";
        const std::uint32_t count = need(in_.readU32());
        for (std::uint32_t i = 0; i < count; ++i) listAttribute();
        section_ = outerSection;
    }

    void listAttribute() {
        const std::string_view name = need(in_.readLongText());
        const std::uint32_t valueCount = need(in_.readU32());
        std::string values;
        for (std::uint32_t i = 0; i < valueCount; ++i) {
            if (i > 0) values += ", ";
            values += readAttributeValue();
        }
        out_ += "    attribute " + Quote(name) + " (" + values + ")\n";
    }

    std::string readAttributeValue() {
        const std::size_t at = in_.position();
        const std::uint32_t typeNo = need(in_.readU32());
        // Only types already loaded can be decoded: for a type entry that includes itself.
        if (typeNo >= types_.size()) refuse("attribute value type " + TypeRef(typeNo) + " out of range", at);
        const TypeInfo& type = types_[typeNo];
        if (ConstantEncodingOf(type.code).Layout == ConstantLayout::Invalid)
            refuse("attribute value of type " + TypeRef(typeNo) + " (" + std::string(BaseTypeName(type.code)) +
                       ") has no encoding",
                   at);
        return TypeRef(typeNo) + "(" + need(ReadConstantValue(in_, type)) + ")";
    }

    // --- procedures

    void listProc(std::uint32_t procNo) {
        enter("procedure table", "procedure " + std::to_string(procNo));
        const std::uint8_t flags = need(in_.readU8());
        ProcInfo info;
        out_ += "  " + ProcRef(procNo);
        if (flags & ProcFlagImported) listImport(flags, info);
        else listScriptProc(flags, info);
        out_ += '\n';
        procs_.push_back(info);
        if (flags & ProcFlagAttributes) listAttributeBlock();
    }

    void listImport(std::uint8_t flags, ProcInfo& info) {
        info.imported = true;
        info.name = need(in_.readShortText());
        out_ += " import " + Quote(info.name);
        if (flags & ProcFlagExportInfo) out_ += " decl " + FormatCallShape(need(in_.readLongText()));
    }

    void listScriptProc(std::uint8_t flags, ProcInfo& info) {
        const std::size_t at = in_.position();
        info.codeOffset = need(in_.readU32());
        info.codeLength = need(in_.readU32());
        if (info.codeLength == 0) refuse("empty code block", at);
        // With a non-zero length this also keeps the offset below the image length.
        if (std::uint64_t{info.codeOffset} + info.codeLength > image_.size())
            refuse("code block outside the image (offset " + std::to_string(info.codeOffset) + ", length " +
                       std::to_string(info.codeLength) + ", image " + std::to_string(image_.size()) + " bytes)",
                   at);
        out_ += " script at " + std::to_string(info.codeOffset) + " length " + std::to_string(info.codeLength);
        if (flags & ProcFlagExportInfo) {
            info.name = readExportName();
            const std::string_view decl = readExportName("export declaration");
            out_ += " export " + Quote(info.name) + " decl " + Quote(decl);
        }
    }

    void checkMainProc() const {
        if (header_.MainProcNo != NoneIndex && header_.MainProcNo >= header_.ProcCount)
            Refuse("main procedure " + ProcRef(header_.MainProcNo) + " out of range at offset " +
                   std::to_string(ImageHeader::MainProcNoOffset) + " (procedure count " +
                   std::to_string(header_.ProcCount) + ")");
    }

    // --- variables

    void listVar(std::uint32_t varNo) {
        enter("variable table", "variable " + std::to_string(varNo));
        const std::size_t at = in_.position();
        const std::uint32_t typeNo = need(in_.readU32());
        const std::uint8_t flags = need(in_.readU8());
        if (typeNo >= types_.size()) refuse("type " + TypeRef(typeNo) + " out of range", at);
        out_ += "  " + VarRef(varNo) + " " + TypeRef(typeNo);
        if (flags & VarFlagExported) out_ += " export " + Quote(need(in_.readLongText()));
        out_ += '\n';
    }

    // --- code

    void listCode(std::uint32_t procNo) {
        const ProcInfo& proc = procs_[procNo];
        if (proc.imported) return;
        out_ += "code " + ProcRef(procNo);
        if (!proc.name.empty()) out_ += " " + Quote(proc.name);
        out_ += '\n';
        CodeLister(image_.substr(proc.codeOffset, proc.codeLength), procNo, types_, procs_).list(out_);
    }

    // --- failure context

    void enter(std::string section, std::string entry) {
        section_ = std::move(section);
        entry_ = std::move(entry);
    }

    template <typename T>
    T need(std::optional<T> value) const {
        if (!value) refuse("truncated " + section_, in_.position());
        return std::move(*value);
    }

    [[noreturn]] void refuse(const std::string& problem, std::size_t at) const {
        Refuse(problem + " at offset " + std::to_string(at) + " in " + entry_);
    }

    std::string_view image_;
    ByteReader in_;
    ImageHeader header_;
    std::vector<TypeInfo> types_;
    std::vector<ProcInfo> procs_;
    std::string out_;
    std::string section_;
    std::string entry_;
};

}  // namespace

Disassembly DisassembleImage(std::string_view image) {
    Disassembly result;
    try {
        result.listing = ImageLister(image).list();
        result.ok = true;
    } catch (const MalformedImage& malformed) {
        result.error = malformed.message;
    }
    return result;
}

}  // namespace ps
