// The Variant failures and their texts, shared by the Variant conversion, operator and array
// code. Type names are those of VarTypeAsText.
#pragma once

#include <string_view>

#include "platform/variant.h"

namespace rtl::variant_errors {

// EVariantError "Invalid variant type cast": the value does not fit the requested type (a
// text that is not a number, a number outside the range of dates, an array as a scalar).
[[noreturn]] void RaiseInvalidCast();
// EVariantTypeCastError "Could not convert variant of type (Null) into type (Double)": the
// type itself cannot be converted.
[[noreturn]] void RaiseTypeCast(TVarType from, TVarType to);
// EVariantInvalidOpError "Invalid variant operation Integer + Dispatch" / "... not String".
[[noreturn]] void RaiseInvalidOp(TVarType left, std::string_view op, TVarType right);
[[noreturn]] void RaiseInvalidUnaryOp(std::string_view op, TVarType operand);
// EVariantInvalidArgError "Invalid argument".
[[noreturn]] void RaiseInvalidArgument();
// EVariantBadIndexError "Variant array bounds error".
[[noreturn]] void RaiseBoundsError();
// EVariantArrayCreateError "Variant array cannot be created".
[[noreturn]] void RaiseArrayCreateError();

}  // namespace rtl::variant_errors
