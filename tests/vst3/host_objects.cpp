/*
 * Builds the host objects a VST3 plug-in calls through the C ABI. Each class builds one static
 * table of function pointers on its first construction and stores it with `this` in a slot. The
 * lambdas recover the object from the slot with objectOf, and query hands out a slot only for the
 * interfaces the object serves. The stream, the integer-only attribute list, messages and the
 * application's instance factory support state and message tests. The component handler records
 * what the plug-in reports, and the parameter changes serve one block's points.
 */
#include "host_objects.h"

#include <algorithm>
#include <cstring>

namespace tovik::vst3test {

// MemoryStream -------------------------------------------------------------------------------

MemoryStream::MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
  // An unnamed struct derived from v3_funknown puts the unknown methods first and the stream
  // methods right after, matching the table layout the ABI expects.
  static const struct : v3_funknown {
    v3_bstream stream;
  } table = {{unknownOf<MemoryStream>()},
             {[](void* self, void* buffer, int32_t size, int32_t* done) -> v3_result {
                auto& s = objectOf<MemoryStream>(self);
                // failReads makes every read fail, so a test can check how the plug-in handles a
                // broken stream.
                if (s.failReads || size < 0) return V3_INTERNAL_ERR;
                // Reads at most what remains: with 10 bytes and at_ at 8, a read of 4 gives n = 2;
                // at the end n is 0 and the read still succeeds with 0 done.
                const auto n = static_cast<int32_t>(
                    std::min<int64_t>(size, static_cast<int64_t>(s.bytes_.size()) - s.at_));
                if (n > 0) std::memcpy(buffer, s.bytes_.data() + s.at_, static_cast<std::size_t>(n));
                s.at_ += std::max(n, 0);
                if (done) *done = std::max(n, 0);
                return V3_OK;
              },
              [](void* self, void* buffer, int32_t size, int32_t* done) -> v3_result {
                auto& s = objectOf<MemoryStream>(self);
                if (size < 0) return V3_INVALID_ARG;
                const auto* p = static_cast<const uint8_t*>(buffer);
                // The buffer grows only when a write runs past its end; a write in the middle
                // overwrites in place. With 10 bytes and at_ at 8, writing 4 grows the buffer to
                // 12.
                s.bytes_.resize(std::max<std::size_t>(s.bytes_.size(), static_cast<std::size_t>(s.at_) + size));
                std::copy(p, p + size, s.bytes_.begin() + s.at_);
                s.at_ += size;
                if (done) *done = size;
                return V3_OK;
              },
              [](void* self, int64_t pos, int32_t mode, int64_t* result) -> v3_result {
                auto& s = objectOf<MemoryStream>(self);
                // Any mode other than SET or CUR counts from the end of the buffer.
                const int64_t base = mode == V3_SEEK_SET ? 0 : mode == V3_SEEK_CUR ? s.at_ : int64_t(s.bytes_.size());
                // The position is clamped into 0..size and the call still succeeds: seeking to -5
                // lands at 0, and seeking past the end lands at the size.
                s.at_ = std::clamp<int64_t>(base + pos, 0, int64_t(s.bytes_.size()));
                if (result) *result = s.at_;
                return V3_OK;
              },
              [](void* self, int64_t* pos) -> v3_result {
                if (pos) *pos = objectOf<MemoryStream>(self).at_;
                return V3_OK;
              }}};
  slot_ = {&table, this};
}

v3_result MemoryStream::query(const v3_tuid iid, void** obj) {
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_bstream_iid)) return giveSlot(slot_, *this, obj);
  return noInterface(obj);
}

// Attributes and Message ---------------------------------------------------------------------

Attributes::Attributes() {
  // Only integer attributes are stored; the float, string and binary setters and getters all
  // report not implemented.
  static const v3_attribute_list_cpp table = {
      unknownOf<Attributes>(),
      {[](void* self, const char* id, int64_t value) -> v3_result {
         // Setting an id that already exists overwrites its value.
         objectOf<Attributes>(self).ints[id] = value;
         return V3_OK;
       },
       [](void* self, const char* id, int64_t* value) -> v3_result {
         auto& ints = objectOf<Attributes>(self).ints;
         const auto it = ints.find(id);
         // A missing id returns V3_FALSE and leaves *value untouched.
         if (it == ints.end()) return V3_FALSE;
         *value = it->second;
         return V3_OK;
       },
       [](void*, const char*, double) -> v3_result { return V3_NOT_IMPLEMENTED; },
       [](void*, const char*, double*) -> v3_result { return V3_NOT_IMPLEMENTED; },
       [](void*, const char*, const int16_t*) -> v3_result { return V3_NOT_IMPLEMENTED; },
       [](void*, const char*, int16_t*, uint32_t) -> v3_result { return V3_NOT_IMPLEMENTED; },
       [](void*, const char*, const void*, uint32_t) -> v3_result { return V3_NOT_IMPLEMENTED; },
       [](void*, const char*, const void**, uint32_t*) -> v3_result { return V3_NOT_IMPLEMENTED; }}};
  slot_ = {&table, this};
}

