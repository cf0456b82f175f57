// Runtime error codes of the executor, their fixed texts, and the host exception class that
// carries a script error out of the executor.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/ansi_string.h"
#include "platform/exceptions.h"

namespace ps {

class TPSExec;

// Script-visible as the enumeration type TKRException; the value names are the same.
enum TPSError : std::uint8_t {
    ErNoError = 0,
    erCannotImport = 1,
    erInvalidType = 2,
    ErInternalError = 3,
    erInvalidHeader = 4,
    erInvalidOpcode = 5,
    erInvalidOpcodeParameter = 6,
    erNoMainProc = 7,
    erOutOfGlobalVarsRange = 8,
    erOutOfProcRange = 9,
    ErOutOfRange = 10,
    erOutOfStackRange = 11,
    ErTypeMismatch = 12,
    erUnexpectedEof = 13,
    erVersionError = 14,
    ErDivideByZero = 15,
    ErMathError = 16,
    erCouldNotCallProc = 17,
    erOutofRecordRange = 18,
    erOutOfMemory = 19,
    erException = 20,
    erNullPointerException = 21,
    erNullVariantError = 22,
    erInterfaceNotSupported = 23,
    erCustomError = 24,
};

inline constexpr std::uint8_t LastErrorCode = erCustomError;

// The text of an error code with its parameter. The code is taken modulo 128 first.
rtl::AnsiString ErrorText(std::uint32_t code, std::string_view param);

// A script error raised to host code (by RaiseCurrentException, the typed calls and host
// events). The message is the error's text; the procedure number and position say where the
// script stood.
class ZORException : public rtl::Exception {
public:
    ZORException(rtl::AnsiString message, TPSExec* exec, std::uint32_t procNo, std::uint32_t procPos)
        : rtl::Exception(std::move(message)), FProcPos(procPos), FProcNo(procNo), FExec(exec) {}

    std::uint32_t FProcPos;
    std::uint32_t FProcNo;
    TPSExec* FExec;
};

}  // namespace ps
