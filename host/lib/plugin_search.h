// Where a .clap file is looked for when none is named, in the order CLAP hosts search: the
// folder of the running program first, then each folder of CLAP_PATH, then the platform's
// per-user and system-wide CLAP folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovik::host {

enum class SearchPlatform { Linux, Windows };

#ifdef _WIN32
inline constexpr SearchPlatform kThisSearchPlatform = SearchPlatform::Windows;
#else
inline constexpr SearchPlatform kThisSearchPlatform = SearchPlatform::Linux;
#endif

// What the search depends on, read once from the process (currentSearchEnvironment) or set by
// a test. An unset variable is empty; an empty one counts as unset.
struct SearchEnvironment {
    std::filesystem::path programFolder;
    std::filesystem::path::string_type clapPath;            // CLAP_PATH
    std::filesystem::path home;                             // HOME (Linux)
    std::filesystem::path localAppData;                     // LOCALAPPDATA (Windows)
    std::filesystem::path commonProgramFiles;               // COMMONPROGRAMFILES (Windows)
};

// The folders to look in, in order. Empty entries of CLAP_PATH are skipped; a folder whose
// variable is unset is left out.
std::vector<std::filesystem::path> pluginSearchFolders(const SearchEnvironment& env,
                                                       SearchPlatform platform = kThisSearchPlatform);

// The first folder's `fileName` that is a regular file (or a link to one), else nothing.
std::optional<std::filesystem::path> findInFolders(const std::vector<std::filesystem::path>& folders,
                                                   const std::string& fileName);

// One line for the user: the folders that were searched.
std::string describeSearch(const std::vector<std::filesystem::path>& folders);

// This process's environment, with the given folder as the program's.
SearchEnvironment currentSearchEnvironment(const std::filesystem::path& programFolder);

}  // namespace tovik::host
