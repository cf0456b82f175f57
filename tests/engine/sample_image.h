// Hand-built bytecode images for the image-format and disassembler tests: a small builder for
// code blocks with jump labels, a builder for whole images, and one sample image that uses
// every table feature, every opcode, every operand kind and every constant encoding.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/byte_io.h"
#include "engine/common/image_format.h"

namespace ps::test {

// Writes one procedure's code; jump offsets are given as labels and resolved against the end
// of the instruction that carries them. Each instruction's arguments must follow its opcode's
// shape (OpcodeShape): a mismatch throws, so that a test cannot build by mistake an instruction
// the code generator never writes.
class CodeBuilder {
 public:
  // Code that is malformed on purpose (tests of the loader and the interpreter): its
  // instructions are not checked against their shapes.
  CodeBuilder& unchecked() {
    checked_ = false;
    return *this;
  }
  CodeBuilder& op(Opcode opcode) {
    endInstruction();
    w_.writeU8(opcode);
    opcode_ = opcode;
    return *this;
  }
  CodeBuilder& byte(std::uint8_t value) {
    w_.writeU8(value);
    return wrote(Written::Byte);
  }
  CodeBuilder& u32(std::uint32_t value) {
    w_.writeU32(value);
    return wrote(Written::U32);
  }
  CodeBuilder& jump(const std::string& label) {
    fixups_.push_back({w_.size(), 0, label});
    w_.writeI32(0);
    return wrote(Written::Jump);
  }
  CodeBuilder& noJump() {
    w_.writeI32(-1);
    return wrote(Written::Jump);
  }
  CodeBuilder& label(const std::string& name) {
    endInstruction();
    labels_[name] = w_.size();
    return *this;
  }

  CodeBuilder& var(std::uint32_t varNo) {
    w_.writeU8(okVariable);
    w_.writeU32(varNo);
    return wrote(Written::Operand);
  }
  CodeBuilder& element(std::uint32_t varNo, std::uint32_t index) {
    w_.writeU8(okElement);
    w_.writeU32(varNo);
    w_.writeU32(index);
    return wrote(Written::Operand);
  }
  CodeBuilder& elementByVar(std::uint32_t varNo, std::uint32_t indexVarNo) {
    w_.writeU8(okElementByVar);
    w_.writeU32(varNo);
    w_.writeU32(indexVarNo);
    return wrote(Written::Operand);
  }
  // A constant operand: kind, type number; the value bytes follow through the writer returned.
  ByteWriter& constant(std::uint32_t typeNo) {
    w_.writeU8(okConstant);
    w_.writeU32(typeNo);
    wrote(Written::Operand);
    return w_;
  }

  std::string finish() {
    endInstruction();
    for (const Fixup& fixup : fixups_) {
      const auto target = static_cast<std::int64_t>(labels_.at(fixup.label));
      w_.patchU32(fixup.at, static_cast<std::uint32_t>(
                                static_cast<std::int32_t>(target - static_cast<std::int64_t>(
                                                                       fixup.instructionEnd))));
    }
    return w_.take();
  }

 private:
  struct Fixup {
    std::size_t at;
    std::size_t instructionEnd;  // 0 until the instruction is complete
    std::string label;
  };

  // What a builder call wrote, as far as the shape of an instruction can tell.
  enum class Written : std::uint8_t { Operand, Byte, U32, Jump };

  static Written WrittenAs(OpArg arg) {
    switch (arg) {
      case OpArg::Operand: return Written::Operand;
      case OpArg::CalcOp:
      case OpArg::CompareOp:
      case OpArg::InvertFlag:
      case OpArg::SubCode: return Written::Byte;
      case OpArg::ProcNo:
      case OpArg::TypeNo: return Written::U32;
      case OpArg::Jump:
      case OpArg::HandlerJump: return Written::Jump;
    }
    return Written::Byte;
  }

  CodeBuilder& wrote(Written what) {
    if (opcode_) written_.push_back(what);
    return *this;
  }

