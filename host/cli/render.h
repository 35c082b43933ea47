// Rendering audio through a plug-in: one fresh instance per render.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/cli/args.h"
#include "host/cli/audio_file.h"
#include "host/cli/frame_stream.h"
#include "host/lib/plugin_instance.h"
#include "host/lib/plugin_module.h"

namespace tovik::cli {

struct RenderSetup {
    std::vector<ParamAssignment> sets;   // applied before the first block
    std::vector<TimedAssignment> ats;    // applied at their input frames
    std::uint32_t blockSize = 512;
    bool realtime = false;
    bool raw = false;                    // no latency compensation
    bool preroll = true;                 // settle the plug-in on silence first
    std::optional<std::vector<std::uint8_t>> state;  // loaded before the sets
    bool saveState = false;
    bool showProgress = false;
};

// What a render reads: its shape is known before the first frame.
struct RenderInput {
    FrameSource& source;
    int sampleRate = 48000;
    std::size_t channels = 2;
    std::uint64_t frames = 0;  // as announced; the source decides where it ends
};

struct RenderResult {
    std::uint64_t frames = 0;  // written to the sink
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

// Frames of silence a render runs before the input so that the plug-in's
// parameter smoothing has settled when the input starts: a whole number of
// blocks, so the input is cut into the same blocks as without it.
std::uint64_t prerollFrames(int sampleRate, std::uint32_t blockSize);

// Throws UsageError (bad parameter or value), host::HostError (plug-in failure).
RenderResult renderWithPlugin(const host::PluginModule& module, const RenderInput& input, FrameSink& output,
                              const RenderSetup& setup);

// The same for audio held in memory; output gets the input's shape.
RenderResult renderWithPlugin(const host::PluginModule& module, const AudioData& input, AudioData& output,
                              const RenderSetup& setup);

// `tovik render`: everything checked before anything is written; files are
// replaced atomically.
// Prints one summary line to out on success, and one line to err when an
// integer format clipped samples.
void runRenderCommand(const RenderCommand& cmd, const std::string& pluginPath, std::ostream& out,
                      std::ostream& err);

}  // namespace tovik::cli
