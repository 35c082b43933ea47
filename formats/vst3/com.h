#pragma once
// The small COM layer the VST3 interfaces need: an object's interface slots, reference
// counting, and the IUnknown entries every interface table starts with.

#include <atomic>
#include <cstdint>

#include "travesty/base.h"

namespace tovik::vst3 {

// One interface of an object: the host holds the slot's address and calls through its table.
struct Slot {
  const void* table;
  void* object;
};

template <class T>
T& objectOf(void* self) {
  return *static_cast<T*>(static_cast<Slot*>(self)->object);
}


// Reference counted from 1 (the creator's reference); deleted at 0.
class RefCounted {
 public:
  virtual ~RefCounted() = default;
  uint32_t ref() { return refs_.fetch_add(1) + 1; }
  uint32_t unref() {
    const uint32_t left = refs_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<uint32_t> refs_{1};
};

// Hands out `slot` for an asked interface: one reference more, V3_OK.
inline v3_result giveSlot(Slot& slot, RefCounted& object, void** obj) {
  object.ref();
  *obj = &slot;
  return V3_OK;
}

inline v3_result noInterface(void** obj) {
  if (obj) *obj = nullptr;
  return V3_NO_INTERFACE;
}

// IUnknown for any object T with query(iid, obj), ref() and unref().
template <class T>
constexpr v3_funknown unknownOf() {
  return {[](void* self, const v3_tuid iid, void** obj) -> v3_result {
            if (obj == nullptr) return V3_INVALID_ARG;
            return objectOf<T>(self).query(iid, obj);
          },
          [](void* self) -> uint32_t { return objectOf<T>(self).ref(); },
          [](void* self) -> uint32_t { return objectOf<T>(self).unref(); }};
}

// Releases a host object held through one of its interfaces.
template <class T>
void release(T**& held) {
  if (held) v3_cpp_obj_unref(held);
  held = nullptr;
}

}  // namespace tovik::vst3
