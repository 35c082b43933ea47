/*
 * Checks the PNG images and TrueType font embedded in the build. Each must be found by its exact
 * name or its upper-case form, and must match its source file byte for byte. The images must
 * decode to the expected sizes and hold the pixel layout the editor relies on. Images are decoded
 * with stb_image into an Image whose at() addresses one pixel, and the plate-sheet, knob and
 * background tests sample alpha or luminance at fixed coordinates. The font test walks the
 * TrueType table directory by hand to confirm the required tables, the Regular weight and the
 * family name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "resources/embedded_resources.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace {

using tovik::EmbeddedResource;
using tovik::findResource;

// The four names every lookup test iterates; their count is also checked against the full resource
// list, so an extra embedded file fails.
constexpr std::array<std::string_view, 4> kFileNames = {
    "background-relic-v1.png", "knob-face-relic-v1.png", "button-states-relic-v1.png",
    "Roboto-Regular.ttf"};

// Decoded pixels, row-major with channels bytes per pixel; the deleter hands the buffer back to
// stb's own free.
struct Image {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::unique_ptr<unsigned char, decltype(&stbi_image_free)> pixels{nullptr, &stbi_image_free};

  // Byte offset (y * width + x) * channels, with y widened first; for the 1774-wide, 4-channel
  // plate sheet, pixel (902, 188) starts at (188 * 1774 + 902) * 4 = 1337656. Callers must keep x
  // and y inside the image.
  const unsigned char* at(int x, int y) const {
    return pixels.get() + (static_cast<std::size_t>(y) * width + x) * channels;
  }
};

// Decodes an embedded PNG with its own channel count.
Image decode(std::string_view name) {
  // On any failure the image comes back with zero size and null pixels after a non-fatal failure,
  // so the callers' channel assertions stop the test.
  Image image;
  const auto resource = findResource(name);
  if (!resource) {
    ADD_FAILURE() << name << " is not embedded";
    return image;
  }
  // Asking for 0 channels keeps the file's own count (3 for RGB, 4 for RGBA), which the tests then
  // assert.
  image.pixels.reset(stbi_load_from_memory(resource->bytes.data(),
                                           static_cast<int>(resource->bytes.size()), &image.width,
                                           &image.height, &image.channels, 0));
  if (!image.pixels) {
    ADD_FAILURE() << name << " does not decode: " << stbi_failure_reason();
  }
  return image;
}

// Weighted sum of red, green and blue with the Rec. 709 weights, which add to 1, so the result
// stays within 0..255; any alpha byte is ignored.
double luminance(const unsigned char* p) { return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]; }

TEST(EmbeddedResources, EveryFileIsFoundByItsName) {
  for (std::string_view name : kFileNames) {
    const auto resource = findResource(name);
    ASSERT_TRUE(resource) << name;
    EXPECT_EQ(resource->name, name);
    // Each resource is expected to exceed 1000 bytes, so an empty or truncated embed fails here.
    EXPECT_GT(resource->bytes.size(), 1000u) << name;
  }
  EXPECT_EQ(tovik::embeddedResources().size(), kFileNames.size());
}

// The build turns the files into source text; any slip in escaping shows here.
TEST(EmbeddedResources, BytesEqualTheSourceFiles) {
  // The font's path comes from its own build macro, not from the resource directory.
  const std::pair<std::string_view, std::string> sources[] = {
      {"background-relic-v1.png", TOVIK_RESOURCE_DIR "/background-relic-v1.png"},
      {"knob-face-relic-v1.png", TOVIK_RESOURCE_DIR "/knob-face-relic-v1.png"},
      {"button-states-relic-v1.png", TOVIK_RESOURCE_DIR "/button-states-relic-v1.png"},
      {"Roboto-Regular.ttf", TOVIK_FONT_FILE}};
  for (const auto& [name, path] : sources) {
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << path;
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    const auto resource = findResource(name);
    ASSERT_TRUE(resource) << name;
    // ranges::equal also fails on a length mismatch, so a dropped or doubled byte anywhere shows.
    EXPECT_TRUE(std::ranges::equal(resource->bytes, file)) << name << " differs from " << path;
  }
}

TEST(EmbeddedResources, WindowsUpperCaseNamesFindTheSameFiles) {
  for (std::string_view name : kFileNames) {
    std::string upper(name);
    // ASCII-only upper-casing that ignores the locale; digits, dots and dashes stay as they are.
    std::ranges::transform(upper, upper.begin(), [](char c) {
      return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    });
    const auto lower = findResource(name);
    const auto found = findResource(upper);
    ASSERT_TRUE(found) << upper;
    // Comparing data pointers proves that both spellings reach the same stored bytes, not just an
    // equal copy.
    EXPECT_EQ(found->bytes.data(), lower->bytes.data()) << upper;
  }
}

TEST(EmbeddedResources, OtherNamesFindNothing) {
  // Near misses: empty, no extension, trailing space, another version, a path prefix and an extra
  // suffix; only the whole name may match.
  for (std::string_view name :
       {"", "background-relic-v1", "background-relic-v1.png ", "knob-face-relic-v2.png",
        "resources/knob-face-relic-v1.png", "Roboto-Regular.ttf.bak"}) {
    EXPECT_FALSE(findResource(name)) << '"' << name << '"';
  }
}

TEST(EmbeddedImages, DecodeToTheirPixelSizeAndChannels) {
  struct Case {
    std::string_view name;
    int width, height, channels;
  };
  // The background and the plate sheet are both 1774 x 887, but only the background lacks an alpha
  // channel.
  for (const Case& c : {Case{"background-relic-v1.png", 1774, 887, 3},
                        Case{"knob-face-relic-v1.png", 1254, 1254, 4},
                        Case{"button-states-relic-v1.png", 1774, 887, 4}}) {
    const Image image = decode(c.name);
    EXPECT_EQ(image.width, c.width) << c.name;
    EXPECT_EQ(image.height, c.height) << c.name;
    EXPECT_EQ(image.channels, c.channels) << c.name;
  }
}

// The editor copies exactly a frame's 857 x 235 box out of the plate sheet,
// so every frame must fill its box and nothing may lie outside the boxes.
constexpr int kFrameW = 857;
constexpr int kFrameH = 235;
struct Frame {
  int x, y;
};
// Top-left corner of each frame in the sheet; the columns sit 887 apart and the rows 290 apart, so
// 857 x 235 boxes leave gaps of 30 and 55 pixels.
constexpr Frame kRest{15, 188}, kHover{902, 188}, kLit{15, 478}, kLitPressed{902, 478};
constexpr std::array<Frame, 4> kFrames = {kRest, kHover, kLit, kLitPressed};

TEST(PlateSheet, FramesAreOpaqueAndEverythingElseTransparent) {
  const Image sheet = decode("button-states-relic-v1.png");
  ASSERT_EQ(sheet.channels, 4);
  int wrongInside = 0, wrongOutside = 0;
  std::string first;
  // Every pixel of the sheet is checked: alpha must be exactly 255 inside any box and exactly 0
  // outside, so soft edges fail either way.
  for (int y = 0; y < sheet.height; ++y) {
    for (int x = 0; x < sheet.width; ++x) {
      const bool inside = std::ranges::any_of(kFrames, [&](Frame f) {
        return x >= f.x && x < f.x + kFrameW && y >= f.y && y < f.y + kFrameH;
      });
      const int alpha = sheet.at(x, y)[3];
      const bool bad = inside ? alpha != 255 : alpha != 0;
      // Only the first bad pixel in row-major order is reported, whether it lies inside or outside
      // a box.
      if (bad && first.empty()) {
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") alpha " +
                std::to_string(alpha);
      }
      (inside ? wrongInside : wrongOutside) += bad;
    }
  }
  EXPECT_EQ(wrongInside, 0) << "non-opaque pixels inside frames; first " << first;
  EXPECT_EQ(wrongOutside, 0) << "visible pixels outside frames; first " << first;
}

struct FrameStats {
  double meanLuminance = 0;
  int amberPixels = 0;
};

// Sums luminance and counts amber pixels over one frame box; the mean divides by the fixed box
// area, 857 * 235 = 201395 pixels.
FrameStats statsOf(const Image& sheet, Frame f) {
  FrameStats s;
  for (int y = f.y; y < f.y + kFrameH; ++y) {
    for (int x = f.x; x < f.x + kFrameW; ++x) {
      const unsigned char* p = sheet.at(x, y);
      s.meanLuminance += luminance(p);
      // Amber here means red above 200, green from 121 to 214 and blue under 110.
      s.amberPixels += p[0] > 200 && p[1] > 120 && p[1] < 215 && p[2] < 110;
    }
  }
  s.meanLuminance /= double(kFrameW) * kFrameH;
  return s;
}

TEST(PlateSheet, StatesSitAtTheirOrigins) {
  const Image sheet = decode("button-states-relic-v1.png");
  ASSERT_EQ(sheet.channels, 4);
  const FrameStats rest = statsOf(sheet, kRest), hover = statsOf(sheet, kHover),
                   lit = statsOf(sheet, kLit), litPressed = statsOf(sheet, kLitPressed);
  // Lit frames carry the amber outline, unlit ones none.
  EXPECT_EQ(rest.amberPixels, 0);
  EXPECT_EQ(hover.amberPixels, 0);
  // More than 10000 of the 201395 pixels, about 5%, must be amber.
  EXPECT_GT(lit.amberPixels, 10000);
  EXPECT_GT(litPressed.amberPixels, 10000);
  // The right-hand column is the lighter variant of its row.
  EXPECT_GT(hover.meanLuminance, rest.meanLuminance + 2.0);
  EXPECT_GT(litPressed.meanLuminance, lit.meanLuminance + 2.0);
}

TEST(KnobFace, CapIsCentredAndFillsOneOverOnePointOneOfTheWidth) {
  const Image knob = decode("knob-face-relic-v1.png");
  ASSERT_EQ(knob.channels, 4);
  // For the 1254-wide face the centre is 627 and the cap radius is 1254 / 2.2 = 570, so samples at
  // 567 must be opaque and samples at 573 transparent.
  const double centre = knob.width / 2.0;
  const double radius = knob.width / 2.2;
  // Sixteen directions, pi/8 (22.5 degrees) apart, around the full circle.
  for (int i = 0; i < 16; ++i) {
    const double a = i * 3.14159265358979 / 8;
    auto alphaAt = [&](double r) {
      // Truncation picks the pixel that holds the sample point; every point stays inside the image
      // because 573 is below the centre of 627.
      const int x = static_cast<int>(centre + r * std::cos(a));
      const int y = static_cast<int>(centre + r * std::sin(a));
      return knob.at(x, y)[3];
    };
    EXPECT_EQ(alphaAt(0.0), 255);
    EXPECT_EQ(alphaAt(radius * 0.5), 255) << "angle step " << i;
    EXPECT_EQ(alphaAt(radius - 3.0), 255) << "angle step " << i;
    EXPECT_EQ(alphaAt(radius + 3.0), 0) << "angle step " << i;
  }
  // The corners lie outside the cap, so they must be fully transparent.
  const int last = knob.width - 1;
  for (auto [x, y] : {std::pair{0, 0}, std::pair{last, 0}, std::pair{0, last}, std::pair{last, last}}) {
    EXPECT_EQ(knob.at(x, y)[3], 0) << "corner " << x << ", " << y;
  }
}

// Mean luminance of a rectangle given in editor units (the background is
// drawn scaled to 1400 x 700).
double meanLuminance(const Image& bg, double left, double top, double right, double bottom) {
  // Scale from editor units to image pixels is 1774 / 1400, about 1.267, so the title box 145..383
  // x 19..61 covers pixels 183..484 x 24..76.
  const double s = bg.width / 1400.0;
  double sum = 0;
  int n = 0;
  for (int y = static_cast<int>(top * s); y < static_cast<int>(bottom * s); ++y) {
    for (int x = static_cast<int>(left * s); x < static_cast<int>(right * s); ++x) {
      sum += luminance(bg.at(x, y));
      ++n;
    }
  }
  return sum / n;
}

TEST(BackgroundArt, StaysDarkUnderTextAndInTheWindow) {
  const Image bg = decode("background-relic-v1.png");
  ASSERT_EQ(bg.channels, 3);
  struct Area {
    const char* what;
    double left, top, right, bottom, maxLuminance;
  };
  // Off-white captions (luminance about 227) need a dark ground.
  for (const Area& a : {Area{"title", 145, 19, 383, 61, 45},
                        Area{"header tagline", 517, 22, 895, 59, 45},
                        Area{"DRIVE label and value", 589, 514, 811, 580, 45},
                        Area{"BASS label", 61, 354, 170, 405, 45},
                        Area{"bottom band", 73, 628, 1322, 688, 45},
                        Area{"window opening", 60, 120, 1340, 265, 16}}) {
    // The mean must stay under 45 behind the captions and under 16 in the window opening.
    EXPECT_LT(meanLuminance(bg, a.left, a.top, a.right, a.bottom), a.maxLuminance) << a.what;
  }
}

// Reads a big-endian 32-bit value, the byte order of all TrueType header fields.
std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}
std::uint16_t be16(const unsigned char* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

TEST(EmbeddedFont, IsTheRobotoRegularTrueTypeFace) {
  const auto font = findResource("Roboto-Regular.ttf");
  ASSERT_TRUE(font);
  const auto bytes = font->bytes;
  ASSERT_GE(bytes.size(), 12u);
  // 0x00010000 is the sfnt version of a font with TrueType outlines.
  EXPECT_EQ(be32(bytes.data()), 0x00010000u) << "not a TrueType outline font";

  // numTables sits at offset 4 of the 12-byte offset table; each directory record after it is 16
  // bytes: tag, checksum, offset, length.
  const unsigned tables = be16(bytes.data() + 4);
  // The whole directory must fit before any record is read; 18 tables, for example, need 12 + 288
  // = 300 bytes.
  ASSERT_GE(bytes.size(), 12u + 16u * tables);
  auto table = [&](std::string_view tag) -> std::span<const unsigned char> {
    for (unsigned i = 0; i < tables; ++i) {
      const unsigned char* entry = bytes.data() + 12 + 16 * i;
      if (std::string_view(reinterpret_cast<const char*>(entry), 4) == tag) {
        const std::uint32_t offset = be32(entry + 8), length = be32(entry + 12);
        // Offset is checked first so that size - offset cannot wrap; a table running past the end
        // counts as missing.
        if (offset > bytes.size() || length > bytes.size() - offset) return {};
        return bytes.subspan(offset, length);
      }
    }
    // An empty span stands for a tag that is not in the directory.
    return {};
  };
  for (std::string_view tag : {"cmap", "glyf", "head", "hmtx", "loca", "name", "OS/2"}) {
    EXPECT_FALSE(table(tag).empty()) << "missing table " << tag;
  }
  const auto os2 = table("OS/2");
  ASSERT_GE(os2.size(), 6u);
  // usWeightClass, at byte 4 of the OS/2 table, is 400 for a Regular weight.
  EXPECT_EQ(be16(os2.data() + 4), 400) << "weight class of a Regular face";

  // The family name, as stored in the name table in UTF-16BE.
  const auto name = table("name");
  const std::string_view family("\0R\0o\0b\0o\0t\0o", 12);
  const std::string_view nameText(reinterpret_cast<const char*>(name.data()), name.size());
  // Searches the raw name-table bytes, so the name only has to appear inside some UTF-16BE record.
  EXPECT_NE(nameText.find(family), std::string_view::npos);
}

}  // namespace
