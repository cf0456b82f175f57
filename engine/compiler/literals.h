// Literal values of the script language and their types. Integer and "$" hexadecimal literals
// are LongInt, LongWord (tcU32) or Int64 by range; real literals are Extended; a run of adjacent
// string and character-code tokens is one Char, AnsiString, WideChar or UnicodeString literal.
#pragma once

#include <memory>
#include <string_view>

#include "engine/compiler/compile_types.h"
#include "engine/compiler/tokenizer.h"

namespace ps {

class TPSPascalCompiler;

// Integer, hexadecimal, real, string and character-code tokens.
bool IsLiteralToken(TPSPasToken kind);

// Reads the literal at the parser's current token and moves past it (past the whole run for
// string and character-code tokens). Returns nullptr, without moving past the offending token,
// when a string token directly follows another string token: the caller reports ecSyntaxError
// there.
std::unique_ptr<TKrRVariant> ReadLiteral(TPSPascalCompiler& compiler, TPSPascalParser& parser);

// The text of one string token: without its enclosing quotes, each doubled quote made single.
AnsiString StringTokenText(std::string_view token);

}  // namespace ps
