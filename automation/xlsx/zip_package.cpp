// Reading and rewriting workbook packages with libzip (see zip_package.h), which is loaded when the
// first package is opened (zip_library.h).
#include "automation/xlsx/zip_package.h"

#include <algorithm>
#include <memory>

#include "automation/xlsx/zip_library.h"

namespace rtl::xlsx {

namespace {

// Deflate level of rewritten parts: files about a tenth larger than at the usual level 6, written
// in half the time.
constexpr zip_uint32_t kCompressionLevel = 3;

// The message is copied into a std::string, so it stays valid after the caller finalises the error
// or discards the archive that owns it.
std::string ErrorText(zip_error_t* error) { return LibZip().error_strerror(error); }

// Deleter for the archive Rewrite writes: discarding drops the archive without writing anything,
// so an exception thrown before the explicit close leaves no half-written package in the target.
struct ArchiveCloser {
    void operator()(zip_t* archive) const noexcept { LibZip().discard(archive); }
};

// Reads a whole source (a finished in-memory archive) into a string.
std::string ReadSource(zip_source_t* source) {
    // Reads in 64 KiB chunks until source_read returns 0. On a read error the source is closed
    // before throwing, so the caller's guard can still free it.
    const ZipLibrary& libzip = LibZip();
    if (libzip.source_open(source) < 0) throw PackageError(ErrorText(libzip.source_error(source)));
    std::string out;
    char buffer[1 << 16];
    for (;;) {
        const zip_int64_t n = libzip.source_read(source, buffer, sizeof buffer);
        if (n < 0) {
            libzip.source_close(source);
            throw PackageError(ErrorText(libzip.source_error(source)));
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    libzip.source_close(source);
    return out;
}

// Case folding covers ASCII only: 'A'–'Z' are lowered by adding 32, and every other byte, UTF-8
// bytes included, must match exactly. For example, "[Content_Types].xml" and "[content_types].XML"
// are the same name.
bool SameName(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// bytes_ is initialised before the body runs, and the buffer source is created with freep 0. The
// archive therefore reads straight from this object's own string for its whole life.
ZipPackage::ZipPackage(std::string bytes) : bytes_(std::move(bytes)) {
    const ZipLibrary& libzip = LibZip();
    zip_error_t error;
    libzip.error_init(&error);
    zip_source_t* source = libzip.source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
    if (!source) {
        const std::string text = ErrorText(&error);
        libzip.error_fini(&error);
        throw PackageError(text);
    }
    // ZIP_CHECKCONS makes the open check the central directory for consistency. If the open fails,
    // the archive never took the source, so it is freed here.
    archive_ = libzip.open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive_) {
        libzip.source_free(source);
        const std::string text = ErrorText(&error);
        libzip.error_fini(&error);
        throw PackageError(text);
    }
    libzip.error_fini(&error);
    // Names are taken in index order, so names_[i] is entry i. Rewrite relies on this when it
    // passes i to stat_index and source_zip.
    const zip_int64_t count = libzip.get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = libzip.get_name(archive_, static_cast<zip_uint64_t>(i), 0);
        // The destructor does not run when a constructor throws, so the open archive is discarded
        // here.
        if (!name) {
            libzip.discard(archive_);
            throw PackageError("an entry without a name");
        }
        names_.emplace_back(name);
    }
}

ZipPackage::~ZipPackage() {
    if (archive_) LibZip().discard(archive_);
}

// A linear scan that returns the name as stored. Rewrite matches `replaced` and `removed` by exact
// stored spelling, so callers should key those maps with this result.
std::optional<std::string> ZipPackage::Find(std::string_view name) const {
    for (const std::string& entry : names_)
        if (SameName(entry, name)) return entry;
    return std::nullopt;
}

// The limit is checked twice. A known stored size rejects the part before anything is
// decompressed. The running total also catches a missing or understated size: with limit 100 and
// no size, the first 65536-byte chunk already throws.
std::string ZipPackage::Read(std::string_view name, std::size_t limit) const {
    const ZipLibrary& libzip = LibZip();
    const std::string entry(name);
    const zip_int64_t index = libzip.name_locate(archive_, entry.c_str(), ZIP_FL_NOCASE);
    if (index < 0) throw PackageError("the part " + entry + " is missing");
    zip_stat_t stat;
    if (libzip.stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) < 0)
        throw PackageError("the part " + entry + " cannot be read: " + ErrorText(libzip.get_error(archive_)));
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > limit) throw PackageError("the part " + entry + " is too large");
    zip_file_t* file = libzip.fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
    if (!file) throw PackageError("the part " + entry + " cannot be read: " + ErrorText(libzip.get_error(archive_)));
    std::string out;
    if (stat.valid & ZIP_STAT_SIZE) out.reserve(static_cast<std::size_t>(stat.size));
    char buffer[1 << 16];
    for (;;) {
        const zip_int64_t n = libzip.fread(file, buffer, sizeof buffer);
        if (n < 0) {
            // The file's error text is copied before fclose releases the file that owns it.
            const std::string text = ErrorText(libzip.file_get_error(file));
            libzip.fclose(file);
            throw PackageError("the part " + entry + " is damaged: " + text);
        }
        if (n == 0) break;
        if (out.size() + static_cast<std::size_t>(n) > limit) {
            libzip.fclose(file);
            throw PackageError("the part " + entry + " is too large");
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    libzip.fclose(file);
    return out;
}

std::string ZipPackage::Rewrite(const std::map<std::string, std::string>& replaced,
                                const std::set<std::string>& removed) const {
    const ZipLibrary& libzip = LibZip();
    zip_error_t error;
    libzip.error_init(&error);
    // An empty growable buffer source; the new archive is written into it.
    zip_source_t* target = libzip.source_buffer_create(nullptr, 0, 0, &error);
    if (!target) throw PackageError(ErrorText(&error));
    // The guard frees the target on every exit. On success it drops the reference that source_keep
    // adds, after ReadSource has run.
    std::unique_ptr<zip_source_t, decltype(libzip.source_free)> targetGuard(target, libzip.source_free);
    std::unique_ptr<zip_t, ArchiveCloser> out(libzip.open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!out) throw PackageError(ErrorText(&error));
    libzip.error_fini(&error);
    // The archive frees the target when it closes; the written bytes are read after that.
    libzip.source_keep(target);

    // Builds, but does not throw, an error carrying the output archive's current libzip message;
    // each caller throws the result.
    auto failed = [&](const std::string& what) {
        return PackageError(what + ": " + ErrorText(libzip.get_error(out.get())));
    };
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const std::string& name = names_[i];
        // Both `removed` and `replaced` are matched by exact name.
        if (removed.count(name)) continue;
        zip_stat_t stat;
        libzip.stat_index(archive_, i, 0, &stat);
        const auto content = replaced.find(name);
        // New content is wrapped with freep 0, so it points into the caller's map. This works
        // because the strings outlive the close below. Other entries are copied from the source
        // archive by index.
        zip_source_t* source = content != replaced.end()
                                   ? libzip.source_buffer(out.get(), content->second.data(), content->second.size(), 0)
                                   : libzip.source_zip(out.get(), archive_, i, 0, 0, -1);
        if (!source) throw failed("cannot copy " + name);
        const zip_int64_t added = libzip.file_add(out.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (added < 0) {
            // When file_add fails, the source stays with the caller and must be freed here.
            libzip.source_free(source);
            throw failed("cannot add " + name);
        }
        const auto at = static_cast<zip_uint64_t>(added);
        // Only replaced parts are set to deflate at kCompressionLevel; copied parts keep the
        // method they were stored with.
        if (content != replaced.end() &&
            libzip.set_file_compression(out.get(), at, ZIP_CM_DEFLATE, kCompressionLevel) < 0)
            throw failed("cannot compress " + name);
        // The original modification time is carried over when the source entry has one.
        if (stat.valid & ZIP_STAT_MTIME) libzip.file_set_mtime(out.get(), at, stat.mtime, 0);
    }
    // Parts the package did not have go at the end.
    for (const auto& [name, content] : replaced) {
        // The lookup is exact, so a key that differs from an existing part only in letter case is
        // added as another entry.
        if (std::find(names_.begin(), names_.end(), name) != names_.end()) continue;
        zip_source_t* source = libzip.source_buffer(out.get(), content.data(), content.size(), 0);
        if (!source) throw failed("cannot add " + name);
        const zip_int64_t added = libzip.file_add(out.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (added < 0) {
            libzip.source_free(source);
            throw failed("cannot add " + name);
        }
        if (libzip.set_file_compression(out.get(), static_cast<zip_uint64_t>(added), ZIP_CM_DEFLATE,
                                        kCompressionLevel) < 0)
            throw failed("cannot compress " + name);
    }
    // Close writes the whole archive into the target. If it fails, `out` still owns the archive
    // and discards it.
    if (libzip.close(out.get()) < 0) throw failed("cannot write the package");
    // A successful close has freed the archive, so the pointer is released to keep ArchiveCloser
    // from discarding it again.
    out.release();
    return ReadSource(target);
}

}  // namespace rtl::xlsx
