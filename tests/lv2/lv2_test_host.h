#pragma once
// A small LV2 host for the adapter's tests: URID map, block-length options, one instance
// with its control values and audio buffers.

#include <map>
#include <string>
#include <vector>

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include "formats/lv2/port_layout.h"

namespace tovik::lv2::test {

class UridMap {
 public:
  UridMap();
  LV2_URID map(const char* uri);
  LV2_URID_Map* feature() { return &map_; }

 private:
  static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri);
  std::map<std::string, LV2_URID> ids_;
  LV2_URID_Map map_;
};

class TestInstance {
 public:
  // maxBlock 0: the host gives no options.
  TestInstance(const char* uri, std::uint32_t maxBlock, double sampleRate = 48000.0);
  ~TestInstance();
  TestInstance(const TestInstance&) = delete;
  TestInstance& operator=(const TestInstance&) = delete;

  bool ok() const { return handle_ != nullptr; }
  LV2_Handle handle() const { return handle_; }
  const LV2_Descriptor& descriptor() const { return *descriptor_; }
  UridMap& urids() { return urids_; }
  std::uint32_t channels() const { return channels_; }

  float control[kFirstAudioPort] = {};  // parameter ports, DELTA, latency

  // Runs `input` (planar) through the plug-in in runs of `run` frames; in place when asked.
  std::vector<std::vector<float>> process(const std::vector<std::vector<float>>& input,
                                          std::uint32_t run, bool inPlace = false);

 private:
  const LV2_Descriptor* descriptor_ = nullptr;
  LV2_Handle handle_ = nullptr;
  std::uint32_t channels_ = 0;
  UridMap urids_;
  std::int32_t maxBlock_ = 0;
  std::vector<LV2_Options_Option> options_;
  LV2_Feature mapFeature_{};
  LV2_Feature optionsFeature_{};
};

// The test signal: tones and noise on `channels` channels, at about -6 dBFS.
std::vector<std::vector<float>> testSignal(std::uint32_t channels, std::size_t frames);

}  // namespace tovik::lv2::test
