#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/fallback_codepage.h"
#include "platform/file_replace.h"

namespace rtl {

namespace {

// The encodings that a byte-order mark announces, in the order they are looked for.
struct MarkedEncoding {
    std::string_view byteOrderMark;
    TextEncoding encoding;
    std::string_view codePage;
};
constexpr MarkedEncoding kMarkedEncodings[] = {
    {"\xEF\xBB\xBF", TextEncoding::Utf8Bom, "UTF-8"},
    {"\xFF\xFE", TextEncoding::Utf16LE, "UTF-16LE"},
    {"\xFE\xFF", TextEncoding::Utf16BE, "UTF-16BE"},
};

std::string_view byteOrderMarkOf(TextEncoding encoding) {
    for (const MarkedEncoding& marked : kMarkedEncodings) {
        if (marked.encoding == encoding) return marked.byteOrderMark;
    }
    return {};
}

// UTF-16 is decoded and encoded here rather than through a converter so that every code
// unit, an unpaired surrogate included, survives a read-write cycle.
UnicodeString decodeUtf16(std::string_view bytes, bool bigEndian) {
    UnicodeString text;
    text.resize((bytes.size() + 1) / 2);
    char16_t* out = text.unique();
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto first = static_cast<unsigned char>(bytes[i]);
        auto second = static_cast<unsigned char>(bytes[i + 1]);
        out[i / 2] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    if (bytes.size() % 2 != 0) out[bytes.size() / 2] = u'\uFFFD';  // a dangling half unit
    return text;
}

void encodeUtf16(std::u16string_view text, bool bigEndian, char* out) {
    for (char16_t unit : text) {
        auto high = static_cast<char>(unit >> 8);
        auto low = static_cast<char>(unit & 0xFF);
        *out++ = bigEndian ? high : low;
        *out++ = bigEndian ? low : high;
    }
}

std::u16string joinLines(std::span<const UnicodeString> lines, std::u16string_view lineBreak) {
    std::size_t total = 0;
    for (const UnicodeString& line : lines) total += line.size() + lineBreak.size();
    std::u16string text;
    text.reserve(total);
    for (const UnicodeString& line : lines) text.append(line.view()).append(lineBreak);
    return text;
}

std::string_view codePageForWriting(const TextFormat& format) {
    if (format.encoding == TextEncoding::Utf8Bom) return "UTF-8";
    if (!format.codePage.empty()) return format.codePage;
    return format.encoding == TextEncoding::Fallback ? FallbackCodePage() : AnsiCodePage();
}

// Decodes a file's text (the bytes after its byte-order mark); `decodeBytes` converts text in
// a code page.
UnicodeString decodeTextWith(std::string_view text, const TextFormat& format,
                             UnicodeString (*decodeBytes)(std::string_view, std::string_view)) {
    if (IsUtf16Encoding(format.encoding)) return decodeUtf16(text, format.encoding == TextEncoding::Utf16BE);
    return decodeBytes(text, format.codePage);
}

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const noexcept { return fd_; }
    // Closes now and returns the result, so that a failure of the final flush is seen.
    int close() noexcept {
        int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

}  // namespace

std::string ReadFileBytes(const std::string& fileName) {
    FileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) throw EFOpenError::ForFile(fileName, errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throw EFOpenError::ForFile(fileName, errno);
    if (S_ISDIR(info.st_mode)) throw EFOpenError::ForFile(fileName, EISDIR);

    std::string bytes;
    // The size is a hint only: special files report 0 and files may change while read.
    bytes.resize(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 4096);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(bytes.size() * 2);
        ssize_t n = ::read(file.get(), bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EFOpenError::ForFile(fileName, errno);
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);
    return bytes;
}

namespace {

// A regular file is replaced safely (a crash never leaves it half-written); a device or pipe
// is written in place.
void writeAllBytes(const std::string& fileName, std::string_view bytes) {
    if (IsReplaceableFile(fileName)) {
        try {
            ReplaceFileSafely(fileName, bytes);
        } catch (const EFileReplaceError& e) {
            if (e.FailedStep == EFileReplaceError::WriteContent) throw EWriteError("Stream write error");
            throw EFCreateError::ForFile(fileName, e.Error);
        }
        return;
    }
    FileDescriptor file(::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0) throw EFCreateError::ForFile(fileName, errno);
    while (!bytes.empty()) {
        ssize_t n = ::write(file.get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EWriteError("Stream write error");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (file.close() != 0) throw EWriteError("Stream write error");
}

}  // namespace

namespace {

// Line breaks are looked for a word at a time: four UTF-16 units or eight bytes.
template <typename CharT>
constexpr std::size_t kUnitsPerWord = sizeof(std::uint64_t) / sizeof(CharT);

// Whether one of the units in a word is below 14, as CR (13) and LF (10) are: subtracting 14
// from every unit sets a unit's top bit, where it was clear, only for such a unit.
template <typename CharT>
bool hasUnitBelow14(std::uint64_t units) {
    constexpr std::uint64_t kLanes = sizeof(CharT) == 1 ? 0x0101010101010101ull : 0x0001000100010001ull;
    constexpr std::uint64_t kTopBits = kLanes << (8 * sizeof(CharT) - 1);
    return ((units - 14 * kLanes) & ~units & kTopBits) != 0;
}

// The next line break (CR or LF) at or after `at`, or `end`. Text is passed over a word at a
// time; only a word with a unit below 14 is looked at unit by unit.
template <typename CharT>
const CharT* findLineBreak(const CharT* at, const CharT* end) {
    constexpr std::ptrdiff_t kPerWord = kUnitsPerWord<CharT>;
    for (;;) {
        for (std::uint64_t units; end - at >= kPerWord; at += kPerWord) {
            std::memcpy(&units, at, sizeof units);
            if (hasUnitBelow14<CharT>(units)) break;
        }
        const CharT* const wordEnd = end - at >= kPerWord ? at + kPerWord : end;
        for (; at != wordEnd; ++at) {
            if (*at == CharT('\r') || *at == CharT('\n')) return at;
        }
        if (at == end) return end;
    }
}

// Past the line break at `at` (CR LF counts as one).
template <typename CharT>
const CharT* skipLineBreak(const CharT* at, const CharT* end) {
    return at + ((*at == CharT('\r') && at + 1 != end && at[1] == CharT('\n')) ? 2 : 1);
}

// The lines of `text` joined by `lineBreak` into a string of the same kind: sized once for the
// most the text can become (each unit at most one line break), written straight in, then cut
// to the length written. Pages of the room that are never written are never touched either.
template <typename SharedOut, typename CharT = typename SharedOut::value_type>
SharedOut joinLines(std::basic_string_view<CharT> text, std::basic_string_view<CharT> lineBreak) {
    SharedOut joined;
    CharT* const first = joined.resizeForOverwrite(text.size() * std::max<std::size_t>(lineBreak.size(), 1));
    CharT* out = first;
    const CharT* const end = text.data() + text.size();
    const CharT* start = text.data();
    while (start != end) {
        const CharT* lineEnd = findLineBreak(start, end);
        out = std::copy(start, lineEnd, out);
        if (lineEnd == end) break;
        start = skipLineBreak(lineEnd, end);
        if (start != end) out = std::copy(lineBreak.begin(), lineBreak.end(), out);
    }
    joined.resize(static_cast<std::size_t>(out - first));
    return joined;
}

}  // namespace

std::vector<UnicodeString> SplitLines(std::u16string_view text) {
    std::vector<UnicodeString> lines;
    const char16_t* const end = text.data() + text.size();
    const char16_t* start = text.data();
    while (start != end) {
        const char16_t* lineEnd = findLineBreak(start, end);
        lines.emplace_back(std::u16string_view(start, static_cast<std::size_t>(lineEnd - start)));
        if (lineEnd == end) break;
        start = skipLineBreak(lineEnd, end);
    }
    return lines;
}

UnicodeString JoinedLines(std::u16string_view text, std::u16string_view lineBreak) {
    return joinLines<UnicodeString>(text, lineBreak);
}

DetectedText DetectTextFormat(std::string_view bytes) {
    for (const MarkedEncoding& marked : kMarkedEncodings) {
        if (bytes.starts_with(marked.byteOrderMark)) {
            return {{marked.encoding, std::string(marked.codePage)}, bytes.substr(marked.byteOrderMark.size())};
        }
    }
    const std::string& ansi = AnsiCodePage();
    if (IsValidInCodePage(bytes, ansi)) return {{TextEncoding::Ansi, ansi}, bytes};
    return {{TextEncoding::Fallback, FallbackCodePage()}, bytes};
}

UnicodeString DecodeText(std::string_view text, const TextFormat& format) {
    return decodeTextWith(text, format, DecodeBytes);
}

TextFileText DecodeWholeTextFile(std::string_view bytes) {
    DetectedText detected = DetectTextFormat(bytes);
    UnicodeString text = decodeTextWith(detected.text, detected.format, DecodeBytesLosslessly);
    return {std::move(text), std::move(detected.format)};
}

AnsiString AnsiTextOfLines(std::string_view bytes) {
    const DetectedText detected = DetectTextFormat(bytes);
    if (detected.format.encoding == TextEncoding::Ansi && IsUtf8CodePage(detected.format.codePage)) {
        // Valid UTF-8 decodes to characters that encode back to the same bytes, and no byte of
        // another character is a CR or LF: the text is its own encoded text but for the breaks.
        return joinLines<AnsiString>(detected.text, std::string_view("\r\n"));
    }
    const UnicodeString text = decodeTextWith(detected.text, detected.format, DecodeBytesLosslessly);
    return UnicodeToAnsi(JoinedLines(text.view()));
}

TextFileContent DecodeTextFile(std::string_view bytes) {
    TextFileText whole = DecodeWholeTextFile(bytes);
    return {SplitLines(whole.text.view()), std::move(whole.format)};
}

AnsiString EncodeTextFile(std::span<const UnicodeString> lines, const TextFormat& format,
                          std::u16string_view lineBreak) {
    std::u16string text = joinLines(lines, lineBreak);
    AnsiString bytes(byteOrderMarkOf(format.encoding));
    if (IsUtf16Encoding(format.encoding)) {
        std::size_t start = bytes.size();
        bytes.resize(start + text.size() * 2);
        if (!text.empty()) encodeUtf16(text, format.encoding == TextEncoding::Utf16BE, bytes.unique() + start);
    } else {
        bytes += EncodeCharsLosslessly(text, codePageForWriting(format));
    }
    return bytes;
}

TextFileContent ReadTextFile(const std::string& fileName) { return DecodeTextFile(ReadFileBytes(fileName)); }

TextFileText ReadWholeTextFile(const std::string& fileName) { return DecodeWholeTextFile(ReadFileBytes(fileName)); }

void WriteTextFile(const std::string& fileName, std::span<const UnicodeString> lines, const TextFormat& format,
                   std::u16string_view lineBreak) {
    writeAllBytes(fileName, EncodeTextFile(lines, format, lineBreak).view());
}

}  // namespace rtl
