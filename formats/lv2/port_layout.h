#pragma once
// The ports of Tovik's LV2 plug-ins, in index order, shared by the Turtle generator and the
// adapter: one control input per parameter (the index is the parameter id), DELTA, the
// latency output, then the audio inputs and the audio outputs.

#include <cstdint>

#include "dsp/param_index.h"

namespace tovik::lv2 {

// Written once and never changed: hosts keep them in their sessions.
inline constexpr char kStereoUri[] = "urn:org.velmora:tovik:stereo";
inline constexpr char kMonoUri[] = "urn:org.velmora:tovik:mono";
inline constexpr char kUiUri[] = "urn:org.velmora:tovik:ui";
// The state key under which hosts keep Tovik's own state bytes.
inline constexpr char kStateKey[] = "urn:org.velmora:tovik:state";

inline constexpr std::uint32_t kDeltaPort = kNumParams;
inline constexpr std::uint32_t kLatencyPort = kNumParams + 1;
inline constexpr std::uint32_t kFirstAudioPort = kNumParams + 2;

struct Variant {
  const char* uri;
  const char* name;
  std::uint32_t channels;
};
inline constexpr Variant kVariants[] = {{kStereoUri, "Tovik", 2}, {kMonoUri, "Tovik Mono", 1}};
inline constexpr std::uint32_t kVariantCount = 2;

inline constexpr std::uint32_t audioInputPort(std::uint32_t channel) {
  return kFirstAudioPort + channel;
}
inline constexpr std::uint32_t audioOutputPort(std::uint32_t channels, std::uint32_t channel) {
  return kFirstAudioPort + channels + channel;
}
inline constexpr std::uint32_t portCount(std::uint32_t channels) {
  return kFirstAudioPort + 2 * channels;
}

}  // namespace tovik::lv2
