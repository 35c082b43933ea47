// What a host sees besides parameters and state: extensions, ports and configurations,
// latency, tail and process status, render modes, the idle timer, lifecycle misuse, and
// the messages for incomplete hosts.
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "framework/plugin_binding.h"
#include "plugin_test.h"

namespace tovik::test {
namespace {

using HostSurfaceTest = PluginTest;

constexpr double kRate = 48000.0;

clap_process_status runSilentBlock(const Instance& in, uint32_t frames = 64) {
  AudioBlock block(2, frames);
  return in.plugin->process(in.plugin, &block.process);
}

TEST_F(HostSurfaceTest, ExtensionLookup) {
  FakeHost host;
  Instance in(host);
  for (const char* id :
       {"clap.state", "clap.render", "clap.latency", "clap.audio-ports", "clap.audio-ports-config",
        "clap.params", "clap.tail", "clap.timer-support", "clap.posix-fd-support", "clap.gui"})
    EXPECT_NE(in.plugin->get_extension(in.plugin, id), nullptr) << id;
  for (const char* id :
       {"clap.note-ports", "clap.undo_delta/4", "clap.state-context/2", "clap.track-info/1",
        "clap.voice-info", "clap.thread-pool", "clap.stat",
        "clap.state ", "", "clap.remote-controls/2"})
    EXPECT_EQ(in.plugin->get_extension(in.plugin, id), nullptr) << id;
  EXPECT_EQ(in.plugin->get_extension(in.plugin, nullptr), nullptr);
  // The same record on every call.
  EXPECT_EQ(in.plugin->get_extension(in.plugin, "clap.params"), in.params());
}

struct PortCase {
  const char* what;
  HostSwitches switches;
  uint32_t channels;
  const char* message;  // logged at init, or null
};

TEST_F(HostSurfaceTest, ConfigurationChosenAtInit) {
  HostSwitches none;
  HostSwitches mono;
  mono.trackInfo = true;
  mono.trackChannels = 1;
  HostSwitches stereo = mono;
  stereo.trackChannels = 2;
  HostSwitches six = mono;
  six.trackChannels = 6;
  HostSwitches unflagged = mono;
  unflagged.trackChannelsFlagged = false;
  HostSwitches noGet = mono;
  noGet.trackInfoGet = false;
  const PortCase cases[] = {
      {"no track-info", none, 2, nullptr},
      {"mono track", mono, 1, nullptr},
      {"stereo track", stereo, 2, nullptr},
      {"six-channel track", six, 2, nullptr},
      {"count not flagged", unflagged, 2, nullptr},
      {"track-info without get", noGet, 2, "clap_host_track_info is partially implemented"},
  };
  for (const PortCase& c : cases) {
    FakeHost host(c.switches);
    Instance in(host);
    const auto* ports = in.ext<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    for (bool isInput : {true, false}) {
      ASSERT_EQ(ports->count(in.plugin, isInput), 1u) << c.what;
      clap_audio_port_info_t info;
      ASSERT_TRUE(ports->get(in.plugin, 0, isInput, &info));
      EXPECT_EQ(info.id, 0u);
      EXPECT_STREQ(info.name, isInput ? "Input" : "Output");
      EXPECT_EQ(info.flags, 15u);
      EXPECT_EQ(info.channel_count, c.channels) << c.what;
      EXPECT_STREQ(info.port_type, c.channels == 1 ? "mono" : "stereo") << c.what;
      EXPECT_EQ(info.in_place_pair, CLAP_INVALID_ID);
      EXPECT_FALSE(ports->get(in.plugin, 1, isInput, &info));
      EXPECT_FALSE(ports->get(in.plugin, 0, isInput, nullptr));
    }
    if (c.message) {
      EXPECT_TRUE(host.logged(c.message)) << c.what;
    } else {
      EXPECT_TRUE(host.logs.empty()) << c.what;
    }
  }
}

TEST_F(HostSurfaceTest, AudioPortsConfigurations) {
  FakeHost host;
  Instance in(host);
  const auto* configs = in.ext<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);
  const auto* ports = in.ext<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
  ASSERT_EQ(configs->count(in.plugin), 2u);
  const char* names[] = {"1-1", "2-2"};
  for (uint32_t i = 0; i < 2; ++i) {
    clap_audio_ports_config_t c;
    ASSERT_TRUE(configs->get(in.plugin, i, &c));
    EXPECT_EQ(c.id, i);
    EXPECT_STREQ(c.name, names[i]);
    EXPECT_EQ(c.input_port_count, 1u);
    EXPECT_EQ(c.output_port_count, 1u);
    EXPECT_TRUE(c.has_main_input);
    EXPECT_TRUE(c.has_main_output);
    EXPECT_EQ(c.main_input_channel_count, i + 1);
    EXPECT_EQ(c.main_output_channel_count, i + 1);
    EXPECT_STREQ(c.main_input_port_type, i == 0 ? "mono" : "stereo");
    EXPECT_STREQ(c.main_output_port_type, i == 0 ? "mono" : "stereo");
  }
  clap_audio_ports_config_t c;
  EXPECT_FALSE(configs->get(in.plugin, 2, &c));
  EXPECT_FALSE(configs->get(in.plugin, 0, nullptr));

