#pragma once
// The CLAP host the LV2 adapter plays for Tovik's CLAP plug-in: a host record and the few
// host extensions the plug-in asks for, answered from what the LV2 host told us.

#include <atomic>
#include <thread>

#include "formats/lv2/edit_queue.h"
#include "formats/lv2/host_timers.h"
#include "framework/clap/clap.h"

namespace tovik::lv2 {

// What an open LV2 UI does for the plug-in's host record.
struct UiHooks {
  void* context = nullptr;
  bool (*requestResize)(void* context, std::uint32_t width, std::uint32_t height) = nullptr;
};

struct HostRecord {
  clap_host_t host{};
  int channels = 2;                       // the track the LV2 plug-in variant stands for
  std::thread::id mainThread;             // the thread that instantiated the plug-in
  std::atomic<bool> callbackRequested{false};
  std::atomic<bool> restartRequested{false};
  std::atomic<bool> flushRequested{false};  // for an instance that is not processing
  HostTimers timers;                      // fired by the UI's idle calls
  EditQueue edits;                        // the editor's edits, on their way to the UI
  UiHooks ui;                             // main thread; empty while no UI is open
};

// Fills the record; the calling thread counts as the plug-in's main thread from now on.
void initHostRecord(HostRecord& record, int channels);

// Marks the calling thread as the audio thread while in scope (LV2's run).
class AudioThreadScope {
 public:
  AudioThreadScope();
  ~AudioThreadScope();
  AudioThreadScope(const AudioThreadScope&) = delete;
  AudioThreadScope& operator=(const AudioThreadScope&) = delete;
};

}  // namespace tovik::lv2
