/*
 * Loads the bundle's shared library, runs its platform entry function and takes its plug-in
 * factory. Module owns that library and factory for as long as plug-ins made from it live. Plugin
 * builds on a Module: it creates factory class 0 as the component, queries the processor from it,
 * and creates the controller class the component names. It initialises both with the host
 * application context and, by default, connects their connection points both ways. A caller then
 * runs start, one process or process32 call per block, and stop; the destructor stops and releases
 * everything in the reverse order of construction.
 */
#include "vst3_host.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "formats/vst3/text16.h"
#include "host/lib/shared_library.h"

namespace tovik::vst3test {

// Builds the path of the binary inside the bundle for the platform this host is compiled for; only
// the x86_64 folders are looked up.
std::string bundleLibrary(const std::string& bundle) {
#ifdef _WIN32
  return bundle + "/Contents/x86_64-win/Tovik.vst3";
#else
  return bundle + "/Contents/x86_64-linux/Tovik.so";
#endif
}

Module::Module(const std::string& bundle) {
  std::string error;
  // openSharedLibrary fills error on failure, and that text goes into the thrown message.
  library_ = host::openSharedLibrary(bundleLibrary(bundle), error);
  if (library_ == nullptr) throw std::runtime_error("cannot load " + bundle + ": " + error);
#ifdef _WIN32
  // The entry function has to succeed before the factory is asked for; a missing symbol and a
  // false return both throw the same error.
  auto* enter = reinterpret_cast<bool (*)()>(host::sharedLibrarySymbol(library_, "InitDll"));
  if (enter == nullptr || !enter()) throw std::runtime_error("InitDll failed");
#else
  // On this platform the entry function receives the library handle that was just opened.
  auto* enter = reinterpret_cast<bool (*)(void*)>(host::sharedLibrarySymbol(library_, "ModuleEntry"));
  if (enter == nullptr || !enter(library_)) throw std::runtime_error("ModuleEntry failed");
#endif
  auto* get = reinterpret_cast<void* (*)()>(host::sharedLibrarySymbol(library_, "GetPluginFactory"));
  // A missing GetPluginFactory symbol and a null factory both end in the same exception.
  factory_ = get ? static_cast<v3_plugin_factory**>(get()) : nullptr;
  if (factory_ == nullptr) throw std::runtime_error("no plug-in factory");
}

Module::~Module() {
  // The factory reference is dropped before the module's exit function runs, so no reference taken
  // here outlives the module's own shutdown.
  if (factory_) v3_cpp_obj_unref(factory_);
#ifdef _WIN32
  auto* leave = reinterpret_cast<bool (*)()>(host::sharedLibrarySymbol(library_, "ExitDll"));
#else
  auto* leave = reinterpret_cast<bool (*)()>(host::sharedLibrarySymbol(library_, "ModuleExit"));
#endif
  // A missing exit symbol is tolerated and simply skipped.
  if (leave) leave();
  // The library stays mapped, as hosts keep it: the X and font libraries it brought in keep
  // state (and LeakSanitizer's roots) that an unmapped module would leave dangling.
}

namespace {

template <class T>
T** create(v3_plugin_factory** factory, const v3_tuid classId, const v3_tuid iid) {
  // Returns null on any failure rather than whatever create_instance may have left in out.
  T** out = nullptr;
  v3_tuid cid = V3_ID_COPY(classId);
  // The ids are copied into local buffers for the call, leaving the caller's const ids untouched.
  v3_tuid interfaceId = V3_ID_COPY(iid);
  if (v3_cpp_obj(factory)->create_instance(factory, cid, interfaceId, reinterpret_cast<void**>(&out)) != V3_OK)
    return nullptr;
  return out;
}

template <class T, class U>
T** as(U** object, const v3_tuid iid) {
  T** out = nullptr;
  // Under the VST3 reference rules, a successful query adds a reference, so every pointer returned
  // here must be released with unref, as the destructor does.
  return v3_cpp_obj_query_interface(object, iid, &out) == V3_OK ? out : nullptr;
}

std::string normalisedName(std::string s) {
  // Example: "Bass Protect" becomes "bass-protect", so command-line names written that way match
  // the controller's titles.
  for (char& c : s) c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// The steps run in a fixed order: the component is created and initialised before the processor is
// queried from it, and the controller class id is read from the component.
Plugin::Plugin(const Module& module, bool connect) : app_(new HostApplication()), handler_(new ComponentHandler()) {
  v3_plugin_factory** factory = module.factory();
  v3_class_info info{};
  // Class 0 is taken as the component; the factory test checks that class 0 has the audio module
  // category.
  if (v3_cpp_obj(factory)->get_class_info(factory, 0, &info) != V3_OK) throw std::runtime_error("no class 0");
  component_ = create<v3_component>(factory, info.class_id, v3_component_iid);
  if (component_ == nullptr) throw std::runtime_error("no component");
  if (v3_cpp_obj_initialize(component_, app_->context()) != V3_OK) throw std::runtime_error("component init");
  processor_ = as<v3_audio_processor>(component_, v3_audio_processor_iid);
  v3_tuid controllerId{};
  // The controller's class id comes from the component, not from the factory's class list.
  if (processor_ == nullptr || comp()->get_controller_class_id(component_, controllerId) != V3_OK)
    throw std::runtime_error("no processor or controller class");
  controller_ = create<v3_edit_controller>(factory, controllerId, v3_edit_controller_iid);
  if (controller_ == nullptr || v3_cpp_obj_initialize(controller_, app_->context()) != V3_OK)
    throw std::runtime_error("no controller");
  // The handler records the controller's calls, which tests read back through handler().calls.
  ctrl()->set_component_handler(controller_, handler_->handler());
  // Each side is connected to the other, and both links are undone in the destructor.
  if (connect) {
    componentPoint_ = as<v3_connection_point>(component_, v3_connection_point_iid);
    controllerPoint_ = as<v3_connection_point>(controller_, v3_connection_point_iid);
    if (componentPoint_ == nullptr || controllerPoint_ == nullptr) throw std::runtime_error("no connection points");
    v3_cpp_obj(componentPoint_)->connect(componentPoint_, controllerPoint_);
    v3_cpp_obj(controllerPoint_)->connect(controllerPoint_, componentPoint_);
  }
}

Plugin::~Plugin() {
  // Processing and activation are switched off first, before any object is torn down.
  stop();
  if (componentPoint_) {
    v3_cpp_obj(componentPoint_)->disconnect(componentPoint_, controllerPoint_);
    v3_cpp_obj(controllerPoint_)->disconnect(controllerPoint_, componentPoint_);
    v3_cpp_obj_unref(componentPoint_);
    v3_cpp_obj_unref(controllerPoint_);
  }
  if (controller_) {
    // The handler is detached before terminate, so the controller keeps no pointer to it while it
    // shuts down.
    ctrl()->set_component_handler(controller_, nullptr);
    v3_cpp_obj_terminate(controller_);
    v3_cpp_obj_unref(controller_);
  }
  // The processor is a query reference on the component, released before the component is
  // terminated.
  if (processor_) v3_cpp_obj_unref(processor_);
  if (component_) {
    v3_cpp_obj_terminate(component_);
    v3_cpp_obj_unref(component_);
  }
  // The host objects are reference counted, so they are released with unref rather than deleted.
  handler_->unref();
  app_->unref();
}

uint32_t Plugin::paramId(const std::string& name) const {
  // A linear scan on every call: each lookup costs one get_parameter_info per parameter, and
  // entries whose info fails are skipped.
  const int32_t count = ctrl()->get_parameter_count(controller_);
  for (int32_t i = 0; i < count; ++i) {
    v3_param_info info{};
    if (ctrl()->get_parameter_info(controller_, i, &info) != V3_OK) continue;
    // Both sides are normalised, so the match ignores case and treats blanks and '-' alike; the
    // first matching title wins.
    if (normalisedName(vst3::fromUtf16(info.title, 128)) == normalisedName(name)) return info.param_id;
  }
  throw std::runtime_error("no parameter " + name);
}

double Plugin::normalisedFromText(const std::string& name, const std::string& text) const {
  v3_str_128 text16{};
  // The text is converted into a fixed buffer of 128 UTF-16 units.
  vst3::toUtf16(text.c_str(), text16, 128);
  double value = -1.0;
  // paramId runs first and throws for an unknown name before the controller is asked anything.
  if (ctrl()->get_parameter_value_for_string(controller_, paramId(name), text16, &value) != V3_OK)
    throw std::runtime_error("refused text " + text + " for " + name);
  return value;
}

v3_result Plugin::start(double sampleRate, int32_t maxBlock, uint32_t channels, int32_t sampleSize) {
  // Any count other than 1 is arranged as stereo, the same layout for input and output.
  v3_speaker_arrangement arrangement = channels == 1 ? V3_SPEAKER_M : (V3_SPEAKER_L | V3_SPEAKER_R);
  v3_result r = proc()->set_bus_arrangements(processor_, &arrangement, 1, &arrangement, 1);
  if (r != V3_OK) return r;
  // Always offline mode; the sample size must agree with process (64) or process32 (32).
  v3_process_setup setup{V3_OFFLINE, sampleSize, maxBlock, sampleRate};
  // Each step returns at the first failure, so later steps are never attempted while the earlier
  // ones stay applied.
  if ((r = proc()->setup_processing(processor_, &setup)) != V3_OK) return r;
  if ((r = comp()->set_active(component_, true)) != V3_OK) return r;
  return proc()->set_processing(processor_, true);
}

void Plugin::stop() {
  // The reverse of start: processing off, then deactivation.
  if (processor_) proc()->set_processing(processor_, false);
  if (component_) comp()->set_active(component_, false);
}

namespace {

template <class Sample>
v3_result runBlock(v3_audio_processor** processor, const std::vector<Sample*>& in, const std::vector<Sample*>& out,
                   int32_t frames, ParamChanges* changes, int32_t sampleSize) {
  // Local copies give the bus structs mutable pointer arrays, since the caller's vectors are
  // const.
  std::vector<Sample*> inPtrs(in), outPtrs(out);
  v3_audio_bus_buffers inBus{};
  inBus.num_channels = static_cast<int32_t>(inPtrs.size());
  v3_audio_bus_buffers outBus{};
  outBus.num_channels = static_cast<int32_t>(outPtrs.size());
  // Picked at compile time: double buffers fill the 64-bit field and float buffers the 32-bit one.
  if constexpr (sizeof(Sample) == sizeof(double)) {
    inBus.channel_buffers_64 = inPtrs.data();
    outBus.channel_buffers_64 = outPtrs.data();
  } else {
    inBus.channel_buffers_32 = inPtrs.data();
    outBus.channel_buffers_32 = outPtrs.data();
  }
  v3_process_data data{};
  data.process_mode = V3_OFFLINE;
  data.symbolic_sample_size = sampleSize;
  data.nframes = frames;
  // A single bus each way, matching the one arrangement set in start.
  data.num_input_buses = 1;
  data.num_output_buses = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  // Without changes, the processor gets no input parameter list for this block.
  data.input_params = changes ? changes->changes() : nullptr;
  return v3_cpp_obj(processor)->process(processor, &data);
}

}  // namespace

v3_result Plugin::process(const std::vector<double*>& in, const std::vector<double*>& out, int32_t frames,
                          ParamChanges* changes) {
  return runBlock(processor_, in, out, frames, changes, V3_SAMPLE_64);
}

v3_result Plugin::process32(const std::vector<float*>& in, const std::vector<float*>& out, int32_t frames,
                            ParamChanges* changes) {
  return runBlock(processor_, in, out, frames, changes, V3_SAMPLE_32);
}

std::vector<uint8_t> Plugin::state() const {
  // The stream is reference counted; its bytes are copied out before unref, and any refusal is
  // thrown only after the stream has been released.
  auto* stream = new MemoryStream();
  const v3_result r = comp()->get_state(component_, stream->stream());
  std::vector<uint8_t> bytes = stream->bytes();
  stream->unref();
  if (r != V3_OK) throw std::runtime_error("get_state refused");
  return bytes;
}

}  // namespace tovik::vst3test
