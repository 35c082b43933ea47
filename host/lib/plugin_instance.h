// One plug-in instance driven the way a host drives it: created through the
// factory with our host record, main-thread calls on the calling thread,
// process and reset on the host's own audio thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/clap/clap.h"
#include "host/lib/audio_thread.h"
#include "host/lib/events.h"
#include "host/lib/host.h"
#include "host/lib/plugin_module.h"

namespace tovik::host {

struct ParamInfo {
    clap_id id = CLAP_INVALID_ID;
    clap_param_info_flags flags = 0;
    std::string name;
    std::string module;
    double minValue = 0.0;
    double maxValue = 0.0;
    double defaultValue = 0.0;
};

struct AudioPortInfo {
    clap_id id = CLAP_INVALID_ID;
    std::string name;
    std::uint32_t flags = 0;
    std::uint32_t channelCount = 0;
    std::string portType;  // empty when the plug-in gives none
    clap_id inPlacePair = CLAP_INVALID_ID;
};

struct PortsConfigInfo {
    clap_id id = CLAP_INVALID_ID;
    std::string name;
    std::uint32_t inputPortCount = 0;
    std::uint32_t outputPortCount = 0;
    bool hasMainInput = false;
    std::uint32_t mainInputChannels = 0;
    std::string mainInputType;
    bool hasMainOutput = false;
    std::uint32_t mainOutputChannels = 0;
    std::string mainOutputType;
};

// How the host stream delivers state bytes to a loading plug-in.
struct StateReadOptions {
    std::size_t pieceSize = 0;              // bytes per read at most; 0 = as many as asked
    std::optional<std::size_t> errorAfter;  // report a read error once this many bytes went out
};

class PluginInstance {
public:
    // Creates the plug-in with the given id (empty: the factory's first).
    // The calling thread becomes the host's main thread. Throws HostError.
    PluginInstance(const PluginModule& module, HostConfig config = {}, const std::string& pluginId = {});
    // From a factory already at hand (a plug-in linked into the program).
    PluginInstance(const clap_plugin_factory_t& factory, const std::string& pluginId, HostConfig config = {});
    // Stops processing, deactivates and destroys, each on its proper thread.
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    Host& host() { return *host_; }
    const Host& host() const { return *host_; }
    const clap_plugin_t* clap() const { return plugin_; }
    const clap_plugin_descriptor_t* descriptor() const { return plugin_ != nullptr ? plugin_->desc : nullptr; }

    bool init();
    // The plug-in's extension record for id, or null. Every extension use goes
    // through here, so callers can reach extensions this class knows nothing of.
    const void* getExtension(const char* id) const;
    template <typename T>
    const T* extension(const char* id) const {
        return static_cast<const T*>(getExtension(id));
    }

    bool activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void deactivate();
    bool startProcessing();  // on the audio thread
    void stopProcessing();   // on the audio thread
    void reset();            // on the audio thread
    // Destroys the plug-in now, whatever its state (the CLAP rules let a host
    // destroy an active instance only in tests of the plug-in's robustness).
    void destroy();
    bool isActive() const { return active_; }
    bool isProcessing() const { return processing_; }
    bool isDestroyed() const { return plugin_ == nullptr; }

    // For an audio device's own real-time thread (a JACK callback): these run on the calling
    // thread, which becomes the host's audio thread, and neither allocate nor lock. The
    // process record comes complete, with both event lists.
    bool startProcessingOnCaller();
    void stopProcessingOnCaller();
    clap_process_status processOnCaller(const clap_process_t& data) {
        return plugin_->process(plugin_, &data);
    }

    // Runs job on the audio thread (directly when already there).
    void onAudioThread(const std::function<void()>& job) { audio_.run(job); }

    // One process call with one input and one output port of the given
    // channels; events and outEvents may be null.
    clap_process_status process(std::uint32_t frames, std::span<double* const> in, std::span<double* const> out,
                                const InputEventList* events = nullptr, OutputEventList* outEvents = nullptr);
    clap_process_status process32(std::uint32_t frames, std::span<float* const> in, std::span<float* const> out,
                                  const InputEventList* events = nullptr, OutputEventList* outEvents = nullptr);
    // Any process record, as built by the caller; the event lists are filled
    // with empty ones when null.
    clap_process_status processRaw(clap_process_t data);

    // clap.params
    std::vector<ParamInfo> params() const;
    std::optional<double> paramValue(clap_id id) const;
    std::optional<std::string> valueToText(clap_id id, double value, std::uint32_t capacity = 256) const;
    std::optional<double> textToValue(clap_id id, const std::string& text) const;
    // On the audio thread while active, else on the calling (main) thread.
    bool flushParams(const InputEventList& events, OutputEventList& outEvents);

    // clap.state; maxWrite limits the bytes the stream takes per call (0 = all).
    std::optional<std::vector<std::uint8_t>> saveState(std::size_t maxWrite = 0) const;
    bool loadState(const std::vector<std::uint8_t>& bytes, StateReadOptions options = {});

    // clap.audio-ports, clap.audio-ports-config, clap.latency, clap.tail, clap.render
    std::vector<AudioPortInfo> audioPorts(bool isInput) const;
    std::vector<PortsConfigInfo> portsConfigs() const;
    bool selectPortsConfig(clap_id id);
    std::optional<std::uint32_t> latency() const;
    std::optional<std::uint32_t> tail() const;
    bool setRenderMode(clap_plugin_render_mode mode);

    // Main-thread work the plug-in asked for.
    bool pumpCallback() { return host_->pumpCallback(); }
    int pumpTimers() { return host_->pumpTimers(); }

private:
    void create(const clap_plugin_factory_t& factory, const std::string& id, const std::string& source);
    void requireLive(const char* what) const;

    std::unique_ptr<Host> host_;
    AudioThread audio_;
    const clap_plugin_t* plugin_ = nullptr;
    bool active_ = false;
    std::atomic<bool> processing_{false};  // set on a device's thread by the OnCaller calls
    std::int64_t steadyTime_ = 0;
};

}  // namespace tovik::host
