/*
 * Wraps one CLAP plug-in made by a factory, together with its own Host, and turns the raw C calls
 * into checked C++ calls. Calls test that the plug-in is still live or that the function pointer
 * is non-null, and a missing function reads as failure or nullopt. Calls tied to the audio thread
 * (start/stop processing, reset, process, flush while active) are handed to audio_.run, and
 * audio_'s thread id is registered with the Host as the audio thread. active_ and processing_ let
 * the destructor unwind the lifecycle in order. State travels through in-memory stream adapters
 * that can cap writes, split reads and inject a read error.
 */
#include "host/lib/plugin_instance.h"

#include <algorithm>
#include <cstring>

namespace tovik::host {
namespace {

// Reads a fixed-size char field that may lack a terminator. strnlen stops at capacity, so a field
// of capacity 8 holding 8 non-null chars yields those 8 chars without reading past the array.
std::string fixedText(const char* text, std::size_t capacity) {
    return std::string(text, strnlen(text, capacity));
}

// Context of the output stream passed to the plug-in's save. A maxWrite of 0 means no limit; any
// other value caps each write call at that many bytes, so the plug-in sees short writes.
struct OutStream {
    std::vector<std::uint8_t> bytes;
    std::size_t maxWrite = 0;
};

// Returns the count actually taken, which the plug-in must compare with size. For example,
// maxWrite 4 with a 10-byte write stores 4 bytes and returns 4. A null buffer yields -1 before
// anything is stored.
std::int64_t writeToVector(const clap_ostream_t* stream, const void* buffer, std::uint64_t size) {
    auto* out = static_cast<OutStream*>(stream->ctx);
    if (buffer == nullptr) return -1;
    std::uint64_t n = size;
    if (out->maxWrite != 0) n = std::min<std::uint64_t>(n, out->maxWrite);
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    out->bytes.insert(out->bytes.end(), p, p + n);
    return static_cast<std::int64_t>(n);
}

// Read position over a borrowed byte vector. The vector must outlive the load call; loadState
// meets this by pointing at its own argument.
struct InStream {
    const std::vector<std::uint8_t>* bytes = nullptr;
    std::size_t position = 0;
    StateReadOptions options;
};

// Each read returns the smallest of the bytes asked for, the bytes remaining, pieceSize (if
// non-zero) and the bytes left before errorAfter. For example, with 10 bytes, pieceSize 4 and
// errorAfter 6, reads return 4, then 2, then -1. At the end of the data a read returns 0.
std::int64_t readFromVector(const clap_istream_t* stream, void* buffer, std::uint64_t size) {
    auto* in = static_cast<InStream*>(stream->ctx);
    if (in->options.errorAfter && in->position >= *in->options.errorAfter) return -1;
    std::uint64_t n = std::min<std::uint64_t>(size, in->bytes->size() - in->position);
    if (in->options.pieceSize != 0) n = std::min<std::uint64_t>(n, in->options.pieceSize);
    if (in->options.errorAfter) n = std::min<std::uint64_t>(n, *in->options.errorAfter - in->position);
    // A null buffer fails only when there is something to copy, so a zero-length read with a null
    // buffer still returns 0.
    if (n > 0 && buffer == nullptr) return -1;
    if (n > 0) std::memcpy(buffer, in->bytes->data() + in->position, n);
    in->position += n;
    return static_cast<std::int64_t>(n);
}

}  // namespace

// With an empty pluginId, the module's first descriptor is used. If the module has no descriptors,
// or its first one has no id, the constructor throws HostError.
PluginInstance::PluginInstance(const PluginModule& module, HostConfig config, const std::string& pluginId)
    : host_(std::make_unique<Host>(std::move(config))) {
    std::string id = pluginId;
    if (id.empty()) {
        const auto descriptors = module.descriptors();
        if (descriptors.empty() || descriptors.front()->id == nullptr)
            throw HostError("'" + module.path() + "' offers no plug-in");
        id = descriptors.front()->id;
    }
    create(module.factory(), id, "'" + module.path() + "'");
}

PluginInstance::PluginInstance(const clap_plugin_factory_t& factory, const std::string& pluginId, HostConfig config)
    : host_(std::make_unique<Host>(std::move(config))) {
    create(factory, pluginId, "the factory");
}

// The audio thread is registered before create_plugin, so thread checks made while the plug-in is
// being built already see it. attach follows once the pointer exists. A null result throws
// HostError naming the source and the id.
void PluginInstance::create(const clap_plugin_factory_t& factory, const std::string& id, const std::string& source) {
    host_->setAudioThread(audio_.id());
    plugin_ = factory.create_plugin(&factory, host_->clap(), id.c_str());
    if (plugin_ == nullptr) throw HostError(source + " could not create plug-in '" + id + "'");
    host_->attach(plugin_);
}

// Tears down in CLAP order: stop processing, then deactivate, then destroy. An instance that is
// already destroyed does nothing.
PluginInstance::~PluginInstance() {
    if (plugin_ == nullptr) return;
    if (processing_) stopProcessing();
    if (active_) deactivate();
    destroy();
}

// Throws HostError naming the attempted call once destroy() has cleared plugin_.
void PluginInstance::requireLive(const char* what) const {
    if (plugin_ == nullptr) throw HostError(std::string("plug-in already destroyed (") + what + ")");
}

bool PluginInstance::init() {
    requireLive("init");
    return plugin_->init != nullptr && plugin_->init(plugin_);
}

// Unlike the other calls, this returns null instead of throwing after destroy.
const void* PluginInstance::getExtension(const char* id) const {
    if (plugin_ == nullptr || plugin_->get_extension == nullptr) return nullptr;
    return plugin_->get_extension(plugin_, id);
}

bool PluginInstance::activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames) {
    requireLive("activate");
    // active_ is set only on success, so after a failed activate the destructor does not call
    // deactivate.
    if (plugin_->activate == nullptr || !plugin_->activate(plugin_, sampleRate, minFrames, maxFrames)) return false;
    active_ = true;
    return true;
}

