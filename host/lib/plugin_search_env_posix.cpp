/*
 * Fills a SearchEnvironment from this POSIX process's variables; the Windows-only fields stay
 * empty.
 */
#include <cstdlib>

#include "host/lib/plugin_search.h"

namespace tovik::host {
namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable becomes empty, which the search treats as unset.
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

SearchEnvironment currentSearchEnvironment(const std::filesystem::path& programFolder) {
    SearchEnvironment env;
    env.programFolder = programFolder;
    env.clapPath = variable("CLAP_PATH");
    env.home = variable("HOME");
    return env;
}

}  // namespace tovik::host
