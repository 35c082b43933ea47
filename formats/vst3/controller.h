#pragma once
// The VST3 edit controller: the parameters, their texts, the host's edits and the editor.
// It works on the component's Instance once the host has connected the two; until then (or
// in a host that never connects them) on one of its own, so every answer is available.

#include <memory>

#include "formats/vst3/com.h"
#include "formats/vst3/instance.h"
#include "travesty/edit_controller.h"
#include "travesty/host.h"

namespace tovik::vst3 {

class Controller final : public RefCounted {
 public:
  Controller();
  ~Controller() override;

  v3_result query(const v3_tuid iid, void** obj);

  v3_result initialize(v3_funknown** context);
  v3_result terminate();
  v3_result setComponentState(v3_bstream** stream);
  int32_t paramCount();
  v3_result paramInfo(int32_t index, v3_param_info* info);
  v3_result paramText(v3_param_id id, double normalised, int16_t* text);
  v3_result paramFromText(v3_param_id id, const int16_t* text, double* normalised);
  double toPlain(v3_param_id id, double normalised);
  double toNormalised(v3_param_id id, double plain);
  double paramNormalised(v3_param_id id);
  v3_result setParamNormalised(v3_param_id id, double normalised);
  v3_result setHandler(v3_component_handler** handler);
  v3_plugin_view** createView(const char* name);
  // IConnectionPoint.
  v3_result connect(v3_connection_point** other);
  v3_result disconnect(v3_connection_point** other);
  v3_result notify(v3_message** message);

 private:
  // The Instance to answer from (main thread): the component's, or one of our own.
  Instance* instance();

  Slot controller_;
  Slot connection_;
  bool initialised_ = false;
  std::shared_ptr<Instance> instance_;
  bool shared_ = false;  // instance_ is the component's
  v3_component_handler** handler_ = nullptr;
  v3_connection_point** peer_ = nullptr;
};

}  // namespace tovik::vst3
