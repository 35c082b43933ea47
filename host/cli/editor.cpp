/*
 * Runs the editor command. It checks the files and reads the input and state first, then loads the
 * plug-in, starts a looping LiveAudio on a live output when audio is wanted, opens the editor
 * window and waits until the window is closed, a stop signal arrives or the player fails. Teardown
 * runs in a fixed order: audio stops before the window goes, any failure is thrown only after both
 * are gone, and the state is saved last from the plug-in that is still loaded. StopSignals turns
 * SIGINT, SIGTERM and SIGHUP into a flag that the window's wait checks.
 */
#include "host/cli/editor.h"

#include <csignal>
#include <cmath>
#include <memory>
#include <optional>

#include "host/cli/audio_file.h"
#include "host/cli/demo_signal.h"
#include "host/cli/editor_scale.h"
#include "host/cli/live_player.h"
#include "host/cli/render.h"
#include "host/lib/audio_output/choose_output.h"
#include "host/lib/editor_window.h"

namespace tovik::cli {
namespace {

// Ctrl-C, a polite kill or a closed terminal (SIGHUP) ends the tool as closing the window
// does, state saved. Under nohup SIGHUP stays ignored.
volatile std::sig_atomic_t gStopSignal = 0;

class StopSignals {
public:
    StopSignals() {
        // Cleared on each install, so a signal left over from an earlier run does not end this one
        // at once.
        gStopSignal = 0;
        oldInt_ = std::signal(SIGINT, &onSignal);
        oldTerm_ = std::signal(SIGTERM, &onSignal);
        oldHup_ = std::signal(SIGHUP, &onSignal);
        // std::signal returns the previous handler. If that was SIG_IGN, as under nohup, it is put
        // back so that SIGHUP stays ignored.
        if (oldHup_ == SIG_IGN) std::signal(SIGHUP, SIG_IGN);
    }
    // Restores the handlers that were there before, so once the editor has ended, signals behave
    // as they did before it started.
    ~StopSignals() {
        std::signal(SIGINT, oldInt_);
        std::signal(SIGTERM, oldTerm_);
        std::signal(SIGHUP, oldHup_);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    // Only sets the sig_atomic_t flag; the window's stop condition polls it.
    static void onSignal(int) { gStopSignal = 1; }
    void (*oldInt_)(int) = nullptr;
    void (*oldTerm_)(int) = nullptr;
    void (*oldHup_)(int) = nullptr;
};

// The window stays open as long as someone wants it: a day is "until closed".
constexpr double kForever = 86400.0 * 365;

// Plays the loop on the chosen output from start() until stop() or destruction; the plug-in
// runs at the output's rate.
class LiveAudio {
public:
    // Members are built in declaration order: output_ before player_, which needs its maxFrames,
    // and loop_ before player_, which receives the moved-in loop_ rather than the moved-from
    // argument.
    LiveAudio(host::PluginInstance& plugin, host::OutputChoice choice, AudioData loop)
        : plugin_(plugin), output_(std::move(choice.output)), loop_(std::move(loop)),
          player_(plugin, loop_, output_->maxFrames()) {
        const double rate = output_->sampleRate();
        // Switches the plug-in to real-time mode and activates it at the device's own rate, with
        // the device's largest block as the maximum, all before any audio starts.
        plugin.setRenderMode(CLAP_RENDER_REALTIME);
        if (!plugin.activate(rate, 1, output_->maxFrames()))
            throw host::HostError("the plug-in refused to activate at " + std::to_string(std::lround(rate)) + " Hz");
    }
    ~LiveAudio() { stop(); }
    LiveAudio(const LiveAudio&) = delete;
    LiveAudio& operator=(const LiveAudio&) = delete;

