// TStream's whole-buffer transfers, copying and the script's string-buffer forms; the file
// descriptor streams.
#include "platform/classes/streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace rtl {

namespace {

// The largest number of bytes moved per read or write (61440), which bounds the temporary buffers
// below.
constexpr std::int64_t kCopyChunk = 0xF000;

// The byte length of a UTF-16 string, two bytes per code unit: a 5-character string gives 10.
std::int64_t stringBytes(const UnicodeString& s) noexcept {
    return static_cast<std::int64_t>(s.size() * sizeof(char16_t));
}

}  // namespace

TClass TStream::StaticClass() {
    static const TClassInfo info = TClassInfo("TStream", TObject::StaticClass());
    return &info;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    // Counts of zero or less skip the call; unlike Read, a short transfer here is an error.
    if (count > 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    if (count > 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream* source, std::int64_t count) {
    if (!source) throw EStreamError("Stream read error");
    // A count of 0 means the whole source, so the source is rewound first and its current position
    // is ignored; negative counts copy nothing and return 0.
    if (count == 0) {
        source->SetPosition(0);
        count = source->Size();
    }
    if (count < 0) return 0;
    // The buffer holds one chunk at most: copying 100000 bytes takes a 61440-byte read and write,
    // then a 38560-byte one.
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min(count, kCopyChunk)));
    for (std::int64_t left = count; left > 0;) {
        const std::int64_t n = std::min(left, kCopyChunk);
        source->ReadBuffer(chunk.data(), n);
        WriteBuffer(chunk.data(), n);
        left -= n;
    }
    return count;
}

std::string TStream::ReadToEnd() {
    std::string bytes;
    std::size_t used = 0;
    while (true) {
        // The string grows by one chunk before each read and is trimmed to the bytes actually read
        // at the end; a short read does not stop the loop, only a read returning 0 or less does.
        bytes.resize(used + static_cast<std::size_t>(kCopyChunk));
        const std::int64_t n = Read(bytes.data() + used, kCopyChunk);
        if (n <= 0) break;
        used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);
    return bytes;
}

std::int64_t TStream::Size() {
    // The offset of the end is the size; the position found first is restored afterwards.
    const std::int64_t position = Seek(0, soFromCurrent);
    const std::int64_t size = Seek(0, soFromEnd);
    Seek(position, soFromBeginning);
    return size;
}

void TStream::SetSize(std::int64_t) { throw EStreamError("Stream does not support changing its size"); }

std::int64_t TStream::ReadIntoString(const UnicodeString& buffer, std::int64_t count) {
    // The count is capped at the string's byte length, so a 3-character buffer takes at most 6
    // bytes whatever count asks.
    count = std::min(count, stringBytes(buffer));
    if (count <= 0) return 0;
    // The script reads into its own string: the characters are written where they are.
    auto* chars = static_cast<char16_t*>(buffer.raw());
    return Read(chars, count);
}

std::int64_t TStream::WriteFromString(const UnicodeString& buffer, std::int64_t count) {
    count = std::min(count, stringBytes(buffer));
    if (count <= 0) return 0;
    return Write(buffer.data(), count);
}

void TStream::ReadBufferIntoString(const UnicodeString& buffer, std::int64_t count) {
    if (count > 0 && ReadIntoString(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBufferFromString(const UnicodeString& buffer, std::int64_t count) {
    if (count > 0 && WriteFromString(buffer, count) != count) throw EWriteError("Stream write error");
}

// ---- THandleStream ----

TClass THandleStream::StaticClass() {
    static const TClassInfo info = TClassInfo("THandleStream", TStream::StaticClass());
    return &info;
}

// Loops until count bytes arrive, read reports end of file (0) or an error; interrupted calls are
// retried, so pipes and terminals that hand out partial reads still fill the buffer.
std::int64_t THandleStream::Read(void* buffer, std::int64_t count) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(handle_, bytes + done, static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

// The same loop as Read: partial writes continue, EINTR retries, and the bytes written so far are
// returned on failure.
std::int64_t THandleStream::Write(const void* buffer, std::int64_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(handle_, bytes + done, static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

std::int64_t THandleStream::Seek(std::int64_t offset, std::uint16_t origin) {
    // Any origin other than soFromCurrent or soFromEnd is taken as the start.
    const int whence = origin == soFromCurrent ? SEEK_CUR : origin == soFromEnd ? SEEK_END : SEEK_SET;
    const off_t position = ::lseek(handle_, static_cast<off_t>(offset), whence);
    // A stream that cannot seek (or a position before the start) reports -1, as the platform's does.
    return position < 0 ? -1 : static_cast<std::int64_t>(position);
}

void THandleStream::SetSize(std::int64_t newSize) {
    // The position is read before truncating so that a shrink past it can move the position to the
    // new end; a negative size is refused without calling ftruncate.
    const std::int64_t position = Position();
    if (newSize < 0 || ::ftruncate(handle_, static_cast<off_t>(newSize)) != 0)
        throw EStreamError(AnsiString("Stream size could not be changed: ") + std::strerror(errno));
    // Growing the file leaves the position where it was.
    if (position > newSize) SetPosition(newSize);
}

// ---- TFileStream ----

TClass TFileStream::StaticClass() {
    static const TClassInfo info = TClassInfo("TFileStream", THandleStream::StaticClass());
    return &info;
}

namespace {

// The UTF-16 name is converted to UTF-8 for open.
int openFile(const UnicodeString& fileName, std::uint16_t mode) {
    const std::string name = Utf16ToUtf8(fileName.view());
    if (mode == fmCreate) {
        // fmCreate empties an existing file; the 0666 permissions are reduced by the process
        // umask, and O_CLOEXEC keeps the descriptor out of programs started by exec.
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) throw EFCreateError::ForFile(name, errno);
        return fd;
    }
    int flags = O_RDONLY;
    // Only the two low bits choose the access, so sharing bits change nothing: fmOpenWrite |
    // fmShareDenyNone (0x41) still gives O_WRONLY, and the value 3 falls back to read-only.
    switch (mode & 0x3) {
        case fmOpenWrite: flags = O_WRONLY; break;
        case fmOpenReadWrite: flags = O_RDWR; break;
        default: break;
    }
    const int fd = ::open(name.c_str(), flags | O_CLOEXEC);
    if (fd < 0) throw EFOpenError::ForFile(name, errno);
    return fd;
}

}  // namespace

TFileStream::TFileStream(const UnicodeString& fileName, std::uint16_t mode)
    : THandleStream(openFile(fileName, mode)), fileName_(fileName) {}

// Unlike THandleStream, this class closes the descriptor that its constructor opened.
TFileStream::~TFileStream() {
    if (handle_ >= 0) ::close(handle_);
}

}  // namespace rtl
