// The folders the tool searches for a plug-in, in the order CLAP hosts use, on both platforms.
#include <gtest/gtest.h>

#include <fstream>

#include "host/lib/plugin_search.h"
#include "test_files.h"

namespace tovik::host {
namespace {

using Paths = std::vector<std::filesystem::path>;

// Each case pins the full folder list: the tool's own folder first, then each CLAP_PATH entry in
// order, then the per-user folder, then the system-wide one. CLAP_PATH is split on ':' on Linux
// and on ';' on Windows, and empty entries are dropped. Linux always ends with /usr/lib/clap,
// while Windows adds a folder only for each of its two variables that is set.
TEST(PluginSearch, FoldersComeInTheHostsOrder) {
    const struct {
        const char* name;
        SearchPlatform platform;
        // The five strings go by position. The first is always searched first, the second is split
        // into folders, the third is the home folder on Linux, and the last two count only on
        // Windows.
        SearchEnvironment env;
        Paths expected;
    } cases[] = {
        {"linux, everything set", SearchPlatform::Linux, {"/opt/t/bin", "/a:/b", "/home/u", "", ""},
         {"/opt/t/bin", "/a", "/b", "/home/u/.clap", "/usr/lib/clap"}},
        {"linux, empty CLAP_PATH entries skipped", SearchPlatform::Linux, {"/x", "::/a::/b:", "/h", "", ""},
         {"/x", "/a", "/b", "/h/.clap", "/usr/lib/clap"}},
        {"linux, no CLAP_PATH, no HOME", SearchPlatform::Linux, {"/x", "", "", "", ""}, {"/x", "/usr/lib/clap"}},
        {"linux, ';' is part of a folder name", SearchPlatform::Linux, {"/x", "/a;b", "", "", ""},
         {"/x", "/a;b", "/usr/lib/clap"}},
        {"linux, Windows variables ignored", SearchPlatform::Linux, {"/x", "", "", "/lad", "/cpf"},
         {"/x", "/usr/lib/clap"}},
        {"windows, everything set", SearchPlatform::Windows, {"/prog", "/a;/b", "/home/u", "/lad", "/cpf"},
         {"/prog", "/a", "/b", std::filesystem::path("/lad") / "Programs" / "Common" / "CLAP",
          std::filesystem::path("/cpf") / "CLAP"}},
        {"windows, ':' is part of a folder name", SearchPlatform::Windows, {"/prog", "C:/a;;D:/b", "", "", ""},
         {"/prog", "C:/a", "D:/b"}},
        {"windows, only the common folder", SearchPlatform::Windows, {"/prog", "", "", "", "/cpf"},
         {"/prog", std::filesystem::path("/cpf") / "CLAP"}},
    };
    // All cases share one test, so the case name is streamed into each failure message to tell
    // which row broke.
    for (const auto& c : cases) EXPECT_EQ(pluginSearchFolders(c.env, c.platform), c.expected) << c.name;
}

// Folders are tried in list order, and the first one holding a regular file with the name gives
// the result. Missing folders, folders without the name, and folders where the name is a directory
// are passed over.
TEST(PluginSearch, TheFirstFolderHoldingTheFileWins) {
    test::TempDir dir;
    for (const char* sub : {"empty", "a", "b", "named-dir"}) std::filesystem::create_directory(dir.path(sub));
    std::ofstream(dir.path("a/Tovik.clap")) << "a";
    std::ofstream(dir.path("b/Tovik.clap")) << "b";
    std::filesystem::create_directory(dir.path("named-dir/Tovik.clap"));  // a folder is no plug-in
    // The link sits under a different name, so "empty" holds an entry but none called Tovik.clap,
    // and the search must still pass it by.
    std::filesystem::create_symlink(dir.path("b/Tovik.clap"), dir.path("empty/link-target-missing"));
    const std::filesystem::path missing = dir.path("missing");
    const struct {
        Paths folders;
        std::optional<std::filesystem::path> expected;
    } cases[] = {
        {{missing, dir.path("empty"), dir.path("a"), dir.path("b")}, dir.path("a/Tovik.clap")},
        {{dir.path("b"), dir.path("a")}, dir.path("b/Tovik.clap")},
        {{dir.path("named-dir"), dir.path("b")}, dir.path("b/Tovik.clap")},
        {{missing, dir.path("empty"), dir.path("named-dir")}, std::nullopt},
        {{}, std::nullopt},
    };
    // An empty folder list, or a list where no folder matches, must give std::nullopt rather than
    // a path.
    for (const auto& c : cases) EXPECT_EQ(findInFolders(c.folders, "Tovik.clap"), c.expected);
}

}  // namespace
}  // namespace tovik::host
