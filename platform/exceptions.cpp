#include "platform/exceptions.h"

#include <cstring>
#include <string>

namespace rtl {

namespace {

// "<what> file \"<name>\": <system text>", the platform's wording for file failures.
AnsiString fileErrorText(std::string_view what, std::string_view fileName, int osError) {
    std::string text(what);
    text.append(" file \"").append(fileName).append("\": ").append(std::strerror(osError));
    return AnsiString(text);
}

}  // namespace

EFOpenError EFOpenError::ForFile(std::string_view fileName, int osError) {
    return EFOpenError(fileErrorText("Unable to open", fileName, osError));
}

EFCreateError EFCreateError::ForFile(std::string_view fileName, int osError) {
    return EFCreateError(fileErrorText("Unable to create", fileName, osError));
}

}  // namespace rtl
