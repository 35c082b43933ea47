/*
 * Builds the event lists a host passes to a plug-in. InputEventList packs each event's bytes into
 * 8-byte words. It hands them back through the clap_input_events_t callbacks, whose ctx points at
 * the list itself. OutputEventList accepts pushed events up to an optional capacity and keeps a
 * decoded copy of each one.
 */
#include "host/lib/events.h"

#include <algorithm>
#include <cstring>

namespace tovik::host {

InputEventList::InputEventList() : list_{this, &sizeOf, &getAt} {}

// The copy gets its own list_ whose ctx is the new object, so a plug-in reading the copy sees the
// copy's events.
InputEventList::InputEventList(const InputEventList& other)
    : storage_(other.storage_), offsets_(other.offsets_), list_{this, &sizeOf, &getAt} {}

// list_ is left alone because it already points at this object.
InputEventList& InputEventList::operator=(const InputEventList& other) {
    storage_ = other.storage_;
    offsets_ = other.offsets_;
    return *this;
}

void InputEventList::addParamValue(std::uint32_t time, clap_id paramId, double value, void* cookie) {
    clap_event_param_value_t ev{};
    ev.header = {sizeof(ev), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    ev.param_id = paramId;
    ev.cookie = cookie;
    ev.note_id = -1;
    ev.port_index = -1;
    ev.channel = -1;
    ev.key = -1;
    ev.value = value;
    addRaw(&ev.header);
}

void InputEventList::addGestureBegin(std::uint32_t time, clap_id paramId) {
    clap_event_param_gesture_t ev{};
    ev.header = {sizeof(ev), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_GESTURE_BEGIN, 0};
    ev.param_id = paramId;
    addRaw(&ev.header);
}

void InputEventList::addGestureEnd(std::uint32_t time, clap_id paramId) {
    clap_event_param_gesture_t ev{};
    ev.header = {sizeof(ev), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_GESTURE_END, 0};
    ev.param_id = paramId;
    addRaw(&ev.header);
}

void InputEventList::addRaw(const clap_event_header_t* header) {
    // A size smaller than a header still copies a full header, so getAt never hands out less than
    // one.
    const std::size_t bytes = std::max<std::size_t>(header->size, sizeof(clap_event_header_t));
    // Offsets are bytes into storage_. They are kept instead of pointers because the resize below
    // may move the storage.
    const std::size_t offset = storage_.size() * sizeof(std::uint64_t);
    // The event is rounded up to whole zero-filled words: a 56-byte event takes 7 words and a
    // 60-byte one takes 8, so the next event starts on an 8-byte boundary.
    storage_.resize(storage_.size() + (bytes + 7) / 8, 0);
    std::memcpy(reinterpret_cast<unsigned char*>(storage_.data()) + offset, header, bytes);
    offsets_.push_back(offset);
}

void InputEventList::clear() {
    storage_.clear();
    offsets_.clear();
}

std::uint32_t InputEventList::sizeOf(const clap_input_events_t* list) {
    return static_cast<std::uint32_t>(static_cast<const InputEventList*>(list->ctx)->offsets_.size());
}

const clap_event_header_t* InputEventList::getAt(const clap_input_events_t* list, std::uint32_t index) {
    const auto* self = static_cast<const InputEventList*>(list->ctx);
    // An index past the end gives nullptr instead of reading outside storage_.
    if (index >= self->offsets_.size()) return nullptr;
    return reinterpret_cast<const clap_event_header_t*>(
        reinterpret_cast<const unsigned char*>(self->storage_.data()) + self->offsets_[index]);
}

OutputEventList::OutputEventList(std::optional<std::size_t> capacity)
    : capacity_(capacity), list_{this, &tryPush} {}

bool OutputEventList::tryPush(const clap_output_events_t* list, const clap_event_header_t* event) {
    auto* self = static_cast<OutputEventList*>(list->ctx);
    // A null event or a full list is refused and counted. With capacity 2, the third push returns
    // false and refused_ becomes 1.
    if (event == nullptr || (self->capacity_ && self->events_.size() >= *self->capacity_)) {
        ++self->refused_;
        return false;
    }
    OutputEvent out;
    out.spaceId = event->space_id;
    out.type = event->type;
    out.time = event->time;
    out.flags = event->flags;
    out.size = event->size;
    if (event->space_id == CLAP_CORE_EVENT_SPACE_ID) {
        // Core param events are decoded only when the record is big enough. Copying into a local
        // with memcpy avoids assuming the record's alignment.
        if (event->type == CLAP_EVENT_PARAM_VALUE && event->size >= sizeof(clap_event_param_value_t)) {
            clap_event_param_value_t ev;
            std::memcpy(&ev, event, sizeof(ev));
            out.paramId = ev.param_id;
            out.value = ev.value;
            out.noteId = ev.note_id;
            out.portIndex = ev.port_index;
            out.channel = ev.channel;
            out.key = ev.key;
        } else if ((event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event->type == CLAP_EVENT_PARAM_GESTURE_END) &&
                   event->size >= sizeof(clap_event_param_gesture_t)) {
            clap_event_param_gesture_t ev;
            std::memcpy(&ev, event, sizeof(ev));
            out.paramId = ev.param_id;
        }
    }
    self->events_.push_back(out);
    return true;
}

}  // namespace tovik::host
