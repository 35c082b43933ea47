#pragma once
// A small in-process CLAP host for the plug-in tests: switches to leave out any host
// extension or one of its functions, and a record of everything the plug-in asked of it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/clap/clap.h"

namespace tovik::test {

struct HostSwitches {
  bool log = true;
  bool threadCheck = true;
  bool latency = true;
  bool latencyChanged = true;  // the function inside the extension
  bool tail = false;
  bool tailChanged = true;
  bool params = true;
  bool paramsRescan = true;
  bool paramsRequestFlush = true;
  bool trackInfo = false;
  bool trackInfoGet = true;
  int trackChannels = 2;
  bool trackChannelsFlagged = true;
  bool timerSupport = true;
  bool timerUnregister = true;
  bool getExtension = true;  // the host record's own get_extension
  bool requestCallback = true;
};

class FakeHost {
 public:
  explicit FakeHost(HostSwitches switches = {});
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  const clap_host_t* clapHost() const { return &host_; }

  HostSwitches switches;
  std::thread::id mainThread = std::this_thread::get_id();

  // What the plug-in asked for.
  std::vector<std::pair<int, std::string>> logs;
  std::atomic<int> restartRequests{0};
  std::atomic<int> callbackRequests{0};
  int latencyChangedCalls = 0;
  int rescanCalls = 0;
  uint32_t lastRescanFlags = 0;
  int flushRequests = 0;
  std::vector<uint32_t> timerPeriods;
  std::vector<clap_id> unregisteredTimers;
  std::vector<std::string> queriedExtensions;

  bool logged(const std::string& message) const;

 private:
  clap_host_t host_{};
  clap_host_log_t log_{};
  clap_host_thread_check_t threadCheck_{};
  clap_host_latency_t latency_{};
  clap_host_tail_t tail_{};
  clap_host_params_t params_{};
  clap_host_track_info_t trackInfo_{};
  clap_host_timer_support_t timers_{};
};

// The factory of the plug-in linked into the test (linked_factory.cpp).
const clap_plugin_factory_t* linkedFactory();

// Owns one instance made through the real entry and factory; destroys it at the end.
class Instance {
 public:
  explicit Instance(FakeHost& host, bool init = true);  // through linkedFactory()
  Instance(FakeHost& host, const clap_plugin_factory_t* factory, bool init = true);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  const clap_plugin_t* plugin = nullptr;
  template <class T>
  const T* ext(const char* id) const {
    return static_cast<const T*>(plugin->get_extension(plugin, id));
  }
  const clap_plugin_params_t* params() const { return ext<clap_plugin_params_t>(CLAP_EXT_PARAMS); }
  const clap_plugin_state_t* state() const { return ext<clap_plugin_state_t>(CLAP_EXT_STATE); }

  // Plain value of a parameter through the params extension (host form → plain).
  double hostValue(clap_id id) const;
  void destroy();
};

// Input event list over owned event storage.
class InputEvents {
 public:
  InputEvents();
  void addParamValue(clap_id id, double value, uint32_t time = 0,
                     uint16_t space = CLAP_CORE_EVENT_SPACE_ID);
  void addGesture(clap_id id, bool begin);
  void addRaw(const void* event, std::size_t size);
  const clap_input_events_t* list() const { return &list_; }
  std::size_t size() const { return events_.size(); }

 private:
  std::vector<std::vector<unsigned char>> events_;
  clap_input_events_t list_{};
};

// Output event list that keeps a copy of every pushed event.
class OutputEvents {
 public:
  OutputEvents();
  const clap_output_events_t* list() const { return &list_; }
  std::vector<std::vector<unsigned char>> events;
  const clap_event_header_t* header(std::size_t i) const {
    return reinterpret_cast<const clap_event_header_t*>(events[i].data());
  }

 private:
  clap_output_events_t list_{};
};

// Stereo or mono 64-bit (or 32-bit) buffers for one process call.
struct AudioBlock {
  AudioBlock(int channels, uint32_t frames, bool use32 = false);
  std::vector<std::vector<double>> in64, out64;
  std::vector<std::vector<float>> in32, out32;
  std::vector<double*> inPtr64, outPtr64;
  std::vector<float*> inPtr32, outPtr32;
  clap_audio_buffer_t input{}, output{};
  clap_process_t process{};
  void setEvents(const clap_input_events_t* in, const clap_output_events_t* out) {
    process.in_events = in;
    process.out_events = out;
  }
};

// Memory streams for state save and load.
struct MemoryOut {
  std::vector<unsigned char> bytes;
  int64_t maxPerCall = 1 << 30;
  int failAtCall = -1;  // this write call returns -1 (0-based)
  int acceptZeroAtCall = -1;
  int calls = 0;
  clap_ostream_t stream{};
  MemoryOut();
};

struct MemoryIn {
  std::vector<unsigned char> bytes;
  std::size_t pos = 0;
  uint64_t piece = 1 << 30;  // the most one read returns
  int64_t errorAtByte = -1;  // a read reaching this position returns -1
  clap_istream_t stream{};
  explicit MemoryIn(std::vector<unsigned char> data, uint64_t pieceSize = 1 << 30);
};

std::vector<unsigned char> stateBytes(const double (&values)[10]);
std::vector<unsigned char> saveState(const Instance& instance);
bool loadState(const Instance& instance, std::vector<unsigned char> bytes,
               uint64_t piece = 1 << 30);

}  // namespace tovik::test
