// Compiler messages: errors, hints and warnings with their fixed texts and the line format
// "[Kind] Module(row:col): text" that the script component lists after a compilation.
#pragma once

#include <cstdint>

#include "platform/ansi_string.h"

namespace ps {

using rtl::AnsiString;

enum TPSPascalCompilerErrorType : std::uint8_t {
    ecUnknownIdentifier,
    ecIdentifierExpected,
    ecCommentError,
    ecStringError,
    ecCharError,
    ecSyntaxError,
    ecUnexpectedEndOfFile,
    ecSemicolonExpected,
    ecBeginExpected,
    ecPeriodExpected,
    ecDuplicateIdentifier,
    ecColonExpected,
    ecUnknownType,
    ecCloseRoundExpected,
    ecTypeMismatch,
    ecInternalError,
    ecAssignmentExpected,
    ecThenExpected,
    ecDoExpected,
    ecNoResult,
    ecOpenRoundExpected,
    ecCommaExpected,
    ecToExpected,
    ecIsExpected,
    ecOfExpected,
    ecCloseBlockExpected,
    ecVariableExpected,
    ecStringExpected,
    ecEndExpected,
    ecUnSetLabel,
    ecNotInLoop,
    ecInvalidJump,
    ecOpenBlockExpected,
    ecWriteOnlyProperty,
    ecReadOnlyProperty,
    ecClassTypeExpected,
    ecCustomError,
    ecDivideByZero,
    ecMathError,
    ecUnsatisfiedForward,
    ecForwardParameterMismatch,
    ecInvalidnumberOfParameters,
};

enum TPSPascalCompilerHintType : std::uint8_t {
    ehVariableNotUsed,
    ehFunctionNotUsed,
    ehCustomHint,
};

enum TPSPascalCompilerWarningType : std::uint8_t {
    ewCalculationAlwaysEvaluatesTo,
    ewIsNotNeeded,
    ewAbstractClass,
    ewCustomWarning,
};

// The message texts; "%s" stands for the message's parameter.
const char* CompilerErrorText(unsigned kind);
const char* CompilerHintText(unsigned kind);
const char* CompilerWarningText(unsigned kind);

class TPSPascalCompilerMessage {
public:
    virtual ~TPSPascalCompilerMessage() = default;

    // The kind word: "Error", "Hint" or "Warning".
    virtual AnsiString ErrorType() const = 0;
    // The full line: "[" kind "] " module "(" row ":" col "): " short text.
    virtual AnsiString MessageToString() const;
    // The text alone, with the parameter filled in.
    virtual AnsiString ShortMessageToString() const = 0;

    void SetCustomPos(std::uint32_t pos, std::uint32_t row, std::uint32_t col) {
        FPosition = pos;
        FRow = row;
        FCol = col;
    }

    std::uint32_t Row() const { return FRow; }
    std::uint32_t Col() const { return FCol; }
    std::uint32_t Pos() const { return FPosition; }
    const AnsiString& ModuleName() const { return FModuleName; }
    const AnsiString& Param() const { return FParam; }
    void SetModuleName(const AnsiString& name) { FModuleName = name; }
    void SetParam(const AnsiString& param) { FParam = param; }

    std::uint32_t FRow = 0;
    std::uint32_t FCol = 0;
    AnsiString FModuleName;
    AnsiString FParam;
    std::uint32_t FPosition = 0;
};

class TPSPascalCompilerError final : public TPSPascalCompilerMessage {
public:
    explicit TPSPascalCompilerError(TPSPascalCompilerErrorType error) : FError(error) {}
    AnsiString ErrorType() const override { return "Error"; }
    AnsiString ShortMessageToString() const override;
    TPSPascalCompilerErrorType Error() const { return FError; }

    TPSPascalCompilerErrorType FError;
};

class TPSPascalCompilerHint final : public TPSPascalCompilerMessage {
public:
    explicit TPSPascalCompilerHint(TPSPascalCompilerHintType hint) : FHint(hint) {}
    AnsiString ErrorType() const override { return "Hint"; }
    AnsiString ShortMessageToString() const override;
    TPSPascalCompilerHintType Hint() const { return FHint; }

    TPSPascalCompilerHintType FHint;
};

class TPSPascalCompilerWarning final : public TPSPascalCompilerMessage {
public:
    explicit TPSPascalCompilerWarning(TPSPascalCompilerWarningType warning) : FWarning(warning) {}
    AnsiString ErrorType() const override { return "Warning"; }
    AnsiString ShortMessageToString() const override;
    TPSPascalCompilerWarningType Warning() const { return FWarning; }

    TPSPascalCompilerWarningType FWarning;
};

// Replaces the first "%s" of a message text by the parameter (texts carry at most one).
AnsiString FormatMessageText(const char* text, const AnsiString& param);

}  // namespace ps
