// When the binding calls a plug-in's hooks, seen through a plug-in that records them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "../plugin/fake_host.h"
#include "framework/plugin_binding.h"

namespace tovik {
namespace {

using test::AudioBlock;
using test::FakeHost;
using test::InputEvents;
using test::MemoryIn;

struct Record {
  int latency = 11;  // what the reset hook sets
  std::vector<std::string> calls;
  std::vector<std::pair<int, double>> editorValues;
};

FrameworkConfig recorderConfig() {
  FrameworkConfig c;
  c.paramCount = 2;
  c.channelIo = "1-1 2-2";
  c.latency = 7;
  return c;
}

class Recorder : public PluginBinding {
 public:
  Recorder(const PluginPair& pair, Record& record)
      : PluginBinding(recorderConfig(), pair), r(record) {
    param(0).initDouble("Gain", 0.0, -10.0, 10.0, 0.1, "dB");
    param(1).initBool("On", true);
  }
  ~Recorder() override { r.calls.push_back("destructor"); }

  static constexpr int kMarker = 0;

 protected:
  void processBlock(const double* const*, double* const*, int n, int connected) override {
    r.calls.push_back("process " + std::to_string(n) + " " + std::to_string(connected));
  }
  void onReset() override {
    r.calls.push_back("reset");
    setLatency(r.latency);
  }
  void onActivate(bool activated) override {
    r.calls.push_back(activated ? "activate" : "deactivate");
  }
  void onStateRestored() override { r.calls.push_back("state restored"); }
  void onIdle() override { r.calls.push_back("idle"); }
  void onParamValueForEditor(int index, double plain) override {
    r.editorValues.emplace_back(index, plain);
  }
  void onDestroying() override { r.calls.push_back("destroying"); }
  const void* extensionLookup(const char* id) override {
    r.calls.push_back(std::string("lookup ") + id);
    const std::string name(id);
    return name == "org.example.custom/1" || name == "clap.params" ? &kMarker : nullptr;
  }