  void endInstruction() {
    for (Fixup& fixup : fixups_)
      if (fixup.instructionEnd == 0) fixup.instructionEnd = w_.size();
    if (opcode_ && checked_) checkShape(*opcode_);
    opcode_.reset();
    written_.clear();
  }

  void checkShape(Opcode opcode) const {
    const OpShape shape = OpcodeShape(opcode);
    bool fits = written_.size() == shape.Count;
    for (std::size_t i = 0; fits && i < shape.Count; ++i)
      fits = written_[i] == WrittenAs(shape.Args[i]);
    if (!fits)
      throw std::logic_error("CodeBuilder: the arguments of " + std::string(OpcodeName(opcode)) +
                             " do not follow its shape");
  }

  bool checked_ = true;
  std::optional<Opcode> opcode_;
  std::vector<Written> written_;
  ByteWriter w_;
  std::vector<Fixup> fixups_;
  std::map<std::string, std::size_t> labels_;
};

// Header plus raw table bytes plus code blocks. Script procedure entries are written by the
// caller with placeholder offsets; `codeOffsetFields` lists where to patch each block's
// absolute offset and length, in block order.
struct ImageParts {
  std::uint32_t version = ImageVersionWritten;
  std::uint32_t typeCount = 0;
  std::uint32_t procCount = 0;
  std::uint32_t varCount = 0;
  std::uint32_t mainProcNo = NoneIndex;
  std::string tables;
  std::vector<std::size_t> codeOffsetFields;  // offsets within `tables`
  std::vector<std::string> codeBlocks;
};

inline std::string BuildImage(const ImageParts& parts) {
  ByteWriter w;
  w.writeBytes(ImageMagic);
  w.writeU32(parts.version);
  w.writeU32(parts.typeCount);
  w.writeU32(parts.procCount);
  w.writeU32(parts.varCount);
  w.writeU32(parts.mainProcNo);
  w.writeU32(0);
  const std::size_t tablesStart = w.size();
  w.writeBytes(parts.tables);
  for (std::size_t i = 0; i < parts.codeBlocks.size(); ++i) {
    const std::size_t field = tablesStart + parts.codeOffsetFields.at(i);
    w.patchU32(field, static_cast<std::uint32_t>(w.size()));
    w.patchU32(field + 4, static_cast<std::uint32_t>(parts.codeBlocks[i].size()));
    w.writeBytes(parts.codeBlocks[i]);
  }
  return w.take();
}

// Types of the sample image.
enum SampleType : std::uint32_t {
  T_U8, T_Integer, T_AnsiString, T_Record, T_StaticArray, T_Set, T_Class, T_Pointer, T_Array,
  T_Interface, T_ProcPtr, T_UnicodeString, T_Double, T_Extended, T_Currency, T_S64, T_Char,
  T_WideChar, T_Single, T_S8, T_U16, T_S16, T_U32, T_PChar, T_WideString, T_Variant,
  SampleTypeCount
};

inline std::string SampleTypeTable(std::uint32_t version) {
  const bool attributes = TypeEntriesCarryAttributes(version);
  ByteWriter w;
  auto noAttributes = [&] {
    if (attributes) w.writeU32(0);
  };
  w.writeU8(tcU8);  // T0
  noAttributes();
  w.writeU8(tcS32 | tcExportNameFlag);  // T1, exported, with two attributes
  w.writeLongText("INTEGER");
  if (attributes) {
    w.writeU32(2);
    w.writeLongText("RANGE");
    w.writeU32(2);
    w.writeU32(T_Integer);
    w.writeI32(-7);
    w.writeU32(T_U8);
    w.writeU8(200);
    w.writeLongText("MARKER");
    w.writeU32(0);
  }
  w.writeU8(tcAnsiString);  // T2
  noAttributes();
  w.writeU8(tcRecord);  // T3
  w.writeU32(2);
  w.writeU32(T_U8);
  w.writeU32(T_Integer);
  noAttributes();
  w.writeU8(tcStaticArray);  // T4
  w.writeU32(T_Integer);
  w.writeU32(10);
  w.writeI32(-1);
  noAttributes();
  w.writeU8(tcSet);  // T5
  w.writeU32(9);
  noAttributes();
  w.writeU8(tcClass | tcExportNameFlag);  // T6
  w.writeLongText("TOBJECT");
  w.writeLongText("TOBJECT");
  noAttributes();
  w.writeU8(tcPointer);  // T7
  noAttributes();
  w.writeU8(tcArray);  // T8
  w.writeU32(T_Integer);
  noAttributes();
  w.writeU8(tcInterface);  // T9: {00020400-0000-0000-C000-000000000046}
  w.writeU32(0x00020400);
  w.writeU16(0);
  w.writeU16(0);
  w.writeBytes(std::string_view("\xC0\x00\x00\x00\x00\x00\x00\x46", 8));
  noAttributes();
  w.writeU8(tcProcPtr);  // T10: function (a; var b)
  w.writeLongText(std::string_view("\x01\x00\x01", 3));
  noAttributes();
  for (BaseType code : {tcUnicodeString, tcDouble, tcExtended, tcCurrency, tcS64, tcChar,
                        tcWideChar, tcSingle, tcS8, tcU16, tcS16, tcU32, tcPChar, tcWideString,
                        tcVariant}) {
    w.writeU8(code);  // T11 .. T25
    noAttributes();
  }
  return w.take();
}

// Procedure table: P0 and P1 host imports, P2 the main procedure, P3 a helper function.
// Returns the table; `offsetFields` receives where P2's and P3's code offsets stand.
inline std::string SampleProcTable(std::size_t tableStart, std::vector<std::size_t>& offsetFields) {
  ByteWriter w;
  w.writeU8(ProcFlagImported | ProcFlagExportInfo);  // P0
  w.writeShortText("PRINT");
  w.writeLongText(std::string_view("\x00\x00", 2));
  w.writeU8(ProcFlagImported | ProcFlagExportInfo | ProcFlagAttributes);  // P1, special import
  w.writeShortText("");
  w.writeLongText("class:TOBJECT|FREE");
  w.writeU32(1);
  w.writeLongText("HOST");
  w.writeU32(1);
  w.writeU32(T_AnsiString);
  w.writeLongText("free");
  w.writeU8(ProcFlagExportInfo);  // P2
  offsetFields.push_back(tableStart + w.size());
  w.writeU32(0);
  w.writeU32(0);
  w.writeLongText("!MAIN");
  w.writeLongText("-1");
  w.writeU8(ProcFlagExportInfo | ProcFlagAttributes);  // P3
  offsetFields.push_back(tableStart + w.size());
  w.writeU32(0);
  w.writeU32(0);
  w.writeLongText("HELPER");
  w.writeLongText("1 @1 !1");
  w.writeU32(1);
  w.writeLongText("OBSOLETE");
  w.writeU32(0);
  return w.take();
}

inline std::string SampleVarTable() {
  ByteWriter w;
  w.writeU32(T_Integer);  // G0
  w.writeU8(0);
  w.writeU32(T_Record);  // G1, exported
  w.writeU8(VarFlagExported);
  w.writeLongText("REC");
  w.writeU32(T_Array);  // G2
  w.writeU8(0);
  w.writeU32(T_Pointer);  // G3
  w.writeU8(0);
  w.writeU32(T_ProcPtr);  // G4
  w.writeU8(0);
  return w.take();
}

// The main procedure: every opcode, every operand kind, a try-finally block.
inline std::string SampleMainCode() {
  CodeBuilder c;
  c.op(opPushType).u32(T_Integer);
  c.op(opPush).var(0);
  c.op(opPushVar).element(1, 1);
  c.op(opCall).u32(3);
  c.op(opPop);
  c.op(opPop);
  c.op(opAssign).var(0).constant(T_Integer).writeI32(42);
  c.op(opCalculate).byte(coSubtract).var(0).constant(T_Integer).writeI32(-5);
  c.op(opCompare).byte(cmpLess).var(StackRelativeBase + 1).var(0).constant(T_U32).writeU32(100);
  c.op(opJumpIfFalse).jump("skip").var(StackRelativeBase + 1);
  c.op(opJumpIfTrue).jump("skip").elementByVar(2, StackRelativeBase - 1);
  c.op(opCallVar).var(4);
  c.label("skip");
  c.op(opSetPointer).var(3).var(0);
  c.op(opBooleanNot).var(0);
  c.op(opNegate).element(2, 0);
  c.op(opSetFlag).var(0).byte(1);
  c.op(opJumpIfFlag).jump("try");
  c.label("try");
  c.op(opPushExceptionHandler).jump("finally").noJump().noJump().jump("end");
  c.op(opCall).u32(0);
  c.op(opPopExceptionHandler).byte(ehEndTry);
  c.label("finally");
  c.op(opNop);
  c.op(opPopExceptionHandler).byte(ehEndFinally);
  c.label("end");
  c.op(opBitwiseNot).var(0);
  c.op(opSetCopyPointer).var(3).var(1);
  c.op(opIncrement).var(0);
  c.op(opDecrement).element(1, 1);
  c.op(opPushType).u32(T_Integer);
  c.op(opPopJump).jump("consts");
  c.label("consts");
  c.op(opPush).constant(T_U8).writeU8(255);
  c.op(opPush).constant(T_S8).writeU8(0x80);
  c.op(opPush).constant(T_U16).writeU16(65535);
  c.op(opPush).constant(T_S16).writeU16(0x8000);
  c.op(opPush).constant(T_U32).writeU32(4294967295u);
  c.op(opPush).constant(T_Integer).writeI32(-2147483647 - 1);
  c.op(opPush).constant(T_S64).writeU64(0x8000000000000001ull);
  c.op(opPush).constant(T_Single).writeF32(1.5f);
  c.op(opPush).constant(T_Double).writeF64(0.1);
  c.op(opPush).constant(T_Extended).writeExtended(-2.5L);
  c.op(opPush).constant(T_Currency).writeU64(static_cast<std::uint64_t>(-123456));
  c.op(opPush).constant(T_Char).writeU8('A');
  c.op(opPush).constant(T_WideChar).writeU16(0x20AC);
  c.op(opPush).constant(T_AnsiString).writeLongText("it's\n");
  c.op(opPush).constant(T_PChar).writeLongText("");
  c.op(opPush).constant(T_UnicodeString).writeWideText(u"h\u00E9llo");
  c.op(opPush).constant(T_WideString).writeWideText(u"w");
  c.op(opPush).constant(T_Set).writeBytes(std::string_view("\x09\x01", 2));
  c.op(opPush).constant(T_ProcPtr).writeU32(3);
  c.op(opPop2Jump).jump("done");
  c.label("done");
  c.op(opReturn);
  return c.finish();
}

// The helper: a loop that counts its first parameter down.
inline std::string SampleHelperCode() {
  CodeBuilder c;
  c.label("loop");
  c.op(opDecrement).var(StackRelativeBase - 2);
  c.op(opCompare).byte(cmpGreater).var(StackRelativeBase - 3).var(StackRelativeBase - 2)
      .constant(T_Integer).writeI32(0);
  c.op(opJumpIfTrue).jump("loop").var(StackRelativeBase - 3);
  c.op(opReturn);
  return c.finish();
}

inline std::string BuildSampleImage(std::uint32_t version = ImageVersionWritten) {
  ImageParts parts;
  parts.version = version;
  parts.typeCount = SampleTypeCount;
  parts.procCount = 4;
  parts.varCount = 5;
  parts.mainProcNo = 2;
  parts.tables = SampleTypeTable(version);
  parts.tables += SampleProcTable(parts.tables.size(), parts.codeOffsetFields);
  parts.tables += SampleVarTable();
  parts.codeBlocks = {SampleMainCode(), SampleHelperCode()};
  return BuildImage(parts);
}

}  // namespace ps::test
