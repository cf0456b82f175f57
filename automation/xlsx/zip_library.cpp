// Loading libzip on first use (see zip_library.h). The build passes the library's shared-object
// name (TAVRIN_LIBZIP_SONAME, read from the libzip it compiles against), so the version loaded
// is the one whose header the calls were compiled with.
#include "automation/xlsx/zip_library.h"

#include <dlfcn.h>

#include <string>

#include "automation/xlsx/zip_package.h"

#ifndef TAVRIN_LIBZIP_SONAME
#error "the build defines TAVRIN_LIBZIP_SONAME, the shared-object name of libzip"
#endif

namespace rtl::xlsx {

namespace {

std::string LoadError(const std::string& what) {
    const char* reason = dlerror();
    return what + (reason ? std::string(": ") + reason : std::string());
}

ZipLibrary Load() {
    // The handle is never closed: the functions stay in use until the process ends.
    void* handle = dlopen(TAVRIN_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw PackageError(LoadError("the zip library " TAVRIN_LIBZIP_SONAME " cannot be loaded"));
    ZipLibrary library{};
#define TAVRIN_ZIP_BIND(name)                                                             \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, "zip_" #name)); \
    if (!library.name) throw PackageError(LoadError("the zip library has no function zip_" #name));
    TAVRIN_ZIP_FUNCTIONS(TAVRIN_ZIP_BIND)
#undef TAVRIN_ZIP_BIND
    return library;
}

}  // namespace

const ZipLibrary& LibZip() {
    // A failed load throws out of the initialisation, so the next call tries again.
    static const ZipLibrary library = Load();
    return library;
}

}  // namespace rtl::xlsx