void PluginInstance::deactivate() {
    requireLive("deactivate");
    if (plugin_->deactivate != nullptr) plugin_->deactivate(plugin_);
    active_ = false;
}

bool PluginInstance::startProcessing() {
    requireLive("start_processing");
    bool ok = false;
    // A null start_processing counts as failure, and processing_ follows the result either way.
    audio_.run([&] { ok = plugin_->start_processing != nullptr && plugin_->start_processing(plugin_); });
    processing_ = ok;
    return ok;
}

void PluginInstance::stopProcessing() {
    requireLive("stop_processing");
    // After a device's thread ran the plug-in (startProcessingOnCaller), ours takes over again.
    host_->setAudioThread(audio_.id());
    audio_.run([&] {
        if (plugin_->stop_processing != nullptr) plugin_->stop_processing(plugin_);
    });
    processing_ = false;
}

// The calling thread becomes the Host's audio thread until stopProcessingOnCaller hands the role
// back to audio_.
bool PluginInstance::startProcessingOnCaller() {
    host_->setAudioThread(std::this_thread::get_id());
    const bool ok = plugin_->start_processing != nullptr && plugin_->start_processing(plugin_);
    processing_ = ok;
    return ok;
}

void PluginInstance::stopProcessingOnCaller() {
    if (plugin_->stop_processing != nullptr) plugin_->stop_processing(plugin_);
    processing_ = false;
    // Later calls that need the audio thread go to ours again.
    host_->setAudioThread(audio_.id());
}

void PluginInstance::reset() {
    requireLive("reset");
    audio_.run([&] {
        if (plugin_->reset != nullptr) plugin_->reset(plugin_);
    });
}

// Detaching clears the Host's pointer to the destroyed plug-in. The flags are reset so that the
// destructor does no further teardown.
void PluginInstance::destroy() {
    requireLive("destroy");
    if (plugin_->destroy != nullptr) plugin_->destroy(plugin_);
    host_->attach(nullptr);
    plugin_ = nullptr;
    active_ = false;
    processing_ = false;
}

// Fills in whatever the caller left empty. Null event lists become an empty input list and a
// discarding output list, both local to this call. A steady_time of 0 is replaced by the running
// counter, which then advances by frames_count whatever the status, even when the caller supplied
// its own time. Two 512-frame calls therefore see steady times 512 apart. A null process function
// gives CLAP_PROCESS_ERROR.
clap_process_status PluginInstance::processRaw(clap_process_t data) {
    requireLive("process");
    InputEventList noEvents;
    OutputEventList sink;
    if (data.in_events == nullptr) data.in_events = noEvents.clap();
    if (data.out_events == nullptr) data.out_events = sink.clap();
    if (data.steady_time == 0) data.steady_time = steadyTime_;
    clap_process_status status = CLAP_PROCESS_ERROR;
    audio_.run([&] { status = plugin_->process != nullptr ? plugin_->process(plugin_, &data) : CLAP_PROCESS_ERROR; });
    steadyTime_ += data.frames_count;
    return status;
}

