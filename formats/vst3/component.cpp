/*
 * The VST3 component object, reached by the host through three slots that all point back to it.
 * initialize creates the plug-in instance, setupProcessing (in the audio processor) stores the
 * rate and block size, and setActive then activates the plug-in. Both initialize and connect call
 * sendInstance, so the controller receives the instance key whichever of them comes last. State
 * passes through the plug-in's own save and load.
 */
#include "formats/vst3/component.h"

#include <cstring>

#include "formats/vst3/class_ids.h"
#include "formats/vst3/plugin_state.h"
#include "formats/vst3/text16.h"
#include "travesty/message.h"

namespace tovik::vst3 {
namespace {

Component& of(void* self) { return objectOf<Component>(self); }

// getControllerClassId copies the controller's class id; only simple I/O mode is accepted.
const v3_component_cpp* componentTable() {
  static const v3_component_cpp table = {
      unknownOf<Component>(),
      {[](void* self, v3_funknown** context) { return of(self).initialize(context); },
       [](void* self) { return of(self).terminate(); }},
      {[](void*, v3_tuid classId) -> v3_result {
         if (classId == nullptr) return V3_INVALID_ARG;
         std::memcpy(classId, kControllerClassId, sizeof(v3_tuid));
         return V3_OK;
       },
       [](void*, int32_t mode) -> v3_result { return mode == V3_SIMPLE ? V3_OK : V3_NOT_IMPLEMENTED; },
       [](void* self, int32_t type, int32_t direction) { return of(self).busCount(type, direction); },
       [](void* self, int32_t type, int32_t direction, int32_t index, v3_bus_info* info) {
         return of(self).busInfo(type, direction, index, info);
       },
       [](void*, v3_routing_info*, v3_routing_info*) -> v3_result { return V3_NOT_IMPLEMENTED; },
       [](void* self, int32_t type, int32_t direction, int32_t index, v3_bool state) {
         return of(self).activateBus(type, direction, index, state);
       },
       [](void* self, v3_bool state) { return of(self).setActive(state); },
       [](void* self, v3_bstream** stream) { return of(self).setState(stream); },
       [](void* self, v3_bstream** stream) { return of(self).getState(stream); }}};
  return &table;
}

const v3_connection_point_cpp* connectionTable() {
  static const v3_connection_point_cpp table = {
      unknownOf<Component>(),
      {[](void* self, v3_connection_point** other) { return of(self).connect(other); },
       [](void* self, v3_connection_point** other) { return of(self).disconnect(other); },
       [](void*, v3_message**) -> v3_result { return V3_OK; }}};
  return &table;
}

}  // namespace

// Each slot's object points at this component, so objectOf resolves any of the three interfaces to
// it.
Component::Component()
    : component_{componentTable(), this},
      processor_{audioProcessorTable(), this},
      connection_{connectionTable(), this},
      events_(std::make_unique<BlockEvents>()) {}

// terminate deactivates and destroys the instance before the peer is released.
Component::~Component() {
  terminate();
  release(peer_);
}

// IUnknown, plugin base and component all share one slot; every interface handed out adds a
// reference.
v3_result Component::query(const v3_tuid iid, void** obj) {
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_base_iid) ||
      v3_tuid_match(iid, v3_component_iid))
    return giveSlot(component_, *this, obj);
  if (v3_tuid_match(iid, v3_audio_processor_iid)) return giveSlot(processor_, *this, obj);
  if (v3_tuid_match(iid, v3_connection_point_iid)) return giveSlot(connection_, *this, obj);
  return noInterface(obj);
}

// A second initialize changes nothing. The host application is optional: without it no message can
// be created, so sendInstance does nothing.
v3_result Component::initialize(v3_funknown** context) {
  if (instance_) return V3_FALSE;  // initialised already
  instance_ = Instance::create();
  if (!instance_) return V3_INTERNAL_ERR;
  if (context && *context) {
    v3_host_application** app = nullptr;
    if (v3_cpp_obj_query_interface(context, v3_host_application_iid, &app) == V3_OK) hostApp_ = app;
  }
  sendInstance();
  return V3_OK;
}

// Deactivation runs before the instance is destroyed; a repeated call finds no instance and no
// host application, and changes nothing.
v3_result Component::terminate() {
  stopAndDeactivate();
  instance_.reset();
  release(hostApp_);
  return V3_OK;
}

int32_t Component::busCount(int32_t mediaType, int32_t direction) const {
  return mediaType == V3_AUDIO && (direction == V3_INPUT || direction == V3_OUTPUT) ? 1 : 0;
}

