// The server's saves go through the platform's safe file replacement (platform/file_replace.h);
// this header gives its failures the server's own wording.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/file_replace.h"

namespace rtl::xlsx {

class SaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using SaveStage = ReplaceStage;
inline void SetSaveStageHook(ReplaceStageHook hook) noexcept { SetReplaceStageHook(hook); }

// Writes `bytes` in place of the file `path`; SaveError says what failed ("cannot create a
// file in the folder: ...", "cannot write the new file: ...", "cannot replace the file: ...").
void ReplaceFileSafely(const std::string& path, std::string_view bytes);

}  // namespace rtl::xlsx