  clap_audio_port_info_t info;
  EXPECT_TRUE(configs->select(in.plugin, 0));
  ASSERT_TRUE(ports->get(in.plugin, 0, false, &info));
  EXPECT_EQ(info.channel_count, 1u);
  EXPECT_FALSE(configs->select(in.plugin, 2));
  EXPECT_FALSE(configs->select(in.plugin, CLAP_INVALID_ID));
  EXPECT_TRUE(configs->select(in.plugin, 1));
  ASSERT_TRUE(ports->get(in.plugin, 0, false, &info));
  EXPECT_EQ(info.channel_count, 2u);

  // Not while active: the buffers and the engine are set up for the current one.
  ASSERT_TRUE(in.plugin->activate(in.plugin, kRate, 1, 256));
  EXPECT_FALSE(configs->select(in.plugin, 0));
  in.plugin->deactivate(in.plugin);
  EXPECT_TRUE(host.logs.empty());
}

// The latency is 24 from construction on and never changes, so Tovik never announces it:
// hosts may answer `changed` with a restart, and a reset (transport jumps, loops) must not
// cost a restart either.
TEST_F(HostSurfaceTest, TheUnchangingLatencyIsNeverAnnounced) {
  FakeHost host;
  Instance in(host);
  const auto* latency = in.ext<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
  EXPECT_EQ(latency->get(in.plugin), 24u);  // from construction on
  for (double rate : {kRate, 96000.0, 22050.0}) {
    ASSERT_TRUE(in.plugin->activate(in.plugin, rate, 1, 512));
    EXPECT_EQ(latency->get(in.plugin), 24u);
    ASSERT_TRUE(in.plugin->start_processing(in.plugin));
    std::thread audio([&] {
      runSilentBlock(in);
      in.plugin->reset(in.plugin);
      runSilentBlock(in);
    });
    audio.join();
    in.plugin->on_main_thread(in.plugin);
    in.plugin->stop_processing(in.plugin);
    in.plugin->deactivate(in.plugin);
  }
  EXPECT_EQ(host.latencyChangedCalls, 0);
  EXPECT_EQ(host.restartRequests, 0);
  EXPECT_EQ(host.callbackRequests, 0);
  EXPECT_TRUE(host.logs.empty());
}

TEST_F(HostSurfaceTest, IncompleteLatencyAndTailAreReported) {
  HostSwitches sw;
  sw.latencyChanged = false;
  sw.tail = true;
  sw.tailChanged = false;
  FakeHost host(sw);
  Instance in(host);
  ASSERT_TRUE(in.plugin->activate(in.plugin, kRate, 1, 512));
  EXPECT_TRUE(host.logged("clap_host_latency is partially implemented"));
  EXPECT_TRUE(host.logged("clap_host_tail is partially implemented"));
  EXPECT_EQ(runSilentBlock(in), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);  // tail treated as absent
  std::thread audio([&] { in.plugin->reset(in.plugin); });
  audio.join();
  in.plugin->on_main_thread(in.plugin);
  EXPECT_EQ(host.restartRequests, 0);
}

TEST_F(HostSurfaceTest, ProcessStatusFollowsTheHostTail) {
  for (bool tail : {false, true}) {
    HostSwitches sw;
    sw.tail = tail;
    FakeHost host(sw);
    Instance in(host);
    EXPECT_EQ(in.ext<clap_plugin_tail_t>(CLAP_EXT_TAIL)->get(in.plugin), 0u);
    ASSERT_TRUE(in.plugin->activate(in.plugin, kRate, 1, 512));
    EXPECT_EQ(runSilentBlock(in), tail ? CLAP_PROCESS_TAIL : CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    EXPECT_TRUE(host.logs.empty());
  }
}

TEST_F(HostSurfaceTest, RenderModes) {
  FakeHost host;
  Instance in(host);
  const auto* render = in.ext<clap_plugin_render_t>(CLAP_EXT_RENDER);
  EXPECT_FALSE(render->has_hard_realtime_requirement(in.plugin));
  EXPECT_TRUE(render->set(in.plugin, CLAP_RENDER_OFFLINE));
  EXPECT_TRUE(render->set(in.plugin, CLAP_RENDER_REALTIME));
  EXPECT_TRUE(host.logs.empty());
  EXPECT_FALSE(render->set(in.plugin, 2));
  EXPECT_TRUE(host.logged("host called clap_plugin_render.set_mode with an unknown mode : 2"));
  EXPECT_FALSE(render->set(in.plugin, -7));
  EXPECT_TRUE(host.logged("host called clap_plugin_render.set_mode with an unknown mode : -7"));
}

TEST_F(HostSurfaceTest, MessagesGoToStandardErrorWithoutALog) {
  HostSwitches sw;
  sw.log = false;
  FakeHost host(sw);
  Instance in(host);
  testing::internal::CaptureStderr();
  in.ext<clap_plugin_render_t>(CLAP_EXT_RENDER)->set(in.plugin, 5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "host called clap_plugin_render.set_mode with an unknown mode : 5\n");
}

TEST_F(HostSurfaceTest, IdleTimerRunsOnTheHostTimer) {
  {
    FakeHost host;
    Instance in(host);
    ASSERT_EQ(host.timerPeriods, std::vector<uint32_t>{20});
    const auto* timer = in.ext<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    timer->on_timer(in.plugin, 101);
    timer->on_timer(in.plugin, 999);  // not ours: ignored
    in.destroy();
    EXPECT_EQ(host.unregisteredTimers, std::vector<clap_id>{101});
  }
  {
    HostSwitches sw;
    sw.timerSupport = false;
    FakeHost host(sw);
    Instance in(host);
    EXPECT_TRUE(host.timerPeriods.empty());
    EXPECT_TRUE(host.logs.empty());
  }
  {
    HostSwitches sw;
    sw.timerUnregister = false;  // a timer we could never stop is not started
    FakeHost host(sw);
    Instance in(host);
    EXPECT_TRUE(host.timerPeriods.empty());
    EXPECT_TRUE(host.logged("clap_host_timer_support is partially implemented"));
  }
}

// The idle tick rests at the slow period while nothing can come from the audio thread, and
// changes period on the main thread only, after the tick asked for a callback.
struct IdlePace {
  FakeHost& host;
  const Instance& in;
  // The tick as the host fires it (its current id is the last one registered), then the main
  // thread callback it may have asked for. Returns the period running afterwards.
  uint32_t tick() const {
    const int asked = host.callbackRequests.load();
    const auto* timer = in.ext<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    timer->on_timer(in.plugin, static_cast<clap_id>(100 + host.timerPeriods.size()));
    if (host.callbackRequests.load() != asked) in.plugin->on_main_thread(in.plugin);
    return host.timerPeriods.back();
  }
};

TEST_F(HostSurfaceTest, IdleTickRestsUntilActivationAndFollowsProcessing) {
  FakeHost host;
  Instance in(host);
  const IdlePace pace{host, in};
  ASSERT_EQ(host.timerPeriods, std::vector<uint32_t>{IdleTimer::kPeriodMs});
  EXPECT_EQ(pace.tick(), IdleTimer::kRestPeriodMs) << "not activated: nothing to serve";
  EXPECT_EQ(host.unregisteredTimers, std::vector<clap_id>{101});
  EXPECT_EQ(pace.tick(), IdleTimer::kRestPeriodMs);
  EXPECT_EQ(host.timerPeriods.size(), 2u) << "a resting tick registers nothing again";

  ASSERT_TRUE(in.plugin->activate(in.plugin, kRate, 1, 512));
  EXPECT_EQ(host.timerPeriods.back(), IdleTimer::kPeriodMs) << "at activation, not a tick later";
  ASSERT_TRUE(in.plugin->start_processing(in.plugin));
  // Processing: every tick at full pace, however long it goes on.
  for (int i = 0; i < 60; ++i) {
    runSilentBlock(in);
    ASSERT_EQ(pace.tick(), IdleTimer::kPeriodMs) << i;
  }
  // The host stops calling process: about half a second of fast ticks, then the rest.
  int fast = 0;
  while (pace.tick() == IdleTimer::kPeriodMs && fast < 100) ++fast;
  EXPECT_GE(fast, 20);
  EXPECT_LE(fast, 30);
  EXPECT_EQ(host.timerPeriods.back(), IdleTimer::kRestPeriodMs);
  // One process call brings the next tick back to full pace.
  runSilentBlock(in);
  EXPECT_EQ(pace.tick(), IdleTimer::kPeriodMs);

  // Deactivated: rests again at once; every id registered was also let go, but the running one.
  in.plugin->stop_processing(in.plugin);
  in.plugin->deactivate(in.plugin);
  EXPECT_EQ(pace.tick(), IdleTimer::kRestPeriodMs);
  EXPECT_EQ(host.unregisteredTimers.size() + 1, host.timerPeriods.size());
  in.destroy();
  EXPECT_EQ(host.unregisteredTimers.back(), static_cast<clap_id>(100 + host.timerPeriods.size()));
}

TEST_F(HostSurfaceTest, HostValuesWakeARestingIdleTick) {
  FakeHost host;
  Instance in(host);
  const IdlePace pace{host, in};
  ASSERT_EQ(pace.tick(), IdleTimer::kRestPeriodMs);
  InputEvents events;
  events.addParamValue(0, 0.25);
  OutputEvents out;
  in.params()->flush(in.plugin, events.list(), out.list());  // main thread, not active
  EXPECT_EQ(host.timerPeriods.back(), IdleTimer::kPeriodMs) << "the value waits for no slow tick";
  // An empty flush (the host asking only for our edits) leaves a resting tick alone.
  EXPECT_EQ(pace.tick(), IdleTimer::kRestPeriodMs);
  const InputEvents none;
  in.params()->flush(in.plugin, none.list(), out.list());
  EXPECT_EQ(host.timerPeriods.back(), IdleTimer::kRestPeriodMs);

  // Active but no longer processing, a flush may come on the audio thread: it only asks for the
  // main thread, where the tick comes back to full pace.
  ASSERT_TRUE(in.plugin->activate(in.plugin, kRate, 1, 512));
  for (int i = 0; i < 100 && pace.tick() == IdleTimer::kPeriodMs; ++i) {
  }
  ASSERT_EQ(host.timerPeriods.back(), IdleTimer::kRestPeriodMs);
  const int asked = host.callbackRequests.load();
  in.params()->flush(in.plugin, events.list(), out.list());
  EXPECT_EQ(host.timerPeriods.back(), IdleTimer::kRestPeriodMs)
      << "no timer call off the main thread";
  EXPECT_GT(host.callbackRequests.load(), asked);
  in.plugin->on_main_thread(in.plugin);
  EXPECT_EQ(host.timerPeriods.back(), IdleTimer::kPeriodMs);
  in.plugin->deactivate(in.plugin);
}

TEST_F(HostSurfaceTest, CallsInTheWrongStateAreRefusedSafely) {
  FakeHost host;
  Instance in(host, /*init=*/false);
  const clap_plugin_t* p = in.plugin;
  EXPECT_FALSE(p->activate(p, kRate, 1, 512));  // before init
  ASSERT_TRUE(p->init(p));
  EXPECT_FALSE(p->init(p));                           // twice
  EXPECT_EQ(runSilentBlock(in), CLAP_PROCESS_ERROR);  // not active
  EXPECT_FALSE(p->start_processing(p));
  p->stop_processing(p);
  p->deactivate(p);
  p->reset(p);
  p->on_main_thread(p);
  EXPECT_FALSE(p->activate(p, 0.0, 1, 512));
  EXPECT_FALSE(p->activate(p, -44100.0, 1, 512));
  EXPECT_FALSE(p->activate(p, std::nan(""), 1, 512));
  EXPECT_FALSE(p->activate(p, kRate, 1, 0));
  ASSERT_TRUE(p->activate(p, kRate, 1, 512));
  EXPECT_FALSE(p->activate(p, kRate, 1, 512));  // already active
  EXPECT_EQ(p->process(p, nullptr), CLAP_PROCESS_ERROR);
  ASSERT_TRUE(p->start_processing(p));
  // Destroyed while active and processing.
}

TEST_F(HostSurfaceTest, AHostWithoutExtensionsOrCallbacks) {
  HostSwitches sw;
  sw.getExtension = false;
  sw.requestCallback = false;
  FakeHost host(sw);
  Instance in(host);
  ASSERT_NE(in.plugin, nullptr);
  ASSERT_TRUE(in.plugin->activate(in.plugin, kRate, 1, 512));
  std::thread audio([&] { in.plugin->reset(in.plugin); });
  audio.join();
  EXPECT_EQ(runSilentBlock(in), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
  auto* binding = static_cast<PluginBinding*>(in.plugin->plugin_data);
  binding->beginParamEdit(0);
  binding->setParamFromEditor(0, 0.5);
  binding->endParamEdit(0);
  EXPECT_TRUE(loadState(in, saveState(in)));
}

}  // namespace
}  // namespace tovik::test