v3_result Attributes::query(const v3_tuid iid, void** obj) {
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_attribute_list_iid))
    return giveSlot(slot_, *this, obj);
  return noInterface(obj);
}

// Each message owns one reference to its attribute list, which the destructor releases.
Message::Message() : attributes(new Attributes()) {
  static const v3_message_cpp table = {
      unknownOf<Message>(),
      {[](void* self) -> const char* { return objectOf<Message>(self).id.c_str(); },
       [](void* self, const char* id) { objectOf<Message>(self).id = id ? id : ""; },
       [](void* self) -> v3_attribute_list** { return objectOf<Message>(self).attributes->list(); }}};
  slot_ = {&table, this};
}

Message::~Message() { attributes->unref(); }

v3_result Message::query(const v3_tuid iid, void** obj) {
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_message_iid)) return giveSlot(slot_, *this, obj);
  return noInterface(obj);
}

// HostApplication ----------------------------------------------------------------------------

HostApplication::HostApplication() {
  static const v3_host_application_cpp table = {
      unknownOf<HostApplication>(),
      {[](void*, v3_str_128 name) -> v3_result {
         const char text[] = "Tovik VST3 test host";
         // Copies the text with its terminator, widening each char into the 16-bit name buffer.
         for (std::size_t i = 0; i < sizeof text; ++i) name[i] = text[i];
         return V3_OK;
       },
       [](void*, v3_tuid classId, v3_tuid iid, void** obj) -> v3_result {
         // *obj is cleared first, so every refusal leaves the caller holding null.
         if (obj == nullptr) return V3_INVALID_ARG;
         *obj = nullptr;
         // The class id is matched against the interface ids, so asking for the message
         // interface's id creates a message.
         if (v3_tuid_match(classId, v3_message_iid)) {
           auto* m = new Message();
           const v3_result r = m->query(iid, obj);
           m->unref();
           return r;
         }
         if (v3_tuid_match(classId, v3_attribute_list_iid)) {
           auto* a = new Attributes();
           const v3_result r = a->query(iid, obj);
           a->unref();
           return r;
         }
         // Any other class id is refused.
         return V3_NO_INTERFACE;
       }}};
  slot_ = {&table, this};
}

v3_result HostApplication::query(const v3_tuid iid, void** obj) {
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_host_application_iid))
    return giveSlot(slot_, *this, obj);
  return noInterface(obj);
}

// ComponentHandler ---------------------------------------------------------------------------

ComponentHandler::ComponentHandler() {
  static const struct : v3_funknown {
    v3_component_handler handler;
  } table = {{unknownOf<ComponentHandler>()},
             {[](void* self, v3_param_id id) -> v3_result {
                // Calls are appended in the order they arrive; begin and end store a value of 0.
                objectOf<ComponentHandler>(self).calls.push_back({HandlerCall::kBegin, id, 0.0});
                return V3_OK;
              },
              [](void* self, v3_param_id id, double value) -> v3_result {
                objectOf<ComponentHandler>(self).calls.push_back({HandlerCall::kPerform, id, value});
                return V3_OK;
              },
              [](void* self, v3_param_id id) -> v3_result {
                objectOf<ComponentHandler>(self).calls.push_back({HandlerCall::kEnd, id, 0.0});
                return V3_OK;
              },
              [](void* self, int32_t flags) -> v3_result {
                // The restart flags are stored in the id field.
                objectOf<ComponentHandler>(self).calls.push_back(
                    {HandlerCall::kRestart, static_cast<uint32_t>(flags), 0.0});
                return V3_OK;
              }}};
  // A second table serves component_handler2: only set_dirty is recorded, and the other three
  // calls report not implemented.
  static const struct : v3_funknown {
    v3_component_handler2 handler;
  } table2 = {{unknownOf<ComponentHandler>()},
              {[](void* self, v3_bool state) -> v3_result {
                 // The dirty state is stored in the id field.
                 objectOf<ComponentHandler>(self).calls.push_back({HandlerCall::kDirty, state, 0.0});
                 return V3_OK;
               },
               [](void*, const char*) -> v3_result { return V3_NOT_IMPLEMENTED; },
               [](void*) -> v3_result { return V3_NOT_IMPLEMENTED; },
               [](void*) -> v3_result { return V3_NOT_IMPLEMENTED; }}};
  slot_ = {&table, this};
  second_ = {&table2, this};
}

