// libFuzzer target for the tokenizer: scans arbitrary bytes to the end of the text and checks
// what must hold for every input. The first input byte chooses whether comments and white
// space are delivered (odd: both on), the remaining bytes are the script text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/common/names.h"
#include "engine/compiler/tokenizer.h"

namespace {

using namespace ps;

[[noreturn]] void Fail(const char* what, std::uint32_t pos) {
    std::fprintf(stderr, "tokenizer invariant broken at offset %u: %s\n", pos, what);
    std::abort();
}

void Check(bool condition, const char* what, std::uint32_t pos) {
    if (!condition) Fail(what, pos);
}

// Counts line breaks the way the rows are defined (CR LF once, lone CR, lone LF) over a
// prefix of the text, independently of the scanner.
class LineCounter {
public:
    explicit LineCounter(std::string_view text) : text_(text) {}
    // Row and line-start offset after all breaks before `end`.
    void AdvanceTo(std::uint32_t end) {
        while (pos_ < end) {
            char c = text_[pos_++];
            if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
            if (c == '\r' || c == '\n') {
                ++row_;
                lineStart_ = pos_;
            }
        }
    }
    std::uint32_t row() const { return row_; }
    std::uint32_t lineStart() const { return lineStart_; }

private:
    std::string_view text_;
    std::uint32_t pos_ = 0;
    std::uint32_t row_ = 1;
    std::uint32_t lineStart_ = 0;
};

bool HasOwnText(TPSPasToken kind) {
    switch (kind) {
        case CSTI_Identifier:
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

bool CountsItsOwnBreaks(TPSPasToken kind) { return kind == CSTIINT_Comment || kind == CSTIINT_WhiteSpace; }

// Every byte but the letters that can start a token (a byte 0 ends the text).
constexpr char kTokenStartBytes[] = "\0\t\n\r #$'(){/0123456789:<>.[]*+,-;=@^_";
constexpr std::string_view kTokenStarts(kTokenStartBytes, sizeof(kTokenStartBytes) - 1);

// The first byte of a failing token must be one that starts the failing rule.
void CheckErrorStart(TPSParserErrorKind kind, std::string_view text, std::uint32_t pos) {
    Check(pos < text.size(), "error reported past the end of the text", pos);
    char c = text[pos];
    std::string_view next = text.substr(pos, 2);
    switch (kind) {
        case iCommentError: Check(c == '{' || next == "(*", "comment error not at a comment", pos); break;
        case iStringError: Check(c == '\'', "string error not at a quote", pos); break;
        case iCharError: Check(c == '#', "char error not at #", pos); break;
        case iSyntaxError:
            Check(kTokenStarts.find(c) == std::string_view::npos && !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')),
                  "syntax error at a byte that starts a token", pos);
            break;
        default: Fail("unknown error kind", pos);
    }
}

struct ErrorSeen {
    int count = 0;
    TPSParserErrorKind kind = iNoError;
    std::uint32_t pos = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool deliverAll = (data[0] & 1) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t zero = text.find('\0');
    const auto end = static_cast<std::uint32_t>(zero == std::string_view::npos ? text.size() : zero);

    TPSPascalParser parser;
    parser.SetEnableComments(deliverAll);
    parser.SetEnableWhitespaces(deliverAll);
    ErrorSeen error;
    parser.SetOnParserError([&error](TPSPascalParser& p, TPSParserErrorKind kind) {
        Check(p.CurrTokenID() == CSTI_EOF && p.TokenLength() == 0, "failed token is not an empty EOF", p.CurrTokenPos());
        Check(p.GetToken().empty() && p.OriginalToken().empty(), "failed token keeps a text", p.CurrTokenPos());
        ++error.count;
        error.kind = kind;
        error.pos = p.CurrTokenPos();
    });
    parser.SetText(rtl::AnsiString(text));

    LineCounter lines(text);
    std::uint32_t nextFree = 0;  // first byte after the previous token
    // Every delivered token but the last takes at least one byte, so this bounds the loop.
    for (std::uint32_t steps = 0;; ++steps) {
        Check(steps <= end + 1, "no progress", parser.CurrTokenPos());
        const TPSPasToken kind = parser.CurrTokenID();
        const std::uint32_t pos = parser.CurrTokenPos();
        const std::uint32_t length = parser.TokenLength();
        Check(pos <= end && length <= end - pos, "token beyond the end of the text", pos);
        Check(pos >= nextFree, "token overlaps the previous one", pos);
        if (deliverAll) Check(pos == nextFree, "bytes skipped with everything delivered", pos);

        lines.AdvanceTo(CountsItsOwnBreaks(kind) ? pos + length : pos);
        Check(parser.Row() == lines.row(), "row differs from the counted line breaks", pos);
        if (!CountsItsOwnBreaks(kind)) Check(parser.Col() == pos - lines.lineStart() + 1, "wrong column", pos);

        if (HasOwnText(kind)) {
            std::string_view written = text.substr(pos, length);
            Check(parser.OriginalToken() == written, "OriginalToken is not the text as written", pos);
            if (kind == CSTI_Identifier) {
                Check(parser.GetToken() == UpperName(written), "identifier not upper-cased", pos);
            } else {
                Check(parser.GetToken() == written, "GetToken differs from the literal", pos);
            }
        } else {
            Check(parser.GetToken().empty() && parser.OriginalToken().empty(), "token text on a bare kind", pos);
        }

        if (kind == CSTI_EOF) {
            Check(length == 0, "EOF with a length", pos);
            if (error.count == 0) {
                Check(pos == end, "EOF before the end of the text", pos);
                return 0;
            }
            CheckErrorStart(error.kind, text, error.pos);
            Check(error.pos == pos, "error reported away from the current position", pos);
            // The failing bytes stay current: the next step reports the same error again.
            const ErrorSeen first = error;
            parser.Next();
            Check(error.count == first.count + 1 && error.kind == first.kind && error.pos == first.pos,
                  "error not repeated by the next scan", pos);
            return 0;
        }
        Check(length > 0, "empty token that is not EOF", pos);
        nextFree = pos + length;
        parser.Next();
    }
}
