#pragma once
// The VST3 component and audio processor: one object, as hosts expect, over the shared
// Instance. Its edit controller is a separate object that finds the Instance through the
// message this component sends when the host connects the two.

#include <memory>
#include <vector>

#include "formats/vst3/block_events.h"
#include "formats/vst3/com.h"
#include "formats/vst3/instance.h"
#include "travesty/audio_processor.h"
#include "travesty/component.h"
#include "travesty/host.h"

namespace tovik::vst3 {

inline constexpr char kInstanceMessageId[] = "Tovik.instance";
inline constexpr char kInstanceKey[] = "key";

class Component final : public RefCounted {
 public:
  Component();
  ~Component() override;

  v3_result query(const v3_tuid iid, void** obj);

  // IPluginBase and IComponent (component.cpp).
  v3_result initialize(v3_funknown** context);
  v3_result terminate();
  int32_t busCount(int32_t mediaType, int32_t direction) const;
  v3_result busInfo(int32_t mediaType, int32_t direction, int32_t index, v3_bus_info* info) const;
  v3_result activateBus(int32_t mediaType, int32_t direction, int32_t index, v3_bool state);
  v3_result setActive(v3_bool state);
  v3_result setState(v3_bstream** stream);
  v3_result getState(v3_bstream** stream);
  // IConnectionPoint.
  v3_result connect(v3_connection_point** other);
  v3_result disconnect(v3_connection_point** other);

  // IAudioProcessor (audio_processor.cpp).
  v3_result setBusArrangements(const v3_speaker_arrangement* inputs, int32_t inputCount,
                               const v3_speaker_arrangement* outputs, int32_t outputCount);
  v3_result busArrangement(int32_t direction, int32_t index, v3_speaker_arrangement* arrangement) const;
  uint32_t latency();
  uint32_t tail();
  v3_result setupProcessing(const v3_process_setup* setup);
  v3_result setProcessing(v3_bool state);
  v3_result process(v3_process_data* data);

 private:
  void sendInstance();
  void stopAndDeactivate();
  // One piece of a block through the CLAP plug-in; frames [start, end).
  bool processPiece(v3_process_data& data, int32_t start, int32_t end, int eventsBegin, int eventsEnd);
  // Input channels that alias output channels are copied aside first.
  void separateInPlace(v3_process_data& data);

  Slot component_;
  Slot processor_;
  Slot connection_;
  std::shared_ptr<Instance> instance_;
  v3_host_application** hostApp_ = nullptr;
  v3_connection_point** peer_ = nullptr;

  uint32_t channels_ = 2;
  double sampleRate_ = 0.0;
  int32_t maxBlock_ = 0;
  int32_t processMode_ = V3_REALTIME;
  bool processing_ = false;
  int64_t steadyTime_ = 0;
  std::unique_ptr<BlockEvents> events_;
  std::vector<double> aside_;  // room for a block's input channels, either sample size
  void* asideChannels_[2] = {};
};

const void* audioProcessorTable();

}  // namespace tovik::vst3