v3_result ComponentHandler::query(const v3_tuid iid, void** obj) {
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_component_handler_iid))
    return giveSlot(slot_, *this, obj);
  // component_handler2 is served from the second slot of the same object.
  if (v3_tuid_match(iid, v3_component_handler2_iid)) return giveSlot(second_, *this, obj);
  return noInterface(obj);
}

// ParamChanges -------------------------------------------------------------------------------

namespace {

// The table layout: the unknown methods, then the queue methods.
struct QueueTable : v3_funknown {
  v3_param_value_queue queue;
};

// self is the address of a queue's slot, its first member, so it is also the Queue's address; the
// slot's object field is left null for this reason.
ParamChanges::Queue& queueOf(void* self) { return *static_cast<ParamChanges::Queue*>(self); }

// Queues live inside their ParamChanges; their references are the block's.
const QueueTable& queueTable() {
  // Reference counting is a no-op that always returns 1, so the plug-in never frees a queue: its
  // lifetime is the ParamChanges vector. query returns self without counting, and adding points
  // reports not implemented.
  static const QueueTable table = {
      {[](void* self, const v3_tuid iid, void** obj) -> v3_result {
         if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_param_value_queue_iid)) {
           *obj = self;
           return V3_OK;
         }
         return noInterface(obj);
       },
       [](void*) -> uint32_t { return 1; }, [](void*) -> uint32_t { return 1; }},
      {[](void* self) -> v3_param_id { return queueOf(self).id; },
       [](void* self) -> int32_t { return static_cast<int32_t>(queueOf(self).points.size()); },
       [](void* self, int32_t index, int32_t* offset, double* value) -> v3_result {
         auto& points = queueOf(self).points;
         // An index out of range returns V3_INVALID_ARG and leaves the outputs untouched.
         if (index < 0 || index >= static_cast<int32_t>(points.size())) return V3_INVALID_ARG;
         *offset = points[static_cast<std::size_t>(index)].first;
         *value = points[static_cast<std::size_t>(index)].second;
         return V3_OK;
       },
       [](void*, int32_t, double, int32_t*) -> v3_result { return V3_NOT_IMPLEMENTED; }}};
  return table;
}

}  // namespace

ParamChanges::ParamChanges() {
  // Adding output parameter data returns null, so the plug-in cannot report changes back through
  // this object.
  static const v3_param_changes_cpp table = {
      unknownOf<ParamChanges>(),
      {[](void* self) -> int32_t { return static_cast<int32_t>(objectOf<ParamChanges>(self).queues_.size()); },
       [](void* self, int32_t index) -> v3_param_value_queue** {
         auto& queues = objectOf<ParamChanges>(self).queues_;
         if (index < 0 || index >= static_cast<int32_t>(queues.size())) return nullptr;
         // The pointer points into queues_, so it stays valid only until add or clear changes the
         // vector.
         return reinterpret_cast<v3_param_value_queue**>(&queues[static_cast<std::size_t>(index)].slot);
       },
       [](void*, v3_param_id*, int32_t*) -> v3_param_value_queue** { return nullptr; }}};
  slot_ = {&table, this};
}

v3_result ParamChanges::query(const v3_tuid iid, void** obj) {
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_param_changes_iid))
    return giveSlot(slot_, *this, obj);
  return noInterface(obj);
}

// Points for an id already queued are appended in the order given, and a new id starts a queue at
// the end. add(7,0,.1), add(9,5,.2), add(7,17,.3) gives queue 7 with offsets 0 and 17, then queue
// 9 with offset 5. Offsets are not sorted.
void ParamChanges::add(uint32_t id, int32_t offset, double value) {
  for (Queue& q : queues_)
    if (q.id == id) {
      q.points.emplace_back(offset, value);
      return;
    }
  // The object pointer stays null; queueOf finds the queue from the slot's address instead.
  queues_.push_back(Queue{{&queueTable(), nullptr}, id, {{offset, value}}});
}

}  // namespace tovik::vst3test
