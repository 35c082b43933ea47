// Event lists the host hands to process and params flush.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/clap/clap.h"

namespace tovik::host {

// Input events in the order added; any event record can be added raw, so tests
// can send foreign or malformed events.
class InputEventList {
public:
    InputEventList();
    InputEventList(const InputEventList& other);
    InputEventList& operator=(const InputEventList& other);

    void addParamValue(std::uint32_t time, clap_id paramId, double value, void* cookie = nullptr);
    void addGestureBegin(std::uint32_t time, clap_id paramId);
    void addGestureEnd(std::uint32_t time, clap_id paramId);
    // Copies header->size bytes (at least the header).
    void addRaw(const clap_event_header_t* header);
    void clear();

    std::size_t size() const { return offsets_.size(); }
    const clap_input_events_t* clap() const { return &list_; }

private:
    static std::uint32_t sizeOf(const clap_input_events_t* list);
    static const clap_event_header_t* getAt(const clap_input_events_t* list, std::uint32_t index);

    std::vector<std::uint64_t> storage_;  // 8-byte aligned event bytes
    std::vector<std::size_t> offsets_;    // byte offset of each event
    clap_input_events_t list_;
};

// What a plug-in pushed: the core param events decoded, anything else kept
// by its header.
struct OutputEvent {
    std::uint16_t spaceId = 0;
    std::uint16_t type = 0;
    std::uint32_t time = 0;
    std::uint32_t flags = 0;
    std::uint32_t size = 0;
    clap_id paramId = CLAP_INVALID_ID;  // param value and gesture events
    double value = 0.0;                 // param value events
    std::int32_t noteId = 0;
    std::int16_t portIndex = 0, channel = 0, key = 0;
};

class OutputEventList {
public:
    // capacity: how many events try_push accepts before refusing (none = no limit).
    explicit OutputEventList(std::optional<std::size_t> capacity = std::nullopt);
    OutputEventList(const OutputEventList&) = delete;
    OutputEventList& operator=(const OutputEventList&) = delete;

    const clap_output_events_t* clap() const { return &list_; }
    const std::vector<OutputEvent>& events() const { return events_; }
    std::size_t refused() const { return refused_; }
    void clear() {
        events_.clear();
        refused_ = 0;
    }

private:
    static bool tryPush(const clap_output_events_t* list, const clap_event_header_t* event);

    std::optional<std::size_t> capacity_;
    std::vector<OutputEvent> events_;
    std::size_t refused_ = 0;
    clap_output_events_t list_;
};

}  // namespace tovik::host
