// `tovik snapshot` and the GUI lines of `tovik info`, through the tool itself. Without DISPLAY
// the tool starts and stops its own virtual X server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../host/test_files.h"

namespace tovik::test {
namespace {

// Width and height from a PNG's header, or zeros.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[24] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return {0, 0};
  const auto be32 = [&](int at) {
    return std::uint32_t(header[at]) << 24 | std::uint32_t(header[at + 1]) << 16 |
           std::uint32_t(header[at + 2]) << 8 | header[at + 3];
  };
  if (header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return {0, 0};
  return {be32(16), be32(20)};
}

RunResult tovik(std::vector<std::string> args) {
  args.push_back("--plugin");
  args.push_back(TOVIK_PLUGIN_PATH);
  return runProgram(TOVIK_TOOL_PATH, args);
}

class Snapshot : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv("DISPLAY"); }  // a private server, never the user's screen
  TempDir dir;
};

struct SizeCase {
  std::vector<std::string> options;
  std::uint32_t width, height;
};

TEST_F(Snapshot, WritesTheWindowAtItsPhysicalSize) {
  const SizeCase cases[] = {
      {{}, 1400, 700},
      {{"--scale", "0.65"}, 910, 455},
      {{"--scale", "1.5"}, 2100, 1050},
      {{"--screen-scale", "2", "--scale", "0.65"}, 1820, 910},
  };
  for (const auto& c : cases) {
    const std::string out = dir.path("editor.png");
    std::vector<std::string> args{"snapshot", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = tovik(args);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(pngSize(out), std::make_pair(c.width, c.height)) << testing::PrintToString(c.options);
    std::filesystem::remove(out);
  }
}

TEST_F(Snapshot, ErrorsAreOneLineExitTwoAndNoFile) {
  const std::vector<std::vector<std::string>> cases{
      {"snapshot", dir.path("missing/editor.png")},
      {"snapshot", dir.path("editor.png"), "--pointer", "1400,10"},
      {"snapshot", dir.path("editor.png"), "--pointer", "10,10", "--press", "10,10"},
      {"snapshot", dir.path("editor.png"), "--input", dir.path("none.wav")},
      {"snapshot", dir.path("editor.png"), "--set", "nothing=1"},
      {"snapshot", dir.path("editor.png"), "--screen-scale", "0"},
  };
  for (const auto& args : cases) {
    const RunResult r = tovik(args);
    EXPECT_EQ(r.exitCode, 2) << args.back();
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    EXPECT_TRUE(dir.entries().empty()) << args.back();
  }
}

TEST(ToolInfo, ListsTheEditor) {
  const RunResult r = tovik({"info"});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  for (const char* line : {"gui:         x11 (embedded)\n", "  size        1400 x 700 (default)\n",
                           "  limits      910 x 455 to 2100 x 1050\n",
                           "  resizing    horizontal and vertical, aspect 1400:700\n"})
    EXPECT_NE(r.stdoutText.find(line), std::string::npos) << line << r.stdoutText;
}

}  // namespace
}  // namespace tovik::test
