// tavrin-disasm IMAGE_FILE: prints the listing of a bytecode image.
// Exit codes: 0 listed, 1 malformed image (message on stderr), 2 wrong usage or unreadable file.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "engine/common/disassembler.h"

namespace {

// Exit statuses; ExitListed also serves as the status for --help.
constexpr int ExitListed = 0;
constexpr int ExitMalformed = 1;
constexpr int ExitUsage = 2;

void PrintUsage(std::ostream& out) {
  out << "Usage: tavrin-disasm IMAGE_FILE\n"
         "\n"
         "Prints the header, the type, procedure and variable tables and the instructions of\n"
         "every script procedure of a compiled bytecode image.\n"
         "\n"
         "Notation: Tn type n, Pn procedure n, Gn global variable n, Base+n / Base-n a stack\n"
         "item relative to the frame's return address, Tn(value) a constant of type n.\n"
         "Code positions are decimal offsets within the procedure's block.\n"
         "\n"
         "Exit status: 0 listed, 1 malformed image (the reason goes to standard error),\n"
         "2 wrong usage or unreadable file.\n";
}

// The whole file, or empty with `error` set (a directory or a read error counts as unreadable).
std::optional<std::string> ReadWholeFile(const char* path, std::string& error) {
  // Opened in binary mode so the image bytes arrive unchanged.
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[1 << 16];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
  const bool failed = std::ferror(file) != 0;
  // errno is saved before fclose, which could overwrite it.
  const int readErrno = errno;
  std::fclose(file);
  if (failed) {
    error = std::strerror(readErrno);
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  // --help or -h counts only as the sole argument; any other argument count is a usage error.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage(std::cout);
    return ExitListed;
  }
  if (argc != 2) {
    PrintUsage(std::cerr);
    return ExitUsage;
  }
  std::string error;
  const std::optional<std::string> image = ReadWholeFile(argv[1], error);
  if (!image) {
    std::cerr << "tavrin-disasm: cannot read " << argv[1] << ": " << error << "\n";
    return ExitUsage;
  }
  // The whole file content is passed to the disassembler; any failure to parse it is reported as a
  // malformed image.
  const ps::Disassembly result = ps::DisassembleImage(*image);
  if (!result.ok) {
    std::cerr << "tavrin-disasm: " << argv[1] << ": " << result.error << "\n";
    return ExitMalformed;
  }
  std::cout << result.listing;
  return ExitListed;
}
