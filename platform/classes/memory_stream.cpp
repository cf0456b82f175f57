// The memory streams: reading and seeking over a block (TCustomMemoryStream), the growable
// owned block (TMemoryStream) and the read-only view of a registered resource
// (TResourceStream).
#include <algorithm>
#include <cstring>

#include "platform/classes/resources.h"
#include "platform/classes/streams.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace rtl {

// ---- TCustomMemoryStream ----

TClass TCustomMemoryStream::StaticClass() {
    static const TClassInfo info = TClassInfo("TCustomMemoryStream", TStream::StaticClass());
    return &info;
}

// Only the block is replaced; position_ is left alone, and the stream does not take ownership of
// `memory`.
void TCustomMemoryStream::SetPointer(const std::uint8_t* memory, std::int64_t size) noexcept {
    memory_ = memory;
    size_ = size;
}

std::int64_t TCustomMemoryStream::Read(void* buffer, std::int64_t count) {
    if (count <= 0 || position_ >= size_) return 0;
    // Example: size 10, position 8, count 5 copies 2 bytes and leaves the position at 10.
    const std::int64_t n = std::min(count, size_ - position_);
    std::memcpy(buffer, memory_ + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

// A plain memory block accepts no writes; the return value reports that nothing was written.
std::int64_t TCustomMemoryStream::Write(const void*, std::int64_t) { return 0; }

// Any origin other than soFromCurrent or soFromEnd counts from 0. On refusal, -1 is returned and
// the position stays unchanged.
std::int64_t TCustomMemoryStream::Seek(std::int64_t offset, std::uint16_t origin) {
    std::int64_t base = 0;
    if (origin == soFromCurrent) base = position_;
    if (origin == soFromEnd) base = size_;
    // A position before the start is refused; one beyond the end is kept (writing there
    // fills the gap with zeros).
    if (base + offset < 0) return -1;
    position_ = base + offset;
    return position_;
}

// The whole block is written from its start, whatever the current position, and this stream's
// position does not move.
void TCustomMemoryStream::SaveToStream(TStream* stream) const {
    if (stream && size_ > 0) stream->WriteBuffer(memory_, size_);
}

void TCustomMemoryStream::SaveToFile(const UnicodeString& fileName) const {
    TFileStream file(fileName, fmCreate);
    SaveToStream(&file);
}

// ---- TMemoryStream ----

TClass TMemoryStream::StaticClass() {
    static const TClassInfo info = TClassInfo("TMemoryStream", TCustomMemoryStream::StaticClass())
                                       .Creates([](TObject*) -> TObject* { return new TMemoryStream(); });
    return &info;
}

void TMemoryStream::resize(std::int64_t newSize) {
    // Example: with capacity 100 and newSize 101, 125 bytes are reserved. A smaller size keeps the
    // capacity.
    if (newSize > static_cast<std::int64_t>(bytes_.capacity())) {
        // Grow by a quarter at least, so appending byte by byte stays linear.
        const std::int64_t room = std::max(newSize, static_cast<std::int64_t>(bytes_.capacity() * 5 / 4));
        bytes_.reserve(static_cast<std::size_t>(room));
    }
    // The vector zero-fills any new bytes, and that is what fills the gap left by a seek beyond
    // the end.
    bytes_.resize(static_cast<std::size_t>(newSize));
    // The pointer is refreshed because reserve or resize can move the data.
    SetPointer(bytes_.data(), newSize);
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0 || position_ < 0) return 0;
    const std::int64_t end = position_ + count;
    // Example: size 4, position 10, count 2 resizes to 12, leaving bytes 4 to 9 as zeros.
    if (end > size_) resize(end);
    std::memcpy(bytes_.data() + position_, buffer, static_cast<std::size_t>(count));
    position_ = end;
    return count;
}

void TMemoryStream::SetSize(std::int64_t newSize) {
    if (newSize < 0) throw EStreamError("Stream size could not be changed: negative size");
    resize(newSize);
    // The position is pulled back only when it lies beyond the new end.
    if (position_ > newSize) position_ = newSize;
}

void TMemoryStream::Clear() {
    bytes_.clear();
    // shrink_to_fit asks the vector to release its memory, not just empty it.
    bytes_.shrink_to_fit();
    SetPointer(nullptr, 0);
    position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream* stream) {
    if (!stream) return;
    // The source is rewound, so all of it is loaded whatever its position was. Afterwards this
    // stream reads from its start.
    stream->SetPosition(0);
    const std::int64_t count = stream->Size();
    SetSize(count);
    if (count > 0) stream->ReadBuffer(bytes_.data(), count);
    position_ = 0;
}

void TMemoryStream::LoadFromFile(const UnicodeString& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

// ---- TResourceStream ----

TClass TResourceStream::StaticClass() {
    static const TClassInfo info = TClassInfo("TResourceStream", TCustomMemoryStream::StaticClass());
    return &info;
}

// The instance argument is not used. The bytes are a view of the registered resource, not a copy,
// and an unknown name or type raises EResNotFound.
TResourceStream::TResourceStream(std::intptr_t, const UnicodeString& resName, const UnicodeString& resType) {
    const std::string name = Utf16ToUtf8(resName.view());
    std::span<const std::uint8_t> bytes;
    if (!FindResource(name, Utf16ToUtf8(resType.view()), bytes))
        throw EResNotFound(AnsiString("Resource " + name + " not found"));
    SetPointer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

TResourceStream* TResourceStream::CreateFromId(std::intptr_t instance, int resId, const UnicodeString& resType) {
    // Example: id 12 looks up the name "#12". The caller owns the returned stream.
    return new TResourceStream(instance, UnicodeString(u"#") + Utf8ToUtf16(std::to_string(resId)).view(), resType);
}

std::int64_t TResourceStream::Write(const void*, std::int64_t) {
    // This throws, whereas the base Write only returns 0.
    throw EStreamError("Can't write to a read-only resource stream");
}

}  // namespace rtl
