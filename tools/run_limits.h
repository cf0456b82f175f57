// What keeps a headless run from running away: the memory ceiling of the script's values
// (--max-memory) and the stop signals (SIGINT, SIGTERM).
#pragma once

#include <cstddef>
#include <string_view>

namespace tav {

// Reads a size for --max-memory: a whole number of bytes, or of KiB, MiB or GiB with the
// suffix K, M or G (either case). False for anything else, for 0 and for sizes that do not fit.
bool ParseMemorySize(std::string_view text, std::size_t& bytes);

// The first SIGINT or SIGTERM asks the running script to stop at its next instruction, which
// ends the run as a runtime error ("Script stopped"): the report is printed and the job's
// clean-up runs (the workbook is saved and closed). A second one ends the process at once.
void InstallStopSignals();

}  // namespace tav
