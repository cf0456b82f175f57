// The script tokenizer: turns an 8-bit script text into a stream of tokens with positions.
// The compiler reads one current token at a time and moves on with Next; the parser never
// looks back.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ansi_string.h"

namespace ps {

// Token kinds; the numbers fix the order of the enumeration.
enum TPSPasToken : std::uint8_t {
    CSTI_EOF = 0,
    CSTIINT_Comment = 1,
    CSTIINT_WhiteSpace = 2,
    CSTI_Identifier = 3,
    CSTI_SemiColon = 4,
    CSTI_Comma = 5,
    CSTI_Period = 6,
    CSTI_Colon = 7,
    CSTI_OpenRound = 8,
    CSTI_CloseRound = 9,
    CSTI_OpenBlock = 10,
    CSTI_CloseBlock = 11,
    CSTI_Assignment = 12,
    CSTI_Equal = 13,
    CSTI_NotEqual = 14,
    CSTI_Greater = 15,
    CSTI_GreaterEqual = 16,
    CSTI_Less = 17,
    CSTI_LessEqual = 18,
    CSTI_Plus = 19,
    CSTI_Minus = 20,
    CSTI_Divide = 21,
    CSTI_Multiply = 22,
    CSTI_Integer = 23,
    CSTI_Real = 24,
    CSTI_String = 25,
    CSTI_Char = 26,
    CSTI_HexInt = 27,
    CSTI_AddressOf = 28,
    CSTI_Dereference = 29,
    CSTI_TwoDots = 30,
    // Keywords (all reserved).
    CSTII_and = 31,
    CSTII_array = 32,
    CSTII_begin = 33,
    CSTII_case = 34,
    CSTII_const = 35,
    CSTII_div = 36,
    CSTII_do = 37,
    CSTII_downto = 38,
    CSTII_else = 39,
    CSTII_end = 40,
    CSTII_for = 41,
    CSTII_function = 42,
    CSTII_if = 43,
    CSTII_in = 44,
    CSTII_mod = 45,
    CSTII_not = 46,
    CSTII_of = 47,
    CSTII_or = 48,
    CSTII_procedure = 49,
    CSTII_program = 50,
    CSTII_repeat = 51,
    CSTII_record = 52,
    CSTII_set = 53,
    CSTII_shl = 54,
    CSTII_shr = 55,
    CSTII_then = 56,
    CSTII_to = 57,
    CSTII_type = 58,
    CSTII_until = 59,
    CSTII_uses = 60,
    CSTII_var = 61,
    CSTII_while = 62,
    CSTII_with = 63,
    CSTII_xor = 64,
    CSTII_exit = 65,
    CSTII_class = 66,
    CSTII_constructor = 67,
    CSTII_destructor = 68,
    CSTII_inherited = 69,
    CSTII_private = 70,
    CSTII_public = 71,
    CSTII_published = 72,
    CSTII_protected = 73,
    CSTII_property = 74,
    CSTII_virtual = 75,
    CSTII_override = 76,
    CSTII_As = 77,
    CSTII_Is = 78,
    CSTII_Unit = 79,
    CSTII_Try = 80,
    CSTII_Except = 81,
    CSTII_Finally = 82,
    CSTII_External = 83,
    CSTII_Forward = 84,
    CSTII_Export = 85,
    CSTII_Label = 86,
    CSTII_Goto = 87,
    CSTII_Chr = 88,
    CSTII_Ord = 89,
    CSTII_Interface = 90,
    CSTII_Implementation = 91,
    CSTII_initialization = 92,
    CSTII_finalization = 93,
    CSTII_out = 94,
    CSTII_nil = 95,
};

inline constexpr TPSPasToken kFirstKeywordToken = CSTII_and;
inline constexpr TPSPasToken kLastToken = CSTII_nil;

// The enumerator's name, such as "CSTI_Identifier"; "?" for a number outside the enumeration.
const char* TokenKindName(TPSPasToken kind) noexcept;

enum TPSParserErrorKind : std::uint8_t {
    iNoError = 0,
    iCommentError = 1,
    iStringError = 2,
    iCharError = 3,
    iSyntaxError = 4,
};

class TPSPascalParser;

// Called for every scanning error with the parser and the kind of error.
using TPSParserErrorEvent = std::function<void(TPSPascalParser&, TPSParserErrorKind)>;

class TPSPascalParser {
public:
    TPSPascalParser() = default;
    TPSPascalParser(const TPSPascalParser&) = delete;
    TPSPascalParser& operator=(const TPSPascalParser&) = delete;

    // Takes the text (a shared reference to the immutable buffer), starts at offset 0, row 1,
    // and scans the first token.
    void SetText(const rtl::AnsiString& text);
    // Moves past the current token and scans the next one, skipping comments and white space
    // unless they are enabled. A scanning error leaves CSTI_EOF with empty texts, calls
    // OnParserError and keeps the position at the failing token, so the next call reports
    // the same error again.
    void Next();

