#pragma once
// The host's side of the VST3 ABI for our test host: application, messages, streams,
// parameter changes and a component handler that records what the plug-in tells it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/vst3/com.h"
#include "travesty/audio_processor.h"
#include "travesty/bstream.h"
#include "travesty/edit_controller.h"
#include "travesty/host.h"
#include "travesty/message.h"

namespace tovik::vst3test {

using vst3::giveSlot;
using vst3::noInterface;
using vst3::objectOf;
using vst3::RefCounted;
using vst3::Slot;
using vst3::unknownOf;

class MemoryStream final : public RefCounted {
 public:
  explicit MemoryStream(std::vector<uint8_t> bytes = {});
  v3_result query(const v3_tuid iid, void** obj);
  v3_bstream** stream() { return reinterpret_cast<v3_bstream**>(&slot_); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  std::vector<uint8_t> bytes_;
  int64_t at_ = 0;
  bool failReads = false;

 private:
  Slot slot_;
};

class Attributes final : public RefCounted {
 public:
  Attributes();
  v3_result query(const v3_tuid iid, void** obj);
  v3_attribute_list** list() { return reinterpret_cast<v3_attribute_list**>(&slot_); }
  std::map<std::string, int64_t> ints;

 private:
  Slot slot_;
};

class Message final : public RefCounted {
 public:
  Message();
  ~Message() override;
  v3_result query(const v3_tuid iid, void** obj);
  v3_message** message() { return reinterpret_cast<v3_message**>(&slot_); }
  std::string id;
  Attributes* attributes;

 private:
  Slot slot_;
};

class HostApplication final : public RefCounted {
 public:
  HostApplication();
  v3_result query(const v3_tuid iid, void** obj);
  v3_funknown** context() { return reinterpret_cast<v3_funknown**>(&slot_); }

 private:
  Slot slot_;
};

// What the plug-in told its host, in order.
struct HandlerCall {
  enum Kind { kBegin, kPerform, kEnd, kRestart, kDirty } kind;
  uint32_t id = 0;  // the parameter, or the restart flags
  double value = 0.0;
};

class ComponentHandler final : public RefCounted {
 public:
  ComponentHandler();
  v3_result query(const v3_tuid iid, void** obj);
  v3_component_handler** handler() { return reinterpret_cast<v3_component_handler**>(&slot_); }
  std::vector<HandlerCall> calls;

 private:
  Slot slot_;
  Slot second_;
};

// One block's parameter changes: points per parameter, in the order added.
class ParamChanges final : public RefCounted {
 public:
  struct Queue {
    Slot slot;
    uint32_t id = 0;
    std::vector<std::pair<int32_t, double>> points;
  };
  ParamChanges();
  v3_result query(const v3_tuid iid, void** obj);
  v3_param_changes** changes() { return reinterpret_cast<v3_param_changes**>(&slot_); }
  void add(uint32_t id, int32_t offset, double value);
  void clear() { queues_.clear(); }
  std::vector<Queue>& queues() { return queues_; }

 private:
  Slot slot_;
  std::vector<Queue> queues_;
};

}  // namespace tovik::vst3test
