// Error classes that the engine raises to host code as exceptions carrying a message text:
// misuse of the compiler's registration operations and failures of the script preprocessor.
// Script problems found while compiling or running are not raised; they are kept as data
// (compiler messages, runtime error records).
#pragma once

#include <utility>

#include "platform/ansi_string.h"
#include "platform/exceptions.h"

namespace ps {

// A registration call on the compiler that cannot be honoured (called outside a compile,
// duplicate or malformed declaration). Raised inside the compiler's unit hook it is turned
// into a compiler error whose text is the message.
class ZORCompilerException : public rtl::Exception {
public:
    explicit ZORCompilerException(rtl::AnsiString message) : rtl::Exception(std::move(message)) {}
};

// A failure of the preprocessor: unbalanced conditionals, bad directive parameters, unknown
// directives, include files that cannot be found or nest too deeply.
class ZORPreProcessor : public rtl::Exception {
public:
    explicit ZORPreProcessor(rtl::AnsiString message) : rtl::Exception(std::move(message)) {}
};

}  // namespace ps
