#pragma once
// Tovik's own extension for a host that runs the editor on an instance no audio ever reaches
// (an LV2 UI without access to the DSP side's instance): the spectrum and the meter then have
// nothing to show, and the plot tells the user why.

#include <cstring>

namespace tovik {

inline constexpr char kLiveAudioExtensionId[] = "org.Velmora.Tovik.live-audio/1";

// setLiveAudio(context, live), main thread, before the editor opens: false when this instance
// will never process.
struct LiveAudioExtension {
  void* context;
  void (*setLiveAudio)(void* context, bool live);
};

inline const void* matchLiveAudioExtension(const char* id, const LiveAudioExtension& ext) {
  if (id == nullptr || std::strcmp(id, kLiveAudioExtensionId) != 0) return nullptr;
  return &ext;
}

}  // namespace tovik
