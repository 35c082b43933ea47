/*
 * Routes the host's edit-controller and connection-point calls, through two static function
 * tables, to a Controller that answers from an Instance. Parameter and state calls go through
 * instance(), which creates a private Instance after initialize and pumps it on each call, so
 * answers exist before or without a connection. notify later swaps in the component's Instance,
 * found by key, and marks it shared. Values move between the host's normalised range and the
 * plug-in's own through ParamMap, and texts through the plug-in's params extension. The component
 * handler is referenced here and handed to whichever Instance is current, so that Instance's edits
 * reach the host.
 */
#include "formats/vst3/controller.h"

#include <cstring>

#include "formats/vst3/component.h"
#include "formats/vst3/plugin_state.h"
#include "formats/vst3/text16.h"
#include "formats/vst3/view.h"

namespace tovik::vst3 {
namespace {

// Each table entry turns the host's self pointer back into its Controller through objectOf.
Controller& of(void* self) { return objectOf<Controller>(self); }

// One static table serves every Controller, and the self pointer picks the object, so the order of
// the lambdas must match the interface's slots exactly: plug-in base first, then the
// edit-controller calls.
const v3_edit_controller_cpp* controllerTable() {
  static const v3_edit_controller_cpp table = {
      unknownOf<Controller>(),
      {[](void* self, v3_funknown** context) { return of(self).initialize(context); },
       [](void* self) { return of(self).terminate(); }},
      {[](void* self, v3_bstream** stream) { return of(self).setComponentState(stream); },
       [](void*, v3_bstream**) -> v3_result { return V3_OK; },  // nothing of its own to keep
       [](void*, v3_bstream**) -> v3_result { return V3_OK; },
       [](void* self) { return of(self).paramCount(); },
       [](void* self, int32_t index, v3_param_info* info) { return of(self).paramInfo(index, info); },
       [](void* self, v3_param_id id, double value, v3_str_128 text) { return of(self).paramText(id, value, text); },
       [](void* self, v3_param_id id, int16_t* text, double* value) { return of(self).paramFromText(id, text, value); },
       [](void* self, v3_param_id id, double value) { return of(self).toPlain(id, value); },
       [](void* self, v3_param_id id, double value) { return of(self).toNormalised(id, value); },
       [](void* self, v3_param_id id) { return of(self).paramNormalised(id); },
       [](void* self, v3_param_id id, double value) { return of(self).setParamNormalised(id, value); },
       [](void* self, v3_component_handler** handler) { return of(self).setHandler(handler); },
       [](void* self, const char* name) { return of(self).createView(name); }}};
  return &table;
}

const v3_connection_point_cpp* connectionTable() {
  static const v3_connection_point_cpp table = {
      unknownOf<Controller>(),
      {[](void* self, v3_connection_point** other) { return of(self).connect(other); },
       [](void* self, v3_connection_point** other) { return of(self).disconnect(other); },
       [](void* self, v3_message** message) { return of(self).notify(message); }}};
  return &table;
}

}  // namespace

// Each Slot pairs a table with this object, so the host's pointer to either interface leads back
// to this same Controller.
Controller::Controller() : controller_{controllerTable(), this}, connection_{connectionTable(), this} {}

// terminate drops the Instance and the handler but leaves the peer, so the peer is released here
// separately.
Controller::~Controller() {
  terminate();
  release(peer_);
}

// The unknown, plug-in-base and edit-controller interfaces all share one slot; the connection
// point has its own, and any other id is refused.
v3_result Controller::query(const v3_tuid iid, void** obj) {
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_base_iid) ||
      v3_tuid_match(iid, v3_edit_controller_iid))
    return giveSlot(controller_, *this, obj);
  if (v3_tuid_match(iid, v3_connection_point_iid)) return giveSlot(connection_, *this, obj);
  return noInterface(obj);
}

// A second initialize without terminate reports V3_FALSE and changes nothing; the context is not
// used.
v3_result Controller::initialize(v3_funknown**) {
  if (initialised_) return V3_FALSE;
  initialised_ = true;
  return V3_OK;
}

