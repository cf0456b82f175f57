// The zip package of a workbook, held in memory: the parts it lists in their order, reading
// one part (its size limited and its checksum verified), and writing a new package in which
// some parts have new content or are left out while every other part is copied as it is
// stored, its compressed bytes untouched.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace rtl::xlsx {

// A package that cannot be opened or read: what is wrong, for a message about the file.
class PackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ZipPackage {
public:
    // The package in `bytes`, which it keeps. Fails with PackageError when it is no zip
    // archive or its directory does not hold together.
    explicit ZipPackage(std::string bytes);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // Entry names in archive order.
    const std::vector<std::string>& Names() const noexcept { return names_; }
    // The entry of that name, letter case ignored (part names are not case-sensitive).
    std::optional<std::string> Find(std::string_view name) const;
    // The content of an entry; PackageError for a damaged entry or one larger than `limit`.
    std::string Read(std::string_view name, std::size_t limit) const;

    // A new package with the entries in the same order: those in `replaced` with the new
    // content (compressed), those in `removed` left out, all others copied as stored; entries
    // of `replaced` the package does not have are added at the end.
    std::string Rewrite(const std::map<std::string, std::string>& replaced, const std::set<std::string>& removed) const;

private:
    std::string bytes_;
    zip* archive_ = nullptr;
    std::vector<std::string> names_;
};

}  // namespace rtl::xlsx
