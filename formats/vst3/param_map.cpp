/*
 * Maps each CLAP parameter to a VST3 one and converts values between the plug-in's range and the
 * host's normalised 0 to 1. build reads every parameter's info once from the plug-in, deriving
 * steps, bypass and units, and find and at look entries up afterwards. toClap and toNormalised
 * invert each other, including the flip for the bypass parameter.
 */
#include "formats/vst3/param_map.h"

#include <algorithm>
#include <cmath>

#include "dsp/param_index.h"
#include "framework/param.h"

namespace tovik::vst3 {
namespace {

// The unit is what the plug-in's own text of the default value puts after the number
// ("0.00 dB" -> "dB"); switch and choice texts have none.
std::string unitsOf(const formats::InProcessPlugin& plugin, const ParamEntry& p) {
  // Empty when the plug-in has no value_to_text or its text does not start with a number.
  char text[256] = {};
  const clap_plugin_params_t* params = plugin.params();
  if (params->value_to_text == nullptr ||
      !params->value_to_text(plugin.plugin(), p.id, p.defaultValue, text, sizeof text))
    return {};
  double number = 0.0;
  const std::size_t used = ReadLeadingNumber(text, number);
  if (used == 0) return {};
  const char* rest = text + used;
  while (*rest == ' ') ++rest;
  return rest;
}

}  // namespace

void ParamMap::build(const formats::InProcessPlugin& plugin) {
  entries_.clear();
  const clap_plugin_params_t* params = plugin.params();
  if (params == nullptr || params->count == nullptr || params->get_info == nullptr) return;
  const uint32_t count = params->count(plugin.plugin());
  for (uint32_t i = 0; i < count; ++i) {
    clap_param_info_t info{};
    if (!params->get_info(plugin.plugin(), i, &info)) continue;
    ParamEntry p;
    p.id = info.id;
    p.min = info.min_value;
    p.max = info.max_value;
    p.defaultValue = info.default_value;
    // A stepped range of 0 to 3 gives 3 steps, that is 4 values.
    p.steps = (info.flags & CLAP_PARAM_IS_STEPPED) ? static_cast<int32_t>(std::lround(p.max - p.min)) : 0;
    p.automatable = (info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0;
    // Only the parameter whose id equals kActive becomes the bypass.
    p.bypass = info.id == static_cast<clap_id>(kActive);
    p.name = info.name;
    p.units = unitsOf(plugin, p);
    entries_.push_back(std::move(p));
  }
}

const ParamEntry* ParamMap::at(int index) const {
  return index >= 0 && index < count() ? &entries_[static_cast<std::size_t>(index)] : nullptr;
}

const ParamEntry* ParamMap::find(uint32_t id) const {
  for (const ParamEntry& p : entries_)
    if (p.id == id) return &p;
  return nullptr;
}

// NaN and infinities become 0 before clamping. With 3 steps, 0.5 gives floor(2.0) = 2, so min + 2,
// and 1.0 gives floor(4.0) = 4, capped to 3; unstepped values scale linearly.
double ParamMap::toClap(const ParamEntry& p, double normalised) {
  double n = std::isfinite(normalised) ? std::clamp(normalised, 0.0, 1.0) : 0.0;
  if (p.bypass) n = 1.0 - n;
  if (p.steps > 0) return p.min + std::min<double>(p.steps, std::floor(n * (p.steps + 1)));
  return p.min + n * (p.max - p.min);
}

// A zero or negative span gives 0. With a range of -24 to 24, a value of 0 gives 0.5; bypass
// inverts the result, as toClap does.
double ParamMap::toNormalised(const ParamEntry& p, double clapValue) {
  const double span = p.max - p.min;
  double n = span > 0.0 && std::isfinite(clapValue) ? std::clamp((clapValue - p.min) / span, 0.0, 1.0) : 0.0;
  return p.bypass ? 1.0 - n : n;
}

}  // namespace tovik::vst3
