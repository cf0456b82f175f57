// libzip, loaded when the first package is opened rather than when the program starts. libzip
// brings libcrypto, libbz2 and zlib with it; loaded at start-up their relocations and
// initialisers cost a run about 1.7 MB of resident memory even when it never opens a workbook.
// The server calls libzip only through this table; the library's header still declares the
// functions, so every pointer has the exact type of its function.
#pragma once

#include <zip.h>

namespace rtl::xlsx {

// The functions of libzip the package code calls, one row each, named without their "zip_"
// prefix: the member `open_from_source` is zip_open_from_source.
#define TAVRIN_ZIP_FUNCTIONS(X) \
    X(close)                    \
    X(discard)                  \
    X(error_fini)               \
    X(error_init)               \
    X(error_strerror)           \
    X(fclose)                   \
    X(file_add)                 \
    X(file_get_error)           \
    X(file_set_mtime)           \
    X(fopen_index)              \
    X(fread)                    \
    X(get_error)                \
    X(get_name)                 \
    X(get_num_entries)          \
    X(name_locate)              \
    X(open_from_source)         \
    X(set_file_compression)     \
    X(source_buffer)            \
    X(source_buffer_create)     \
    X(source_close)             \
    X(source_error)             \
    X(source_free)              \
    X(source_keep)              \
    X(source_open)              \
    X(source_read)              \
    X(source_zip)               \
    X(stat_index)

struct ZipLibrary {
#define TAVRIN_ZIP_POINTER(name) decltype(&::zip_##name) name;
    TAVRIN_ZIP_FUNCTIONS(TAVRIN_ZIP_POINTER)
#undef TAVRIN_ZIP_POINTER
};

// The loaded library; the first call loads it (thread-safe) and it stays loaded. Throws
// PackageError (zip_package.h) when the library or one of its functions cannot be found.
const ZipLibrary& LibZip();

}  // namespace rtl::xlsx
