#include "csv/field_table.h"

#include <unicode/ucnv.h>

#include <string_view>
#include <utility>

#include "platform/codepage.h"

namespace tav {

namespace {

// Whether every character of the code page is one byte (ICU's maximum character size), so
// that bytes can stand for characters one to one.
bool IsSingleByteCodePage(const std::string& codePage) {
    UErrorCode error = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(codePage.c_str(), &error);
    if (U_FAILURE(error)) return false;
    const bool singleByte = ucnv_getMaxCharSize(converter) == 1;
    ucnv_close(converter);
    return singleByte;
}

// The character of every byte of a single-byte code page, decoded as the text decoder decodes
// them; false when a byte does not give exactly one UTF-16 unit.
bool DecodeEveryByte(const std::string& codePage, std::array<char16_t, 256>& chars) {
    std::array<char, 256> bytes{};
    for (std::size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<char>(b);
    const rtl::UnicodeString decoded = rtl::DecodeBytes(std::string_view(bytes.data(), bytes.size()), codePage);
    if (decoded.size() != chars.size()) return false;
    for (std::size_t b = 0; b < chars.size(); ++b) chars[b] = decoded.view()[b];
    return true;
}

RoleTable RolesOfUnits(char16_t delimiter) {
    RoleTable roles{};
    for (std::size_t u = 0; u < roles.size(); ++u) roles[u] = RolesOfChar(static_cast<char16_t>(u), delimiter);
    return roles;
}

// UTF-8 bytes: ASCII bytes are their characters, the others only parts of characters.
RoleTable RolesOfUtf8Bytes(char16_t delimiter) {
    RoleTable roles{};
    for (std::size_t b = 0; b < 0x80; ++b) roles[b] = RolesOfChar(static_cast<char16_t>(b), delimiter);
    return roles;
}

RoleTable RolesOfCodePageBytes(const std::array<char16_t, 256>& chars, char16_t delimiter) {
    RoleTable roles{};
    for (std::size_t b = 0; b < roles.size(); ++b) roles[b] = RolesOfChar(chars[b], delimiter);
    return roles;
}

}  // namespace

FieldTable FieldTable::FromFileBytes(std::string bytes, char16_t delimiter) {
    FieldTable table;
    const rtl::DetectedText detected = rtl::DetectTextFormat(bytes);
    table.format_ = detected.format;
    const std::string& codePage = table.format_.codePage;
    const auto textStart = static_cast<std::size_t>(detected.text.data() - bytes.data());
    if (!rtl::IsUtf16Encoding(table.format_.encoding)) {
        // A delimiter outside ASCII would be several UTF-8 bytes: such text is split as UTF-16.
        if (rtl::IsUtf8CodePage(codePage) && delimiter < 0x80) {
            table.storage_ = Storage::Utf8Bytes;
            table.SplitBytes(std::move(bytes), textStart, RolesOfUtf8Bytes(delimiter), delimiter);
            return table;
        }
        if (IsSingleByteCodePage(codePage) && DecodeEveryByte(codePage, table.byteChars_)) {
            table.storage_ = Storage::CodePageBytes;
            table.SplitBytes(std::move(bytes), textStart, RolesOfCodePageBytes(table.byteChars_, delimiter),
                             delimiter);
            return table;
        }
    }
    table.storage_ = Storage::Utf16Units;
    rtl::UnicodeString units = rtl::DecodeText(detected.text, table.format_);
    std::string().swap(bytes);  // the bytes are no longer needed while the text is split
    table.SplitUnits(std::move(units), delimiter);
    return table;
}

void FieldTable::SplitBytes(std::string bytes, std::size_t textStart, const RoleTable& roles, char16_t delimiter) {
    bytes_ = std::move(bytes);
    textStart_ = textStart;
    index_ = InPlaceSplitter<char>(bytes_.data() + textStart_, bytes_.size() - textStart_, roles, delimiter).Split();
}

void FieldTable::SplitUnits(rtl::UnicodeString units, char16_t delimiter) {
    units_ = std::move(units);
    const RoleTable roles = RolesOfUnits(delimiter);
    char16_t* text = units_.empty() ? nullptr : units_.unique();
    index_ = InPlaceSplitter<char16_t>(text, units_.size(), roles, delimiter).Split();
}

rtl::UnicodeString FieldTable::Field(int row, int field) const {
    const std::size_t k = index_.rowFirstFields[static_cast<std::size_t>(row)] + static_cast<std::size_t>(field);
    const std::size_t begin = index_.fieldStarts[k];
    const std::size_t length = index_.fieldStarts[k + 1] - begin;
    if (length == 0) return {};
    switch (storage_) {
        case Storage::Utf8Bytes: return rtl::Utf8ToUtf16(std::string_view(bytes_).substr(textStart_ + begin, length));
        case Storage::CodePageBytes: {
            rtl::UnicodeString text;
            text.resize(length);
            char16_t* out = text.unique();
            const char* in = bytes_.data() + textStart_ + begin;
            for (std::size_t i = 0; i < length; ++i) out[i] = byteChars_[static_cast<unsigned char>(in[i])];
            return text;
        }
        case Storage::Utf16Units: return rtl::UnicodeString(units_.view().substr(begin, length));
    }
    return {};
}

}  // namespace tav
