/*
 * Checks that WritePng writes a file that DecodeBitmap reads back to the same 32-bit pixel values,
 * and that a failed write puts the file name in its error and leaves nothing on disk. Each test
 * makes its own scratch directory and then counts the entries in it, so a leftover temporary file
 * beside the target would also fail the test.
 */
#include "framework/gui/png_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "framework/gui/bitmap.h"

namespace tovik::gui {
namespace {

namespace fs = std::filesystem;

// The scratch directory is named from the process id, so it is the same path every time within one
// process. It is created on construction and removed with all its contents on destruction.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("tovik_png_" + std::to_string(::getpid()));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

TEST(PngWriter, WritesPixelsThatDecodeBack) {
  TempDir dir;
  // The pixels include one marked half-transparent and one all-zero, so the round trip checks more
  // than opaque colours.
  const std::uint32_t px[4] = {0xffff0000u, 0xff00ff00u, 0x80400000u /* half-transparent red */, 0u};
  const std::string file = (dir.path / "out.png").string();
  std::string error;
  // The 8 matches 2 pixels of 4 bytes per row, as the 4 does for the single pixel in the next
  // test.
  ASSERT_TRUE(WritePng(file, reinterpret_cast<const unsigned char*>(px), 2, 2, 8, &error)) << error;
  std::ifstream in(file, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  const IBitmap b = DecodeBitmap(bytes.data(), bytes.size(), "out.png");
  ASSERT_TRUE(b.IsValid());
  ASSERT_EQ(b.w, 2);
  EXPECT_EQ(b.data->pixels[0], 0xffff0000u);
  EXPECT_EQ(b.data->pixels[1], 0xff00ff00u);
  EXPECT_EQ(b.data->pixels[2], 0x80400000u);
  EXPECT_EQ(b.data->pixels[3], 0u);
  // Exactly one entry means only the target exists, with no temporary file left next to it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 1);
}

TEST(PngWriter, AFailureLeavesNoFileAndSaysWhy) {
  TempDir dir;
  const std::uint32_t px[1] = {0xffffffffu};
  std::string error;
  // The "missing" directory is never created, so the target cannot be opened.
  const std::string file = (dir.path / "missing" / "out.png").string();
  EXPECT_FALSE(WritePng(file, reinterpret_cast<const unsigned char*>(px), 1, 1, 4, &error));
  EXPECT_NE(error.find("out.png"), std::string::npos);
  // Zero entries means the failure left neither the target nor a partial file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 0);
}

}  // namespace
}  // namespace tovik::gui
