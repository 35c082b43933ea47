// The analysis inside the plug-in instance, seen through CLAP: the diagnostics extension,
// capture wired into the processing hook, and the state-restored hook.
#include <gtest/gtest.h>

#include <cstring>

#include "analysis/diagnostics_extension.h"
#include "fake_host.h"
#include "plugin/tovik.h"

extern "C" const clap_plugin_entry_t clap_entry;

namespace tovik::test {
namespace {

class PluginAnalysisTest : public ::testing::Test {
 protected:
  // The CLAP entry must be initialised before any instance is made and deinitialised after, for
  // each test.
  void SetUp() override { ASSERT_TRUE(clap_entry.init("")); }
  void TearDown() override { clap_entry.deinit(); }

  // Reaches the plug-in object behind the CLAP handle through plugin_data; the cast assumes the
  // binding is a Tovik.
  static Tovik& tovik(const Instance& in) {
    return *dynamic_cast<Tovik*>(static_cast<PluginBinding*>(in.plugin->plugin_data));
  }
};

TEST_F(PluginAnalysisTest, DiagnosticsExtensionOfAFreshInstance) {
  FakeHost host;
  Instance in(host);
  const auto* ext = in.ext<SpectrumDiagnosticsExtension>("org.Velmora.Tovik.spectrum-diagnostics/1");
  ASSERT_NE(ext, nullptr);
  ASSERT_NE(ext->getDiagnostics, nullptr);
  SpectrumDiagnosticsSnapshot s;
  // Filling with 0xFF before the call means any byte the getter does not write stays 0xFF and
  // fails the memcmp against the zero-initialised expected snapshot.
  std::memset(&s, 0xFF, sizeof s);
  ext->getDiagnostics(ext->context, &s);
  SpectrumDiagnosticsSnapshot expected{};
  expected.analysisMemoryBytes = 1720656;
  EXPECT_EQ(std::memcmp(&s, &expected, sizeof s), 0);

  // The extension is found only by its exact identifier: another version number, a different
  // letter case or the bare prefix each return null.
  for (const char* id : {"org.Velmora.Tovik.spectrum-diagnostics/2",
                         "org.velmora.tovik.spectrum-diagnostics/1", "org.Velmora.Tovik"}) {
    EXPECT_EQ(in.plugin->get_extension(in.plugin, id), nullptr) << id;
  }
  // The standard extensions still answer.
  EXPECT_NE(in.plugin->get_extension(in.plugin, CLAP_EXT_STATE), nullptr);
}

TEST_F(PluginAnalysisTest, ProcessingCapturesWhileTheEditorShowsTheSpectrum) {
  FakeHost host;
  Instance in(host);
  Tovik& t = tovik(in);
  ASSERT_TRUE(in.plugin->activate(in.plugin, 48000.0, 1, 512));
  ASSERT_TRUE(in.plugin->start_processing(in.plugin));
  AudioBlock block(2, 256);
  InputEvents events;
  OutputEvents out;
  block.setEvents(events.list(), out.list());
  for (std::size_t i = 0; i < 256; ++i) block.in64[0][i] = block.in64[1][i] = 0.25;

  in.plugin->process(in.plugin, &block.process);
  // With the editor closed nothing is written to the ring, yet the processed frame count is still
  // published.
  EXPECT_EQ(t.analysis().ring.writeIndex.load(), 0u) << "editor closed: nothing captured";
  EXPECT_EQ(t.analysis().ring.publishedSampleCount.load(), 256u);

  // After the editor opens, the next block writes one record per frame; with a constant 0.25
  // input, the aligned dry of the last frame is 0.25.
  analysisEditorOpened(t.analysis());  // what the editor-opened hook does
  in.plugin->process(in.plugin, &block.process);
  EXPECT_EQ(t.analysis().ring.writeIndex.load(), 256u);
  EXPECT_EQ(t.analysis().ring.records[255].input[1], 0.25);

  std::atomic<bool> deltaHeld{false};
  analysisEditorClosing(t.analysis(), deltaHeld);
  in.plugin->process(in.plugin, &block.process);
  EXPECT_EQ(t.analysis().ring.writeIndex.load(), 256u);
  // Closing stops capture again, while the count covers all three blocks: 3 * 256 = 768.
  EXPECT_EQ(t.analysis().ring.publishedSampleCount.load(), 768u);
  in.plugin->stop_processing(in.plugin);
  in.plugin->deactivate(in.plugin);
}

TEST_F(PluginAnalysisTest, StateLoadRewritesTheControlWord) {
  FakeHost host;
  Instance in(host);
  const std::uint64_t before = tovik(in).analysis().ring.controlWord.load();
  const double values[10] = {3, 0, 0, 0, 0, 100, 0, 0, 1, 0};
  ASSERT_TRUE(loadState(in, stateBytes(values)));
  // Loading state rewrites the control word once with arming off; in the control-word arithmetic
  // this adds 2 when the word was already disarmed.
  EXPECT_EQ(tovik(in).analysis().ring.controlWord.load(), before + 2) << "disarmed, new word";
}

}  // namespace
}  // namespace tovik::test
