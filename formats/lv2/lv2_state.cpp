// The LV2 state interface over the plug-in's CLAP state: the same bytes, under one key.
#include <cstdint>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include "formats/lv2/lv2_instance.h"
#include "formats/lv2/port_layout.h"

namespace tovik::lv2 {
namespace {

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store,
                      LV2_State_Handle stateHandle, uint32_t, const LV2_Feature* const*) {
  auto* self = static_cast<Lv2Instance*>(handle);
  if (self->map == nullptr) return LV2_STATE_ERR_NO_FEATURE;
  std::vector<std::uint8_t> bytes;
  if (!self->clap.saveState(bytes)) return LV2_STATE_ERR_UNKNOWN;
  const LV2_URID key = self->map->map(self->map->handle, kStateKey);
  const LV2_URID chunk = self->map->map(self->map->handle, LV2_ATOM__Chunk);
  return store(stateHandle, key, bytes.data(), bytes.size(), chunk,
               LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle stateHandle, uint32_t, const LV2_Feature* const*) {
  auto* self = static_cast<Lv2Instance*>(handle);
  if (self->map == nullptr) return LV2_STATE_ERR_NO_FEATURE;
  const LV2_URID key = self->map->map(self->map->handle, kStateKey);
  const LV2_URID chunk = self->map->map(self->map->handle, LV2_ATOM__Chunk);
  size_t size = 0;
  uint32_t type = 0;
  uint32_t flags = 0;
  const void* data = retrieve(stateHandle, key, &size, &type, &flags);
  if (data == nullptr) return LV2_STATE_SUCCESS;  // a session saved before: ports alone
  if (type != chunk) return LV2_STATE_ERR_BAD_TYPE;
  // The state wins until a port moves: ports are compared with what was sent last, and a
  // host restores them with the values it saved beside this state.
  return self->clap.loadState(data, size) ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
}

const LV2_State_Interface kState{save, restore};

}  // namespace

const void* stateInterface() { return &kState; }

}  // namespace tovik::lv2
