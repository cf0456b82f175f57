// Byte-exact images of small programs, compared as disassembler listings. Every program
// starts from the same default type table (the 28 types every compilation uses, numbered from
// ___Pointer down to Byte); a case lists the header counts, the types it adds, and the
// procedure table, variable table and code. The comment above each case derives what is not
// obvious. Operands: Gn is global variable n, Base+k the k-th local item of the frame (locals,
// then temporaries), Base-k the k-th item below the return address (the result of a function,
// then the parameters); Tn(v) a constant of type n.
#include <gtest/gtest.h>

#include <string>

#include "engine/common/disassembler.h"
#include "engine/compiler/compiler.h"
#include "tests/engine/compiler_test_support.h"

namespace {

using namespace ps;
using ps::testing_support::MessageLines;
using ps::testing_support::TestNameOf;

constexpr const char* kDefaultTypeTable =
    "type table\n"
    "  T0 tcPointer\n"
    "  T1 tcU32\n"
    "  T2 tcVariant\n"
    "  T3 tcPChar\n"
    "  T4 tcCurrency\n"
    "  T5 tcExtended\n"
    "  T6 tcDouble\n"
    "  T7 tcSingle\n"
    "  T8 tcS64\n"
    "  T9 tcAnsiString\n"
    "  T10 tcU32\n"
    "  T11 tcS32\n"
    "  T12 tcS16\n"
    "  T13 tcU16\n"
    "  T14 tcS8\n"
    "  T15 tcAnsiString\n"
    "  T16 tcUnicodeString\n"
    "  T17 tcUnicodeString\n"
    "  T18 tcAnsiString\n"
    "  T19 tcUnicodeString\n"
    "  T20 tcWideString\n"
    "  T21 tcWideChar\n"
    "  T22 tcChar\n"
    "  T23 tcU8\n"
    "  T24 tcU16\n"
    "  T25 tcU32\n"
    "  T26 tcU8 export 'BOOLEAN'\n"
    "  T27 tcU8\n";

struct ImageCase {
    const char* Label;
    const char* Script;
    const char* Counts;      // the header's counts after the magic and version
    const char* AddedTypes;  // type entries after the default ones
    const char* Tables;      // procedure table, variable table and code
    bool ShortCircuit = false;
};

std::ostream& operator<<(std::ostream& out, const ImageCase& c) { return out << c.Label; }

// Type numbers used below: T0 ___Pointer, T2 Variant, T4 Currency, T5 Extended, T6 Double,
// T7 Single, T8 Int64, T10 LongWord, T11 LongInt, T12 SmallInt, T13 Word, T14 ShortInt,
// T17 String, T18 AnsiString, T19 UnicodeString, T20 WideString, T21 WideChar, T22 Char,
// T26 Boolean, T27 Byte.
// Image offsets: the code of the first procedure starts after the 28-byte header, the type
// table (151 bytes for the default types), the procedure entries (24 bytes for the main
// procedure) and 5 bytes per variable.
const ImageCase kImageCases[] = {
    // An empty main block is the single opReturn written at its "end". Offset of the code: the
    // 28-byte header, the default type table (27 entries of code byte + empty attribute count = 135
    // bytes, Boolean with its export name 16 bytes: 151), then the main procedure's entry (flags,
    // offset, length, "!MAIN" and "-1" with their lengths: 24 bytes): 28 + 151 + 24 = 203.
    {"01_empty",
     "begin end.",
     "types 28\n"
     "procs 1\n"
     "vars 0\n"
     "main P0\n",
     "",
     "procedure table\n"
     "  P0 script at 203 length 1 export '!MAIN' decl '-1'\n"
     "variable table\n"
     "code P0 '!MAIN'\n"
     "  0000 opReturn\n"},
    // x := x + 1: the right operand does not read x, so the left operand is assigned to x and
    // opCalculate adds in place. x := 1 + x: the right operand reads x, so the sum is computed in a
    // LongInt temporary (Base+1) that is then assigned and popped. Code at 203 + 5 (one variable).
    {"02_inplace",
     "var x: Integer; begin x := x + 1; x := 1 + x; end.",
     "types 28\n"
     "procs 1\n"
     "vars 1\n"
     "main P0\n",
     "",
     "procedure table\n"
     "  P0 script at 208 length 72 export '!MAIN' decl '-1'\n"
     "variable table\n"
     "  G0 T11\n"
     "code P0 '!MAIN'\n"
     "  0000 opAssign G0, G0\n"
     "  0011 opCalculate coAdd, G0, T11(1)\n"
     "  0027 opPushType T11\n"
     "  0032 opAssign Base+1, T11(1)\n"
     "  0047 opCalculate coAdd, Base+1, G0\n"
     "  0059 opAssign G0, Base+1\n"
     "  0070 opPop\n"
     "  0071 opReturn\n"},
    // a[i].x := 1: two selectors, so a by-reference item P (Base+1) is pointed at a, then at a[i]
    // through an unsigned temporary holding i (Base+2, popped at once), then at field 0; the store
    // goes through P. a[1].y: constant selectors only, each an okElement on P. r.x := r.y: one
    // constant selector each side, plain okElement operands. st[2] on array[1..3]: the constant
    // index minus the low bound, element 1. st[i]: the index i - 1 is no plain variable: P again,
    // the LongInt difference computed in its own temporary (Base+3) and assigned to the unsigned
    // one. a[i] := r: one selector indexed by a plain variable, okElementByVar.
    // Types 28-30: the record (17 bytes), its dynamic array (9), the static array (17); code at
    // 179 + 43 + 24 + 4 * 5 = 266.
    {"03_records",
     "type R = record x, y: Integer; end;\n"
     "var a: array of R; i: Integer; st: array[1..3] of Byte; r: R;\n"
     "begin a[i].x := 1; a[1].y := 2; r.x := r.y; st[2] := 4; st[i] := 5; a[i] := r; end.",
     "types 31\n"
     "procs 1\n"
     "vars 4\n"
     "main P0\n",
     "  T28 tcRecord fields T11 T11\n"
     "  T29 tcArray of T28\n"
     "  T30 tcStaticArray of T27 count 3 start 1\n",
     "procedure table\n"
     "  P0 script at 266 length 292 export '!MAIN' decl '-1'\n"
     "variable table\n"
     "  G0 T29\n"
     "  G1 T11\n"
     "  G2 T30\n"
     "  G3 T28\n"
     "code P0 '!MAIN'\n"
     "  0000 opPushType T0\n"
     "  0005 opSetPointer Base+1, G0\n"
     "  0016 opPushType T10\n"
     "  0021 opAssign Base+2, G1\n"
     "  0032 opSetPointer Base+1, Base+1[Base+2]\n"
     "  0047 opPop\n"
     "  0048 opSetPointer Base+1, Base+1[0]\n"
     "  0063 opAssign Base+1, T11(1)\n"
     "  0078 opPop\n"
     "  0079 opPushType T0\n"
     "  0084 opSetPointer Base+1, G0\n"
     "  0095 opSetPointer Base+1, Base+1[1]\n"
     "  0110 opSetPointer Base+1, Base+1[1]\n"
     "  0125 opAssign Base+1, T11(2)\n"
     "  0140 opPop\n"
     "  0141 opAssign G3[0], G3[1]\n"
     "  0160 opAssign G2[1], T11(4)\n"
     "  0179 opPushType T0\n"
     "  0184 opSetPointer Base+1, G2\n"
     "  0195 opPushType T10\n"
     "  0200 opPushType T11\n"
     "  0205 opAssign Base+3, G1\n"
     "  0216 opCalculate coSubtract, Base+3, T11(1)\n"
     "  0232 opAssign Base+2, Base+3\n"
     "  0243 opPop\n"
     "  0244 opSetPointer Base+1, Base+1[Base+2]\n"
     "  0259 opPop\n"
     "  0260 opAssign Base+1, T11(5)\n"
     "  0275 opPop\n"
     "  0276 opAssign G0[G1], G3\n"
     "  0291 opReturn\n"},
    // i := F(1, s): the result type is i's type, so opPushVar i is the result slot; the arguments
    // go last to first: the var parameter as a pointer set to s (Base+1), then 1 in a LongInt
    // temporary (Base+2). F(2, s) as a statement still reserves a result temporary (Base+1) below
    // the arguments and pops it. IntToStr takes an Int64 by value (Base+1) and its String result
    // goes straight into s; the first use of the host function appends import P3. Foo's export
    // declaration is "-1 @5": no result, one by-value parameter of type 5 (Extended).
    // Entries: F 28 bytes ("11 @11 !17"), FOO 25 ("-1 @5"), the import 16 (flags, name with a
    // length byte, the two-byte call shape with a uint32 length): code at 179+24+28+25+16+10 = 282.
    {"04_calls",
     "var i: Integer; s: String;\n"
     "function F(p: Integer; var q: String): Integer; begin Result := p; end;\n"
     "procedure Foo(e: Extended); begin end;\n"
     "begin i := F(1, s); F(2, s); s := IntToStr(i); Foo(i); end.",
     "types 28\n"
     "procs 4\n"
     "vars 2\n"
     "main P0\n",
     "",
     "procedure table\n"
     "  P0 script at 282 length 158 export '!MAIN' decl '-1'\n"
     "  P1 script at 440 length 12 export 'F' decl '11 @11 !17'\n"
     "  P2 script at 452 length 1 export 'FOO' decl '-1 @5'\n"
     "  P3 import 'INTTOSTR' decl func(val)\n"
     "variable table\n"
     "  G0 T11\n"
     "  G1 T17\n"
     "code P0 '!MAIN'\n"
     "  0000 opPushType T0\n"
     "  0005 opSetPointer Base+1, G1\n"
     "  0016 opPushType T11\n"
     "  0021 opAssign Base+2, T11(1)\n"
     "  0036 opPushVar G0\n"
     "  0042 opCall P1 'F'\n"
     "  0047 opPop\n"
     "  0048 opPop\n"
     "  0049 opPop\n"
     "  0050 opPushType T11\n"
     "  0055 opPushType T0\n"
     "  0060 opSetPointer Base+2, G1\n"
     "  0071 opPushType T11\n"
     "  0076 opAssign Base+3, T11(2)\n"
     "  0091 opPushVar Base+1\n"
     "  0097 opCall P1 'F'\n"
     "  0102 opPop\n"
     "  0103 opPop\n"
     "  0104 opPop\n"
     "  0105 opPop\n"
     "  0106 opPushType T8\n"
     "  0111 opAssign Base+1, G0\n"
     "  0122 opPushVar G1\n"
     "  0128 opCall P3 'INTTOSTR'\n"
     "  0133 opPop\n"
     "  0134 opPop\n"
     "  0135 opPushType T5\n"
     "  0140 opAssign Base+1, G0\n"
     "  0151 opCall P2 'FOO'\n"
     "  0156 opPop\n"
     "  0157 opReturn\n"
     "code P1 'F'\n"
     "  0000 opAssign Base-1, Base-2\n"
     "  0011 opReturn\n"
     "code P2 'FOO'\n"
     "  0000 opReturn\n"},
    // if: B pushed, assigned, opSetFlag with invert 1, B popped, opJumpIfFlag to the else part,
    // then part, opJump over the else part. while: B pushed once; the head (0069) recomputes it,
    // opJumpIfFalse leaves to the pop of B, the body ends with opJump back to the head. repeat:
    // B pushed, body, the condition into B, opJumpIfFalse back to the first body statement, pop B.
    {"05_if_while_repeat",
     "var i: Integer; b: Boolean;\n"
     "begin\n"
     "  if b then i := 1 else i := 2;\n"
     "  while i < 3 do i := i + 1;\n"
     "  repeat i := i - 1 until i = 0;\n"
     "end.",
     "types 28\n"
     "procs 1\n"
     "vars 2\n"
     "main P0\n",
     "",
     "procedure table\n"
     "  P0 script at 213 length 198 export '!MAIN' decl '-1'\n"
     "variable table\n"
     "  G0 T11\n"
     "  G1 T26\n"
     "code P0 '!MAIN'\n"
     "  0000 opPushType T26\n"
     "  0005 opAssign Base+1, G1\n"
     "  0016 opSetFlag Base+1, invert 1\n"
     "  0023 opPop\n"
     "  0024 opJumpIfFlag -> 0049\n"
     "  0029 opAssign G0, T11(1)\n"
     "  0044 opJump -> 0064\n"
     "  0049 opAssign G0, T11(2)\n"
     "  0064 opPushType T26\n"
     "  0069 opCompare cmpLess, Base+1, G0, T11(3)\n"
     "  0090 opJumpIfFalse -> 0132, Base+1\n"
     "  0100 opAssign G0, G0\n"
     "  0111 opCalculate coAdd, G0, T11(1)\n"
     "  0127 opJump -> 0069\n"
     "  0132 opPop\n"
     "  0133 opPushType T26\n"
     "  0138 opAssign G0, G0\n"
     "  0149 opCalculate coSubtract, G0, T11(1)\n"
     "  0165 opCompare cmpEqual, Base+1, G0, T11(0)\n"
     "  0186 opJumpIfFalse -> 0138, Base+1\n"
     "  0196 opPop\n"
     "  0197 opReturn\n"},
    // for: the start value is assigned, B pushed, the head compares the variable with the end value
    // (cmpLessEqual for to, cmpGreaterEqual for downto) on every pass. continue jumps to the
    // opIncrement (0135), break to the pop of B (0146); each if inside pushes and pops its own B.
    {"06_for",
     "var i, j: Integer;\n"
     "begin\n"
     "  for i := 1 to 3 do begin if i = 2 then continue; if i = j then break; end;\n"
     "  for i := 3 downto j do ;\n"
     "end.",
     "types 28\n"
     "procs 1\n"
     "vars 2\n"
     "main P0\n",
     "",
     "procedure table\n"
     "  P0 script at 213 length 207 export '!MAIN' decl '-1'\n"
     "variable table\n"
     "  G0 T11\n"
     "  G1 T11\n"
     "code P0 '!MAIN'\n"
     "  0000 opAssign G0, T11(1)\n"
     "  0015 opPushType T26\n"
     "  0020 opCompare cmpLessEqual, Base+1, G0, T11(3)\n"
     "  0041 opJumpIfFalse -> 0146, Base+1\n"
     "  0051 opPushType T26\n"
     "  0056 opCompare cmpEqual, Base+2, G0, T11(2)\n"
     "  0077 opSetFlag Base+2, invert 1\n"
     "  0084 opPop\n"
     "  0085 opJumpIfFlag -> 0095\n"
     "  0090 opJump -> 0135\n"
     "  0095 opPushType T26\n"
     "  0100 opCompare cmpEqual, Base+2, G0, G1\n"
     "  0117 opSetFlag Base+2, invert 1\n"
     "  0124 opPop\n"
     "  0125 opJumpIfFlag -> 0135\n"
     "  0130 opJump -> 0146\n"
     "  0135 opIncrement G0\n"
     "  0141 opJump -> 0020\n"
     "  0146 opPop\n"
     "  0147 opAssign G0, T11(3)\n"
     "  0162 opPushType T26\n"
     "  0167 opCompare cmpGreaterEqual, Base+1, G0, G1\n"
     "  0184 opJumpIfFalse -> 0205, Base+1\n"
     "  0194 opDecrement G0\n"
     "  0200 opJump -> 0167\n"
     "  0205 opPop\n"
     "  0206 opReturn\n"},
    // case: S (Base+1) holds the selector, B (Base+2) each branch's test. A label is compared as
    // label = S; labels of one branch are or-ed (the second computed in its own Boolean temporary);
    // a range is (S >= low) and (S <= high). Every branch ends with opJump to the pops of B and S
    // (0259); the else part follows the last branch.
    {"07_case",
     "var i: Integer; s: String;\n"
     "begin\n"
     "  case i of\n"
     "    1: s := 'one';\n"
     "    2, 3: ;\n"
     "    4..6: s := 'many';\n"
     "  else s := '';\n"
     "  end;\n"
     "end.",
     "types 28\n"
     "procs 1\n"
     "vars 2\n"
     "main P0\n",
     "",
     "procedure table\n"
     "  P0 script at 213 length 262 export '!MAIN' decl '-1'\n"
     "variable table\n"
     "  G0 T11\n"
     "  G1 T17\n"
     "code P0 '!MAIN'\n"
     "  0000 opPushType T11\n"
     "  0005 opAssign Base+1, G0\n"
     "  0016 opPushType T26\n"
     "  0021 opCompare cmpEqual, Base+2, T11(1), Base+1\n"
     "  0042 opJumpIfFalse -> 0075, Base+2\n"
     "  0052 opAssign G1, T18('one')\n"
     "  0070 opJump -> 0259\n"
     "  0075 opCompare cmpEqual, Base+2, T11(2), Base+1\n"
     "  0096 opPushType T26\n"
     "  0101 opCompare cmpEqual, Base+3, T11(3), Base+1\n"
     "  0122 opCalculate coOr, Base+2, Base+3\n"
     "  0134 opPop\n"
     "  0135 opJumpIfFalse -> 0150, Base+2\n"
     "  0145 opJump -> 0259\n"
     "  0150 opCompare cmpGreaterEqual, Base+2, Base+1, T11(4)\n"
     "  0171 opPushType T26\n"
     "  0176 opCompare cmpLessEqual, Base+3, Base+1, T11(6)\n"
     "  0197 opCalculate coAnd, Base+2, Base+3\n"
     "  0209 opPop\n"
     "  0210 opJumpIfFalse -> 0244, Base+2\n"
     "  0220 opAssign G1, T18('many')\n"
     "  0239 opJump -> 0259\n"
     "  0244 opAssign G1, T18('')\n"
     "  0259 opPop\n"
     "  0260 opPop\n"
     "  0261 opReturn\n"},
    // with r do x := 1: a by-reference item pointed at r, x resolved as its field 0, popped after.
    // try: opPushExceptionHandler carries four offsets relative to its end (0053 for the first
    // try); unused ones are "none"; the fourth is the end of the whole statement. try-finally-except
    // places the finally part (ehEndFinally) before the except part (ehEndExcept); try-except-finally
    // uses the third offset for its second finally part (ehEndFinally2).
    {"08_with_try",
     "type R = record x: Integer; end;\n"
     "var r: R; i: Integer;\n"
     "begin\n"
     "  with r do x := 1;\n"
     "  try i := 1; finally i := 2; end;\n"
     "  try i := 1; except i := 2; end;\n"
     "  try i := 1; finally i := 2; except i := 3; end;\n"
     "  try i := 1; except i := 2; finally i := 3; end;\n"
     "end.",
     "types 29\n"
     "procs 1\n"
     "vars 2\n"
     "main P0\n",
     "  T28 tcRecord fields T11\n",
     "procedure table\n"
     "  P0 script at 226 length 275 export '!MAIN' decl '-1'\n"
     "variable table\n"
     "  G0 T28\n"
     "  G1 T11\n"
     "code P0 '!MAIN'\n"
     "  0000 opPushType T0\n"
     "  0005 opSetPointer Base+1, G0\n"
     "  0016 opAssign Base+1[0], T11(1)\n"
     "  0035 opPop\n"
     "  0036 opPushExceptionHandler finally -> 0070, except none, finally2 none, end -> 0087\n"
     "  0053 opAssign G1, T11(1)\n"
     "  0068 opPopExceptionHandler ehEndTry\n"
     "  0070 opAssign G1, T11(2)\n"
     "  0085 opPopExceptionHandler ehEndFinally\n"
     "  0087 opPushExceptionHandler finally none, except -> 0121, finally2 none, end -> 0138\n"
     "  0104 opAssign G1, T11(1)\n"
     "  0119 opPopExceptionHandler ehEndTry\n"
     "  0121 opAssign G1, T11(2)\n"
     "  0136 opPopExceptionHandler ehEndExcept\n"
     "  0138 opPushExceptionHandler finally -> 0172, except -> 0189, finally2 none, end -> 0206\n"
     "  0155 opAssign G1, T11(1)\n"
     "  0170 opPopExceptionHandler ehEndTry\n"
     "  0172 opAssign G1, T11(2)\n"
     "  0187 opPopExceptionHandler ehEndFinally\n"
     "  0189 opAssign G1, T11(3)\n"
     "  0204 opPopExceptionHandler ehEndExcept\n"
     "  0206 opPushExceptionHandler finally none, except -> 0240, finally2 -> 0257, end -> 0274\n"
     "  0223 opAssign G1, T11(1)\n"
     "  0238 opPopExceptionHandler ehEndTry\n"
     "  0240 opAssign G1, T11(2)\n"
     "  0255 opPopExceptionHandler ehEndExcept\n"
     "  0257 opAssign G1, T11(3)\n"
     "  0272 opPopExceptionHandler ehEndFinally2\n"
     "  0274 opReturn\n"},
    // Constants of every encodable kind as okConstant operands: LongInt, LongWord (3000000000),
    // Int64, Extended, AnsiString, Char, WideChar (#300), UnicodeString ('a'#300), WideString
    // (the folded 'x' + #300), and conversions folded at compile time into Byte, ShortInt, Word,
    // SmallInt, Single, Double and Currency (3 stored as 30000); Boolean and enumeration values are
    // one byte; [eb] is a set constant of the set type (bit 1); @Q a procedural constant holding
    // procedure number 1.
    {"09_constants",
     "type TE = (ea, eb); TS = set of TE;\n"
     "var v: Variant; s: TS; p: procedure;\n"
     "procedure Q; begin end;\n"
     "begin\n"
     "  v := 1; v := 3000000000; v := 5000000000; v := 1.5; v := 'ab'; v := 'c'; v := #300; v := 'a'#300;\n"
     "  v := 'x' + #300; v := Byte(1); v := ShortInt(-1); v := Word(2); v := SmallInt(-2); v := Single(1);\n"
     "  v := Double(2); v := Currency(3); v := True; v := eb; s := [eb]; p := @Q;\n"
     "end.",
     "types 31\n"
     "procs 2\n"
     "vars 3\n"
     "main P0\n",
     "  T28 tcU8\n"
     "  T29 tcSet bits 2 bytes 1\n"
     "  T30 tcProcPtr proc()\n",
     "procedure table\n"
     "  P0 script at 262 length 305 export '!MAIN' decl '-1'\n"
     "  P1 script at 567 length 1 export 'Q' decl '-1'\n"
     "variable table\n"
     "  G0 T2\n"
     "  G1 T29\n"
     "  G2 T30\n"
     "code P0 '!MAIN'\n"
     "  0000 opAssign G0, T11(1)\n"
     "  0015 opAssign G0, T10(3000000000)\n"
     "  0030 opAssign G0, T8(5000000000)\n"
     "  0049 opAssign G0, T5(1.5)\n"
     "  0070 opAssign G0, T18('ab')\n"
     "  0087 opAssign G0, T22('c')\n"
     "  0099 opAssign G0, T21(#300)\n"
     "  0112 opAssign G0, T19('a'#300)\n"
     "  0131 opAssign G0, T20('x'#300)\n"
     "  0150 opAssign G0, T27(1)\n"
     "  0162 opAssign G0, T14(-1)\n"
     "  0174 opAssign G0, T13(2)\n"
     "  0187 opAssign G0, T12(-2)\n"
     "  0200 opAssign G0, T7(1)\n"
     "  0215 opAssign G0, T6(2)\n"
     "  0234 opAssign G0, T4(3.0000)\n"
     "  0253 opAssign G0, T26(1)\n"
     "  0265 opAssign G0, T28(1)\n"
     "  0277 opAssign G1, T29([1])\n"
     "  0289 opAssign G2, T30(P1)\n"
     "  0304 opReturn\n"
     "code P1 'Q'\n"
     "  0000 opReturn\n"},
    // The label is placed at offset 0; goto is an opJump patched at the end of the procedure to the
    // label (0066 -> 0000). exit is an opReturn of its own, before the one at the closing "end".
    {"10_goto_exit",
     "label L;\n"
     "var i: Integer;\n"
     "begin\n"
     "  L: i := i + 1;\n"
     "  if i < 3 then goto L;\n"
     "  exit;\n"
     "end.",
     "types 28\n"
     "procs 1\n"
     "vars 1\n"
     "main P0\n",
     "",
     "procedure table\n"
     "  P0 script at 208 length 73 export '!MAIN' decl '-1'\n"
     "variable table\n"
     "  G0 T11\n"
     "code P0 '!MAIN'\n"
     "  0000 opAssign G0, G0\n"
     "  0011 opCalculate coAdd, G0, T11(1)\n"
     "  0027 opPushType T26\n"
     "  0032 opCompare cmpLess, Base+1, G0, T11(3)\n"
     "  0053 opSetFlag Base+1, invert 1\n"
     "  0060 opPop\n"
     "  0061 opJumpIfFlag -> 0071\n"
     "  0066 opJump -> 0000\n"
     "  0071 opReturn\n"
     "  0072 opReturn\n"},
    // With BooleanShortCircuit off, and/or always compute both operands in place.
    {"11_shortcircuit",
     "var a, b, c: Boolean;\n"
     "begin a := b and c; a := b or c; end.",
     "types 28\n"
     "procs 1\n"
     "vars 3\n"
     "main P0\n",
     "",
     "procedure table\n"
     "  P0 script at 218 length 47 export '!MAIN' decl '-1'\n"
     "variable table\n"
     "  G0 T26\n"
     "  G1 T26\n"
     "  G2 T26\n"
     "code P0 '!MAIN'\n"
     "  0000 opAssign G0, G1\n"
     "  0011 opCalculate coAnd, G0, G2\n"
     "  0023 opAssign G0, G1\n"
     "  0034 opCalculate coOr, G0, G2\n"
     "  0046 opReturn\n"},
    // c := t[1]: STRGET with the AnsiString by reference (Base+2) and the index (Base+1), its Char
    // result straight into c. s[2] := 'z' on a String: WSTRSET with the value, the index and the
    // string by reference, the string's item pushed first. f := @Twice: a constant of the
    // procedural type holding procedure 1. i := f(3): opCallVar through f, result slot i.
    // v.Visible := True: IDispatchInvoke with the Variant as IDispatch (Base+5), True, the name as
    // written (an AnsiString constant stored into the String parameter) and an array of Variant
    // built by SETARRAYLENGTH (Base+3, count in Base+4) then assigned to the argument item (Base+2);
    // the discarded Variant result is the slot Base+1.
    {"12_strings_procvar",
     "type TP = function(x: Integer): Integer;\n"
     "var s: String; t: AnsiString; c: Char; f: TP; i: Integer; v: Variant;\n"
     "function Twice(x: Integer): Integer; begin Result := x * 2; end;\n"
     "begin\n"
     "  c := t[1]; s[2] := 'z'; f := @Twice; i := f(3); v.Visible := True;\n"
     "end.",
     "types 31\n"
     "procs 6\n"
     "vars 6\n"
     "main P0\n",
     "  T28 tcProcPtr func(val)\n"
     "  T29 tcInterface {00020400-0000-0000-C000-000000000046} export 'IDISPATCH'\n"
     "  T30 tcArray of T2 export '!OPENARRAYOFVARIANT'\n",
     "procedure table\n"
     "  P0 script at 419 length 314 export '!MAIN' decl '-1'\n"
     "  P1 script at 733 length 28 export 'TWICE' decl '11 @11'\n"
     "  P2 import 'STRGET' decl func(var, val)\n"
     "  P3 import 'WSTRSET' decl proc(val, val, var)\n"
     "  P4 import 'IDISPATCHINVOKE' decl func(val, val, val, val)\n"
     "  P5 import 'SETARRAYLENGTH' decl proc(var, val)\n"
     "variable table\n"
     "  G0 T17\n"
     "  G1 T18\n"
     "  G2 T22\n"
     "  G3 T28\n"
     "  G4 T11\n"
     "  G5 T2\n"
     "code P0 '!MAIN'\n"
     "  0000 opPushType T11\n"
     "  0005 opAssign Base+1, T11(1)\n"
     "  0020 opPushType T0\n"
     "  0025 opSetPointer Base+2, G1\n"
     "  0036 opPushVar G2\n"
     "  0042 opCall P2 'STRGET'\n"
     "  0047 opPop\n"
     "  0048 opPop\n"
     "  0049 opPop\n"
     "  0050 opPushType T0\n"
     "  0055 opSetPointer Base+1, G0\n"
     "  0066 opPushType T11\n"
     "  0071 opAssign Base+2, T11(2)\n"
     "  0086 opPushType T22\n"
     "  0091 opAssign Base+3, T22('z')\n"
     "  0103 opCall P3 'WSTRSET'\n"
     "  0108 opPop\n"
     "  0109 opPop\n"
     "  0110 opPop\n"
     "  0111 opAssign G3, T28(P1)\n"
     "  0126 opPushType T11\n"
     "  0131 opAssign Base+1, T11(3)\n"
     "  0146 opPushVar G4\n"
     "  0152 opCallVar G3\n"
     "  0158 opPop\n"
     "  0159 opPop\n"
     "  0160 opPushType T2\n"
     "  0165 opPushType T30\n"
     "  0170 opPushType T30\n"
     "  0175 opPushType T11\n"
     "  0180 opAssign Base+4, T11(1)\n"
     "  0195 opPushVar Base+3\n"
     "  0201 opCall P5 'SETARRAYLENGTH'\n"
     "  0206 opPop\n"
     "  0207 opPop\n"
     "  0208 opAssign Base+3[0], T26(1)\n"
     "  0224 opAssign Base+2, Base+3\n"
     "  0235 opPop\n"
     "  0236 opPushType T17\n"
     "  0241 opAssign Base+3, T18('Visible')\n"
     "  0263 opPushType T26\n"
     "  0268 opAssign Base+4, T26(1)\n"
     "  0280 opPushType T29\n"
     "  0285 opAssign Base+5, G5\n"
     "  0296 opPushVar Base+1\n"
     "  0302 opCall P4 'IDISPATCHINVOKE'\n"
     "  0307 opPop\n"
     "  0308 opPop\n"
     "  0309 opPop\n"
     "  0310 opPop\n"
     "  0311 opPop\n"
     "  0312 opPop\n"
     "  0313 opReturn\n"
     "code P1 'TWICE'\n"
     "  0000 opAssign Base-1, Base-2\n"
     "  0011 opCalculate coMultiply, Base-1, T11(2)\n"
     "  0027 opReturn\n"},
    // Folding with the executor's arithmetic: 7 / 2 between integers is the integer 3; 7.0 / 2
    // is the Extended 3.5; 'a' + 'b' concatenates to an AnsiString; -2 * 3 is -(2 * 3); Ord('A')
    // is a LongWord 65. Succ(x) of a variable is x + 1 computed in place.
    {"13_folding",
     "var x: Integer; d: Double; s: AnsiString;\n"
     "begin x := 7 / 2; d := 7.0 / 2; s := 'a' + 'b'; x := -2 * 3; x := Ord('A'); x := Succ(x); end.",
     "types 28\n"
     "procs 1\n"
     "vars 3\n"
     "main P0\n",
     "",
     "procedure table\n"
     "  P0 script at 218 length 111 export '!MAIN' decl '-1'\n"
     "variable table\n"
     "  G0 T11\n"
     "  G1 T6\n"
     "  G2 T18\n"
     "code P0 '!MAIN'\n"
     "  0000 opAssign G0, T11(3)\n"
     "  0015 opAssign G1, T5(3.5)\n"
     "  0036 opAssign G2, T18('ab')\n"
     "  0053 opAssign G0, T11(-6)\n"
     "  0068 opAssign G0, T10(65)\n"
     "  0083 opAssign G0, G0\n"
     "  0094 opCalculate coAdd, G0, T11(1)\n"
     "  0110 opReturn\n"},
    // With BooleanShortCircuit on, "and" skips the right operand when the destination (holding
    // the left operand) is False: opJumpIfFalse over the opCalculate; "or" likewise with
    // opJumpIfTrue when it is True.
    {"11_shortcircuit_on",
     "var a, b, c: Boolean;\n"
     "begin a := b and c; a := b or c; end.",
     "types 28\n"
     "procs 1\n"
     "vars 3\n"
     "main P0\n",
     "",
     "procedure table\n"
     "  P0 script at 218 length 67 export '!MAIN' decl '-1'\n"
     "variable table\n"
     "  G0 T26\n"
     "  G1 T26\n"
     "  G2 T26\n"
     "code P0 '!MAIN'\n"
     "  0000 opAssign G0, G1\n"
     "  0011 opJumpIfFalse -> 0033, G0\n"
     "  0021 opCalculate coAnd, G0, G2\n"
     "  0033 opAssign G0, G1\n"
     "  0044 opJumpIfTrue -> 0066, G0\n"
     "  0054 opCalculate coOr, G0, G2\n"
     "  0066 opReturn\n",
     true},
};

class ImageListingTest : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ImageListingTest, ListsExactlyTheDerivedImage) {
    const ImageCase& c = GetParam();
    TPSPascalCompiler compiler;
    compiler.BooleanShortCircuit = c.ShortCircuit;
    ASSERT_TRUE(compiler.Compile(c.Script)) << ::testing::PrintToString(MessageLines(compiler));
    AnsiString image;
    ASSERT_TRUE(compiler.GetOutput(image));
    const Disassembly listing = DisassembleImage(image.view());
    ASSERT_TRUE(listing.ok) << listing.error;
    const std::string expected = std::string("magic KRPS\nversion 23\n") + c.Counts + kDefaultTypeTable + c.AddedTypes + c.Tables;
    EXPECT_EQ(listing.listing, expected);
}

INSTANTIATE_TEST_SUITE_P(Programs, ImageListingTest, ::testing::ValuesIn(kImageCases),
                         [](const ::testing::TestParamInfo<ImageCase>& param) {
                             return TestNameOf(param.param.Label);
                         });

}  // namespace
