// Tovik.clap must carry the images and the font byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "resources/embedded_resources.h"

namespace {

// Reads the whole file as raw bytes; a path that cannot be opened yields an empty vector, which
// the first assertion in the test catches.
std::vector<unsigned char> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PluginModule, CarriesEveryResource) {
  const std::vector<unsigned char> module = readFile(TOVIK_CLAP_FILE);
  ASSERT_FALSE(module.empty()) << TOVIK_CLAP_FILE;
  for (const tovik::EmbeddedResource& r : tovik::embeddedResources()) {
    // std::search looks for each resource's full byte run anywhere in the module image, so only an
    // exact, contiguous copy passes.
    const auto found = std::search(module.begin(), module.end(), r.bytes.begin(), r.bytes.end());
    EXPECT_NE(found, module.end()) << r.name << " is not in " << TOVIK_CLAP_FILE;
  }
}

}  // namespace
