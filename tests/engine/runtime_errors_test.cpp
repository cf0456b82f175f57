// Runtime error texts and the host exception class of script errors.
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/exec/errors.h"

namespace ps {
namespace {

// One expected text: an error code, the parameter passed with it, and the text ErrorText must
// build from both.
struct TextCase {
    std::uint32_t code;
    std::string param;
    std::string text;
};

class RuntimeErrorText : public ::testing::TestWithParam<TextCase> {};

TEST_P(RuntimeErrorText, IsTheFixedTextWithItsParameter) {
    // str() turns the result into a std::string so that it compares with the expected text.
    EXPECT_EQ(ErrorText(GetParam().code, GetParam().param).str(), GetParam().text);
}

// Only some codes use the parameter. erCannotImport cuts it at a line break or control character,
// erCouldNotCallProc appends it in parentheses and erException prefixes it. erCustomError is the
// parameter itself, while erInvalidType and ErDivideByZero ignore it. Codes 25 and 99 have no
// text, and ErTypeMismatch plus 128 and erCustomError plus 256 give the texts of their base codes.
INSTANTIATE_TEST_SUITE_P(
    EveryCode, RuntimeErrorText,
    ::testing::Values(
        TextCase{ErNoError, "", "No Error"}, TextCase{erCannotImport, "PRINT", "Cannot Import PRINT"},
        TextCase{erCannotImport, "PRINT\r\nfunction Print;", "Cannot Import PRINT"},
        TextCase{erCannotImport, std::string("A\x1F" "B"), "Cannot Import A"},
        TextCase{erInvalidType, "x", "Invalid Type"}, TextCase{ErInternalError, "", "Internal error"},
        TextCase{erInvalidHeader, "", "Invalid Header"}, TextCase{erInvalidOpcode, "", "Invalid Opcode"},
        TextCase{erInvalidOpcodeParameter, "", "Invalid Opcode Parameter"},
        TextCase{erNoMainProc, "", "no Main Proc"},
        TextCase{erOutOfGlobalVarsRange, "", "Out of Global Vars range"},
        TextCase{erOutOfProcRange, "", "Out of Proc Range"}, TextCase{ErOutOfRange, "", "Out Of Range"},
        TextCase{erOutOfStackRange, "", "Out Of Stack Range"}, TextCase{ErTypeMismatch, "", "Type Mismatch"},
        TextCase{erUnexpectedEof, "", "Unexpected End Of File"}, TextCase{erVersionError, "", "Version error"},
        TextCase{ErDivideByZero, "Division by zero", "divide by Zero"}, TextCase{ErMathError, "", "Math error"},
        TextCase{erCouldNotCallProc, "", "Could not call proc"},
        TextCase{erCouldNotCallProc, "FOO", "Could not call proc (FOO)"},
        TextCase{erOutofRecordRange, "", "Out of Record Fields Range"},
        TextCase{erOutOfMemory, "", "Out Of Memory"}, TextCase{erException, "boom", "Exception: boom"},
        TextCase{erNullPointerException, "", "Null Pointer Exception"},
        TextCase{erNullVariantError, "", "Null variant error"},
        TextCase{erInterfaceNotSupported, "", "Interface not supported"},
        TextCase{erCustomError, "my own text", "my own text"}, TextCase{25, "", "Unknown error"},
        TextCase{99, "anything", "Unknown error"}, TextCase{128 + ErTypeMismatch, "", "Type Mismatch"},
        TextCase{256 + erCustomError, "wrapped", "wrapped"}));

TEST(RuntimeZORException, CarriesItsTextAndWhereTheScriptStood) {
    // Built with a null executor, procedure 3 and position 17. The exception keeps the position
    // fields as given and exposes one message through Message, what() and its rtl::Exception base.
    const ZORException error(ErrorText(ErTypeMismatch, ""), nullptr, 3, 17);
    EXPECT_EQ(error.Message().view(), "Type Mismatch");
    EXPECT_STREQ(error.what(), "Type Mismatch");
    EXPECT_EQ(error.FProcNo, 3u);
    EXPECT_EQ(error.FProcPos, 17u);
    const rtl::Exception& base = error;
    EXPECT_EQ(base.Message().view(), "Type Mismatch");
}

}  // namespace
}  // namespace ps
