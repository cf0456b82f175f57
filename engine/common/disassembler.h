// Turns a bytecode image into a readable, deterministic listing, or refuses it with a message
// that names what is malformed and where. See disassembler.cpp for the listing format.
#pragma once

#include <string>
#include <string_view>

namespace ps {

struct Disassembly {
    bool ok = false;
    std::string listing;  // the full listing when ok
    std::string error;    // what is wrong and at which offset when not ok
};

// Never reads outside `image` and never throws for any input bytes.
Disassembly DisassembleImage(std::string_view image);

}  // namespace ps
