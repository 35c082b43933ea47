// Loading a shared library by path and finding its symbols: dlopen on Linux, LoadLibraryW on
// Windows.
#pragma once

#include <string>

namespace tovik::host {

// Opens the library at an absolute path. Returns null and sets `error` (one line) on failure.
void* openSharedLibrary(const std::string& absolutePath, std::string& error);
// The address of an exported symbol, or null.
void* sharedLibrarySymbol(void* library, const char* name);
void closeSharedLibrary(void* library);

}  // namespace tovik::host
