/*
 * Declares the core event records the plug-in reads from and writes to a process call, together
 * with the transport record and the input and output event lists. Readers walk an input list by
 * index from 0 to size() and switch on the header's space_id and type. Writers fill a record whose
 * header size matches the struct and hand it to try_push. The static_asserts fix offsets and
 * sizes, padding included, so the structs match the C ABI.
 */
#pragma once
// CLAP ABI: event header, the core events Tovik reads or writes, transport, event lists.
// Every event starts with clap_event_header; a reader that does not know a type skips it.

#include "framework/clap/version.h"

extern "C" {

struct clap_event_header {
  uint32_t size;  // size of the whole event, header included
  uint32_t time;  // sample offset within the block
  // Core events use CLAP_CORE_EVENT_SPACE_ID 0; type is read only within that space.
  uint16_t space_id;
  uint16_t type;
  uint32_t flags;
};
using clap_event_header_t = clap_event_header;

// Sets a parameter; its header size is 56 as asserted below.
struct clap_event_param_value {
  clap_event_header_t header;
  clap_id param_id;
  // Whatever the plug-in put in clap_param_info.cookie for this parameter, handed back so it can
  // skip an id lookup.
  void* cookie;
  int32_t note_id;  // -1 = any (wildcard)
  int16_t port_index;
  int16_t channel;
  int16_t key;
  double value;
};
using clap_event_param_value_t = clap_event_param_value;

// Same layout as the value event, with amount in the value's place at offset 48.
struct clap_event_param_mod {
  clap_event_header_t header;
  clap_id param_id;
  void* cookie;
  int32_t note_id;
  int16_t port_index;
  int16_t channel;
  int16_t key;
  double amount;
};
using clap_event_param_mod_t = clap_event_param_mod;

// Used for both CLAP_EVENT_PARAM_GESTURE_BEGIN and END; only the header type tells them apart.
struct clap_event_param_gesture {
  clap_event_header_t header;
  clap_id param_id;
};
using clap_event_param_gesture_t = clap_event_param_gesture;

using clap_beattime = int64_t;  // fixed point, CLAP_BEATTIME_FACTOR per beat
using clap_sectime = int64_t;   // fixed point, CLAP_SECTIME_FACTOR per second

// The CLAP_TRANSPORT_HAS_ flags say which fields hold data; the others are to be ignored.
struct clap_event_transport {
  clap_event_header_t header;
  uint32_t flags;
  // With CLAP_BEATTIME_FACTOR 2^31, 1.5 beats is stored as 3221225472.
  clap_beattime song_pos_beats;
  clap_sectime song_pos_seconds;
  double tempo;
  double tempo_inc;
  clap_beattime loop_start_beats;
  clap_beattime loop_end_beats;
  clap_sectime loop_start_seconds;
  clap_sectime loop_end_seconds;
  clap_beattime bar_start;
  int32_t bar_number;
  uint16_t tsig_num;
  uint16_t tsig_denom;
};
using clap_event_transport_t = clap_event_transport;

// get takes an index below size(); ctx belongs to the list's owner.
struct clap_input_events {
  void* ctx;
  uint32_t (*size)(const clap_input_events* list);
  const clap_event_header_t* (*get)(const clap_input_events* list, uint32_t index);
};
using clap_input_events_t = clap_input_events;

struct clap_output_events {
  void* ctx;
  // Returns false when the list does not accept the event.
  bool (*try_push)(const clap_output_events* list, const clap_event_header_t* event);
};
using clap_output_events_t = clap_output_events;

}  // extern "C"

inline constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

// Event flags.
inline constexpr uint32_t CLAP_EVENT_IS_LIVE = 1u << 0;
inline constexpr uint32_t CLAP_EVENT_DONT_RECORD = 1u << 1;

// Event types of the core space.
enum : uint16_t {
  CLAP_EVENT_NOTE_ON = 0,
  CLAP_EVENT_NOTE_OFF = 1,
  CLAP_EVENT_NOTE_CHOKE = 2,
  CLAP_EVENT_NOTE_END = 3,
  CLAP_EVENT_NOTE_EXPRESSION = 4,
  CLAP_EVENT_PARAM_VALUE = 5,
  CLAP_EVENT_PARAM_MOD = 6,
  CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
  CLAP_EVENT_PARAM_GESTURE_END = 8,
  CLAP_EVENT_TRANSPORT = 9,
  CLAP_EVENT_MIDI = 10,
  CLAP_EVENT_MIDI_SYSEX = 11,
  CLAP_EVENT_MIDI2 = 12,
};

// Transport flags.
inline constexpr uint32_t CLAP_TRANSPORT_HAS_TEMPO = 1u << 0;
inline constexpr uint32_t CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1u << 1;
inline constexpr uint32_t CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1u << 2;
inline constexpr uint32_t CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1u << 3;
inline constexpr uint32_t CLAP_TRANSPORT_IS_PLAYING = 1u << 4;
inline constexpr uint32_t CLAP_TRANSPORT_IS_RECORDING = 1u << 5;
inline constexpr uint32_t CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1u << 6;
inline constexpr uint32_t CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1u << 7;

inline constexpr int64_t CLAP_BEATTIME_FACTOR = int64_t{1} << 31;
inline constexpr int64_t CLAP_SECTIME_FACTOR = int64_t{1} << 31;

// A gap sits between fields of different alignment: param_id ends at 20 and cookie starts at 24;
// key ends at 42 and value starts at 48. The gesture record stays at 20 because its largest member
// is 4-byte aligned.
static_assert(sizeof(clap_event_header_t) == 16);
static_assert(offsetof(clap_event_header_t, time) == 4);
static_assert(offsetof(clap_event_header_t, space_id) == 8);
static_assert(offsetof(clap_event_header_t, type) == 10);
static_assert(offsetof(clap_event_header_t, flags) == 12);

static_assert(sizeof(clap_event_param_value_t) == 56);
static_assert(offsetof(clap_event_param_value_t, param_id) == 16);
static_assert(offsetof(clap_event_param_value_t, cookie) == 24);
static_assert(offsetof(clap_event_param_value_t, note_id) == 32);
static_assert(offsetof(clap_event_param_value_t, port_index) == 36);
static_assert(offsetof(clap_event_param_value_t, channel) == 38);
static_assert(offsetof(clap_event_param_value_t, key) == 40);
static_assert(offsetof(clap_event_param_value_t, value) == 48);

static_assert(sizeof(clap_event_param_mod_t) == 56);
static_assert(offsetof(clap_event_param_mod_t, amount) == 48);

static_assert(sizeof(clap_event_param_gesture_t) == 20);
static_assert(offsetof(clap_event_param_gesture_t, param_id) == 16);

static_assert(sizeof(clap_event_transport_t) == 104);
static_assert(offsetof(clap_event_transport_t, flags) == 16);
static_assert(offsetof(clap_event_transport_t, song_pos_beats) == 24);
static_assert(offsetof(clap_event_transport_t, tempo) == 40);
static_assert(offsetof(clap_event_transport_t, bar_start) == 88);
static_assert(offsetof(clap_event_transport_t, bar_number) == 96);
static_assert(offsetof(clap_event_transport_t, tsig_num) == 100);
static_assert(offsetof(clap_event_transport_t, tsig_denom) == 102);

static_assert(sizeof(clap_input_events_t) == 24);
static_assert(offsetof(clap_input_events_t, size) == 8);
static_assert(offsetof(clap_input_events_t, get) == 16);
static_assert(sizeof(clap_output_events_t) == 16);
static_assert(offsetof(clap_output_events_t, try_push) == 8);
