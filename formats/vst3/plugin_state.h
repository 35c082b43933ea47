#pragma once
// The plug-in's state as bytes, and the host's streams they travel in. The component's state
// is exactly the CLAP plug-in's, so a project saved in one format reloads in the other.

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/common/in_process_plugin.h"
#include "travesty/bstream.h"

namespace tovik::vst3 {

std::optional<std::vector<uint8_t>> saveState(const formats::InProcessPlugin& plugin);
bool loadState(const formats::InProcessPlugin& plugin, const std::vector<uint8_t>& bytes);

// Reads the host's stream to its end; nullopt on a read error or beyond `limit` bytes.
std::optional<std::vector<uint8_t>> readStream(v3_bstream** stream, std::size_t limit);
bool writeStream(v3_bstream** stream, const std::vector<uint8_t>& bytes);

}  // namespace tovik::vst3
