/*
 * Keeps the fixed texts of compiler errors, hints and warnings in tables indexed by their kind,
 * and builds message strings from them. Each message's ShortMessageToString looks up its kind's
 * text and fills its parameter in through FormatMessageText. MessageToString puts the kind word,
 * module and position in front of that text.
 */
#include "engine/compiler/messages.h"

#include <array>
#include <string>

namespace ps {

namespace {

// Each entry sits at the index of its enum constant, 42 texts for 42 errors, so a new constant
// needs its text at the same place or every later message shifts. The hint and warning tables
// below follow their enums the same way.
constexpr std::array<const char*, 42> kErrorTexts = {
    "Unknown identifier '%s'",
    "Identifier expected",
    "Comment error",
    "String error",
    "Char error",
    "Syntax error",
    "Unexpected end of file",
    "Semicolon (';') expected",
    "'BEGIN' expected",
    "period ('.') expected",
    "Duplicate identifier '%s'",
    "colon (':') expected",
    "Unknown type '%s'",
    "Closing parenthesis expected",
    "Type mismatch",
    "Internal error (%s)",
    "Assignment expected",
    "'THEN' expected",
    "'DO' expected",
    "No result",
    "opening parenthesis ('(')expected",
    "comma (',') expected",
    "'TO' expected",
    "is ('=') expected",
    "'OF' expected",
    "Closing square bracket (']') expected",
    "Variable Expected",
    "String Expected",
    "'END' expected",
    "Label '%s' not set",
    "Not in a loop",
    "Invalid jump",
    "Opening square brackets ('[') expected",
    "Write-only property",
    "Read-only property",
    "Class type expected",
    "%s",
    "Divide by Zero",
    "Math Error",
    "Unsatisfied Forward %s",
    "Forward Parameter Mismatch",
    "Invalid number of parameters",
};

constexpr std::array<const char*, 3> kHintTexts = {
    "Variable '%s' never used",
    "Function '%s' never used",
    "%s",
};

constexpr std::array<const char*, 4> kWarningTexts = {
    "Calculation always evaluates to %s",
    "%s is not needed",
    "Abstract Class Construction",
    "%s",
};

}  // namespace

// Kinds past a table's end get a generic text instead of a read beyond the array.
const char* CompilerErrorText(unsigned kind) {
    return kind < kErrorTexts.size() ? kErrorTexts[kind] : "Unknown error";
}

const char* CompilerHintText(unsigned kind) {
    return kind < kHintTexts.size() ? kHintTexts[kind] : "Unknown hint";
}

const char* CompilerWarningText(unsigned kind) {
    return kind < kWarningTexts.size() ? kWarningTexts[kind] : "Unknown warning";
}

// Only the first "%s" is replaced, and param goes in literally: "Unknown type '%s'" with FOO gives
// "Unknown type 'FOO'". A text without "%s" ignores param.
AnsiString FormatMessageText(const char* text, const AnsiString& param) {
    std::string_view t(text);
    std::size_t at = t.find("%s");
    if (at == std::string_view::npos) return AnsiString(t);
    AnsiString out(t.substr(0, at));
    out.append(param.view());
    out.append(t.substr(at + 2));
    return out;
}

// For example "[Error] Main(3:7): Syntax error".
AnsiString TPSPascalCompilerMessage::MessageToString() const {
    std::string line = "[" + ErrorType().str() + "] " + FModuleName.str() + "(" + std::to_string(FRow) + ":" +
                       std::to_string(FCol) + "): " + ShortMessageToString().str();
    return AnsiString(line);
}

AnsiString TPSPascalCompilerError::ShortMessageToString() const {
    return FormatMessageText(CompilerErrorText(FError), FParam);
}

AnsiString TPSPascalCompilerHint::ShortMessageToString() const {
    return FormatMessageText(CompilerHintText(FHint), FParam);
}

AnsiString TPSPascalCompilerWarning::ShortMessageToString() const {
    return FormatMessageText(CompilerWarningText(FWarning), FParam);
}

}  // namespace ps
