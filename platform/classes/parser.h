// TParser: the token reader over a stream of text in the platform's form-file syntax. It
// reads the stream's bytes (the ANSI code page) from its position at creation and hands out
// one token at a time:
//   toSymbol   an identifier: a letter or "_", then letters, digits and "_"
//   toString   quoted text 'it''s' and character codes #65 or #$41, any sequence of them
//   toInteger  digits with an optional "-", or "$" and hexadecimal digits
//   toFloat    digits with a fraction and/or an exponent, optionally followed by one of the
//              float type letters c, d, s, f (kept apart: TokenString has no such letter)
//   toEOF      the end of the text
// Any other character is a token of its own. Blanks (code 0 to 32) separate tokens; LF counts
// lines. Errors raise EParserError "<message> on line <n>". The parser takes the stream's
// text at creation and does not touch the stream again (it may be freed first).
#pragma once

#include <cstdint>
#include <string>

#include "platform/exceptions.h"
#include "platform/object.h"
#include "platform/unicode_string.h"

namespace rtl {

class TStream;

class EParserError : public Exception {
public:
    explicit EParserError(AnsiString message) : Exception(std::move(message)) {}
};

// Token kinds.
inline constexpr char toEOF = 0;
inline constexpr char toSymbol = 1;
inline constexpr char toString = 2;
inline constexpr char toInteger = 3;
inline constexpr char toFloat = 4;

class TParser : public TObject {
    RTL_CLASS(TParser, TObject)

public:
    // Reads the first token (EReadError / EParserError as NextToken).
    explicit TParser(TStream* stream);

    char Token() const noexcept { return token_; }
    // Reads the next token and returns its kind.
    char NextToken();
    // The line of the current token, from 1.
    int SourceLine() const noexcept { return tokenLine_; }
    // The stream offset of the current token's start.
    std::int64_t SourcePos() const noexcept { return origin_ + static_cast<std::int64_t>(tokenStart_); }

    // The token's text: the decoded text of a string, the token's characters otherwise.
    UnicodeString TokenString() const;
    // EConvertError when the token is not an integer.
    std::int64_t TokenInt() const;
    // The number (an integer token too); EParserError when it is none.
    long double TokenFloat() const;
    // The float type letter of a float token (upper case), 0 when it has none.
    char FloatType() const noexcept { return floatType_; }
    bool TokenSymbolIs(const UnicodeString& symbol) const;
    // The identifier with the ".identifier" parts that follow it (a.b.c), which it consumes.
    UnicodeString TokenComponentIdent();

    // EParserError "Identifier expected", "String expected", "Number expected" or
    // "'<c>' expected" unless the token is of that kind.
    void CheckToken(char kind) const;
    // EParserError "<symbol> expected" unless the token is that identifier.
    void CheckTokenSymbol(const UnicodeString& symbol) const;
    // Raise EParserError "<message> on line <n>" with the current line.
    [[noreturn]] void ErrorStr(const UnicodeString& message) const;
    // The same for a numbered message: "Parser error <ident>".
    [[noreturn]] void Error(int ident) const;
    // Reads pairs of hexadecimal digits (blanks between them allowed) up to "}" or the end
    // of the text into `stream` as bytes, then reads the next token; EParserError "Invalid
    // binary value" for anything else.
    void HexToBinary(TStream* stream);

private:
    [[noreturn]] void errorAt(const std::string& message) const;
    char peek(std::size_t offset = 0) const noexcept;
    void skipBlanks();
    void readSymbol();
    void readString();
    void readNumber();

    std::int64_t origin_ = 0;
    std::string text_;
    std::size_t pos_ = 0;
    std::size_t tokenStart_ = 0;
    std::size_t tokenEnd_ = 0;  // the end of the token's text (before a float type letter)
    int line_ = 1;
    int tokenLine_ = 1;
    char token_ = toEOF;
    char floatType_ = 0;
    std::u16string stringValue_;
};

}  // namespace rtl
