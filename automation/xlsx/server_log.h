// The server's log: what it left undone or did otherwise than a caller might expect, where no
// result or error can say so (a formula it could not read and therefore left as it was). Each
// message goes to the standard error stream at once and is kept until it is taken.
#pragma once

#include <string>
#include <vector>

namespace rtl::xlsx {

void LogServerMessage(const std::string& utf8);
// The messages logged since the last call, oldest first.
std::vector<std::string> TakeServerLog();

}  // namespace rtl::xlsx
