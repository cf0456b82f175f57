/*
 * Tests Format in its UTF-16 and 8-bit forms, FloatToStrF, FormatFloat pictures, FloatToFixed12,
 * Round and the decimal-digit rounding helpers. Table rows write arguments as a std::variant;
 * ArgList turns them into TVarRec records, keeping the values the records point at in its own
 * deques. checkFormatCases builds a fresh ArgList per row and runs it through both Format
 * overloads, while outcome turns EConvertError into "!" plus the message so error rows compare as
 * plain text. Tests that switch the ANSI code page or the global settings reset them before
 * returning.
 */
#include "platform/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "platform/codepage.h"
#include "platform/decimal_digits.h"
#include "platform/exceptions.h"
#include "platform/float_text.h"
#include "platform/variant.h"

namespace rtl {
namespace {

std::string utf8(const UnicodeString& s) { return Utf16ToUtf8(s.view()); }

// Long double infinity for the FloatToStrF and FormatFloat tables, which take long double values.
constexpr long double kInf = std::numeric_limits<long double>::infinity();

// ---- Arguments of Format, written compactly in the tables ----

struct A {  // AnsiString
    // These one-field wrappers let the variant tell AnsiString text from PChar text, both const
    // char*, and UnicodeString from WideString, both const char16_t*.
    const char* text;
};
struct U {  // UnicodeString
    const char16_t* text;
};
struct W {  // WideString
    const char16_t* text;
};
struct PC {  // PChar
    const char* text;
};
struct P {  // Pointer
    // The integer becomes a pointer in record; "%p" prints it as sixteen hex digits.
    std::uintptr_t address;
};
struct I64 {
    std::int64_t value;
};
struct Cur {  // Currency, scaled by 10000
    // 123456 stands for 12.3456.
    std::int64_t scaled;
};
using Arg = std::variant<int, long double, bool, char, char16_t, A, U, W, PC, P, I64, Cur>;

// The TVarRec array of a list of arguments, with storage for the values they point to.
class ArgList {
public:
    explicit ArgList(const std::vector<Arg>& args) {
        // std::visit calls the generic lambda with the alternative's static type, which picks the
        // matching record overload.
        for (const Arg& arg : args) records_.push_back(std::visit([this](const auto& a) { return record(a); }, arg));
    }
    // Records point into this object's deques, so a copy would hold pointers into the source's
    // storage; copying is therefore disabled.
    ArgList(const ArgList&) = delete;
    ArgList& operator=(const ArgList&) = delete;

    // The span and the records in it are only usable while this ArgList lives.
    std::span<const TVarRec> span() const { return records_; }

private:
    TVarRec record(int v) { return VarRecInteger(v); }
    // A deque keeps earlier elements at their addresses when it grows, so records made for
    // previous arguments stay valid; a vector could move them.
    TVarRec record(long double v) { return VarRecExtended(extended_.emplace_back(v)); }
    TVarRec record(bool v) { return VarRecBoolean(v); }
    TVarRec record(char v) { return VarRecChar(v); }
    TVarRec record(char16_t v) { return VarRecWideChar(v); }
    TVarRec record(A v) { return VarRecAnsiString(ansi_.emplace_back(v.text)); }
    TVarRec record(U v) { return VarRecUnicodeString(unicode_.emplace_back(v.text)); }
    TVarRec record(W v) { return VarRecWideString(wide_.emplace_back(v.text)); }
    // The text is passed on directly, with no copy kept here.
    TVarRec record(PC v) { return VarRecPChar(v.text); }
    TVarRec record(P v) { return VarRecPointer(reinterpret_cast<const void*>(v.address)); }
    TVarRec record(I64 v) { return VarRecInt64(int64_.emplace_back(v.value)); }
    // The Currency is built from the scaled integer, so Cur{15000} stands for 1.5.
    TVarRec record(Cur v) { return VarRecCurrency(currency_.emplace_back(Currency::FromScaled(v.scaled))); }

