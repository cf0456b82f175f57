// TParser: reading tokens from the text of a stream.
#include "platform/classes/parser.h"

#include <string>

#include "platform/classes/streams.h"
#include "platform/codepage.h"
#include "platform/number_conversion.h"

namespace rtl {

namespace {

bool isLetter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) noexcept { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// The result is only meaningful for a hex digit: 'f' gives 15 and 'B' gives 11. Decimal digits
// take the first branch.
int hexValue(char c) noexcept {
    if (isDigit(c)) return c - '0';
    return (c >= 'a' ? c - 'a' : c - 'A') + 10;
}
char upperAscii(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
bool isFloatTypeLetter(char c) noexcept {
    const char u = upperAscii(c);
    return u == 'C' || u == 'D' || u == 'S' || u == 'F';
}

}  // namespace

TClass TParser::StaticClass() {
    static const TClassInfo info = TClassInfo("TParser", TObject::StaticClass());
    return &info;
}

// Parsing starts at the stream's current position, which is kept in origin_. The first token is
// read at once, so a token is current as soon as construction ends.
TParser::TParser(TStream* stream) {
    if (!stream) throw EParserError("Stream expected");
    origin_ = stream->Position();
    text_ = stream->ReadToEnd();
    NextToken();
}

// ---- Reading ----

char TParser::peek(std::size_t offset) const noexcept {
    // Past the end this returns '\0', so lookahead tests simply fail there.
    return pos_ + offset < text_.size() ? text_[pos_ + offset] : '\0';
}

void TParser::skipBlanks() {
    // The cast keeps bytes 128 and above from counting as blanks. Each '\n' advances the line
    // count used in error messages.
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= 32) {
        if (text_[pos_] == '\n') ++line_;
        ++pos_;
    }
}

char TParser::NextToken() {
    skipBlanks();
    tokenStart_ = pos_;
    tokenLine_ = line_;
    floatType_ = 0;
    stringValue_.clear();
    if (pos_ >= text_.size()) {
        token_ = toEOF;
    } else if (const char c = text_[pos_]; isLetter(c)) {
        readSymbol();
    } else if (c == '\'' || c == '#') {
        readString();
    } else if (isDigit(c) || c == '$' || (c == '-' && isDigit(peek(1)))) {
        readNumber();
    } else {
        token_ = c;
        ++pos_;
    }
    // The float type letter is left out of the token text: for "1.5D", TokenString gives "1.5" and
    // floatType_ is 'D'.
    tokenEnd_ = floatType_ ? pos_ - 1 : pos_;
    return token_;
}

void TParser::readSymbol() {
    while (isLetter(peek()) || isDigit(peek())) ++pos_;
    token_ = toSymbol;
}

void TParser::readString() {
    std::string run;  // quoted bytes not yet decoded
    auto flush = [&] {
        stringValue_ += AnsiToUnicode(run).view();
        run.clear();
    };
    // A string token is a run of quoted parts and #codes with nothing between them, such as
    // 'It''s'#13#10'ok'.
    while (peek() == '\'' || peek() == '#') {
        if (peek() == '\'') {
            ++pos_;
            while (true) {
                const char c = peek();
                // A quoted part may not cross a line break or reach the end of the text.
                if (pos_ >= text_.size() || c == '\n' || c == '\r') errorAt("Unterminated string");
                ++pos_;
                if (c != '\'') {
                    run += c;
                } else if (peek() == '\'') {
                    run += '\'';
                    ++pos_;
                } else {
                    break;
                }
            }
            continue;
        }
        ++pos_;  // '#'
        const bool hex = peek() == '$';
        if (hex) ++pos_;
        long code = 0;
        // A '#' with no digits after it yields code 0. The limit is checked after each digit, so
        // `code` cannot overflow.
        while (hex ? isHexDigit(peek()) : isDigit(peek())) {
            code = code * (hex ? 16 : 10) + hexValue(peek());
            if (code > 0xFFFF) errorAt("Invalid character code");
            ++pos_;
        }
        // Pending quoted bytes are decoded before the code is appended, which keeps the parts in
        // order.
        flush();
        stringValue_ += static_cast<char16_t>(code);
    }
    flush();
    token_ = toString;
}

void TParser::readNumber() {
    token_ = toInteger;
    if (peek() == '$') {
        ++pos_;
        while (isHexDigit(peek())) ++pos_;
        return;
    }
    if (peek() == '-') ++pos_;
    while (isDigit(peek())) ++pos_;
    // A fraction needs a digit after the '.', so "1." reads as the integer 1 followed by a '.'
    // token.
    if (peek() == '.' && isDigit(peek(1))) {
        token_ = toFloat;
        ++pos_;
        while (isDigit(peek())) ++pos_;
    }
    const char e = peek();
    if ((e == 'e' || e == 'E') && (isDigit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && isDigit(peek(2))))) {
        token_ = toFloat;
        pos_ += isDigit(peek(1)) ? 1 : 2;
        while (isDigit(peek())) ++pos_;
    }
    // The letter counts as a type only when no letter or digit follows it: "2d" is a float, while
    // "2dx" reads as the integer 2 and then the symbol "dx".
    if (isFloatTypeLetter(peek()) && !isLetter(peek(1)) && !isDigit(peek(1))) {
        token_ = toFloat;
        floatType_ = upperAscii(peek());
        ++pos_;
    }
}

