// Feeds arbitrary bytes to the disassembler: it must list or refuse, never crash or read
// outside its input (the sanitizers watch the reads).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/common/disassembler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view image(reinterpret_cast<const char*>(data), size);
  const ps::Disassembly result = ps::DisassembleImage(image);
  // Exactly one of listing and error carries the outcome.
  if (result.ok == result.listing.empty() || result.ok != result.error.empty()) std::abort();
  return 0;
}