v3_result Component::busInfo(int32_t mediaType, int32_t direction, int32_t index, v3_bus_info* info) const {
  if (info == nullptr || busCount(mediaType, direction) <= index || index < 0) return V3_INVALID_ARG;
  *info = v3_bus_info{};
  info->media_type = V3_AUDIO;
  info->direction = direction;
  info->channel_count = static_cast<int32_t>(channels_);
  toUtf16(direction == V3_INPUT ? "Input" : "Output", info->bus_name, 128);
  info->bus_type = V3_MAIN;
  info->flags = V3_DEFAULT_ACTIVE;
  return V3_OK;
}

// Any in-range bus is accepted, but its state is not recorded.
v3_result Component::activateBus(int32_t mediaType, int32_t direction, int32_t index, v3_bool) {
  return busCount(mediaType, direction) > index && index >= 0 ? V3_OK : V3_INVALID_ARG;
}

v3_result Component::setActive(v3_bool state) {
  if (!instance_) return V3_NOT_INITIALIZED;
  formats::InProcessPlugin& plugin = instance_->plugin();
  if (!state) {
    stopAndDeactivate();
    instance_->pump();
    return V3_OK;
  }
  // Activation needs setupProcessing first. Its steps run in order: choose channels, set the
  // render mode, size the aside buffer, then activate the plug-in.
  if (instance_->active.load()) return V3_OK;
  if (sampleRate_ <= 0.0 || maxBlock_ <= 0) return V3_NOT_INITIALIZED;  // setupProcessing first
  if (!plugin.selectChannels(channels_)) return V3_INTERNAL_ERR;
  if (plugin.render() && plugin.render()->set)
    plugin.render()->set(plugin.plugin(), processMode_ == V3_OFFLINE ? CLAP_RENDER_OFFLINE : CLAP_RENDER_REALTIME);
  // Two maxBlock_-sized slots, one per channel at most, for input copies in separateInPlace.
  aside_.assign(2 * static_cast<std::size_t>(maxBlock_), 0.0);
  if (!plugin.plugin()->activate(plugin.plugin(), sampleRate_, 1, static_cast<uint32_t>(maxBlock_)))
    return V3_INTERNAL_ERR;
  instance_->active.store(true);
  steadyTime_ = 0;
  instance_->pump();
  return V3_OK;
}

void Component::stopAndDeactivate() {
  if (!instance_ || !instance_->active.load()) return;
  const clap_plugin_t* plugin = instance_->plugin().plugin();
  if (processing_) plugin->stop_processing(plugin);
  processing_ = false;
  plugin->deactivate(plugin);
  instance_->active.store(false);
}

v3_result Component::setState(v3_bstream** stream) {
  if (!instance_) return V3_NOT_INITIALIZED;
  // Anything but exactly our size is someone else's data: refused before anything changes.
  const auto bytes = readStream(stream, instance_->stateSize() + 1);
  if (!bytes || bytes->size() != instance_->stateSize()) return V3_INVALID_ARG;
  if (!loadState(instance_->plugin(), *bytes)) return V3_INVALID_ARG;
  instance_->pump();
  return V3_OK;
}

v3_result Component::getState(v3_bstream** stream) {
  if (!instance_) return V3_NOT_INITIALIZED;
  const auto bytes = saveState(instance_->plugin());
  if (!bytes) return V3_INTERNAL_ERR;
  return writeStream(stream, *bytes) ? V3_OK : V3_INTERNAL_ERR;
}

v3_result Component::connect(v3_connection_point** other) {
  if (other == nullptr || *other == nullptr) return V3_INVALID_ARG;
  // A second connect is refused until the first peer disconnects.
  if (peer_) return V3_FALSE;  // one controller at a time
  v3_cpp_obj_ref(other);
  peer_ = other;
  sendInstance();
  return V3_OK;
}

v3_result Component::disconnect(v3_connection_point** other) {
  if (peer_ == nullptr || other != peer_) return V3_INVALID_ARG;
  release(peer_);
  return V3_OK;
}

// Needs a peer, the host application and an instance. The host creates the message, the instance
// key goes in as an integer attribute, and our reference is dropped after notify.
void Component::sendInstance() {
  if (peer_ == nullptr || hostApp_ == nullptr || !instance_) return;
  v3_tuid classId = V3_ID_COPY(v3_message_iid);
  v3_tuid interfaceId = V3_ID_COPY(v3_message_iid);
  v3_message** message = nullptr;
  if (v3_cpp_obj(hostApp_)->create_instance(hostApp_, classId, interfaceId, reinterpret_cast<void**>(&message)) !=
          V3_OK ||
      message == nullptr)
    return;
  v3_cpp_obj(message)->set_message_id(message, kInstanceMessageId);
  v3_attribute_list** attributes = v3_cpp_obj(message)->get_attributes(message);
  if (attributes) {
    v3_cpp_obj(attributes)->set_int(attributes, kInstanceKey, instance_->key());
    v3_cpp_obj(peer_)->notify(peer_, message);
  }
  v3_cpp_obj_unref(message);
}

}  // namespace tovik::vst3