// ---- The current token ----

UnicodeString TParser::TokenString() const {
    // String tokens give their decoded value; every other token gives its raw source text.
    if (token_ == toString) return UnicodeString(std::u16string_view(stringValue_));
    return AnsiToUnicode(std::string_view(text_).substr(tokenStart_, tokenEnd_ - tokenStart_));
}

std::int64_t TParser::TokenInt() const { return StrToInt64(TokenString().view()); }

long double TParser::TokenFloat() const {
    long double value = 0;
    const UnicodeString text = TokenString();
    // Converting invariantly means the decimal separator is always '.', whatever the locale.
    if (!TryStrToFloatInvariant(text.view(), value))
        errorAt("Invalid floating point number: " + Utf16ToUtf8(text.view()));
    return value;
}

bool TParser::TokenSymbolIs(const UnicodeString& symbol) const {
    if (token_ != toSymbol) return false;
    const std::u16string_view a = symbol.view();
    const std::string_view b = std::string_view(text_).substr(tokenStart_, tokenEnd_ - tokenStart_);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // A symbol containing any non-ASCII character never matches; letters are compared without
        // regard to ASCII case.
        if (a[i] > 127 || upperAscii(static_cast<char>(a[i])) != upperAscii(b[i])) return false;
    }
    return true;
}

UnicodeString TParser::TokenComponentIdent() {
    CheckToken(toSymbol);
    // The current symbol is extended over parts such as "Form1.Button1.Caption" with no blanks
    // allowed. Only pos_ and tokenEnd_ move, so the next NextToken continues after the last part.
    while (peek() == '.') {
        ++pos_;
        if (!isLetter(peek())) errorAt("Identifier expected");
        while (isLetter(peek()) || isDigit(peek())) ++pos_;
    }
    tokenEnd_ = pos_;
    return TokenString();
}

// ---- Checks and errors ----

void TParser::CheckToken(char kind) const {
    if (token_ == kind) return;
    // Each case ends in errorAt, which throws, so no case falls into the next. Example:
    // CheckToken('=') raises "'=' expected on line N".
    switch (kind) {
        case toSymbol: errorAt("Identifier expected");
        case toString: errorAt("String expected");
        case toInteger:
        case toFloat: errorAt("Number expected");
        default: errorAt(std::string("'") + kind + "' expected");
    }
}

void TParser::CheckTokenSymbol(const UnicodeString& symbol) const {
    if (!TokenSymbolIs(symbol)) errorAt(Utf16ToUtf8(symbol.view()) + " expected");
}

void TParser::errorAt(const std::string& message) const {
    // The line reported is where the current token starts, not where reading has got to.
    throw EParserError(AnsiString(message + " on line " + std::to_string(tokenLine_)));
}

void TParser::ErrorStr(const UnicodeString& message) const { errorAt(Utf16ToUtf8(message.view())); }

void TParser::Error(int ident) const { errorAt("Parser error " + std::to_string(ident)); }

// Hex digit pairs are read from after the current token, with blanks allowed between pairs but not
// inside one, until '}' or the end. For example, "0A FF" gives two bytes. Everything is written in
// one go at the end, so a bad digit raises before anything reaches the stream.
void TParser::HexToBinary(TStream* stream) {
    std::string bytes;
    while (true) {
        skipBlanks();
        if (pos_ >= text_.size() || peek() == '}') break;
        if (!isHexDigit(peek()) || !isHexDigit(peek(1))) errorAt("Invalid binary value");
        bytes += static_cast<char>(hexValue(peek()) * 16 + hexValue(peek(1)));
        pos_ += 2;
    }
    if (stream) stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // This makes the closing '}' the current token.
    NextToken();
}

}  // namespace rtl
