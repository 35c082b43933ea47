#pragma once
// The editor's edits on their way to the LV2 host: the plug-in hands them out as CLAP output
// events (from process, or from a flush of the UI's own instance); the UI's idle call passes
// them on as port writes and touch notifications.

#include <cstdint>

#include "framework/clap/clap.h"
#include "framework/spsc_queue.h"

namespace tovik::lv2 {

struct Edit {
  enum Kind : std::uint8_t { kBegin, kValue, kEnd } kind = kValue;
  std::uint32_t param = 0;
  double hostValue = 0.0;  // as CLAP events carry it
};

class EditQueue {
 public:
  // The output event list the plug-in pushes into (one producer thread at a time).
  const clap_output_events_t* sink() const { return &sink_; }
  bool pop(Edit& edit) { return queue_.pop(edit); }

 private:
  static bool tryPush(const clap_output_events_t* list, const clap_event_header_t* event);

  SpscQueue<Edit, 256> queue_;
  clap_output_events_t sink_{this, tryPush};
};

}  // namespace tovik::lv2
