// tavrin-tokens: prints the tokens of a script file, one per line, with row, column, byte
// position, kind and text. Handy when a script does not compile the way it looks.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/compiler/tokenizer.h"
#include "platform/exceptions.h"
#include "tools/script_file.h"

namespace {

// Printed to stdout for --help, which exits 0, and to stderr for any wrong usage, which exits 2.
constexpr const char* kUsage =
    "usage: tavrin-tokens [--comments] SCRIPT\n"
    "Prints the tokens of SCRIPT (read as a text file: byte-order mark honoured, otherwise the\n"
    "system code page) as 'row:col @pos KIND text'. --comments also lists comments.\n"
    "Exit status: 0 when the whole text scans, 1 at a scanning error, 2 for wrong usage or an\n"
    "unreadable file.\n";

// Gives the word printed on an error line. Any kind other than comment, string or char errors
// prints as "syntax error".
const char* ErrorKindName(ps::TPSParserErrorKind kind) {
    switch (kind) {
        case ps::iCommentError:
            return "comment error";
        case ps::iStringError:
            return "string error";
        case ps::iCharError:
            return "char error";
        default:
            return "syntax error";
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool comments = false;
    const char* path = nullptr;
    // Arguments are checked left to right, so "a b --help" exits 2 at b before --help is seen.
    // --comments may be repeated, and any other argument, such as "-x", is taken as the path.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--comments") == 0) {
            comments = true;
        } else if (!path) {
            path = argv[i];
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (!path) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    // A file that cannot be read exits 2 with the exception's message, and nothing is scanned.
    rtl::AnsiString text;
    try {
        text = tav::ReadScriptText(path);
    } catch (const rtl::Exception& e) {
        std::fprintf(stderr, "tavrin-tokens: %s\n", e.what());
        return 2;
    }

    ps::TPSPascalParser parser;
    bool failed = false;
    // The handler only marks the failure and prints where it happened. The loop stops at its next
    // check, so the failing token is never printed as a token.
    parser.SetOnParserError([&](ps::TPSPascalParser& p, ps::TPSParserErrorKind kind) {
        failed = true;
        std::printf("%u:%u @%u %s\n", p.Row(), p.Col(), p.CurrTokenPos(), ErrorKindName(kind));
    });
    parser.SetEnableComments(comments);
    parser.SetText(text);
    // Each pass prints the current token and then advances. EOF itself is never printed, and if
    // the error fires during SetText, no token line appears.
    while (!failed && parser.CurrTokenID() != ps::CSTI_EOF) {
        std::printf("%u:%u @%u %s %s\n", parser.Row(), parser.Col(), parser.CurrTokenPos(),
                    ps::TokenKindName(parser.CurrTokenID()), parser.OriginalToken().c_str());
        parser.Next();
    }
    // Returns 1 only when the error handler ran.
    return failed ? 1 : 0;
}
