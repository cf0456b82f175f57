// Writing a temporary file beside the target and renaming it over the target (see safe_save.h).
#include "automation/xlsx/safe_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace rtl::xlsx {

namespace {

SaveStageHook g_hook = nullptr;

void Reached(SaveStage stage) {
    if (g_hook) g_hook(stage);
}

std::string SystemText(int error) { return std::strerror(error); }

// Removes the temporary file unless the save got through.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string pattern) : path_(std::move(pattern)) {
        fd_ = mkstemp(path_.data());
        if (fd_ < 0) {
            const int error = errno;
            path_.clear();
            throw SaveError("cannot create a file in the folder: " + SystemText(error));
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
        if (close(fd) != 0) throw SaveError("cannot write the new file: " + SystemText(errno));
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
            throw SaveError("cannot write the new file: " + SystemText(errno));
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

void SetSaveStageHook(SaveStageHook hook) noexcept { g_hook = hook; }

void ReplaceFileSafely(const std::string& path, std::string_view bytes) {
    const std::filesystem::path target(path);
    std::string folder = target.parent_path().string();
    if (folder.empty()) folder = ".";
    // Room for the marker and the random part within the longest file name.
    const std::string name = target.filename().string().substr(0, 200);
    TemporaryFile temporary(folder + "/." + name + ".tavrin-XXXXXX");
    Reached(SaveStage::TemporaryCreated);

    WriteAll(temporary.Descriptor(), bytes);
    Reached(SaveStage::ContentWritten);

    struct stat original;
    if (stat(path.c_str(), &original) == 0) {
        fchmod(temporary.Descriptor(), original.st_mode & 07777);
        if (geteuid() == 0) {
            [[maybe_unused]] const int ignored = fchown(temporary.Descriptor(), original.st_uid, original.st_gid);
        }
    }
    if (fsync(temporary.Descriptor()) != 0) throw SaveError("cannot write the new file: " + SystemText(errno));
    temporary.Close();
    Reached(SaveStage::ContentSynced);

    if (rename(temporary.Path().c_str(), path.c_str()) != 0)
        throw SaveError("cannot replace the file: " + SystemText(errno));
    temporary.Keep();
    Reached(SaveStage::Replaced);
    SyncFolder(folder);
}

}  // namespace rtl::xlsx