 private:
  Record& r;
};

const clap_plugin_descriptor_t kDescriptor{
    CLAP_VERSION, "org.example.recorder", "Recorder", "", "", "", "", "1", "", nullptr};

const clap_plugin_t* make(FakeHost& host, Record& record) {
  const clap_plugin_t* p =
      (new Recorder(PluginPair{&kDescriptor, host.clapHost()}, record))->clapPlugin();
  p->init(p);
  return p;
}

TEST(BindingHooks, ActivationResetAndDestroyOrder) {
  FakeHost host;
  Record record;
  const clap_plugin_t* p = make(host, record);
  const auto* latency =
      static_cast<const clap_plugin_latency_t*>(p->get_extension(p, CLAP_EXT_LATENCY));
  EXPECT_EQ(latency->get(p), 7u);  // from the configuration, before any activation
  ASSERT_TRUE(p->activate(p, 44100.0, 1, 32));
  EXPECT_EQ(latency->get(p), 11u);
  p->deactivate(p);
  ASSERT_TRUE(p->activate(p, 44100.0, 1, 32));
  ASSERT_TRUE(p->start_processing(p));
  AudioBlock block(2, 40);  // longer than promised: two pieces
  p->process(p, &block.process);
  record.calls.erase(std::remove_if(record.calls.begin(), record.calls.end(),
                                    [](const std::string& c) { return c.rfind("lookup", 0) == 0; }),
                     record.calls.end());
  p->destroy(p);  // active and processing
  const std::vector<std::string> expected = {
      "activate",     "reset",       "deactivate", "activate",   "reset",
      "process 32 2", "process 8 2", "destroying", "deactivate", "destructor"};
  EXPECT_EQ(record.calls, expected);
}

// Only a new value is announced: a host may answer `changed` with a restart, and an
// announcement at every activation would then never end.
TEST(BindingHooks, LatencyIsAnnouncedOnlyWhenItChanges) {
  FakeHost host;
  Record record;
  const clap_plugin_t* p = make(host, record);
  const auto* latency =
      static_cast<const clap_plugin_latency_t*>(p->get_extension(p, CLAP_EXT_LATENCY));
  ASSERT_TRUE(p->activate(p, 44100.0, 1, 32));  // 7 configured, 11 set during activation
  EXPECT_EQ(host.latencyChangedCalls, 1);
  for (int round = 0; round < 3; ++round) {  // 11 again: nothing to announce
    p->deactivate(p);
    ASSERT_TRUE(p->activate(p, 48000.0, 1, 32));
  }
  EXPECT_EQ(host.latencyChangedCalls, 1);

  // A host reset while active that keeps the value asks for nothing.
  ASSERT_TRUE(p->start_processing(p));
  std::thread([p] { p->reset(p); }).join();
  EXPECT_EQ(host.callbackRequests, 0);

  // A new value while active: one restart request through the main thread, then the host's
  // restart (deactivate, activate) announces it.
  record.latency = 13;
  std::thread([p] { p->reset(p); }).join();
  EXPECT_EQ(latency->get(p), 13u);
  EXPECT_EQ(host.restartRequests, 0);
  ASSERT_EQ(host.callbackRequests, 1);
  p->on_main_thread(p);
  EXPECT_EQ(host.restartRequests, 1);
  p->stop_processing(p);
  p->deactivate(p);
  ASSERT_TRUE(p->activate(p, 48000.0, 1, 32));
  EXPECT_EQ(host.latencyChangedCalls, 2);
  EXPECT_EQ(host.restartRequests, 1);

  // A value set during activation needs no restart: that activation announces it.
  record.latency = 11;
  p->deactivate(p);
  ASSERT_TRUE(p->activate(p, 48000.0, 1, 32));
  EXPECT_EQ(host.latencyChangedCalls, 3);
  EXPECT_EQ(host.restartRequests, 1);
  p->destroy(p);
}

// The restart request waits for the main thread; an instance destroyed meanwhile must not
// call the host any more.
TEST(BindingHooks, RestartTaskIsDroppedWhenTheInstanceGoes) {
  FakeHost host;
  Record record;
  const clap_plugin_t* p = make(host, record);
  ASSERT_TRUE(p->activate(p, 44100.0, 1, 32));
  record.latency = 13;
  std::thread([p] { p->reset(p); }).join();
  ASSERT_EQ(host.callbackRequests, 1);
  p->destroy(p);  // runs the pending task
  EXPECT_EQ(host.restartRequests, 0);
}

TEST(BindingHooks, ThePluginsLookupComesFirst) {
  FakeHost host;
  Record record;
  const clap_plugin_t* p = make(host, record);
  EXPECT_EQ(p->get_extension(p, "org.example.custom/1"), &Recorder::kMarker);
  EXPECT_EQ(p->get_extension(p, "clap.params"), &Recorder::kMarker);  // even over a standard id
  EXPECT_NE(p->get_extension(p, "clap.state"), nullptr);
  EXPECT_EQ(record.calls.back(), "lookup clap.state");
  p->destroy(p);
}

TEST(BindingHooks, StateRestoredOnlyAfterACompleteLoad) {
  FakeHost host;
  Record record;
  const clap_plugin_t* p = make(host, record);
  const auto* state = static_cast<const clap_plugin_state_t*>(p->get_extension(p, CLAP_EXT_STATE));
  MemoryIn shortChunk(std::vector<unsigned char>(8, 0));
  EXPECT_FALSE(state->load(p, &shortChunk.stream));
  EXPECT_TRUE(record.calls.empty() || record.calls.back() != "state restored");
  MemoryIn full(std::vector<unsigned char>(16, 0));
  EXPECT_TRUE(state->load(p, &full.stream));
  EXPECT_EQ(record.calls.back(), "state restored");
  EXPECT_EQ(host.rescanCalls, 1);
  p->destroy(p);
}

// More host changes than the editor queue holds within one tick: the values are all
// applied, the editor hears of the first 512.
TEST(BindingHooks, IdleTickForwardsQueuedValuesThenTicks) {
  FakeHost host;
  Record record;
  const clap_plugin_t* p = make(host, record);
  ASSERT_TRUE(p->activate(p, 48000.0, 1, 64));
  InputEvents events;
  for (int i = 0; i < 600; ++i) events.addParamValue(0, i / 599.0);
  AudioBlock block(2, 64);
  block.setEvents(events.list(), nullptr);
  p->process(p, &block.process);
  auto* binding = static_cast<PluginBinding*>(p->plugin_data);
  EXPECT_DOUBLE_EQ(binding->param(0).value(), 10.0);  // the last event
  EXPECT_TRUE(record.editorValues.empty());           // nothing before the tick

  const auto* timer =
      static_cast<const clap_plugin_timer_support_t*>(p->get_extension(p, CLAP_EXT_TIMER_SUPPORT));
  timer->on_timer(p, 101);
  ASSERT_EQ(record.editorValues.size(), 512u);
  EXPECT_EQ(record.editorValues.front().second, -10.0);
  EXPECT_EQ(record.calls.back(), "idle");
  record.editorValues.clear();
  timer->on_timer(p, 101);
  EXPECT_TRUE(record.editorValues.empty());
  p->destroy(p);
}

}  // namespace
}  // namespace tovik
