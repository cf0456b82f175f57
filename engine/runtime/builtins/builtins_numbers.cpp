// Number built-ins: integer and real conversions to and from text, the real functions, and
// Inc and Dec on integer variables.
#include <cmath>
#include <cstdint>

#include "engine/common/type_classes.h"
#include "engine/runtime/builtins/builtin_support.h"
#include "engine/runtime/values/assignment.h"
#include "engine/runtime/values/standard_types.h"
#include "engine/runtime/values/value_readers.h"
#include "platform/exceptions.h"
#include "platform/float_text.h"
#include "platform/number_conversion.h"

namespace ps::builtins {

namespace {

constexpr std::int64_t Result = FunctionResult;
constexpr std::int64_t Argument = FunctionParam(1);

// Pi to the precision of the 80-bit real.
constexpr long double kPi = 3.1415926535897932385L;

// ---- Integers and text ----

bool IntToStr(TPSExec&, TPSStack& stack) {
    stack.SetUnicodeString(Result, rtl::IntToStr(stack.GetInt64(Argument)));
    return true;
}

// A text that is no number gives -1: no error.
bool StrToInt(TPSExec&, TPSStack& stack) {
    stack.SetInt(Result, rtl::StrToIntDef(stack.GetAnsiString(Argument).view(), -1));
    return true;
}

bool StrToIntDef(TPSExec&, TPSStack& stack) {
    const std::int32_t fallback = stack.GetInt(FunctionParam(2));
    stack.SetInt(Result, rtl::StrToIntDef(stack.GetAnsiString(Argument).view(), fallback));
    return true;
}

// Strict: a text that is no number raises the platform's conversion error.
bool StrToInt64(TPSExec&, TPSStack& stack) {
    stack.SetInt64(Result, rtl::StrToInt64(stack.GetAnsiString(Argument).view()));
    return true;
}

// ---- Reals ----

template <long double (*Function)(long double)>
bool RealFunction(TPSExec&, TPSStack& stack) {
    stack.SetReal(Result, Function(stack.GetReal(Argument)));
    return true;
}

long double Sine(long double x) { return std::sin(x); }
long double Cosine(long double x) { return std::cos(x); }
long double SquareRoot(long double x) { return std::sqrt(x); }
long double IntegerPart(long double x) { return std::trunc(x); }
long double Absolute(long double x) { return std::fabs(x); }

// A whole real as a 32-bit integer result (the low 32 bits of its 64-bit value). Values that
// no 64-bit integer holds are an invalid operation, as on the processor.
std::int32_t ToLongint(long double whole) {
    constexpr long double kLimit = 9223372036854775808.0L;
    if (!(whole >= -kLimit && whole < kLimit)) throw rtl::EInvalidOp("Invalid floating point operation");
    return static_cast<std::int32_t>(static_cast<std::int64_t>(whole));
}

// Halves go to the even neighbour.
bool Round(TPSExec&, TPSStack& stack) {
    stack.SetInt(Result, static_cast<std::int32_t>(rtl::Round(stack.GetReal(Argument))));
    return true;
}

bool Trunc(TPSExec&, TPSStack& stack) {
    stack.SetInt(Result, ToLongint(std::trunc(stack.GetReal(Argument))));
    return true;
}

bool Pi(TPSExec&, TPSStack& stack) {
    stack.SetReal(Result, kPi);
    return true;
}

// "." is the decimal separator whatever the regional settings say.
bool StrToFloat(TPSExec&, TPSStack& stack) {
    long double value = 0;
    if (!rtl::TryStrToFloatInvariant(stack.GetUnicodeString(Argument).view(), value))
        throw rtl::Exception("Invalid float");
    stack.SetReal(Result, value);
    return true;
}

// Fixed notation with exactly twelve decimals.
bool FloatToStr(TPSExec&, TPSStack& stack) {
    stack.SetUnicodeString(Result, rtl::FloatToFixed12(stack.GetReal(Argument)));
    return true;
}

// ---- Inc and Dec ----

// x := x + delta, computed as a 32-bit integer and stored back with the variable's own
// conversion (a Byte at 255 wraps to 0).
bool Step(TPSStack& stack, std::int32_t delta) {
    ValueRef variable;
    if (!VariableOf(stack, ProcedureParam(1), variable) || !IsNarrowIntegerCode(variable.Type->FBaseType)) return false;
    const auto value = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(ReadInt(variable.Data, variable.Type)) + static_cast<std::uint32_t>(delta));
    return AssignValue(variable.Data, variable.Type, &value, StandardType(tcS32)) == AssignStatus::Ok;
}

bool IncHandler(TPSExec*, TPSExternalProcRec*, TPSStack*, TPSStack* stack) { return Step(*stack, 1); }
bool DecHandler(TPSExec*, TPSExternalProcRec*, TPSStack*, TPSStack* stack) { return Step(*stack, -1); }

const SelectorBuiltin kNumberBuiltins[] = {
    {"INTTOSTR", 0, IntToStr},
    {"STRTOINT", 1, StrToInt},
    {"STRTOINTDEF", 2, StrToIntDef},
    {"SIN", 15, RealFunction<Sine>},
    {"COS", 16, RealFunction<Cosine>},
    {"SQRT", 17, RealFunction<SquareRoot>},
    {"ROUND", 18, Round},
    {"TRUNC", 19, Trunc},
    {"INT", 20, RealFunction<IntegerPart>},
    {"PI", 21, Pi},
    {"ABS", 22, RealFunction<Absolute>},
    {"STRTOFLOAT", 23, StrToFloat},
    {"FLOATTOSTR", 24, FloatToStr},
    {"STRTOINT64", 39, StrToInt64},
    {"INT64TOSTR", 40, IntToStr},
};

}  // namespace

std::span<const SelectorBuiltin> NumberSelectorBuiltins() { return kNumberBuiltins; }

void RegisterNumberHandlers(TPSExec& exec) {
    exec.RegisterFunctionName("INC", IncHandler, nullptr, nullptr);
    exec.RegisterFunctionName("DEC", DecHandler, nullptr, nullptr);
}

}  // namespace ps::builtins
