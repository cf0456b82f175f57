// Feeds arbitrary text to the compiler. Any outcome is fine as long as it ends: no crash, no
// sanitizer report, no endless loop; the result must agree with GetOutput, an image is at least
// a header long, and every message renders as a line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/compiler/compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    ps::TPSPascalCompiler compiler;
    // The first byte picks the switches so that every grammar path is reachable.
    std::uint8_t switches = data[0];
    compiler.AllowNoBegin = switches & 1;
    compiler.AllowNoEnd = switches & 2;
    compiler.AllowUnit = switches & 4;
    compiler.BooleanShortCircuit = switches & 8;
    compiler.UTF8Decode = switches & 16;
    rtl::AnsiString text(reinterpret_cast<const char*>(data + 1), size - 1);
    bool ok = compiler.Compile(text);
    rtl::AnsiString image;
    if (ok != compiler.GetOutput(image)) std::abort();
    if (ok && image.size() < 28) std::abort();
    for (std::size_t i = 0; i < compiler.MsgCount(); ++i) (void)compiler.Msg(i)->MessageToString();
    return 0;
}
