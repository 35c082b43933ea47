// Rendering audio through a plug-in: one fresh instance per render.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/cli/args.h"
#include "host/cli/audio_file.h"
#include "host/lib/plugin_instance.h"
#include "host/lib/plugin_module.h"

namespace tovik::cli {

struct RenderSetup {
    std::vector<ParamAssignment> sets;   // applied before the first block
    std::vector<TimedAssignment> ats;    // applied at their input frames
    std::uint32_t blockSize = 512;
    bool realtime = false;
    bool raw = false;                    // no latency compensation
    std::optional<std::vector<std::uint8_t>> state;  // loaded before the sets
    bool saveState = false;
    bool showProgress = false;
};

struct RenderResult {
    AudioData output;
    std::uint32_t latency = 0;
    std::optional<std::vector<std::uint8_t>> state;  // when saveState was asked
};

// Makes the plug-in's main ports match the file's channel count: the track info already asked
// for it; a configuration is selected if that did not do. Throws host::HostError.
void matchChannels(host::PluginInstance& plugin, std::uint32_t channels);

// The state (when given), then the --set values, before any processing. Every name and value is
// checked before the state is touched. Throws UsageError, host::HostError.
void applyStartSettings(host::PluginInstance& plugin, const std::vector<ParamAssignment>& sets,
                        const std::optional<std::vector<std::uint8_t>>& state);

// Throws UsageError (bad parameter or value), host::HostError (plug-in failure).
RenderResult renderWithPlugin(const host::PluginModule& module, const AudioData& input, const RenderSetup& setup);

// `tovik render`: everything checked before anything is written; files are
// replaced atomically.
// Prints one summary line to out on success.
void runRenderCommand(const RenderCommand& cmd, const std::string& pluginPath, std::ostream& out);

}  // namespace tovik::cli
