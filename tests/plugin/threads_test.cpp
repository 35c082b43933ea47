// The main thread and the audio thread working on one instance at once, as they do in a
// host: editor edits, idle ticks and state loads against process calls with host events.
// Run under ThreadSanitizer as well.
#include <atomic>
#include <cmath>
#include <thread>

#include "framework/plugin_binding.h"
#include "plugin_test.h"

namespace tovik::test {
namespace {

using ThreadsTest = PluginTest;

TEST_F(ThreadsTest, MainAndAudioThreadsShareAnInstance) {
  FakeHost host;
  Instance in(host);
  ASSERT_TRUE(in.plugin->activate(in.plugin, 48000.0, 1, 64));
  ASSERT_TRUE(in.plugin->start_processing(in.plugin));
  auto& binding = *static_cast<PluginBinding*>(in.plugin->plugin_data);
  const auto* timer = in.ext<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
  const std::vector<unsigned char> state = saveState(in);

  std::atomic<bool> done{false};
  std::atomic<int> received{0};
  std::thread audio([&] {
    AudioBlock block(2, 64);
    OutputEvents out;
    out.events.reserve(1 << 16);
    InputEvents events;
    events.addParamValue(0, 0.3);
    events.addParamValue(9, 1.0);
    block.setEvents(events.list(), out.list());
    int i = 0;
    while (!done.load()) {
      block.in64[0][i % 64] = std::sin(i * 0.01);
      in.plugin->process(in.plugin, &block.process);
      ++i;
    }
    in.plugin->process(in.plugin, &block.process);  // picks up the last edits
    received = static_cast<int>(out.events.size());
  });

  int sent = 0;
  for (int round = 0; round < 2000; ++round) {
    binding.beginParamEdit(round % 10);
    binding.setParamFromEditor(round % 10, (round % 7) / 6.0);
    binding.endParamEdit(round % 10);
    sent += 3;
    if (round % 50 == 0) {
      EXPECT_TRUE(loadState(in, state));
      timer->on_timer(in.plugin, 101);
    }
    if (round % 100 == 0) std::this_thread::yield();
  }
  done = true;
  audio.join();
  EXPECT_LE(received, sent);
  EXPECT_GT(received, 0);
  for (clap_id id = 0; id < 10; ++id) {
    const double v = in.hostValue(id);
    EXPECT_TRUE(std::isfinite(v) && v >= 0.0 && v <= 1.0) << id;
  }
}

}  // namespace
}  // namespace tovik::test
