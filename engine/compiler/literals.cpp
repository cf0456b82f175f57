// Literal values of the script language and their types.
#include "engine/compiler/literals.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <locale.h>
#include <stdlib.h>

#include "engine/compiler/compiler.h"
#include "platform/codepage.h"

namespace ps {

namespace {

// The largest values IntegerLiteral types as LongInt and LongWord; the second is also the value
// that character codes saturate to.
constexpr std::uint32_t kLargestLongInt = 2147483647u;
constexpr std::uint32_t kLargestLongWord = 4294967295u;

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Digits in a base as an unsigned number; false when a digit does not fit the base or the
// number exceeds `limit`.
bool ParseDigits(std::string_view digits, std::uint64_t base, std::uint64_t limit, std::uint64_t& value) {
    value = 0;
    for (char c : digits) {
        const int digit = DigitValue(c);
        if (digit < 0 || static_cast<std::uint64_t>(digit) >= base) return false;
        // Checks before multiplying that value * base + digit stays within limit. With base 10,
        // limit 255 and value 25, digit 5 is accepted since (255 - 5) / 10 = 25, but digit 6 is
        // rejected since (255 - 6) / 10 = 24.
        if (value > (limit - static_cast<std::uint64_t>(digit)) / base) return false;
        value = value * base + static_cast<std::uint64_t>(digit);
    }
    return true;
}

// A decimal or "$" hexadecimal literal read as a signed 64-bit number; too large reads as 0.
std::int64_t IntegerLiteralValue(std::string_view token) {
    // The INT64_MAX limit keeps the cast below non-negative; "$" alone has no digits and reads as
    // 0.
    const bool hex = !token.empty() && token.front() == '$';
    std::uint64_t value = 0;
    if (!ParseDigits(hex ? token.substr(1) : token, hex ? 16 : 10,
                     static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()), value)) {
        // Bad digits and overflow both give 0, which IntegerLiteral then types as LongInt.
        return 0;
    }
    return static_cast<std::int64_t>(value);
}

// "#" with decimal digits or "#$" with hexadecimal digits; no digits is code 0. Codes beyond
// 32 bits saturate (they are wide either way).
std::uint32_t CharCodeValue(std::string_view token) {
    // Drops the "#": "#65" and "#$41" both give 65, and "#" alone gives 0.
    token.remove_prefix(1);
    const bool hex = !token.empty() && token.front() == '$';
    std::uint64_t value = 0;
    // The saturated value exceeds 255, so it makes the run wide.
    if (!ParseDigits(hex ? token.substr(1) : token, hex ? 16 : 10, kLargestLongWord, value)) return kLargestLongWord;
    return static_cast<std::uint32_t>(value);
}

// A real literal ("." as decimal point whatever the locale).
long double RealLiteralValue(std::string_view token) {
    // Made once, on the first call. The copy gives strtold_l the NUL-terminated text it needs, and
    // any text after the number is ignored.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string text(token);
    return strtold_l(text.c_str(), nullptr, cLocale);
}

std::unique_ptr<TKrRVariant> NewValue(TPSPascalCompiler& compiler, std::uint8_t baseType) {
    auto value = std::make_unique<TKrRVariant>();
    InitializeVariant(*value, compiler.AnonymousBaseType(baseType));
    return value;
}

std::unique_ptr<TKrRVariant> IntegerLiteral(TPSPascalCompiler& compiler, std::string_view token) {
    const std::int64_t number = IntegerLiteralValue(token);
    // The number is never negative, so its range alone picks the type: "2147483648" and
    // "$FFFFFFFF" are LongWord, and "4294967296" is Int64.
    if (number >= 0 && number <= kLargestLongInt) {
        auto value = NewValue(compiler, tcS32);
        value->ts32 = static_cast<std::int32_t>(number);
        return value;
    }
    if (number >= 0 && number <= kLargestLongWord) {
        auto value = NewValue(compiler, tcU32);
        value->tu32 = static_cast<std::uint32_t>(number);
        return value;
    }
    auto value = NewValue(compiler, tcS64);
    value->ts64 = number;
    return value;
}

// One token of a string literal run: the bytes of a string token or the code of a "#" token.
struct LiteralPiece {
    bool IsText = false;
    AnsiString Bytes;
    std::uint32_t Code = 0;
};

// Each code becomes one UTF-16 unit; string bytes are decoded as UTF-8 or converted from the ANSI
// code page, as UTF8Decode says.
std::unique_ptr<TKrRVariant> WideStringLiteral(TPSPascalCompiler& compiler, const std::vector<LiteralPiece>& pieces) {
    std::u16string text;
    for (const LiteralPiece& piece : pieces) {
        if (!piece.IsText) {
            text += static_cast<char16_t>(piece.Code);
        } else if (compiler.UTF8Decode) {
            text += rtl::Utf8ToUtf16(piece.Bytes.view()).view();
        } else {
            text += rtl::AnsiToUnicode(piece.Bytes.view()).view();
        }
    }
    // A single UTF-16 unit makes a WideChar. An empty run, or one character that decodes to two
    // units, is a UnicodeString.
    if (text.size() == 1) {
        auto value = NewValue(compiler, tcWideChar);
        value->twidechar = text[0];
        return value;
    }
    auto value = NewValue(compiler, tcUnicodeString);
    value->tunistring = std::move(text);
    return value;
}

// Reached only when no code exceeds 255 and UTF8Decode is off, so each code fits a byte: #65 alone
// is the Char 'A', and '' is an empty AnsiString.
std::unique_ptr<TKrRVariant> AnsiStringLiteral(TPSPascalCompiler& compiler, const std::vector<LiteralPiece>& pieces) {
    AnsiString text;
    for (const LiteralPiece& piece : pieces) {
        if (piece.IsText) {
            text += piece.Bytes;
        } else {
            text += static_cast<char>(piece.Code);
        }
    }
    if (text.size() == 1) {
        auto value = NewValue(compiler, tcChar);
        value->tchar = text[0];
        return value;
    }
    auto value = NewValue(compiler, tcAnsiString);
    value->tstring = text;
    return value;
}

// A run of string and character-code tokens. A code above 255 makes the literal wide, and so
// does a string token when string literals are UTF-8.
std::unique_ptr<TKrRVariant> ReadStringRun(TPSPascalCompiler& compiler, TPSPascalParser& parser) {
    std::vector<LiteralPiece> pieces;
    bool wide = false;
    bool previousWasText = false;
    for (;;) {
        const TPSPasToken kind = parser.CurrTokenID();
        if (kind == CSTI_String) {
            // Returns before parser.Next, so the second string token stays current; the pieces
            // read so far are dropped.
            if (previousWasText) return nullptr;
            pieces.push_back({true, StringTokenText(parser.TokenText()), 0});
            // With UTF8Decode on, even 'a' becomes a WideChar.
            wide = wide || compiler.UTF8Decode;
            previousWasText = true;
        } else if (kind == CSTI_Char) {
            const std::uint32_t code = CharCodeValue(parser.TokenText());
            pieces.push_back({false, AnsiString(), code});
            wide = wide || code > 255;
            previousWasText = false;
        } else {
            break;
        }
        // Advancing only after a token is taken leaves the parser just past the run, so
        // ReadLiteral adds no Next of its own.
        parser.Next();
    }
    // The pieces wait for the end of the run because a later token such as #300 changes how the
    // earlier text is built.
    return wide ? WideStringLiteral(compiler, pieces) : AnsiStringLiteral(compiler, pieces);
}

}  // namespace

