#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace tovik {

// One file compiled into the plug-in library: the editor's images and font.
struct EmbeddedResource {
  std::string_view name;                 // file name, e.g. "knob-face-relic-v1.png"
  std::span<const unsigned char> bytes;  // the file's contents, unchanged
};

// Finds a resource by its file name. Case is ignored (ASCII only), because
// resource names on Windows are the upper-case file names and callers may use
// either spelling.
//
// On Windows the files are the module's resources (types "PNG" and "TTF", language 1033),
// looked up through `module` (an HMODULE; null: the module holding this code). On Linux they
// are compiled-in arrays and `module` is not used.
std::optional<EmbeddedResource> findResource(std::string_view fileName,
                                             const void* module = nullptr) noexcept;

// Every embedded resource, in no particular order.
std::span<const EmbeddedResource> embeddedResources() noexcept;

}  // namespace tovik
