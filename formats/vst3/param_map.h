#pragma once
// The plug-in's parameters as a VST3 host sees them, read once from its CLAP parameter
// extension: normalised 0..1 values, step counts, units. ACTIVE is the host's bypass
// switch, whose "on" means bypassed, so its value is inverted on the way through.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/common/in_process_plugin.h"

namespace tovik::vst3 {

struct ParamEntry {
  clap_id id = 0;
  double min = 0.0;
  double max = 1.0;
  double defaultValue = 0.0;  // CLAP units
  int32_t steps = 0;          // 0: continuous
  bool automatable = false;
  bool bypass = false;
  std::string name;
  std::string units;
};

class ParamMap {
 public:
  // Main thread, once the plug-in is initialised.
  void build(const formats::InProcessPlugin& plugin);

  int count() const { return static_cast<int>(entries_.size()); }
  const ParamEntry* at(int index) const;
  const ParamEntry* find(uint32_t id) const;  // audio thread too: no allocation

  static double toClap(const ParamEntry& p, double normalised);
  static double toNormalised(const ParamEntry& p, double clapValue);

 private:
  std::vector<ParamEntry> entries_;
};

}  // namespace tovik::vst3
