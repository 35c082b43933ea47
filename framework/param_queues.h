#pragma once
// Entries of the two parameter queues between the audio thread, the editor and the host.

#include <cstdint>

#include "framework/spsc_queue.h"

namespace tovik {

inline constexpr std::size_t kParamQueueCapacity = 512;

// Audio thread → editor: a parameter changed by a host event (plain value).
struct ParamChange {
  int32_t index = 0;
  double value = 0.0;
};

// Editor → host: a gesture or value edit, sent as an output event at the next process or flush.
enum class EditKind : int32_t { kGestureBegin = 0, kValue = 1, kGestureEnd = 2 };

struct EditorEdit {
  EditKind kind = EditKind::kValue;
  int32_t index = 0;
  double value = 0.0;  // host-facing value for kValue, else 0
};

using ParamChangeQueue = SpscQueue<ParamChange, kParamQueueCapacity>;
using EditorEditQueue = SpscQueue<EditorEdit, kParamQueueCapacity>;

}  // namespace tovik
