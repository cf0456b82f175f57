// The registry of embedded resources: a list of (name, type, bytes), searched by name and type.
#include "platform/classes/resources.h"

#include <string>
#include <vector>

namespace rtl {

namespace {

// The strings are owned copies of the name and type, while the span only points at bytes the
// registrant keeps alive.
struct Resource {
    std::string name;
    std::string type;
    std::span<const std::uint8_t> bytes;
};

// A function-local static, so the list is built on first use whatever the order of static
// initialisation.
std::vector<Resource>& registry() {
    static std::vector<Resource> resources;
    return resources;
}

char upper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Only ASCII letters compare case-insensitively: "Abc" and "aBC" match, while every other byte
// must be equal.
bool sameName(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

Resource* find(std::string_view name, std::string_view type) {
    for (Resource& r : registry()) {
        if (sameName(r.name, name) && sameName(r.type, type)) return &r;
    }
    return nullptr;
}

}  // namespace

// Registering an existing name and type again keeps the first entry and its spelling and swaps
// only the bytes, so the list holds one entry per name and type.
void RegisterResource(std::string_view name, std::string_view type, std::span<const std::uint8_t> bytes) {
    if (Resource* existing = find(name, type)) {
        existing->bytes = bytes;
        return;
    }
    registry().push_back(Resource{std::string(name), std::string(type), bytes});
}

void UnregisterResource(std::string_view name, std::string_view type) {
    std::erase_if(registry(), [&](const Resource& r) { return sameName(r.name, name) && sameName(r.type, type); });
}

// When nothing matches, `bytes` is left as the caller passed it.
bool FindResource(std::string_view name, std::string_view type, std::span<const std::uint8_t>& bytes) {
    const Resource* r = find(name, type);
    if (!r) return false;
    bytes = r->bytes;
    return true;
}

}  // namespace rtl
