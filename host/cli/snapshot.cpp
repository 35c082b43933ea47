/*
 * Captures the plug-in's editor window as a PNG. Paths are checked and the input and state files
 * are read first. Then an instance is created, its start settings are applied, and, only when an
 * input file is given, it is activated for realtime processing. The editor is sized, the pointer
 * is placed or pressed, and the window runs for fixed settle times; with input, RealtimePlayer
 * processes blocks paced by the window's clock. The image is captured, the window is destroyed
 * before processing stops, and the PNG is written.
 */
#include "host/cli/snapshot.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "framework/gui/png_writer.h"
#include "host/cli/audio_file.h"
#include "host/cli/editor_scale.h"
#include "host/cli/render.h"
#include "host/lib/platform_editor_window.h"
#ifndef _WIN32
#include "host/lib/x_server.h"
#endif

namespace tovik::cli {
namespace {


constexpr double kSettleSeconds = 0.5;    // frames drawn and presented after the last change
constexpr double kTooltipWait = 1.0;      // past the tooltip delay, with frames to show it
constexpr double kPressSettle = 0.3;
// The same block size is used for activation and for every process call, and the player's buffers
// hold exactly one block per channel.
constexpr std::uint32_t kBlock = 512;

// Plays the input through the plug-in on its audio thread, paced by the clock.
class RealtimePlayer {
public:
    // total_ is the playing time rounded to frames: 2.5 s at 48000 Hz gives 120000 frames, which
    // may run past the file's end.
    RealtimePlayer(host::PluginInstance& plugin, const AudioData& audio, double seconds)
        : plugin_(plugin), audio_(audio), total_(static_cast<std::uint64_t>(std::llround(seconds * audio.sampleRate))) {
        const std::size_t channels = audio.channels.size();
        in_.assign(channels, std::vector<double>(kBlock));
        out_.assign(channels, std::vector<double>(kBlock));
        for (std::size_t c = 0; c < channels; ++c) {
            inPtrs_.push_back(in_[c].data());
            outPtrs_.push_back(out_[c].data());
        }
    }

    bool done() const { return played_ >= total_; }

    // Processes every block that is due by `now`; returns when the next one is.
    double step(double now) {
        // The first call fixes the clock origin, so frame f falls due at start_ + f / sampleRate.
        if (start_ < 0.0) start_ = now;
        // Every overdue block is caught up in one call. For example, 0.05 s after the start at
        // 48000 Hz, blocks starting at frames 0, 512, 1024, 1536 and 2048 are all due, which is
        // five blocks; played_ ends at 2560.
        while (!done() && start_ + double(played_) / audio_.sampleRate <= now) {
            // The last block is shortened to what remains of total_.
            const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kBlock, total_ - played_));
            for (std::size_t c = 0; c < in_.size(); ++c)
                for (std::uint32_t i = 0; i < n; ++i) {
                    // Beyond the file's end the input is silence.
                    const std::uint64_t frame = played_ + i;
                    in_[c][i] = frame < audio_.frames() ? audio_.channels[c][frame] : 0.0;
                }
            // The output goes to out_ and is never read.
            if (plugin_.process(n, inPtrs_, outPtrs_) == CLAP_PROCESS_ERROR)
                throw host::HostError("the plug-in reported a processing error");
            played_ += n;
        }
        // Once playing is done, the player asks to be called a second later; until then it returns
        // the time the next block falls due.
        return done() ? now + 1.0 : start_ + double(played_) / audio_.sampleRate;
    }

private:
    host::PluginInstance& plugin_;
    const AudioData& audio_;
    std::uint64_t total_;
    std::uint64_t played_ = 0;
    double start_ = -1.0;
    std::vector<std::vector<double>> in_, out_;
    std::vector<double*> inPtrs_, outPtrs_;
};

#ifdef _WIN32
// Windows always has its desktop (under Wine, Wine's display).
struct ScreenForRun {
    explicit ScreenForRun(double /*screenScale*/) {}
    void describe(std::ostream&) const {}
};
#else
// The private server's screen holds the largest editor at the screen scale, with a margin for
// the pointer to rest outside it.
int screenSide(double need) { return static_cast<int>(std::ceil(need)) + 64; }

// DISPLAY, or a private virtual X server for the run when it is unset.
struct ScreenForRun {
    // When DISPLAY is unset or empty, a private X server is started. At screen scale 1, its sides
    // are ceil(2100) + 64 = 2164 and ceil(1050) + 64 = 1114.
    explicit ScreenForRun(double screenScale) {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            server = std::make_unique<host::PrivateXServer>(screenSide(1400 * 1.5 * screenScale),
                                                            screenSide(700 * 1.5 * screenScale));
    }
    void describe(std::ostream& out) const {
        if (server) out << " (private X server " << server->display() << ")";
    }
    // The server lives as long as this object, and runSnapshotCommand keeps that object to its
    // end.
    std::unique_ptr<host::PrivateXServer> server;
};
#endif

