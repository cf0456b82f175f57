// The server's wording of a failed safe save.
#include "automation/xlsx/safe_save.h"

namespace rtl::xlsx {

// Only EFileReplaceError is translated: its FailedStep picks the wording, any step other than
// creating the temporary or writing the content reads as a failed replacement, and the platform's
// message follows the wording.
void ReplaceFileSafely(const std::string& path, std::string_view bytes) {
    try {
        rtl::ReplaceFileSafely(path, bytes);
    } catch (const EFileReplaceError& e) {
        const char* what = e.FailedStep == EFileReplaceError::CreateTemporary ? "cannot create a file in the folder: "
                           : e.FailedStep == EFileReplaceError::WriteContent  ? "cannot write the new file: "
                                                                              : "cannot replace the file: ";
        throw SaveError(what + e.Message().str());
    }
}

}  // namespace rtl::xlsx
