// The name index of a compiler registry.
#include "engine/compiler/name_index.h"

namespace ps {

void TPSNameIndex::Clear() {
    FNewest.clear();
    FOlder.clear();
}

void TPSNameIndex::Add(const rtl::AnsiString& upperName) {
    const auto position = static_cast<std::uint32_t>(FOlder.size());
    // A new name gets this position with older link kNone; a known one passes its current newest
    // on as this entry's older link. For the names A, B, A, FOlder is [kNone, kNone, 0] and A maps
    // to 2.
    auto [slot, added] = FNewest.try_emplace(upperName, position);
    FOlder.push_back(added ? kNone : slot->second);
    slot->second = position;
}

std::uint32_t TPSNameIndex::Newest(std::string_view upperName) const {
    const auto found = FNewest.find(upperName);
    return found == FNewest.end() ? kNone : found->second;
}

std::uint32_t TPSNameIndex::Oldest(std::string_view upperName) const {
    std::uint32_t oldest = Newest(upperName);
    if (oldest == kNone) return kNone;
    while (FOlder[oldest] != kNone) oldest = FOlder[oldest];
    return oldest;
}

}  // namespace ps
