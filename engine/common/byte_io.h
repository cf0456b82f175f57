// Little-endian byte encoding for the image and debug-data formats.
//
// ByteWriter appends encoded values to a byte string it owns. ByteReader reads them back from
// a borrowed buffer; every read checks the remaining length first and reports a short buffer
// by returning an empty optional, leaving the position where it was. It never reads past the
// end of its buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ps {

// Stores a uint32 little-endian in the four bytes at `bytes` (for code and records put together
// in place rather than through a ByteWriter).
inline void StoreU32(char* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
}

class ByteWriter {
public:
    ByteWriter() = default;

    void writeU8(std::uint8_t value) { out_.push_back(static_cast<char>(value)); }
    void writeU16(std::uint16_t value) { writeLittleEndian(value, 2); }
    void writeU32(std::uint32_t value) { writeLittleEndian(value, 4); }
    void writeI32(std::int32_t value) { writeU32(static_cast<std::uint32_t>(value)); }
    void writeU64(std::uint64_t value) { writeLittleEndian(value, 8); }
    void writeF32(float value);
    void writeF64(double value);
    // The 10 significant bytes of the x87 80-bit format.
    void writeExtended(long double value);
    void writeBytes(std::string_view bytes) { out_.append(bytes); }

    // 8-bit text preceded by a one-byte length; longer than 255 bytes throws std::length_error.
    void writeShortText(std::string_view text);
    // 8-bit text preceded by a uint32 length.
    void writeLongText(std::string_view text);
    // uint32 character count, then the UTF-16 code units little-endian.
    void writeWideText(std::u16string_view text);

    // Overwrites four bytes already written (offset + 4 beyond size() throws std::out_of_range).
    void patchU32(std::size_t offset, std::uint32_t value);

    std::size_t size() const { return out_.size(); }
    const std::string& bytes() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void writeLittleEndian(std::uint64_t value, int byteCount) {
        for (int i = 0; i < byteCount; ++i) out_.push_back(static_cast<char>(value >> (8 * i)));
    }

    std::string out_;
};

class ByteReader {
public:
    explicit ByteReader(std::string_view data) : data_(data) {}
    ByteReader(const void* data, std::size_t size) : data_(static_cast<const char*>(data), size) {}

    std::size_t size() const { return data_.size(); }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ == data_.size(); }
    // Moves to an absolute position; false (and no move) beyond the end.
    bool seek(std::size_t position) {
        if (position > data_.size()) return false;
        pos_ = position;
        return true;
    }
    bool skip(std::size_t count) {
        if (count > remaining()) return false;
        pos_ += count;
        return true;
    }

    std::optional<std::uint8_t> readU8() { return readLittleEndian<std::uint8_t>(1); }
    std::optional<std::uint16_t> readU16() { return readLittleEndian<std::uint16_t>(2); }
    std::optional<std::uint32_t> readU32() { return readLittleEndian<std::uint32_t>(4); }
    std::optional<std::int32_t> readI32() {
        auto value = readU32();
        if (!value) return std::nullopt;
        return static_cast<std::int32_t>(*value);
    }
    std::optional<std::uint64_t> readU64() { return readLittleEndian<std::uint64_t>(8); }
    std::optional<float> readF32();
    std::optional<double> readF64();
    std::optional<long double> readExtended();

    // A view of the next count bytes (into the reader's buffer).
    std::optional<std::string_view> readBytes(std::size_t count) {
        if (count > remaining()) return std::nullopt;
        std::string_view bytes = data_.substr(pos_, count);
        pos_ += count;
        return bytes;
    }
    std::optional<std::string_view> readShortText();
    std::optional<std::string_view> readLongText();
    std::optional<std::u16string> readWideText();

private:
    // A text preceded by its length in lengthBytes bytes; on a short read nothing is consumed.
    std::optional<std::string_view> readCountedText(std::size_t lengthBytes);

    template <typename T>
    std::optional<T> readLittleEndian(std::size_t byteCount) {
        if (byteCount > remaining()) return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < byteCount; ++i)
            value |= std::uint64_t{static_cast<unsigned char>(data_[pos_ + i])} << (8 * i);
        pos_ += byteCount;
        return static_cast<T>(value);
    }

    std::string_view data_;
    std::size_t pos_ = 0;
};

}  // namespace ps