// The handler is cleared on the Instance before it is dropped, because a shared Instance can
// outlive this controller and must not go on calling its handler. Clearing shared_ lets the next
// instance() build a private one.
v3_result Controller::terminate() {
  if (instance_) instance_->setHandler(nullptr);
  instance_.reset();
  shared_ = false;
  release(handler_);
  initialised_ = false;
  return V3_OK;
}

// Null before initialize or after terminate, so every parameter call then reports invalid or zero.
// Pumping on each call delivers queued editor edits and flags whenever the host asks anything.
Instance* Controller::instance() {
  if (!initialised_) return nullptr;
  if (!instance_) {
    instance_ = Instance::create();
    if (instance_) instance_->setHandler(handler_);
  }
  if (instance_) instance_->pump();
  return instance_.get();
}

v3_result Controller::setComponentState(v3_bstream** stream) {
  Instance* in = instance();
  if (in == nullptr) return V3_NOT_INITIALIZED;
  // The component's own Instance has the state loaded already.
  if (shared_) return V3_OK;
  // Asking for one byte more than the state size tells a longer stream from an exact one: with a
  // size of 40, a 41-byte stream is rejected and a 40-byte one is loaded.
  const auto bytes = readStream(stream, in->stateSize() + 1);
  if (!bytes || bytes->size() != in->stateSize()) return V3_INVALID_ARG;
  return loadState(in->plugin(), *bytes) ? V3_OK : V3_INVALID_ARG;
}

int32_t Controller::paramCount() {
  Instance* in = instance();
  return in ? in->params().count() : 0;
}

v3_result Controller::paramInfo(int32_t index, v3_param_info* info) {
  Instance* in = instance();
  const ParamEntry* p = in ? in->params().at(index) : nullptr;
  if (p == nullptr || info == nullptr) return V3_INVALID_ARG;
  *info = v3_param_info{};
  info->param_id = p->id;
  toUtf16(p->name.c_str(), info->title, 128);
  toUtf16(p->name.c_str(), info->short_title, 128);
  toUtf16(p->units.c_str(), info->units, 128);
  info->step_count = p->steps;
  info->default_normalised_value = ParamMap::toNormalised(*p, p->defaultValue);
  info->unit_id = 0;  // the root unit
  // Only the entry that ParamMap marked as bypass carries the bypass flag.
  info->flags = (p->automatable ? V3_PARAM_CAN_AUTOMATE : 0) | (p->bypass ? V3_PARAM_IS_BYPASS : 0);
  return V3_OK;
}

// The normalised value becomes the plug-in's value before its text is asked for in UTF-8, then cut
// to 128 UTF-16 units. A refusal by the plug-in is V3_FALSE, apart from an unknown id, which is
// V3_INVALID_ARG.
v3_result Controller::paramText(v3_param_id id, double normalised, int16_t* text) {
  Instance* in = instance();
  const ParamEntry* p = in ? in->params().find(id) : nullptr;
  if (p == nullptr || text == nullptr) return V3_INVALID_ARG;
  char utf8[256] = {};
  const formats::InProcessPlugin& plugin = in->plugin();
  if (!plugin.params()->value_to_text(plugin.plugin(), p->id, ParamMap::toClap(*p, normalised), utf8, sizeof utf8))
    return V3_FALSE;
  toUtf16(utf8, text, 128);
  return V3_OK;
}

// At most 128 UTF-16 units are read; the plug-in parses the UTF-8 text and its value is normalised
// for the host.
v3_result Controller::paramFromText(v3_param_id id, const int16_t* text, double* normalised) {
  Instance* in = instance();
  const ParamEntry* p = in ? in->params().find(id) : nullptr;
  if (p == nullptr || text == nullptr || normalised == nullptr) return V3_INVALID_ARG;
  const std::string utf8 = fromUtf16(text, 128);
  const formats::InProcessPlugin& plugin = in->plugin();
  double value = 0.0;
  if (!plugin.params()->text_to_value(plugin.plugin(), p->id, utf8.c_str(), &value)) return V3_FALSE;
  *normalised = ParamMap::toNormalised(*p, value);
  return V3_OK;
}

