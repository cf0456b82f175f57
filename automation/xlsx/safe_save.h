// Replacing a file so that it is never left half-written: the new content goes to a new file
// in the same folder, which is synced to disk, given the permissions of the file it replaces
// and then renamed over it in one step; the folder is synced last. A process that dies at any
// moment leaves either the old file or the new one (and at most a stray temporary file whose
// name starts with "." and the file's name).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace rtl::xlsx {

class SaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class SaveStage { TemporaryCreated, ContentWritten, ContentSynced, Replaced };

// Called at each stage of every save (nullptr: nothing is called). Tests stop a process in the
// middle of a save through it.
using SaveStageHook = void (*)(SaveStage);
void SetSaveStageHook(SaveStageHook hook) noexcept;

// Writes `bytes` in place of the file `path`; SaveError says what failed (the file is then
// as it was and no temporary file is left).
void ReplaceFileSafely(const std::string& path, std::string_view bytes);

}  // namespace rtl::xlsx