namespace {
// One input and one output port around the given buffers.
clap_process_t processRecord(std::uint32_t frames, clap_audio_buffer_t& input, clap_audio_buffer_t& output,
                             const InputEventList* events, OutputEventList* outEvents) {
    // The ports point at the caller's buffer records, so the result is valid only while input and
    // output live. process() and process32() pass locals that outlive the call.
    clap_process_t data{};
    data.frames_count = frames;
    data.audio_inputs = &input;
    data.audio_outputs = &output;
    data.audio_inputs_count = 1;
    data.audio_outputs_count = 1;
    data.in_events = events != nullptr ? events->clap() : nullptr;
    data.out_events = outEvents != nullptr ? outEvents->clap() : nullptr;
    return data;
}
}  // namespace

clap_process_status PluginInstance::process(std::uint32_t frames, std::span<double* const> in,
                                            std::span<double* const> out, const InputEventList* events,
                                            OutputEventList* outEvents) {
    // The 64-bit path sets data64 and leaves data32 null, with latency and constant_mask set to 0.
    // The const_cast is needed because clap_audio_buffer_t holds non-const channel pointers.
    clap_audio_buffer_t input{nullptr, const_cast<double**>(in.data()), static_cast<std::uint32_t>(in.size()), 0, 0};
    clap_audio_buffer_t output{nullptr, const_cast<double**>(out.data()), static_cast<std::uint32_t>(out.size()), 0, 0};
    return processRaw(processRecord(frames, input, output, events, outEvents));
}

clap_process_status PluginInstance::process32(std::uint32_t frames, std::span<float* const> in,
                                              std::span<float* const> out, const InputEventList* events,
                                              OutputEventList* outEvents) {
    // Mirror of process(): data32 is set and data64 is null.
    clap_audio_buffer_t input{const_cast<float**>(in.data()), nullptr, static_cast<std::uint32_t>(in.size()), 0, 0};
    clap_audio_buffer_t output{const_cast<float**>(out.data()), nullptr, static_cast<std::uint32_t>(out.size()), 0, 0};
    return processRaw(processRecord(frames, input, output, events, outEvents));
}

std::vector<ParamInfo> PluginInstance::params() const {
    std::vector<ParamInfo> out;
    const auto* ext = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    if (ext == nullptr || ext->count == nullptr || ext->get_info == nullptr) return out;
    const std::uint32_t count = ext->count(plugin_);
    // Entries whose get_info fails are skipped, so the result may be shorter than count and
    // positions need not match indices.
    for (std::uint32_t i = 0; i < count; ++i) {
        clap_param_info_t info{};
        if (!ext->get_info(plugin_, i, &info)) continue;
        out.push_back({info.id, info.flags, fixedText(info.name, sizeof(info.name)),
                       fixedText(info.module, sizeof(info.module)), info.min_value, info.max_value,
                       info.default_value});
    }
    return out;
}

std::optional<double> PluginInstance::paramValue(clap_id id) const {
    const auto* ext = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    double value = 0.0;
    if (ext == nullptr || ext->get_value == nullptr || !ext->get_value(plugin_, id, &value)) return std::nullopt;
    return value;
}

std::optional<std::string> PluginInstance::valueToText(clap_id id, double value, std::uint32_t capacity) const {
    const auto* ext = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    if (ext == nullptr || ext->value_to_text == nullptr) return std::nullopt;
    // One zero byte beyond the capacity given to the plug-in keeps the buffer terminated. strnlen
    // still stops at capacity if the plug-in filled all of it.
    std::vector<char> buffer(capacity + 1u, '\0');
    if (!ext->value_to_text(plugin_, id, value, buffer.data(), capacity)) return std::nullopt;
    return std::string(buffer.data(), strnlen(buffer.data(), capacity));
}

std::optional<double> PluginInstance::textToValue(clap_id id, const std::string& text) const {
    const auto* ext = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    double value = 0.0;
    if (ext == nullptr || ext->text_to_value == nullptr || !ext->text_to_value(plugin_, id, text.c_str(), &value))
        return std::nullopt;
    return value;
}

