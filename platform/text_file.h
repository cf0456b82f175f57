// Whole text files as lines: scripts, CSV files and string lists are read and written here.
//
// Reading: a byte-order mark selects UTF-8 (EF BB BF), UTF-16 LE (FF FE) or UTF-16 BE (FE FF);
// without one the bytes are in the system ANSI code page, unless they are not valid there (a
// Windows file on a UTF-8 locale): then they are read in the fallback code page, the legacy
// code page of the user's language or the one the user chose (fallback_codepage.h). CR LF, LF
// and CR each end a line; a final line break adds no empty line; an empty file has no lines.
//
// Writing: the byte-order mark of the encoding first (if it has one), then every line, the
// last one included, followed by the line break (CR LF unless told otherwise).
//
// Reading a file and writing it back (the IDE's save, TStrings.SaveToFile):
//
//     TextFileContent content = ReadTextFile(path);          // lines + the encoding found
//     ... change content.lines ...
//     WriteTextFile(path, content.lines, content.format);    // the same encoding again
//
// The TextFormat that ReadTextFile returns is all a writer needs to keep: written back with it,
// unchanged lines give the file's bytes again, byte for byte, whatever the encoding (a
// byte-order mark, UTF-8, a single- or a multi-byte code page) and even where the file holds
// bytes that are not valid in it (they are kept as escape units, codepage.h), provided its
// line breaks were CR LF and its last line ended with one.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ansi_string.h"
#include "platform/unicode_string.h"

namespace rtl {

enum class TextEncoding {
    Ansi,      // no byte-order mark, the system ANSI code page
    Utf8Bom,   // UTF-8 with its byte-order mark
    Utf16LE,   // UTF-16 little endian with its byte-order mark
    Utf16BE,   // UTF-16 big endian with its byte-order mark
    Fallback,  // no byte-order mark, not valid in the ANSI code page: the fallback code page
};

inline bool IsUtf16Encoding(TextEncoding encoding) {
    return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
}

struct TextFormat {
    TextEncoding encoding = TextEncoding::Ansi;
    // The code page of the bytes ("UTF-8", "UTF-16LE", "windows-1250", the ANSI code page's
    // name). An empty name means, when written, the system ANSI code page for Ansi text and the
    // fallback code page for Fallback text.
    std::string codePage;
};

struct TextFileContent {
    std::vector<UnicodeString> lines;
    TextFormat format;
};

inline constexpr std::u16string_view kCrLf = u"\r\n";

// Splits text at CR LF, LF or CR; a final line break adds no empty line.
std::vector<UnicodeString> SplitLines(std::u16string_view text);
// The lines that SplitLines finds in `text`, joined by `lineBreak` with none after the last
// line, in one pass and without a string per line (the script text a compiler reads).
UnicodeString JoinedLines(std::u16string_view text, std::u16string_view lineBreak = kCrLf);

// The steps of DecodeTextFile, for readers that keep the text in a form of their own and never
// write it back (the CSV table splits the bytes in place): the format of a whole file's bytes
// with the bytes of its text (those after the byte-order mark), and that text decoded as one
// string, where bytes that are not valid in the code page become substitution characters.
struct DetectedText {
    TextFormat format;
    std::string_view text;
};
DetectedText DetectTextFormat(std::string_view bytes);
UnicodeString DecodeText(std::string_view text, const TextFormat& format);

// Decodes the bytes of a whole text file (byte-order mark, ANSI code page, fallback), keeping
// bytes that are not valid in the code page as escape units (codepage.h).
TextFileContent DecodeTextFile(std::string_view bytes);
// The same decoded text as one string, line breaks as in the file, for readers that need no
// lines (SplitLines of `text` gives the lines of DecodeTextFile).
struct TextFileText {
    UnicodeString text;
    TextFormat format;
};
TextFileText DecodeWholeTextFile(std::string_view bytes);
// The lines of a whole text file's bytes joined by CR LF, none after the last, as 8-bit text in
// the system ANSI code page (the text a script compiler reads): what UnicodeToAnsi gives for
// JoinedLines of DecodeWholeTextFile's text. Text that is valid in a UTF-8 ANSI code page, the
// usual case, is not decoded at all: only its line breaks are rewritten.
AnsiString AnsiTextOfLines(std::string_view bytes);
// Encodes lines as a whole text file in the given format; escape units become their bytes.
AnsiString EncodeTextFile(std::span<const UnicodeString> lines, const TextFormat& format = {},
                          std::u16string_view lineBreak = kCrLf);

// Reads the bytes of a whole file; a file that cannot be opened or read raises EFOpenError.
std::string ReadFileBytes(const std::string& fileName);
// Reads a text file; a file that cannot be opened or read raises EFOpenError.
TextFileContent ReadTextFile(const std::string& fileName);
TextFileText ReadWholeTextFile(const std::string& fileName);
// Writes a text file, replacing it; a file that cannot be created raises EFCreateError, a
// failed write EWriteError.
void WriteTextFile(const std::string& fileName, std::span<const UnicodeString> lines, const TextFormat& format = {},
                   std::u16string_view lineBreak = kCrLf);

}  // namespace rtl
