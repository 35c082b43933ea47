// `tovik snapshot` and the GUI lines of `tovik info`, through the tool itself. Without DISPLAY
// the tool starts and stops its own virtual X server.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../host/test_files.h"

namespace tovik::test {
namespace {

// Width and height from a PNG's header, or zeros.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& path) {
  // Reads the first 24 bytes: the 8-byte signature, then the IHDR chunk's length and type, then
  // its width and height; a shorter file gives zeros.
  std::ifstream in(path, std::ios::binary);
  unsigned char header[24] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return {0, 0};
  // Big-endian 32-bit word at a byte offset, as PNG stores it; width sits at offset 16 and height
  // at 20.
  const auto be32 = [&](int at) {
    return std::uint32_t(header[at]) << 24 | std::uint32_t(header[at + 1]) << 16 |
           std::uint32_t(header[at + 2]) << 8 | header[at + 3];
  };
  // Only bytes 1 to 3 of the signature are checked, which is enough to tell a PNG from a missing
  // or partly written file.
  if (header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return {0, 0};
  return {be32(16), be32(20)};
}

// Every run loads the plug-in under test, whatever the case's own arguments.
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
  // All cases write to the same path, and each file is removed so the next case measures only its
  // own output.
  for (const auto& c : cases) {
    const std::string out = dir.path("editor.png");
    std::vector<std::string> args{"snapshot", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = tovik(args);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    // For example, screen scale 2 with scale 0.65 gives 1400 × 0.65 × 2 = 1820 wide and 700 × 0.65
    // × 2 = 910 high.
    EXPECT_EQ(pngSize(out), std::make_pair(c.width, c.height)) << testing::PrintToString(c.options);
    std::filesystem::remove(out);
  }
}

TEST_F(Snapshot, ErrorsAreOneLineExitTwoAndNoFile) {
  cli::writeAudioFileAtomically(dir.path("in.wav"), noise(2, 4800, 48000, 0.5), cli::SampleFormat::F32,
                                SF_FORMAT_WAV);
  cli::writeBytesAtomically(dir.path("state.bin"), std::vector<std::uint8_t>(80, 0));
  ASSERT_EQ(mkfifo(dir.path("pipe.png").c_str(), 0644), 0);
  // Every case below must leave the directory exactly as it is now: no new file, no overwritten
  // input, and the FIFO still a FIFO.
  const auto before = dir.entries();
  // Each case fails: an output path that is also an input, a scale outside 0.65 to 1.5, a FIFO or
  // a missing directory as output, a pointer at x 1400 on a 1400-wide window, a pointer and a
  // press together, an absent input, an unknown parameter, and screen scale 0.
  const std::vector<std::vector<std::string>> cases{
      {"snapshot", dir.path("in.wav"), "--input", dir.path("in.wav"), "--seconds", "1"},
      {"snapshot", dir.path("state.bin"), "--state", dir.path("state.bin")},
      {"snapshot", dir.path("editor.png"), "--scale", "2"},
      {"snapshot", dir.path("editor.png"), "--scale", "0.5"},
      {"snapshot", dir.path("editor.png"), "--scale", "0.649"},
      {"snapshot", dir.path("editor.png"), "--scale", "1.501"},
      {"snapshot", dir.path("pipe.png")},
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
    // The error is a single line: exactly one newline in stderr.
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    EXPECT_EQ(dir.entries(), before) << args.back();
  }
  // The inputs that doubled as output paths still hold their original contents.
  EXPECT_EQ(cli::readAudioFile(dir.path("in.wav")).audio.frames(), 4800u);
  EXPECT_EQ(cli::readBytes(dir.path("state.bin")).size(), 80u);
}

// The children of a process, by their command names.
std::vector<std::pair<pid_t, std::string>> childrenOf(pid_t parent) {
  std::vector<std::pair<pid_t, std::string>> children;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    // Only numeric entries under /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(e.path() / "status");
    std::string line, command;
    pid_t ppid = -1;
    while (std::getline(status, line)) {
      // rfind with position 0 is a prefix test.
      if (line.rfind("Name:", 0) == 0) std::istringstream(line.substr(5)) >> command;
      if (line.rfind("PPid:", 0) == 0) ppid = std::stoi(line.substr(5));
    }
    if (ppid == parent) children.emplace_back(std::stoi(name), command);
  }
  return children;
}

// Gone, or a zombie nobody has reaped yet.
bool processEnded(pid_t pid) {
  // A status file that cannot be opened means the process is gone, so the loop is skipped and true
  // is returned.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("State:", 0) == 0) return line.find('Z') != std::string::npos;
  return true;
}

// Whether a process holds a socket: the tool's first is its connection to the X server.
bool holdsASocket(pid_t pid) {
  std::error_code ec;
  // The error_code overloads turn a process that vanished mid-scan into an empty loop instead of
  // an exception.
  for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const auto target = std::filesystem::read_symlink(e.path(), ec);
    if (!ec && target.string().rfind("socket:", 0) == 0) return true;
  }
  return false;
}

// A kill while the editor plays stops the private X server too (one that has not yet
// announced its display ends by itself when the tool's end of the pipe closes).
TEST_F(Snapshot, ATerminatedSnapshotStopsItsXServer) {
  cli::writeAudioFileAtomically(dir.path("in.wav"), noise(2, 4800, 48000, 0.5), cli::SampleFormat::F32,
                                SF_FORMAT_WAV);
  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    // 120 seconds of playback keeps the tool running long enough to be killed mid-snapshot.
    RunningProgram snapshot(TOVIK_TOOL_PATH, {"snapshot", dir.path("editor.png"), "--input", dir.path("in.wav"),
                                              "--seconds", "120", "--plugin", TOVIK_PLUGIN_PATH});
    pid_t server = -1;
    // Waits until the tool has its Xvfb child and holds a socket, so the signal lands after the
    // connection exists.
    ASSERT_TRUE(pollFor([&] {
      for (const auto& [pid, command] : childrenOf(snapshot.pid()))
        if (command == "Xvfb") server = pid;
      return server > 0 && holdsASocket(snapshot.pid());
    }, 60.0));
    kill(snapshot.pid(), sig);
    const RunResult r = snapshot.wait(60.0);
    // For example, SIGTERM (15) must end the tool with status 143.
    EXPECT_EQ(r.exitCode, 128 + sig) << r.stderrText;
    // A zombie counts as ended, since the killed tool cannot reap it.
    EXPECT_TRUE(pollFor([&] { return processEnded(server); }, 30.0)) << "Xvfb " << server << " still runs";
    EXPECT_FALSE(std::filesystem::exists(dir.path("editor.png")));
  }
}

TEST(ToolInfo, ListsTheEditor) {
  const RunResult r = tovik({"info"});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  // Each line must match exactly, spacing included, but may appear anywhere in the output.
  for (const char* line : {"gui:         x11 (embedded)\n", "  size        1400 x 700 (default)\n",
                           "  limits      910 x 455 to 2100 x 1050\n",
                           "  resizing    horizontal and vertical, aspect 1400:700\n"})
    EXPECT_NE(r.stdoutText.find(line), std::string::npos) << line << r.stdoutText;
}

}  // namespace
}  // namespace tovik::test
