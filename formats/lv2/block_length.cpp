/*
 * Takes the longest block length from the LV2 host's URID map and options features. The maximum is
 * preferred, then the nominal length, then kDefaultMaxBlock.
 */
#include "formats/lv2/block_length.h"

#include <cstring>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

namespace tovik::lv2 {

std::uint32_t maxBlockLength(const LV2_Feature* const* features) {
  LV2_URID_Map* map = nullptr;
  const LV2_Options_Option* options = nullptr;
  for (int i = 0; features && features[i]; ++i) {
    if (std::strcmp(features[i]->URI, LV2_URID__map) == 0)
      map = static_cast<LV2_URID_Map*>(features[i]->data);
    else if (std::strcmp(features[i]->URI, LV2_OPTIONS__options) == 0)
      options = static_cast<const LV2_Options_Option*>(features[i]->data);
  }
  // Both features are needed: without the map, the option keys and types cannot be matched.
  if (map == nullptr || options == nullptr) return kDefaultMaxBlock;
  const LV2_URID atomInt = map->map(map->handle, LV2_ATOM__Int);
  const LV2_URID maxKey = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
  const LV2_URID nominalKey = map->map(map->handle, LV2_BUF_SIZE__nominalBlockLength);
  std::uint32_t nominal = 0;
  // The options array ends at an entry whose key is 0 and whose value is null.
  for (const LV2_Options_Option* o = options; o->key != 0 || o->value != nullptr; ++o) {
    // Only 32-bit atom Ints with positive values count. A maximum returns at once, while a nominal
    // length is kept in case no maximum follows. For example, nominal 512 alone gives 512, and
    // neither option gives 4096.
    if (o->type != atomInt || o->size != sizeof(int32_t) || o->value == nullptr) continue;
    const int32_t value = *static_cast<const int32_t*>(o->value);
    if (value <= 0) continue;
    if (o->key == maxKey) return static_cast<std::uint32_t>(value);
    if (o->key == nominalKey) nominal = static_cast<std::uint32_t>(value);
  }
  return nominal ? nominal : kDefaultMaxBlock;
}

}  // namespace tovik::lv2
