/*
 * Fills a SearchEnvironment from this Windows process's variables through _wgetenv; home stays
 * empty, so only the Windows folders are added.
 */
#include <cstdlib>

#include "host/lib/plugin_search.h"

namespace tovik::host {
namespace {

// Wide: folder names outside the ANSI code page survive.
std::wstring variable(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    // An unset variable yields an empty string, exactly like an empty one.
    return value == nullptr ? std::wstring() : std::wstring(value);
}

}  // namespace

SearchEnvironment currentSearchEnvironment(const std::filesystem::path& programFolder) {
    SearchEnvironment env;
    env.programFolder = programFolder;
    env.clapPath = variable(L"CLAP_PATH");
    env.localAppData = variable(L"LOCALAPPDATA");
    env.commonProgramFiles = variable(L"COMMONPROGRAMFILES");
    return env;
}

}  // namespace tovik::host
