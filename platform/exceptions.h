// The platform's error classes. `Exception` is the general error that carries a message text;
// the subclasses tell apart the failures that callers handle differently (conversion, integer
// and floating-point division by zero, other floating-point failures, list indexes, files and
// streams, Variants, automation, regular expressions).
#pragma once

#include <exception>
#include <string_view>
#include <utility>

#include "platform/ansi_string.h"

namespace rtl {

class Exception : public std::exception {
public:
    explicit Exception(AnsiString message) : message_(std::move(message)) {}

    const AnsiString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    AnsiString message_;
};

// Declares an error class that only adds its place in the hierarchy.
#define RTL_DECLARE_EXCEPTION(Name, Base)                               \
    class Name : public Base {                                          \
    public:                                                             \
        explicit Name(AnsiString message) : Base(std::move(message)) {} \
    }

RTL_DECLARE_EXCEPTION(EConvertError, Exception);
RTL_DECLARE_EXCEPTION(EListError, Exception);
// A class cast that the object's class does not allow ("Invalid class typecast").
RTL_DECLARE_EXCEPTION(EInvalidCast, Exception);
// An operation the object cannot perform in its state or class.
RTL_DECLARE_EXCEPTION(EInvalidOperation, Exception);

// Integer arithmetic.
RTL_DECLARE_EXCEPTION(EIntError, Exception);
RTL_DECLARE_EXCEPTION(EDivByZero, EIntError);

// Floating-point arithmetic.
RTL_DECLARE_EXCEPTION(EMathError, Exception);
RTL_DECLARE_EXCEPTION(EZeroDivide, EMathError);
RTL_DECLARE_EXCEPTION(EOverflow, EMathError);
RTL_DECLARE_EXCEPTION(EUnderflow, EMathError);
RTL_DECLARE_EXCEPTION(EInvalidOp, EMathError);

// Streams and files.
RTL_DECLARE_EXCEPTION(EStreamError, Exception);
RTL_DECLARE_EXCEPTION(EFileStreamError, EStreamError);
RTL_DECLARE_EXCEPTION(EReadError, EStreamError);
RTL_DECLARE_EXCEPTION(EWriteError, EStreamError);

// A file that cannot be opened for reading: "Unable to open file \"<name>\": <system text>".
class EFOpenError : public EFileStreamError {
public:
    explicit EFOpenError(AnsiString message) : EFileStreamError(std::move(message)) {}
    static EFOpenError ForFile(std::string_view fileName, int osError);
};

// A file that cannot be created: "Unable to create file \"<name>\": <system text>".
class EFCreateError : public EFileStreamError {
public:
    explicit EFCreateError(AnsiString message) : EFileStreamError(std::move(message)) {}
    static EFCreateError ForFile(std::string_view fileName, int osError);
};

// A failed file operation of the Pascal input/output routines, with the system error code.
class EInOutError : public Exception {
public:
    EInOutError(AnsiString message, int errorCode) : Exception(std::move(message)), ErrorCode(errorCode) {}
    int ErrorCode;
};

// Variant failures: a value that cannot take the requested type, an operator that does not
// apply to the operands, and the Variant array errors.
RTL_DECLARE_EXCEPTION(EVariantError, Exception);
RTL_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError);
RTL_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError);
RTL_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError);
RTL_DECLARE_EXCEPTION(EVariantInvalidArgError, EVariantError);
RTL_DECLARE_EXCEPTION(EVariantArrayCreateError, EVariantError);

// Automation (late-bound dispatch) failures.
RTL_DECLARE_EXCEPTION(EOleError, Exception);

// Regular-expression compile and match failures.
RTL_DECLARE_EXCEPTION(ERegExError, Exception);

#undef RTL_DECLARE_EXCEPTION

}  // namespace rtl
