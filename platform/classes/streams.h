// Streams of bytes: the abstract TStream (reading, writing, seeking, whole-buffer transfers,
// copying), THandleStream over an open file descriptor, TFileStream that opens a file by name,
// TCustomMemoryStream and TMemoryStream over memory, and TResourceStream over a byte blob the
// program registered (resources.h).
//
// Failures are errors a caller can catch: ReadBuffer short of its count raises EReadError
// "Stream read error", WriteBuffer short of its count EWriteError "Stream write error", a file
// that cannot be opened EFOpenError, one that cannot be created EFCreateError, both naming the
// file; a negative count reads or writes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/memory_budget.h"
#include "platform/object.h"
#include "platform/unicode_string.h"

namespace rtl {

// A resource that the program did not register: "Resource <name> not found".
class EResNotFound : public Exception {
public:
    explicit EResNotFound(AnsiString message) : Exception(std::move(message)) {}
};

// Seek origins.
inline constexpr std::uint16_t soFromBeginning = 0;
inline constexpr std::uint16_t soFromCurrent = 1;
inline constexpr std::uint16_t soFromEnd = 2;

// File modes of TFileStream: fmCreate, or one access mode ORed with one sharing mode.
inline constexpr std::uint16_t fmCreate = 0xFFFF;
inline constexpr std::uint16_t fmOpenRead = 0x0000;
inline constexpr std::uint16_t fmOpenWrite = 0x0001;
inline constexpr std::uint16_t fmOpenReadWrite = 0x0002;
inline constexpr std::uint16_t fmShareCompat = 0x0000;
inline constexpr std::uint16_t fmShareExclusive = 0x0010;
inline constexpr std::uint16_t fmShareDenyWrite = 0x0020;
inline constexpr std::uint16_t fmShareDenyRead = 0x0030;
inline constexpr std::uint16_t fmShareDenyNone = 0x0040;

class TStream : public TObject {
    RTL_CLASS(TStream, TObject)

public:
    // Up to `count` bytes into `buffer` from the position on; the number of bytes read (fewer
    // at the end, 0 beyond it).
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    // Up to `count` bytes from `buffer` at the position; the number of bytes written.
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // Moves the position by `offset` from the origin (soFromBeginning, soFromCurrent,
    // soFromEnd) and returns the new position.
    virtual std::int64_t Seek(std::int64_t offset, std::uint16_t origin) = 0;

    // Exactly `count` bytes, or EReadError / EWriteError.
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);
    // Copies `count` bytes of `source` from its position on; a count of 0 copies the whole
    // source from its start. Returns the count copied; EReadError when the source has fewer.
    std::int64_t CopyFrom(TStream* source, std::int64_t count);
    // The bytes from the position to the end (read until nothing more comes, so streams that
    // cannot tell their size work too).
    std::string ReadToEnd();

    std::int64_t Position() { return Seek(0, soFromCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, soFromBeginning); }
    // The number of bytes; the default finds it by seeking to the end (position kept).
    virtual std::int64_t Size();
    // Changes the size; EStreamError for a stream that cannot.
    virtual void SetSize(std::int64_t newSize);

    // The script's forms with a string as the buffer: the bytes are the string's own UTF-16
    // code units in memory (two bytes each). Reading fills the characters of `buffer` itself
    // (its shared block, which the script's variable holds) and at most as many bytes as it
    // holds; writing takes at most the bytes the string holds. The Buffer forms raise like
    // ReadBuffer / WriteBuffer when fewer than `count` bytes move.
    std::int64_t ReadIntoString(const UnicodeString& buffer, std::int64_t count);
    std::int64_t WriteFromString(const UnicodeString& buffer, std::int64_t count);
    void ReadBufferIntoString(const UnicodeString& buffer, std::int64_t count);
    void WriteBufferFromString(const UnicodeString& buffer, std::int64_t count);
};

// A stream over an open file descriptor, which it does not close.
class THandleStream : public TStream {
    RTL_CLASS(THandleStream, TStream)

public:
    explicit THandleStream(int handle) : handle_(handle) {}

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, std::uint16_t origin) override;
    // Truncates or extends the file (EStreamError when the descriptor refuses).
    void SetSize(std::int64_t newSize) override;
    int Handle() const noexcept { return handle_; }

protected:
    int handle_;
};

// A file opened by name, closed with the stream. fmCreate creates (or empties) the file for
// reading and writing; otherwise the low bits choose read, write or read-write access to an
// existing file. The sharing modes are accepted and have no effect (files are not locked).
class TFileStream : public THandleStream {
    RTL_CLASS(TFileStream, THandleStream)

public:
    TFileStream(const UnicodeString& fileName, std::uint16_t mode);
    ~TFileStream() override;

    const UnicodeString& FileName() const noexcept { return fileName_; }

private:
    UnicodeString fileName_;
};

// A stream over a block of memory it reads from; writing is for the descendants that own
// their memory.
class TCustomMemoryStream : public TStream {
    RTL_CLASS(TCustomMemoryStream, TStream)

public:
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, std::uint16_t origin) override;
    std::int64_t Size() override { return size_; }

    // The whole content, whatever the position.
    void SaveToStream(TStream* stream) const;
    void SaveToFile(const UnicodeString& fileName) const;
    const std::uint8_t* Memory() const noexcept { return memory_; }

protected:
    TCustomMemoryStream() = default;
    // The memory the stream reads (not owned here).
    void SetPointer(const std::uint8_t* memory, std::int64_t size) noexcept;

    const std::uint8_t* memory_ = nullptr;
    std::int64_t size_ = 0;
    std::int64_t position_ = 0;
};

// A growable memory stream owning its bytes.
class TMemoryStream : public TCustomMemoryStream {
    RTL_CLASS(TMemoryStream, TCustomMemoryStream)

public:
    TMemoryStream() = default;

    std::int64_t Write(const void* buffer, std::int64_t count) override;
    // New bytes are zero; the position moves back to the end when it lay beyond it.
    void SetSize(std::int64_t newSize) override;

    void Clear();
    // Replaces the content by the whole of `stream` (from its start) or of the file.
    void LoadFromStream(TStream* stream);
    void LoadFromFile(const UnicodeString& fileName);

private:
    void resize(std::int64_t newSize);

    // A script's bytes: under the memory ceiling, like its strings and arrays.
    std::vector<std::uint8_t, BudgetAllocator<std::uint8_t>> bytes_;
};

// A read-only stream over a resource registered with the program (resources.h). The instance
// handle is accepted for the script's signature and ignored: the program has one set of
// resources. A missing name raises EResNotFound "Resource <name> not found".
class TResourceStream : public TCustomMemoryStream {
    RTL_CLASS(TResourceStream, TCustomMemoryStream)

public:
    TResourceStream(std::intptr_t instance, const UnicodeString& resName, const UnicodeString& resType);
    // A resource named by number is found under "#<number>".
    static TResourceStream* CreateFromId(std::intptr_t instance, int resId, const UnicodeString& resType);

    // Resources cannot be changed: EStreamError "Can't write to a read-only resource stream".
    std::int64_t Write(const void* buffer, std::int64_t count) override;
};

}  // namespace rtl
