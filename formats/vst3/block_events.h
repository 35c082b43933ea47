#pragma once
// The host's parameter changes of one block as CLAP value events, sorted by sample offset.
// The processor cuts the block at each offset and gives every piece the events due at its
// start: exactly where `tovik render --at` starts a new block, so a change lands on the
// same sample either way.

#include <cstdint>

#include "formats/vst3/param_map.h"
#include "travesty/audio_processor.h"

namespace tovik::vst3 {

class BlockEvents {
 public:
  static constexpr int kMaxEvents = 2048;

  // Audio thread, no allocation. Offsets are clamped into the block; a parameter whose
  // points do not all fit keeps its last one. Unknown parameters are skipped.
  void collect(v3_param_changes** changes, const ParamMap& map, int32_t frames);

  int count() const { return count_; }
  int32_t offset(int index) const { return offsets_[index]; }
  // The events [begin, end) as a CLAP input list, each at time 0 of its piece.
  const clap_input_events_t* slice(int begin, int end);

 private:
  void add(int32_t offset, clap_id id, double value);

  clap_event_param_value_t events_[kMaxEvents];
  int32_t offsets_[kMaxEvents];
  int count_ = 0;
  int sliceBegin_ = 0;
  int sliceEnd_ = 0;
  clap_input_events_t list_{};
};

}  // namespace tovik::vst3
