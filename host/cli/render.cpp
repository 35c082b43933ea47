#include "host/cli/render.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>

#include "host/cli/param_values.h"
#include "host/cli/progress.h"
#include "host/cli/render_loop.h"
#include "host/lib/plugin_instance.h"

namespace tovik::cli {
namespace {

// Renders shorter than this finish too fast for a progress bar to help.
constexpr double kProgressSeconds = 20.0;

class PluginBlockProcessor final : public BlockProcessor {
public:
    PluginBlockProcessor(host::PluginInstance& plugin, std::size_t channels) : plugin_(plugin), channels_(channels) {}

    void processBlock(const double* const* in, double* const* out, std::uint32_t frames,
                      std::span<const ParamChange> changes) override {
        events_.clear();
        for (const auto& c : changes) events_.addParamValue(0, c.paramId, c.value);
        outEvents_.clear();
        // CLAP's buffer record has no const; the plug-in only reads the input.
        const auto status = plugin_.process(frames, std::span(const_cast<double* const*>(in), channels_),
                                            std::span(out, channels_), &events_, &outEvents_);
        if (status == CLAP_PROCESS_ERROR) throw host::HostError("the plug-in reported a processing error");
    }

private:
    host::PluginInstance& plugin_;
    std::size_t channels_;
    host::InputEventList events_;
    host::OutputEventList outEvents_;
};

// Integer output clips what lies beyond full scale; say so once, and how to keep it.
void reportClipping(std::uint64_t clipped, SampleFormat format, int container, const RenderInput& shape,
                    std::ostream& err) {
    if (clipped == 0) return;
    const bool floatFits = canWrite(container, SampleFormat::F32, static_cast<int>(shape.channels), shape.sampleRate);
    err << "tovik: warning: " << clipped << (clipped == 1 ? " sample" : " samples")
        << " exceeded full scale and " << (clipped == 1 ? "was" : "were") << " clipped in " << sampleFormatName(format)
        << "; --format f32" << (floatFits ? "" : " with a .wav output") << " keeps them\n";
}

// NaN or infinity in the output: say how many, and what the file holds in their place.
void reportNonFinite(std::uint64_t count, SampleFormat format, std::ostream& err) {
    if (count == 0) return;
    const bool integer = format == SampleFormat::S16 || format == SampleFormat::S24;
    err << "tovik: warning: " << count << (count == 1 ? " output sample was" : " output samples were")
        << " not finite (NaN or infinity)" << (integer ? "; written as 0 in " : "; kept as they are in ")
        << sampleFormatName(format) << "\n";
}

}  // namespace

void matchChannels(host::PluginInstance& plugin, std::uint32_t channels) {
    auto mainChannels = [&](bool input) -> std::uint32_t {
        const auto ports = plugin.audioPorts(input);
        return ports.empty() ? 0 : ports.front().channelCount;
    };
    if (mainChannels(true) == channels && mainChannels(false) == channels) return;
    for (const auto& config : plugin.portsConfigs()) {
        if (config.mainInputChannels == channels && config.mainOutputChannels == channels &&
            plugin.selectPortsConfig(config.id) && mainChannels(true) == channels && mainChannels(false) == channels)
            return;
    }
    throw host::HostError("the plug-in offers no " + std::string(channels == 1 ? "mono" : "stereo") +
                          " configuration");
}

void applyStartSettings(host::PluginInstance& plugin, const std::vector<ParamAssignment>& sets,
                        const std::optional<std::vector<std::uint8_t>>& state) {
    const ParamResolver resolver(plugin);
    host::InputEventList initial;
    for (const auto& set : sets) {
        const auto change = resolver.resolve(set);
        initial.addParamValue(0, change.paramId, change.value);
    }
    if (state) {
        // Any file of a few bytes would otherwise be read as values: a saved state has exactly
        // the length of the plug-in's own, and the plug-in refuses values that are not finite.
        const auto own = plugin.saveState();
        if (own && own->size() != state->size())
            throw UsageError("the --state file is not a state saved by this plug-in (it has " +
                             std::to_string(state->size()) + " bytes, the plug-in's states have " +
                             std::to_string(own->size()) + ")");
        if (!plugin.loadState(*state)) throw UsageError("the plug-in rejected the --state file (damaged?)");
    }
    if (initial.size() > 0) {
        host::OutputEventList ignored;
        if (!plugin.flushParams(initial, ignored)) throw host::HostError("the plug-in cannot take parameter values");
    }
}

std::uint64_t prerollFrames(int sampleRate, std::uint32_t blockSize) {
    // A DAW runs a plug-in before the music starts. Tovik starts at its
    // settings and silence leaves its filters at rest, so this changes no
    // sample of Tovik's; a plug-in that glided from other values would reach
    // its settings within it (a one-pole glide of 20 ms comes to the fixed
    // point of its rounding in about 0.8 s).
    const std::uint64_t second = static_cast<std::uint64_t>(std::max(sampleRate, 1));
    return (second + blockSize - 1) / blockSize * blockSize;
}

RenderResult renderWithPlugin(const host::PluginModule& module, const RenderInput& input, FrameSink& output,
                              const RenderSetup& setup) {
    const auto channels = static_cast<std::uint32_t>(input.channels);
    host::HostConfig config;
    config.trackChannels = static_cast<int>(channels);
    host::PluginInstance plugin(module, config);
    if (!plugin.init()) throw host::HostError("the plug-in failed to initialise");

    // Resolve every parameter before touching any state, so a typo costs nothing.
    const ParamResolver resolver(plugin);
    std::vector<TimedChange> timed;
    for (const auto& at : setup.ats) {
        if (at.frame >= input.frames)
            throw UsageError("--at frame " + std::to_string(at.frame) + " is beyond the input's " +
                             std::to_string(input.frames) + " frames");
        timed.push_back({at.frame, resolver.resolve(at.assignment)});
    }

    applyStartSettings(plugin, setup.sets, setup.state);
    matchChannels(plugin, channels);
    plugin.setRenderMode(setup.realtime ? CLAP_RENDER_REALTIME : CLAP_RENDER_OFFLINE);

    if (!plugin.activate(input.sampleRate, 1, setup.blockSize))
        throw host::HostError("the plug-in refused to activate at " + std::to_string(input.sampleRate) + " Hz");
    if (!plugin.startProcessing()) throw host::HostError("the plug-in refused to start processing");

    RenderResult result;
    result.latency = plugin.latency().value_or(0);
    RenderOptions options;
    options.blockSize = setup.blockSize;
    options.latency = result.latency;
    options.compensate = !setup.raw;
    if (setup.preroll) options.preroll = prerollFrames(input.sampleRate, setup.blockSize);

    PluginBlockProcessor processor(plugin, channels);
    ProgressBar bar("rendering",
                    setup.showProgress && static_cast<double>(input.frames) > kProgressSeconds * input.sampleRate);
    // The whole loop runs on the audio thread: no thread hop per block.
    plugin.onAudioThread([&] {
        result.frames = renderStream(processor, channels, input.source, output, timed, options, input.frames,
                                     [&](std::uint64_t done, std::uint64_t total) { bar.update(done, total); });
    });
    bar.finish();

    plugin.stopProcessing();
    plugin.deactivate();
    plugin.pumpCallback();
    if (setup.saveState) {
        result.state = plugin.saveState();
        if (!result.state) throw host::HostError("the plug-in could not save its state");
    }
    return result;
}

RenderResult renderWithPlugin(const host::PluginModule& module, const AudioData& input, AudioData& output,
                              const RenderSetup& setup) {
    MemorySource source(input.channels);
    output.sampleRate = input.sampleRate;
    output.channels.assign(input.channels.size(), {});
    MemorySink sink(output.channels, input.frames());
    return renderWithPlugin(module, {source, input.sampleRate, input.channels.size(), input.frames()}, sink, setup);
}

void runRenderCommand(const RenderCommand& cmd, const std::string& pluginPath, std::ostream& out,
                      std::ostream& err) {
    requireSeparateFiles({{cmd.output, "the output"}, {cmd.stateOut, "the --save-state file"}},
                         {{cmd.input, "the input file"}, {cmd.stateIn, "the --state file"}});
    for (const std::string* path : {&cmd.output, &cmd.stateOut})
        if (!path->empty()) resolveOutputPath(*path);

    AudioReader reader(cmd.input);
    const RenderInput input{reader, reader.sampleRate(), reader.channels(), reader.frames()};
    const SampleFormat format = cmd.format.value_or(reader.format());
    const int named = containerForPath(cmd.output, reader.container());
    if (!canWrite(named, format, static_cast<int>(input.channels), input.sampleRate))
        throw UsageError("cannot write " + std::string(sampleFormatName(format)) + " samples to '" + cmd.output +
                         "' (file type of its extension)");
    const int container = containerForLength(named, format, input.channels, input.frames);

    RenderSetup setup;
    setup.sets = cmd.sets;
    setup.ats = cmd.ats;
    setup.blockSize = cmd.blockSize;
    setup.realtime = cmd.realtime;
    setup.raw = cmd.raw;
    setup.preroll = cmd.preroll;
    if (!cmd.stateIn.empty()) setup.state = readBytes(cmd.stateIn);
    setup.saveState = !cmd.stateOut.empty();
    setup.showProgress = true;

    const host::PluginModule module(pluginPath);
    AudioWriter writer(cmd.output, input.sampleRate, input.channels, format, container);
    const RenderResult result = renderWithPlugin(module, input, writer, setup);
    // Both files complete before either replaces anything: a state that cannot be written
    // leaves the old output in place too.
    writer.finish();
    std::optional<PendingFile> state;
    if (result.state) {
        state.emplace(cmd.stateOut);
        state->write(result.state->data(), result.state->size());
        state->close();
    }
    writer.commit();
    if (state) state->commit();

    out << "wrote " << cmd.output << ": " << input.channels << " ch, " << input.sampleRate << " Hz, "
        << result.frames << " frames, " << sampleFormatName(format)
        << (container == SF_FORMAT_RF64 && named != SF_FORMAT_RF64 ? " (RF64: over 4 GiB)" : "") << "; latency "
        << result.latency << (cmd.raw ? " samples kept (--raw)" : " samples compensated") << "\n";
    reportClipping(writer.clippedSamples(), format, container, input, err);
    reportNonFinite(writer.nonFiniteSamples(), format, err);
}

}  // namespace tovik::cli