// An unknown id, or no Instance, gives 0.0 here and in toNormalised.
double Controller::toPlain(v3_param_id id, double normalised) {
  Instance* in = instance();
  const ParamEntry* p = in ? in->params().find(id) : nullptr;
  return p ? ParamMap::toClap(*p, normalised) : 0.0;
}

double Controller::toNormalised(v3_param_id id, double plain) {
  Instance* in = instance();
  const ParamEntry* p = in ? in->params().find(id) : nullptr;
  return p ? ParamMap::toNormalised(*p, plain) : 0.0;
}

// The value is read from the plug-in each time, not cached; a failed read gives 0.0.
double Controller::paramNormalised(v3_param_id id) {
  Instance* in = instance();
  const ParamEntry* p = in ? in->params().find(id) : nullptr;
  double value = 0.0;
  if (p == nullptr || !in->plugin().params()->get_value(in->plugin().plugin(), p->id, &value)) return 0.0;
  return ParamMap::toNormalised(*p, value);
}

v3_result Controller::setParamNormalised(v3_param_id id, double normalised) {
  Instance* in = instance();
  const ParamEntry* p = in ? in->params().find(id) : nullptr;
  if (p == nullptr) return V3_INVALID_ARG;
  // While active the host sends the same change to the processor; it reaches the plug-in
  // (and its editor) there. While inactive nothing would: it goes in directly.
  if (!in->active.load()) in->setFromMainThread(p->id, ParamMap::toClap(*p, normalised));
  return V3_OK;
}

// The new handler is referenced before the old one is released, so setting the same handler twice
// never frees it in between.
v3_result Controller::setHandler(v3_component_handler** handler) {
  if (handler) v3_cpp_obj_ref(handler);
  release(handler_);
  handler_ = handler;
  if (instance_) instance_->setHandler(handler_);
  return V3_OK;
}

// Only the view named "editor" is made, and it is given the owning pointer rather than the raw
// one.
v3_plugin_view** Controller::createView(const char* name) {
  Instance* in = instance();
  if (in == nullptr || name == nullptr || std::strcmp(name, "editor") != 0) return nullptr;
  return createEditorView(instance_);
}

// One peer at a time: a second connect reports V3_FALSE until disconnect, and the reference is
// held until then or until destruction.
v3_result Controller::connect(v3_connection_point** other) {
  if (other == nullptr || *other == nullptr) return V3_INVALID_ARG;
  if (peer_) return V3_FALSE;
  v3_cpp_obj_ref(other);
  peer_ = other;
  return V3_OK;
}

// Only the connected peer can be disconnected.
v3_result Controller::disconnect(v3_connection_point** other) {
  if (peer_ == nullptr || other != peer_) return V3_INVALID_ARG;
  release(peer_);
  return V3_OK;
}

// The message must carry the instance id and an integer key. find only returns a registered
// Instance that is still alive, so the key only matches a live component's Instance. The replaced
// Instance loses our handler first, and shared_ makes setComponentState skip loading.
v3_result Controller::notify(v3_message** message) {
  if (message == nullptr || *message == nullptr) return V3_INVALID_ARG;
  const char* id = v3_cpp_obj(message)->get_message_id(message);
  if (id == nullptr || std::strcmp(id, kInstanceMessageId) != 0) return V3_FALSE;
  v3_attribute_list** attributes = v3_cpp_obj(message)->get_attributes(message);
  int64_t key = 0;
  if (attributes == nullptr || v3_cpp_obj(attributes)->get_int(attributes, kInstanceKey, &key) != V3_OK)
    return V3_INVALID_ARG;
  std::shared_ptr<Instance> found = Instance::find(key);
  if (!found) return V3_INVALID_ARG;
  if (instance_) instance_->setHandler(nullptr);
  instance_ = std::move(found);
  shared_ = true;
  instance_->setHandler(handler_);
  return V3_OK;
}

}  // namespace tovik::vst3
