// Helpers for tests that compile whole scripts: the message lines of a compilation, and table
// cases printed readably in test names and failure output.
#pragma once

#include <string>
#include <vector>

#include "engine/compiler/compiler.h"

namespace ps::testing_support {

// Every message of the last compilation as its full line ("[Error] (1:7): ...").
inline std::vector<std::string> MessageLines(const TPSPascalCompiler& compiler) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < compiler.MsgCount(); ++i) lines.push_back(compiler.Msg(i)->MessageToString().str());
    return lines;
}

// A test-name-safe form of a case label (letters, digits and underscores only).
inline std::string TestNameOf(const std::string& label) {
    std::string name;
    for (char c : label) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        name += keep ? c : '_';
    }
    return name;
}

}  // namespace ps::testing_support
