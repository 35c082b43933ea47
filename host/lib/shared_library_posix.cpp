#include <dlfcn.h>

#include "host/lib/shared_library.h"

namespace tovik::host {

void* openSharedLibrary(const std::string& absolutePath, std::string& error) {
    void* handle = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : "unknown error";
    }
    return handle;
}

void* sharedLibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

void closeSharedLibrary(void* library) { dlclose(library); }

}  // namespace tovik::host