    void start() { output_->start(player_); }
    // A second call does nothing, because the first one resets output_; this is why the destructor
    // can call stop() again after an explicit stop().
    void stop() {
        if (!output_) return;
        output_->stop();
        output_.reset();
        // The device's thread is gone; the host's own audio thread stops the plug-in.
        if (plugin_.isProcessing()) plugin_.stopProcessing();
        if (plugin_.isActive()) plugin_.deactivate();
    }
    const LivePlayer& player() const { return player_; }

private:
    host::PluginInstance& plugin_;
    std::unique_ptr<host::AudioOutput> output_;
    AudioData loop_;
    LivePlayer player_;
};

}  // namespace

void runEditorCommand(const EditorCommand& cmd, const std::string& pluginPath, std::ostream& out, std::ostream& err) {
    // Everything that can be wrong with the command line shows before a window opens.
    requireSeparateFiles({{cmd.stateOut, "the --save-state file"}},
                         {{cmd.input, "the input file"}, {cmd.stateIn, "the --state file"}});
    if (!cmd.stateOut.empty()) resolveOutputPath(cmd.stateOut);
    std::optional<LoadedAudio> input;
    // The input file is only read when audio is on; with --no-audio it is not opened.
    if (!cmd.input.empty() && cmd.audio) input = readAudioFile(cmd.input);
    std::optional<std::vector<std::uint8_t>> state;
    if (!cmd.stateIn.empty()) state = readBytes(cmd.stateIn);

    const host::PluginModule module(pluginPath);
    host::HostConfig config;
    // Without an input file the track is stereo, to match the stereo demo signal.
    const auto channels = input ? static_cast<std::uint32_t>(input->audio.channels.size()) : 2u;
    config.trackChannels = static_cast<int>(channels);
    host::PluginInstance plugin(module, config);
    if (!plugin.init()) throw host::HostError("the plug-in failed to initialise");
    applyStartSettings(plugin, cmd.sets, state);

    std::unique_ptr<LiveAudio> audio;
    std::string playing = "no audio (--no-audio)";
    if (cmd.audio) {
        matchChannels(plugin, channels);
        // Asks for the input's rate, or 48000 for the demo signal; the device may run at another
        // rate, which output->sampleRate() then reports.
        host::OutputChoice choice = host::openLiveOutput(input ? input->audio.sampleRate : 48000, "tovik");
        if (!choice.notice.empty()) err << "tovik: " << choice.notice << "\n";
        const double rate = choice.output->sampleRate();
        const int deviceRate = static_cast<int>(std::lround(rate));
        AudioData loop;
        if (input) {
            if (input->audio.sampleRate != deviceRate)
                out << cmd.input << " is " << input->audio.sampleRate << " Hz, the output runs at " << deviceRate
                    << " Hz: resampled (linear) for playback\n";
            loop = resampleLinear(input->audio, deviceRate);
        } else {
            loop = synthesizeDemoSignal(deviceRate);
        }
        playing = (input ? cmd.input : std::string("the demo signal")) + " in a loop on " + choice.output->describe();
        // choice is moved in last, after describe() has already been read for the message.
        audio = std::make_unique<LiveAudio>(plugin, std::move(choice), std::move(loop));
    }

    auto window = std::make_unique<host::EditorWindow>(plugin);
    if (cmd.scale) {
        const auto [width, height] = sizeForScale(*cmd.scale, 1.0);
        // requestSize returns the size the plug-in settled on; a clamped or refused scale throws
        // here, before anything says the editor is open.
        requireScaleTaken(*cmd.scale, 1.0, window->requestSize(width, height));
    }
    out << "editor open (" << window->width() << " x " << window->height() << "), playing " << playing
        << "; close the window to end" << std::endl;

    // Installed only at this point, so a Ctrl-C during loading still ends the process in the
    // default way.
    StopSignals signals;
    if (audio) audio->start();
    window->runUntil(
        [&] { return window->closeRequested() || gStopSignal != 0 || (audio && audio->player().failed()); },
        kForever);
    // Captured before stop() and window.reset(), so the device and the editor are both closed
    // before the failure is thrown.
    const bool failed = audio && audio->player().failed();
    if (audio) audio->stop();
    window.reset();
    if (failed) throw host::HostError("the plug-in stopped processing (it refused to start or reported an error)");

    // The state is taken after the window and audio have closed, so it holds the settings as they
    // were when the user ended the session.
    if (!cmd.stateOut.empty()) {
        const auto bytes = plugin.saveState();
        if (!bytes) throw host::HostError("the plug-in could not save its state");
        writeBytesAtomically(cmd.stateOut, *bytes);
        out << "saved the state to " << cmd.stateOut << "\n";
    }
}

}  // namespace tovik::cli
