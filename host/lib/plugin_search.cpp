/*
 * Builds the ordered list of CLAP search folders from a SearchEnvironment, finds the first regular
 * file of a given name among them, and joins them into one line for messages.
 */
#include "host/lib/plugin_search.h"

namespace tovik::host {
namespace {

using Native = std::filesystem::path::string_type;

// Splits list at separator, skipping empty pieces; with ':' the list "a::b:" gives "a" and "b".
// The <= test lets an empty trailing piece end the loop, and an empty list adds nothing.
void appendClapPath(const Native& list, Native::value_type separator, std::vector<std::filesystem::path>& out) {
    std::size_t start = 0;
    while (start <= list.size()) {
        auto end = list.find(separator, start);
        if (end == Native::npos) end = list.size();
        if (end > start) out.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

std::vector<std::filesystem::path> pluginSearchFolders(const SearchEnvironment& env, SearchPlatform platform) {
    std::vector<std::filesystem::path> folders;
    if (!env.programFolder.empty()) folders.push_back(env.programFolder);
    const bool windows = platform == SearchPlatform::Windows;
    // Windows uses ';' because its paths contain ':' after the drive letter.
    appendClapPath(env.clapPath, static_cast<Native::value_type>(windows ? ';' : ':'), folders);
    if (windows) {
        if (!env.localAppData.empty()) folders.push_back(env.localAppData / "Programs" / "Common" / "CLAP");
        if (!env.commonProgramFiles.empty()) folders.push_back(env.commonProgramFiles / "CLAP");
    } else {
        if (!env.home.empty()) folders.push_back(env.home / ".clap");
        // This system folder is added whatever the environment holds.
        folders.emplace_back("/usr/lib/clap");
    }
    return folders;
}

std::optional<std::filesystem::path> findInFolders(const std::vector<std::filesystem::path>& folders,
                                                   const std::string& fileName) {
    for (const auto& folder : folders) {
        const auto candidate = folder / fileName;
        std::error_code ec;
        // With an error_code, a folder that cannot be read counts as a miss instead of throwing.
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::string describeSearch(const std::vector<std::filesystem::path>& folders) {
    std::string text;
    for (const auto& folder : folders) {
        // Puts separators only between entries, so no folders gives an empty string.
        if (!text.empty()) text += ", ";
        text += folder.string();
    }
    return text;
}

}  // namespace tovik::host
