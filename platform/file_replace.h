// Replacing a file so that it is never left half-written: the new content goes to a new file
// in the same folder, which is synced to disk, given the permissions of the file it replaces
// and then renamed over it in one step; the folder is synced last. A process that dies at any
// moment leaves either the old file or the new one (and at most a stray temporary file whose
// name starts with "." and the file's name).
#pragma once

#include <string>
#include <string_view>

#include "platform/exceptions.h"

namespace rtl {

enum class ReplaceStage { TemporaryCreated, ContentWritten, ContentSynced, Replaced };

// Called at each stage of every replacement (nullptr: nothing is called). Tests stop a process
// in the middle of a save through it.
using ReplaceStageHook = void (*)(ReplaceStage);
void SetReplaceStageHook(ReplaceStageHook hook) noexcept;

// A replacement that failed: the step and the system's error number. The file is then as it
// was and no temporary file is left.
class EFileReplaceError : public Exception {
public:
    enum Step { CreateTemporary, WriteContent, Rename };
    EFileReplaceError(Step step, int error);
    Step FailedStep;
    int Error;
};

// Writes `bytes` in place of the file `path` (a link is followed and the file it names replaced).
void ReplaceFileSafely(const std::string& path, std::string_view bytes);

// Whether `path` names something that is replaced by renaming: a regular file or nothing yet.
// Devices, pipes and other special files are written in place.
bool IsReplaceableFile(const std::string& path);

}  // namespace rtl