// While the plug-in is active, flush goes through audio_ as an audio-thread call. While inactive,
// it runs on the calling thread, as CLAP requires the main thread then. The result says whether
// flush could be called, not what it did.
bool PluginInstance::flushParams(const InputEventList& events, OutputEventList& outEvents) {
    const auto* ext = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    if (ext == nullptr || ext->flush == nullptr) return false;
    if (active_)
        audio_.run([&] { ext->flush(plugin_, events.clap(), outEvents.clap()); });
    else
        ext->flush(plugin_, events.clap(), outEvents.clap());
    return true;
}

// maxWrite caps every write call made by the plug-in; 0 leaves writes uncapped. A failed save
// returns nullopt and drops any partial bytes.
std::optional<std::vector<std::uint8_t>> PluginInstance::saveState(std::size_t maxWrite) const {
    const auto* ext = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    if (ext == nullptr || ext->save == nullptr) return std::nullopt;
    OutStream out;
    out.maxWrite = maxWrite;
    const clap_ostream_t stream{&out, &writeToVector};
    if (!ext->save(plugin_, &stream)) return std::nullopt;
    return std::move(out.bytes);
}

// options decide how the plug-in's reads are answered (piece size, injected error). The result is
// the plug-in's own answer from load.
bool PluginInstance::loadState(const std::vector<std::uint8_t>& bytes, StateReadOptions options) {
    const auto* ext = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    if (ext == nullptr || ext->load == nullptr) return false;
    InStream in{&bytes, 0, options};
    const clap_istream_t stream{&in, &readFromVector};
    return ext->load(plugin_, &stream);
}

std::vector<AudioPortInfo> PluginInstance::audioPorts(bool isInput) const {
    std::vector<AudioPortInfo> out;
    const auto* ext = extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    if (ext == nullptr || ext->count == nullptr || ext->get == nullptr) return out;
    const std::uint32_t count = ext->count(plugin_, isInput);
    for (std::uint32_t i = 0; i < count; ++i) {
        clap_audio_port_info_t info{};
        if (!ext->get(plugin_, i, isInput, &info)) continue;
        // A null port_type becomes an empty string, because std::string cannot be built from a
        // null pointer.
        out.push_back({info.id, fixedText(info.name, sizeof(info.name)), info.flags, info.channel_count,
                       info.port_type != nullptr ? info.port_type : "", info.in_place_pair});
    }
    return out;
}

std::vector<PortsConfigInfo> PluginInstance::portsConfigs() const {
    std::vector<PortsConfigInfo> out;
    const auto* ext = extension<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    if (ext == nullptr || ext->count == nullptr || ext->get == nullptr) return out;
    const std::uint32_t count = ext->count(plugin_);
    for (std::uint32_t i = 0; i < count; ++i) {
        clap_audio_ports_config_t c{};
        if (!ext->get(plugin_, i, &c)) continue;
        out.push_back({c.id, fixedText(c.name, sizeof(c.name)), c.input_port_count, c.output_port_count,
                       c.has_main_input, c.main_input_channel_count,
                       c.main_input_port_type != nullptr ? c.main_input_port_type : "", c.has_main_output,
                       c.main_output_channel_count, c.main_output_port_type != nullptr ? c.main_output_port_type : ""});
    }
    return out;
}

bool PluginInstance::selectPortsConfig(clap_id id) {
    const auto* ext = extension<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    return ext != nullptr && ext->select != nullptr && ext->select(plugin_, id);
}

std::optional<std::uint32_t> PluginInstance::latency() const {
    const auto* ext = extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
    if (ext == nullptr || ext->get == nullptr) return std::nullopt;
    // nullopt means the plug-in offers no latency query, which is distinct from a latency of 0.
    return ext->get(plugin_);
}

std::optional<std::uint32_t> PluginInstance::tail() const {
    const auto* ext = extension<clap_plugin_tail_t>(CLAP_EXT_TAIL);
    if (ext == nullptr || ext->get == nullptr) return std::nullopt;
    return ext->get(plugin_);
}

bool PluginInstance::setRenderMode(clap_plugin_render_mode mode) {
    const auto* ext = extension<clap_plugin_render_t>(CLAP_EXT_RENDER);
    return ext != nullptr && ext->set != nullptr && ext->set(plugin_, mode);
}

}  // namespace tovik::host
