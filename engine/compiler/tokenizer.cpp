/*
 * Splits zero-terminated Pascal-style source into tokens, one per call of TPSPascalParser::Next. A
 * sorted keyword table, checked at compile time, is indexed by first letter so that LookupKeyword
 * compares a name only with keywords of the same letter. TokenScanner reads one token from an
 * offset and returns a ScanResult; Next applies its length, kind and line breaks to the parser, or
 * hands its error to ReportError, and loops past comments and white space that are not enabled.
 * Token texts are built later, in MakeTokenTexts, where identifiers go through NameCache, an
 * open-addressing hash table that stores each distinct spelling with its upper-cased form. SetText
 * must come first, since it sets FText, resets the position and the name cache, and scans the
 * first token.
 */
#include "engine/compiler/tokenizer.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/common/names.h"

namespace ps {

namespace {

// Pairs a keyword spelling with its token kind; the word must stay upper case because
// LookupKeyword compares upper-cased name bytes with it.
struct KeywordEntry {
    std::string_view word;  // upper case
    TPSPasToken kind;
};

// Sorted by keyword in byte order: LookupKeyword searches the entries of a name's first letter.
constexpr std::array<KeywordEntry, 65> kKeywords{{
    {"AND", CSTII_and},
    {"ARRAY", CSTII_array},
    {"AS", CSTII_As},
    {"BEGIN", CSTII_begin},
    {"CASE", CSTII_case},
    {"CHR", CSTII_Chr},
    {"CLASS", CSTII_class},
    {"CONST", CSTII_const},
    {"CONSTRUCTOR", CSTII_constructor},
    {"DESTRUCTOR", CSTII_destructor},
    {"DIV", CSTII_div},
    {"DO", CSTII_do},
    {"DOWNTO", CSTII_downto},
    {"ELSE", CSTII_else},
    {"END", CSTII_end},
    {"EXCEPT", CSTII_Except},
    {"EXIT", CSTII_exit},
    {"EXPORT", CSTII_Export},
    {"EXTERNAL", CSTII_External},
    {"FINALIZATION", CSTII_finalization},
    {"FINALLY", CSTII_Finally},
    {"FOR", CSTII_for},
    {"FORWARD", CSTII_Forward},
    {"FUNCTION", CSTII_function},
    {"GOTO", CSTII_Goto},
    {"IF", CSTII_if},
    {"IMPLEMENTATION", CSTII_Implementation},
    {"IN", CSTII_in},
    {"INHERITED", CSTII_inherited},
    {"INITIALIZATION", CSTII_initialization},
    {"INTERFACE", CSTII_Interface},
    {"IS", CSTII_Is},
    {"LABEL", CSTII_Label},
    {"MOD", CSTII_mod},
    {"NIL", CSTII_nil},
    {"NOT", CSTII_not},
    {"OF", CSTII_of},
    {"OR", CSTII_or},
    {"ORD", CSTII_Ord},
    {"OUT", CSTII_out},
    {"OVERRIDE", CSTII_override},
    {"PRIVATE", CSTII_private},
    {"PROCEDURE", CSTII_procedure},
    {"PROGRAM", CSTII_program},
    {"PROPERTY", CSTII_property},
    {"PROTECTED", CSTII_protected},
    {"PUBLIC", CSTII_public},
    {"PUBLISHED", CSTII_published},
    {"RECORD", CSTII_record},
    {"REPEAT", CSTII_repeat},
    {"SET", CSTII_set},
    {"SHL", CSTII_shl},
    {"SHR", CSTII_shr},
    {"THEN", CSTII_then},
    {"TO", CSTII_to},
    {"TRY", CSTII_Try},
    {"TYPE", CSTII_type},
    {"UNIT", CSTII_Unit},
    {"UNTIL", CSTII_until},
    {"USES", CSTII_uses},
    {"VAR", CSTII_var},
    {"VIRTUAL", CSTII_virtual},
    {"WHILE", CSTII_while},
    {"WITH", CSTII_with},
    {"XOR", CSTII_xor},
}};

// Uses string_view's byte-wise operator<; because the test is strict, a duplicate entry such as
// two "DO" rows also fails the static_assert.
constexpr bool KeywordsAreSorted() {
    for (std::size_t i = 1; i < kKeywords.size(); ++i) {
        if (!(kKeywords[i - 1].word < kKeywords[i].word)) return false;
    }
    return true;
}
static_assert(KeywordsAreSorted(), "the keyword table must be sorted for the lookup by first letter");

// The longest keyword; a longer identifier is never a keyword.
constexpr std::size_t kLongestKeyword = [] {
    // For this table the result is 14, the length of "IMPLEMENTATION" and "INITIALIZATION".
    std::size_t longest = 0;
    for (const KeywordEntry& entry : kKeywords) longest = std::max(longest, entry.word.size());
    return longest;
}();

// For each letter A..Z, the range [first, end) of kKeywords that starts with it: the table is
// sorted, so a name is compared only with the few keywords of its first letter.
struct LetterRange {
    // Indexes fit in uint8_t because the table has 65 entries; a letter with no keyword (H, J, K,
    // Q, Y, Z) keeps {0, 0}, an empty range.
    std::uint8_t first = 0;
    std::uint8_t end = 0;
};
constexpr std::array<LetterRange, 26> kKeywordsByLetter = [] {
    std::array<LetterRange, 26> ranges{};
    // Walks backward so that the first index met for a letter, its highest, sets end, and each
    // earlier index lowers first; for D this gives [9, 13), DESTRUCTOR to DOWNTO. end == 0 can
    // mean "unset" because a set end is always at least 1.
    for (std::size_t i = kKeywords.size(); i-- > 0;) {
        // Requires every keyword to begin with A..Z, since the first byte minus 'A' is the array
        // index.
        LetterRange& range = ranges[static_cast<std::size_t>(kKeywords[i].word[0] - 'A')];
        if (range.end == 0) range.end = static_cast<std::uint8_t>(i + 1);
        range.first = static_cast<std::uint8_t>(i);
    }
    return ranges;
}();

// The keyword kind of an identifier, or CSTI_Identifier if it is not a keyword. Keywords are
// matched without regard to the case of a..z.
TPSPasToken LookupKeyword(std::string_view name) noexcept {
    // No keyword is shorter than 2 bytes or longer than kLongestKeyword, so such names skip the
    // search.
    if (name.size() < 2 || name.size() > kLongestKeyword) return CSTI_Identifier;
    const char first = UpperNameChar(name[0]);
    // A name starting with "_" has no letter range and is always an identifier.
    if (first < 'A' || first > 'Z') return CSTI_Identifier;
    const LetterRange range = kKeywordsByLetter[static_cast<std::size_t>(first - 'A')];
    // Example: "Do" selects D's range [9, 13); DESTRUCTOR and DIV differ in length, then DO
    // matches once 'o' upper-cases to 'O', giving CSTII_do.
    for (std::size_t i = range.first; i < range.end; ++i) {
        const std::string_view word = kKeywords[i].word;
        if (word.size() != name.size()) continue;
        // Starts at 1 because the range was chosen by the already upper-cased first letter.
        std::size_t same = 1;  // the first letters match
        while (same < word.size() && UpperNameChar(name[same]) == word[same]) ++same;
        if (same == word.size()) return kKeywords[i].kind;
    }
    return CSTI_Identifier;
}

constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool IsLetter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsIdentifierStart(char c) noexcept { return IsLetter(c) || c == '_'; }

// Letters, digits and "_" by byte value: the scanner tests every byte of every name.
constexpr std::array<bool, 256> kIdentifierChars = [] {
    // Built at compile time; bytes 128..255 stay false, so non-ASCII bytes end a name.
    std::array<bool, 256> table{};
    for (std::size_t c = 0; c < table.size(); ++c) {
        table[c] = IsIdentifierStart(static_cast<char>(c)) || IsDigit(static_cast<char>(c));
    }
    return table;
}();
// The cast to unsigned char keeps a negative char from indexing before the table.
bool IsIdentifierChar(char c) noexcept { return kIdentifierChars[static_cast<unsigned char>(c)]; }
bool IsHexDigit(char c) noexcept { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool IsLineBreakChar(char c) noexcept { return c == '\r' || c == '\n'; }

// The outcome of scanning one token. Line breaks are reported rather than applied, so that
// a failed scan leaves the parser's row and line start untouched.
struct ScanResult {
    // Stays CSTI_EOF in a failed result.
    TPSPasToken kind = CSTI_EOF;
    TPSParserErrorKind error = iNoError;
    // Byte count from the scan's start offset, including quotes, "#", "$" and comment delimiters.
    std::uint32_t length = 0;
    std::uint32_t lineBreaks = 0;
    std::uint32_t lineStart = 0;  // offset just after the last break; valid if lineBreaks > 0
};

// Scans one token of a zero-terminated text. Every rule stops at a byte 0 before looking
// further, so the scanner never reads past the terminating zero.
class TokenScanner {
public:
    // start_ is kept so that Finish can compute the length as pos_ - start_; text must be
    // zero-terminated.
    TokenScanner(const char* text, std::uint32_t start) noexcept : text_(text), start_(start), pos_(start) {}

    // Dispatches on the first byte with at most one byte of lookahead; At(1) is in bounds here
    // because At() is not the terminating zero.
    ScanResult Scan() noexcept {
        char c = At();
        switch (c) {
            case '\0': return Finish(CSTI_EOF);
            case ' ':
            case '\t':
            case '\r':
            case '\n': return ScanWhiteSpace();
            case '#': return ScanCharCode();
            case '$': return ScanHexInt();
            case '\'': return ScanString();
            case '(': return At(1) == '*' ? ScanParenStarComment() : Symbol(CSTI_OpenRound, 1);
            case '{': return ScanBraceComment();
            case '/': return At(1) == '/' ? ScanLineComment() : Symbol(CSTI_Divide, 1);
            case ':': return At(1) == '=' ? Symbol(CSTI_Assignment, 2) : Symbol(CSTI_Colon, 1);
            case '<':
                if (At(1) == '=') return Symbol(CSTI_LessEqual, 2);
                if (At(1) == '>') return Symbol(CSTI_NotEqual, 2);
                return Symbol(CSTI_Less, 1);
            case '>': return At(1) == '=' ? Symbol(CSTI_GreaterEqual, 2) : Symbol(CSTI_Greater, 1);
            case '.': return At(1) == '.' ? Symbol(CSTI_TwoDots, 2) : Symbol(CSTI_Period, 1);
            case ')': return Symbol(CSTI_CloseRound, 1);
            case '[': return Symbol(CSTI_OpenBlock, 1);
            case ']': return Symbol(CSTI_CloseBlock, 1);
            case '*': return Symbol(CSTI_Multiply, 1);
            case '+': return Symbol(CSTI_Plus, 1);
            case ',': return Symbol(CSTI_Comma, 1);
            case '-': return Symbol(CSTI_Minus, 1);
            case ';': return Symbol(CSTI_SemiColon, 1);
            case '=': return Symbol(CSTI_Equal, 1);
            case '@': return Symbol(CSTI_AddressOf, 1);
            case '^': return Symbol(CSTI_Dereference, 1);
            default:
                if (IsDigit(c)) return ScanNumber();
                if (IsIdentifierStart(c)) return ScanIdentifier();
                // Any other byte, such as a double quote or a byte of 128 or more, fails with
                // iSyntaxError.
                return Fail(iSyntaxError);
        }
    }

private:
    // Does no bounds check; it relies on each rule stopping at the zero byte.
    char At(std::uint32_t ahead = 0) const noexcept { return text_[pos_ + ahead]; }

    // Returns result_, so line breaks collected during the scan go with the token.
    ScanResult Finish(TPSPasToken kind) noexcept {
        result_.kind = kind;
        result_.length = pos_ - start_;
        return result_;
    }
    ScanResult Symbol(TPSPasToken kind, std::uint32_t length) noexcept {
        pos_ += length;
        return Finish(kind);
    }
    // A fresh ScanResult drops any line breaks counted so far; an unterminated brace comment
    // spanning three lines leaves FRow as it was.
    ScanResult Fail(TPSParserErrorKind error) noexcept {
        ScanResult failed;
        failed.error = error;
        return failed;
    }

    // At a carriage return or line feed: takes one line break (CR LF counts once).
    void TakeLineBreak() noexcept {
        // "\r\n" advances 2 and counts one break, while "\n\r" counts two breaks.
        pos_ += (At() == '\r' && At(1) == '\n') ? 2 : 1;
        ++result_.lineBreaks;
        result_.lineStart = pos_;
    }
    void SkipDigits() noexcept {
        while (IsDigit(At())) ++pos_;
    }
    void SkipHexDigits() noexcept {
        while (IsHexDigit(At())) ++pos_;
    }

    // Ends at the first other byte, including the terminating zero, which is left for the next
    // scan.
    ScanResult ScanWhiteSpace() noexcept {
        for (char c = At();; c = At()) {
            if (IsLineBreakChar(c)) {
                TakeLineBreak();
            } else if (c == ' ' || c == '\t') {
                ++pos_;
            } else {
                return Finish(CSTIINT_WhiteSpace);
            }
        }
    }

    // #$hex, or # followed by decimal digits that must not run into a name.
    ScanResult ScanCharCode() noexcept {
        if (At(1) == '$') {
            pos_ += 2;
            SkipHexDigits();
            return Finish(CSTI_Char);
        }
        ++pos_;
        SkipDigits();
        // "#13;" gives a Char token of length 3, while "#13x" fails with iCharError.
        if (IsIdentifierStart(At())) return Fail(iCharError);
        return Finish(CSTI_Char);
    }

    ScanResult ScanHexInt() noexcept {
        // The "$" is part of the token, so "$FF" has length 3.
        ++pos_;
        SkipHexDigits();
        return Finish(CSTI_HexInt);
    }

    // A quoted string on one line; two quotes in a row stand for one quote.
    ScanResult ScanString() noexcept {
        ++pos_;
        for (;;) {
            char c = At();
            // A string may not span lines: a line break or the end of text before the closing
            // quote fails with iStringError.
            if (c == '\0' || IsLineBreakChar(c)) return Fail(iStringError);
            ++pos_;
            if (c == '\'') {
                // For 'it''s' the quote after "it" is followed by another quote, so both are
                // consumed and the scan continues; the final quote ends the token with length 7.
                if (At() != '\'') return Finish(CSTI_String);
                ++pos_;
            }
        }
    }

    ScanResult ScanParenStarComment() noexcept {
        pos_ += 2;
        for (;;) {
            char c = At();
            if (c == '\0') return Fail(iCommentError);
            // Comments do not nest: "(* { *)" ends at the first "*)", and a "}" inside is plain
            // text.
            if (c == '*' && At(1) == ')') return Symbol(CSTIINT_Comment, 2);
            if (IsLineBreakChar(c)) {
                TakeLineBreak();
            } else {
                ++pos_;
            }
        }
    }

    ScanResult ScanBraceComment() noexcept {
        ++pos_;
        for (;;) {
            char c = At();
            if (c == '\0') return Fail(iCommentError);
            // Likewise ends at the first "}", however many "{" came before.
            if (c == '}') return Symbol(CSTIINT_Comment, 1);
            if (IsLineBreakChar(c)) {
                TakeLineBreak();
            } else {
                ++pos_;
            }
        }
    }

    // Runs up to, not including, the line break; the following white space counts it.
    ScanResult ScanLineComment() noexcept {
        // Leaving the break in place lets the following white-space scan or SkipWhiteSpace count
        // the row.
        pos_ += 2;
        while (At() != '\0' && !IsLineBreakChar(At())) ++pos_;
        return Finish(CSTIINT_Comment);
    }

    // Digits with at most one point (a point followed by another point is left for "..")
    // and an optional exponent with an optional sign.
    ScanResult ScanNumber() noexcept {
        // Examples: "1..5" stops before ".." and gives Integer "1"; "1.5e-3" gives Real of length
        // 6; "1.2.3" gives Real "1.2" and leaves ".3"; "2e" gives Integer "2" and leaves "e" for
        // an identifier.
        bool isReal = false;
        while (IsDigit(At())) {
            ++pos_;
            // Only the first point is taken; once isReal is set, a later point ends the number.
            if (At() == '.' && !isReal) {
                if (At(1) == '.') break;
                isReal = true;
                ++pos_;
            }
        }
        if (At() == 'E' || At() == 'e') {
            // 1 for "e5", 2 for "e+5" or "e-5", 0 when no digit follows, in which case the "e" is
            // not part of the number.
            std::uint32_t exponentStart = IsDigit(At(1)) ? 1 : 0;
            if (exponentStart == 0 && (At(1) == '+' || At(1) == '-') && IsDigit(At(2))) exponentStart = 2;
            if (exponentStart != 0) {
                pos_ += exponentStart;
                SkipDigits();
                isReal = true;
            }
        }
        return Finish(isReal ? CSTI_Real : CSTI_Integer);
    }

    ScanResult ScanIdentifier() noexcept {
        while (IsIdentifierChar(At())) ++pos_;
        // The name's bytes are still in text_, so the lookup reads them in place.
        return Finish(LookupKeyword(std::string_view(text_ + start_, pos_ - start_)));
    }

    // Not owned; must outlive the scanner and end with a zero byte.
    const char* text_;
    std::uint32_t start_;
    std::uint32_t pos_;
    // Collects kind, length and line breaks for Finish; Fail ignores it.
    ScanResult result_;
};

// Kinds whose spelling varies and so needs a text; symbols and keywords are fully given by their
// kind, and identifiers are handled separately in MakeTokenTexts.
bool HasTokenText(TPSPasToken kind) noexcept {
    switch (kind) {
        case CSTI_Integer:
        case CSTI_Real:
        case CSTI_String:
        case CSTI_Char:
        case CSTI_HexInt:
        case CSTIINT_Comment:
        case CSTIINT_WhiteSpace: return true;
        default: return false;
    }
}

}  // namespace

// Returns the enumerator's spelling for diagnostics, and "?" for any value not listed.
const char* TokenKindName(TPSPasToken kind) noexcept {
    switch (kind) {
        case CSTI_EOF: return "CSTI_EOF";
        case CSTIINT_Comment: return "CSTIINT_Comment";
        case CSTIINT_WhiteSpace: return "CSTIINT_WhiteSpace";
        case CSTI_Identifier: return "CSTI_Identifier";
        case CSTI_SemiColon: return "CSTI_SemiColon";
        case CSTI_Comma: return "CSTI_Comma";
        case CSTI_Period: return "CSTI_Period";
        case CSTI_Colon: return "CSTI_Colon";
        case CSTI_OpenRound: return "CSTI_OpenRound";
        case CSTI_CloseRound: return "CSTI_CloseRound";
        case CSTI_OpenBlock: return "CSTI_OpenBlock";
        case CSTI_CloseBlock: return "CSTI_CloseBlock";
        case CSTI_Assignment: return "CSTI_Assignment";
        case CSTI_Equal: return "CSTI_Equal";
        case CSTI_NotEqual: return "CSTI_NotEqual";
        case CSTI_Greater: return "CSTI_Greater";
        case CSTI_GreaterEqual: return "CSTI_GreaterEqual";
        case CSTI_Less: return "CSTI_Less";
        case CSTI_LessEqual: return "CSTI_LessEqual";
        case CSTI_Plus: return "CSTI_Plus";
        case CSTI_Minus: return "CSTI_Minus";
        case CSTI_Divide: return "CSTI_Divide";
        case CSTI_Multiply: return "CSTI_Multiply";
        case CSTI_Integer: return "CSTI_Integer";
        case CSTI_Real: return "CSTI_Real";
        case CSTI_String: return "CSTI_String";
        case CSTI_Char: return "CSTI_Char";
        case CSTI_HexInt: return "CSTI_HexInt";
        case CSTI_AddressOf: return "CSTI_AddressOf";
        case CSTI_Dereference: return "CSTI_Dereference";
        case CSTI_TwoDots: return "CSTI_TwoDots";
        case CSTII_and: return "CSTII_and";
        case CSTII_array: return "CSTII_array";
        case CSTII_begin: return "CSTII_begin";
        case CSTII_case: return "CSTII_case";
        case CSTII_const: return "CSTII_const";
        case CSTII_div: return "CSTII_div";
        case CSTII_do: return "CSTII_do";
        case CSTII_downto: return "CSTII_downto";
        case CSTII_else: return "CSTII_else";
        case CSTII_end: return "CSTII_end";
        case CSTII_for: return "CSTII_for";
        case CSTII_function: return "CSTII_function";
        case CSTII_if: return "CSTII_if";
        case CSTII_in: return "CSTII_in";
        case CSTII_mod: return "CSTII_mod";
        case CSTII_not: return "CSTII_not";
        case CSTII_of: return "CSTII_of";
        case CSTII_or: return "CSTII_or";
        case CSTII_procedure: return "CSTII_procedure";
        case CSTII_program: return "CSTII_program";
        case CSTII_repeat: return "CSTII_repeat";
        case CSTII_record: return "CSTII_record";
        case CSTII_set: return "CSTII_set";
        case CSTII_shl: return "CSTII_shl";
        case CSTII_shr: return "CSTII_shr";
        case CSTII_then: return "CSTII_then";
        case CSTII_to: return "CSTII_to";
        case CSTII_type: return "CSTII_type";
        case CSTII_until: return "CSTII_until";
        case CSTII_uses: return "CSTII_uses";
        case CSTII_var: return "CSTII_var";
        case CSTII_while: return "CSTII_while";
        case CSTII_with: return "CSTII_with";
        case CSTII_xor: return "CSTII_xor";
        case CSTII_exit: return "CSTII_exit";
        case CSTII_class: return "CSTII_class";
        case CSTII_constructor: return "CSTII_constructor";
        case CSTII_destructor: return "CSTII_destructor";
        case CSTII_inherited: return "CSTII_inherited";
        case CSTII_private: return "CSTII_private";
        case CSTII_public: return "CSTII_public";
        case CSTII_published: return "CSTII_published";
        case CSTII_protected: return "CSTII_protected";
        case CSTII_property: return "CSTII_property";
        case CSTII_virtual: return "CSTII_virtual";
        case CSTII_override: return "CSTII_override";
        case CSTII_As: return "CSTII_As";
        case CSTII_Is: return "CSTII_Is";
        case CSTII_Unit: return "CSTII_Unit";
        case CSTII_Try: return "CSTII_Try";
        case CSTII_Except: return "CSTII_Except";
        case CSTII_Finally: return "CSTII_Finally";
        case CSTII_External: return "CSTII_External";
        case CSTII_Forward: return "CSTII_Forward";
        case CSTII_Export: return "CSTII_Export";
        case CSTII_Label: return "CSTII_Label";
        case CSTII_Goto: return "CSTII_Goto";
        case CSTII_Chr: return "CSTII_Chr";
        case CSTII_Ord: return "CSTII_Ord";
        case CSTII_Interface: return "CSTII_Interface";
        case CSTII_Implementation: return "CSTII_Implementation";
        case CSTII_initialization: return "CSTII_initialization";
        case CSTII_finalization: return "CSTII_finalization";
        case CSTII_out: return "CSTII_out";
        case CSTII_nil: return "CSTII_nil";
    }
    return "?";
}

// Copies the text into FData so that FText points into storage the parser holds; empty text leaves
// FText null, and Next then yields only CSTI_EOF.
void TPSPascalParser::SetText(const rtl::AnsiString& text) {
    FData = text;
    FText = FData.empty() ? nullptr : FData.c_str();
    FRealPosition = 0;
    FTokenLength = 0;
    FTokenId = CSTI_EOF;
    FLastEnterPos = 0;
    FRow = 1;
    // Emptied along with the text, so names from an earlier text are not kept.
    FNames.Clear();
    // Scans the first token, so a parser is on a token as soon as its text is set.
    Next();
}

// Advances to the next delivered token and marks the token texts as not built.
void TPSPascalParser::Next() {
    FTextsReady = false;
    if (!FText) {
        FRealPosition = 0;
        FTokenLength = 0;
        FTokenId = CSTI_EOF;
        return;
    }
    // Begins right after the current token; after an error the length is 0, so this is the failing
    // token's first byte again.
    std::uint32_t pos = FRealPosition + FTokenLength;
    for (;;) {
        // White space that is not delivered is passed over here, without a token of its own.
        if (!FEnableWhitespaces) pos = SkipWhiteSpace(pos);
        // Set before scanning, so an error leaves the position on the failing token.
        FRealPosition = pos;
        ScanResult token = TokenScanner(FText, pos).Scan();
        if (token.error != iNoError) {
            ReportError(token.error);
            return;
        }
        FTokenId = token.kind;
        FTokenLength = token.length;
        // Rows move only after a successful scan, as ScanResult holds breaks back until then.
        if (token.lineBreaks != 0) {
            FRow += token.lineBreaks;
            FLastEnterPos = token.lineStart;
        }
        // A skipped comment or white-space token loops to scan the next token from its end.
        if (!IsSkipped(FTokenId)) return;
        pos += token.length;
    }
}

// Moves past spaces, tabs and line breaks (CR LF counts once), counting the line breaks as a
// white-space token would; returns the offset of the first other byte.
std::uint32_t TPSPascalParser::SkipWhiteSpace(std::uint32_t pos) noexcept {
    for (;;) {
        // Stops at the zero byte as at any other byte, so it never reads past the text.
        const char c = FText[pos];
        if (c == ' ' || c == '\t') {
            ++pos;
        } else if (c == '\n' || c == '\r') {
            pos += (c == '\r' && FText[pos + 1] == '\n') ? 2 : 1;
            ++FRow;
            FLastEnterPos = pos;
        } else {
            return pos;
        }
    }
}

bool TPSPascalParser::IsSkipped(TPSPasToken kind) const noexcept {
    // Comments and white space are each delivered only when their own flag is set.
    return (kind == CSTIINT_Comment && !FEnableComments) || (kind == CSTIINT_WhiteSpace && !FEnableWhitespaces);
}

// Fills FOriginalToken and FToken for the current token and marks them ready; being const, it
// relies on those fields being mutable.
void TPSPascalParser::MakeTokenTexts() const {
    FTextsReady = true;
    if (FTokenId == CSTI_Identifier) {
        // Repeated identifiers share one cache entry, so each spelling is upper-cased only once.
        const NameCache::Entry& entry = FNames.Find(std::string_view(FText + FRealPosition, FTokenLength));
        FOriginalToken = entry.Original;
        FToken = entry.Upper;
    } else if (HasTokenText(FTokenId)) {
        FOriginalToken = rtl::AnsiString(FText + FRealPosition, FTokenLength);
        // Other texts keep their case in both fields; a string 'abc' is not upper-cased.
        FToken = FOriginalToken;
    } else {
        FOriginalToken.clear();
        FToken.clear();
    }
}

// The failing token reads as end of text with length 0, so the position stays at its first
// byte and the next scan meets the same error.
void TPSPascalParser::ReportError(TPSParserErrorKind error) {
    // Reads as CSTI_EOF of length 0, so the parser stays on the failing byte.
    FTokenLength = 0;
    FTokenId = CSTI_EOF;
    FTextsReady = false;
    // Without a handler the error shows only as end of text.
    if (FParserError) FParserError(*this, error);
}

// Linear probing over a power-of-two table; an empty Original marks a free slot, which works
// because an identifier has at least one byte. The returned reference is valid only until the next
// Grow or Clear.
const TPSPascalParser::NameCache::Entry& TPSPascalParser::NameCache::Find(std::string_view name) {
    // Kept at most half full, so that a probe meets a free slot soon.
    if ((FUsed + 1) * 2 > FEntries.size()) Grow();
    const std::uint32_t hash = NameHash(name);
    // Valid as a mask because sizes are 32 doubled, always a power of two.
    const std::size_t mask = FEntries.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        Entry& entry = FEntries[slot];
        if (entry.Original.empty()) {
            entry.Original = rtl::AnsiString(name);
            entry.Upper = entry.Original;
            UpperNameInPlace(entry.Upper);
            entry.Hash = hash;
            ++FUsed;
            return entry;
        }
        // Hashes are compared first, so most non-matching slots need no string comparison.
        if (entry.Hash == hash && entry.Original.view() == name) return entry;
    }
}

void TPSPascalParser::NameCache::Grow() {
    // Moves the entries out, then reinserts each one into a table twice the size.
    std::vector<Entry> old = std::move(FEntries);
    FEntries = std::vector<Entry>(old.empty() ? 32 : old.size() * 2);
    const std::size_t mask = FEntries.size() - 1;
    for (Entry& entry : old) {
        if (entry.Original.empty()) continue;
        // Reuses the stored hash, so names are not hashed again; the new table is empty, so a free
        // slot is always found.
        std::size_t slot = entry.Hash & mask;
        while (!FEntries[slot].Original.empty()) slot = (slot + 1) & mask;
        FEntries[slot] = std::move(entry);
    }
}

void TPSPascalParser::NameCache::Clear() noexcept {
    // Swapping with an empty vector releases the memory as well, and the next Find starts again at
    // 32 slots.
    std::vector<Entry>().swap(FEntries);
    FUsed = 0;
}

}  // namespace ps
