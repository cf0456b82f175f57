// The host function library of the tool's scripts: decimal rounding with a tolerance, number
// parsing with the regional settings, string helpers on 8-bit text, text and number
// formatting, the program's own folder and name, and opening a document with the desktop's
// opener. The script host declares them (see script_host.cpp for the declaration strings).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/ansi_string.h"
#include "platform/unicode_string.h"
#include "platform/var_rec.h"

namespace tav {

// The decimal rounding modes, 0 to 9.
enum class TRoundingMode : std::uint8_t {
    None = 0,
    HalfEven = 1,
    HalfPos = 2,
    HalfNeg = 3,
    HalfDown = 4,
    HalfUp = 5,
    RndNeg = 6,
    RndPos = 7,
    RndDown = 8,
    RndUp = 9,
};

struct TRoundingModeText {
    const char* Name;
    const char* Description;
};
// The name and description of every mode, by mode number.
extern const TRoundingModeText kRoundingModes[10];

// Rounds value to `digits` decimal places (negative: to tens, hundreds ...) with the mode and
// the relative tolerance; raises rtl::EMathError when the scaled value does not fit 64 bits.
long double DecimalRound(long double value, int digits, TRoundingMode mode, long double tolerance);

// The script functions.
double RoundToEx(double Value, std::int32_t Znamenke);
rtl::UnicodeString ScriptFormat(const rtl::UnicodeString& Format, std::span<const rtl::TVarRec> Args);
double StrToFloatEx(const rtl::UnicodeString& s);
double StrToFloatDefEx(const rtl::UnicodeString& s, double Default);
rtl::UnicodeString ReplaceStr(const rtl::UnicodeString& AText, const rtl::UnicodeString& AFromText,
                              const rtl::UnicodeString& AToText);
rtl::UnicodeString ScriptFormatFloat(const rtl::UnicodeString& Format, long double Value);
rtl::AnsiString LeftStr(const rtl::AnsiString& AText, std::int32_t ACount);
rtl::AnsiString RightStr(const rtl::AnsiString& AText, std::int32_t ACount);
rtl::AnsiString MidStr(const rtl::AnsiString& AText, std::int32_t AStart, std::int32_t ACount);
rtl::UnicodeString ApplicationDir();
rtl::UnicodeString ApplicationName();
// Asks the desktop's opener (xdg-open) to open the document, the parameter passed as a
// separate argument (never through a shell). Failures are not reported.
void ShellOpen(const rtl::UnicodeString& ADocumentName, const rtl::UnicodeString& AParameter);

}  // namespace tav
