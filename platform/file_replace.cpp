// Writing a temporary file beside the target and renaming it over the target (see
// file_replace.h).
#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace rtl {

namespace {

ReplaceStageHook g_hook = nullptr;

void Reached(ReplaceStage stage) {
    if (g_hook) g_hook(stage);
}

// Removes the temporary file unless the save got through.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string pattern) : path_(std::move(pattern)) {
        fd_ = mkstemp(path_.data());
        if (fd_ < 0) {
            const int error = errno;
            path_.clear();
            throw EFileReplaceError(EFileReplaceError::CreateTemporary, error);
        }
    }
    ~TemporaryFile() {
        if (fd_ >= 0) close(fd_);
        if (!path_.empty()) unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Descriptor() const noexcept { return fd_; }
    const std::string& Path() const noexcept { return path_; }
    void Close() {
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0) throw EFileReplaceError(EFileReplaceError::WriteContent, errno);
    }
    // The file now has its final name: nothing to remove any more.
    void Keep() noexcept { path_.clear(); }

private:
    std::string path_;
    int fd_ = -1;
};

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EFileReplaceError(EFileReplaceError::WriteContent, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

EFileReplaceError::EFileReplaceError(Step step, int error)
    : Exception(AnsiString(std::strerror(error))), FailedStep(step), Error(error) {}

void SetReplaceStageHook(ReplaceStageHook hook) noexcept { g_hook = hook; }

bool IsReplaceableFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

void ReplaceFileSafely(const std::string& requested, std::string_view bytes) {
    // A link is followed: the file it names is replaced, the link stays.
    char resolved[PATH_MAX];
    const std::string path = realpath(requested.c_str(), resolved) ? std::string(resolved) : requested;
    const std::filesystem::path target(path);
    std::string folder = target.parent_path().string();
    if (folder.empty()) folder = ".";
    // Room for the marker and the random part within the longest file name.
    const std::string name = target.filename().string().substr(0, 200);
    TemporaryFile temporary(folder + "/." + name + ".tavrin-XXXXXX");
    Reached(ReplaceStage::TemporaryCreated);

    WriteAll(temporary.Descriptor(), bytes);
    Reached(ReplaceStage::ContentWritten);

    struct stat original;
    if (stat(path.c_str(), &original) == 0) {
        fchmod(temporary.Descriptor(), original.st_mode & 07777);
        if (geteuid() == 0) {
            [[maybe_unused]] const int ignored = fchown(temporary.Descriptor(), original.st_uid, original.st_gid);
        }
    } else {
        // A new file gets the permissions a plain create would give it, not the temporary's 0600.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(temporary.Descriptor(), 0666 & ~mask);
    }
    if (fsync(temporary.Descriptor()) != 0) throw EFileReplaceError(EFileReplaceError::WriteContent, errno);
    temporary.Close();
    Reached(ReplaceStage::ContentSynced);

    if (rename(temporary.Path().c_str(), path.c_str()) != 0)
        throw EFileReplaceError(EFileReplaceError::Rename, errno);
    temporary.Keep();
    Reached(ReplaceStage::Replaced);
    SyncFolder(folder);
}

}  // namespace rtl
