// Linked into every fuzz target: the script values of one input may hold at most 64 MiB, so an
// input that grows a string or an array without end ends with "Out Of Memory" (a refused block)
// in a fraction of a second instead of a timeout or libFuzzer's out-of-memory report. The limits
// of the whole process are libFuzzer's -rss_limit_mb and -malloc_limit_mb (see README.md).
#include "platform/memory_budget.h"

namespace {

constexpr std::size_t kScriptMemoryCeiling = std::size_t(64) << 20;

[[maybe_unused]] const bool kCeilingSet = [] {
    rtl::SetMemoryCeiling(kScriptMemoryCeiling);
    return true;
}();

}  // namespace
