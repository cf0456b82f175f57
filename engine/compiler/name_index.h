// The positions of the entries of one of the compiler's registries (types, procedures, global
// variables, constants) by upper-case name, so that a lookup does not compare the name with
// every entry: a script of thousands of procedures looks names up thousands of times.
//
// The registries are vectors that only grow during a compilation and are appended to from many
// places (the compiler's own files and the host's registrations), so the index follows its
// registry lazily: before each lookup the owner hands it the registry's current length and it
// takes in the entries added since. An entry is indexed under the name it has then; the names of
// registered entries do not change afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/common/names.h"
#include "platform/ansi_string.h"

namespace ps {

class TPSNameIndex {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // Takes in the entries from the first one not yet seen up to `count`; `nameOf(i)` gives
    // the upper-case name of entry i. A registry that became shorter is taken in again from
    // its start.
    template <typename NameOf>
    void Update(std::size_t count, const NameOf& nameOf) {
        if (count < FOlder.size()) Clear();
        while (FOlder.size() < count) Add(nameOf(FOlder.size()));
    }
    void Clear();

    // The position of the newest (oldest) entry of that name; kNone if there is none.
    std::uint32_t Newest(std::string_view upperName) const;
    std::uint32_t Oldest(std::string_view upperName) const;
    // The next older entry of the same name as the entry at `position`; kNone if none.
    std::uint32_t Older(std::uint32_t position) const { return FOlder[position]; }

private:
    void Add(const rtl::AnsiString& upperName);

    // The names' own hash (a few instructions per byte; the names are short identifiers).
    struct NameHasher {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept { return NameHash(name); }
    };

    // The newest entry of every name (the keys share the entries' strings).
    std::unordered_map<rtl::AnsiString, std::uint32_t, NameHasher, std::equal_to<>> FNewest;
    // For every entry, the next older entry of the same name.
    std::vector<std::uint32_t> FOlder;
};

}  // namespace ps
