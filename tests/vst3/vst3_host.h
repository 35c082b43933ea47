#pragma once
// A small VST3 host for the tests: loads a bundle through its factory, makes the component
// and the controller, connects them as hosts do, and runs blocks with parameter changes.

#include <cstdint>
#include <string>
#include <vector>

#include "host_objects.h"
#include "travesty/component.h"
#include "travesty/factory.h"

namespace tovik::vst3test {

// The bundle's library: dlopen/LoadLibrary, ModuleEntry or InitDll, GetPluginFactory.
class Module {
 public:
  explicit Module(const std::string& bundle);  // throws std::runtime_error
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  v3_plugin_factory** factory() const { return factory_; }
  // The factory through a newer interface (null when it does not have it).
  template <class T>
  T** factoryAs(const v3_tuid iid) const {
    T** out = nullptr;
    return v3_cpp_obj_query_interface(factory_, iid, &out) == V3_OK ? out : nullptr;
  }

 private:
  void* library_ = nullptr;
  v3_plugin_factory** factory_ = nullptr;
};

std::string bundleLibrary(const std::string& bundle);

// One plug-in: component + processor + controller, initialised and connected.
class Plugin {
 public:
  explicit Plugin(const Module& module, bool connect = true);  // throws std::runtime_error
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  v3_component** component() const { return component_; }
  v3_audio_processor** processor() const { return processor_; }
  v3_edit_controller** controller() const { return controller_; }
  v3_component* comp() const { return v3_cpp_obj(component_); }
  v3_audio_processor* proc() const { return v3_cpp_obj(processor_); }
  v3_edit_controller* ctrl() const { return v3_cpp_obj(controller_); }
  ComponentHandler& handler() { return *handler_; }

  // The parameter whose title matches (case-insensitive, '-' for a blank); throws if none.
  uint32_t paramId(const std::string& name) const;
  // The controller's reading of a text for the named parameter; throws when refused.
  double normalisedFromText(const std::string& name, const std::string& text) const;

  // Arrangement, setup, activation and processing on; returns the first failure's result.
  v3_result start(double sampleRate, int32_t maxBlock, uint32_t channels, int32_t sampleSize = V3_SAMPLE_64);
  void stop();

  // One block of planar 64-bit (or 32-bit) audio with optional parameter changes.
  v3_result process(const std::vector<double*>& in, const std::vector<double*>& out, int32_t frames,
                    ParamChanges* changes = nullptr);
  v3_result process32(const std::vector<float*>& in, const std::vector<float*>& out, int32_t frames,
                      ParamChanges* changes = nullptr);

  std::vector<uint8_t> state() const;  // the component's state; throws when refused

 private:
  HostApplication* app_;
  ComponentHandler* handler_;
  v3_component** component_ = nullptr;
  v3_audio_processor** processor_ = nullptr;
  v3_edit_controller** controller_ = nullptr;
  v3_connection_point** componentPoint_ = nullptr;
  v3_connection_point** controllerPoint_ = nullptr;
};

}  // namespace tovik::vst3test