    std::deque<long double> extended_;
    std::deque<std::int64_t> int64_;
    std::deque<Currency> currency_;
    std::deque<AnsiString> ansi_;
    std::deque<UnicodeString> unicode_;
    std::deque<WideString> wide_;
    // Nothing points into this vector, so it may reallocate freely.
    std::vector<TVarRec> records_;
};

// The result, or "!" and the message of the conversion error.
template <typename Run>
std::string outcome(Run run) {
    // Only conversion errors become text; any other exception escapes and fails the test.
    try {
        return run();
    } catch (const EConvertError& e) {
        return std::string("!") + e.what();
    }
}

struct FormatCase {
    const char16_t* pattern;
    std::vector<Arg> args;
    const char* expected;
};

// Regional settings of the format tables: "." decimals, "," thousands, "$1" and "-$1" amounts.
TFormatSettings dotSettings() {
    TFormatSettings s;
    s.DecimalSeparator = u'.';
    s.ThousandSeparator = u',';
    s.CurrencyString = u"$";
    s.CurrencyFormat = 0;
    s.NegCurrFormat = 1;
    s.CurrencyDecimals = 2;
    return s;
}

// Runs a table through both the UTF-16 and the 8-bit Format.
void checkFormatCases(const std::vector<FormatCase>& cases, const TFormatSettings& settings) {
    // A new ArgList for each row keeps one row's storage from leaking into the next.
    for (const FormatCase& c : cases) {
        ArgList args(c.args);
        // The UTF-8 pattern serves both as the 8-bit pattern and as the failure message.
        std::string pattern = Utf16ToUtf8(c.pattern);
        EXPECT_EQ(outcome([&] { return utf8(Format(UnicodeString(c.pattern), args.span(), settings)); }), c.expected)
            << pattern;
        // The 8-bit overload must give the same text and the same error messages as the UTF-16
        // one.
        EXPECT_EQ(outcome([&] { return Format(AnsiString(pattern), args.span(), settings).str(); }), c.expected)
            << pattern;
    }
}

// Precision on d, u and x pads with zeros after the sign (-42 with ".5" gives -00042); width pads
// with spaces and '-' left-aligns. u and x reinterpret negatives as unsigned of the argument's
// size (-1 gives FFFFFFFF or 16 F's). s truncates to the precision. f defaults to two decimals and
// rounds halves away from zero, so -0.5 with ".0" gives -1. e counts significant digits and writes
// a signed three-digit exponent. An explicit index moves the cursor, and a following plain
// specifier takes the next argument. A negative '*' width is ignored, and upper-case letters act
// like lower-case ones.
TEST(FormatTest, Specifiers) {
    // Expected values produced by the platform's routines (Format with the dotSettings values).
    const std::vector<FormatCase> cases = {
        {u"%d", {42}, "42"},
        {u"%5d|%-5d|", {42, 42}, "   42|42   |"},
        {u"%.5d", {-42}, "-00042"},
        {u"%8.5d|%-8.5d|", {-42, -42}, "  -00042|-00042  |"},
        {u"%.0d", {0}, "0"},
        {u"%d", {I64{5000000000}}, "5000000000"},
        {u"%d", {I64{INT64_MIN}}, "-9223372036854775808"},
        {u"%.3d", {I64{-5}}, "-005"},
        {u"%u", {-1}, "4294967295"},
        {u"%u", {I64{-1}}, "18446744073709551615"},
        {u"%.3u", {7}, "007"},
        {u"%x|%X", {255, 255}, "FF|FF"},
        {u"%.4x", {255}, "00FF"},
        {u"%x", {-1}, "FFFFFFFF"},
        {u"%x", {I64{-1}}, "FFFFFFFFFFFFFFFF"},
        {u"%6x|%-6x|", {255, 255}, "    FF|FF    |"},
        {u"%x", {I64{INT64_MIN}}, "8000000000000000"},
        {u"%5.2x", {255}, "   FF"},
        {u"%s", {A{"abc"}}, "abc"},
        {u"%5s|%-5s|", {A{"ab"}, A{"ab"}}, "   ab|ab   |"},
        {u"%.2s", {A{"abcdef"}}, "ab"},
        {u"%5.3s|%-5.3s|", {A{"abcdef"}, A{"abcdef"}}, "  abc|abc  |"},
        {u"%.10s", {A{"ab"}}, "ab"},
        {u"%s", {'c'}, "c"},
        {u"%s", {PC{"pc"}}, "pc"},
        {u"%s", {W{u"ws"}}, "ws"},
        {u"%s", {U{u"us"}}, "us"},
        {u"%s", {u'w'}, "w"},
        {u"%f", {1.5L}, "1.50"},
        {u"%.2f", {1.005L}, "1.01"},
        {u"%.0f", {2.5L}, "3"},
        {u"%.0f", {3.5L}, "4"},
        {u"%.0f", {0.5L}, "1"},
        {u"%.0f", {-0.5L}, "-1"},
        {u"%.2f", {-0.001L}, "0.00"},
        {u"%10.2f|", {3.14159L}, "      3.14|"},
        {u"%-10.2f|", {3.14159L}, "3.14      |"},
        {u"%.1f", {0.05L}, "0.1"},
        {u"%.1f", {0.15L}, "0.2"},
        {u"%.1f", {0.25L}, "0.3"},
        {u"%.1f", {0.35L}, "0.4"},
        {u"%.2f", {0.125L}, "0.13"},
        {u"%.3f", {1.0L}, "1.000"},
        {u"%.20f", {0.1L}, "0.100000000000000000"},
        {u"%.f", {1.5L}, "2"},
        {u"%.3e", {1234.5L}, "1.23E+003"},
        {u"%.3e", {-1234.5L}, "-1.23E+003"},
        {u"%.15e", {0.1L}, "1.00000000000000E-001"},
        {u"%.15e", {1234.5L}, "1.23450000000000E+003"},
        {u"%.15e", {0.0L}, "0.00000000000000E+000"},
        {u"%.15e", {-1.5e-10L}, "-1.50000000000000E-010"},
        {u"%.15e", {1e300L}, "1.00000000000000E+300"},
        {u"%10.4e|", {3.14L}, "3.140E+000|"},
        {u"%.2e", {9.999L}, "1.0E+001"},
        {u"%g", {1234.5L}, "1234.5"},
        {u"%g", {0.1L}, "0.1"},
        {u"%g", {1e20L}, "1E20"},
        {u"%g", {1e-7L}, "1E-7"},
        {u"%.3g", {1234.5L}, "1.23E3"},
        {u"%g", {100.0L}, "100"},
        {u"%.2g", {0.000123L}, "0.00012"},
        {u"%g", {0.0001L}, "0.0001"},
        {u"%g", {0.00001L}, "0.00001"},
        {u"%.15g", {1e15L}, "1E15"},
        {u"%.15g", {1e14L}, "100000000000000"},
        {u"%.15g", {123456789012345678.0L}, "1.23456789012346E17"},
        {u"%n", {1234567.891L}, "1,234,567.89"},
        {u"%.0n", {1234567.5L}, "1,234,568"},
        {u"%n", {-1234.5L}, "-1,234.50"},
        {u"%.1n", {999.96L}, "1,000.0"},
        {u"%n", {0.5L}, "0.50"},
        {u"%m", {1234.5L}, "$1,234.50"},
        {u"%m", {-1234.5L}, "-$1,234.50"},
        {u"%.0m", {12.5L}, "$13"},
        {u"%m", {Cur{123456}}, "$12.35"},
        {u"%f|%n|%m", {Cur{15000}, Cur{-12345000}, Cur{12345000}}, "1.50|-1,234.50|$1,234.50"},
        {u"%1:s %0:s", {A{"a"}, A{"b"}}, "b a"},
        {u"%1:s %s", {A{"a"}, A{"b"}, A{"c"}}, "b c"},
        {u"%s %0:s %s", {A{"a"}, A{"b"}}, "a a b"},
        {u"%3:s %s", {A{"a"}, A{"b"}, A{"c"}, A{"d"}, A{"e"}}, "d e"},
        {u"%%", {}, "%"},
        {u"100%%", {}, "100%"},
        {u"%s%%%s", {A{"a"}, A{"b"}}, "a%b"},
        {u"%*d", {5, 42}, "   42"},
        {u"%-*d|", {5, 42}, "42   |"},
        {u"%.*f", {2, 3.14159L}, "3.14"},
        {u"%*.*f", {8, 2, 3.14159L}, "    3.14"},
        {u"%*s", {-5, A{"x"}}, "x"},
        {u"%-*s|", {3, A{"x"}}, "x  |"},
        {u"%D %S %F", {1, A{"a"}, 1.0L}, "1 a 1.00"},
        {u"%d", {200}, "200"},
        {u"%p", {P{0x1234}}, "0000000000001234"},
        {u"%p", {P{0}}, "0000000000000000"},
    };
    checkFormatCases(cases, dotSettings());
}

// With no precision, e and g keep fifteen significant digits, so the double 0.1 shows no binary
// noise and 1/3 shows fifteen threes.
TEST(FormatTest, DefaultPrecisionOfScientificAndGeneralIs15Digits) {
    // The reference implementation uses 17 digits when no precision is given ("%e" of 1234.5
    // gives 1.2345000000000000E+003), which shows the binary noise of doubles ("%g" of the
    // double 0.1 gives 0.10000000000000001); the platform's 15 digits are kept here, so the
    // expected values are those of the reference with an explicit ".15".
    const std::vector<FormatCase> cases = {
        {u"%e", {1234.5L}, "1.23450000000000E+003"},
        {u"%e", {0.0L}, "0.00000000000000E+000"},
        {u"%g", {static_cast<long double>(0.1)}, "0.1"},
        {u"%g", {static_cast<long double>(1.0 / 3)}, "0.333333333333333"},
    };
    checkFormatCases(cases, dotSettings());
}

// An argument of the wrong kind or a missing argument gives "Invalid argument index", while a
// malformed specifier gives "Invalid format specifier"; both quote the whole pattern. Booleans are
// refused by every specifier here, Currency by s and a pointer by x. A '*' argument that is not an
// integer counts as a specifier error, not an index error, as the "x%.*f" and "%*d" rows show.
TEST(FormatTest, Errors) {
    // Expected values produced by the platform's routines.
    const std::vector<FormatCase> cases = {
        {u"%d", {A{"abc"}}, "!Invalid argument index in format \"%d\""},
        {u"%s", {42}, "!Invalid argument index in format \"%s\""},
        {u"%f", {42}, "!Invalid argument index in format \"%f\""},
        {u"%d", {1.5L}, "!Invalid argument index in format \"%d\""},
        {u"%x", {1.5L}, "!Invalid argument index in format \"%x\""},
        {u"%e", {I64{5}}, "!Invalid argument index in format \"%e\""},
        {u"%s", {true}, "!Invalid argument index in format \"%s\""},
        {u"%d", {true}, "!Invalid argument index in format \"%d\""},
        {u"%s", {Cur{15000}}, "!Invalid argument index in format \"%s\""},
        {u"%x", {P{16}}, "!Invalid argument index in format \"%x\""},
        {u"%d %d", {1}, "!Invalid argument index in format \"%d %d\""},
        {u"%2:s", {A{"a"}}, "!Invalid argument index in format \"%2:s\""},
        {u"%s %s", {A{"a"}}, "!Invalid argument index in format \"%s %s\""},
        {u"%0:s %s %s", {A{"a"}, A{"b"}}, "!Invalid argument index in format \"%0:s %s %s\""},
        {u"%*d", {5}, "!Invalid argument index in format \"%*d\""},
        {u"%d", {}, "!Invalid argument index in format \"%d\""},
        {u"%1", {1}, "!Invalid format specifier : \"%1\""},
        {u"%1:", {1}, "!Invalid format specifier : \"%1:\""},
        {u"%.", {1}, "!Invalid format specifier : \"%.\""},
        {u"x%.*f", {A{"a"}, 1.5L}, "!Invalid format specifier : \"x%.*f\""},
        {u"%*d", {1.5L, 1}, "!Invalid format specifier : \"%*d\""},
    };
    checkFormatCases(cases, dotSettings());
}

// A letter outside the known set, a trailing '%', a '+' flag, a '-' before an index and a width
// too large to accept are all reported instead of being skipped.
TEST(FormatTest, UnknownOrUnfinishedSpecifiersAreErrors) {
    // The reference implementation drops such specifiers silently ("%z" and a trailing "%" give
    // nothing, "%+d" gives "d"); a pattern mistake is reported here instead.
    const std::vector<FormatCase> cases = {
        {u"%z", {1}, "!Invalid format specifier : \"%z\""},
        {u"abc%", {}, "!Invalid format specifier : \"abc%\""},
        {u"%+d", {1}, "!Invalid format specifier : \"%+d\""},
        {u"%-1:s", {A{"a"}}, "!Invalid format specifier : \"%-1:s\""},
        {u"%99999999d", {1}, "!Invalid format specifier : \"%99999999d\""},
    };
    checkFormatCases(cases, dotSettings());
}

// Layout 3 writes the amount then a space and the currency string, and layout 8 puts the minus in
// front of that.
TEST(FormatTest, RegionalSettingsWithCommaDecimals) {
    TFormatSettings s;
    s.DecimalSeparator = u',';
    s.ThousandSeparator = u'.';
    s.CurrencyString = u"kn";
    s.CurrencyFormat = 3;
    s.NegCurrFormat = 8;
    s.CurrencyDecimals = 2;
    // Expected values produced by the platform's routines with these settings.
    const std::vector<FormatCase> cases = {
        {u"%n|%m|%m", {1234567.891L, 1234567.891L, -0.5L}, "1.234.567,89|1.234.567,89 kn|-0,50 kn"},
        {u"%f", {1.5L}, "1,50"},
        {u"%.3e", {-1234.5L}, "-1,23E+003"},
        {u"%f|%n|%m", {Cur{15000}, Cur{-12345000}, Cur{12345000}}, "1,50|-1.234,50|1.234,50 kn"},
    };
    checkFormatCases(cases, s);
}

TEST(FormatTest, VariantArgumentsGiveTheirTextToS) {
    // Expected values produced by the platform's routines: a Variant is accepted by "%s" only.
    Variant number = 42;
    Variant text = u"txt";
    TFormatSettings s = dotSettings();
    // The records refer to the two Variants, which outlive every call below.
    const TVarRec args[] = {VarRecVariant(number), VarRecVariant(text)};
    EXPECT_EQ(utf8(Format(u"%s|%s", args, s)), "42|txt");
    EXPECT_EQ(outcome([&] { return utf8(Format(u"%d", args, s)); }), "!Invalid argument index in format \"%d\"");
}

// Width in the 8-bit form counts bytes, so the four-byte "čć" gets two pad spaces under "%6s". The
// UTF-16 form counts two code units and gets four.
TEST(FormatTest, EightBitFormCountsBytesAndConvertsOtherKinds) {
    // The 8-bit Format measures in bytes of the ANSI code page (UTF-8 here); UTF-16 arguments
    // are converted into it.
    SetAnsiCodePage("UTF-8");
    UnicodeString wide = u"\u010D\u0107";  // "čć": two UTF-16 units, four UTF-8 bytes
    const TVarRec args[] = {VarRecUnicodeString(wide)};
    EXPECT_EQ(Format(AnsiString("[%6s]"), args, dotSettings()).str(), "[  \xC4\x8D\xC4\x87]");
    EXPECT_EQ(utf8(Format(UnicodeString(u"[%6s]"), args, dotSettings())), "[    \xC4\x8D\xC4\x87]");
    SetAnsiCodePage("");
}

// ---- FloatToStrF ----

struct FloatFormatCase {
    long double value;
    TFloatFormat format;
    int precision;
    // In the fixed formats this is the number of decimals. In ffExponent it is the minimum count
    // of exponent digits, with at most four shown: 0 gives E+6, 3 gives E-004 and 5 still gives
    // E+0000.
    int digits;
    const char* expected;
};

// Layouts 3 and 8 give "1.50 EUR" and "-1.50 EUR".
TFormatSettings euroSettings() {
    TFormatSettings s;
    s.DecimalSeparator = u'.';
    s.ThousandSeparator = u',';
    s.CurrencyString = u"EUR";
    s.CurrencyFormat = 3;
    s.NegCurrFormat = 8;
    s.CurrencyDecimals = 2;
    return s;
}

void checkFloatFormatCases(const std::vector<FloatFormatCase>& cases, const TFormatSettings& settings) {
    for (const FloatFormatCase& c : cases)
        EXPECT_EQ(utf8(FloatToStrF(c.value, c.format, c.precision, c.digits, settings)), c.expected)
            << static_cast<double>(c.value) << " format " << static_cast<int>(c.format) << " " << c.precision << " "
            << c.digits;
}

// ffGeneral ignores digits and keeps precision significant digits, so 12345.678 with 6 gives
// 12345.7. A precision of 3 turns 99.99 into 100 in every format. Values that round to zero in the
// fixed formats lose their sign, so -0.001 gives "0.00". The general form switches to an exponent
// below 1e-5, so 1e-6 gives "1E-6".
TEST(FloatToStrFTest, AllFormats) {
    // Expected values produced by the platform's routines (FloatToStrF with euroSettings).
    const std::vector<FloatFormatCase> cases = {
        {1234.5L, ffGeneral, 15, 2, "1234.5"},
        {1234.5L, ffExponent, 15, 2, "1.23450000000000E+03"},
        {1234.5L, ffFixed, 15, 2, "1234.50"},
        {1234.5L, ffNumber, 15, 2, "1,234.50"},
        {1234.5L, ffCurrency, 15, 2, "1,234.50 EUR"},
        {-1234.5L, ffGeneral, 15, 2, "-1234.5"},
        {-1234.5L, ffExponent, 15, 2, "-1.23450000000000E+03"},
        {-1234.5L, ffFixed, 15, 2, "-1234.50"},
        {-1234.5L, ffNumber, 15, 2, "-1,234.50"},
        {-1234.5L, ffCurrency, 15, 2, "-1,234.50 EUR"},
        {0.0L, ffGeneral, 15, 2, "0"},
        {0.0L, ffExponent, 15, 2, "0.00000000000000E+00"},
        {0.0L, ffFixed, 15, 2, "0.00"},
        {0.0L, ffNumber, 15, 2, "0.00"},
        {0.0L, ffCurrency, 15, 2, "0.00 EUR"},
        {0.000123L, ffGeneral, 15, 3, "0.000123"},
        {0.000123L, ffExponent, 15, 3, "1.23000000000000E-004"},
        {0.000123L, ffFixed, 15, 3, "0.000"},
        {0.000123L, ffNumber, 15, 3, "0.000"},
        {0.000123L, ffCurrency, 15, 3, "0.000 EUR"},
        {0.000012345L, ffGeneral, 15, 4, "0.000012345"},
        {0.000012345L, ffExponent, 15, 4, "1.23450000000000E-0005"},
        {0.000012345L, ffFixed, 15, 4, "0.0000"},
        {0.000012345L, ffNumber, 15, 4, "0.0000"},
        {0.000012345L, ffCurrency, 15, 4, "0.0000 EUR"},
        {1e15L, ffGeneral, 15, 2, "1E15"},
        {1e15L, ffExponent, 15, 2, "1.00000000000000E+15"},
        {1e14L, ffGeneral, 15, 2, "100000000000000"},
        {1e14L, ffExponent, 15, 2, "1.00000000000000E+14"},
        {1e14L, ffFixed, 15, 2, "100000000000000.00"},
        {1e14L, ffNumber, 15, 2, "100,000,000,000,000.00"},
        {1e14L, ffCurrency, 15, 2, "100,000,000,000,000.00 EUR"},
        {1234567.0L, ffGeneral, 15, 0, "1234567"},
        {1234567.0L, ffExponent, 15, 0, "1.23456700000000E+6"},
        {1234567.0L, ffFixed, 15, 0, "1234567"},
        {1234567.0L, ffNumber, 15, 0, "1,234,567"},
        {1234567.0L, ffCurrency, 15, 0, "1,234,567 EUR"},
        {12345.678L, ffGeneral, 6, 2, "12345.7"},
        {12345.678L, ffExponent, 6, 2, "1.23457E+04"},
        {-0.001L, ffGeneral, 15, 2, "-0.001"},
        {-0.001L, ffExponent, 15, 2, "-1.00000000000000E-03"},
        {-0.001L, ffFixed, 15, 2, "0.00"},
        {-0.001L, ffNumber, 15, 2, "0.00"},
        {-0.001L, ffCurrency, 15, 2, "0.00 EUR"},
        {1e-5L, ffGeneral, 15, 2, "0.00001"},
        {1e-5L, ffExponent, 15, 2, "1.00000000000000E-05"},
        {1e-5L, ffFixed, 15, 2, "0.00"},
        {1e-5L, ffNumber, 15, 2, "0.00"},
        {1e-5L, ffCurrency, 15, 2, "0.00 EUR"},
        {1e-6L, ffGeneral, 15, 2, "1E-6"},
        {1e-6L, ffExponent, 15, 2, "1.00000000000000E-06"},
        {1e-6L, ffFixed, 15, 2, "0.00"},
        {1e-6L, ffNumber, 15, 2, "0.00"},
        {1e-6L, ffCurrency, 15, 2, "0.00 EUR"},
        {99.99L, ffGeneral, 3, 1, "100"},
        {99.99L, ffExponent, 3, 1, "1.00E+2"},
        {99.99L, ffFixed, 3, 1, "100.0"},
        {99.99L, ffNumber, 3, 1, "100.0"},
        {99.99L, ffCurrency, 3, 1, "100.0 EUR"},
        {5.0L, ffGeneral, 15, 5, "5"},
        {5.0L, ffExponent, 15, 5, "5.00000000000000E+0000"},
        {5.0L, ffFixed, 15, 5, "5.00000"},
        {5.0L, ffNumber, 15, 5, "5.00000"},
        {5.0L, ffCurrency, 15, 5, "5.00000 EUR"},
        {kInf, ffGeneral, 15, 2, "+Inf"},
        {kInf, ffExponent, 15, 2, "+Inf"},
        {kInf, ffFixed, 15, 2, "+Inf"},
        {-kInf, ffGeneral, 15, 2, "-Inf"},
        {-kInf, ffExponent, 15, 2, "-Inf"},
        {-kInf, ffFixed, 15, 2, "-Inf"},
    };
    checkFloatFormatCases(cases, euroSettings());
}

// The value is first rounded to precision significant digits and then padded to digits decimals:
// 12345.678 with 6 becomes 12345.7 and then "12345.70". When the integer part has more digits than
// precision, as the sixteen of 1e15 against 15, the general form is used instead.
TEST(FloatToStrFTest, FixedFormatsHonourThePrecision) {
    // The reference implementation ignores the precision in the fixed formats. The platform
    // rounds to `precision` significant digits first and falls back to the general format
    // when the integer digits do not fit, as its documentation says; so do these.
    const std::vector<FloatFormatCase> cases = {
        {12345.678L, ffFixed, 6, 2, "12345.70"},
        {12345.678L, ffNumber, 6, 2, "12,345.70"},
        {1e15L, ffFixed, 15, 2, "1E15"},
        {1e15L, ffCurrency, 15, 2, "1E15"},
        {999999999999999.0L, ffNumber, 15, 2, "999,999,999,999,999.00"},
        {1e100L, ffFixed, 15, 2, "1E100"},  // not a hundred digits of binary noise
        // Infinities are written as such in every format (the reference writes "+,Inf").
        {kInf, ffNumber, 15, 2, "+Inf"},
        {-kInf, ffCurrency, 15, 2, "-Inf"},
    };
    checkFloatFormatCases(cases, euroSettings());
}

// CurrencyFormat indexes the four positive layouts and NegCurrFormat the sixteen negative ones in
// table order. A precision of 18 keeps rounding out of the picture.
TEST(FloatToStrFTest, CurrencyLayouts) {
    // The platform's sixteen negative and four positive currency layouts.
    TFormatSettings s = euroSettings();
    s.CurrencyString = u"$";
    const char* positive[] = {"$1.50", "1.50$", "$ 1.50", "1.50 $"};
    for (int f = 0; f < 4; ++f) {
        s.CurrencyFormat = f;
        EXPECT_EQ(utf8(FloatToStrF(1.5L, ffCurrency, 18, 2, s)), positive[f]) << f;
    }
    const char* negative[] = {"($1.50)", "-$1.50", "$-1.50", "$1.50-", "(1.50$)", "-1.50$", "1.50-$", "1.50$-",
                              "-1.50 $", "-$ 1.50", "1.50 $-", "$ 1.50-", "$ -1.50", "1.50- $", "($ 1.50)", "(1.50 $)"};
    for (int f = 0; f < 16; ++f) {
        s.NegCurrFormat = f;
        EXPECT_EQ(utf8(FloatToStrF(-1.5L, ffCurrency, 18, 2, s)), negative[f]) << f;
    }
}

// ---- FormatFloat ----

struct PictureCase {
    const char16_t* picture;
    long double value;
    const char* expected;
};

void checkPictureCases(const std::vector<PictureCase>& cases, const TFormatSettings& settings) {
    for (const PictureCase& c : cases) {
        EXPECT_EQ(utf8(FormatFloat(c.picture, c.value, settings)), c.expected)
            << Utf16ToUtf8(c.picture) << " " << static_cast<double>(c.value);
    }
}

// '0' always writes a digit and '#' only a significant one. A ',' anywhere turns on grouping by
// threes, and a '.' sets the decimal point, with later placeholders past a second '.' adding
// decimals ("0.0.0" gives 5.50). E+ always writes the exponent sign and E- only a negative one.
// Quoted text and stray letters are copied, '%' is literal with no scaling, and an unclosed quote
// runs to the end. Sections split by ';' give positive;negative;zero, and a negative section drops
// the automatic minus.
TEST(FormatFloatTest, Pictures) {
    TFormatSettings s;
    s.DecimalSeparator = u'.';
    s.ThousandSeparator = u',';
    // Expected values produced by the platform's routines with these settings.
    const std::vector<PictureCase> cases = {
        {u"0.00", 1234.567L, "1234.57"},
        {u"#,##0.00", 1234567.891L, "1,234,567.89"},
        {u"#,##0.00", -1234567.891L, "-1,234,567.89"},
        {u"#.##", 0.5L, ".5"},
        {u"#", 0.0L, ""},
        {u"0", 0.0L, "0"},
        {u"#.##", 0.0L, ""},
        {u"", 1234.5L, "1234.5"},
        {u"", 0.1L, "0.1"},
        {u"0.###", 1.5L, "1.5"},
        {u"0.###", 1.23456L, "1.235"},
        {u"000", 7.0L, "007"},
        {u"000.000", -7.1L, "-007.100"},
        {u"#,###", 123.0L, "123"},
        {u"#,##0", 1234.0L, "1,234"},
        {u",0", 1234567.0L, "1,234,567"},
        {u"0,", 1234567.0L, "1,234,567"},
        {u"#,##0.00", 0.5L, "0.50"},
        {u"0,000,000", 12.0L, "0,000,012"},
        {u"#,#", 1234567.8L, "1,234,568"},
        {u"#,##0", -1234567.0L, "-1,234,567"},
        {u"0.00E+00", 1234.5L, "1.23E+03"},
        {u"0.00E-00", 1234.5L, "1.23E03"},
        {u"0.00e+0", 0.00012345L, "1.23e-4"},
        {u"0.00E-00", 0.00012345L, "1.23E-04"},
        {u"##0.0E+0", 12345.0L, "123.5E+2"},
        {u"#.##E+000", 0.0L, "0E+000"},
        {u"0E+0", 5.0L, "5E+0"},
        {u"0.0E+0", -0.000456L, "-4.6E-4"},
        {u"0.00E+00", 0.5L, "5.00E-01"},
        {u"0.##E+00", 100.0L, "1E+02"},
        {u"#E+0", 123.0L, "1E+2"},
        {u"00.00E+00", 1234.5L, "12.35E+02"},
        {u"#,##0.0E+0", 1234567.0L, "1,234.6E+3"},
        {u"0.00E+00", 9.999L, "1.00E+01"},
        {u"0.00E+00", -1e-300L, "-1.00E-300"},
        {u"0E+00", 1e300L, "1E+300"},
        {u"###0.00E-0", 0.000123456L, "1234.56E-7"},
        {u"0.0##E+00", 1.5e10L, "1.5E+10"},
        {u"#.#E+0", 0.5L, "5E-1"},
        {u".00E+0", 123.0L, ".12E+3"},
        {u"\"abc\"0", 5.0L, "abc5"},
        {u"'x'0.0'y'", 5.0L, "x5.0y"},
        {u"0 \"kg\"", 5.0L, "5 kg"},
        {u"0%", 0.5L, "1%"},
        {u"$#,##0.00", 1234.5L, "$1,234.50"},
        {u"\"a;b\"0", 1.0L, "a;b1"},
        {u"0\"", 1.0L, "1"},
        {u"0 'abc", 1.0L, "1 abc"},
        {u"\\0", 5.0L, "\\5"},
        {u"\"abc\"0", -5.0L, "-abc5"},
        {u"$#,##0.00", -1234.5L, "-$1,234.50"},
        {u"\"(\" 0 \")\"", -5.0L, "-( 5 )"},
        {u"0.0E+0", -1234.0L, "-1.2E+3"},
        {u"x", 5.0L, "x"},
        {u"abc", -5.0L, "-abc"},
        {u"#x#", 12.0L, "1x2"},
        {u"0a0b0", 12345.0L, "123a4b5"},
        {u"0a.0b0", 12.345L, "12a.3b5"},
        {u"0.00;(0.00)", -5.5L, "(5.50)"},
        {u"0.00;(0.00);\"zero\"", 0.0L, "zero"},
        {u"0.00;-0.00;\"zero\"", 0.001L, "0.00"},
        {u"0.00;(0.00)", 0.0L, "0.00"},
        {u";0.0", 1.5L, "1.5"},
        {u";0.0", -1.5L, "1.5"},
        {u"0.0#;", 1.5L, "1.5"},
        {u"\"pos\";\"neg\"", -1.0L, "neg"},
        {u"\"pos\";\"neg\";\"zero\"", 0.0L, "zero"},
        {u"0.00;\"neg\"", -0.001L, "neg"},
        {u"0.00;-0.00;\"zero\"", 1e-11L, "0.00"},
        {u";;\"zero\"", 0.0L, "zero"},
        {u"0.0", 0.05L, "0.1"},
        {u"0.0", 0.15L, "0.2"},
        {u"0.0", 0.25L, "0.3"},
        {u"0.0", -0.05L, "-0.1"},
        {u"0", 0.5L, "1"},
        {u"0", 1.5L, "2"},
        {u"0", 2.5L, "3"},
        {u"0", -2.5L, "-3"},
        {u"0", -0.4L, "-0"},
        {u"0.00", -0.001L, "-0.00"},
        {u"0.00", 0.005L, "0.01"},
        {u"0.00", 1.115L, "1.12"},
        {u"0.00", 1.125L, "1.13"},
        {u"0.00", 1.005L, "1.01"},
        {u"0", 0.49999999999999999L, "0"},
        {u"0.00", 1e22L, "1E22"},
        {u"0.00", 1e17L, "1E17"},
        {u"0.00", 123456789012345678.0L, "1.23456789012346E17"},
        {u"#,##0", 1e18L, "1E18"},
        {u"0", 99999999999999999.0L, "99999999999999999"},
        {u"0.00", 12345678901234567.8L, "12345678901234568.00"},
        {u"0.###############", 0.1L, "0.1"},
        {u"00.00", 1.5L, "01.50"},
        {u"#0.0#", 1.5L, "1.5"},
        {u"#0.0#", 1.456L, "1.46"},
        {u"0.0.0", 5.5L, "5.50"},
        {u"0,000.0", 1234.5L, "1,234.5"},
        {u"0.0##", 1.2L, "1.2"},
        {u"0.#0", 1.2L, "1.20"},
        {u"#0", 0.2L, "0"},
        {u".##", 0.5L, ".5"},
        {u".00", 12.5L, "12.50"},
        {u"0.0E", 5.0L, "5.0E"},
        {u"0.0E+", 5.0L, "5.0E+"},
        {u"0 E+0", 5.0L, "5 E+0"},
        {u"0.0E+00\"x\"", 5.0L, "5.0E+00x"},
        {u"0.00", kInf, "+Inf"},
        {u"0.00", -kInf, "-Inf"},
    };
    // Halves round away from zero (2.5 gives 3, -2.5 gives -3). A negative value that rounds to
    // zero keeps its minus ("-0", "-0.00"). Past seventeen integer digits the general form is
    // used, so 1e17 gives "1E17" while 99999999999999999 is written in full.
    checkPictureCases(cases, s);
}

// The picture always uses ',' and '.'; the settings' characters replace them in the output,
// including the space as a group separator.
TEST(FormatFloatTest, RegionalSeparators) {
    TFormatSettings s;
    s.DecimalSeparator = u',';
    s.ThousandSeparator = u'.';
    // Expected values produced by the platform's routines with these settings.
    checkPictureCases({
        {u"#,##0.00", 1234567.891L, "1.234.567,89"},
        {u"0.0", 1.5L, "1,5"},
        {u"0,0", 1234.0L, "1.234"},
        {u"0.0E+0", 1234.0L, "1,2E+3"},
    }, s);
    s.ThousandSeparator = u' ';
    checkPictureCases({
        {u"#,##0.00", 1234567.891L, "1 234 567,89"},
    }, s);
}

// An empty negative section reuses the first section with a leading minus. Optional decimals that
// round to nothing are dropped as for zero, and NaN is written as "Nan".
TEST(FormatFloatTest, ConsistentWhereTheReferenceIsNot) {
    TFormatSettings s;
    s.DecimalSeparator = u'.';
    s.ThousandSeparator = u',';
    checkPictureCases(
        {
            // An empty negative section falls back to the first section with a minus sign
            // (the reference gives "-5", dropping the section's decimals).
            {u"0.00;;\"zero\"", -5.0L, "-5.00"},
            // Optional decimals that round away are dropped as they are for 0 (the reference
            // gives "0.0" for 0.04 but "" for 0 with "#.##").
            {u"#0.#", 0.04L, "0"},
            {u"#.##", 0.001L, ""},
            // NaN is written, not raised (the reference raises an invalid operation).
            {u"0.00", std::numeric_limits<long double>::quiet_NaN(), "Nan"},
        },
        s);
}

// Quoted bytes in the 8-bit picture are copied as they are, and the no-break space separator comes
// out as its two UTF-8 bytes.
TEST(FormatFloatTest, EightBitPicture) {
    SetAnsiCodePage("UTF-8");
    TFormatSettings s;
    s.DecimalSeparator = u',';
    s.ThousandSeparator = u'\u00A0';  // no-break space: two bytes in UTF-8
    AnsiString picture("#,##0.00 \"\xE2\x82\xAC\"");  // the euro sign in quotes
    EXPECT_EQ(FormatFloat(picture, 1234.5L, s).str(), "1\xC2\xA0" "234,50 \xE2\x82\xAC");
    SetAnsiCodePage("");
}

// ---- The built-in's fixed text and rounding ----

TEST(FloatToFixed12Test, TwelveDecimalsWithADot) {
    // The saved copy is restored after the checks, which are all EXPECTs and so never end the test
    // early.
    TFormatSettings saved = FormatSettings;
    FormatSettings.DecimalSeparator = u',';  // must not matter
    struct Case {
        long double value;
        const char* expected;
    };
    // Expected values produced by the platform's routines (Str with twelve decimals).
    const Case cases[] = {
        {1.5L, "1.500000000000"},
        {static_cast<long double>(0.1), "0.100000000000"},
        {1.0L / 3, "0.333333333333"},
        {1e20L, "100000000000000000000.000000000000"},
        {-2.5L, "-2.500000000000"},
        {0, "0.000000000000"},
        {-0.0L, "-0.000000000000"},
        {-0.0000000000001L, "-0.000000000000"},
        {0.0000000000015L, "0.000000000002"},
        {0.0000000000005L, "0.000000000001"},
        {2.0000000000005L, "2.000000000001"},
        {kInf, "+Inf"},
        {-kInf, "-Inf"},
        {std::numeric_limits<long double>::quiet_NaN(), "Nan"},
    };
    // The output always has a '.' and twelve decimals whatever the settings, and the twelfth
    // decimal rounds halves up (0.0000000000015 gives ...002). Negative zero and tiny negatives
    // keep the minus, and 1e20 is written with all its integer digits.
    for (const Case& c : cases) EXPECT_EQ(utf8(FloatToFixed12(c.value)), c.expected) << static_cast<double>(c.value);
    FormatSettings = saved;
}

TEST(RoundTest, HalvesGoToTheEvenNeighbour) {
    // Expected values produced by the platform's routines.
    EXPECT_EQ(Round(2.5L), 2);
    EXPECT_EQ(Round(3.5L), 4);
    EXPECT_EQ(Round(-2.5L), -2);
    EXPECT_EQ(Round(-0.5L), 0);
    EXPECT_EQ(Round(0.5L), 0);
    EXPECT_EQ(Round(1.5L), 2);
    EXPECT_EQ(Round(2.5000001L), 3);
    EXPECT_EQ(Round(-1e18L), -1000000000000000000);
    EXPECT_THROW(Round(1e19L), EInvalidOp);
    EXPECT_THROW(Round(std::numeric_limits<long double>::quiet_NaN()), EInvalidOp);
}

// ---- Decimal digits ----

TEST(DecimalDigitsTest, HalvesRoundAwayFromZeroAndCarry) {
    // Digits holds the significant digits with no trailing zeros, and the value is 0.Digits ×
    // 10^Exponent: "1" with exponent 2 is 10, and "13" with exponent 4 is 1300.
    DecimalDigits d = SignificantDigits(9.9996L, 4);
    EXPECT_EQ(d.Digits, "1");  // 9.9996 -> 10.00
    EXPECT_EQ(d.Exponent, 2);
    d = SignificantDigits(-0.125L, 2);
    EXPECT_TRUE(d.Negative);
    EXPECT_EQ(d.Digits, "13");  // an exact half goes up
    EXPECT_EQ(d.Exponent, 0);
    // The double 1.005 lies just below 1.005; rounded to 15 digits the tail of nines carries up to
    // "1005", while 17 and 18 digits show the nines.
    d = SignificantDigits(static_cast<long double>(1.005), 15);  // 1.00499999999999989...
    EXPECT_EQ(d.Digits, "1005");
    d = SignificantDigits(static_cast<long double>(1.005), 17);
    EXPECT_EQ(d.Digits, "10049999999999999");
    d = SignificantDigits(static_cast<long double>(1.005), 18);
    EXPECT_EQ(d.Digits, "100499999999999989");
    // Rounding works on the digits already held, so the 18-digit 1.00499... drops to 1.00. A
    // negative count rounds left of the point, so 1250 to hundreds gives 1300.
    RoundToDecimals(d, 2);
    EXPECT_EQ(d.Digits, "1");  // 1.00
    d = SignificantDigits(0.006L, 18);
    RoundToDecimals(d, 2);
    EXPECT_EQ(d.Digits, "1");  // 0.01
    EXPECT_EQ(d.Exponent, -1);
    d = SignificantDigits(0.004L, 18);
    RoundToDecimals(d, 2);
    EXPECT_TRUE(d.IsZero());
    d = SignificantDigits(1250.0L, 18);
    RoundToDecimals(d, -2);
    EXPECT_EQ(d.Digits, "13");  // 1300
    EXPECT_EQ(d.Exponent, 4);
    EXPECT_TRUE(SignificantDigits(0.0L, 5).IsZero());
}

}  // namespace
}  // namespace rtl
