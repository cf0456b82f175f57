/*
 * Implements the float, extended, text and patch codecs of ByteWriter and ByteReader on top of
 * their integer primitives. Floats travel as their IEEE bit patterns through the uint32 and uint64
 * paths. Extended values are the first 10 bytes of the native long double, a layout the
 * static_asserts pin down. Texts are length-prefixed, and when the body is short the reader moves
 * back before the prefix, so a failed text read consumes nothing.
 */
#include "engine/common/byte_io.h"

#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace ps {

namespace {

// Bytes of the x87 80-bit format that carry the value (64-bit mantissa, sign and exponent);
// the rest of a long double is padding.
constexpr std::size_t ExtendedBytes = 10;

// The value's bytes are copied as they lie in memory, so only a little-endian build matches the
// format.
static_assert(std::endian::native == std::endian::little,
              "extended values are copied straight from the x87 long double layout");
static_assert(std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= ExtendedBytes,
              "long double must be the x87 80-bit format");

}  // namespace

void ByteWriter::writeF32(float value) { writeU32(std::bit_cast<std::uint32_t>(value)); }

void ByteWriter::writeF64(double value) { writeU64(std::bit_cast<std::uint64_t>(value)); }

void ByteWriter::writeExtended(long double value) {
    // The buffer holds a whole long double; only its first ExtendedBytes bytes are appended, and
    // the padding is dropped.
    char bytes[sizeof(long double)];
    std::memcpy(bytes, &value, sizeof value);
    out_.append(bytes, ExtendedBytes);
}

void ByteWriter::writeShortText(std::string_view text) {
    // The length prefix is a single byte, so 255 is the most it can record.
    if (text.size() > 255) throw std::length_error("text longer than 255 bytes for a byte length");
    writeU8(static_cast<std::uint8_t>(text.size()));
    writeBytes(text);
}

void ByteWriter::writeLongText(std::string_view text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("text too long for a uint32 length");
    writeU32(static_cast<std::uint32_t>(text.size()));
    writeBytes(text);
}

void ByteWriter::writeWideText(std::u16string_view text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("text too long for a uint32 length");
    writeU32(static_cast<std::uint32_t>(text.size()));
    // Each UTF-16 unit adds exactly two bytes.
    out_.reserve(out_.size() + 2 * text.size());
    for (char16_t unit : text) writeU16(unit);
}

void ByteWriter::patchU32(std::size_t offset, std::uint32_t value) {
    // Written as two comparisons so offset + 4 cannot overflow: with size 10, offset 6 writes
    // bytes 6 to 9, and offset 7 throws because only 3 bytes remain.
    if (offset > out_.size() || out_.size() - offset < 4) throw std::out_of_range("patch beyond the written bytes");
    for (int i = 0; i < 4; ++i) out_[offset + i] = static_cast<char>(value >> (8 * i));
}

std::optional<float> ByteReader::readF32() {
    auto bits = readU32();
    if (!bits) return std::nullopt;
    return std::bit_cast<float>(*bits);
}

std::optional<double> ByteReader::readF64() {
    auto bits = readU64();
    if (!bits) return std::nullopt;
    return std::bit_cast<double>(*bits);
}

std::optional<long double> ByteReader::readExtended() {
    auto bytes = readBytes(ExtendedBytes);
    if (!bytes) return std::nullopt;
    long double value = 0;
    // Zeroing raw gives the long double's padding bytes a defined zero value instead of leftover
    // stack contents.
    char raw[sizeof(long double)] = {};
    std::memcpy(raw, bytes->data(), ExtendedBytes);
    std::memcpy(&value, raw, sizeof value);
    return value;
}

std::optional<std::string_view> ByteReader::readShortText() { return readCountedText(1); }

std::optional<std::string_view> ByteReader::readLongText() { return readCountedText(4); }

std::optional<std::string_view> ByteReader::readCountedText(std::size_t lengthBytes) {
    const std::size_t start = position();
    // lengthBytes is 1 or 4, read into a uint32 either way.
    auto length = readLittleEndian<std::uint32_t>(lengthBytes);
    if (!length) return std::nullopt;
    auto text = readBytes(*length);
    // Moving back undoes the prefix: a prefix of 5 with only 3 bytes left returns nullopt with the
    // position before the prefix.
    if (!text) seek(start);
    return text;
}

std::optional<std::u16string> ByteReader::readWideText() {
    const std::size_t start = position();
    auto count = readU32();
    if (!count) return std::nullopt;
    // Comparing against remaining() / 2 avoids overflowing count * 2: with 7 bytes left, a count
    // of 4 fails because 4 > 3.
    if (*count > remaining() / 2) {
        seek(start);
        return std::nullopt;
    }
    std::u16string text(*count, u'\0');
    // The check above guarantees two bytes for every unit, so each readU16 here has a value.
    for (char16_t& unit : text) unit = *readU16();
    return text;
}

}  // namespace ps
