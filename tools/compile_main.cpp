// tavrin-compile: compiles a script with the built-in declarations and reports the compiler's
// messages; optionally writes the image and prints it as a listing.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/common/disassembler.h"
#include "engine/compiler/compiler.h"
#include "platform/exceptions.h"
#include "tools/script_file.h"

namespace {

// Printed to stdout for --help and to stderr, with exit status 2, for wrong usage.
constexpr const char* kUsage =
    "usage: tavrin-compile [--listing] [--image FILE] SCRIPT\n"
    "Compiles SCRIPT and prints the compiler's messages, one per line.\n"
    "  --listing     also print the compiled image as a listing\n"
    "  --image FILE  write the compiled image to FILE\n"
    "Exit status: 0 when the script compiles, 1 when it does not, 2 for wrong usage or an\n"
    "unreadable or unwritable file.\n";

}  // namespace

int main(int argc, char** argv) {
    bool listing = false;
    std::string imagePath;
    const char* scriptPath = nullptr;
    // --help wins only if no earlier argument was rejected. "--image" as the last argument fails
    // the value check and starts with '-', so it falls to the usage error. A second non-option
    // argument is also a usage error.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--listing") == 0) {
            listing = true;
        } else if (std::strcmp(argv[i], "--image") == 0 && i + 1 < argc) {
            imagePath = argv[++i];
        } else if (!scriptPath && argv[i][0] != '-') {
            scriptPath = argv[i];
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (!scriptPath) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    rtl::AnsiString text;
    try {
        text = tav::ReadScriptText(scriptPath);
    } catch (const rtl::Exception& e) {
        std::fprintf(stderr, "tavrin-compile: %s\n", e.what());
        return 2;
    }

    ps::TPSPascalCompiler compiler;
    // Every compiler message is printed, whether or not the compile succeeds; only after that does
    // a failure return 1.
    bool ok = compiler.Compile(text);
    for (std::size_t i = 0; i < compiler.MsgCount(); ++i) {
        std::printf("%s\n", compiler.Msg(i)->MessageToString().c_str());
    }
    if (!ok) return 1;

    rtl::AnsiString image;
    compiler.GetOutput(image);
    // The image is written before any listing, so a write failure (status 2) happens before the
    // listing is printed.
    if (!imagePath.empty() && !tav::WriteBytes(imagePath, image.view())) {
        std::fprintf(stderr, "tavrin-compile: cannot write %s\n", imagePath.c_str());
        return 2;
    }
    if (listing) {
        ps::Disassembly result = ps::DisassembleImage(image.view());
        // A listing that cannot be made prints its error on stdout, not stderr, and gives status
        // 1, even though the script compiled.
        std::fputs(result.ok ? result.listing.c_str() : result.error.c_str(), stdout);
        if (!result.ok) return 1;
    }
    return 0;
}