// Floors editor units times scale: 333 units at 1.5 gives 499 pixels.
int toPixels(double units, double scale) { return static_cast<int>(std::floor(units * scale)); }

}  // namespace

void runSnapshotCommand(const SnapshotCommand& cmd, const std::string& pluginPath, std::ostream& out) {
    // The output path is checked before anything is read or started, so a clash fails without side
    // effects.
    requireSeparateFiles({{cmd.output, "the output"}},
                         {{cmd.input, "the --input file"}, {cmd.stateIn, "the --state file"}});
    resolveOutputPath(cmd.output);
    std::optional<LoadedAudio> input;
    if (!cmd.input.empty()) input = readAudioFile(cmd.input);
    std::optional<std::vector<std::uint8_t>> state;
    if (!cmd.stateIn.empty()) state = readBytes(cmd.stateIn);

    // A scale of 1 is used for the screen size and for sizing, but options.screenScale is set only
    // when it was given.
    const double screenScale = cmd.screenScale.value_or(1.0);
    const ScreenForRun screen(screenScale);

    const host::PluginModule module(pluginPath);
    host::HostConfig config;
    // Without input, the instance is set up as stereo and is never activated.
    const auto channels = input ? static_cast<std::uint32_t>(input->audio.channels.size()) : 2u;
    config.trackChannels = static_cast<int>(channels);
    host::PluginInstance plugin(module, config);
    if (!plugin.init()) throw host::HostError("the plug-in failed to initialise");
    applyStartSettings(plugin, cmd.sets, state);
    if (input) {
        matchChannels(plugin, channels);
        plugin.setRenderMode(CLAP_RENDER_REALTIME);
        if (!plugin.activate(input->audio.sampleRate, 1, kBlock))
            throw host::HostError("the plug-in refused to activate at " + std::to_string(input->audio.sampleRate) + " Hz");
        if (!plugin.startProcessing()) throw host::HostError("the plug-in refused to start processing");
    }

    host::EditorWindowOptions options;
    if (cmd.screenScale) options.screenScale = *cmd.screenScale;
    auto window = std::make_unique<host::PlatformEditorWindow>(plugin, options);
    // Each request is checked against what the window actually took.
    if (cmd.screenScale) requireScreenScaleTaken(*cmd.screenScale, window->screenScaleTaken());
    if (cmd.scale) {
        const auto [width, height] = sizeForScale(*cmd.scale, screenScale);
        requireScaleTaken(*cmd.scale, screenScale, window->requestSize(width, height));
    }

    // Where the pointer is decides hover and tooltips: outside the editor unless asked.
    const double total = double(window->width()) / 1400.0;
    // A press point takes the place of a plain pointer position. Points are in editor units,
    // scaled by the window width over 1400, so a 2100-pixel-wide window gives 1.5.
    const std::optional<EditorPoint> at = cmd.press ? cmd.press : cmd.pointer;
    if (at)
        window->movePointer(toPixels(at->x, total), toPixels(at->y, total));
    else
        window->movePointerAway();
    // The window draws for kSettleSeconds after the last change before anything else happens.
    window->run(kSettleSeconds);
    if (cmd.press) {
        // Button 1 stays down through the capture and is released only after it.
        window->pointerButton(1, true);
        window->run(kPressSettle);
    } else if (cmd.pointer) {
        // With a pointer and no press, the window runs longer so a tooltip can appear.
        window->run(kTooltipWait);
    }
    if (input) {
        RealtimePlayer player(plugin, input->audio, cmd.seconds);
        // step gets the current time and returns when the next block is due. The loop after this
        // call forces any blocks still owed on a slow machine.
        window->run(cmd.seconds, [&](double now) { return player.step(now); });
        while (!player.done()) player.step(host::MainLoop::now() + 1e9);  // a slow machine catches up
    }

    // The image is taken before the button is released.
    const host::WindowImage image = window->capture();
    if (cmd.press) window->pointerButton(1, false);
    // The window is destroyed before processing stops and the plug-in is deactivated.
    window.reset();
    if (input) {
        plugin.stopProcessing();
        plugin.deactivate();
    }

    std::vector<std::uint8_t> png;
    // Each row is width * 4 bytes, one 32-bit ARGB pixel per column.
    if (!gui::EncodePng(reinterpret_cast<const unsigned char*>(image.argb.data()), image.width, image.height,
                        image.width * 4, png))
        throw host::HostError("the editor's window showed no image to write to '" + cmd.output + "'");
    writeBytesAtomically(cmd.output, png);
    out << "wrote " << cmd.output << ": " << image.width << " x " << image.height << " pixels";
    // Names the private X server when one was started.
    screen.describe(out);
    out << "\n";
}

}  // namespace tovik::cli