    // The token as the compiler uses it: identifiers upper-cased, literals, comments and white
    // space as written, empty for every other kind. The strings are made on the first request
    // for the current token: most tokens are never asked for, and an identifier's strings are
    // shared by every occurrence of the same spelling (see NameCache).
    const rtl::AnsiString& GetToken() const {
        if (!FTextsReady) MakeTokenTexts();
        return FToken;
    }
    // The token as written (empty for symbols and keywords).
    const rtl::AnsiString& OriginalToken() const {
        if (!FTextsReady) MakeTokenTexts();
        return FOriginalToken;
    }
    // The bytes of the current token in the scanned text, without making a string: for the
    // literals whose value is read from their text. Valid until SetText replaces the text.
    std::string_view TokenText() const noexcept {
        return FText ? std::string_view(FText + FRealPosition, FTokenLength) : std::string_view();
    }
    // Byte offset (0-based) of the current token's first byte.
    std::uint32_t CurrTokenPos() const noexcept { return FRealPosition; }
    TPSPasToken CurrTokenID() const noexcept { return FTokenId; }
    // Length in bytes of the current token.
    std::uint32_t TokenLength() const noexcept { return FTokenLength; }
    // 1-based line of the scanner: line breaks are counted in white space and block comments.
    std::uint32_t Row() const noexcept { return FRow; }
    // 1-based byte column: position minus the offset after the last counted line break, plus 1.
    // For a delivered white-space or comment token that itself contains a line break, that
    // offset lies after the token's start and the unsigned difference wraps.
    std::uint32_t Col() const noexcept { return FRealPosition - FLastEnterPos + 1; }

    bool EnableComments() const noexcept { return FEnableComments; }
    void SetEnableComments(bool enable) noexcept { FEnableComments = enable; }
    bool EnableWhitespaces() const noexcept { return FEnableWhitespaces; }
    void SetEnableWhitespaces(bool enable) noexcept { FEnableWhitespaces = enable; }

    // The scanning position with the current token, to come back to after scanning another
    // text (a unit compiled while the uses clause that names it is being read).
    struct ScanState {
        rtl::AnsiString Data;
        const char* Text = nullptr;
        std::uint32_t LastEnterPos = 0;
        std::uint32_t Row = 0;
        std::uint32_t RealPosition = 0;
        std::uint32_t TokenLength = 0;
        TPSPasToken TokenId = CSTI_EOF;
        rtl::AnsiString Token;
        rtl::AnsiString OriginalToken;
    };
    ScanState SaveState() const {
        return {FData, FText, FLastEnterPos, FRow, FRealPosition, FTokenLength, FTokenId, GetToken(), OriginalToken()};
    }
    void RestoreState(const ScanState& state) {
        FData = state.Data;
        FText = state.Text;
        FLastEnterPos = state.LastEnterPos;
        FRow = state.Row;
        FRealPosition = state.RealPosition;
        FTokenLength = state.TokenLength;
        FTokenId = state.TokenId;
        FToken = state.Token;
        FOriginalToken = state.OriginalToken;
        FTextsReady = true;
    }

    const TPSParserErrorEvent& OnParserError() const noexcept { return FParserError; }
    void SetOnParserError(TPSParserErrorEvent handler) { FParserError = std::move(handler); }

private:
    // The strings of the identifiers met so far, one entry per spelling as written: the
    // original and the upper-cased text (the same block when the spelling has no lower-case
    // letter). A script repeats its names many times, so each occurrence after the first costs
    // a lookup instead of two new strings.
    class NameCache {
    public:
        struct Entry {
            rtl::AnsiString Original;
            rtl::AnsiString Upper;
            std::uint32_t Hash = 0;
        };
        const Entry& Find(std::string_view name);
        void Clear() noexcept;

    private:
        void Grow();
        std::vector<Entry> FEntries;  // open addressing; an empty Original marks a free slot
        std::size_t FUsed = 0;
    };

    bool IsSkipped(TPSPasToken kind) const noexcept;
    std::uint32_t SkipWhiteSpace(std::uint32_t pos) noexcept;
    void MakeTokenTexts() const;
    void ReportError(TPSParserErrorKind error);

    rtl::AnsiString FData;            // the text being scanned (shared, never modified)
    const char* FText = nullptr;      // first byte of FData; nullptr for an empty text
    std::uint32_t FLastEnterPos = 0;  // offset just after the last counted line break
    std::uint32_t FRow = 0;
    std::uint32_t FRealPosition = 0;
    std::uint32_t FTokenLength = 0;
    TPSPasToken FTokenId = CSTI_EOF;
    // Filled by MakeTokenTexts for the current token when FTextsReady is false.
    mutable rtl::AnsiString FToken;
    mutable rtl::AnsiString FOriginalToken;
    mutable bool FTextsReady = true;
    mutable NameCache FNames;
    TPSParserErrorEvent FParserError;
    bool FEnableComments = false;
    bool FEnableWhitespaces = false;
};

}  // namespace ps
