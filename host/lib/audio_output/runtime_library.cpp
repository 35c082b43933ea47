/*
 * Opens the library with every symbol resolved at once and kept local, and records the first thing
 * missing as a one-line reason.
 */
#include "host/lib/audio_output/runtime_library.h"

#include <dlfcn.h>

namespace tovik::host {

RuntimeLibrary::RuntimeLibrary(const char* what, const char* soname) : what_(what), soname_(soname) {
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) why_ = what_ + "'s library " + soname_ + " is not installed";
}

void* RuntimeLibrary::symbol(const char* name) {
    if (handle_ == nullptr) return nullptr;
    void* address = dlsym(handle_, name);
    // Only the first missing function is named.
    if (address == nullptr && why_.empty()) why_ = what_ + "'s library " + soname_ + " lacks " + name;
    return address;
}

}  // namespace tovik::host
