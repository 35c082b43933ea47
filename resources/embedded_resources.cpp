/*
 * Serves files from a table the build generates: the whole table is exposed as a span, and a
 * lookup scans it in order and returns the first entry whose name matches the requested name with
 * ASCII letters folded to lower case.
 */
#include "resources/embedded_resources.h"

#include <algorithm>

namespace tovik {

namespace detail {
// Defined in the source file that the build generates from the resource files.
extern const EmbeddedResource kEmbeddedResources[];
extern const std::size_t kEmbeddedResourceCount;
}  // namespace detail

namespace {

// Only A to Z are folded; every other byte, non-ASCII included, compares as it is.
constexpr char lowerAscii(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
  return std::ranges::equal(a, b, [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

}  // namespace

std::span<const EmbeddedResource> embeddedResources() noexcept {
  return {detail::kEmbeddedResources, detail::kEmbeddedResourceCount};
}

std::optional<EmbeddedResource> findResource(std::string_view fileName, const void*) noexcept {
  for (const EmbeddedResource& resource : embeddedResources()) {
    if (equalIgnoringAsciiCase(resource.name, fileName)) {
      return resource;
    }
  }
  return std::nullopt;
}

}  // namespace tovik