bool IsLiteralToken(TPSPasToken kind) {
    switch (kind) {
        case CSTI_Integer:
        case CSTI_HexInt:
        case CSTI_Real:
        case CSTI_String:
        case CSTI_Char:
            return true;
        default:
            return false;
    }
}

AnsiString StringTokenText(std::string_view token) {
    if (token.size() >= 2) token = token.substr(1, token.size() - 2);
    AnsiString text;
    for (std::size_t i = 0; i < token.size(); ++i) {
        text += token[i];
        // Skips the twin of a doubled quote, so 'it''s' gives it's; the outer characters were
        // dropped unchecked.
        if (token[i] == '\'' && i + 1 < token.size() && token[i + 1] == '\'') ++i;
    }
    return text;
}

// Integer and real tokens pass through the single Next below; string runs move the parser
// themselves, and other tokens leave it in place.
std::unique_ptr<TKrRVariant> ReadLiteral(TPSPascalCompiler& compiler, TPSPascalParser& parser) {
    std::unique_ptr<TKrRVariant> value;
    switch (parser.CurrTokenID()) {
        case CSTI_Integer:
        case CSTI_HexInt: value = IntegerLiteral(compiler, parser.TokenText()); break;
        case CSTI_Real:
            value = NewValue(compiler, tcExtended);
            value->textended = RealLiteralValue(parser.TokenText());
            break;
        case CSTI_String:
        case CSTI_Char:
            return ReadStringRun(compiler, parser);
        default:
            return nullptr;
    }
    parser.Next();
    return value;
}

}  // namespace ps
