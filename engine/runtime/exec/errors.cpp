#include "engine/runtime/exec/errors.h"

#include <array>

namespace ps {

namespace {

// Texts of the codes without a parameter in them; the codes with one are built below.
constexpr std::array<std::string_view, LastErrorCode + 1> kFixedTexts = {
    "No Error",                    // ErNoError
    "",                            // erCannotImport (parameterised)
    "Invalid Type",                // erInvalidType
    "Internal error",              // ErInternalError
    "Invalid Header",              // erInvalidHeader
    "Invalid Opcode",              // erInvalidOpcode
    "Invalid Opcode Parameter",    // erInvalidOpcodeParameter
    "no Main Proc",                // erNoMainProc
    "Out of Global Vars range",    // erOutOfGlobalVarsRange
    "Out of Proc Range",           // erOutOfProcRange
    "Out Of Range",                // ErOutOfRange
    "Out Of Stack Range",          // erOutOfStackRange
    "Type Mismatch",               // ErTypeMismatch
    "Unexpected End Of File",      // erUnexpectedEof
    "Version error",               // erVersionError
    "divide by Zero",              // ErDivideByZero
    "Math error",                  // ErMathError
    "",                            // erCouldNotCallProc (parameterised)
    "Out of Record Fields Range",  // erOutofRecordRange
    "Out Of Memory",               // erOutOfMemory
    "",                            // erException (parameterised)
    "Null Pointer Exception",      // erNullPointerException
    "Null variant error",          // erNullVariantError
    "Interface not supported",     // erInterfaceNotSupported
    "",                            // erCustomError (the parameter itself)
};

// The parameter up to its first control character (an import name may be followed by a line
// break and the declaration).
std::string_view UpToFirstControlChar(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) < 32) return text.substr(0, i);
    return text;
}

rtl::AnsiString Joined(std::string_view a, std::string_view b, std::string_view c = {}) {
    rtl::AnsiString result(a);
    result.append(b);
    result.append(c);
    return result;
}

}  // namespace

rtl::AnsiString ErrorText(std::uint32_t code, std::string_view param) {
    const std::uint32_t c = code % 128;
    switch (c) {
        case erCannotImport:
            return Joined("Cannot Import ", UpToFirstControlChar(param));
        case erCouldNotCallProc:
            if (param.empty()) return "Could not call proc";
            return Joined("Could not call proc (", param, ")");
        case erException:
            return Joined("Exception: ", param);
        case erCustomError:
            return rtl::AnsiString(param);
        default:
            if (c <= LastErrorCode) return rtl::AnsiString(kFixedTexts[c]);
            return "Unknown error";
    }
}

}  // namespace ps
